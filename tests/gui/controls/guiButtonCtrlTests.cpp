// The button family driven through its handlers: clicks by mouse, keys and
// accelerator, toggles with their variable and command, radio groups, the
// state setters, three-state check boxes, captions from language tables,
// button sounds, and clicks that delete their own button.
#include "gui/guiTestSupport.h"

#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "testing/fakeOpenAL.h"
#include "gui/controls/guiBorderButtonCtrl.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/core/guiCanvas.h"
#include "i18n/lang.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <string>

namespace
{
   // There is no canvas here: tests call a button's handlers themselves, with the root asleep or
   // awake as each case needs. Sound goes to a fake whose list of played buffers can be read.
   class ButtonTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // In place before any button exists, so the first sound already reaches the fake. It
         // lives from here to TearDown, which removes it before the base fixture's state.
         sound = new FakeOpenAL::Scope;
         defaultProfile();
         eval("new GuiControl(ButtonRoot) { Extent = \"640 480\"; };");
         root = find<GuiControl>("ButtonRoot");
      }

      // T is the type the test wants to work with and may be a base of the class named in the
      // script, so a loop over several classes can use one type. Each field must end in a
      // semicolon, as the text is pasted in unchanged.
      template <class T>
      T *add(const char *className, const std::string &name, const std::string &fields = "")
      {
         eval("ButtonRoot.add(new " + std::string(className) + "(" + name + ") { " + fields + " });");
         return find<T>(name.c_str());
      }

      static GuiEventInfo key(U16 keyCode, S32 modifier = 0)
      {
         GuiEventInfo event;
         event.keyCode = keyCode;
         event.modifier = modifier;
         return event;
      }

      // Press and release with no pointer movement between them. The release may delete the
      // button, so nothing here touches it afterwards.
      static void click(GuiControl *button)
      {
         GuiEventInfo event;
         button->onMouseDown(event);
         button->onMouseUp(event);
      }

      // The copy into a string makes comparisons go by text rather than by pointer.
      static std::string var(const char *name) { return Con::getVariableString(name); }

      void TearDown() override
      {
         delete sound;
         GuiTest::TearDown();
      }

      GuiControl *root = nullptr;
      FakeOpenAL::Scope *sound = nullptr;
   };
}

TEST_F(ButtonTest, TheClassesStartWithTheirTypesExtentsAndCaptions)
{
   const struct
   {
      const char *className;
      S32 buttonType;
      S32 width, height;
      const char *text;
   } cases[] = {
      {"GuiButtonBaseCtrl", GuiButtonBaseCtrl::PushButton, 64, 64, "Button"},
      {"GuiButtonCtrl", GuiButtonBaseCtrl::PushButton, 140, 30, ""},
      {"GuiCheckBoxCtrl", GuiButtonBaseCtrl::ToggleButton, 140, 30, "Button"},
      {"GuiRadioCtrl", GuiButtonBaseCtrl::RadioButton, 140, 30, "Button"},
      {"GuiBorderButtonCtrl", GuiButtonBaseCtrl::PushButton, 64, 64, "Button"},
   };
   // The class name is part of each button's name, so the five can be found apart. All are read
   // through their common base.
   for (const auto &c : cases)
   {
      GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>(c.className, std::string("Made") + c.className);
      ASSERT_NE(button, nullptr) << c.className;
      EXPECT_EQ(button->getButtonType(), c.buttonType) << c.className;
      EXPECT_EQ(button->getExtent().x, c.width) << c.className;
      EXPECT_EQ(button->getExtent().y, c.height) << c.className;
      EXPECT_EQ(std::string(button->getText()), c.text) << c.className;
      EXPECT_TRUE(button->isActive()) << c.className;
      // No group has been set; -1 is the starting value for every class, radio buttons included.
      EXPECT_EQ(button->getGroupNum(), -1);
   }
   // Script reads the type as its name, not as a number.
   eval("$type = MadeGuiRadioCtrl.buttonType;");
   EXPECT_EQ(var("$type"), "RadioButton");
}

