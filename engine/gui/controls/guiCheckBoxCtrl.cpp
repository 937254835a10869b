/*
 * Draws a toggle or radio button as a box image with text and adds an optional third, inactive
 * value. In three-state mode the mouse handlers skip the base versions, and onAction steps the
 * state, writes the variable, runs the command and then calls the script's onClick. Outside that
 * mode the handlers and onAction hand over to the base class unchanged.
 */
#include "gui/controls/guiCheckBoxCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformString.h"

#include <cstdlib>

ImplementConsoleClass(GuiCheckBoxCtrl);
ImplementConsoleClass(GuiRadioCtrl);

GuiCheckBoxCtrl::GuiCheckBoxCtrl() : mUseInactiveState(false), mBoxIndent(0)
{
   mBounds.extent.set(140, 30);
   mStateOn = false;
   mButtonType = ToggleButton;
}

GuiRadioCtrl::GuiRadioCtrl() { mButtonType = RadioButton; }

void GuiCheckBoxCtrl::declareFields()
{
   Parent::declareFields();
   addField("useInactiveState", TypeBool, FieldOffset(mUseInactiveState, GuiCheckBoxCtrl));
}

bool GuiCheckBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The returned count is not kept, since render checks the size of the rectangle list itself.
   mProfile->constructBitmapArray();
   return true;
}

const char *GuiCheckBoxCtrl::getValue()
{
   if (mUseInactiveState && !mActive)
      return "-1";
   return Parent::getValue();
}

void GuiCheckBoxCtrl::setStateOn(S32 state)
{
   if (!mUseInactiveState)
   {
      GuiButtonBaseCtrl::setStateOn(state != 0);
      return;
   }
   if (state < 0)
   {
      // mStateOn is not written here: the active flag alone carries the third value.
      setActive(false);
      return;
   }
   setActive(true);
   GuiButtonBaseCtrl::setStateOn(state > 0);
}

void GuiCheckBoxCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!mUseInactiveState)
   {
      Parent::onMouseDown(event);
      return;
   }
   pressWithMouse();
}

void GuiCheckBoxCtrl::onMouseUp(const GuiEventInfo &event)
{
   if (!mUseInactiveState)
   {
      Parent::onMouseUp(event);
      return;
   }
   releaseMouseAndClick();
}

void GuiCheckBoxCtrl::onAction()
{
   if (!mUseInactiveState)
   {
      Parent::onAction();
      return;
   }
   if (mButtonType == ToggleButton)
   {
      // Inactive -> on -> off -> inactive; the active flag is the third value.
      if (!mActive)
      {
         mActive = true;
         mStateOn = true;
      }
      else if (mStateOn)
         mStateOn = false;
      else
         mActive = false;
      // Off and inactive both write false, so the variable cannot tell them apart; getValue can.
      if (*mConsoleVariable)
         Con::setVariableBool(mConsoleVariable, mActive && mStateOn);
      if (*mConsoleCommand)
      {
         // The command may delete the box.
         const SimObjectId id = getId();
         Con::setVariableInt("$ThisControl", S32(id));
         Con::evaluateText(mConsoleCommand);
         if (!survived(id, this))
            return;
      }
   }
   invalidate();
   callScript("onClick");
}

void GuiCheckBoxCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const ColorI &textColor = mHighlighted ? mProfile->mFontColorHL : mProfile->mFontColor;
   // Without this the box image could take on a text tint left by something drawn earlier.
   dgl::ClearBitmapTint();
   S32 textStart = 0;
   const Vector<RectI> &rects = mProfile->mBitmapArrayRects;
   if (rects.size() >= 4)
   {
      // Pressed adds 2: off becomes 0 + 2 = 2 and on becomes 1 + 2 = 3. Inactive shares image 2
      // with off pressed.
      const S32 index = !mActive ? 2 : (mStateOn ? 1 : 0) + (mDepressed ? 2 : 0);
      // Centres the box by the first rectangle's height: a 14-pixel box in a 30-pixel control
      // starts (30 - 14) / 2 = 8 pixels down.
      const Point2I boxAt(offset.x + mBoxIndent, offset.y + (mBounds.extent.y - rects[0].extent.y) / 2);
      dgl::DrawBitmapRegion(mProfile->mTextureHandle, boxAt, rects[index]);
      textStart = rects[0].extent.x + mBoxIndent + 2;
   }
   if (*mButtonText)
   {
      dgl::SetBitmapTint(textColor.toColorF());
      renderJustifiedText(Point2I(offset.x + textStart, offset.y),
                          Point2I(mBounds.extent.x - mBounds.extent.y, mBounds.extent.y), mButtonText);
   }
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiCheckBoxCtrl, setStateOn, void, 3, 3, "(state)")
{
   S32 state;
   // The words are tested first because atoi turns "true" into 0, which would switch the box off.
   if (strCompareNoCase(argv[2], "true") == 0)
      state = 1;
   else if (strCompareNoCase(argv[2], "false") == 0)
      state = 0;
   else
      state = std::atoi(argv[2]);
   object->setStateOn(state);
}
