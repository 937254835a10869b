/*
 * Exercises scene objects through script and directly: transforms, scale, world bounds, ray casts,
 * zones, and membership of scenes and containers. Most tests make a registered box with the
 * fixture's helper, change it by evaluating script against its id, and compare the numbers in the
 * returned text. The last two tests use local scene graphs and containers instead, to show that
 * inserting an object elsewhere moves it and that removal by a non-owner is refused.
 */
#include "sceneTestObjects.h"
#include "collision/collision.h"
#include "math/mathQuaternion.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace
{
   // Gives these tests a suite name of their own while they run on the shared fixture.
   typedef SceneTest SceneObjectTest;

   // Reads space-separated numbers and stops at the first word that is not one, so malformed text
   // shows up as a short list.
   std::vector<F32> numbers(const std::string &text)
   {
      std::vector<F32> out;
      std::istringstream in(text);
      F32 value;
      while (in >> value)
         out.push_back(value);
      return out;
   }

   // The size assertion returns from this helper before the loop could index past the shorter
   // list; the calling test carries on.
   void expectNumbers(const std::string &text, const std::vector<F32> &expected)
   {
      std::vector<F32> got = numbers(text);
      ASSERT_EQ(got.size(), expected.size()) << text;
      for (size_t i = 0; i < got.size(); i++)
         EXPECT_NEAR(got[i], expected[i], 1e-4f) << text;
   }
}

TEST_F(SceneObjectTest, SetScaleScalesTheWorldBoxAndMarksTheScaleBit)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 2, 2, 2));
   // Registration and placement may have set bits already; clearing them makes the scale bit below
   // the result of setScale.
   object->clearDirtyMask();
   std::string id = idText(object);
   eval(id + ".setScale(\"2 2 2\");");
   // The box is centred on (1, 1, 1) with half extent 1. Doubling gives half extent 2, so it spans
   // 1 - 2 = -1 to 1 + 2 = 3, while the object box stays unscaled.
   expectNumbers(eval("return " + id + ".getWorldBox();"), {-1, -1, -1, 3, 3, 3});
   EXPECT_EQ(object->getDirtyMask() & SceneObject::ScaleMask, U32(SceneObject::ScaleMask));
   expectNumbers(eval("return " + id + ".getObjectBox();"), {-1, -1, -1, 1, 1, 1});
   // A single number is not a uniform scale: the components left out become 0.
   eval(id + ".setScale(2);");
   expectNumbers(eval("return " + id + ".getScale();"), {2, 0, 0});
}

TEST_F(SceneObjectTest, SetTransformWithThreeNumbersKeepsTheRotation)
{
   ContainerTestBox *object = box(Box3F(-1, -1, -1, 1, 1, 1));
   std::string id = idText(object);
   expectNumbers(eval("return " + id + ".getTransform();"), {0, 0, 0, 1, 0, 0, 0});
   // Seven numbers are a position, an axis and an angle in radians, here a quarter turn about z.
   // The next call gives the position alone, and the axis and angle must survive it.
   eval(id + ".setTransform(\"0 0 0 0 0 1 1.5707963\");");
   eval(id + ".setTransform(\"5 6 7\");");
   std::vector<F32> t = numbers(eval("return " + id + ".getTransform();"));
   ASSERT_EQ(t.size(), 7u);
   EXPECT_NEAR(t[0], 5, 1e-5f);
   EXPECT_NEAR(t[1], 6, 1e-5f);
   EXPECT_NEAR(t[2], 7, 1e-5f);
   EXPECT_NEAR(t[5], 1, 1e-5f);
   EXPECT_NEAR(t[6], 1.5707963f, 1e-5f);
   Point3F forward = object->getTransform().getColumn(1);
   expectNumbers(eval("return " + id + ".getForwardVector();"), {forward.x, forward.y, forward.z});
   // After a quarter turn the forward axis, column 1, lies along x; its sign depends on the sense
   // of rotation, so just the magnitude is checked.
   EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-5f);
   expectNumbers(eval("return " + id + ".getPosition();"), {5, 6, 7});
}

