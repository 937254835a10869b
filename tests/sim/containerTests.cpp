#include "sim/container.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   class Box : public SceneObject
   {
   public:
      Box(F32 x, U32 mask)
      {
         setTypeMask(mask);
         setWorldBox(Box3F(x, 0, 0, x + 1, 1, 1));
      }
   };

   void collect(SceneObject *object, void *user)
   {
      static_cast<std::vector<SceneObject *> *>(user)->push_back(object);
   }
}

TEST(Container, BoxSearchMatchesOverlapTypeAndCollisionState)
{
   Container container;
   Box a(0, 1), b(5, 1), c(1, 2), d(0.5f, 1);
   container.addObject(&a);
   container.addObject(&b);
   container.addObject(&c);
   container.addObject(&d);
   d.disableCollision();

   std::vector<SceneObject *> found;
   Container::forEachObjectInBox(&container, Box3F(1, 0, 0, 2, 1, 1), 1, collect, &found);
   EXPECT_EQ(found, std::vector<SceneObject *>{&a});   // touching counts; c has another type; d is disabled

   container.removeObject(&a);
   EXPECT_EQ(a.getContainer(), nullptr);
   EXPECT_EQ(container.getObjectCount(), 3u);
}

TEST(SceneGraph, ObjectsLeaveTheirSceneAndContainerWhenDestroyed)
{
   SceneGraph scene(true);
   Container container;
   {
      Box a(0, 1);
      scene.insertObject(&a);
      container.addObject(&a);
      EXPECT_EQ(a.getSceneGraph(), &scene);
      EXPECT_EQ(scene.getObjectCount(), 1u);
   }
   EXPECT_EQ(scene.getObjectCount(), 0u);
   EXPECT_EQ(container.getObjectCount(), 0u);
   EXPECT_TRUE(scene.isClientScene());
}

TEST(Container, AnObjectMovesBetweenContainersAndAStrangerIsNotRemoved)
{
   Container first, second;
   Box a(0, 1), b(1, 1);
   first.addObject(&a);
   second.addObject(&b);
   second.addObject(&a);
   EXPECT_EQ(a.getContainer(), &second);
   EXPECT_EQ(first.getObjectCount(), 0u);
   EXPECT_EQ(second.getObjectCount(), 2u);

   first.removeObject(&b);   // b belongs to second
   EXPECT_EQ(b.getContainer(), &second);
   EXPECT_EQ(second.getObjectCount(), 2u);
   second.removeObject(&b);
   EXPECT_EQ(b.getContainer(), nullptr);
   EXPECT_EQ(second.getObjectCount(), 1u);
}

TEST(SceneGraph, AnObjectMovesBetweenScenesAndAStrangerIsNotRemoved)
{
   SceneGraph first(true), second(false);
   Box a(0, 1), b(1, 1);
   first.insertObject(&a);
   second.insertObject(&b);
   second.insertObject(&a);
   EXPECT_EQ(a.getSceneGraph(), &second);
   EXPECT_EQ(first.getObjectCount(), 0u);
   EXPECT_EQ(second.getObjectCount(), 2u);

   first.removeObject(&b);   // b belongs to second
   EXPECT_EQ(b.getSceneGraph(), &second);
   EXPECT_EQ(second.getObjectCount(), 2u);
   second.removeObject(&b);
   EXPECT_EQ(b.getSceneGraph(), nullptr);
   EXPECT_EQ(second.getObjectCount(), 1u);
}
