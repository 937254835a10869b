// Moving parts of buildings: a door on a path of two markers 1000 ms apart
// ((0, 0, 0) to (0, 4, 0), straight), stepped by its ticks on the server and
// replicated into a ghost.
#include "interior/interiorInstanceFixture.h"
#include "collision/convex.h"
#include "interior/pathedInterior.h"
#include "sim/netConnection.h"
#include "sim/pathManager.h"
#include "sim/pathMarker.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
   // The building file with its door: one room as the moving interior.
   std::string doorFile()
   {
      // The room statement makes 8 vertices, 6 planes and 6 surfaces, and the lists after it name
      // them by index: hull points 0 to 7, hull planes and surfaces 0 to 5. The hull's bounds,
      // given as min and max per axis, must match the room's box of 1 x 2 x 3. With gridall 0 1,
      // every grid cell holds one reference, which is hull 0.
      return interiorTest::roomLevel(13) + "subinterior 13\n   box 0 0 0 1 2 3\n   room 0 0 0 1 2 3 0 0\n   texgen 1 0 0 0  0 1 0 0\n"
                                           "   material wall\n   lightmap 4 4 200 180 160\n   zone 0 0 0 0\n"
                                           "   zone 0 0 0 6\n   zonesurfaces 0 1 2 3 4 5\n   node 0 z1 s0\n"
                                           "   leaf 0 1\n   leafsurfaces 0\n"
                                           // Its one hull, for convex collision.
                                           "   hull 0 8 0 1 0 2 0 3 0 6 0 0 0 0\n   hullpoints 0 1 2 3 4 5 6 7\n"
                                           "   featureoffsets 0 0 0 0 0 0 0 0\n   featurestrings 0\n"
                                           "   hullsurfaces 0 1 2 3 4 5\n   hullplanes 0 1 2 3 4 5\n"
                                           "   gridrefs 0\n   gridall 0 1\nend\n";
   }

   // The flag is set in the constructor, so the object already counts as a ghost when the first
   // update is read into it and when it is registered.
   class GhostDoor : public PathedInterior
   {
   public:
      GhostDoor() { mNetFlags |= IsGhost; }
   };

   // Gives each test its own pair of path managers and one registered data block. The path
   // managers are globals, so the previous pointers are kept and put back afterwards. Because the
   // server's manager starts out new, tests can name the door's path as path 0.
   class PathedInteriorTest : public InteriorInstanceTest
   {
   protected:
      void SetUp() override
      {
         InteriorInstanceTest::SetUp();
         writeBytes("game/interiors/door.dif", difWriter::write(interiorTest::parse(doorFile())));
         mSavedServer = gServerPathManager;
         mSavedClient = gClientPathManager;
         gServerPathManager = new PathManager(true);
         gClientPathManager = new PathManager(false);
         mData = new PathedInteriorData;
         ASSERT_TRUE(mData->registerObject());
      }

      void TearDown() override
      {
         // The group goes first, while the data block and the path managers used by its members
         // still exist. It is null when a test never built a door or has already deleted the group
         // itself.
         if (mGroup)
            mGroup->deleteObject();
         mData->deleteObject();
         InteriorInstanceTest::TearDown();
         delete gServerPathManager;
         delete gClientPathManager;
         gServerPathManager = mSavedServer;
         gClientPathManager = mSavedClient;
      }

      // The door's group: a path of markers (ms to the next one each) and
      // the door at (10, 0, 0).
      PathedInterior *door(std::initializer_list<U32> spans = {1000, 0}, S32 index = 0,
                           const Point3F &step = Point3F(0, 4, 0))
      {
         // Each call replaces mGroup, so a test that calls this more than once must delete the
         // group and clear the pointer in between. The checks are EXPECT because the fatal ASSERT
         // macros cannot be used in a function that returns a value.
         mGroup = new SimGroup;
         EXPECT_TRUE(mGroup->registerObject());
         Path *path = new Path;
         EXPECT_TRUE(path->registerObject());
         mGroup->addObject(path);
         U32 i = 0;
         // Marker i stands at step times i. The defaults give marker 0 at the origin with 1000 ms
         // to the next one and marker 1 at (0, 4, 0) with 0, so the path lasts 1000 ms.
         for (U32 span : spans)
         {
            Marker *marker = new Marker;
            marker->setDataField(StringTable->insert("seqNum"), nullptr, std::to_string(i).c_str());
            marker->setDataField(StringTable->insert("msToNext"), nullptr, std::to_string(span).c_str());
            marker->setDataField(StringTable->insert("smoothingType"), nullptr, "Linear");
            MatrixF at;
            at.setPosition(step.times(F32(i)));
            marker->setTransform(at);
            EXPECT_TRUE(marker->registerObject());
            path->addObject(marker);
            i++;
         }
         // The resource, index, placement and data block are set before registration, because
         // onAdd already looks the moving interior up by file and index.
         PathedInterior *door = new PathedInterior;
         door->mInteriorResource = StringTable->insert("game/interiors/door.dif");
         door->mInteriorIndex = index;
         MatrixF base;
         base.setPosition(Point3F(10, 0, 0));
         door->setTransform(base);
         door->setDataBlock(mData);
         // A door that fails to register is not yet in the group, so it is deleted here directly.
         // The group with its path stays in mGroup for the caller or TearDown to delete.
         if (!door->registerObject())
         {
            delete door;
            return nullptr;
         }
         mGroup->addObject(door);
         return door;
      }

      // The server's update of the mask read into the ghost.
      static void send(PathedInterior *server, PathedInterior *ghost, U32 mask, NetConnection *connection = nullptr)
      {
         // Packing and reading use two streams over the same bytes, so the reader starts at the
         // first bit whatever the writer's position. A failed ASSERT below leaves only this
         // helper; the calling test carries on and must notice through its own checks.
         U8 buffer[1024] = {};
         BitStream out(buffer, sizeof(buffer));
         server->packUpdate(nullptr, mask, &out);
         ASSERT_TRUE(out.isValid());
         BitStream in(buffer, sizeof(buffer));
         ghost->unpackUpdate(connection, &in);
      }

      // One tick moves the path time by at most 32 ms, so the tests count time in multiples of
      // that.
      static void tick(PathedInterior *door, U32 ticks = 1)
      {
         for (U32 i = 0; i < ticks; i++)
            door->processTick(nullptr);
      }

      PathManager *mSavedServer = nullptr, *mSavedClient = nullptr;
      PathedInteriorData *mData = nullptr;
      SimGroup *mGroup = nullptr;
   };
}