TEST_F(ButtonTest, AToggleFlipsItsVariableAndRunsItsCommandOncePerClickAfterOnClick)
{
   // The method is found through the object's name, so it has to match the name of the button made
   // next.
   eval("$log = \"\";"
        "function Toggle::onClick(%this) { $log = $log @ \"click \" @ %this.getValue() @ \";\"; }");
   GuiButtonBaseCtrl *toggle = add<GuiButtonBaseCtrl>(
      "GuiButtonCtrl", "Toggle",
      "buttonType = \"ToggleButton\"; Variable = \"$toggled\"; Command = \"$log = $log @ \\\"command \\\" @ "
      "$toggled @ \\\" \\\" @ ($ThisControl == Toggle.getId()) @ \\\";\\\";\";");
   root->awaken();
   click(toggle);
   EXPECT_EQ(var("$toggled"), "1");
   click(toggle);
   EXPECT_EQ(var("$toggled"), "0");
   // Each click flips the state, then calls onClick, then runs the command. The first number after
   // "command" is the variable, already updated by then, and the second shows that $ThisControl is
   // the button itself.
   EXPECT_EQ(var("$log"), "click 1;command 1 1;click 0;command 0 1;");
   EXPECT_FALSE(toggle->isDepressed());

   // Waking reads the state back from the variable.
   root->sleep();
   // Changed while the button sleeps, so the new state can only come from the wake reading the
   // variable.
   Con::setVariableString("$toggled", "1");
   root->awaken();
   EXPECT_TRUE(toggle->getStateOn());
}

TEST_F(ButtonTest, RadioButtonsClearOnlyTheirOwnGroupUnderTheirOwnParent)
{
   for (S32 i = 0; i < 3; i++)
      add<GuiRadioCtrl>("GuiRadioCtrl", "Five" + std::to_string(i), "groupNum = 5;");
   // Same parent but another group. Elsewhere is the opposite case, the same group under another
   // parent, so each shows one half of the rule.
   GuiRadioCtrl *six = add<GuiRadioCtrl>("GuiRadioCtrl", "Six", "groupNum = 6;");
   eval("ButtonRoot.add(new GuiControl(OtherParent));"
        "OtherParent.add(new GuiRadioCtrl(Elsewhere) { groupNum = 5; });");
   GuiRadioCtrl *elsewhere = find<GuiRadioCtrl>("Elsewhere");
   GuiRadioCtrl *five[3] = {find<GuiRadioCtrl>("Five0"), find<GuiRadioCtrl>("Five1"), find<GuiRadioCtrl>("Five2")};
   root->awaken();
   // Both start switched on; otherwise a click that cleared too much would go unnoticed.
   eval("Six.setStateOn(true); Elsewhere.setStateOn(true);");
   ASSERT_TRUE(six->getStateOn());
   ASSERT_TRUE(elsewhere->getStateOn());

   for (S32 chosen = 0; chosen < 3; chosen++)
   {
      click(five[chosen]);
      for (S32 i = 0; i < 3; i++)
         EXPECT_EQ(five[i]->getStateOn(), i == chosen) << "after clicking " << chosen;
      EXPECT_TRUE(six->getStateOn());
      EXPECT_TRUE(elsewhere->getStateOn());
   }
   // The state setter selects too, and nothing stops script clearing all.
   five[0]->setStateOn(true);
   EXPECT_TRUE(five[0]->getStateOn());
   // This one was still on from the last click in the loop, so it is the setter that cleared it.
   EXPECT_FALSE(five[2]->getStateOn());
   // setValue changes this one button and picks no replacement, which leaves the group with none
   // on.
   eval("Five0.setValue(0);");
   for (GuiRadioCtrl *radio : five)
      EXPECT_FALSE(radio->getStateOn());
}

namespace
{
   // A push button that counts its repaint requests.
   class CountingButton : public GuiButtonCtrl
   {
   public:
      // Counts in place of the base method and does not call it, so no repaint follows.
      void invalidate() override { invalidations++; }
      S32 invalidations = 0;
   };
}

