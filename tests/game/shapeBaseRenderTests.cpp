// What a shape-based object hands a scene traversal: a solid and a
// translucent render image for itself and for each mounted image while
// neither cloaked nor fading (the translucent one only when not mounted),
// only translucent ones while cloaked, none at all for a destroyed object
// whose datablock does not render it; and the screen error at its setting
// again once the client's control object has prepared.
#include "shapeBaseTestSupport.h"

#include "game/gameProcess.h"
#include "game/shapeImage.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
   // Builds a small scene with only a root in it and asks objects for their render images
   // directly. Nothing is drawn; the tests count what each object adds to the scene state.
   class ShapeBaseRenderTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         putGunShape();
         eval("datablock ShapeBaseImageData(DrawnGun) { shapeFile = \"game/shapes/gun.dts\"; };");
         ASSERT_TRUE(Sim::findObject("DrawnGun", gun));
      }

      // The base goes first, while the graph and its root still exist. The root leaves the graph
      // before either is deleted, and both globals are cleared so that the next test starts from
      // nothing.
      void TearDown() override
      {
         ShapeBaseTestBase::TearDown();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      /// An object of the standard shape 20 units ahead of the camera, in
      /// the scene.
      ShapeBase *placed(const char *fields)
      {
         // The caller's fields come after the shape, so a test can add its own settings to the
         // datablock.
         ShapeBase *object = serverObject(dataBlock("DrawnData", "shapeFile = \"" + putShape("drawn") + "\"; " + fields));
         MatrixF place;
         place.setPosition(Point3F(0, 20, 0));
         object->setTransform(place);
         object->setRenderMatrix(place);
         EXPECT_TRUE(object->enterScene());
         return object;
      }

      /// The images of one preparation: solid and translucent counts.
      std::pair<U32, U32> prepare(ShapeBase *object)
      {
         MatrixF modelview;
         // The camera stands at the origin and sees from 0.1 to 500 units, so an object 20 units
         // ahead lies well inside the view.
         std::unique_ptr<SceneState> state(new SceneState(
            nullptr, gServerSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, 500, RectI(0, 0, 800, 600),
            Point3F(0, 0, 0), modelview, 400, 500, ColorF(0, 0, 0, 1), 0, nullptr, TextureRef(), 1.0f));
         // No traversal runs here to find the visible zones, so zone 0 is marked by hand.
         state->getZoneState(0).render = true;
         object->prepRenderImage(state.get(), ++key, 0, false);
         // The state is gone when the method returns, so only the two counts are handed out.
         return {state->getOpaqueImages().size(), state->getPointImages().size()};
      }

      ShapeBaseImageData *gun = nullptr;
      // Raised before each preparation, so no two in a test share a key.
      U32 key = 0;
   };
}

TEST_F(ShapeBaseRenderTest, SolidAndTranslucentImagesAsTheLooksNeed)
{
   ShapeBase *object = placed("");
   EXPECT_EQ(prepare(object), std::make_pair(1u, 1u)) << "not mounted: a translucent image as well";
   object->mountImage(gun, 0, true, TaggedStringHandle());
   // One solid and one translucent image for the object and the same again for the gun.
   EXPECT_EQ(prepare(object), std::make_pair(2u, 2u)) << "the gun's two";

   ShapeBase *carrier = placed("");
   carrier->mountObject(object, 0);
   EXPECT_EQ(prepare(object), std::make_pair(2u, 0u)) << "mounted and opaque: solid ones only";
   object->setCloakedState(true);
   // Lets the cloak start to take effect; setting the state alone is not enough to leave the
   // opaque look.
   object->advanceTime(0.1f);
   // The object and its gun give one translucent image each, even though the object is still
   // mounted.
   EXPECT_EQ(prepare(object), std::make_pair(0u, 2u)) << "cloaking: translucent ones only";
}

TEST_F(ShapeBaseRenderTest, ADestroyedObjectDrawsOnlyWhenItsDataBlockSaysSo)
{
   ShapeBase *hidden = placed("renderWhenDestroyed = false;");
   hidden->setDamageState(ShapeBase::Destroyed);
   EXPECT_EQ(prepare(hidden), std::make_pair(0u, 0u));
   ShapeBase *hulk = placed("renderWhenDestroyed = true;");
   // The same damage state as above, so only the datablock's flag can make the difference.
   hulk->setDamageState(ShapeBase::Destroyed);
   EXPECT_EQ(prepare(hulk), std::make_pair(1u, 1u));
}

TEST_F(ShapeBaseRenderTest, TheScreenErrorIsBackAfterTheControlObject)
{
   ShapeBase *object = placed("");
   GameConnection *client = connection();
   // The object has to be controlled by the connection set as the server connection, since that is
   // how a client recognises its own object.
   client->setControlObject(object);
   NetConnection::setServerConnection(client);
   const F32 setting = TSShapeInstance::smScreenError;
   ASSERT_NE(setting, 0.001f);
   EXPECT_EQ(prepare(object), std::make_pair(1u, 1u));
   EXPECT_EQ(TSShapeInstance::smScreenError, setting) << "the next object drawn sees the setting";
   // Prepares the object once more as destroyed, so the setting has to come back on that path too.
   object->setDamageState(ShapeBase::Destroyed);
   prepare(object);
   EXPECT_EQ(TSShapeInstance::smScreenError, setting);
   // This pointer is global and would otherwise reach into the next test.
   NetConnection::setServerConnection(nullptr);
}

TEST_F(ShapeBaseRenderTest, AnObjectNotesTheFrameOfItsLastPreparationAndGhostUpdate)
{
   ShapeBase *object = placed("");
   // Frame numbers count up from zero, so -1 cannot be mistaken for a real one.
   EXPECT_EQ(object->getLastUpdateFrame(), -1) << "neither yet";
   advanceGameFrameCount();
   prepare(object);
   EXPECT_EQ(object->getLastUpdateFrame(), S32(getGameFrameCount()));

   TestGhost *ghost = ghostOf(object);
   ASSERT_TRUE(ghost);
   // ghostOf() has already delivered a first update, so the ghost carries the current frame
   // without having been prepared.
   const S32 arrived = ghost->getLastUpdateFrame();
   EXPECT_EQ(arrived, S32(getGameFrameCount()));
   // Two frames pass, so the later arrived + 2 shows that the current frame is noted and not
   // merely the number of updates.
   advanceGameFrameCount();
   advanceGameFrameCount();
   EXPECT_EQ(ghost->getLastUpdateFrame(), arrived) << "frames pass without an update";
   feed(object, ghost, ShapeBase::DamageBit);
   EXPECT_EQ(ghost->getLastUpdateFrame(), arrived + 2);
}