TEST_F(PathedInteriorTest, TargetsAreClampedToThePathAndRunForeverForward)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   // The path lasts 1000 ms, so 1100 is cut to 1000 and -5 is raised to 0. The values -1 and -2
   // are kept as they are, since they are not times but orders to run forward or backward without
   // end.
   const struct
   {
      S32 asked, kept;
   } cases[] = {{-5, 0}, {1100, 1000}, {-1, -1}, {-2, -2}, {400, 400}};
   for (const auto &c : cases)
   {
      moving->setTargetPosition(c.asked);
      EXPECT_EQ(moving->getTargetTime(), c.kept) << c.asked;
   }

   // With 40 ms left to the end, the first tick gives 960 + 32 = 992. The second gives 1024, which
   // wraps by the length of 1000 to 24. The position is set before the target because setting a
   // position also touches the target.
   moving->setPathPosition(960);
   moving->setTargetPosition(-1);
   tick(moving);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 992);
   tick(moving);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 24) << "wraps past the end";

   // Running backward, 20 - 32 = -12, and adding the length of 1000 gives 988.
   moving->setPathPosition(20);
   moving->setTargetPosition(-2);
   tick(moving);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 988) << "wraps below 0";
}

TEST_F(PathedInteriorTest, ATargetIsReachedInStepsOfAtMost32Ms)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   // Only 10 ms remain to the target, less than a full step, so the tick must stop at 510 and not
   // run on to 532.
   moving->setPathPosition(500);
   moving->setTargetPosition(510);
   tick(moving);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 510);

   // Three full steps from 600 reach 696. The fourth would give 728 and is cut to the target of
   // 700, and the fifth shows that the door then rests there.
   const F64 steps[] = {632, 664, 696, 700, 700};
   moving->setPathPosition(600);
   moving->setTargetPosition(700);
   for (F64 expected : steps)
   {
      tick(moving);
      EXPECT_DOUBLE_EQ(moving->getPathTime(), expected);
   }
   moving->setTargetPosition(600);
   tick(moving);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 668) << "back down";
}

TEST_F(PathedInteriorTest, TheDoorFollowsItsPathFromWhereItWasPlaced)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   // The path offset is added to the door's own placement, so x stays 10 while y grows evenly: 4
   // units over 1000 ms puts it at 1 after 250 ms.
   const struct
   {
      S32 time;
      F32 y;
   } cases[] = {{0, 0}, {250, 1}, {1000, 4}};
   for (const auto &c : cases)
   {
      moving->setPathPosition(c.time);
      EXPECT_NEAR(moving->getTransform().getPosition().x, 10.0f, 1e-4f) << c.time;
      EXPECT_NEAR(moving->getTransform().getPosition().y, c.y, 1e-4f) << c.time;
   }
}

