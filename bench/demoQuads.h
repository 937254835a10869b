// The pixel scene of the frame benchmarks: 60 quads of the demonstration
// (every other one translucent) scattered by a fixed seed within 8 units of
// the origin, in the client container and scene graph. The quads are
// removed again before the client scene closes.
#pragma once
#include "game/main/demoQuad.h"
#include "math/mathRandom.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

#include <memory>
#include <vector>

using DemoQuads = std::vector<std::unique_ptr<DemoQuad>>;

inline DemoQuads addDemoQuads()
{
   MRandomLCG random(99);
   DemoQuads quads;
   for (U32 i = 0; i < 60; i++)
   {
      DemoQuad *quad = new DemoQuad;
      MatrixF transform;
      transform.setPosition(Point3F(random.nextFloat() * 16 - 8, random.nextFloat() * 16 - 8, random.nextFloat() * 4 - 2));
      quad->setTransform(transform);
      quad->setQuad(Point2F(1 + random.nextFloat() * 3, 1 + random.nextFloat() * 3),
                    ColorI(U8(random.nextInt() & 0xFF), U8(random.nextInt() & 0xFF), U8(random.nextInt() & 0xFF),
                           i % 2 ? 128 : 255));
      gClientContainer.addObject(quad);
      gClientSceneGraph->insertObject(quad);
      quads.emplace_back(quad);
   }
   return quads;
}

inline void removeDemoQuads(DemoQuads &quads)
{
   for (auto &quad : quads)
   {
      gClientSceneGraph->removeObject(quad.get());
      gClientContainer.removeObject(quad.get());
   }
   quads.clear();
}
