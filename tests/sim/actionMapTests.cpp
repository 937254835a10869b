// Action maps driven as a game drives them: script makes and fills maps,
// input events go through the active maps, bound functions and commands run
// as script and record what they were given in $log.
#include "sim/actionMap.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <cstdlib>
#include <string>

namespace
{
   // The two instance numbers sit apart: deviceInst picks the device, such as the second mouse,
   // while objInst holds the key, button or axis number on it.
   InputEvent inputEvent(U16 deviceType, U32 deviceInst, U16 objType, U16 objInst, U8 action, F32 value,
                         U8 modifier = 0)
   {
      InputEvent event;
      event.deviceType = deviceType;
      event.deviceInst = deviceInst;
      event.objType = objType;
      event.objInst = objInst;
      event.action = action;
      event.fValue = value;
      event.modifier = modifier;
      return event;
   }

   // The value follows from the action: a break carries 0, anything else 1. An unflagged binding
   // therefore logs "[1]" on the press and "[0]" on the release.
   InputEvent keyEvent(U16 key, U8 action, U8 modifier = 0)
   {
      return inputEvent(KeyboardDeviceType, 0, KeyObjectType, key, action, action == InputBreak ? 0.0f : 1.0f,
                        modifier);
   }

   // Axis events are moves, with neither press nor release. The device defaults to the joystick,
   // so a mouse move has to name its device.
   InputEvent axisEvent(U16 axis, F32 value, U16 deviceType = JoystickDeviceType)
   {
      return inputEvent(deviceType, 0, axis, 0, InputMove, value);
   }

   // Gives every test an active map called TestMap and two script functions that log in different
   // brackets. "[1]<0>" in $log thus tells which function ran, in what order and with what value.
   class ActionMapTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         // TestMap is pushed before a test can push a map of its own, which makes it the first
         // map, the one handleEvent serves.
         eval("$log = \"\";"
              "function record(%v) { $log = $log @ \"[\" @ %v @ \"]\"; }"
              "function other(%v) { $log = $log @ \"<\" @ %v @ \">\"; }"
              "new ActionMap(TestMap); TestMap.push();");
         // A fatal failure here keeps the test body from running, so tests can use mMap without a
         // null check.
         ASSERT_TRUE(Sim::findObject("TestMap", mMap));
      }

      void TearDown() override
      {
         // The break table is shared by all maps and outlives them. Several tests send a press and
         // no release, and those presses would otherwise still be waiting when the next test
         // starts.
         ActionMap::clearBreakTable();
         SimTest::TearDown();
      }

      // Hands back what the script returns, so a query has to be written as "return
      // TestMap.getScale(...);" to give a result.
      std::string eval(const std::string &text) { return Con::evaluateText(text.c_str(), false, nullptr); }
      std::string log() { return Con::getVariableString("$log"); }
      void clearLog() { Con::setVariableString("$log", ""); }

      /// Offers the event as the game does: the first map, then the others.
      bool send(const InputEvent &event)
      {
         // The order matters: || stops at the first map that takes the event, so the other maps
         // see just what the first one refuses. The result is false when no map wanted the event.
         return ActionMap::handleEvent(&event) || ActionMap::handleEventGlobal(&event);
      }

      // Not owned: the simulation holds the map. The pointer dangles once script deletes TestMap,
      // so a test that does this must not use it afterwards.
      ActionMap *mMap = nullptr;
      // Collects console output for the whole test. Clear it before a step whose message is
      // checked, or an earlier message could satisfy the check.
      PrintCapture mConsole;
   };
}

TEST_F(ActionMapTest, AModifiedKeyCallsItsFunctionWithBothPairsWidened)
{
   // The binding names no side of the keyboard. The event below holds the left shift and the right
   // ctrl, and both still match.
   eval("TestMap.bind(keyboard, \"shift-ctrl z\", record);");
   EXPECT_TRUE(send(keyEvent(KEY_Z, InputMake, ModifierLeftShift | ModifierRightCtrl)));
   EXPECT_EQ(log(), "[1]");
   // This release carries no modifiers, as when the player lets go of shift and ctrl before z. It
   // must still reach record with 0, or the bound action would stay on.
   EXPECT_TRUE(send(keyEvent(KEY_Z, InputBreak)));
   EXPECT_EQ(log(), "[1][0]") << "the release runs the press's binding, modifiers gone or not";
   EXPECT_FALSE(send(keyEvent(KEY_Z, InputMake))) << "z without modifiers is not bound";
}

