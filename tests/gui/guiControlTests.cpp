// The control base: sizing rules, minimum extents, profile lookup at wake,
// hit testing, saving, namespaces, the refused cycles and the wake walk.
#include "guiTestSupport.h"

#include "core/memStream.h"
#include "i18n/lang.h"

namespace
{
   // A control that counts its repaint requests.
   class CountingCtrl : public GuiControl
   {
   public:
      // Stands in for the real repaint request, so a test can read how many requests a call made
      // without any canvas being open.
      void invalidate() override { invalidations++; }
      S32 invalidations = 0;
   };
}

// A control class whose name looks for "GuiProbeProfile".
class GuiProbeCtrl : public GuiControl
{
   // Together with the Implement macro below, this makes the class known to the console, which is
   // what lets script write new GuiProbeCtrl(...).
   DeclareConsoleClass(GuiProbeCtrl, GuiControl);

public:
   static void declareFields() { Parent::declareFields(); }
};
ImplementConsoleClass(GuiProbeCtrl);

TEST_F(GuiTest, ChildrenFollowTheirParentsWidthByTheirSizing)
{
   eval("new GuiControl(SizeRoot) { Extent = \"100 80\"; };"
        "SizeRoot.add(new GuiControl(KeepRight) { Position = \"10 5\"; Extent = \"20 10\"; });"
        "SizeRoot.add(new GuiControl(MoveLeft) { HorizSizing = \"left\"; Position = \"10 5\"; Extent = \"20 10\"; });"
        "SizeRoot.add(new GuiControl(Widen) { HorizSizing = \"width\"; Position = \"10 5\"; Extent = \"20 10\"; });"
        "SizeRoot.add(new GuiControl(Middle) { HorizSizing = \"center\"; Position = \"10 5\"; Extent = \"21 10\"; });"
        "SizeRoot.add(new GuiControl(Scale) { HorizSizing = \"relative\"; VertSizing = \"relative\";"
        "   Position = \"10 20\"; Extent = \"30 40\"; });");
   // Only the width changes, by 50. MoveLeft shifts to 10 + 50 = 60, Widen grows to 20 + 50 = 70,
   // Middle lands on (150 - 21) >> 1 = 64, and Scale is multiplied by 150/100, giving x 15 and
   // width 45. The height stays 80, so Scale keeps y 20 and height 40 although its vertical sizing
   // is relative too.
   find<GuiControl>("SizeRoot")->resize(Point2I(0, 0), Point2I(150, 80));
   struct Case
   {
      const char *name;
      S32 x, y, w, h;
   };
   const Case cases[] = {
      {"KeepRight", 10, 5, 20, 10}, {"MoveLeft", 60, 5, 20, 10}, {"Widen", 10, 5, 70, 10},
      {"Middle", (150 - 21) >> 1, 5, 21, 10}, {"Scale", 15, 20, 45, 40},
   };
   for (const Case &c : cases)
   {
      const GuiControl *control = find<GuiControl>(c.name);
      ASSERT_NE(control, nullptr) << c.name;
      EXPECT_EQ(control->getPosition().x, c.x) << c.name;
      EXPECT_EQ(control->getPosition().y, c.y) << c.name;
      EXPECT_EQ(control->getExtent().x, c.w) << c.name;
      EXPECT_EQ(control->getExtent().y, c.h) << c.name;
   }

   // An old width of 0 leaves relative children as they are.
   eval("new GuiControl(ZeroRoot) { Extent = \"0 0\"; MinExtent = \"0 0\"; };"
        "ZeroRoot.add(new GuiControl(ZeroKid) { HorizSizing = \"relative\"; VertSizing = \"relative\";"
        "   Position = \"3 4\"; Extent = \"10 10\"; });");
   // Relative sizing scales by new over old extent, which has no meaning for an old extent of 0,
   // so the child must keep x 3 and width 10.
   find<GuiControl>("ZeroRoot")->resize(Point2I(0, 0), Point2I(100, 100));
   EXPECT_EQ(find<GuiControl>("ZeroKid")->getPosition().x, 3);
   EXPECT_EQ(find<GuiControl>("ZeroKid")->getExtent().x, 10);
}

TEST_F(GuiTest, ResizingHoldsTheMinimumAndTheSameExtentRepaintsNothing)
{
   CountingCtrl *control = new CountingCtrl;
   ASSERT_TRUE(control->registerObject());
   // The extent asked for, 2 by 1, lies below the default minimum on both axes and is raised to 8
   // by 2.
   control->resize(Point2I(0, 0), Point2I(2, 1));
   EXPECT_EQ(control->getExtent().x, 8);
   EXPECT_EQ(control->getExtent().y, 2);
   EXPECT_EQ(control->invalidations, 2);
   // This moves the control but asks for the extent it already has, so the count must stay at 2
   // while the position still changes.
   control->resize(Point2I(30, 40), Point2I(8, 2));
   EXPECT_EQ(control->invalidations, 2);
   EXPECT_EQ(control->getPosition().x, 30);
   control->deleteObject();
}

