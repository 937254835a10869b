// One traversal of the scene per frame with drawing stubbed out: 10,000
// objects, 1,000 of them in the view, collected from the bins, culled by
// distance, fog and frustum, each handing in one image (half of them
// translucent and point-sorted, plus four water planes), then sorted and
// walked through the translucent BSP. Prints milliseconds per frame.
#include "math/mathRandom.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/clientScene.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const U32 ObjectCount = 10000;
const U32 InViewCount = 1000;
const U32 Frames = 200;

U32 gDrawn = 0;

class BenchObject : public SceneObject
{
public:
   BenchObject(const Point3F &position, U32 index) : mIndex(index)
   {
      mTypeMask = 1;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }

   bool prepRenderImage(SceneState *state, U32, U32, bool) override
   {
      if (!state->isObjectVisible(this))
         return false;
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      image->sortKey = mIndex % 16;
      if (mIndex % 2)
      {
         image->isTranslucent = true;
         image->sortType = SortByPoint;
         state->setImageSortPoint(this, image);
      }
      state->addRenderImage(image);
      if (mIndex < 4)
      {
         // A water plane at a height of its own, across the view.
         SceneRenderImage *water = new SceneRenderImage;
         water->object = this;
         water->isTranslucent = true;
         water->sortType = SortByPlane;
         const F32 z = -4.0f - F32(mIndex);
         water->plane = Plane3F(0, 0, 1, -z);
         water->poly[0].set(-500, 0, z);
         water->poly[1].set(500, 0, z);
         water->poly[2].set(500, 500, z);
         water->poly[3].set(-500, 500, z);
         water->depth = -z;
         state->addRenderImage(water);
      }
      return false;
   }

   void renderObject(SceneState *, SceneRenderImage *) override { gDrawn++; }

private:
   U32 mIndex;
};

}

int main()
{
   openClientScene();

   // In view: ahead of a camera at the origin looking along +y (a 90 degree
   // view), within 450. The rest lie behind it or beyond the visible distance.
   MRandomLCG random(1234);
   std::vector<std::unique_ptr<BenchObject>> objects;
   for (U32 i = 0; i < ObjectCount; i++)
   {
      Point3F position;
      if (i < InViewCount)
      {
         const F32 y = 10.0f + random.nextFloat() * 440.0f;
         position.set((random.nextFloat() * 1.6f - 0.8f) * y, y, random.nextFloat() * 4.0f - 2.0f);
      }
      else if (i % 2)
         position.set(random.nextFloat() * 2000.0f - 1000.0f, -10.0f - random.nextFloat() * 990.0f, 0.0f);
      else
         position.set(random.nextFloat() * 2000.0f - 1000.0f, 600.0f + random.nextFloat() * 400.0f, 0.0f);
      objects.emplace_back(new BenchObject(position, i));
      gClientContainer.addObject(objects.back().get());
      gClientSceneGraph->insertObject(objects.back().get());
   }

   const F32 visible = gClientSceneGraph->getVisibleDistance();
   U32 images = 0;
   auto start = std::chrono::steady_clock::now();
   for (U32 frame = 0; frame < Frames; frame++)
   {
      SceneState state(nullptr, gClientSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                       RectI(0, 0, 800, 600), Point3F(0, 0, 0), MatrixF(), gClientSceneGraph->getFogDistance(),
                       visible, gClientSceneGraph->getFogColor(), 0, nullptr, TextureRef(), 1.0f);
      gClientSceneGraph->buildSceneTree(&state, gClientSceneRoot, 0, 1, 0xFFFFFFFF);
      gClientSceneGraph->renderStateTree(&state);
      images += state.getOpaqueImages().size() + state.getPointImages().size() + state.getPlaneImages().size();
   }
   const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   std::printf("one traversal of %u objects (%u in view; collection, culling, sorting, BSP; drawing stubbed): "
               "%.3f ms per frame, %u images and %u draws per frame\n",
               ObjectCount, InViewCount, seconds * 1000.0 / Frames, images / Frames, gDrawn / Frames);

   for (auto &object : objects)
   {
      gClientSceneGraph->removeObject(object.get());
      gClientContainer.removeObject(object.get());
   }
   objects.clear();
   closeClientScene();
   return 0;
}
