/*
 * Runs the container's script functions through eval and compares the strings they return, against
 * boxes that the fixture's box() puts in the world. A ray cast answers with an id, a point and a
 * normal, or "0" for a miss. The radius search keeps its state between calls:
 * initContainerRadiusSearch starts it, containerSearchNext steps to the next id or "0" at the end,
 * and the distance functions speak of the id last returned.
 */
#include "sceneTestObjects.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
   typedef SceneTest ContainerFunctionsTest;
}

TEST_F(ContainerFunctionsTest, RayCastReportsTheObjectPointAndNormal)
{
   ContainerTestBox *wall = box(Box3F(10, -1, -1, 12, 1, 1));
   char expected[128];
   // The ray runs along x from 0 and meets the wall's near face at x = 10, so the normal points
   // back along -x.
   std::snprintf(expected, sizeof(expected), "%d 10 0 0 -1 0 0", S32(wall->getId()));
   EXPECT_EQ(eval("return containerRayCast(\"0 0 0\", \"20 0 0\", 1);"), expected);
   EXPECT_EQ(eval("return containerRayCast(\"0 5 0\", \"20 5 0\", 1);"), "0");
   EXPECT_EQ(eval("return containerRayCast(\"nan 0 0\", \"20 0 0\", 1);"), "0");
   EXPECT_EQ(eval("return containerRayCast(\"0 0 0\", \"inf 0 0\", 1);"), "0");
}

TEST_F(ContainerFunctionsTest, RayCastSkipsTheExemptObjectAndRestoresIt)
{
   ContainerTestBox *shooter = box(Box3F(-1, -1, -1, 1, 1, 1));
   ContainerTestBox *target = box(Box3F(10, -1, -1, 12, 1, 1));
   // Suspended already by its owner: the cast keeps that count.
   shooter->suspendCollision();
   std::string result = eval("return containerRayCast(\"-5 0 0\", \"20 0 0\", 1, " + idText(shooter) + ");");
   EXPECT_EQ(result.substr(0, result.find(' ')), idText(target));
   EXPECT_EQ(shooter->getCollisionDisableCount(), 1u);
   shooter->resumeCollision();
   result = eval("return containerRayCast(\"-5 0 0\", \"20 0 0\", 1, " + idText(shooter) + ");");
   EXPECT_EQ(result.substr(0, result.find(' ')), idText(target));
   EXPECT_EQ(shooter->getCollisionDisableCount(), 0u);
   // Without the exemption the shooter, from x = -1, is the first thing in the way.
   result = eval("return containerRayCast(\"-5 0 0\", \"20 0 0\", 1);");
   EXPECT_EQ(result.substr(0, result.find(' ')), idText(shooter));
}

TEST_F(ContainerFunctionsTest, BoxEmptyUsesOneRadiusForEveryAxisAndTwoForXY)
{
   // One box starts at 4 on x, the other at 4 on z: a radius of 3 falls short of both.
   box(Box3F(4, -0.5f, -0.5f, 5, 0.5f, 0.5f));
   box(Box3F(-0.5f, -0.5f, 4, 0.5f, 0.5f, 5));
   struct Case
   {
      const char *arguments;
      const char *empty;
   };
   const Case cases[] = {
      {"1, \"0 0 0\", 3", "1"},
      {"1, \"0 0 0\", 4.5", "0"},        // reaches both
      {"2, \"0 0 0\", 4.5", "1"},        // other type
      {"1, \"0 0 0\", 3, 10", "1"},      // y 10, z 3: misses both
      {"1, \"0 0 0\", 4.5, 0.1", "0"},   // z = x = 4.5 reaches the upper box
      {"1, \"0 0 0\", 1, 1, 4.5", "0"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.arguments);
      EXPECT_EQ(eval(std::string("return containerBoxEmpty(") + c.arguments + ");"), c.empty);
   }
}

TEST_F(ContainerFunctionsTest, RadiusSearchFromScript)
{
   EXPECT_EQ(eval("return containerSearchCurrDist();"), "0");
   EXPECT_EQ(eval("return containerSearchNext();"), "0");
   ContainerTestBox *near = box(Box3F(2, -0.5f, -0.5f, 3, 0.5f, 0.5f));
   ContainerTestBox *far = box(Box3F(5, -0.5f, -0.5f, 6, 0.5f, 0.5f));
   box(Box3F(50, -0.5f, -0.5f, 51, 0.5f, 0.5f));
   eval("initContainerRadiusSearch(\"0 0 0\", 10, 1);");
   EXPECT_EQ(eval("return containerSearchNext();"), idText(near));
   EXPECT_EQ(eval("return containerSearchCurrDist();"), "2.5");
   EXPECT_EQ(eval("return containerSearchCurrRadiusDist();"), "1.5");
   // far is still waiting in the results and must be dropped; the box at 50 is outside the radius
   // of 10, so nothing is left.
   eval(idText(far) + ".delete();");
   EXPECT_EQ(eval("return containerSearchNext();"), "0");
   EXPECT_EQ(eval("return containerSearchNext();"), "0");
}