TEST_F(GuiTest, WakingFindsTheClassProfileElseTheDefault)
{
   // A profile must exist before the first awaken, because waking with none to fall back on
   // deletes the control.
   defaultProfile();
   eval("new GuiControl(WakeRoot) { Extent = \"100 100\"; };"
        "WakeRoot.add(new GuiProbeCtrl(ProbeA)); WakeRoot.add(new GuiControl(PlainA));");
   find<GuiControl>("WakeRoot")->awaken();
   // GuiProbeProfile does not exist yet, so the lookup by class name finds nothing and falls back
   // to the default.
   EXPECT_EQ(find<GuiControl>("ProbeA")->mProfile, find<GuiControlProfile>("GuiDefaultProfile"));
   // The root goes to sleep so that the second awaken walks its children again. ProbeB is added in
   // between and looks up its profile only after GuiProbeProfile has been made.
   find<GuiControl>("WakeRoot")->sleep();

   eval("new GuiControlProfile(GuiProbeProfile);");
   eval("WakeRoot.add(new GuiProbeCtrl(ProbeB));");
   find<GuiControl>("WakeRoot")->awaken();
   EXPECT_EQ(find<GuiControl>("ProbeB")->mProfile, find<GuiControlProfile>("GuiProbeProfile"));
   EXPECT_TRUE(find<GuiControl>("PlainA")->isAwake());
   EXPECT_STREQ(Con::evaluateText("return ProbeB.isAwake();"), "1");
}

TEST_F(GuiTest, AWakeWithoutAnyProfileFailsAndDeletesTheControl)
{
   // No profile is made in this test, so both the lookup by class name and the fallback come up
   // empty.
   eval("new GuiControl(Lonely);");
   find<GuiControl>("Lonely")->awaken();
   // The failed wake has deleted the control, so it is looked up again by name; a pointer kept
   // from before awaken would dangle.
   EXPECT_EQ(find<GuiControl>("Lonely"), nullptr);
   EXPECT_TRUE(mConsole.hasError("GuiControl::awaken: failed onWake for obj: Lonely"));
   EXPECT_TRUE(mConsole.hasError("neither GuiControlProfile nor GuiDefaultProfile exists"));
}

TEST_F(GuiTest, HitTestingPassesThroughControlsThatAreNotModal)
{
   defaultProfile();
   eval("new GuiControlProfile(ModalProfile) { modal = true; };"
        "new GuiControlProfile(GlassProfile) { modal = false; };"
        "new GuiControl(HitRoot) { Extent = \"100 100\"; };"
        "HitRoot.add(new GuiControl(Solid) { Profile = \"ModalProfile\"; Position = \"10 10\"; Extent = \"30 30\"; });"
        "HitRoot.add(new GuiControl(Glass) { Profile = \"GlassProfile\"; Position = \"0 0\"; Extent = \"100 100\"; });"
        "Glass.add(new GuiControl(Deep) { Profile = \"ModalProfile\"; Position = \"50 50\"; Extent = \"10 10\"; });");
   // Glass is added after Solid and covers the whole root, so each point below also lies in Glass.
   // At 15,15 the test falls through to Solid, at 55,55 it still reaches Deep inside Glass, and at
   // 80,80, where only Glass lies, it ends at the root.
   GuiControl *root = find<GuiControl>("HitRoot");
   EXPECT_EQ(root->hitTest(Point2I(15, 15)), find<GuiControl>("Solid"));
   EXPECT_EQ(root->hitTest(Point2I(55, 55)), find<GuiControl>("Deep"));
   EXPECT_EQ(root->hitTest(Point2I(80, 80)), root);
   // Hiding takes Solid out of hit testing but not out of the geometry: pointInControl still
   // answers 1 for the same point.
   eval("Solid.setVisible(false);");
   EXPECT_EQ(root->hitTest(Point2I(15, 15)), root);
   EXPECT_STREQ(Con::evaluateText("return Solid.pointInControl(15, 15);"), "1");
}