TEST_F(ButtonTest, SetStateOnOnAPushButtonOnlyRepaintsAndOnAnInactiveOneDoesNothing)
{
   // Made in C++ because the class is local to this test and has no script name. It must be
   // registered before it is added to the root.
   CountingButton *push = new CountingButton;
   ASSERT_TRUE(push->registerObject());
   root->addObject(push);
   // Adding the button may itself ask for repaints, so counting starts after it. The reset after
   // setActive below has the same reason.
   push->invalidations = 0;
   push->setStateOn(true);
   EXPECT_FALSE(push->getStateOn());
   EXPECT_EQ(push->invalidations, 1);

   push->setActive(false);
   push->invalidations = 0;
   push->setStateOn(true);
   EXPECT_EQ(push->invalidations, 0);

   GuiButtonBaseCtrl *toggle = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Off", "buttonType = \"ToggleButton\";");
   toggle->setActive(false);
   toggle->setStateOn(true);
   EXPECT_FALSE(toggle->getStateOn());
   // setValue checks neither activity nor type.
   eval("Off.setValue(1);");
   // The same button ignored setStateOn a moment ago, so the inactive state blocks that call and
   // not this one.
   EXPECT_TRUE(toggle->getStateOn());
}

TEST_F(ButtonTest, AThreeStateBoxCyclesOnOffInactiveAndTakesWordsAndNumbers)
{
   // The method writes the value and a comma, the command a "c", so the order of the two can be
   // read from the log.
   eval("$boxLog = \"\"; function Tri::onClick(%this) { $boxLog = $boxLog @ %this.getValue() @ \",\"; }");
   GuiCheckBoxCtrl *box = add<GuiCheckBoxCtrl>("GuiCheckBoxCtrl", "Tri",
                                               "useInactiveState = true; Variable = \"$tri\";"
                                               " Command = \"$boxLog = $boxLog @ \\\"c\\\";\";");
   root->awaken();
   // In three-state mode -1 is the inactive state itself: the box stops being active and reports
   // -1 as its value.
   eval("Tri.setStateOn(-1);");
   EXPECT_FALSE(box->isActive());
   EXPECT_EQ(std::string(box->getValue()), "-1");

   // The inactive box still takes the mouse.
   const char *values[] = {"1", "0", "-1", "1"};
   // Starting from -1, the four clicks go once round the cycle and back to on.
   for (const char *value : values)
   {
      click(box);
      EXPECT_EQ(std::string(box->getValue()), value);
   }
   // The reverse of the toggle button's order. The value logged by onClick is already the new one.
   EXPECT_EQ(var("$boxLog"), "c1,c0,c-1,c1,") << "the command runs before onClick";
   EXPECT_EQ(var("$tri"), "1");

   eval("Tri.setStateOn(0);");
   EXPECT_EQ(std::string(box->getValue()), "0");
   eval("Tri.setStateOn(-3);");
   // Any negative number counts as the inactive state and is stored as -1.
   EXPECT_EQ(std::string(box->getValue()), "-1");
   // Words are accepted in any case. Switching on from the inactive state also makes the box
   // active again.
   eval("Tri.setStateOn(\"TRUE\");");
   EXPECT_TRUE(box->isActive());
   EXPECT_EQ(std::string(box->getValue()), "1");
   eval("Tri.setStateOn(\"False\");");
   EXPECT_EQ(std::string(box->getValue()), "0");

   // Without three-state mode any non-zero value turns it on, and an inactive
   // plain box ignores the mouse.
   GuiCheckBoxCtrl *plain = add<GuiCheckBoxCtrl>("GuiCheckBoxCtrl", "Plain");
   eval("Plain.setStateOn(-2);");
   EXPECT_TRUE(plain->getStateOn());
   // Without the third state the number is not kept, only that it was not zero.
   EXPECT_EQ(std::string(plain->getValue()), "1");
   plain->setActive(false);
   click(plain);
   // Had the click counted, the box would now be off.
   EXPECT_TRUE(plain->getStateOn());
}

