// The mounted image datablock on the demonstration's gun (game/shapes/gun.txt)
// and on writer shapes: state names resolved (a missing one goes to state 0
// with one error), nodes, sequences with their "_vis" flashes and the mount
// transform found at preload; the network form's costs and round trip; the
// preload's refusals and the values a client corrects (a sequence past its
// shape, an emitter node past its nodes, a light time below 1 ms, enums out
// of range); and the image slots as script meets them.
#include "gameScript.h"
#include "shapeBaseTestSupport.h"

#include "game/shapeImage.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

namespace
{
   // Declares image datablocks from script text and checks what preload makes of them. The helper
   // image evaluates a declaration and returns the datablock; pack and received carry it through
   // its network form into a separate client copy. That copy has not been preloaded, so a test can
   // look at the bare received values, or spoil some and call preload itself to see whether they
   // are refused or corrected. The last test mounts images on a server object through the script
   // methods.
   class ShapeImageTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         putGunShape();
      }

      // The result stays null when no image datablock of that name was made, so callers check it
      // before use.
      static ShapeBaseImageData *image(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ShapeBaseImageData(") + name + ") { " + fields + " };");
         ShapeBaseImageData *data = nullptr;
         Sim::findObject(name, data);
         return data;
      }

      // Ends with a semicolon so that a test can append further fields directly.
      static std::string gunFields() { return "shapeFile = \"game/shapes/gun.dts\";"; }

      /// The datablock's network form and its length in bits.
      static S32 pack(ShapeBaseImageData *data, U8 *buffer, S32 size)
      {
         BitStream out(buffer, size);
         data->packData(&out);
         // A buffer too small for the datablock would make the stream invalid and the bit count
         // useless for comparison.
         EXPECT_TRUE(out.isValid());
         return out.getBitPosition();
      }

      /// A client's copy of data, read from its network form.
      static std::unique_ptr<ShapeBaseImageData> received(ShapeBaseImageData *data)
      {
         U8 buffer[4096] = {};
         const S32 bits = pack(data, buffer, sizeof(buffer));
         // The copy is never registered with the simulation, so the unique_ptr is its sole owner.
         std::unique_ptr<ShapeBaseImageData> copy(new ShapeBaseImageData);
         BitStream in(buffer, sizeof(buffer));
         copy->unpackData(&in);
         // Reader and writer must agree on every field; one bit of difference would misplace all
         // that is read after it.
         EXPECT_EQ(in.getBitPosition(), bits) << "read as written";
         return copy;
      }

      // Looks the index up by name in the loaded shape, so the tests do not depend on the order of
      // sequences in the gun's description.
      static S32 sequenceOf(const ShapeBaseImageData *data, const char *name)
      {
         const TSShape &shape = *data->shape;
         return shape.findSequence(shape.findName(name));
      }

      static S32 nodeOf(const ShapeBaseImageData *data, const char *name)
      {
         const TSShape &shape = *data->shape;
         return shape.findNode(shape.findName(name));
      }
   };
}