TEST_F(ActionMapTest, AModifierNoNodeHasFallsBackToThePlainBinding)
{
   // Alt is used by neither binding, so alt-a runs the plain one. Ctrl has a binding of its own,
   // so ctrl-a goes to other and does not fall back.
   eval("TestMap.bind(keyboard, a, record); TestMap.bind(keyboard, \"ctrl a\", other);");
   EXPECT_TRUE(send(keyEvent(KEY_A, InputMake, ModifierLeftAlt)));
   EXPECT_TRUE(send(keyEvent(KEY_A, InputBreak)));
   EXPECT_TRUE(send(keyEvent(KEY_A, InputMake, ModifierRightCtrl)));
   EXPECT_EQ(log(), "[1][0]<1>");
}

TEST_F(ActionMapTest, AnyKeyTakesLettersButNotDigitsOrTheSpace)
{
   // A refused key returns false and leaves the log alone, so the single "[1]" at the end comes
   // from q.
   eval("TestMap.bind(keyboard, anykey, record);");
   EXPECT_TRUE(send(keyEvent(KEY_Q, InputMake)));
   EXPECT_FALSE(send(keyEvent(KEY_5, InputMake)));
   EXPECT_FALSE(send(keyEvent(KEY_SPACE, InputMake)));
   EXPECT_EQ(log(), "[1]");
}

TEST_F(ActionMapTest, ValuesPassTheBindingsFlags)
{
   struct Case
   {
      const char *bind;
      InputEvent event;
      const char *expected;
   };
   // Expected values by hand: 0.4 * 2.5 = 1 for S, -0.25 for I, and -(0.25 * 2) = -0.5 for SI. The
   // dead zone turns 0.3 into 0 but passes 0.6 as it is, without rescaling it from the zone's
   // edge.
   const Case cases[] = {
      // Dead zone "0.2 0.5" on an axis: inside gives 0, outside passes.
      {"TestMap.bind(joystick0, xaxis, D, \"0.2 0.5\", record);", axisEvent(SI_XAXIS, 0.3f), "[0]"},
      {"TestMap.bind(joystick0, xaxis, D, \"0.2 0.5\", record);", axisEvent(SI_XAXIS, 0.6f), "[0.6]"},
      // The mouse has no dead zone on moves.
      {"TestMap.bind(mouse, xaxis, D, \"0 5\", record);", axisEvent(SI_XAXIS, 3.0f, MouseDeviceType), "[3]"},
      {"TestMap.bind(joystick0, yaxis, S, 2.5, record);", axisEvent(SI_YAXIS, 0.4f), "[1]"},
      {"TestMap.bind(joystick0, yaxis, I, record);", axisEvent(SI_YAXIS, 0.25f), "[-0.25]"},
      {"TestMap.bind(joystick0, yaxis, SI, 2, record);", axisEvent(SI_YAXIS, 0.25f), "[-0.5]"},
   };
   for (const Case &c : cases)
   {
      // The map is kept from case to case while the log is not. Cases on the same axis work
      // because a later bind replaces the earlier one.
      clearLog();
      eval(c.bind);
      EXPECT_TRUE(send(c.event)) << c.bind;
      EXPECT_EQ(log(), c.expected) << c.bind;
   }
}

TEST_F(ActionMapTest, InvertedAndRangedKeys)
{
   eval("TestMap.bind(keyboard, i, I, record); TestMap.bind(keyboard, r, R, other);"
        "TestMap.bind(keyboard, s, RI, record);");
   send(keyEvent(KEY_I, InputMake));
   send(keyEvent(KEY_I, InputBreak));
   EXPECT_EQ(log(), "[0][1]");
   clearLog();
   send(keyEvent(KEY_R, InputMake));
   send(keyEvent(KEY_R, InputBreak));
   EXPECT_EQ(log(), "<1><-1>");
   clearLog();
   send(keyEvent(KEY_S, InputMake));
   send(keyEvent(KEY_S, InputBreak));
   EXPECT_EQ(log(), "[-1][1]");
}

