// The root zone of a scene graph: the zone every object outside an interior
// is in. One per scene graph.
#pragma once
#include "sim/sceneObject.h"

class SceneRoot : public SceneObject
{
public:
   SceneRoot();
};

extern SceneRoot *gClientSceneRoot;
extern SceneRoot *gServerSceneRoot;
