// Replication of shape-based objects bit for bit: the initial update of a
// bare object, a thread without a sequence, the image section and its
// refusal of an unknown image, malformed packets that drop only their
// connection, the control state's checksum, the camera's update priority
// and the controlling object's tick.
#include "shapeBaseTestSupport.h"

#include "core/crc.h"
#include "game/shapeImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
   // The tests share one datablock without energy or script callbacks. They either compare packed
   // bits with a hand-written reference stream or feed hand-written bits to a ghost, so a change
   // in field order or width fails here.
   class ReplicationTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         // The base set-up has to come first: it creates the directory and the resource manager
         // that putShape and the datablock's preload work on.
         ShapeBaseTestBase::SetUp();
         data = dataBlock("BareData", "shapeFile = \"" + putShape("bare") + "\"; maxDamage = 1;");
         ASSERT_NE(data, nullptr);
      }

      /// What GameBase writes under mask 0 (no scale, no datablock).
      static void gameBaseNothing(BitStream *stream)
      {
         // Two clear flags are what GameBase's unpack expects before ShapeBase's own bits, so
         // every hand-written packet begins with them.
         stream->writeBit(false);
         stream->writeBit(false);
      }

      /// Reads the bits into ghost through client; the packet error.
      static std::string unpack(U8 *buffer, S32 size, NetConnection *client, ShapeBase *ghost)
      {
         BitStream in(buffer, size);
         // The error text is read through a static call and therefore shared by all connections;
         // cleared here, it cannot carry over from the previous packet.
         client->setPacketError("%s", "");
         ghost->unpackUpdate(client, &in);
         return NetConnection::getPacketError();
      }

      ShapeBaseData *data = nullptr;
   };

   /// A client connection whose ghost table the test fills by hand.
   class GhostTable : public GameConnection
   {
   public:
      void place(S32 index, NetObject *ghost)
      {
         // This runs on each placement, including the one that later clears the entry with null.
         setGhostTo(true);
         mLocalGhosts[index] = ghost;
      }
   };

   /// Two streams hold the same bits.
   void expectSameBits(const U8 *a, S32 aBits, const U8 *b, S32 bBits)
   {
      // A length mismatch returns here, so the loop never reads past the shorter stream.
      ASSERT_EQ(aBits, bBits);
      // Bits are counted from the low end of each byte: bit 10 is bit 2 of byte 1. The first
      // difference stops the loop, as a single wrong flag shifts the bits behind it.
      for (S32 bit = 0; bit < aBits; bit++)
         ASSERT_EQ((a[bit >> 3] >> (bit & 7)) & 1, (b[bit >> 3] >> (bit & 7)) & 1) << "bit " << bit;
   }
}

TEST_F(ReplicationTest, TheInitialUpdateOfABareObject)
{
   ShapeBase *object = serverObject(data);
   U8 sent[256] = {}, expected[256] = {};
   BitStream out(sent, sizeof(sent));
   // The mask has every bit set, as for a new ghost, and the zero result leaves no state over for
   // a later update.
   EXPECT_EQ(object->packUpdate(connection(), 0xFFFFFFFF, &out), 0u);

   BitStream ref(expected, sizeof(expected));
   // The qualified call takes the base class's part from the real code, so only ShapeBase's bits
   // are spelled out by hand and a change in GameBase does not break this test.
   object->GameBase::packUpdate(connection(), 0xFFFFFFFF, &ref);
   ref.writeBit(true);   // some ShapeBase state
   ref.writeBit(true);   // damage
   // No damage in 6 bits, then state 0, which is Enabled, in 2 bits, then the default damage
   // direction.
   ref.writeUnitFloat(0, 6);
   ref.writeUInt(0, 2);
   ref.writeNormalAsAngles(Point3F(0, 0, 1), 8);
   ref.writeBit(false);   // threads
   ref.writeBit(false);   // sounds
   ref.writeBit(false);   // images
   ref.writeBit(true);    // the group
   ref.writeBit(true);    // cloak: not cloaked, no client, not fading, value 1
   ref.writeBit(false);
   ref.writeBit(false);
   ref.writeBit(false);
   ref.writeBit(true);
   ref.writeBit(true);   // shape name
   connection()->packTaggedStringHandle(ref, TaggedStringHandle());
   ref.writeBit(true);   // energy vector
   ref.writeNormalAsAngles(Point3F(0, 0, 1), 8);
   ref.writeUnitFloat(0, 5);
   ref.writeBit(true);   // invincible
   ref.write(0.0f);
   ref.write(0.0f);
   ref.writeBit(true);   // skin
   connection()->packTaggedStringHandle(ref, TaggedStringHandle());
   ref.writeBit(false);   // not mounted, initial: one clear flag
   // The bit positions are compared too, so an extra flag at the end is also caught.
   expectSameBits(sent, out.getBitPosition(), expected, ref.getBitPosition());
}

