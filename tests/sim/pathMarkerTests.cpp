// Paths and markers from script: sequence numbers, ids in breadth-first
// order, rebuilds on membership and edits, ids taken again after the server
// paths are cleared, and markers ghosted only in the editor.
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "sim/pathManager.h"
#include "sim/pathMarker.h"
#include "sim/sceneTestObjects.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <limits>

// Fixture that adds a server path manager to the scene fixture. The manager is made after the base
// SetUp and deleted after the base TearDown, so whatever reaches gServerPathManager while the
// simulation shuts down still finds it; the pointer is then nulled for the next test.
class PathTest : public SceneTest
{
protected:
   void SetUp() override
   {
      SceneTest::SetUp();
      gServerPathManager = new PathManager(true);
   }
   void TearDown() override
   {
      SceneTest::TearDown();
      delete gServerPathManager;
      gServerPathManager = nullptr;
   }
   // Evaluates script and converts the result with atoi, which gives 0 for text that does not
   // start with a number, so an empty result reads as 0.
   static S32 number(const std::string &text) { return std::atoi(eval(text).c_str()); }
};

TEST_F(PathTest, MissionPathsGetIdsInBreadthFirstOrderAndFollowTheirMarkers)
{
   // Deep is declared before Top but sits one group lower. A depth-first walk would reach Deep
   // first, so the ids checked below tell the two orders apart.
   eval("new SimGroup(MissionGroup) {"
        "  new SimGroup(Inner) { new Path(Deep) { new Marker(D1) { msToNext = 100; }; }; };"
        "  new Path(Top) {"
        "    new Marker(A) { msToNext = 1000; };"
        "    new Marker(B) { msToNext = 500; };"
        "  };"
        "};");
   // Markers are numbered from 1 as they join their path, while the path itself has id -1 until
   // pathOnMissionLoadDone runs.
   EXPECT_EQ(number("return Top.getPathId();"), -1);
   EXPECT_EQ(number("return A.seqNum;"), 1);
   EXPECT_EQ(number("return B.seqNum;"), 2);
   eval("pathOnMissionLoadDone();");
   // MissionGroup's members come before the groups below them.
   EXPECT_EQ(number("return Top.getPathId();"), 0);
   EXPECT_EQ(number("return Deep.getPathId();"), 1);
   // A path's duration is the sum of its markers' msToNext: 1000 + 500 = 1500 for Top.
   EXPECT_EQ(gServerPathManager->pathDuration(0), 1500u);
   EXPECT_EQ(gServerPathManager->pathDuration(1), 100u);

   // A third marker joining takes seqNum 3 whatever it carried.
   eval("%m = new Marker(C) { seqNum = 9; msToNext = 250; }; Top.add(%m);");
   EXPECT_EQ(number("return C.seqNum;"), 3);
   // The path was rebuilt by the add alone, with no second load call: 1500 + 250 = 1750. The
   // marker with seqNum 3 lands at index 2.
   EXPECT_EQ(gServerPathManager->pathDuration(0), 1750u);
   ASSERT_EQ(gServerPathManager->getPath(0)->msToNext.size(), 3u);
   EXPECT_EQ(gServerPathManager->getPath(0)->msToNext[2], 250u);

   // An edit applied rebuilds the path.
   eval("A.msToNext = 2000;");
   // The script assignment is followed by inspectPostApply, as an editor would do it; the new sum
   // is 2000 + 500 + 250 = 2750.
   Sim::findObject("A")->inspectPostApply();
   EXPECT_EQ(gServerPathManager->pathDuration(0), 2750u);

   // A path made later has no id until the next load.
   eval("MissionGroup.add(new Path(Later));");
   EXPECT_EQ(number("return Later.getPathId();"), -1);

   // After the server paths are cleared a rebuild takes a new id.
   eval("clearServerPaths();");
   EXPECT_EQ(gServerPathManager->getPathCount(), 0u);
   eval("pathOnMissionLoadDone();");
   EXPECT_EQ(gServerPathManager->getPathCount(), 3u);
   // Top and Later are direct members of MissionGroup, so they take 0 and 1. Deep, one group down,
   // moves from 1 to 2, and its 100 ms is now found under id 2.
   EXPECT_EQ(number("return Top.getPathId();"), 0);
   EXPECT_EQ(number("return Later.getPathId();"), 1);
   EXPECT_EQ(number("return Deep.getPathId();"), 2);
   EXPECT_EQ(gServerPathManager->pathDuration(2), 100u);
}