TEST_F(ActionMapTest, ImproperBindsAreRefusedAndChangeNothing)
{
   // A good binding on x comes first, so that the refused binds below have something they could
   // wrongly replace.
   eval("TestMap.bind(keyboard, x, record);");
   struct Case
   {
      const char *bind;
      const char *message;
   };
   const Case cases[] = {
      {"TestMap.bind(keyboard, x, S, other);", "Improperly specified bind for key: S"},
      {"TestMap.bind(keyboard, x, D, other);", "Improperly specified bind for key: D"},
      {"TestMap.bind(keyboard, x, I, 3, other);", "Improperly specified bind for key: I"},
      {"TestMap.bind(pen, x, other);", "processBind: unknown device: pen"},
      {"TestMap.bind(keyboard, nosuchkey, other);", "Could not create a description for binding: nosuchkey"},
      {"TestMap.bindCmd(tablet, x, \"\", \"\");", "processBindCmd: unknown device: tablet"},
   };
   for (const Case &c : cases)
   {
      // Without this, the message of one case could hide a missing message in a later one.
      mConsole.clear();
      eval(c.bind);
      EXPECT_TRUE(mConsole.has(c.message)) << c.bind;
   }
   // After six refusals x still calls record, which shows that no failed bind removed or overwrote
   // it.
   send(keyEvent(KEY_X, InputMake));
   EXPECT_EQ(log(), "[1]");
}

TEST_F(ActionMapTest, KeyStringsAndDeviceNames)
{
   char text[32];
   struct Case
   {
      U32 code;
      const char *name;
   };
   // Plain numbers are mixed with key constants, so renumbering a key shows up here even if its
   // constant moves along. The tilde key is called "tilde" because no keyboard layout is loaded;
   // with one it becomes "grave", as the layout test shows.
   const Case cases[] = {{5, "alt"}, {3, "return"}, {33, "a"}, {23, "0"}, {258, "button2"},
                         {KEY_TILDE, "tilde"}, {SI_UPOV, "upov"}, {KEY_ANYKEY, "anykey"}};
   for (const Case &c : cases)
   {
      // Fatal on failure, since text would still hold the name of the case before.
      ASSERT_TRUE(ActionMap::getKeyString(c.code, text)) << c.code;
      EXPECT_STREQ(text, c.name);
   }
   EXPECT_FALSE(ActionMap::getKeyString(200, text));
   EXPECT_TRUE(mConsole.hasError("ActionMap::getKeyString: no string for action 200"));

   // The instance starts at 9 so that the 0 expected for a bare "mouse" must have been written by
   // the call.
   U32 type = 0, instance = 9;
   EXPECT_TRUE(ActionMap::getDeviceTypeAndInstance("mouse", type, instance));
   EXPECT_EQ(type, U32(MouseDeviceType));
   EXPECT_EQ(instance, 0u);
   // Device names match in any letter case, and the digits after the name give the instance.
   EXPECT_TRUE(ActionMap::getDeviceTypeAndInstance("JOYSTICK3", type, instance));
   EXPECT_EQ(type, U32(JoystickDeviceType));
   EXPECT_EQ(instance, 3u);
   // A negative number does not make the name invalid: the device is found and its instance is 0.
   EXPECT_TRUE(ActionMap::getDeviceTypeAndInstance("joystick-2", type, instance));
   EXPECT_EQ(instance, 0u);
   EXPECT_FALSE(ActionMap::getDeviceTypeAndInstance("pen0", type, instance));
   // The name always carries the instance, so a map bound to "mouse" is reported and saved as
   // "mouse0".
   EXPECT_TRUE(ActionMap::getDeviceName(MouseDeviceType, 0, text));
   EXPECT_STREQ(text, "mouse0");
   EXPECT_FALSE(ActionMap::getDeviceName(7, 1, text));
   EXPECT_TRUE(mConsole.hasError("ActionMap::getDeviceName: unknown device type specified, 7 (inst: 1)"));

   // One side of a modifier pair is enough to name it. The trailing space lets a key name follow
   // directly, as in "ctrl b" below.
   EXPECT_STREQ(ActionMap::buildModifierString(ModifierRightShift | ModifierLeftAlt), "shift-alt ");
   // A set that includes opt gives an empty string, not the part that could be named.
   EXPECT_STREQ(ActionMap::buildModifierString(ModifierLeftAlt | ModifierLeftOpt), "");
   InputEvent event = keyEvent(KEY_B, InputMake, ModifierLeftCtrl);
   EXPECT_STREQ(ActionMap::getInputEventName(&event), "ctrl b");
}