TEST_F(ButtonTest, ReturnOrSpaceClicksOnceOnReleaseAndNotWithAModifier)
{
   eval("$clicks = 0;");
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Keyed", "Command = \"$clicks++;\";");
   root->awaken();
   for (U16 code : {U16(KEY_RETURN), U16(KEY_SPACE)})
   {
      EXPECT_TRUE(button->onKeyDown(key(code)));
      EXPECT_TRUE(button->isDepressed());
      // Checked between press and release, so the current key has not clicked yet. In the second
      // round the 1 comes from the first key.
      EXPECT_EQ(Con::getVariableInt("$clicks"), code == KEY_RETURN ? 0 : 1);
      EXPECT_TRUE(button->onKeyUp(key(code)));
      EXPECT_FALSE(button->isDepressed());
   }
   EXPECT_EQ(Con::getVariableInt("$clicks"), 2);

   for (S32 modifier : {S32(ModifierLeftShift), S32(ModifierRightCtrl)})
   {
      // False hands the key on, and the button is not left pressed, so the release with the same
      // modifier has nothing to finish.
      EXPECT_FALSE(button->onKeyDown(key(KEY_RETURN, modifier))) << "passed on to the parent";
      EXPECT_FALSE(button->isDepressed());
      EXPECT_FALSE(button->onKeyUp(key(KEY_RETURN, modifier)));
   }
   EXPECT_FALSE(button->onKeyDown(key(KEY_A)));
   EXPECT_EQ(Con::getVariableInt("$clicks"), 2);

   // An inactive button swallows every key.
   button->setActive(false);
   // The active button passed this same key on with false. The inactive one answers true, so the
   // key goes no further, but it does not click.
   EXPECT_TRUE(button->onKeyDown(key(KEY_A)));
   EXPECT_TRUE(button->onKeyDown(key(KEY_RETURN)));
   EXPECT_TRUE(button->onKeyUp(key(KEY_RETURN)));
   EXPECT_EQ(Con::getVariableInt("$clicks"), 2);
}

TEST_F(ButtonTest, TheAcceleratorClicksOnRelease)
{
   eval("$accel = 0;");
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Accel", "Command = \"$accel++;\";");
   root->awaken();
   button->acceleratorKeyPress(0);
   EXPECT_TRUE(button->isDepressed());
   EXPECT_EQ(Con::getVariableInt("$accel"), 0);
   button->acceleratorKeyRelease(0);
   EXPECT_FALSE(button->isDepressed());
   EXPECT_EQ(Con::getVariableInt("$accel"), 1);
   // The release acts only while the button is pressed, and the release before it has already
   // ended that.
   button->acceleratorKeyRelease(0);
   EXPECT_EQ(Con::getVariableInt("$accel"), 1) << "a release without a press does not click";
   button->setActive(false);
   button->acceleratorKeyPress(0);
   EXPECT_FALSE(button->isDepressed());
}

TEST_F(ButtonTest, AClickThatDeletesItsButtonStopsThere)
{
   // Each way of clicking: the command deletes the dialog holding the button.
   const struct
   {
      // The lambdas capture nothing, so they convert to the plain function pointers held here. The
      // press and the release are kept apart because the deletion happens in the release.
      const char *how;
      void (*press)(GuiButtonBaseCtrl *);
      void (*release)(GuiButtonBaseCtrl *);
   } ways[] = {
      {"mouse", [](GuiButtonBaseCtrl *b) { b->onMouseDown(GuiEventInfo()); },
       [](GuiButtonBaseCtrl *b) { b->onMouseUp(GuiEventInfo()); }},
      {"accelerator", [](GuiButtonBaseCtrl *b) { b->acceleratorKeyPress(0); },
       [](GuiButtonBaseCtrl *b) { b->acceleratorKeyRelease(0); }},
      {"key", [](GuiButtonBaseCtrl *b) { b->onKeyDown(key(KEY_RETURN)); },
       [](GuiButtonBaseCtrl *b) { b->onKeyUp(key(KEY_RETURN)); }},
   };
   // The dialog is built anew in each pass, since the pass before deleted it together with its
   // button.
   for (const auto &way : ways)
   {
      eval("ButtonRoot.add(new GuiControl(Dialog));"
           "Dialog.add(new GuiButtonCtrl(Close) { Command = \"Dialog.delete();\"; });");
      GuiButtonBaseCtrl *close = find<GuiButtonBaseCtrl>("Close");
      root->awaken();
      way.press(close);
      way.release(close);
      // The button pointer dangles after the release, so both objects are looked up by name.
      EXPECT_EQ(find<GuiControl>("Dialog"), nullptr) << way.how;
      EXPECT_EQ(find<GuiControl>("Close"), nullptr) << way.how;
   }
   // "onClick" deleting the button: the command never runs.
   eval("$ran = 0; function Gone::onClick(%this) { %this.delete(); }"
        "ButtonRoot.add(new GuiButtonCtrl(Gone) { Command = \"$ran = 1;\"; });");
   click(find<GuiButtonBaseCtrl>("Gone"));
   EXPECT_EQ(find<GuiControl>("Gone"), nullptr);
   // onClick runs before the command on a plain button, so after the deletion there is no command
   // left to run.
   EXPECT_EQ(Con::getVariableInt("$ran"), 0);
   // And a three-state box whose command deletes it.
   eval("ButtonRoot.add(new GuiCheckBoxCtrl(GoneBox) { useInactiveState = true; Command = \"GoneBox.delete();\"; });");
   // Here the command comes first, so the deletion happens before the box gets to onClick.
   click(find<GuiButtonBaseCtrl>("GoneBox"));
   EXPECT_EQ(find<GuiControl>("GoneBox"), nullptr);
}

