/*
 * Keeps a number within a range, shows it as formatted text in the inherited editor and steps it
 * with two arrows or a drag. A mouse press reads the shown text back into mValue, and where it
 * lands picks the mode and the speed. While a mode other than Idle lasts, every render runs
 * stepRepeat, which gathers mSpeed in mAccumulated and moves the value by one increment for each
 * whole unit. Steps and setText both clamp the value before they show it. The release goes back to
 * Idle and runs the edit command.
 */
#include "gui/controls/guiTextEditSliderCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "math/mathTypes.h"
#include "platform/event.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ImplementConsoleClass(GuiTextEditSliderCtrl);

namespace
{
   const char *const DefaultFormat = "%3.2f";
   const F32 ClickSpeed = 0.15f;
   const int MaxFormatDigits = 2;

   F32 clampUnit(F32 value) { return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value; }

   // Text that is not a number is 0.
   F32 readNumber(const char *text)
   {
      // NaN has to become 0 here, because both comparisons in clampValue are false for it and it
      // would pass unclamped.
      const F32 value = strToFloat(text);
      return std::isnan(value) ? 0.0f : value;
   }

   bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
   bool isDigit(char c) { return c >= '0' && c <= '9'; }
   // Past at most MaxFormatDigits digits; null when there are more.
   const char *skipDigits(const char *c)
   {
      // "12f" gives a pointer to the f; "123f" meets a third digit at count 2 and gives null. No
      // digits at all is fine, since width and precision are optional.
      for (int count = 0; isDigit(*c); count++, c++)
         if (count == MaxFormatDigits)
            return nullptr;
      return c;
   }

   // strchr also finds the terminator, so without the test of c a format ending in "%" would be
   // accepted and the loop in isFloatFormat would step past its end.
   bool isFloatConversion(char c) { return c && std::strchr("fFeEgGaA", c) != nullptr; }
}

GuiTextEditSliderCtrl::GuiTextEditSliderCtrl()
   : mFormat(StringTable->insert(DefaultFormat)), mRange(0.0f, 1.0f), mIncAmount(1.0f), mValue(0.0f),
     mAccumulated(0.0f), mSpeed(0.0f), mCheckedFormat(StringTable->insert(DefaultFormat)), mMouseDownTime(0),
     mMode(Idle)
{
}

void GuiTextEditSliderCtrl::declareFields()
{
   Parent::declareFields();
   addField("format", TypeString, FieldOffset(mFormat, GuiTextEditSliderCtrl));
   addField("range", TypePoint2F, FieldOffset(mRange, GuiTextEditSliderCtrl));
   addField("increment", TypeF32, FieldOffset(mIncAmount, GuiTextEditSliderCtrl));
}

bool GuiTextEditSliderCtrl::onAdd()
{
   checkFormat();
   return Parent::onAdd();
}

void GuiTextEditSliderCtrl::onStaticModified(const char *slotName)
{
   // Only the checked copy changes here; the text takes the new format at the next showValue.
   if (slotName && !strCompareNoCase(slotName, "format"))
      checkFormat();
   Parent::onStaticModified(slotName);
}

// --- The value -------------------------------------------------------------------

bool GuiTextEditSliderCtrl::isFloatFormat(const char *format)
{
   if (!format)
      return false;
   U32 conversions = 0;
   for (const char *c = format; *c; c++)
   {
      if (*c != '%')
         continue;
      c++;
      if (*c == '%')
         continue;
      while (isFlag(*c))
         c++;
      // Width and precision of at most two digits: the shown text has 19
      // characters, and a larger one only costs time and memory to format.
      c = skipDigits(c);
      if (!c)
         return false;
      if (*c == '.')
      {
         c = skipDigits(c + 1);
         if (!c)
            return false;
      }
      // No '*', no length modifier, nothing but a float conversion.
      if (!isFloatConversion(*c))
         return false;
      conversions++;
   }
   // "%3.2f" counts 1 and passes. Plain text counts 0 and "%f %f" counts 2; both fail, because
   // showValue passes exactly one double.
   return conversions == 1;
}

void GuiTextEditSliderCtrl::checkFormat()
{
   if (isFloatFormat(mFormat))
      mCheckedFormat = mFormat;
   else
   {
      Con::printWarning("GuiTextEditSliderCtrl: format \"%s\" must hold one floating-point conversion; using \"%s\".",
                 mFormat ? mFormat : "", DefaultFormat);
      mCheckedFormat = StringTable->insert(DefaultFormat);
   }
}

void GuiTextEditSliderCtrl::clampValue()
{
   if (mValue < mRange.x)
      mValue = mRange.x;
   else if (mValue > mRange.y)
      mValue = mRange.y;
}

// Calls the parent's setText, because this class's own would call showValue again without end. It
// would also round the value: 0.126 is shown as "0.13" but stays 0.126 until the next press reads
// the text.
void GuiTextEditSliderCtrl::showValue()
{
   char text[ShownCharacters + 1];
   std::snprintf(text, sizeof(text), mCheckedFormat, double(mValue));
   Parent::setText(text);
}

// With the range 0 to 1 and the default format, "3.7" becomes the value 1 and is shown as "1.00".
void GuiTextEditSliderCtrl::setText(const char *text)
{
   mValue = readNumber(text ? text : "");
   clampValue();
   showValue();
}

// --- Mouse -----------------------------------------------------------------------

