// InteriorInstance's drawing: detail level 0 with every one of its zones
// seen, its lights animated and their lightmaps rebuilt before the draw,
// fogged from the state, and the frame's dynamic lights added on top.
#include "interior/interiorInstance.h"

#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "interior/interior.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorRes.h"
#include "interior/zoneTraversal.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"

bool InteriorInstance::prepRenderImage(SceneState *state, U32 stateKey, U32, bool modifyBaseState)
{
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!getNumDetailLevels())
      return false;

   // Every zone of the building is seen through the whole view.
   const Vector<Interior::Zone> &zones = getResource()->detailLevels[0]->zones;
   const U32 zoneCount = zones.empty() ? 0 : zones.size() - 1;
   for (U32 z = 0; z < zoneCount; z++)
   {
      const U32 record = mZoneRangeStart + z;
      if (record < state->getNumZones())
         state->getZoneState(record) = state->getBaseZoneState();
   }

   if (!InteriorPrefs::vertexLighting)
   {
      const U32 now = Platform::getVirtualMilliseconds();
      const U32 elapsed = now - mLastLightUpdateTime;
      if (S32(elapsed) >= InteriorPrefs::lightUpdatePeriod)
      {
         updateAllLights(elapsed);
         mLastLightUpdateTime = now;
      }
   }

   if (modifyBaseState || state->isObjectVisible(this))
   {
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      image->sortType = SortNormal;
      image->sortKey = mRenderSortKey;
      state->addRenderImage(image);
   }
   // A camera inside sees on to the outside.
   return modifyBaseState;
}

void InteriorInstance::setupActiveSurfaces(SceneState *state, Interior &interior)
{
   gZoneTraversal.zones.resize(interior.zones.size());
   for (ZoneVisibility &zone : gZoneTraversal.zones)
      zone.visible = true;
   const ZoneRef *own = getZoneRefs();
   ZoneVisibilitySource source = {true, state, mZoneRangeStart, own ? U32(own->zone) : 0};

   Point3F camera(0, 0, 0);
   toInteriorSpace(state->getCameraPosition(), camera);
   // The view's forward direction (the modelview's second row) in interior
   // space.
   const MatrixF &view = state->getModelview();
   Point3F forward(view(1, 0), view(1, 1), view(1, 2)), localForward;
   getWorldTransform().transformVectorTo(forward, localForward);
   const Point3F &scale = getScale();
   localForward.set(localForward.x / scale.x, localForward.y / scale.y, localForward.z / scale.z);
   const MatrixF &placement = getRenderTransform();
   const Point3F upRow(placement(2, 0), placement(2, 1), placement(2, 2));
   interior.setupActivePolyList(source, state, camera, localForward, upRow, placement(2, 3), scale);
   Interior::setRenderCameraPosition(camera);
   Interior::setFogColour(state->getFogColor());
}

void InteriorInstance::renderObject(SceneState *state, SceneRenderImage *)
{
   if (!getNumDetailLevels() || mLightData.empty())
      return;
   Interior &interior = *getResource()->detailLevels[0];
   if (!interior.preparedForRender)
      return;
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   const U32 fillLevel = ScratchArena::getFillLevel();

   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(scale.x, scale.y, scale.z);
   glEnable(GL_DEPTH_TEST);
   glDepthMask(1);
   glDisable(GL_CULL_FACE);

   setupActiveSurfaces(state, interior);
   // Lightmaps nobody uploaded yet (no lighting run) go up now.
   if (!interior.normalLightmapOf.empty())
   {
      const TextureRef *first = gInteriorLMManager.getHandle(interior.lightmapHandle, mLightmapHandle, 0);
      if (first && first->getGLTexture() == 0)
         gInteriorLMManager.downloadGLTextures(interior.lightmapHandle);
   }
   if (mVertexColors.size() && mVertexColors[0]->empty() && Interior::drawsColoured())
      interior.computeVertexColors(mLightmapHandle, *mVertexColors[0], *mAlarmVertexColors[0]);
   updateDirtyLightMaps(state, &interior, mLightData[0]);

   if (mUseGLLighting && gClientSceneGraph)
   {
      gClientSceneGraph->getLightManager().qnSetupLights(this);
      interior.renderLit();
      gClientSceneGraph->getLightManager().resetGLLights();
   }
   else
   {
      Interior::beginFogCoords(state);
      interior.render(mAlarmState, mMaterialLists.size() ? mMaterialLists[0] : nullptr, mLightmapHandle,
                      mVertexColors.size() ? mVertexColors[0] : nullptr,
                      mAlarmVertexColors.size() ? mAlarmVertexColors[0] : nullptr);
      Interior::endFogCoords();
      if (InteriorPrefs::dynamicLights)
         renderDynamicLights(interior);
   }

   if (gGLState.ARBMultitexture)
   {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
      glActiveTextureARB(GL_TEXTURE0_ARB);
   }
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   dgl::SetViewport(viewport);
   ScratchArena::setFillLevel(fillLevel);
}

void InteriorInstance::renderDynamicLights(Interior &interior)
{
   if (!gClientSceneGraph || gInteriorActiveSurfaces.surfaceCount == 0)
      return;
   const Vector<qnLightRecord *> &lights = gClientSceneGraph->getLightManager().getLights();
   Vector<U16> surfaces;
   for (qnLightRecord *light : lights)
   {
      if (!light || light->type != qnLightRecord::Point || !light->isFinite() || !(light->radius > 0.0f))
         continue;
      const Box3F &box = getWorldBox();
      const Point3F &p = light->position;
      const F32 r = light->radius;
      if (p.x + r < box.min.x || p.x - r > box.max.x || p.y + r < box.min.y || p.y - r > box.max.y ||
          p.z + r < box.min.z || p.z - r > box.max.z)
         continue;
      if (surfaces.empty())
         for (U32 i = 0; i < gInteriorActiveSurfaces.surfaceCount; i++)
            surfaces.pushBack(gInteriorActiveSurfaces.surfaces[i]);
      interior.renderDynamicLight(*light, getWorldTransform(), getScale(), surfaces);
   }
}