TEST_F(ActionMapTest, ReleasingAfterPoppingTheMapStillRunsTheBreak)
{
   // Covers both kinds of binding: k calls a function, j runs one command on the press and another
   // on the release. The doubled escapes are for two readers, the C++ compiler and then the script
   // parser.
   eval("new ActionMap(Second); Second.bind(keyboard, k, record);"
        "Second.bindCmd(keyboard, j, \"$log = $log @ \\\"jdown\\\";\", \"$log = $log @ \\\"jup\\\";\");"
        "Second.push();");
   EXPECT_TRUE(send(keyEvent(KEY_K, InputMake)));
   EXPECT_TRUE(send(keyEvent(KEY_J, InputMake)));
   // The map goes away while both keys are down. Their releases must still find the bindings made
   // active by the presses, or k and j would stay held for the game.
   eval("Second.pop();");
   EXPECT_TRUE(send(keyEvent(KEY_K, InputBreak)));
   EXPECT_TRUE(send(keyEvent(KEY_J, InputBreak)));
   EXPECT_EQ(log(), "[1]jdown[0]jup");
   EXPECT_FALSE(send(keyEvent(KEY_K, InputMake))) << "a popped map takes no new presses";
   // The first release used up the remembered press, so a second one finds nothing to run.
   EXPECT_FALSE(send(keyEvent(KEY_K, InputBreak))) << "one release per press";
}

TEST_F(ActionMapTest, TheFirstActiveMapComesBeforeTheOthersAndThenNewestFirst)
{
   // g is bound in TestMap and Older, h in Older and Newer. TestMap wins g although it was pushed
   // first, while between the other two the later push wins h.
   eval("TestMap.bind(keyboard, g, record);"
        "new ActionMap(Older); Older.bind(keyboard, g, other); Older.bind(keyboard, h, other); Older.push();"
        "new ActionMap(Newer); Newer.bind(keyboard, h, record); Newer.push();");
   send(keyEvent(KEY_G, InputMake));
   send(keyEvent(KEY_H, InputMake));
   EXPECT_EQ(log(), "[1][1]");
   // handleEvent asks the first map alone. The h presses above were therefore taken by
   // handleEventGlobal.
   InputEvent h = keyEvent(KEY_H, InputMake);
   EXPECT_FALSE(ActionMap::handleEvent(&h)) << "the first map has no h";
   // With Newer gone, h falls through to Older, whose function logs "<1>".
   eval("Newer.pop();");
   send(keyEvent(KEY_H, InputMake));
   EXPECT_EQ(log(), "[1][1]<1>");
}

TEST_F(ActionMapTest, TheNewestBindingOfAnInputWinsWholly)
{
   // A command binding replaces a function binding as a whole. The release must run the new break
   // command, not record with 0.
   eval("TestMap.bind(keyboard, b, record);"
        "TestMap.bindCmd(keyboard, b, \"$log = $log @ \\\"make\\\";\", \"$log = $log @ \\\"break\\\";\");"
        "TestMap.bind(joystick0, zaxis, record); TestMap.bindCmd(joystick0, zaxis, \"\", \"\");");
   send(keyEvent(KEY_B, InputMake));
   send(keyEvent(KEY_B, InputBreak));
   // The move is taken, so it would not reach maps further down, yet nothing is logged: record,
   // bound to the axis before, is gone.
   EXPECT_TRUE(send(axisEvent(SI_ZAXIS, 0.5f))) << "a command binding takes moves and does nothing";
   EXPECT_EQ(log(), "makebreak");
   // The make and break commands come back as one string with a tab between them.
   EXPECT_EQ(eval("return TestMap.getCommand(keyboard, b);"), "$log = $log @ \"make\";\t$log = $log @ \"break\";");

   clearLog();
   // The change works in the other direction too: neither command survives, and getCommand now
   // returns the function's name.
   eval("TestMap.bind(keyboard, b, other);");
   send(keyEvent(KEY_B, InputMake));
   send(keyEvent(KEY_B, InputBreak));
   EXPECT_EQ(log(), "<1><0>");
   EXPECT_EQ(eval("return TestMap.getCommand(keyboard, b);"), "other");
}

