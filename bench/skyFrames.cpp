// The sky's cost per frame under Xvfb with Mesa's software renderer: the
// whole sky (solid colour, five textured box faces, three scrolling cloud
// layers and the fog bands) drawn into the 800 x 600 window looking north
// and a little up, against a frame that draws only the solid colour (the
// goal is a ratio of at most 1.5).
//
//    build-rel/bench/bench_skyFrames
#include "benchDrawing.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/memStream.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "terrain/sky.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
   const int Frames = 300;

   // Sets the ghost flag in the constructor, so the sky already counts as a client-side object
   // when makeSky registers it.
   class ClientSky : public Sky
   {
   public:
      ClientSky() { mNetFlags |= IsGhost; }
   };

   // A 128 x 128 texture: a vertical blue ramp, or soft white clouds.
   void writeTexture(const std::string &path, bool cloud)
   {
      GBitmap bitmap(128, 128, false, GBitmap::RGBA);
      U8 *bits = bitmap.getBits();
      for (U32 y = 0; y < 128; y++)
         for (U32 x = 0; x < 128; x++)
         {
            U8 *p = bits + (y * 128 + x) * 4;
            // The product lies between -1 and 1. Over 128 pixels the sines run through almost
            // exactly two periods across and three down, so opposite edges of the cloud texture
            // nearly meet when it repeats.
            const F32 v = std::sin(F32(x) * 0.098f) * std::sin(F32(y) * 0.147f);
            p[0] = cloud ? 240 : U8(60 + y / 2);
            p[1] = cloud ? 240 : U8(100 + y / 2);
            p[2] = cloud ? 245 : 200;
            // Only the positive half becomes cloud, with alpha up to 255; the rest is fully clear.
            p[3] = cloud ? U8(v > 0 ? v * 255 : 0) : 255;
         }
      // 131,072 bytes are twice the 65,536 of raw pixels, which leaves room for the PNG even if it
      // hardly compresses.
      std::string bytes(1u << 17, '\0');
      MemStream stream(U32(bytes.size()), &bytes[0], false, true);
      bitmap.writePNG(stream);
      // Writes only the bytes the encoder produced, not the whole buffer. The temporary stream
      // closes at the end of the statement.
      std::ofstream(path, std::ios::binary).write(bytes.data(), stream.getPosition());
   }

   // All fields are set before registration, so the sky sees them when it is added. Returns null
   // if registration fails; otherwise the caller deletes the sky.
   Sky *makeSky(bool solidOnly)
   {
      ClientSky *sky = new ClientSky;
      auto set = [&](const char *name, const char *value) {
         sky->setDataField(StringTable->insert(name), nullptr, value);
      };
      set("materialList", "bench/sky/bench.dml");
      set("visibleDistance", "1000");
      set("SkySolidColor", "0.5 0.6 0.7 1");
      sky->setDataField(StringTable->insert("cloudHeightPer"), "0", "0.35");
      sky->setDataField(StringTable->insert("cloudHeightPer"), "1", "0.3");
      sky->setDataField(StringTable->insert("cloudHeightPer"), "2", "0.25");
      if (solidOnly)
      {
         set("useSkyTextures", "0");
         set("noRenderBans", "1");
      }
      if (!sky->registerObject())
         return nullptr;
      return sky;
   }

   // Draws 20 untimed frames, then averages 300 timed ones. The cloud switches are static members
   // of Sky and are set on each call, so runs of different kinds can follow one another in any
   // order.
   double secondsPerFrame(Sky *sky, bool solidOnly, S32 cloudLayers = 3)
   {
      Sky::smCloudsOn = !solidOnly;
      Sky::smNumCloudLayers = solidOnly ? 0 : cloudLayers;
      auto frame = [&] {
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         const F32 visible = gClientSceneGraph->getVisibleDistance();
         // Half-widths of 0.1 and 0.075 at a near distance of 0.1 give a 90 degree horizontal view
         // in the 4:3 shape of the 800 x 600 window.
         SceneState state(nullptr, gClientSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                          RectI(0, 0, 800, 600), Point3F(0, 0, 0), MatrixF(), gClientSceneGraph->getFogDistance(),
                          visible, gClientSceneGraph->getFogColor(), gClientSceneGraph->getNumFogVolumes(),
                          gClientSceneGraph->getFogVolumes(), TextureRef(), 1.0f);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         glRotatef(-20.0f, 1, 0, 0);
         if (solidOnly)
         {
            // The solid colour alone: the sky's first step, nothing after.
            glMatrixMode(GL_PROJECTION);
            // With both matrices at identity the square from -1 to 1 covers the whole window,
            // whatever view was set above.
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // The SkySolidColor of makeSky in bytes: 0.5, 0.6 and 0.7 of 255 are 127.5, 153 and
            // 178.5, cut to whole numbers.
            glColor3ub(127, 153, 178);
            glBegin(GL_TRIANGLE_FAN);
            glVertex3f(-1, -1, 1);
            glVertex3f(-1, 1, 1);
            glVertex3f(1, 1, 1);
            glVertex3f(1, -1, 1);
            glEnd();
         }
         else
            sky->renderObject(&state, nullptr);
         // Runs in both kinds of frame, so its cost weighs on both sides of the ratio.
         Sim::advanceTime(16);
      };
      for (int i = 0; i < 20; i++)
         frame();
      // Waits for the warm-up drawing to complete, so none of it falls into the timed span. The
      // second glFinish likewise makes the clock include all drawing still queued.
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
         frame();
      glFinish();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Frames;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Sky"))
      return 1;
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(pattern) || chdir(pattern) != 0)
      return 1;
   std::system("mkdir -p bench/sky");
   std::string list;
   for (int i = 0; i < 10; i++)
   {
      // The sky picks its textures by line position in the list, so the unused entry still needs a
      // line, though no image is written for it.
      const std::string name = i == Sky::UnusedEntry ? "unused" : "t" + std::to_string(i);
      if (i != Sky::UnusedEntry)
         writeTexture("bench/sky/" + name + ".png", i >= Sky::FirstCloudEntry);
      list += name + "\n";
   }
   std::ofstream("bench/sky/bench.dml") << list;
   const char *paths[] = {"bench"};
   ResourceManager->setModPaths(1, paths);
   Sim::init();
   Sim::advanceTime(1000);
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
   {
      Sky *sky = makeSky(false);
      // A missing layer would make the full sky look cheaper than it is, so the run stops instead
      // of printing a ratio.
      if (!sky || sky->getNumCloudLayers() != 3)
      {
         printf("the sky did not load its three cloud layers\n");
         return 1;
      }
      dgl::SetClipRect(RectI(0, 0, 800, 600));
      // The solid frame is measured before and after the full sky and the lower time is kept, so a
      // passing slowdown in one run does not flatter the ratio.
      const double solid = secondsPerFrame(sky, true);
      const double full = secondsPerFrame(sky, false);
      const double solidAgain = secondsPerFrame(sky, true);
      const double solidBest = solid < solidAgain ? solid : solidAgain;
      printf("sky with five faces, three cloud layers and the fog bands: %.3f ms per frame (%u layers drawn); "
             "the solid colour alone: %.3f ms; ratio %.2f (goal <= 1.5)\n",
             full * 1e3, sky->getFrameReport().cloudLayersDrawn, solidBest * 1e3, full / solidBest);
      // Where the time goes: the box and bands without clouds.
      const double boxOnly = secondsPerFrame(sky, false, 0);
      printf("the same without cloud layers: %.3f ms (ratio %.2f)\n", boxOnly * 1e3, boxOnly / solidBest);
      sky->deleteObject();
   }
   Sim::shutdown();
   // The root is taken out of the graph before either is freed, so the graph is not left holding a
   // deleted object.
   gClientSceneGraph->removeObject(gClientSceneRoot);
   delete gClientSceneRoot;
   delete gClientSceneGraph;
   gClientSceneGraph = nullptr;
   std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
   stopDrawingBench();
   return 0;
}
