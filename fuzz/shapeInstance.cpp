// Fuzzes the shape instance over ".dts" files: a shape that loads gets an
// instance with its materials, every detail selection, every level drawn
// (GL not loaded: the binding's stubs answer), skins, shadows and fades, on
// the card the last byte describes (units, multi-texturing, combining);
// then a thread on each of the first sequences played through and every
// level animated and drawn, with timed transitions between sequences (of
// no length, reversed, restarted by others), node rules and a node
// callback, and the ground transform along the threads' paths.
#include "fuzzConsole.h"

#include "core/memStream.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "platform/platformGL.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
   void moveNode(TSShapeInstance *, MatrixF *transform, S32 node, void *)
   {
      transform->setPosition(Point3F(F32(node), 0.0f, 0.0f));
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   static bool started = false;
   if (!started)
   {
      started = true;
      ResourceManager::createGlobal();
      TextureManager::create();
      TSShapeInstance::initPrefs();
   }
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   TSShape *shape = static_cast<TSShape *>(TSShape::createFromStream(stream));
   if (!shape)
      return 0;
   const uint8_t card = size > 0 ? data[size - 1] : 0;
   gGLState.ARBMultitexture = (card & 1) != 0;
   gGLState.EXTTextureEnvCombine = (card & 2) != 0;
   gGLState.maxTextureUnits = 1 + ((card >> 2) & 7);
   {
      TSShapeInstance instance(shape, true);
      const ColorF grey(0.5f, 0.5f, 0.5f, 1.0f);
      TSShapeInstance::prepareFogTexture((card & 0x20) ? 0.5f : 0.0f, &grey);
      for (F32 pixels : {-1.0f, 0.0f, 1.0f, 10.0f, 100.0f, 1e9f})
         instance.selectDetailBySize(pixels);
      for (F32 tolerance : {0.0f, 1.0f, 100.0f, 1e9f})
         instance.selectDetailByError(tolerance);
      instance.chooseDetail(10.0f);
      std::vector<U32> mask(32, 0);
      MatrixF projection;
      const S32 levels = S32(shape->details.size());
      for (S32 d = -1; d <= levels; d++)
      {
         instance.setDetailLevel(d, 0.5f);
         instance.render();
         instance.renderShadow(d, projection, 32, mask.data());
      }
      instance.reSkin((card & 0x40) ? "blue" : "../x");
      instance.setAlphaAlways(0.5f);
      instance.setDetailLevel(0, 0.1f);
      instance.render();

      const S32 sequences = S32(shape->sequences.size());
      for (S32 i = 0; i < sequences && i < 8; i++)
      {
         TSThread *thread = instance.createThread();
         instance.setThreadSequence(thread, i, (card & 0x80) ? 1.0f : 0.0f);
      }
      for (F32 step : {0.0f, 0.25f, 3.5f, -1.0f})
      {
         instance.advanceTime(step);
         for (S32 d = -1; d <= levels; d++)
         {
            instance.setDetailLevel(d, 0.5f);
            instance.animate();
            instance.render();
         }
      }
      // Transitions: every thread changes to the next sequence, the odd
      // ones over no time, one runs back, then time and ground move.
      const S32 nodes = S32(shape->nodes.size());
      for (S32 n = 0; n < nodes && n < 7; n++)
         instance.setNodeAnimationState(n, U32(1u << n) | ((card & 0x10) ? 0x10u : 0u));
      instance.nodeCallback = moveNode;
      const Vector<TSThread *> threads = instance.getThreads();
      for (U32 i = 0; i < threads.size(); i++)
      {
         const F32 seconds = (i & 1) ? 0.0f : 0.3f * F32(i + 1);
         instance.blendToSequence(threads[i], S32(i + 1) % sequences, 0.5f, seconds, (card & 0x08) != 0);
      }
      if (!threads.empty())
      {
         threads[0]->timeScale = -1.0f;
         instance.setPos(threads[0], 0.5f);
      }
      for (F32 step : {0.1f, 0.2f, 1.0f, -0.5f})
      {
         instance.advanceTime(step);
         instance.updateGroundTransform();
         for (S32 d = -1; d <= levels; d++)
         {
            instance.setDetailLevel(d, 0.5f);
            instance.animate();
         }
      }
      if (threads.size() > 1)
      {
         instance.blendToSequence(threads[1], 0, 0.0f, 1.0f, true);
         instance.groundThread = threads[1];
         instance.updateGroundTransform();
         instance.endTransition(threads[1]);
         MatrixF ground;
         instance.getGroundTransform(threads[1], 0.0f, 1.0f, &ground);
         instance.setThreadSequence(threads[0], 0, 0.25f);
      }
      instance.animateSubtrees(true);
      if (!instance.getThreads().empty())
         instance.deleteThread(instance.getThreads()[0]);
      instance.animate();
   }
   delete shape;
   ::ResourceManager->purge();
   return 0;
}
