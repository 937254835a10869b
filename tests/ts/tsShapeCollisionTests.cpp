// Collision against a shape's detail level: rays find the nearest object and
// report its normal in shape space, poly lists receive the level's polygons
// through their own transform and scale and get both back, and an object
// animated away neither collides nor blocks.
#include "ts/shapeBaseShapes.h"
#include "ts/shapeTestSupport.h"

#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

namespace
{
   class TSShapeCollision : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         shape = shapeTest::load(shapeWriter::write(shapeBaseShapes::standardShape()));
         ASSERT_TRUE(shape);
         instance.reset(new TSShapeInstance(shape.get(), false));
         collision = shape->findDetail(shape->findName("Collision-1"));
         ASSERT_GE(collision, 0);
         instance->animateDetailLevel(collision);
      }

      std::unique_ptr<TSShape> shape;
      std::unique_ptr<TSShapeInstance> instance;
      S32 collision = -1;
   };
}

TEST_F(TSShapeCollision, TheNearerOfTwoHitObjectsGivesItsRotatedNormal)
{
   // Straight down through ColB (z 4..5, turned) and then ColA (z 0..1).
   const Point3F start(0.5f, -0.5f, 10), end(0.5f, -0.5f, -10);
   RayHit hit;
   ASSERT_TRUE(instance->castRay(&start, &end, &hit, collision));
   EXPECT_NEAR(hit.t, 0.25f, 1e-4f) << "the top of ColB at z 5";
   EXPECT_NEAR(hit.point.z, 5.0f, 1e-3f);
   EXPECT_NEAR(hit.point.x, 0.5f, 1e-4f);
   // The face hit is ColB's own bottom (-z in its node's space): turned half
   // round x it faces up in the shape.
   EXPECT_NEAR(hit.normal.x, 0.0f, 1e-4f);
   EXPECT_NEAR(hit.normal.y, 0.0f, 1e-4f);
   EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);

   // From below, ColA is the nearer one.
   RayHit up;
   ASSERT_TRUE(instance->castRay(&end, &start, &up, collision));
   EXPECT_NEAR(up.point.z, 0.0f, 1e-3f);
   EXPECT_NEAR(up.normal.z, -1.0f, 1e-4f);
}

TEST_F(TSShapeCollision, WithoutAHitRecordTheAnswerComesAtTheFirstHit)
{
   const Point3F start(0.5f, -0.5f, 10), end(0.5f, -0.5f, -10);
   EXPECT_TRUE(instance->castRay(&start, &end, nullptr, collision));
   const Point3F beside(5, 5, 10), besideEnd(5, 5, -10);
   EXPECT_FALSE(instance->castRay(&beside, &besideEnd, nullptr, collision));
   RayHit hit;
   EXPECT_FALSE(instance->castRay(&beside, &besideEnd, &hit, collision));
   EXPECT_FALSE(instance->castRay(&start, &end, &hit, -1)) << "detail -1";
}

TEST_F(TSShapeCollision, APolyListGetsScaledPolygonsAndItsTransformBack)
{
   ConcretePolyList list;
   MatrixF moved;
   moved.setPosition(Point3F(100, 0, 0));
   list.setTransform(&moved, Point3F(2, 2, 2));
   ASSERT_TRUE(instance->addToPolyList(&list, collision));
   EXPECT_EQ(list.polygons.size(), 24u) << "twelve triangles a cube";
   ASSERT_EQ(list.points.size(), 16u);
   // ColB's corner (1, 0, 0) sits at (1, 0, 5) in the shape, (102, 0, 10)
   // in the list.
   bool found = false;
   for (const Point3F &p : list.points)
      if (std::fabs(p.x - 102) < 1e-4f && std::fabs(p.y) < 1e-4f && std::fabs(p.z - 10) < 1e-4f)
         found = true;
   EXPECT_TRUE(found);
   EXPECT_EQ(list.scale.x, 2.0f);
   EXPECT_EQ(list.scale.z, 2.0f);
   EXPECT_EQ(list.objectMatrix.getPosition().x, 100.0f);
   EXPECT_EQ(list.objectMatrix(1, 1), 1.0f);
   EXPECT_FALSE(instance->addToPolyList(&list, -1));
}

TEST_F(TSShapeCollision, AnObjectAnimatedAwayNeitherCollidesNorBlocks)
{
   const S32 colB = shape->subShapeFirstObject[1] + 1;
   instance->meshObjects[U32(colB)].visibility = 0.0f;
   const Point3F start(0.5f, -0.5f, 10), end(0.5f, -0.5f, -10);
   RayHit hit;
   ASSERT_TRUE(instance->castRay(&start, &end, &hit, collision));
   EXPECT_NEAR(hit.point.z, 1.0f, 1e-3f) << "ColA's top";
   ConcretePolyList list;
   ASSERT_TRUE(instance->addToPolyList(&list, collision));
   EXPECT_EQ(list.points.size(), 8u);

   instance->meshObjects[U32(colB) - 1].visibility = 0.0f;
   ConcretePolyList none;
   EXPECT_FALSE(instance->addToPolyList(&none, collision));
   EXPECT_FALSE(instance->castRay(&start, &end, &hit, collision));
}
