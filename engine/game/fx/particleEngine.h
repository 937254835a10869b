// The particle engine: the one global object that owns and updates every
// particle. Exists between game start-up and shut-down.
#pragma once

class ParticleEngine
{
public:
   static void init();
   static void destroy();
   static ParticleEngine *get();

private:
   ParticleEngine();
   ~ParticleEngine();
};
