#include "sceneGraph/sceneRoot.h"

SceneRoot *gClientSceneRoot = nullptr;
SceneRoot *gServerSceneRoot = nullptr;

SceneRoot::SceneRoot()
{
   // The root zone spans the whole world.
   const F32 huge = 1e9f;
   mObjBox = Box3F(-huge, -huge, -huge, huge, huge, huge);
   mWorldBox = mObjBox;
}