TEST_F(ActionMapTest, AScriptMayRebindOrDeleteTheMapFromItsOwnBinding)
{
   // rebind changes the very binding that is running, and drop deletes the map in the middle of an
   // event. The test on %v limits the delete to the press, so a release does not call it on a name
   // that no longer exists.
   eval("function rebind(%v) { TestMap.bind(keyboard, f, other); TestMap.unbind(keyboard, e); }"
        "function drop(%v) { if (%v) TestMap.delete(); }"
        "TestMap.bind(keyboard, f, rebind); TestMap.bind(keyboard, e, record); TestMap.bind(keyboard, d, drop);");
   send(keyEvent(KEY_F, InputMake));
   send(keyEvent(KEY_F, InputBreak));   // the press's binding, though f was rebound
   // The press of f removed this binding from inside its own call.
   EXPECT_FALSE(send(keyEvent(KEY_E, InputMake)));
   send(keyEvent(KEY_F, InputMake));
   // rebind logs nothing itself, and both the first press and its release went to it. The lone
   // "<1>" is therefore the second press, which is the first to use the new binding.
   EXPECT_EQ(log(), "<1>");
   // The map has to survive its own deletion until the bound function has returned. From here on
   // mMap points at a deleted object.
   send(keyEvent(KEY_D, InputMake));
   EXPECT_FALSE(Sim::findObject("TestMap"));
   // The result is not checked: the point is that a release can arrive after its map was deleted.
   send(keyEvent(KEY_D, InputBreak));
}

TEST_F(ActionMapTest, QueriesOfBindings)
{
   // The values follow a fixed order, dead zone and then scale, whatever the order of the flag
   // letters. Here the flags are SDI, but "-0.1 0.1" still comes before 3.
   eval("TestMap.bind(keyboard, \"shift a\", record); TestMap.bind(mouse, button0, record);"
        "TestMap.bind(joystick1, rxaxis, SDI, \"-0.1 0.1\", 3, other);");
   // Bindings are returned as device and action pairs, separated by tabs and gathered from all
   // devices. The function name matches in any letter case, as the next line shows.
   EXPECT_EQ(eval("return TestMap.getBinding(record);"), "keyboard\tshift a\tmouse0\tbutton0");
   EXPECT_EQ(eval("return TestMap.getBinding(RECORD);"), "keyboard\tshift a\tmouse0\tbutton0");
   EXPECT_EQ(eval("return TestMap.getBinding(nobody);"), "");
   EXPECT_EQ(eval("return TestMap.isInverted(joystick1, rxaxis);"), "1");
   EXPECT_EQ(eval("return TestMap.getScale(joystick1, rxaxis);"), "3");
   EXPECT_EQ(eval("return TestMap.getDeadZone(joystick1, rxaxis);"), "-0.1 0.1");
   // A binding without flags reports neutral values: dead zone "0 0" and scale 1.
   EXPECT_EQ(eval("return TestMap.getDeadZone(mouse0, button0);"), "0 0");
   EXPECT_EQ(eval("return TestMap.getScale(mouse0, button0);"), "1");
   mConsole.clear();
   // An input that is not bound also answers "0", so the console error is what tells it from a
   // binding that is not inverted.
   EXPECT_EQ(eval("return TestMap.isInverted(joystick1, yaxis);"), "0");
   EXPECT_TRUE(mConsole.hasError("The input event specified by joystick1 yaxis is not in this action map!"));
}

TEST_F(ActionMapTest, AGetBindingLongerThanItsBufferIsRefused)
{
   std::string script;
   // Five prefixes times 26 letters make 130 bindings. The shortest entry, "keyboard", a tab and a
   // letter, has 10 characters, so the result needs at least 1300, well over 1023.
   const char *modifiers[] = {"", "shift ", "ctrl ", "alt ", "shift-ctrl "};
   for (const char *modifier : modifiers)
      for (char c = 'a'; c <= 'z'; c++)
         script += std::string("TestMap.bind(keyboard, \"") + modifier + c + "\", record);";
   eval(script);
   // The answer is empty, not cut off, so a caller never gets half a list that looks complete.
   EXPECT_EQ(eval("return TestMap.getBinding(record);"), "");
   EXPECT_TRUE(mConsole.hasError("ActionMap::getBinding: the bindings of record are longer than 1023 characters."));
}

// Adds what saving and executing files needs: a resource manager and a game directory. As a
// member, mDirectory exists before SetUp runs and until after TearDown.
class ActionMapFileTest : public ActionMapTest
{
protected:
   void SetUp() override
   {
      ActionMapTest::SetUp();
      ResourceManager::createGlobal();
      ASSERT_EQ(std::system("mkdir -p game"), 0);
   }
   void TearDown() override
   {
      // Undone in reverse order, so the resource manager goes before the simulation it was created
      // on top of.
      ResourceManager::destroyGlobal();
      ActionMapTest::TearDown();
   }
   TempDirectory mDirectory;
};

