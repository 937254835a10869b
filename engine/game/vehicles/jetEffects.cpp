/*
 * Plays a two-stage thrust animation and emits particles from a shape's nodes. ThrustAnimation
 * runs the activate sequence forward while thrust is on, hands over to a maintain thread at its
 * end, and runs activate backward when thrust stops. emitFromNode creates emitters on demand and
 * release gives them up, both through the caller's pointer.
 */
#include "game/vehicles/jetEffects.h"

#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

namespace
{
   /// A thread's position moves by dt x its time scale over the running
   /// transition's duration, or its sequence's.
   void advanceThread(TSThread *thread, F32 dt)
   {
      // Accepts null, so update can pass maintain before that thread exists.
      if (!thread || !thread->sequence)
         return;
      const F32 duration = thread->inTransition ? thread->transition.duration : thread->sequence->duration;
      // Position is a fraction of the duration: dt 0.1 over 0.5 seconds moves it by 0.2.
      if (duration > 0)
         thread->advance(dt * thread->timeScale / duration);
   }
}

namespace JetEffects
{
   void ThrustAnimation::start(TSShapeInstance *instance, const char *activateName, const char *maintainName)
   {
      activate = nullptr;
      maintain = nullptr;
      maintaining = false;
      activateSequence = -1;
      maintainSequence = -1;
      if (!instance)
         return;
      const TSShape *shape = instance->getShape();
      activateSequence = shape->findSequence(shape->findName(activateName));
      maintainSequence = shape->findSequence(shape->findName(maintainName));
      // Without this sequence activate stays null and update does nothing.
      if (activateSequence < 0)
         return;
      activate = instance->createThread();
      instance->setThreadSequence(activate, activateSequence, 0);
      // Holds the first pose until update sets a direction.
      activate->timeScale = 0;
   }

   void ThrustAnimation::update(TSShapeInstance *instance, bool on, F32 dt)
   {
      if (!activate)
         return;
      if (maintaining && !on)
      {
         // Back out of the held pose from its end.
         instance->setPos(activate, 1);
         instance->deleteThread(maintain);
         maintain = nullptr;
         maintaining = false;
      }
      // While maintaining, activate stays parked with time scale 0.
      if (!maintaining)
         activate->timeScale = on ? 1.0f : -1.0f;
      advanceThread(activate, dt);
      advanceThread(maintain, dt);
      // Without a maintain sequence the swap is skipped and activate remains in charge.
      if (!maintaining && activate->timeScale > 0 && activate->getPos() >= 1 && maintainSequence >= 0)
      {
         instance->setPos(activate, 0);
         activate->timeScale = 0;
         maintain = instance->createThread();
         instance->setThreadSequence(maintain, maintainSequence, 0);
         maintain->timeScale = 1;
         maintaining = true;
      }
   }

   bool emitFromNode(ParticleEmitter *&emitter, ParticleEmitterData *data, TSShapeInstance *instance, S32 node,
                     const MatrixF &renderTransform, const Point3F &velocity, U32 ms)
   {
      if (!data || !instance || node < 0 || U32(node) >= instance->nodeTransforms.size())
         return false;
      if (!emitter)
      {
         emitter = new ParticleEmitter;
         // The datablock is set only at creation; a later change of data needs release first.
         emitter->setDataBlock(data);
         if (!emitter->registerObject())
         {
            delete emitter;
            emitter = nullptr;
            return false;
         }
      }
      MatrixF nozzle = renderTransform;
      // Places the node's transform in the world; its y axis becomes the emission direction.
      nozzle.postMultiply(instance->nodeTransforms[U32(node)]);
      emitter->emitAtPoint(nozzle.getPosition(), true, nozzle.getColumn(1), velocity, ms);
      return true;
   }

   void release(ParticleEmitter *&emitter)
   {
      if (emitter)
         emitter->deleteWhenEmpty();
      // Null makes the next emitFromNode create a new emitter.
      emitter = nullptr;
   }

   U32 milliseconds(F32 ms)
   {
      // Drops fractions, so 15.9 gives 15; negative values and NaN give 0.
      return ms > 0 ? U32(ms) : 0;
   }
}
