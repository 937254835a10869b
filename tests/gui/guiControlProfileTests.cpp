// Control profiles, their console type, bitmap arrays and cursors.
#include "guiTestSupport.h"

TEST_F(GuiTest, AProfileCopiesTheDefaultProfileButNotMouseOverSelected)
{
   // The values expected below that the new block does not set, such as border 2 and fill green
   // 20, come from the default profile this helper creates. It must therefore run before the copy
   // is made.
   defaultProfile();
   eval("new GuiControlProfile(CopyProfile) { fontSize = 20; };");
   GuiControlProfile *copy = find<GuiControlProfile>("CopyProfile");
   ASSERT_NE(copy, nullptr);
   EXPECT_STREQ(copy->mFontType, "DejaVu Sans");
   EXPECT_EQ(copy->mFontSize, 20);
   EXPECT_TRUE(copy->mOpaque);
   EXPECT_EQ(copy->mFillColor.green, 20);
   EXPECT_EQ(copy->mFontColor.blue, 3);
   EXPECT_EQ(copy->mBorder, 2);
   EXPECT_FALSE(copy->mMouseOverSelected);
   EXPECT_EQ(copy->getGroup(), Sim::gGuiDataGroup);
}

TEST_F(GuiTest, AProfileFieldNamingNoProfileStoresTheDefault)
{
   defaultProfile();
   eval("new GuiControlProfile(NamedProfile);");
   // An object that exists under the name but has another type: finding the name is not enough for
   // the field to accept it.
   eval("new ScriptObject(NotAProfile);");
   eval("new GuiControl(FieldHolder) { Profile = \"NamedProfile\"; };");
   GuiControl *control = find<GuiControl>("FieldHolder");
   ASSERT_NE(control, nullptr);
   EXPECT_EQ(control->mProfile, find<GuiControlProfile>("NamedProfile"));
   // The control is not awake, so its Profile field holds the only reference.
   EXPECT_EQ(control->mProfile->getRefCount(), 1);
   eval("FieldHolder.Profile = \"NotAProfile\";");
   EXPECT_EQ(control->mProfile, find<GuiControlProfile>("GuiDefaultProfile"));
   EXPECT_EQ(find<GuiControlProfile>("NamedProfile")->getRefCount(), 0);
   // The field reads back the name of the profile really stored, not the text that was assigned.
   EXPECT_STREQ(Con::evaluateText("return FieldHolder.Profile;"), "GuiDefaultProfile");
}

TEST_F(GuiTest, TwoControlsShareOneFontLoadAndTheBitmapArraySurvivesSleep)
{
   // Row 0 and column 5 are separators, which leaves two pieces under the row: columns 0 to 4 and
   // columns 6 to 9, both 5 high.
   putBitmap("ui/frame.png", 10, 6, [](U32 x, U32 y) {
      return (y == 0 || x == 5) ? ColorI(255, 0, 255) : ColorI(U8(x * 20), 100, 100);
   });
   defaultProfile();
   eval("new GuiControlProfile(FrameProfile) { bitmap = \"ui/frame\"; border = -2; fontSize = 15; };");
   GuiControlProfile *profile = find<GuiControlProfile>("FrameProfile");
   eval("new GuiControl(RootA) { Extent = \"200 100\"; };"
        "new GuiControl(KidOne) { Profile = \"FrameProfile\"; }; new GuiControl(KidTwo) { Profile = \"FrameProfile\"; };"
        "RootA.add(KidOne); RootA.add(KidTwo);");
   GuiControl *root = find<GuiControl>("RootA");
   ASSERT_NE(root, nullptr);
   EXPECT_EQ(profile->getRefCount(), 2);   // the two fields
   root->awaken();
   // Waking adds one reference for each of the two kids on top of their fields: 2 + 2 = 4.
   EXPECT_EQ(profile->getRefCount(), 4);
   ASSERT_TRUE(profile->mFont);
   // Both kids woke with this profile, yet the font was locked once: the profile loads it for its
   // first user and shares it.
   EXPECT_EQ(profile->mFont.getObject()->lockCount, 1);
   EXPECT_EQ(profile->constructBitmapArray(), 2);
   const RectI first = profile->mBitmapArrayRects[0];
   EXPECT_EQ(first.point.x, 0);
   EXPECT_EQ(first.extent.x, 5);
   EXPECT_EQ(first.extent.y, 5);

   root->sleep();
   EXPECT_FALSE(find<GuiControl>("KidOne")->isAwake());
   // Sleep returns only the references taken by waking; the two fields still hold theirs, so font
   // and texture stay loaded.
   EXPECT_EQ(profile->getRefCount(), 2);
   // Pointing both fields elsewhere drops the count to 0, which releases the font and the texture.
   // The cut rectangles are kept.
   eval("KidOne.Profile = \"GuiDefaultProfile\"; KidTwo.Profile = \"GuiDefaultProfile\";");
   EXPECT_EQ(profile->getRefCount(), 0);
   EXPECT_FALSE(profile->mFont);
   EXPECT_TRUE(profile->mTextureHandle.isNull());
   EXPECT_EQ(profile->mBitmapArrayRects.size(), 2u);
}