TEST_F(ShapeImageTest, StatesResolveAndAMissingNameGoesToStateZeroWithOneError)
{
   // Starts before the declaration, because the names are resolved and the error printed while it
   // is evaluated.
   PrintCapture capture;
   ShapeBaseImageData *gun = image("GunImage", gunFields() +
                                                  "stateName[0] = \"Ready\";"
                                                  "stateTransitionOnTriggerDown[0] = \"Fire\";"
                                                  "stateName[1] = \"Fire\";"
                                                  "stateFire[1] = true;"
                                                  "stateTransitionOnTimeout[1] = \"Reday\";"
                                                  "stateSequence[1] = \"fire\";"
                                                  "stateSequenceRandomFlash[1] = true;"
                                                  "stateEmitterNode[1] = \"ejectPoint\";");
   ASSERT_NE(gun, nullptr);
   size_t resolveErrors = 0;
   for (const PrintCapture::Line &line : capture.lines)
      resolveErrors += line.text == "ShapeBaseImageData:: Could not resolve state \"Reday\" for image \"GunImage\"";
   EXPECT_EQ(resolveErrors, 1u);
   // Together with the count above, this shows that the misspelled state was the sole error of the
   // declaration.
   EXPECT_EQ(capture.errorCount(), 1u);
   // Index 1 of trigger is the trigger going down and index 0 its release, which was not given and
   // so stays -1.
   EXPECT_EQ(gun->state[0].transition.trigger[1], 1);
   EXPECT_EQ(gun->state[0].transition.trigger[0], -1);
   EXPECT_EQ(gun->state[1].transition.timeout, 0) << "the misspelled target is state 0";
   EXPECT_EQ(gun->fireState, 1);
   EXPECT_EQ(gun->lookupState("fire"), 0) << "names match exactly";
   // An empty name means no transition and gives -1, while an unknown name gives 0. A result of 0
   // therefore does not prove that the name was found.
   EXPECT_EQ(gun->lookupState(""), -1);

   EXPECT_EQ(gun->state[1].sequence, sequenceOf(gun, "fire"));
   // The flash sequence is not named in the fields; it is found by adding "_vis" to the state's
   // sequence name.
   EXPECT_EQ(gun->state[1].sequenceVis, sequenceOf(gun, "fire_vis"));
   EXPECT_TRUE(gun->state[1].flashSequence);
   EXPECT_TRUE(gun->hasFlash);
   EXPECT_TRUE(gun->isAnimated);
   EXPECT_EQ(gun->ambientSequence, sequenceOf(gun, "ambient"));
   EXPECT_EQ(gun->spinSequence, -1);
   EXPECT_EQ(gun->muzzleNode, nodeOf(gun, "muzzlePoint"));
   EXPECT_EQ(gun->ejectNode, nodeOf(gun, "ejectPoint"));
   EXPECT_EQ(gun->retractNode, -1);
   EXPECT_EQ(gun->state[1].emitterNode, gun->ejectNode);
   EXPECT_EQ(gun->state[0].emitterNode, gun->muzzleNode) << "no node named: the muzzle";
}

TEST_F(ShapeImageTest, TheMountTransformUndoesTheMountPointChain)
{
   // mountPoint (0, -0.4, -0.1) on barrel (0, 0, 0.1): the image's mount
   // point lands on the carrier's node.
   const struct
   {
      const char *offset;
      // The chain adds up to (0, -0.4, -0.1) + (0, 0, 0.1) = (0, -0.4, 0). Its inverse moves by
      // (0, 0.4, 0), and an offset of (1, 0, 0) is added to that.
      Point3F position;
   } cases[] = {{"", Point3F(0, 0.4f, 0)}, {"offset = \"1 0 0\";", Point3F(1, 0.4f, 0)}};
   int index = 0;
   for (const auto &c : cases)
   {
      // A new name for each case makes a new datablock, so no field is carried over from the case
      // before.
      const std::string name = "MountImage" + std::to_string(index++);
      ShapeBaseImageData *gun = image(name.c_str(), gunFields() + c.offset);
      ASSERT_NE(gun, nullptr);
      const Point3F position = gun->mountTransform.getPosition();
      // Compared with a tolerance because the position comes out of float matrix arithmetic.
      EXPECT_NEAR(position.x, c.position.x, 1e-5f) << c.offset;
      EXPECT_NEAR(position.y, c.position.y, 1e-5f) << c.offset;
      EXPECT_NEAR(position.z, c.position.z, 1e-5f) << c.offset;
   }
}

TEST_F(ShapeImageTest, AnyEyeOffsetSetsUseEyeOffset)
{
   ShapeBaseImageData *plain = image("PlainEye", gunFields());
   // An offset this small shows that the test is for a value other than zero, without a threshold.
   ShapeBaseImageData *tiny = image("TinyEye", gunFields() + "eyeOffset = \"0 0 0.0001\";");
   ASSERT_NE(plain, nullptr);
   ASSERT_NE(tiny, nullptr);
   EXPECT_FALSE(plain->useEyeOffset);
   EXPECT_TRUE(tiny->useEyeOffset);
}