TEST_F(PathTest, MarkersAreGhostedOnlyWhileTheEditorIsActive)
{
   eval("new Marker(Plain);");
   SceneObject *plain = dynamic_cast<SceneObject *>(Sim::findObject("Plain"));
   ASSERT_NE(plain, nullptr);
   EXPECT_FALSE(plain->isGhostable());
   EXPECT_EQ(plain->getSceneGraph(), nullptr);
   EXPECT_EQ(plain->getTypeMask(), U32(Marker::MarkerObjectType));

   // The flag must be on before the marker is created: Plain, made while it was off, is neither
   // ghostable nor in a scene graph.
   editorActive = true;
   eval("new Marker(Edited);");
   SceneObject *edited = dynamic_cast<SceneObject *>(Sim::findObject("Edited"));
   ASSERT_NE(edited, nullptr);
   EXPECT_TRUE(edited->isGhostable());
   EXPECT_TRUE(edited->isScopeAlways());
   EXPECT_EQ(edited->getSceneGraph(), gServerSceneGraph);
   // The marker goes while the flag it was made under still holds; the flag is global, so it is
   // then turned off for later tests.
   eval("Edited.delete();");
   editorActive = false;
}

TEST_F(PathTest, AMarkersUpdateCarriesItsTransformAndLeavesNothingDirty)
{
   Marker server;
   MatrixF transform;
   // Columns 0 and 1 form a quarter turn about z: the object's x axis points along world y.
   transform.setColumn(0, Point3F(0, 1, 0));
   transform.setColumn(1, Point3F(-1, 0, 0));
   transform.setPosition(Point3F(3, -4, 5.5f));
   server.setTransform(transform);

   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   // All mask bits are asked for, and the return value is the set of bits still to be sent, so 0
   // means nothing stays dirty.
   EXPECT_EQ(server.packUpdate(nullptr, 0xFFFFFFFF, &out), 0u);
   ASSERT_TRUE(out.isValid());

   Marker ghost;
   BitStream in(buffer, S32(out.getPosition()));
   ghost.unpackUpdate(nullptr, &in);
   ASSERT_TRUE(in.isValid());
   // Equal bit positions show that the reader consumed exactly what the writer produced; a
   // mismatch would misalign whatever follows in a packet.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   const Point3F position = ghost.getTransform().getPosition();
   EXPECT_FLOAT_EQ(position.x, 3.0f);
   EXPECT_FLOAT_EQ(position.z, 5.5f);
   const Point3F column = ghost.getTransform().getColumn(0);
   EXPECT_NEAR(column.y, 1.0f, 1e-6f);
   EXPECT_NEAR(column.x, 0.0f, 1e-6f);
}

TEST_F(PathTest, AMarkerUpdateThatIsNotFiniteIsRefused)
{
   U8 buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   out.write(std::numeric_limits<F32>::quiet_NaN());   // position x
   for (int i = 0; i < 5; i++)
      out.write(0.0f);
   out.writeBit(false);

   NetConnection connection;
   // The packet error is shared static state, so it is blanked first; otherwise an earlier test's
   // text could satisfy the check.
   connection.setPacketError("%s", "");
   Marker ghost;
   MatrixF before;
   // A known position from before the update: x still being 1 afterwards shows that the refused
   // packet did not touch the transform.
   before.setPosition(Point3F(1, 2, 3));
   ghost.setTransform(before);
   BitStream in(buffer, S32(out.getPosition()));
   ghost.unpackUpdate(&connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet Marker::unpackUpdate()");
   EXPECT_FLOAT_EQ(ghost.getTransform().getPosition().x, 1.0f);
}