TEST_F(SceneObjectTest, ARotatedWorldBoxBoundsTheRotatedScaledBox)
{
   ContainerTestBox *object = box(Box3F(-1, -2, -3, 1, 2, 3));
   object->setScale(Point3F(2, 1, 1));
   MatrixF turned;
   AngAxisF(Point3F(0, 0, 1), F32(MathSinglePi / 4)).toMatrix(turned);
   turned.setPosition(Point3F(10, 0, 0));
   object->setTransform(turned);
   // Half extents (2, 2, 3) turned 45 degrees about z reach
   // (2 + 2) / sqrt(2) on x and y.
   F32 reach = 4.0f / std::sqrt(2.0f);
   std::string id = idText(object);
   expectNumbers(eval("return " + id + ".getWorldBox();"), {10 - reach, -reach, -3, 10 + reach, reach, 3});
   expectNumbers(eval("return " + id + ".getWorldBoxCenter();"), {10, 0, 0});
   expectNumbers(eval("return " + id + ".getObjectBox();"), {-1, -2, -3, 1, 2, 3});
   const SphereF &sphere = object->getWorldSphere();
   // The sphere reaches the corners of the world box. Here reach squared is 8, so the radius is
   // sqrt(2 * 8 + 9) = 5.
   EXPECT_NEAR(sphere.radius, std::sqrt(2 * reach * reach + 9), 1e-4f);
   // The inverse follows.
   Point3F p;
   object->getWorldTransform().transformPointTo(Point3F(10, 0, 0), p);
   EXPECT_NEAR(p.length(), 0.0f, 1e-5f);
}

TEST_F(SceneObjectTest, CastRayVisualAgainstTheObjectBox)
{
   ContainerTestBox object;
   object.placeAt(Box3F(-1, -1, -1, 1, 1, 1));
   struct Case
   {
      Point3F start, end;
      bool hits;
      F32 t;
      Point3F normal;
   };
   // t is the fraction of the segment at which the ray enters the box. From x = -3 to 3 the face
   // at -1 is 2 of 6 units along, 1/3; from z = 5 to -5 the face at 1 is 4 of 10 along, 0.4. A ray
   // starting on a face hits at 0 when heading inward and misses when heading outward.
   const Case cases[] = {
      {Point3F(-3, 0, 0), Point3F(3, 0, 0), true, 1.0f / 3.0f, Point3F(-1, 0, 0)},
      {Point3F(0, 0, 5), Point3F(0, 0, -5), true, 0.4f, Point3F(0, 0, 1)},
      {Point3F(0, 0, 0), Point3F(3, 0, 0), false, 0, Point3F()},      // from inside
      {Point3F(1, 0, 0), Point3F(-3, 0, 0), true, 0, Point3F(1, 0, 0)}, // starts on a face
      {Point3F(1, 0, 0), Point3F(3, 0, 0), false, 0, Point3F()},      // leaves from a face
      {Point3F(-3, 2, 0), Point3F(3, 2, 0), false, 0, Point3F()},     // parallel, outside
      {Point3F(-3, 0, 0), Point3F(-2, 0, 0), false, 0, Point3F()},    // short
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.start.x * 100 + c.start.z);
      RayHit hit;
      ASSERT_EQ(object.castRayVisual(c.start, c.end, &hit), c.hits);
      if (!c.hits)
         continue;
      EXPECT_NEAR(hit.t, c.t, 1e-6f);
      EXPECT_TRUE(hit.normal.equals(c.normal));
      EXPECT_EQ(hit.object, &object);
      EXPECT_FALSE(std::isnan(hit.t));
   }
}

TEST_F(SceneObjectTest, ZoneOperationsOfPlainObjectsAreFatal)
{
   // The recorder captures the fatal assertions so that the test can go on and inspect their type
   // and text.
   AssertRecorder recorder;
   ContainerTestBox object;
   U32 zones[4];
   // Starts at a nonzero value so that the check for 0 proves the call wrote it.
   U32 count = 9;
   EXPECT_FALSE(object.getObjectZones(&object, zones, count));
   EXPECT_EQ(count, 0u);
   EXPECT_EQ(recorder.lastType, PlatformAssert::FatalISV);
   EXPECT_NE(recorder.lastLine.find("Pure virtual (essentially) function called.  Should never execute this"),
             std::string::npos);
   EXPECT_NE(recorder.lastLine.find("sceneObject"), std::string::npos);
   EXPECT_EQ(object.getPointZone(Point3F(0, 0, 0)), 0u);
   EXPECT_NE(recorder.lastLine.find("Any object this is called on should override this function"),
             std::string::npos);
}