TEST_F(ButtonTest, ButtonSoundsAreAskedForOnPressAndOnEnter)
{
   // The files must exist before the datablocks name them. They are local objects and so last
   // until the test has played both sounds.
   FakeOpenAL::ToneFile pressFile("press"), overFile("over");
   eval("datablock AudioDescription(ButtonSounds) { volume = 1; };"
        "datablock AudioProfile(PressSound) { filename = \"" + pressFile.path + "\"; description = ButtonSounds; };"
        "datablock AudioProfile(OverSound) { filename = \"" + overFile.path + "\"; description = ButtonSounds; };"
        "new GuiControlProfile(Noisy) { soundButtonDown = \"PressSound\";"
        "   soundButtonOver = \"OverSound\"; };");
   AudioProfile *press = find<AudioProfile>("PressSound");
   AudioProfile *over = find<AudioProfile>("OverSound");
   ASSERT_NE(press, nullptr);
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Loud", "Profile = \"Noisy\";");
   eval("$sound = Noisy.soundButtonDown;");
   EXPECT_EQ(var("$sound"), "PressSound");
   root->awaken();
   button->onMouseEnter(GuiEventInfo());
   click(button);
   // A key press makes the same sound as a mouse press. With the enter and the click that is three
   // sounds: over, press, press. The release of the click adds none.
   button->onKeyDown(key(KEY_SPACE));
   const std::vector<ALuint> &played = FakeOpenAL::state().played;
   ASSERT_EQ(played.size(), 3u);
   EXPECT_EQ(played[0], FakeOpenAL::bufferOf(over->mFilename));
   EXPECT_EQ(played[1], FakeOpenAL::bufferOf(press->mFilename));
   EXPECT_EQ(played[2], FakeOpenAL::bufferOf(press->mFilename));
   // The two sounds must have different buffers, or the order checked above would prove nothing.
   EXPECT_NE(played[0], played[1]);

   // An inactive button stays quiet; a profile without sounds too.
   FakeOpenAL::state().played.clear();
   button->setActive(false);
   button->onMouseEnter(GuiEventInfo());
   click(button);
   GuiButtonBaseCtrl *quiet = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Quiet");
   // This button is active and does get clicked, so its silence comes from the profile, not from
   // its state.
   click(quiet);
   EXPECT_EQ(FakeOpenAL::state().played.size(), 0u);
}

TEST_F(ButtonTest, EnterAndLeaveTrackThePointerEvenWhenInactive)
{
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Hover");
   root->awaken();
   button->setActive(false);
   button->onMouseEnter(GuiEventInfo());
   // The highlight follows the pointer whatever the state, while a press needs an active button.
   EXPECT_TRUE(button->isHighlighted());
   button->onMouseLeave(GuiEventInfo());
   EXPECT_FALSE(button->isHighlighted());
   button->onMouseDown(GuiEventInfo());
   EXPECT_FALSE(button->isDepressed()) << "an inactive button is not pressed";
}