TEST_F(ReplicationTest, AThreadWithoutASequenceSendsOneClearFlag)
{
   ShapeBase *object = serverObject(data);
   U8 sent[64] = {}, expected[64] = {};
   BitStream out(sent, sizeof(sent));
   // Each thread slot has its own mask bit, and this one marks slot 2 alone.
   object->packUpdate(connection(), ShapeBase::ThreadBit << 2, &out);
   BitStream ref(expected, sizeof(expected));
   gameBaseNothing(&ref);
   ref.writeBit(true);    // some ShapeBase state
   ref.writeBit(false);   // damage
   ref.writeBit(true);    // threads
   // Slot 2 is dirty, yet its flag is clear like the other three, because its thread has no
   // sequence to send.
   for (int slot = 0; slot < 4; slot++)
      ref.writeBit(false);
   ref.writeBit(false);   // sounds
   ref.writeBit(false);   // images
   ref.writeBit(false);   // the group
   ref.writeBit(false);   // mount
   expectSameBits(sent, out.getBitPosition(), expected, ref.getBitPosition());
}

TEST_F(ReplicationTest, ImageSlotsReachTheGhost)
{
   // The shape file must exist before the datablock below names it.
   putGunShape();
   eval("datablock ShapeBaseImageData(SentImage) { shapeFile = \"game/shapes/gun.dts\";"
        " stateName[0] = \"Ready\"; };");
   ShapeBaseImageData *image = nullptr;
   ASSERT_TRUE(Sim::findObject("SentImage", image));
   ShapeBase *object = serverObject(data);
   const TaggedStringHandle skin = TaggedStringHandle::fromText("red");
   object->mountImage(image, 3, false, skin);
   // Ammo is set and loaded is left alone, so the checks below can tell whether the two flags get
   // swapped on the way.
   object->setImageAmmoState(3, true);
   // The ghost takes the whole update before it is registered, so the checks below cover an image
   // that arrived ahead of the add.
   TestGhost *ghost = ghostOf(object);
   EXPECT_EQ(ghost->getMountedImage(3), image);
   EXPECT_EQ(ghost->getImageSkinTag(3), skin.getId());
   EXPECT_TRUE(ghost->getImageAmmoState(3));
   EXPECT_FALSE(ghost->getImageLoadedState(3));
   EXPECT_STREQ(ghost->getImageState(3), "Ready");
   // The ghost has to build its own shape for the slot; only the image's id travels.
   EXPECT_NE(ghost->getImageSlot(3)->shapeInstance, nullptr);

   object->unmountImage(3);
   // Only slot 3's bit is sent, and feed also checks that the ghost reads exactly the bits written
   // for an empty slot.
   feed(object, ghost, ShapeBase::ImageBit << 3);
   EXPECT_EQ(ghost->getMountedImage(3), nullptr);
}

TEST_F(ReplicationTest, MalformedUpdatesDropTheirConnection)
{
   ShapeBase *carrier = serverObject(data);
   TestGhost *ghost = ghostOf(carrier);
   GhostTable *client = new GhostTable;
   ASSERT_TRUE(client->registerObject());
   // Index 7 leads to the ghost itself, which the last case needs for its mount.
   client->place(7, ghost);
   // The writers capture nothing, so they convert to plain function pointers. Each one starts
   // right behind the flag for ShapeBase state, which the loop below writes.
   const struct
   {
      const char *what;
      void (*write)(BitStream *stream);
      const char *error;
   } cases[] = {
      {"damage state 3",
       [](BitStream *s) {
          s->writeBit(true);
          s->writeUnitFloat(0.5f, 6);
          // Two bits can carry 0 to 3, and 3 is refused as a damage state.
          s->writeUInt(3, 2);
          s->writeNormalAsAngles(Point3F(0, 0, 1), 8);
       },
       "Invalid packet from server."},
      {"thread state 3",
       [](BitStream *s) {
          s->writeBit(false);
          s->writeBit(true);
          s->writeBit(true);
          s->writeUInt(0, 6);
          // The sequence before it is valid, so the state alone must cause the refusal.
          s->writeUInt(3, 2);
          s->writeBit(true);
          s->writeBit(false);
       },
       "Invalid packet from server."},
      {"a sequence past the shape's",
       [](BitStream *s) {
          s->writeBit(false);
          s->writeBit(true);
          s->writeBit(true);
          // Six bits reach 63, so 40 fits the field and only a check against the shape's own
          // sequences can refuse it.
          s->writeUInt(40, 6);
          s->writeUInt(0, 2);
          s->writeBit(true);
          s->writeBit(false);
       },
       "Invalid packet from server."},
      {"an image id that is no image",
       [](BitStream *s) {
          s->writeBit(false);   // damage
          s->writeBit(false);   // threads
          s->writeBit(false);   // sounds
          s->writeBit(true);
          s->writeBit(true);
          s->writeBit(true);
          // Ten bits reach 1023, so 1000 passes the field width and must fail when the id is
          // looked up.
          s->writeUInt(1000, 10);
       },
       "Invalid packet (mounted images)."},
      {"a mount onto itself",
       [](BitStream *s) {
          s->writeBit(false);
          s->writeBit(false);
          s->writeBit(false);
          s->writeBit(false);
          s->writeBit(false);   // the group
          s->writeBit(true);
          s->writeBit(true);
          // The packet asks the ghost to mount onto entry 7, which is the ghost itself.
          s->writeUInt(7, NetConnection::GhostIndexBitSize);
          s->writeUInt(0, 5);
       },
       "Invalid packet from server."},
   };
   for (const auto &c : cases)
   {
      // The reader gets the whole zeroed buffer, not just the bits written, so reading on after a
      // bad value meets clear bits instead of the buffer's end.
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      gameBaseNothing(&out);
      out.writeBit(true);
      c.write(&out);
      EXPECT_EQ(unpack(buffer, sizeof(buffer), client, ghost), c.error) << c.what;
   }
   // The entry is emptied before the connection goes, so its teardown finds no ghost there; the
   // ghost is still read below.
   client->place(7, nullptr);
   client->deleteObject();
   // The refused packets must leave no trace: no mount onto itself and no changed damage state.
   EXPECT_EQ(ghost->getObjectMount(), nullptr);
   EXPECT_EQ(ghost->getDamageState(), ShapeBase::Enabled);
}