TEST_F(ActionMapFileTest, ASavedMapExecutesBackToTheSameBindings)
{
   // The bindings between them cover modifiers, a lone scale, all four flags and a command with
   // nested quotes, which is the hardest to write back as script.
   eval("TestMap.bind(keyboard, \"ctrl-alt q\", record);"
        "TestMap.bind(mouse, xaxis, S, 0.5, other);"
        "TestMap.bind(joystick0, yaxis, SRDI, \"0.1 0.25\", 2, record);"
        "TestMap.bindCmd(keyboard, tilde, \"echo(\\\"a \\\\\\\"quoted\\\\\\\" word\\\");\", \"\");"
        "TestMap.save(\"game/keys.cs\");");
   std::string saved = TempDirectory::readFile("game/keys.cs");
   // Bindings are grouped by device, so tilde, bound last, is written right after the other
   // keyboard line. The file starts by deleting any map of the same name, so executing it twice
   // does not leave two.
   EXPECT_EQ(saved,
             "// Crelix Input Map File\n"
             "if (isObject(TestMap)) TestMap.delete();\n"
             "new ActionMap(TestMap);\n"
             "TestMap.bind(keyboard, \"ctrl-alt q\", record);\n"
             "TestMap.bindCmd(keyboard, \"tilde\", \"echo(\\\"a \\\\\\\"quoted\\\\\\\" word\\\");\", \"\");\n"
             "TestMap.bind(mouse0, \"xaxis\", S, 0.5, other);\n"
             "TestMap.bind(joystick0, \"yaxis\", SRDI, \"0.1 0.25\", 2, record);\n");

   // The file deletes the map and makes a new one: a new object, whose
   // memory the allocator may have given back at the old one's address.
   const SimObjectId before = mMap->getId();
   eval("exec(\"game/keys.cs\");");
   // The script has just deleted the object this pointed to.
   mMap = nullptr;
   ActionMap *again = nullptr;
   ASSERT_TRUE(Sim::findObject("TestMap", again));
   EXPECT_NE(again->getId(), before);
   EXPECT_EQ(Sim::findObject(before), nullptr);
   // The bindings are found in the order of the file, the keyboard before the joystick.
   EXPECT_EQ(eval("return TestMap.getBinding(record);"), "keyboard\tctrl-alt q\tjoystick0\tyaxis");
   // The tab at the end separates the make command from an empty break command.
   EXPECT_EQ(eval("return TestMap.getCommand(keyboard, tilde);"), "echo(\"a \\\"quoted\\\" word\");\t");
   EXPECT_EQ(eval("return TestMap.getScale(mouse0, xaxis);"), "0.5");
   EXPECT_EQ(eval("return TestMap.getDeadZone(joystick0, yaxis);"), "0.1 0.25");
   EXPECT_EQ(eval("return TestMap.isInverted(joystick0, yaxis);"), "1");
   EXPECT_EQ(eval("return TestMap.getScale(joystick0, yaxis);"), "2");

   // Saving the rebuilt map writes the same file.
   eval("TestMap.save(\"game/again.cs\");");
   EXPECT_EQ(TempDirectory::readFile("game/again.cs"), saved);
}

TEST_F(ActionMapFileTest, AppendingAddsAMapWithoutAHeaderAndTooLongLinesAreRefused)
{
   eval("TestMap.bind(keyboard, a, record); TestMap.save(\"game/maps.cs\");");
   // 1100 characters push the bindCmd line over the limit of 1023. That line alone is left out;
   // the bind of b before it is still saved.
   std::string command(1100, 'x');
   // The true asks for appending. The header is written for a new file but not repeated here.
   eval("new ActionMap(More); More.bind(keyboard, b, other);"
        "More.bindCmd(keyboard, c, \"" + command + "\", \"\");"
        "More.save(\"game/maps.cs\", true);");
   EXPECT_EQ(TempDirectory::readFile("game/maps.cs"),
             "// Crelix Input Map File\n"
             "if (isObject(TestMap)) TestMap.delete();\n"
             "new ActionMap(TestMap);\n"
             "TestMap.bind(keyboard, \"a\", record);\n"
             "if (isObject(More)) More.delete();\n"
             "new ActionMap(More);\n"
             "More.bind(keyboard, \"b\", other);\n");
   EXPECT_TRUE(mConsole.hasError("is longer than 1023 characters and was not saved"));

   mConsole.clear();
   // The directory does not exist, so the file cannot be opened.
   eval("TestMap.save(\"/no/such/place.cs\");");
   EXPECT_TRUE(mConsole.hasError("Unable to open file '/no/such/place.cs' for writing."));
   mConsole.clear();
   // Without a file name the script goes to the console.
   eval("TestMap.save();");
   EXPECT_TRUE(mConsole.has("TestMap.bind(keyboard, \"a\", record);"));
}

