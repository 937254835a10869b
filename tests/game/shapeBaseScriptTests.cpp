// Script methods of shape-based objects for names, the eye and motion: a
// shape name set on the server reaches the ghost, a tagged string is taken
// by its id, empty text clears; the eye methods read the eye transform; the
// shadow detail level is clamped and stored in "$pref::Shadows".
#include "shapeBaseTestSupport.h"

#include <gtest/gtest.h>

namespace
{
   // Calls go through script methods, so arguments and results are text and the formatting of
   // numbers and vectors is tested along with the values.
   class ShapeBaseScriptTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         data = dataBlock("ScriptData", "shapeFile = \"" + putShape("script") + "\";");
         ASSERT_NE(data, nullptr);
         object = serverObject(data);
      }

      ShapeBaseData *data = nullptr;
      ShapeBase *object = nullptr;
   };
}

TEST_F(ShapeBaseScriptTest, NamesReachTheGhost)
{
   method(object, "setShapeName", {"Bob"});
   method(object, "setSkinName", {"blue"});
   EXPECT_EQ(method(object, "getShapeName"), "Bob");
   EXPECT_EQ(method(object, "getSkinName"), "blue");

   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // Only the two name bits are sent; the rest of the update is clear flags.
   object->packUpdate(connection, ShapeBase::ShapeNameBit | ShapeBase::SkinBit, &out);
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(data);
   ASSERT_TRUE(ghost->registerObject());
   BitStream in(buffer, sizeof(buffer));
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // Equal positions show that the ghost read exactly what was written. A wrong field width can
   // leave the names right and still spoil whatever follows in a packet.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_STREQ(ghost->getShapeName(), "Bob");
   EXPECT_STREQ(ghost->getSkinName(), "blue");
   // The method finds the object but must leave the name as the server sent it.
   method(ghost, "setShapeName", {"Eve"});
   EXPECT_STREQ(ghost->getShapeName(), "Bob") << "clients do not name";
   ghost->deleteObject();

   const TaggedStringHandle tagged = TaggedStringHandle::fromText("Tagged");
   // Script passes a tagged string as the byte 1 followed by the id in digits. The literal ends
   // after the escape, so the digits cannot become part of it.
   const std::string tag = "\x01" + std::to_string(tagged.getId());
   method(object, "setShapeName", {tag.c_str()});
   EXPECT_EQ(method(object, "getShapeName"), "Tagged") << "a tagged string by its id";
   method(object, "setShapeName", {""});
   EXPECT_EQ(method(object, "getShapeName"), "");
}

TEST_F(ShapeBaseScriptTest, EyeMotionAndShadowDetail)
{
   MatrixF place;
   place.setPosition(Point3F(1, 2, 3));
   object->setTransform(place);
   // The object stands at height 3, and 3 + 1.5 gives 4.5.
   EXPECT_EQ(method(object, "getEyePoint"), "1 2 4.5") << "the shape's eye node sits 1.5 up";
   EXPECT_EQ(method(object, "getEyeVector"), "0 1 0");
   // The first eight characters are the position; the rotation behind them is not compared.
   EXPECT_EQ(method(object, "getEyeTransform").substr(0, 8), "1 2 4.5 ");
   EXPECT_EQ(method(object, "getVelocity"), "0 0 0");
   EXPECT_EQ(method(object, "setVelocity", {"1 0 0"}), "1");
   EXPECT_EQ(method(object, "applyImpulse", {"0 0 0", "1 0 0"}), "1");

   // Values are clamped to 0 through 1: 0.5 stays, 7 becomes 1 and -2 becomes 0.
   const struct
   {
      const char *value;
      const char *stored;
   } levels[] = {{"0.5", "0.5"}, {"7", "1"}, {"-2", "0"}};
   for (const auto &level : levels)
   {
      eval(std::string("setShadowDetailLevel(") + level.value + ");");
      EXPECT_STREQ(Con::getVariableString("pref::Shadows"), level.stored) << level.value;
   }
}
