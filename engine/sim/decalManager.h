// The decal manager: the client's scene object that draws decals (marks on
// surfaces). One, in the client container and the client scene graph.
#pragma once
#include "sim/sceneObject.h"

class DecalManager : public SceneObject
{
public:
   DecalManager();
};

extern DecalManager *gDecalManager;