TEST_F(PathedInteriorTest, APathOfNoDurationNeverMoves)
{
   // Two markers with no time between them give a path of length 0. Running forever would have
   // nothing to wrap by, so the time has to stay at 0.
   PathedInterior *moving = door({0, 0});
   ASSERT_NE(moving, nullptr);
   moving->setTargetPosition(-1);
   tick(moving, 3);
   EXPECT_DOUBLE_EQ(moving->getPathTime(), 0);
}

TEST_F(PathedInteriorTest, AnIndexOutsideTheFilesMovingInteriorsFailsTheAdd)
{
   // The file holds a single moving interior, so 1 is the first index past the end and -1 lies
   // below the start. The capture is made anew in each round, so one round's error cannot satisfy
   // the other's check.
   for (S32 index : {1, -1})
   {
      PrintCapture capture;
      EXPECT_EQ(door({1000, 0}, index), nullptr) << index;
      EXPECT_TRUE(capture.hasError("PathedInterior::onAdd: game/interiors/door.dif has no moving interior " +
                                   std::to_string(index)))
         << index;
      // Clearing the pointer keeps TearDown from deleting the same group a second time.
      mGroup->deleteObject();
      mGroup = nullptr;
   }
}

TEST_F(PathedInteriorTest, ClientsTakeTheServersTimesAndJumpWithSetPathPosition)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   moving->setPathPosition(0);
   // Copies the path to the client's manager under the same key by hand. The ghost receives only
   // the key and must find the path there, or the update is rejected.
   gClientPathManager->setPath(0, *gServerPathManager->getPath(0));

   GhostDoor *ghost = new GhostDoor;
   // The initial update is read before the ghost is registered, so its path key is already in
   // place when it is added.
   send(moving, ghost, PathedInterior::InitialMask | GameBase::DataBlockMask);
   ghost->setDataBlock(mData);
   ASSERT_TRUE(ghost->registerObject());
   EXPECT_EQ(ghost->getPathKey(), moving->getPathKey());

   moving->setTargetPosition(-1);
   for (U32 i = 0; i < 5; i++)
   {
      tick(moving);
      send(moving, ghost, PathedInterior::CurrentMask | PathedInterior::TargetMask);
      EXPECT_DOUBLE_EQ(ghost->getPathTime(), moving->getPathTime());
   }
   EXPECT_EQ(ghost->getTargetTime(), -1);
   EXPECT_NEAR(ghost->getTransform().getPosition().y, moving->getTransform().getPosition().y, 1e-4f);

   // Clearing the mask first makes sure that the bits checked next come from setPathPosition
   // alone. That same mask is then sent, so the test also shows that those bits are enough for the
   // ghost to jump: 750 ms is y = 3.
   moving->clearDirtyMask();
   moving->setPathPosition(750);
   EXPECT_EQ(moving->getDirtyMask() & 0x60u, 0x60u);
   send(moving, ghost, moving->getDirtyMask());
   EXPECT_DOUBLE_EQ(ghost->getPathTime(), 750);
   EXPECT_EQ(ghost->getTargetTime(), 750);
   EXPECT_NEAR(ghost->getTransform().getPosition().y, 3.0f, 1e-4f);
   ghost->deleteObject();
}

TEST_F(PathedInteriorTest, APathTheClientLacksIsAnInvalidPacket)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   moving->setPathPosition(0);
   // The client's path manager has no paths.
   NetConnection connection;
   connection.setPacketError("%s", "");
   // This ghost is never registered, so it can live on the stack and needs no deleteObject.
   GhostDoor ghost;
   send(moving, &ghost, PathedInterior::InitialMask, &connection);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   EXPECT_EQ(ghost.getPathKey(), -1);
   // The packet error is static and outlives this connection, so it is cleared for the tests that
   // follow.
   NetConnection::clearPacketError();
}

