/*
 * Shows the value of a script expression, worked out afresh before each frame. setExpression
 * stores the text, beforeRender runs it and keeps a copy of the result, autoSize fits the control
 * to that copy and render draws it. The font is taken from the profile on wake and let go on
 * sleep, so the measuring and drawing code checks for a null font.
 */
#include "gui/controls/guiConsoleTextCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/core/guiControlProfile.h"

ImplementConsoleClass(GuiConsoleTextCtrl);

GuiConsoleTextCtrl::GuiConsoleTextCtrl() : mConsoleExpression(nullptr), mHasResult(false) {}

GuiConsoleTextCtrl::~GuiConsoleTextCtrl() { mFont.unlock(); }

void GuiConsoleTextCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("expression", TypeCaseString, FieldOffset(mConsoleExpression, GuiConsoleTextCtrl));
   endFieldGroup("Misc");
}

void GuiConsoleTextCtrl::setExpression(const char *expression)
{
   mConsoleExpression = expression ? StringTable->insert(expression, true) : nullptr;
   if (!mProfile)
      return;
   GuiControlProfile *profile = mProfile;
   // This reference spans the font swap and the redraw request, and must be paired with the decRef
   // below.
   profile->incRef();
   mFont.unlock();
   mFont = profile->mFont;
   invalidate();
   profile->decRef();
}

// Returns the expression, not the result on screen, and null when none is set.
const char *GuiConsoleTextCtrl::getValue() { return mConsoleExpression; }

void GuiConsoleTextCtrl::setValue(const char *value) { setExpression(value); }

bool GuiConsoleTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont.unlock();
   mFont = mProfile->mFont;
   return true;
}

void GuiConsoleTextCtrl::onSleep()
{
   Parent::onSleep();
   mFont.unlock();
   mFont = ResourceHandle<GFont>();
}

void GuiConsoleTextCtrl::beforeRender()
{
   // The pointer is tested first because setExpression stores null for a null text.
   if (mConsoleExpression && *mConsoleExpression)
   {
      // The value shown is the one assigned: a number expression leaves the
      // run's result text empty. Emptied first, so that an expression that
      // does not compile shows nothing rather than the last value.
      Con::setVariableString("$temp", "");
      Con::evaluateFormatted("$temp = %s;", mConsoleExpression);
      // Copied at once, since other controls of this class assign to the same global "$temp". An
      // expression 1 + 2 runs as "$temp = 1 + 2;" and leaves 3 here.
      mResult = Con::getVariableString("$temp");
      mHasResult = true;
   }
   autoSize();
}

void GuiConsoleTextCtrl::autoSize()
{
   GFont *font = mFont.operator->();
   if (!mHasResult || !font || !mProfile)
      return;
   Point2I extent = mBounds.extent;
   if (mProfile->mAutoSizeWidth)
   {
      // The 4 is 2 pixels on each side, matching the inset in render: a text 60 wide makes the
      // control 64 wide.
      extent.x = font->measure(mResult.c_str()) + 4;
      if (mProfile->mAutoSizeHeight)
         extent.y = font->getHeight() + 4;
   }
   else if (mProfile->mAutoSizeHeight)
      extent.y = font->getHeight() + 4;
   else
      return;
   // This runs before every frame, so the control is resized only when the size really changes.
   if (!extent.equals(mBounds.extent))
      resize(mBounds.point, extent);
}

void GuiConsoleTextCtrl::render(Point2I offset, const RectI &updateRect)
{
   const RectI rect(offset, mBounds.extent);
   dgl::FillRect(rect, ColorI(255, 255, 255, 255));
   dgl::DrawRect(rect, ColorI(0, 0, 0, 0));
   GFont *font = mFont.operator->();
   if (mHasResult && font && mProfile)
   {
      const S32 width = font->measure(mResult.c_str());
      // In a control 100 wide, a text 40 wide starts at 2 when left aligned, at 100 - 40 - 2 = 58
      // when right aligned and at 30 when centred.
      S32 x = 2;
      if (mProfile->mAlignment == GuiControlProfile::RightJustify)
         x = mBounds.extent.x - width - 2;
      else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
         x = (mBounds.extent.x - width) / 2;
      dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      dgl::DrawString(font, Point2I(offset.x + x, offset.y), mResult.c_str(), mProfile->mFontColors, 9);
   }
   drawChildren(offset, updateRect);
}
