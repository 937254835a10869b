// Test helper: the client's scene graph and the scene root in it, made as
// the game makes them for a test that draws or searches the client scene,
// and taken down again. Close the scene only after what was in it has left
// it (Sim::shutdown for registered scene objects).
#pragma once
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"

inline void openClientScene()
{
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->insertObject(gClientSceneRoot);
}

// Does nothing when no client scene is open.
inline void closeClientScene()
{
   if (gClientSceneGraph)
   {
      gClientSceneGraph->removeObject(gClientSceneRoot);
      delete gClientSceneRoot;
      delete gClientSceneGraph;
   }
   gClientSceneRoot = nullptr;
   gClientSceneGraph = nullptr;
}
