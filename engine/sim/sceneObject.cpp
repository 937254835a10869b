#include "sim/sceneObject.h"
#include "sim/container.h"
#include "sceneGraph/sceneGraph.h"

SceneObject::SceneObject()
   : mObjScale(1, 1, 1), mObjBox(0, 0, 0, 0, 0, 0), mWorldBox(0, 0, 0, 0, 0, 0), mTypeMask(0),
     mCollisionDisableCount(0), mContainer(nullptr), mSceneGraph(nullptr)
{
}

SceneObject::~SceneObject()
{
   if (mContainer)
      mContainer->removeObject(this);
   if (mSceneGraph)
      mSceneGraph->removeObject(this);
}