TEST_F(PathedInteriorTest, TheDoorsHullCollidesWhereTheDoorStandsNow)
{
   PathedInterior *moving = door();
   ASSERT_NE(moving, nullptr);
   // The doorway: where the closed door stands, (10, 0, 0) to (11, 2, 3).
   const Box3F doorway(10.2f, 0.5f, 0.5f, 10.8f, 1.5f, 2.5f);
   // The working list is a ring whose head is the member workingList, so the walk ends when it
   // comes back to the head. The links are released before the convex goes out of scope.
   auto pieces = [&] {
      Convex querying;
      moving->collectConvexes(doorway, &querying);
      U32 count = 0;
      for (ConvexWorkingLink *link = querying.workingList.workNext; link != &querying.workingList;
           link = link->workNext)
         count++;
      querying.clearWorkingList();
      return count;
   };
   moving->setPathPosition(0);
   EXPECT_EQ(pieces(), 1u) << "closed";
   // At the end of the path the door covers y from 4 to 6, clear of the queried box, which ends at
   // y = 1.5.
   moving->setPathPosition(1000);
   EXPECT_EQ(pieces(), 0u) << "open: the door stands 4 along";
}

//-----------------------------------------------------------------------------
// Seen in the window.

#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneGraph.h"
#include "testing/glTestWindow.h"
#include "testing/sceneCamera.h"
#include "testing/xvfbDisplay.h"

namespace
{
   class PathedInteriorWindowTest : public PathedInteriorTest
   {
   protected:
      void SetUp() override
      {
         // The virtual display must be running before the platform is started and a window is
         // opened on it.
         ASSERT_TRUE(mXvfb.start());
         PathedInteriorTest::SetUp();
         Platform::init();
         openGLTestWindow("Door Test");
         ASSERT_NE(Platform::getMainWindow(), 0u);
         Platform::getWindowSize(mWidth, mHeight);
         writeTexture("game/interiors/wall.png", 200);
      }

      void TearDown() override
      {
         // The scene's objects are deleted first, then the textures, and the platform last, so
         // that textures are released while the window's GL context still exists.
         PathedInteriorTest::TearDown();
         if (TextureManager::isActive())
         {
            TextureManager::preDestroy();
            TextureManager::destroy();
         }
         Platform::shutdown();
      }

      // From (10.5, -6, 1.5) looking along +y at the door; the columns of
      // the middle row where something is drawn.
      std::vector<S32> drawnColumns()
      {
         loadSceneCamera(sceneCamera(Point3F(10.5f, -6, 1.5f), Point3F(0, 1, 0), Point3F(0, 0, 1)), mWidth, mHeight);
         glClearColor(1, 0, 1, 1);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         glDepthFunc(GL_LEQUAL);
         gClientSceneGraph->renderScene();
         glFinish();
         // One row of tightly packed RGB bytes, which is why the pack alignment is set to 1. The
         // clear colour is pure magenta, and a pixel that differs from it in any channel counts as
         // drawn.
         std::vector<U8> row(size_t(mWidth) * 3);
         glPixelStorei(GL_PACK_ALIGNMENT, 1);
         glReadPixels(0, mHeight / 2, mWidth, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
         std::vector<S32> columns;
         for (S32 x = 0; x < mWidth; x++)
            if (!(row[x * 3] == 255 && row[x * 3 + 1] == 0 && row[x * 3 + 2] == 255))
               columns.push_back(x);
         return columns;
      }

      XvfbDisplay mXvfb;
      S32 mWidth = 0, mHeight = 0;
   };
}

TEST_F(PathedInteriorWindowTest, TheDoorsPixelsMoveAsItOpens)
{
   // Sideways across the view: markers (0, 0, 0) and (4, 0, 0).
   PathedInterior *moving = door({1000, 0}, 0, Point3F(4, 0, 0));
   ASSERT_NE(moving, nullptr);
   moving->setPathPosition(0);
   gClientPathManager->setPath(0, *gServerPathManager->getPath(0));

   GhostDoor *ghost = new GhostDoor;
   send(moving, ghost, PathedInterior::InitialMask | PathedInterior::CurrentMask);
   ghost->setDataBlock(mData);
   ASSERT_TRUE(ghost->registerObject());

   // The target is set after the initial update and TargetMask is not sent later, so the ghost
   // moves only by the times it receives.
   moving->setTargetPosition(1000);
   S32 lastLeft = -1;
   // Four ticks between pictures are 128 ms, or 0.512 units along x, so the frames show the door
   // at 0, 128, 256 and 384 ms. The camera looks along +y with z up, so +x is to the right and the
   // leftmost drawn column must grow.
   for (U32 frame = 0; frame < 4; frame++)
   {
      const std::vector<S32> columns = drawnColumns();
      ASSERT_FALSE(columns.empty()) << "frame " << frame << " at " << ghost->getPathTime() << " ms";
      EXPECT_GT(columns.front(), lastLeft) << "frame " << frame;
      lastLeft = columns.front();
      tick(moving, 4);
      send(moving, ghost, PathedInterior::CurrentMask);
   }
   ghost->deleteObject();
}
