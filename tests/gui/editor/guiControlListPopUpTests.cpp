// The control class list and the editor's ruler marks.
#include "gui/guiTestSupport.h"

#include "gui/editor/guiControlListPopUp.h"
#include "gui/editor/guiEditorRuler.h"

#include <algorithm>
#include <string>
#include <vector>

// Checks two editor helpers: a popup that fills itself with class names when it is created, and
// the function that says where a ruler mark starts. The first test sets up a profile and creates
// the popup by script; the ruler test calls a static function and needs no control.
class GuiControlListPopUpTest : public GuiTest
{
};

TEST_F(GuiControlListPopUpTest, TheListHoldsPlaceableControlClassesSortedAndNoCanvasOrInput)
{
   defaultProfile();
   eval("new GuiControlListPopUp(Classes);");
   GuiControlListPopUp *list = find<GuiControlListPopUp>("Classes");
   ASSERT_NE(list, nullptr);
   std::vector<std::string> names;
   for (U32 i = 0; i < list->getEntryCount(); i++)
      names.push_back(list->getEntry(i).text);
   auto has = [&](const char *name) { return std::find(names.begin(), names.end(), name) != names.end(); };
   EXPECT_TRUE(has("GuiButtonCtrl"));
   EXPECT_TRUE(has("GuiEditCtrl"));
   EXPECT_TRUE(has("GuiControl"));
   EXPECT_FALSE(has("GuiCanvas"));
   EXPECT_FALSE(has("GuiEffectCanvas"));
   EXPECT_FALSE(has("GuiInputCtrl"));
   EXPECT_FALSE(has("GuiControlProfile"));
   EXPECT_FALSE(has("SimSet"));
   for (size_t i = 1; i < names.size(); i++)
      EXPECT_LE(strCompareNoCase(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " " << names[i];
}

TEST(GuiEditorRuler, MarksEveryTenPixelsLongerEveryTwentyAndLongestEveryHundred)
{
   // The largest step that divides v decides: 20 is also a multiple of 10 but gives 4, and 100
   // gives 1. The sign does not matter, and -1 means no mark.
   struct Case
   {
      S32 v, start;
   } cases[] = {{0, 1}, {10, 6}, {20, 4}, {30, 6}, {100, 1}, {5, -1}, {-10, 6}, {-20, 4}, {-100, 1}, {-3, -1}};
   for (const Case &c : cases)
      EXPECT_EQ(GuiEditorRuler::markStart(c.v), c.start) << c.v;
}
