// Stand-ins for the scene rendering tests: a box whose render preparation
// hands in one image (opaque or translucent, with a sort type and key) and
// whose renderObject writes its tag to a draw log and, when asked, draws a
// flat coloured quad across its box facing -y; a mirror with one transform
// portal that shows the same view again; and a scene state looking along +y
// from a camera.
#pragma once
#include "sceneGraphTestObjects.h"

#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

#include <string>
#include <vector>

typedef std::vector<std::string> DrawLog;

class QuadBox : public LooseBox
{
public:
   QuadBox(SceneGraph *graph, const Box3F &worldBox, std::string name, DrawLog *drawLog, U32 typeMask = 1)
      : LooseBox(graph, worldBox, 0, typeMask), tag(std::move(name)), log(drawLog)
   {
   }

   std::string tag;
   DrawLog *log;
   bool translucent = false;
   S32 sortType = SortNormal;
   U32 sortKey = 0;
   bool tieFirst = false;
   bool drawQuad = false;
   ColorI colour = ColorI(255, 255, 255, 255);
   U32 prepared = 0;
   U32 lastZone = 0;
   bool lastModify = true;

   bool prepRenderImage(SceneState *state, U32, U32 zone, bool modify) override
   {
      prepared++;
      lastZone = zone;
      lastModify = modify;
      if (!state->isObjectVisible(this))
         return false;
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      image->isTranslucent = translucent;
      image->sortType = sortType;
      image->sortKey = sortKey;
      image->tieFirst = tieFirst;
      if (sortType == SortByPoint)
         state->setImageSortPoint(this, image);
      state->addRenderImage(image);
      return false;
   }

   void renderObject(SceneState *, SceneRenderImage *) override
   {
      log->push_back(tag);
      if (!drawQuad)
         return;
      const Box3F &box = getWorldBox();
      const F32 y = box.getCenter().y;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
      glBegin(GL_QUADS);
      glVertex3f(box.min.x, y, box.min.z);
      glVertex3f(box.max.x, y, box.min.z);
      glVertex3f(box.max.x, y, box.max.z);
      glVertex3f(box.min.x, y, box.max.z);
      glEnd();
      glDisable(GL_BLEND);
   }
};

// A mirror: whenever it prepares as an object it hands in its own image and
// a transform portal seen through zone 0 that shows the same view.
class TestMirror : public QuadBox
{
public:
   using QuadBox::QuadBox;
   bool flip = false;
   U32 opened = 0;
   U32 closed = 0;
   std::vector<U32> depths;   ///< of the states it prepared in (top = 1)

   bool prepRenderImage(SceneState *state, U32 key, U32 zone, bool modify) override
   {
      U32 depth = 1;
      for (SceneState *parent = state->getParent(); parent; parent = parent->getParent())
         depth++;
      depths.push_back(depth);
      QuadBox::prepRenderImage(state, key, zone, modify);
      state->insertTransformPortal(this, 0, 0, state->getCameraPosition(), flip);
      return false;
   }

   void portalTransformPoint(U32, Point3F &) override {}
   void portalTransformView(U32, const MatrixF &in, MatrixF &out) override { out = in; }
   bool portalComputeFrustum(U32, const F64 *oldFrustum, F64, F64, const RectI &oldViewport, F64 *newFrustum,
                             RectI &newViewport, bool) override
   {
      for (U32 i = 0; i < 4; i++)
         newFrustum[i] = oldFrustum[i];
      newViewport = oldViewport;
      return true;
   }
   void portalOpen(U32, SceneState *, SceneState *) override { opened++; }
   void portalClose(U32, SceneState *, SceneState *) override { closed++; }
   void portalGetPlane(U32, Plane3F &plane) override { plane = Plane3F(0, -1, 0, getWorldBox().min.y); }
};

// A state for a camera at the given point looking along +y, frustum
// (-0.1, 0.1, -0.075, 0.075) at near 0.1, seeing as far as the graph does.
inline SceneState *makeForwardState(SceneGraph *graph, const Point3F &camera, F32 factor = 1.0f)
{
   MatrixF modelview;
   modelview.setPosition(camera.times(-1.0f));
   const F32 visible = graph->getVisibleDistance() * factor;
   return new SceneState(nullptr, graph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                         RectI(0, 0, 800, 600), camera, modelview, graph->getFogDistance() * factor, visible,
                         graph->getFogColor(), graph->getNumFogVolumes(), graph->getFogVolumes(), TextureRef(),
                         factor);
}
