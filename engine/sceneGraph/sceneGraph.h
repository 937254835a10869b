// A scene graph: the objects of one side (client or server) that the scene
// traversal draws, with the zones they lie in. Each scene graph has one
// scene root.
//
// Zoning is the root zone's alone so far: every object inserted lies in
// zone 0, so its current zone count is 1 while it is in the scene graph.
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

   // Adds the object (its onAddToScene zones it) and answers its result.
   bool insertObject(SceneObject *object);
   // Takes the object out of its zones (onRemoveFromScene) and the graph.
   void removeObject(SceneObject *object);
   U32 getObjectCount() const { return mObjects.size(); }

   void zoneInsert(SceneObject *object);
   void zoneRemove(SceneObject *object);

private:
   bool mIsClient;
   Vector<SceneObject *> mObjects;
};

/// The two scene graphs, built by game start-up and deleted by its shut-down.
extern SceneGraph *gClientSceneGraph;
extern SceneGraph *gServerSceneGraph;
