// The ambient colour of 1,000 client objects standing on a terrain block
// with a 512 x 512 light map, asked every frame (as rendering asks it) while
// 10 of them move each frame: microseconds a frame. A move costs one ray
// down and a light-map sample; an object that did not move only blends its
// cached colour.
#include "dgl/gBitmap.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "terrain/terrData.h"
#include "testing/clientScene.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// With 10 moves a frame the moving ghosts go round the whole set every 100 frames, so over 5,000
// frames each one moves 50 times.
const U32 ObjectCount = 1000;
const U32 MovingPerFrame = 10;
const U32 FrameCount = 5000;
const U32 FrameMs = 16;

class BenchGround : public TerrainBlock
{
public:
   BenchGround() { mNetFlags |= IsGhost; }
};

class BenchGhost : public SceneObject
{
public:
   // The box is 1 x 1 x 2 units centred on the object's origin, so a ghost placed at height 1 has
   // its underside at 0.
   BenchGhost()
   {
      mNetFlags |= IsGhost;
      mTypeMask = 0x10;
      mObjBox = Box3F(-0.5f, -0.5f, -1.0f, 0.5f, 0.5f, 1.0f);
   }
   void moveTo(const Point3F &position)
   {
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }
};

Point3F randomSpot(MRandomLCG &random, F32 extent)
{
   return Point3F(random.nextFloat() * extent, random.nextFloat() * extent, 1.0f + random.nextFloat() * 20.0f);
}

double runFrames(std::vector<std::unique_ptr<BenchGhost>> &ghosts, U32 moving, MRandomLCG &random, F32 extent,
                 F32 *checksum)
{
   // Every target is drawn before the clock starts, so random numbers stay out of the figure. With
   // moving at 0 the list is empty and the move loop below never indexes it.
   std::vector<Point3F> targets(size_t(FrameCount) * moving);
   for (Point3F &target : targets)
      target = randomSpot(random, extent);
   auto start = std::chrono::steady_clock::now();
   for (U32 frame = 0; frame < FrameCount; frame++)
   {
      Platform::advanceTime(FrameMs);
      // The index runs on from frame to frame and wraps: with 10 moving, frame 99 moves ghosts 990
      // to 999 and frame 100 starts again at 0.
      for (U32 i = 0; i < moving; i++)
         ghosts[(frame * moving + i) % ObjectCount]->moveTo(targets[size_t(frame) * moving + i]);
      for (std::unique_ptr<BenchGhost> &ghost : ghosts)
      {
         // Asked after the frame's moves, so a moved ghost answers from its new place. Summing one
         // channel gives each answer a use, which keeps the calls from being optimised away.
         ColorF colour;
         ghost->getLightingAmbientColor(&colour);
         *checksum += colour.red;
      }
   }
   return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / FrameCount;
}

}

int main()
{
   openClientScene();

   // The fixed seed gives the light map, the starting spots and the moves the same values on every
   // run.
   MRandomLCG random(77);
   BenchGround ground;
   GBitmap *lightMap = new GBitmap(512, 512);
   for (U32 v = 0; v < 512; v++)
      for (U32 u = 0; u < 512; u++)
         lightMap->setColor(u, v, ColorI(U8(random.nextInt() % 32), U8(random.nextInt() % 32), U8(random.nextInt() % 32)));
   ground.setLightMap(lightMap);
   ground.setTransform(MatrixF());
   ground.enterScene();
   // The side of the block in world units; spots are drawn across this length in x and y to keep
   // the ghosts over the terrain.
   const F32 extent = F32(TerrainBlock::BlockSize) * F32(ground.getSquareSize());

   std::vector<std::unique_ptr<BenchGhost>> ghosts;
   for (U32 i = 0; i < ObjectCount; i++)
   {
      ghosts.emplace_back(new BenchGhost);
      ghosts.back()->moveTo(randomSpot(random, extent));
      ghosts.back()->enterScene();
   }

   F32 checksum = 0;
   runFrames(ghosts, ObjectCount, random, extent, &checksum);   // every ghost samples once
   // This has to follow the warming run, whose time is dropped: otherwise the first samples would
   // count against ghosts that stand still.
   double still = runFrames(ghosts, 0, random, extent, &checksum);
   double moving = runFrames(ghosts, MovingPerFrame, random, extent, &checksum);
   std::printf("%u ghosts asked their ambient colour every frame, none moving: %.1f us a frame\n", ObjectCount, still);
   std::printf("%u ghosts asked their ambient colour every frame, %u moving: %.1f us a frame\n", ObjectCount,
               MovingPerFrame, moving);
   std::printf("(checksum %g)\n", double(checksum));

   // The ghosts and the ground are destroyed only when main returns, after the client scene has
   // closed, so they are taken out of the scene here first.
   for (std::unique_ptr<BenchGhost> &ghost : ghosts)
      ghost->leaveScene();
   ground.leaveScene();
   closeClientScene();
   return 0;
}