TEST_F(ShapeImageTest, NetworkCosts)
{
   U8 buffer[4096];
   // State 0 is named here and in the cases, since a state without a name sends none of its
   // fields; the differences then show the cost of the added field alone.
   ShapeBaseImageData *base = image("BaseImage", gunFields() + "stateName[0] = \"A\";");
   const S32 baseBits = pack(base, buffer, sizeof(buffer));
   const struct
   {
      const char *fields;
      // A value that differs from its default costs its 32 bits. The flag that says whether it
      // follows is already counted in the base, so an explicit 0 for the timeout adds nothing.
      S32 extraBits;
   } cases[] = {
      {"stateTimeoutValue[0] = 0.5;", 32},
      {"stateEnergyDrain[0] = 2;", 32},
      {"stateTimeoutValue[0] = 0;", 0},
      {"stateTransitionOnTimeout[5] = \"A\"; stateFire[5] = true;", 0},   // state 5 has no name
      {"computeCRC = true;", 32},
   };
   int index = 0;
   for (const auto &c : cases)
   {
      const std::string name = "CostImage" + std::to_string(index++);
      ShapeBaseImageData *data = image(name.c_str(), gunFields() + "stateName[0] = \"A\";" + c.fields);
      ASSERT_NE(data, nullptr) << c.fields;
      EXPECT_EQ(pack(data, buffer, sizeof(buffer)) - baseBits, c.extraBits) << c.fields;
   }
}

TEST_F(ShapeImageTest, TransitionsFromMinusOneTo30RoundTrip)
{
   std::string fields = gunFields();
   // Thirty-one states, 0 to 30. Each one after the first goes to itself on timeout, so the
   // targets 1 to 30 all pass through the network form, and state 0 supplies the -1.
   for (int i = 0; i < 31; i++)
   {
      fields += "stateName[" + std::to_string(i) + "] = \"S" + std::to_string(i) + "\";";
      if (i > 0)
         fields += "stateTransitionOnTimeout[" + std::to_string(i) + "] = \"S" + std::to_string(i) + "\";";
   }
   // State 3 alone gets further fields, which also shows that they arrive at the right index among
   // the other states.
   fields += "stateTimeoutValue[3] = 1.5; stateEjectShell[3] = true; stateSpinThread[3] = \"FullSpeed\";";
   ShapeBaseImageData *data = image("ChainImage", fields);
   ASSERT_NE(data, nullptr);
   std::unique_ptr<ShapeBaseImageData> copy = received(data);
   EXPECT_TRUE(copy->statesReceived);
   for (int i = 0; i < 31; i++)
   {
      EXPECT_EQ(copy->state[i].transition.timeout, i == 0 ? -1 : i);
      EXPECT_STREQ(copy->state[i].name, data->state[i].name);
   }
   // 1.5 has an exact float form, so equality is a fair test after the trip.
   EXPECT_EQ(copy->state[3].timeoutValue, 1.5f);
   EXPECT_TRUE(copy->state[3].ejectShell);
   EXPECT_EQ(copy->state[3].spin, U32(ShapeBaseImageData::StateData::FullSpin));
   EXPECT_EQ(copy->state[3].sequence, -1);
}

TEST_F(ShapeImageTest, ANamelessStateKeepsItsDefaultsOnTheClient)
{
   // The values given are the opposite of the defaults checked below, so a field sent in spite of
   // the missing name would show.
   ShapeBaseImageData *data = image("NamelessImage", gunFields() +
                                                        "stateTransitionOnTimeout[0] = \"Gone\";"
                                                        "stateEjectShell[0] = true; stateDirection[0] = false;"
                                                        "stateEmitterTime[0] = 3;");
   ASSERT_NE(data, nullptr);
   std::unique_ptr<ShapeBaseImageData> copy = received(data);
   const ShapeBaseImageData::StateData &state = copy->state[0];
   EXPECT_EQ(state.name, nullptr);
   EXPECT_EQ(state.transition.timeout, -1);
   EXPECT_EQ(state.transition.loaded[1], -1);
   EXPECT_FALSE(state.ejectShell);
   EXPECT_TRUE(state.scaleAnimation);
   EXPECT_TRUE(state.direction);
   EXPECT_EQ(state.emitterTime, 0.0f);
   // Still -1 because the copy has not been preloaded; the fallback to the muzzle node is made
   // there.
   EXPECT_EQ(state.emitterNode, -1);
}