TEST_F(ActionMapTest, KeyNamesFollowTheKeyboardLayout)
{
   // A few keys of a US layout: a/A, `/~ on the tilde key, '/" on the apostrophe key.
   Input::clearAsciiTable();
   Input::setAsciiEntry(KEY_A, Input::LowerState, {'a', false});
   Input::setAsciiEntry(KEY_A, Input::UpperState, {'A', false});
   Input::setAsciiEntry(KEY_TILDE, Input::LowerState, {'`', false});
   Input::setAsciiEntry(KEY_TILDE, Input::UpperState, {'~', false});
   Input::setAsciiEntry(KEY_APOSTROPHE, Input::LowerState, {'\'', false});
   Input::setAsciiEntry(KEY_APOSTROPHE, Input::UpperState, {'"', false});

   char text[32];
   ASSERT_TRUE(ActionMap::getKeyString(KEY_TILDE, text));
   EXPECT_STREQ(text, "grave") << "a printable character is named by the character table";
   ASSERT_TRUE(ActionMap::getKeyString(KEY_A, text));
   EXPECT_STREQ(text, "a");

   EventDescriptor descriptor;
   struct Case
   {
      const char *text;
      U16 code;
   };
   // Both characters of a key lead to the same code, so "~" and "grave" are one key. The fixed key
   // names still work beside the table: "tilde" is found although its characters have names of
   // their own, and "space" has no entry at all.
   const Case cases[] = {{"grave", KEY_TILDE}, {"~", KEY_TILDE}, {"doublequote", KEY_APOSTROPHE},
                         {"A", KEY_A}, {"tilde", KEY_TILDE}, {"space", KEY_SPACE}};
   for (const Case &c : cases)
   {
      ASSERT_TRUE(ActionMap::createEventDescriptor(c.text, &descriptor)) << c.text;
      EXPECT_EQ(descriptor.eventCode, c.code) << c.text;
      EXPECT_EQ(descriptor.eventType, 10) << c.text;
   }
   EXPECT_FALSE(ActionMap::createEventDescriptor("\x01", &descriptor)) << "unprintable";
   // The table is shared, and leaving it filled would change the names other tests expect, such as
   // "tilde".
   Input::clearAsciiTable();
}

TEST_F(ActionMapTest, MouseButtonsCallTheirBindings)
{
   // "mouse" and "mouse0" mean the same device, so both bindings answer to instance 0 below.
   eval("TestMap.bind(mouse0, button1, record);"
        "TestMap.bindCmd(mouse, button0, \"$log = $log @ \\\"click\\\";\", \"\");");
   EXPECT_TRUE(send(inputEvent(MouseDeviceType, 0, ButtonObjectType, KEY_BUTTON1, InputMake, 1.0f)));
   EXPECT_TRUE(send(inputEvent(MouseDeviceType, 0, ButtonObjectType, KEY_BUTTON1, InputBreak, 0.0f)));
   EXPECT_TRUE(send(inputEvent(MouseDeviceType, 0, ButtonObjectType, KEY_BUTTON0, InputMake, 1.0f)));
   EXPECT_TRUE(send(inputEvent(MouseDeviceType, 0, ButtonObjectType, KEY_BUTTON0, InputBreak, 0.0f)))
      << "an empty break command still takes the release";
   EXPECT_FALSE(send(inputEvent(MouseDeviceType, 1, ButtonObjectType, KEY_BUTTON1, InputMake, 1.0f)))
      << "another mouse has no bindings";
   // Button 1 gives "[1][0]". Button 0 adds "click" on its press and nothing on its release.
   EXPECT_EQ(log(), "[1][0]click");
}
