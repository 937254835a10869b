// Test helpers for scene objects: a box object of the tests' own (script
// class "ContainerTestBox") that enters the scene when registered and
// whose collision geometry is its box, and a fixture with a started
// simulation and a server scene graph.
#pragma once
#include "console/codeBlock.h"
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

class ContainerTestBox : public SceneObject
{
   DeclareConsoleClass(ContainerTestBox, SceneObject);

public:
   ContainerTestBox();

   bool onAdd() override;
   void onRemove() override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;

   // Places the box spanning min..max with an identity rotation.
   void placeAt(const Box3F &worldBox);
};

class SceneTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      gServerContainer.clearSearch();
   }

   void TearDown() override
   {
      SimTest::TearDown();
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
   }

   static std::string eval(const std::string &text)
   {
      CodeBlock *block = new CodeBlock();
      return block->compileExec(nullptr, text.c_str(), false, -1);
   }

   // A registered box in the server container spanning the world box.
   static ContainerTestBox *box(const Box3F &worldBox, U32 mask = 1)
   {
      ContainerTestBox *object = new ContainerTestBox;
      object->setTypeMask(mask);
      object->placeAt(worldBox);
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }
};