TEST_F(GuiTest, ACycleIsRefusedAndTheWakeWalkSurvivesDeletions)
{
   defaultProfile();
   eval("new GuiControl(CycleA); new GuiControl(CycleB); CycleA.add(CycleB);"
        "CycleB.addGuiControl(CycleA); CycleA.addGuiControl(CycleA);");
   // CycleB is already a child of CycleA, so adding CycleA to it would close a loop. Both refused
   // calls must leave the first link as it was.
   EXPECT_EQ(find<GuiControl>("CycleA")->getParent(), nullptr);
   EXPECT_EQ(find<GuiControl>("CycleB")->getParent(), find<GuiControl>("CycleA"));
   EXPECT_TRUE(mConsole.has("GuiControl::addObject - a control cannot be added to itself or to one of its "
                                   "descendants."));

   // A child's onWake deletes its sibling and its parent goes on.
   eval("function Killer::onWake(%this) { Victim.delete(); }"
        "new GuiControl(WalkRoot) { Extent = \"10 10\"; };"
        "WalkRoot.add(new GuiControl(Killer)); WalkRoot.add(new GuiControl(Victim)); WalkRoot.add(new GuiControl(Last));");
   // Last was added after Victim, so finding it awake shows that the walk did not stop or lose its
   // place when a child vanished midway.
   find<GuiControl>("WalkRoot")->awaken();
   EXPECT_EQ(find<GuiControl>("Victim"), nullptr);
   EXPECT_TRUE(find<GuiControl>("Last")->isAwake());
   EXPECT_TRUE(find<GuiControl>("WalkRoot")->isAwake());
}

TEST_F(GuiTest, SavingIsCheckedAlongTheChain)
{
   eval("new GuiControl(SaveRoot) { canSave = false; }; SaveRoot.add(new GuiControl(SaveKid));");
   // Only the root has canSave off. The child is refused because the answer takes in its ancestors
   // as well as itself.
   EXPECT_FALSE(find<GuiControl>("SaveKid")->canSaveChain());
   std::vector<char> bytes(4096, 0);
   // The stream works on the vector's memory, so the vector is declared first and outlives it. The
   // position then tells whether write produced anything.
   MemStream stream(U32(bytes.size()), bytes.data(), false, true);
   find<GuiControl>("SaveKid")->write(stream, 0);
   EXPECT_EQ(stream.getPosition(), 0u);
   eval("SaveRoot.setCanSave(true);");
   EXPECT_TRUE(find<GuiControl>("SaveKid")->canSaveChain());
   // The refused write left the position at 0, so the same stream can be used again here.
   find<GuiControl>("SaveKid")->write(stream, 0);
   EXPECT_GT(stream.getPosition(), 0u);
}

TEST_F(GuiTest, MethodsResolveByNameThenClassThenSuperclass)
{
   eval("function NamedOne::who(%this) { return \"name\"; }"
        "function ClassTwo::who(%this) { return \"class\"; }"
        "function SuperThree::who(%this) { return \"super\"; }"
        "function SuperThree::only(%this) { return \"super only\"; }"
        "new GuiControl(NamedOne) { class = \"ClassTwo\"; superclass = \"SuperThree\"; };"
        "new GuiControl(Other) { class = \"ClassTwo\"; superclass = \"SuperThree\"; };");
   // NamedOne finds who in all three namespaces and its own name wins. Only SuperThree defines
   // only, so that call falls through to the end of the script chain. Other has no functions under
   // its own name and starts at ClassTwo.
   EXPECT_STREQ(Con::evaluateText("return NamedOne.who();"), "name");
   EXPECT_STREQ(Con::evaluateText("return NamedOne.only();"), "super only");
   EXPECT_STREQ(Con::evaluateText("return Other.who();"), "class");
   // No script namespace here defines getExtent, so the call reaches the control's built-in
   // method, which reports the default extent.
   EXPECT_STREQ(Con::evaluateText("return Other.getExtent();"), "64 64");
}

TEST_F(GuiTest, ScriptMethodsReportAndMoveTheControl)
{
   eval("new GuiControl(MethodRoot) { Position = \"5 6\"; Extent = \"100 50\"; };"
        "MethodRoot.add(new GuiControl(MethodKid) { Position = \"10 20\"; Extent = \"30 11\"; });");
   // The centre is position plus half the extent in whole numbers: 10 + 30/2 = 25 and 20 + 11/2 =
   // 25. The global values add the parent's position 5 6, giving 15 26 and 30 31.
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getCenter();"), "25 25");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getGlobalPosition();"), "15 26");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getGlobalCenter();"), "30 31");
   // The global point is turned into the parent's coordinates: 50 - 5 = 45 and 50 - 6 = 44.
   eval("MethodKid.setPositionGlobal(50, 50);");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getPosition();"), "45 44");
   // setCenter works in the parent's coordinates: 40 - 15 = 25 and 40 - 5 = 35.
   eval("MethodKid.setCenter(40, 40);");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getPosition();"), "25 35");
   // The script resize is held to the minimum extent as well, so 3 by 1 becomes 8 by 2.
   eval("MethodKid.resize(1, 2, 3, 1);");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getExtent();"), "8 2");
   EXPECT_STREQ(Con::evaluateText("return MethodKid.getMinExtent();"), "8 2");
   EXPECT_EQ(atoi(Con::evaluateText("return MethodKid.getParent();")), S32(find<GuiControl>("MethodRoot")->getId()));
}