TEST_F(SceneObjectTest, PlacedObjectsEnterAndLeaveTheSceneAndContainer)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   EXPECT_EQ(object->getContainer(), &gServerContainer);
   EXPECT_EQ(object->getSceneGraph(), gServerSceneGraph);
   EXPECT_EQ(object->getCurrentZoneCount(), 1u);
   object->deleteObject();
   // A null nextInZone on the list's head means that zone 0 holds no objects.
   EXPECT_EQ(gServerSceneGraph->getZoneList(0)->nextInZone, nullptr);
   EXPECT_EQ(gServerContainer.getObjectCount(), 0u);

   // Destroyed without leaving: the destructor takes it out of both.
   ContainerTestBox *stray = new ContainerTestBox;
   // This object is never registered, so onRemove and its leaveScene call do not run for it.
   gServerContainer.addObject(stray);
   gServerSceneGraph->insertObject(stray);
   delete stray;
   EXPECT_EQ(gServerSceneGraph->getZoneList(0)->nextInZone, nullptr);
   EXPECT_EQ(gServerContainer.getObjectCount(), 0u);
}

TEST_F(SceneObjectTest, EditedFieldsTakeEffectWithTheirSideEffects)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   std::string id = idText(object);
   eval(id + ".position = \"100 0 0\";");
   object->inspectPostApply();
   expectNumbers(eval("return " + id + ".getWorldBox();"), {99.5f, -0.5f, -0.5f, 100.5f, 0.5f, 0.5f});
   std::vector<SceneObject *> found;
   RayHit hit;
   // The ray passes through x = 100 alone, so a hit means the container also moved the object, not
   // just its world box.
   EXPECT_TRUE(gServerContainer.castRay(Point3F(90, 0, 0), Point3F(110, 0, 0), ~0u, &hit));
}

TEST_F(SceneObjectTest, GlobalBoundsObjectsMeetEveryBox)
{
   ContainerTestBox *object = box(Box3F(0, 0, 0, 1, 1, 1));
   object->enableGlobalBounds();
   EXPECT_TRUE(object->isGlobalBounds());
   // The world box follows at the next transform change.
   object->setTransform(object->getTransform());
   EXPECT_TRUE(gServerContainer.isInOverflow(object));
   std::vector<SceneObject *> found;
   // The searched box is thousands of units from the object's own unit box. The callback has no
   // captures, so the result vector travels through the void pointer, and a size of 1 also rules
   // out a double report.
   gServerContainer.forEachObjectInBox(Box3F(5000, 5000, 0, 5001, 5001, 1), ~0u,
                                       [](SceneObject *o, void *key) { static_cast<std::vector<SceneObject *> *>(key)->push_back(o); },
                                       &found);
   EXPECT_EQ(found.size(), 1u);
}

TEST(SceneGraph, AnObjectMovesBetweenScenesAndAStrangerIsNotRemoved)
{
   // The graphs are declared before the objects and so are destroyed after them; a is still in
   // second at the end and leaves it through its destructor.
   SceneGraph first(true), second(false);
   ContainerTestBox a, b;
   first.insertObject(&a);
   second.insertObject(&b);
   second.insertObject(&a);
   EXPECT_EQ(a.getSceneGraph(), &second);
   EXPECT_EQ(b.getSceneGraph(), &second);

   EXPECT_FALSE(first.removeObject(&b));   // b belongs to second
   EXPECT_EQ(b.getSceneGraph(), &second);
   EXPECT_TRUE(second.removeObject(&b));
   EXPECT_EQ(b.getSceneGraph(), nullptr);
   EXPECT_EQ(b.getCurrentZoneCount(), 0u);
   EXPECT_EQ(a.getSceneGraph(), &second);
}

TEST(Container, AnObjectMovesBetweenContainersAndAStrangerIsNotRemoved)
{
   Container first, second;
   ContainerTestBox a, b;
   first.addObject(&a);
   second.addObject(&b);
   // Adding a to second needs no removal from first; the counts below show it has left first and
   // is not held twice.
   second.addObject(&a);
   EXPECT_EQ(a.getContainer(), &second);
   EXPECT_EQ(first.getObjectCount(), 0u);
   EXPECT_EQ(second.getObjectCount(), 2u);
   EXPECT_FALSE(first.removeObject(&b));
   EXPECT_EQ(b.getContainer(), &second);
   EXPECT_TRUE(second.removeObject(&b));
   EXPECT_TRUE(second.removeObject(&a));
   EXPECT_EQ(second.getObjectCount(), 0u);
}