TEST_F(ShapeImageTest, PreloadRefusals)
{
   ShapeBaseImageData *crc = image("CrcImage", gunFields() + "computeCRC = true;");
   ASSERT_NE(crc, nullptr);
   std::unique_ptr<ShapeBaseImageData> mismatch = received(crc);
   // Flipping one bit is enough to make the checksum differ from that of the client's shape file.
   mismatch->computedCRC ^= 1;
   std::unique_ptr<ShapeBaseImageData> empty(new ShapeBaseImageData);
   std::unique_ptr<ShapeBaseImageData> missing(new ShapeBaseImageData);
   // The field holds a string table entry, so the name is inserted rather than assigned as a plain
   // literal.
   missing->shapeName = StringTable->insert("game/shapes/nothing.dts");
   std::unique_ptr<ShapeBaseImageData> badSpin = received(image("SpinImage", gunFields() + "stateName[0] = \"A\";"));
   // Outside the range of the spin enum. Such a value is refused, unlike the numbers that preload
   // corrects in the next test.
   badSpin->state[0].spin = 7;
   const struct
   {
      ShapeBaseImageData *data;
      const char *error;
   } cases[] = {
      {mismatch.get(), "Shape \"game/shapes/gun.dts\" does not match version on server."},
      {empty.get(), "Bad Datablock from server"},
      {missing.get(), "Unable to load shape: game/shapes/nothing.dts"},
      {badSpin.get(), "Bad Datablock from server"},
   };
   for (const auto &c : cases)
   {
      // Emptied for each case, so a message left by the one before cannot satisfy the comparison.
      char error[256] = "";
      EXPECT_FALSE(c.data->preload(false, error, sizeof(error))) << c.error;
      EXPECT_STREQ(error, c.error);
   }
   // An unchanged copy of the same datablock loads, so the first case was refused for its altered
   // checksum and nothing else.
   std::unique_ptr<ShapeBaseImageData> match = received(crc);
   char error[256] = "";
   EXPECT_TRUE(match->preload(false, error, sizeof(error))) << error;
}

