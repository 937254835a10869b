// The jet effects the hover and flying vehicles share: a thrust animation
// (an "activate" sequence that plays forwards while its thrust is on and
// backwards otherwise, handing over at its end to a held "maintain"
// sequence) and emitters that stream from shape nodes.
#pragma once
#include "math/mathMatrix.h"

class ParticleEmitter;
class ParticleEmitterData;
class TSShapeInstance;
class TSThread;

namespace JetEffects
{
   /// One activate and maintain pair of sequences on a shape instance.
   struct ThrustAnimation
   {
      TSThread *activate = nullptr;
      TSThread *maintain = nullptr;
      S32 activateSequence = -1;
      S32 maintainSequence = -1;
      bool maintaining = false;

      /// Looks the two sequences up and starts the activate thread, held at
      /// 0; nothing when the shape has no activate sequence.
      void start(TSShapeInstance *instance, const char *activateName, const char *maintainName);
      /// One frame of dt seconds with the thrust on or off.
      void update(TSShapeInstance *instance, bool on, F32 dt);
   };

   /// Emits from the node along its y axis for the milliseconds, making the
   /// emitter (registered) when it is missing; false when the node or the
   /// emitter data is missing.
   bool emitFromNode(ParticleEmitter *&emitter, ParticleEmitterData *data, TSShapeInstance *instance, S32 node,
                     const MatrixF &renderTransform, const Point3F &velocity, U32 milliseconds);
   /// Lets the emitter fade out on its own.
   void release(ParticleEmitter *&emitter);
   /// Whole milliseconds of a frame, 0 for none.
   U32 milliseconds(F32 ms);
}
