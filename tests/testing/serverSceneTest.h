// A fixture for objects that stand in the server's scene and read their
// files through the resource manager: a started simulation, the server scene
// graph with its root, a resource manager and a fresh working directory for
// the files the test writes (made a mod path by the test when it has them).
#pragma once
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <memory>

class ServerSceneTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      directory.reset(new TempDirectory);
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      ResourceManager::createGlobal();
   }

   void TearDown() override
   {
      SimTest::TearDown();
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
      ResourceManager::destroyGlobal();
      directory.reset();
   }

   std::unique_ptr<TempDirectory> directory;
};