void GuiTextEditSliderCtrl::onMouseDown(const GuiEventInfo &event)
{
   // What the user typed is taken over first, so that an arrow steps from the number on screen.
   char text[GetTextBytes];
   getEditText(text, sizeof(text));
   mValue = readNumber(text);
   mMouseDownTime = Sim::getCurrentTime();
   if (!getParent())
      return;
   const Point2I origin = toGlobal(Point2I(0, 0));
   if (event.mousePoint.x <= origin.x + mBounds.extent.x - ArrowBoxWidth)
   {
      Parent::onMouseDown(event);
      return;
   }
   // The lower half steps down, the upper half up. The first step is made at once; stepRepeat adds
   // more only after RepeatDelayMs.
   if (event.mousePoint.y > origin.y + mBounds.extent.y / 2)
   {
      mMode = DownArrowHeld;
      mValue -= mIncAmount;
      mSpeed = -ClickSpeed;
   }
   else
   {
      mMode = UpArrowHeld;
      mValue += mIncAmount;
      mSpeed = ClickSpeed;
   }
   clampValue();
   showValue();
   captureMouse();
}

void GuiTextEditSliderCtrl::onMouseDragged(const GuiEventInfo &event)
{
   // A held arrow keeps its direction wherever the mouse goes.
   if (mMode == UpArrowHeld || mMode == DownArrowHeld)
      return;
   mMode = DraggingValue;
   if (!getParent())
      return;
   const F32 top = F32(toGlobal(Point2I(0, 0)).y), height = F32(mBounds.extent.y);
   const F32 y = F32(event.mousePoint.y);
   if (y < top)
   {
      // Full speed 100 pixels above the control, or at the canvas top.
      const F32 distance = top;
      if (distance <= 0.0f)
         mSpeed = 1.0f;
      else
      {
         // A control less than 100 pixels from the canvas top reaches full speed over the room it
         // has. With top at 300, y 250 gives 1 - (250 - 200) / 100 = 0.5.
         const F32 reach = std::min(distance, 100.0f);
         mSpeed = 1.0f - (y - (distance - reach)) / reach;
      }
   }
   else if (y > top + height)
   {
      const GuiCanvas *canvas = getRootCanvas();
      // Without a canvas the room comes out as 0, which means full speed downward and avoids a
      // division by zero.
      const F32 canvasHeight = canvas ? F32(canvas->getExtent().y) : top + height;
      const F32 room = canvasHeight - height - top;
      mSpeed = room <= 0.0f ? -1.0f : -(y - height - top) / std::min(room, 100.0f);
   }
   else
   {
      // Back inside the control the value stands still and the drag selects text; leaving it again
      // resumes the change.
      mMode = Idle;
      Parent::onMouseDragged(event);
   }
   mSpeed = clampUnit(mSpeed);
}

void GuiTextEditSliderCtrl::onMouseUp(const GuiEventInfo &event)
{
   mSpeed = 0.0f;
   releaseMouse();
   Parent::onMouseUp(event);
   mMode = Idle;
   // Comes last, since the command may delete the control and no member may be touched after that.
   runEditCommand();
}

// --- Frames ----------------------------------------------------------------------

void GuiTextEditSliderCtrl::updateSpeed()
{
   // The speed grows by 0.15 for each full 750 ms held: 0.15 after one, 0.9 after six, and 1 from
   // the seventh on, where 1.05 is clamped.
   const U32 elapsed = Sim::getCurrentTime() - mMouseDownTime;
   const U32 steps = elapsed / RepeatDelayMs;
   if (steps == 0)
      return;
   const F32 speed = ClickSpeed * F32(steps);
   mSpeed = clampUnit(mMode == UpArrowHeld ? speed : -speed);
}

void GuiTextEditSliderCtrl::stepRepeat()
{
   if (mMode == Idle)
      return;
   const U32 elapsed = Sim::getCurrentTime() - mMouseDownTime;
   if (elapsed <= RepeatDelayMs && mMode != DraggingValue)
      return;
   if (mMode != DraggingValue)
      updateSpeed();
   // One addition a frame: at 0.15 the seventh frame reaches 1.05, makes one step and carries 0.05
   // over. At the top speed of 1 every frame makes a step.
   mAccumulated += mSpeed;
   if (mAccumulated >= 1.0f || mAccumulated <= -1.0f)
   {
      if (mSpeed > 0.0f)
      {
         mValue += mIncAmount;
         mAccumulated -= 1.0f;
      }
      else
      {
         mValue -= mIncAmount;
         mAccumulated += 1.0f;
      }
      clampValue();
      showValue();
   }
}

void GuiTextEditSliderCtrl::render(Point2I offset, const RectI &updateRect)
{
   // Runs before the parent draws, so that this frame already shows the stepped value.
   stepRepeat();
   Parent::render(offset, updateRect);
   if (!mProfile)
      return;

   const S32 x = offset.x + mBounds.extent.x - ArrowBoxWidth;
   const S32 top = offset.y, height = mBounds.extent.y, middle = offset.y + height / 2;
   dgl::FillRectCorners(Point2I(x + 1, top + 1), Point2I(x + 13, top + height - 1), mProfile->mFillColor);
   dgl::DrawLine(Point2I(x, top), Point2I(x, top + height), mProfile->mFontColor);
   dgl::DrawLine(Point2I(x, middle), Point2I(x + ArrowBoxWidth, middle), mProfile->mFontColor);

   // A held arrow's tip moves one pixel outward, its base one pixel along.
   const ColorI black(0, 0, 0, 255);
   const bool up = mMode == UpArrowHeld, down = mMode == DownArrowHeld;
   const S32 upTip = up ? top + 1 : top + 2, upBase = up ? middle - 2 : middle - 1;
   const S32 downTip = down ? top + height - 1 : top + height - 2, downBase = down ? middle + 3 : middle + 2;
   dgl::FillTriangle(Point2I(x + 7, upTip), Point2I(x + 3, upBase), Point2I(x + 11, upBase), black);
   dgl::FillTriangle(Point2I(x + 7, downTip), Point2I(x + 3, downBase), Point2I(x + 11, downBase), black);
}
