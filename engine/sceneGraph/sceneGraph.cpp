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
   {
      object->mSceneGraph = nullptr;
      object->setCurrentZoneCount(0);
   }
}

bool SceneGraph::insertObject(SceneObject *object)
{
   if (object->mSceneGraph == this)
      return true;
   if (object->mSceneGraph)
      object->mSceneGraph->removeObject(object);
   mObjects.pushBack(object);
   return object->onAddToScene(this);
}

void SceneGraph::removeObject(SceneObject *object)
{
   S32 index = mObjects.indexOf(object);
   if (index < 0)
      return;
   mObjects.erase(U32(index));
   object->onRemoveFromScene();
}

void SceneGraph::zoneInsert(SceneObject *object)
{
   object->setCurrentZoneCount(1);
}

void SceneGraph::zoneRemove(SceneObject *object)
{
   object->setCurrentZoneCount(0);
}
