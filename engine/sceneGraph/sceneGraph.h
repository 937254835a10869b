// A scene graph: the objects of one side (client or server) that the scene
// traversal draws. Each scene graph has one scene root.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class SceneObject;

class SceneGraph
{
public:
   explicit SceneGraph(bool isClient);
   ~SceneGraph();

   bool isClientScene() const { return mIsClient; }

   void insertObject(SceneObject *object);
   void removeObject(SceneObject *object);
   U32 getObjectCount() const { return mObjects.size(); }

private:
   bool mIsClient;
   Vector<SceneObject *> mObjects;
};

/// The two scene graphs, built by game start-up and deleted by its shut-down.
extern SceneGraph *gClientSceneGraph;
extern SceneGraph *gServerSceneGraph;