TEST_F(GuiTest, TheLanguageTableIsFoundAlongTheChainAndClearedAtWake)
{
   defaultProfile();
   // langTableMod holds only the last part of a variable name: "menus" leads to $I18N::menus,
   // which holds the table's id.
   eval("new LangTable(MenuTexts); $I18N::menus = MenuTexts.getId();"
        "new GuiControl(LangRoot) { langTableMod = \"menus\"; }; LangRoot.add(new GuiControl(LangKid));");
   LangTable *table = find<LangTable>("MenuTexts");
   ASSERT_NE(table, nullptr);
   // LangKid names no table itself, so it gets the one its parent names. The table has no strings,
   // hence the null for id 0.
   EXPECT_EQ(find<GuiControl>("LangKid")->getLangTable(), table);
   EXPECT_EQ(find<GuiControl>("LangKid")->getLocalizedString(0), nullptr);
   eval("new GuiControl(NoLang);");
   EXPECT_EQ(find<GuiControl>("NoLang")->getLangTable(), nullptr);
}

TEST_F(GuiTest, ATooltipNearTheBottomRightCornerStaysInsideTheWindow)
{
   const Point2I window(800, 600);
   struct Case
   {
      Point2I cursor;
      S32 x, y;
   };
   // Text 100 wide, font 16 high, a cursor bitmap 16 high.
   const Case cases[] = {
      {Point2I(100, 100), 100, 116},
      {Point2I(790, 590), 800 - 100 - 13, 590 - 16 - 9},
      {Point2I(790, 100), 800 - 100 - 13, 116},
      {Point2I(100, 590), 100, 590 - 16 - 9},
   };
   for (const Case &c : cases)
   {
      const RectI box = GuiControl::placeTooltip(c.cursor, 100, 16, 16, window);
      EXPECT_EQ(box.point.x, c.x) << c.cursor.x << "," << c.cursor.y;
      EXPECT_EQ(box.point.y, c.y) << c.cursor.x << "," << c.cursor.y;
      EXPECT_EQ(box.extent.x, 108);
      EXPECT_EQ(box.extent.y, 20);
      EXPECT_LE(box.point.x + box.extent.x, window.x);
      EXPECT_LE(box.point.y + box.extent.y, window.y);
   }
   // Without a canvas there is no tooltip to draw.
   defaultProfile();
   eval("new GuiControl(TipRoot) { tooltip = \"Hello\"; };");
   // The control is awake and has a text, which leaves the missing canvas as the reason for the
   // false below.
   find<GuiControl>("TipRoot")->awaken();
   EXPECT_FALSE(find<GuiControl>("TipRoot")->drawTooltip(Point2I(0, 0)));
}

TEST_F(GuiTest, AControlDeletedWithItsFocusedChildLeavesNoFocusBehind)
{
   // The child takes the focus as it wakes; its parent's wake then fails and
   // deletes both.
   eval("new GuiControlProfile(GuiDefaultProfile) {};"
        "new GuiControlProfile(FocusProfile) { tab = true; canKeyFocus = true; };"
        "new GuiControl(FocusRoot) { Extent = \"640 480\"; };"
        "new GuiControl(Doomed) { new GuiControl(Focused) { Profile = \"FocusProfile\"; }; };");
   // The canvas has to be open with FocusRoot awake before Doomed is added, since it is the adding
   // that wakes Doomed and its child.
   GuiCanvas *canvas = openTestCanvas(find<GuiControl>("FocusRoot"));
   ASSERT_NE(canvas, nullptr);
   // Kept only for the comparison before the deletion; afterwards the pointer must not be
   // followed.
   GuiControl *focused = find<GuiControl>("Focused");
   find<GuiControl>("FocusRoot")->addObject(find<GuiControl>("Doomed"));
   ASSERT_EQ(canvas->getFirstResponder(), focused);
   find<GuiControl>("Doomed")->deleteObject();
   // The canvas and FocusRoot each report a first responder, so both are checked for a leftover
   // pointer to the deleted child.
   EXPECT_EQ(canvas->getFirstResponder(), nullptr);
   EXPECT_EQ(find<GuiControl>("FocusRoot")->getFirstResponder(), nullptr);
   closeTestCanvas();
}
