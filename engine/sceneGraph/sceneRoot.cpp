/*
 * Provides the catch-all outdoor zone: it registers a single zone on entering a scene graph,
 * claims that zone for whichever object it is asked about, and when rendered opens it with the
 * state's whole base view.
 */
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

SceneRoot *gClientSceneRoot = nullptr;
SceneRoot *gServerSceneRoot = nullptr;

SceneRoot::SceneRoot()
{
   mObjBox = Box3F(-1e10f, -1e10f, -1e10f, 1e10f, 1e10f, 1e10f);
   recomputeWorldBox();
}

// The root's zone is its one registered index: 0 unless it was removed and
// inserted again (indices are never reused).

bool SceneRoot::getObjectZones(SceneObject *, U32 *zones, U32 &count)
{
   zones[0] = mZoneRangeStart;
   count = 1;
   return false;
}

// zoneFlags is an array of bytes indexed by zone number and must be long enough for the root's
// index.
bool SceneRoot::scopeStep(const Point3F &, F32, void *zoneFlags)
{
   static_cast<U8 *>(zoneFlags)[mZoneRangeStart] = 1;
   return false;
}

bool SceneRoot::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   ZoneState &zone = state->getZoneState(mZoneRangeStart);
   const ZoneState &base = state->getBaseZoneState();
   // The values are copied, so a later setBaseView does not reach a zone prepared here.
   for (U32 i = 0; i < 4; i++)
      zone.frustum[i] = base.frustum[i];
   zone.viewport = base.viewport;
   zone.render = true;
   return false;
}

bool SceneRoot::onAddToScene(SceneGraph *sceneGraph)
{
   mSceneGraph = sceneGraph;
   sceneGraph->registerZones(this, 1);
   return true;
}

void SceneRoot::onRemoveFromScene()
{
   if (mSceneGraph)
      mSceneGraph->unregisterZones(this);
   mZoneRangeStart = 0xFFFFFFFF;
   mSceneGraph = nullptr;
}