TEST_F(GuiTest, ABitmapArrayCutsPiecesBetweenSeparators)
{
   // Pieces 8, 16 and 8 wide and 20 high under a separator row; separators
   // at x = 8 and x = 25.
   putBitmap("ui/pieces.png", 34, 21, [](U32 x, U32 y) {
      return (y == 0 || x == 8 || x == 25) ? ColorI(255, 0, 255) : ColorI(0, U8(x), U8(y));
   });
   defaultProfile();
   struct Case
   {
      S32 border;
      U32 rects;
   };
   // The three negative border styles cut the bitmap into an array, while border 0 leaves the
   // array empty.
   for (const Case &c : {Case{-1, 3}, Case{-2, 3}, Case{-3, 3}, Case{0, 0}})
   {
      // Each case needs a name of its own, because the profile is looked up by it: -2 gives
      // PieceProfile2 and 0 gives PieceProfile0.
      const std::string name = "PieceProfile" + std::to_string(-c.border);
      eval("new GuiControlProfile(" + name + ") { bitmap = \"ui/pieces\"; border = " + std::to_string(c.border) +
           "; };");
      GuiControlProfile *profile = find<GuiControlProfile>(name.c_str());
      ASSERT_NE(profile, nullptr);
      // No control uses this profile, so the test takes the reference that makes it load its
      // bitmap. The decRef at the end of the loop body balances it.
      profile->incRef();
      ASSERT_EQ(profile->mBitmapArrayRects.size(), c.rects) << c.border;
      if (c.rects)
      {
         // Each row is x, y, width, height. A piece starts one past its separator, so the second
         // is at 8 + 1 = 9 and the third at 25 + 1 = 26.
         const S32 expected[3][4] = {{0, 1, 8, 20}, {9, 1, 16, 20}, {26, 1, 8, 20}};
         for (U32 i = 0; i < 3; i++)
         {
            const RectI &r = profile->mBitmapArrayRects[i];
            EXPECT_EQ(r.point.x, expected[i][0]) << i;
            EXPECT_EQ(r.point.y, expected[i][1]) << i;
            EXPECT_EQ(r.extent.x, expected[i][2]) << i;
            EXPECT_EQ(r.extent.y, expected[i][3]) << i;
         }
      }
      profile->decRef();
   }
}

TEST_F(GuiTest, MissingFontsAndBitmapsAreReported)
{
   eval("new GuiControlProfile(BrokenProfile) { fontType = \"DejaVu Sans\"; fontSize = 0; bitmap = \"ui/none\"; };");
   GuiControlProfile *profile = find<GuiControlProfile>("BrokenProfile");
   // Loading happens on the first reference, not at creation, so both errors appear only after
   // this call.
   profile->incRef();
   EXPECT_TRUE(mConsole.hasError("Failed to load/create profile font (DejaVu Sans/0)"));
   EXPECT_TRUE(mConsole.hasError("Failed to load profile bitmap (ui/none)"));
   profile->decRef();
}

TEST_F(GuiTest, ADeletedProfileIsDroppedByItsHolders)
{
   defaultProfile();
   eval("new GuiControlProfile(DoomedProfile) { opaque = true; };");
   // The kid holds the profile through two separate fields and is awake when it goes away, so both
   // pointers have to be cleared.
   eval("new GuiControl(DoomedRoot) { Extent = \"50 50\"; };"
        "new GuiControl(DoomedKid) { Profile = \"DoomedProfile\"; tooltipprofile = \"DoomedProfile\"; };"
        "DoomedRoot.add(DoomedKid);");
   GuiControl *kid = find<GuiControl>("DoomedKid");
   find<GuiControl>("DoomedRoot")->awaken();
   ASSERT_TRUE(kid->isAwake());
   eval("DoomedProfile.delete();");
   EXPECT_EQ(kid->mProfile, nullptr);
   EXPECT_EQ(kid->mTooltipProfile, nullptr);
   EXPECT_STREQ(Con::evaluateText("return DoomedKid.Profile;"), "");
   // It draws nothing and sleeps without touching the freed profile.
   kid->render(Point2I(0, 0), RectI(0, 0, 50, 50));
   find<GuiControl>("DoomedRoot")->sleep();
   EXPECT_FALSE(kid->isAwake());
}