TEST_F(ReplicationTest, TheChecksumIsTheCrcOfExactlyTheControlState)
{
   ShapeBase *object = serverObject(dataBlock("EnergyData", "shapeFile = \"game/shapes/bare.dts\"; maxEnergy = 50;"));
   // Both numbers have exact binary forms, so the bytes built below can match without rounding.
   object->setEnergyLevel(12.5f);
   object->setRechargeRate(0.25f);
   U8 bytes[8];
   const F32 values[2] = {12.5f, 0.25f};
   memcpy(bytes, &values[0], 4);   // little-endian floats, as streams write them
   memcpy(bytes + 4, &values[1], 4);
   // The checksum covers eight bytes, the energy first and the recharge rate second, from the
   // start value 0xFFFFFFFF. Any further field in the control state changes it.
   EXPECT_EQ(object->getPacketDataChecksum(connection()), crc32OfBuffer(bytes, 8, 0xFFFFFFFF));
   EXPECT_EQ(object->getPacketDataChecksum(connection()), crc32OfBuffer(bytes, 8, 0xFFFFFFFF))
      << "the shared buffer is clean again";
   object->setRechargeRate(0.5f);
   // The new rate changes only the last four bytes, which proves that they are part of the
   // checksum.
   EXPECT_NE(object->getPacketDataChecksum(connection()), crc32OfBuffer(bytes, 8, 0xFFFFFFFF));
}

TEST_F(ReplicationTest, TheCameraAndItsCarrierComeFirst)
{
   ShapeBase *camera = serverObject(data);
   ShapeBase *carrier = serverObject(data);
   ShapeBase *other = serverObject(data);
   // The camera rides on the carrier, so the carrier must rank as high as the camera itself.
   carrier->mountObject(camera, 1);
   CameraScopeQuery query;
   query.camera = camera;
   query.visibleDistance = 100;
   EXPECT_EQ(camera->computeUpdatePriority(&query, 0, 0), 10.0f);
   EXPECT_EQ(carrier->computeUpdatePriority(&query, 0, 0), 10.0f);
   // This object was never moved, just like the carrier, so the missing link to the camera is what
   // ranks it lower.
   EXPECT_LT(other->computeUpdatePriority(&query, 0, 0), 10.0f);
}

TEST_F(ReplicationTest, AControlledObjectTicksAfterItsController)
{
   ShapeBase *controller = serverObject(data);
   ShapeBase *controlled = serverObject(data);
   controlled->setControllingObject(controller);
   // The controlled object gives up its own ticks, since its controller drives it.
   EXPECT_FALSE(controlled->isTickEnabled());
   EXPECT_EQ(controlled->getProcessAfter(), controller);
   EXPECT_EQ(controlled->getControllingObject(), controller);

   // A controller riding the object it controlled ticks after it again.
   controlled->mountObject(controller, 0);
   // The mount is made while control still holds. On release the old link must go and the mount's
   // link take over; with both in force, each object would wait for the other.
   controlled->setControllingObject(nullptr);
   EXPECT_TRUE(controlled->isTickEnabled());
   EXPECT_EQ(controlled->getProcessAfter(), nullptr);
   EXPECT_EQ(controller->getProcessAfter(), controlled);
}