TEST_F(ButtonTest, CaptionsComeFromTheLanguageTableAtWakeAndOnRequest)
{
   // The root holds a short name, and the global variable of that name under $I18N holds the
   // table's id. The button names no table of its own and gets it through its parent.
   eval("new LangTable(Captions); $I18N::captions = Captions.getId(); ButtonRoot.langTableMod = \"captions\";");
   LangFile *english = new LangFile("English");
   english->addString("Play");
   // Strings are numbered in the order they are added: "Play" is 0 and "Quit" is 1. The textID is
   // the name of a variable holding such a number.
   english->addString("Quit");
   find<LangTable>("Captions")->addLanguage(english);
   eval("$Caption::quit = 1;");
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Worded", "textID = \"$Caption::quit\";");
   root->awaken();
   EXPECT_EQ(std::string(button->getText()), "Quit");

   eval("Worded.setTextID(\"$Caption::unset\");");
   // A variable that was not set leaves the caption as it was, rather than counting as 0 and
   // showing "Play".
   EXPECT_EQ(std::string(button->getText()), "Quit");
   eval("$Caption::play = 0; Worded.setTextID(\"$Caption::play\"); $shown = Worded.getText();");
   // Index 0 is a valid caption when the variable exists, and the change shows without another
   // wake.
   EXPECT_EQ(var("$shown"), "Play");
   eval("Worded.setText(\"Go\"); $shown = Worded.getText();");
   EXPECT_EQ(var("$shown"), "Go");
   eval("$right = 0; function Worded::onRightClick(%this) { $right++; }");
   button->setActive(false);
   button->onRightMouseUp(GuiEventInfo());
   EXPECT_EQ(Con::getVariableInt("$right"), 1) << "right clicks reach script even on an inactive button";
}

namespace
{
   // Buttons under a canvas (no window), driven by platform events: the
   // canvas routes them, locks the mouse and follows the pointer.
   class ButtonOnCanvasTest : public ButtonTest
   {
   protected:
      void SetUp() override
      {
         // The base set-up makes the root, which the canvas needs.
         ButtonTest::SetUp();
         // The profile is modal so that the canvas's mouse events can land on buttons, and it is
         // made before any button is added.
         eval("new GuiControlProfile(GuiButtonProfile) { modal = true; };");
         canvas = openTestCanvas(root);
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // The canvas was opened last and is closed first, while the root still exists.
         closeTestCanvas();
         ButtonTest::TearDown();
      }

      void moveTo(S32 x, S32 y) { canvasMouseMove(canvas, x, y); }

      void leftButton(bool down) { canvasLeftButton(canvas, down); }

      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(ButtonOnCanvasTest, AReleaseAfterDraggingOutDoesNotClickAndDraggingBackInDoes)
{
   eval("$pushes = 0;");
   GuiButtonBaseCtrl *button = add<GuiButtonBaseCtrl>("GuiButtonCtrl", "Push", "Position = \"100 100\";"
                                                      " Extent = \"80 30\"; Command = \"$pushes++;\";");
   ASSERT_TRUE(button->isAwake());
   // The button covers 100 to 179 across and 100 to 129 down. The move alone highlights it, before
   // any press.
   moveTo(120, 110);
   EXPECT_TRUE(button->isHighlighted());
   leftButton(true);
   EXPECT_TRUE(button->isDepressed());
   EXPECT_TRUE(button->hasMouseCapture());
   moveTo(300, 300);
   // The button has the mouse locked, so it still learns that the pointer left and lifts itself.
   EXPECT_FALSE(button->isDepressed()) << "dragged out";
   EXPECT_FALSE(button->isHighlighted());
   leftButton(false);
   EXPECT_EQ(Con::getVariableInt("$pushes"), 0);
   // The lock ends with the release even though there was no click; otherwise the next press could
   // not start afresh.
   EXPECT_FALSE(button->hasMouseCapture());

   moveTo(120, 110);
   leftButton(true);
   moveTo(300, 300);
   moveTo(150, 120);
   EXPECT_TRUE(button->isDepressed()) << "dragged back in";
   leftButton(false);
   // Only the second release counts. It comes at another point than the press, so what matters is
   // that the pointer is over the button when it is let go.
   EXPECT_EQ(Con::getVariableInt("$pushes"), 1);
   EXPECT_FALSE(button->isDepressed());
}
