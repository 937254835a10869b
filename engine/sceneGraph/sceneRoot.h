// The root zone of a scene graph: the outdoor zone manager, owner of zone 0,
// the zone of every object and point that no interior claims. One per scene
// graph, inserted right after the graph is made, so it registers first; it
// is never put in a container.
#pragma once
#include "sim/sceneObject.h"

class SceneRoot : public SceneObject
{
public:
   SceneRoot();

   bool getObjectZones(SceneObject *object, U32 *zones, U32 &count) override;
   bool scopeStep(const Point3F &camera, F32 visibleDistance, void *zoneFlags) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onAddToScene(SceneGraph *sceneGraph) override;
   void onRemoveFromScene() override;
};

extern SceneRoot *gClientSceneRoot;
extern SceneRoot *gServerSceneRoot;