TEST_F(ShapeImageTest, AClientCorrectsWhatItsShapeOrTheLightCannotTake)
{
   ShapeBaseImageData *data = image("FixImage", gunFields() + "stateName[0] = \"A\"; stateName[1] = \"B\";"
                                                             "lightType = \"PulsingLight\"; lightTime = 0;");
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(data->lightTime, 1) << "raised on the server too";
   std::unique_ptr<ShapeBaseImageData> copy = received(data);
   // Spoiled after the transfer, because the server has already raised its own 0 to 1 and would
   // not send a bad time.
   copy->lightTime = -5;
   copy->state[0].sequence = 40;
   copy->state[0].sequenceVis = 41;
   copy->state[1].emitterNode = 99;
   PrintCapture capture;
   char error[256] = "";
   // These values do not fail the preload: it puts usable ones in their place, and the checks
   // below look for the lines it prints about the light time and the emitter node.
   ASSERT_TRUE(copy->preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(copy->lightTime, 1);
   EXPECT_TRUE(capture.has("lightTime -5"));
   EXPECT_EQ(copy->state[0].sequence, -1) << "past the client's shape";
   EXPECT_EQ(copy->state[0].sequenceVis, -1);
   EXPECT_EQ(copy->state[1].emitterNode, copy->muzzleNode);
   EXPECT_TRUE(capture.hasError("emitter node 99"));
}

TEST_F(ShapeImageTest, FlashNamesAreCutAt100AndNoMuzzleLeavesEmitterNodesUnset)
{
   shapeWriter::Shape shape = shapeBaseShapes::standardShape();
   const std::string longName(120, 'x');
   // Adds a sequence with the full name of 120 letters and one with 100 letters and "_vis". The
   // standard shape has two sequences already, so they become 2 and 3.
   for (const std::string &name : {longName, std::string(100, 'x') + "_vis"})
   {
      shape.names.push_back(name);
      shapeWriter::Sequence sequence = shape.sequences[0];
      // A sequence refers to its name by index, and the name just added is the last entry.
      sequence.name = int32_t(shape.names.size() - 1);
      shape.sequences.push_back(sequence);
   }
   const std::vector<uint8_t> bytes = shapeWriter::write(shape);
   TempDirectory::writeFile("game/shapes/long.dts", std::string(bytes.begin(), bytes.end()));
   // Set again after the new file is written, so that the datablock declared next can find it.
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   ShapeBaseImageData *data = image("LongImage", "shapeFile = \"game/shapes/long.dts\"; stateName[0] = \"A\";"
                                                 "stateSequence[0] = \"" + longName + "\";"
                                                 "stateSequenceRandomFlash[0] = true;");
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(data->state[0].sequence, 2);
   // The state's own sequence was found by its whole name, but the flash name is built from the
   // first 100 letters and so matches sequence 3.
   EXPECT_EQ(data->state[0].sequenceVis, 3);
   EXPECT_EQ(data->muzzleNode, -1);
   // The fallback copies the muzzle node, which is -1 here, so the result is the same for the
   // named state 0 and the nameless state 5.
   EXPECT_EQ(data->state[0].emitterNode, -1);
   EXPECT_EQ(data->state[5].emitterNode, -1);
}

TEST_F(ShapeImageTest, ImageSlotsAsScriptMeetsThem)
{
   ASSERT_NE(image("SlotImage", gunFields() + "stateName[0] = \"Ready\";"), nullptr);
   ShapeBaseData *data = dataBlock("CarrierData", "shapeFile = \"" + putShape("carrier") + "\";");
   ShapeBase *object = serverObject(data);
   const struct
   {
      const char *name;
      std::vector<const char *> args;
      // The rows run in order on one object and build on each other. SlotImage is mounted in slots
      // 0 and 1, so getMountSlot gives the lower, 0, until slot 0 is unmounted; the last row then
      // gives 1.
      const char *result;
   } calls[] = {
      {"mountImage", {"SlotImage", "0", "0"}, "1"},
      {"getImageLoaded", {"0"}, "0"},   // five arguments: loaded from the third
      {"mountImage", {"SlotImage", "1", "0", "skin"}, "1"},
      {"getImageLoaded", {"1"}, "1"},   // six: loaded whatever the third says
      {"getImageSkinTag", {"1"}, "0"},  // no tagged string
      {"mountImage", {"SlotImage", "4"}, "0"},
      {"mountImage", {"CarrierData", "2"}, "0"},
      {"getImageState", {"7"}, "Error"},
      {"getImageState", {"0"}, "Ready"},
      {"getImageState", {"2"}, ""},
      {"getMountSlot", {"SlotImage"}, "0"},
      {"isImageMounted", {"SlotImage"}, "1"},
      {"isImageMounted", {"CarrierData"}, "0"},
      {"isImageFiring", {"0"}, "0"},
      {"getImageSkinTag", {"5"}, "-1"},
      {"setImageAmmo", {"0", "1"}, "1"},
      {"getImageAmmo", {"0"}, "1"},
      {"setImageTrigger", {"0", "1"}, "1"},
      {"getImageTrigger", {"-1"}, "0"},
      {"getMuzzleVector", {"9"}, "0 1 0"},
      {"getMuzzlePoint", {"9"}, "0 0 0"},
      {"getPendingImage", {"0"}, "0"},
      {"unmountImage", {"0"}, "1"},
      {"unmountImage", {"0"}, "0"},
      {"getMountSlot", {"SlotImage"}, "1"},
   };
   for (const auto &c : calls)
   {
      // The name and a blank entry precede the script arguments, and both count: mounting with
      // image, slot and loaded makes five, and a skin makes six.
      std::vector<const char *> argv = {c.name, ""};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      EXPECT_STREQ(Con::execute(object, S32(argv.size()), argv.data()), c.result)
         << c.name << " " << (c.args.empty() ? "" : c.args[0]);
   }
}
