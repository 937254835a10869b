/*
 * Holds one engine object for the program; get returns null before init and after destroy, and a
 * repeated init changes nothing.
 */
#include "game/fx/particleEngine.h"

namespace
{
   ParticleEngine *engine = nullptr;
}

ParticleEngine::ParticleEngine()
{
}

ParticleEngine::~ParticleEngine()
{
}

void ParticleEngine::init()
{
   if (!engine)
      engine = new ParticleEngine;
}

void ParticleEngine::destroy()
{
   delete engine;
   engine = nullptr;
}

ParticleEngine *ParticleEngine::get()
{
   return engine;
}
