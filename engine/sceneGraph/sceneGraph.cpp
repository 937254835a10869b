#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

SceneGraph *gClientSceneGraph = nullptr;
SceneGraph *gServerSceneGraph = nullptr;

SceneGraph::SceneGraph(bool isClient)
   : mIsClient(isClient)
{
}

SceneGraph::~SceneGraph()
{
   for (SceneObject *object : mObjects)
      object->mSceneGraph = nullptr;
}

void SceneGraph::insertObject(SceneObject *object)
{
   if (object->mSceneGraph == this)
      return;
   if (object->mSceneGraph)
      object->mSceneGraph->removeObject(object);
   mObjects.pushBack(object);
   object->mSceneGraph = this;
}

void SceneGraph::removeObject(SceneObject *object)
{
   S32 index = mObjects.indexOf(object);
   if (index < 0)
      return;
   mObjects.erase(U32(index));
   object->mSceneGraph = nullptr;
}
