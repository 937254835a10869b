/*
 * Draws a colour field from OpenGL quads, lays selector lines over it and takes the picked colour
 * from the back buffer. Moving the selector only clamps its position and sets mPickPending; the
 * next render draws the field and the lines, then samples one pixel through readPickColor. With
 * mActionOnMove set, render posts a PickActionEvent instead of calling the action itself. The
 * mouse handlers move the selector, and a release runs the action or, in Dropper mode, the
 * alternate command.
 */
#include "gui/controls/guiColorPickerCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstdio>

ImplementConsoleClass(GuiColorPickerCtrl);

namespace
{
   const EnumTable::Enums PickModeEntries[] = {
      {GuiColorPickerCtrl::Pallet, "Pallet"},
      {GuiColorPickerCtrl::HorizColor, "HorizColor"},
      {GuiColorPickerCtrl::VertColor, "VertColor"},
      {GuiColorPickerCtrl::HorizBrightnessColor, "HorizBrightnessColor"},
      {GuiColorPickerCtrl::VertBrightnessColor, "VertBrightnessColor"},
      {GuiColorPickerCtrl::BlendColor, "BlendColor"},
      {GuiColorPickerCtrl::HorizAlpha, "HorizAlpha"},
      {GuiColorPickerCtrl::VertAlpha, "VertAlpha"},
      {GuiColorPickerCtrl::Dropper, "Dropper"},
   };
   // The 9 must match the number of rows above.
   const EnumTable PickModeTable(9, PickModeEntries);

   // White, white, then the seven-colour hue list (magenta to black).
   const ColorI NineColors[9] = {
      ColorI(255, 255, 255, 255), ColorI(255, 255, 255, 255), ColorI(255, 0, 255, 255),
      ColorI(0, 0, 255, 255),     ColorI(0, 255, 255, 255),   ColorI(0, 255, 0, 255),
      ColorI(255, 255, 0, 255),   ColorI(255, 0, 0, 255),     ColorI(0, 0, 0, 255),
   };
   // Points into NineColors at its third entry, so no more than 7 colours may be read through it.
   const ColorI *const SevenColors = NineColors + 2;

   const ColorI White(255, 255, 255, 255);
   const ColorI Black(0, 0, 0, 255);
   const ColorI Transparent(0, 0, 0, 0);
   const ColorI SelectorColor(255, 255, 255, 191);

   bool isSet(InternedString text) { return text && *text; }

   // The control's action, run from the event queue after the frame that
   // read the colour back (the action may delete the control: the queue
   // drops events whose destination is gone).
   class PickActionEvent : public SimEvent
   {
   public:
      void process(SimObject *object) override
      {
         // An object of another type casts to null, and the event then does nothing.
         if (GuiColorPickerCtrl *picker = dynamic_cast<GuiColorPickerCtrl *>(object))
            picker->onAction();
      }
   };

   void vertex(F32 x, F32 y, const ColorI &color)
   {
      // The colour goes first because glVertex2f stamps the current colour on the vertex. Corners
      // with different colours are what OpenGL blends into a gradient.
      glColor4ub(color.red, color.green, color.blue, color.alpha);
      glVertex2f(x, y);
   }

   void beginBlend()
   {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // With texturing left on, the quads would be mixed with whichever texture is bound instead
      // of showing their vertex colours alone.
      glDisable(GL_TEXTURE_2D);
   }

   void endBlend() { glDisable(GL_BLEND); }
}

GuiColorPickerCtrl::GuiColorPickerCtrl()
   : mPickColor(0, 0, 0, 1), mBaseColor(1, 0, 1, 1), mDisplayMode(Pallet), mActionOnMove(false), mSelectorGap(1),
     mSelectorPos(0, 0), mPickPending(false), mMouseOver(false), mMouseDown(false)
{
   mBounds.extent.set(140, 30);
   mActive = true;
   mValueBuffer[0] = 0;
}

void GuiColorPickerCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("ColorPicker");
   addField("BaseColor", TypeColorF, FieldOffset(mBaseColor, GuiColorPickerCtrl));
   addField("PickColor", TypeColorF, FieldOffset(mPickColor, GuiColorPickerCtrl));
   addField("SelectorGap", TypeS32, FieldOffset(mSelectorGap, GuiColorPickerCtrl));
   addFieldArray("DisplayMode", TypeEnum, FieldOffset(mDisplayMode, GuiColorPickerCtrl), 1, &PickModeTable);
   addField("ActionOnMove", TypeBool, FieldOffset(mActionOnMove, GuiColorPickerCtrl));
   endFieldGroup("ColorPicker");
}

//------------------------------------------------------------------------------
// Value and selector

const char *GuiColorPickerCtrl::getValue()
{
   const ColorF &color = mDisplayMode == Pallet ? mBaseColor : mPickColor;
   // The text lives in one member buffer, so a later call overwrites what an earlier pointer
   // shows. The starting base colour reads "1.000000 0.000000 1.000000 1.000000".
   std::snprintf(mValueBuffer, sizeof(mValueBuffer), "%f %f %f %f", color.red, color.green, color.blue, color.alpha);
   return mValueBuffer;
}

// The text goes to the base colour in every display mode; the picked colour is left to the
// read-back.
void GuiColorPickerCtrl::setValue(const char *value)
{
   // Components the text does not give keep their values.
   if (value)
      std::sscanf(value, "%f %f %f %f", &mBaseColor.red, &mBaseColor.green, &mBaseColor.blue, &mBaseColor.alpha);
}

// Takes a point in the control's own pixels. At the default 140 by 30 the selector is held to x 1
// to 137 and y 1 to 28, or x 0 to 139 and y 0 to 29 in Dropper mode.
void GuiColorPickerCtrl::setSelectorPos(const Point2I &local)
{
   const bool dropper = mDisplayMode == Dropper;
   const S32 border = dropper ? 0 : 1;
   const S32 limitX = dropper ? mBounds.extent.x : mBounds.extent.x - 2;
   // std::clamp requires its low bound not to exceed its high one. A control 1 pixel wide would
   // give -2 here, which max raises to the border, 1.
   const S32 right = std::max(border, limitX - 1);
   const S32 bottom = std::max(border, mBounds.extent.y - border - 1);
   mSelectorPos.set(std::clamp(local.x, border, right), std::clamp(local.y, border, bottom));
   mPickPending = true;
   invalidate();
}

//------------------------------------------------------------------------------
// Drawing

void GuiColorPickerCtrl::fillCornerBlend(const RectI &box, const ColorI &topLeft, const ColorI &topRight,
                                         const ColorI &bottomRight, const ColorI &bottomLeft)
{
   // Three stacked quads are used because the body alone reaches the pure corner colours only at
   // its very edges; the bands give each a flat row. With top 0 and height 20, the body runs from
   // 1 to 18 and the lower band from 18 to 19.
   const F32 left = F32(box.point.x), right = F32(box.point.x + box.extent.x - 1);
   const F32 top = F32(box.point.y), bottom = F32(box.point.y + box.extent.y);
   beginBlend();
   glBegin(GL_QUADS);
   // A one-pixel band in the top colours, the body, a band in the bottom colours.
   vertex(left, top, topLeft);
   vertex(right, top, topRight);
   vertex(right, top + 1, topRight);
   vertex(left, top + 1, topLeft);

   vertex(left, top + 1, topLeft);
   vertex(right, top + 1, topRight);
   vertex(right, bottom - 2, bottomRight);
   vertex(left, bottom - 2, bottomLeft);

   vertex(left, bottom - 2, bottomLeft);
   vertex(right, bottom - 2, bottomRight);
   vertex(right, bottom - 1, bottomRight);
   vertex(left, bottom - 1, bottomLeft);
   glEnd();
   endBlend();
}

void GuiColorPickerCtrl::fillBandBlend(const RectI &box, bool vertical, U32 count, const ColorI *colors)
{
   // One colour makes no band, and the step below would divide by zero.
   if (count < 2)
      return;
   const S32 bands = S32(count) - 1;
   const S32 length = vertical ? box.extent.y : box.extent.x;
   const S32 start = vertical ? box.point.y : box.point.x;
   // Integer division drops the remainder, which the last band takes up. A box 139 long with 7
   // colours gets 6 bands with a step of 138 / 6 = 23, and the last runs from 115 to 139, 24 long.
   const S32 step = (length - 1) / bands;
   const F32 acrossStart = F32(vertical ? box.point.x : box.point.y);
   const F32 acrossEnd = F32(vertical ? box.point.x + box.extent.x : box.point.y + box.extent.y);
   beginBlend();
   glBegin(GL_QUADS);
   for (S32 i = 0; i < bands; i++)
   {
      const F32 from = F32(start + i * step);
      // The last band ends at the box's far edge, never beyond it.
      const F32 to = F32(i + 1 == bands ? start + length : start + (i + 1) * step);
      // Neighbouring bands share the colour at their common edge, so the gradient has no seam.
      const ColorI &a = colors[i], &b = colors[i + 1];
      if (vertical)
      {
         vertex(acrossStart, from, a);
         vertex(acrossEnd, from, a);
         vertex(acrossEnd, to, b);
         vertex(acrossStart, to, b);
      }
      else
      {
         vertex(from, acrossStart, a);
         vertex(to, acrossStart, b);
         vertex(to, acrossEnd, b);
         vertex(from, acrossEnd, a);
      }
   }
   glEnd();
   endBlend();
}

void GuiColorPickerCtrl::drawPickLine(const RectI &box, const Point2I &selector, bool vertical)
{
   // The gap keeps the lines off the sampled pixel: they are drawn before readPickColor runs,
   // which would otherwise read the selector's own colour. With mSelectorGap 1 and the selector at
   // x 50, the horizontal line breaks between 48 and 52.
   const S32 gap = 2 * mSelectorGap;
   if (vertical)
   {
      const S32 bottom = box.point.y + box.extent.y;
      if (selector.y != box.point.y + 1)
         dgl::DrawLineXY(selector.x, box.point.y, selector.x, selector.y - gap - 1, SelectorColor);
      if (selector.y != bottom)
         dgl::DrawLineXY(selector.x, selector.y + gap, selector.x, bottom, SelectorColor);
   }
   else
   {
      const S32 right = box.point.x + box.extent.x;
      if (selector.x != box.point.x)
         dgl::DrawLineXY(box.point.x, selector.y - 1, selector.x - gap, selector.y - 1, SelectorColor);
      if (selector.x != right)
         dgl::DrawLineXY(selector.x + gap, selector.y - 1, right, selector.y - 1, SelectorColor);
   }
}

// Samples the back buffer, so it must run within render, once the field is drawn and before
// anything else can cover the pixel.
void GuiColorPickerCtrl::readPickColor(const Point2I &offset)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!canvas)
      return;
   const S32 x = offset.x + mSelectorPos.x + 1;
   // OpenGL counts rows from the bottom, the GUI from the top. On a canvas 600 high, a control at
   // y 100 with its selector at y 20 gives row 600 - 100 - 20 - 1 = 479.
   const S32 y = canvas->getExtent().y - offset.y - mSelectorPos.y - 1;
   // Starts from the present colour, so a glReadPixels that fails and writes nothing leaves
   // mPickColor as it was.
   F32 rgba[4] = {mPickColor.red, mPickColor.green, mPickColor.blue, mPickColor.alpha};
   glReadBuffer(GL_BACK);
   glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
   mPickColor.set(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void GuiColorPickerCtrl::render(Point2I offset, const RectI &updateRect)
{
   const RectI bounds(offset, mBounds.extent);
   if (mProfile && mProfile->mBorder)
      dgl::DrawRect(bounds, mProfile->mBorderColor);
   const RectI box(offset.x + 1, offset.y + 1, mBounds.extent.x - 1, mBounds.extent.y - 1);
   // The x is the column readPickColor samples, but the sampled row is selector.y - 1, the row on
   // which drawPickLine puts its horizontal line. Change these offsets together.
   const Point2I selector(offset.x + mSelectorPos.x + 1, offset.y + mSelectorPos.y + 1);

   switch (mDisplayMode)
   {
   case Pallet:
      dgl::FillRect(box, mBaseColor.toColorI());
      break;
   case HorizColor:
      fillBandBlend(box, false, 7, SevenColors);
      drawPickLine(box, selector, true);
      break;
   case VertColor:
      fillBandBlend(box, true, 7, SevenColors);
      drawPickLine(box, selector, false);
      break;
   case HorizBrightnessColor:
   {
      fillBandBlend(box, false, 9, NineColors);
      // The overlay darkens the hues downward. It starts one row lower, so the top row keeps its
      // full colours.
      const RectI shade(box.point.x, box.point.y + 1, box.extent.x, box.extent.y - 2);
      fillCornerBlend(shade, Transparent, Transparent, Black, Black);
      // The blend stops one row above the lower edge of the shade, so the last two rows are filled
      // to end in solid black.
      dgl::FillRect(RectI(shade.point.x, shade.point.y + shade.extent.y - 2, shade.extent.x, 2), Black);
      drawPickLine(box, selector, false);
      drawPickLine(box, selector, true);
      break;
   }
   case VertBrightnessColor:
      fillBandBlend(box, true, 9, NineColors);
      // The hues run downward in this mode, so the darkening goes from left to right.
      fillCornerBlend(box, Transparent, Black, Black, Transparent);
      drawPickLine(box, selector, false);
      drawPickLine(box, selector, true);
      break;
   case BlendColor:
      // White fades into the base colour along the top, and both fall to black at the bottom.
      fillCornerBlend(box, White, mBaseColor.toColorI(), Black, Black);
      drawPickLine(box, selector, false);
      drawPickLine(box, selector, true);
      break;
   case HorizAlpha:
      // The ramp is made of opaque greys, so the position shows in the red, green and blue read
      // back and not in the alpha of the corners.
      fillCornerBlend(box, Black, White, White, Black);
      drawPickLine(box, selector, true);
      break;
   case VertAlpha:
      fillCornerBlend(box, Black, Black, White, White);
      drawPickLine(box, selector, false);
      break;
   // Dropper draws no field of its own, so the sample is what the frame already holds at that
   // spot.
   default:
      break;
   }

   // Comes before drawChildren, as a child could cover the sampled pixel. The flag is cleared in
   // Pallet mode too, so that a request made there does not fire after a later change of mode.
   if (mPickPending)
   {
      mPickPending = false;
      if (mDisplayMode != Pallet)
      {
         readPickColor(offset);
         if (mActionOnMove)
            Sim::postEvent(this, new PickActionEvent, Sim::getCurrentTime());
      }
   }
   drawChildren(offset, updateRect);
}

//------------------------------------------------------------------------------
// Mouse

void GuiColorPickerCtrl::onMouseDown(const GuiEventInfo &event)
{
   // Dropper follows the pointer without a press, so mMouseDown is not set in that mode.
   if (!mActive || mDisplayMode == Dropper)
      return;
   // The capture is given back by releaseMouse in onMouseUp.
   captureMouseFor(this);
   if (mProfile && mProfile->mCanKeyFocus)
      setFirstResponder();
   if (mDisplayMode != Pallet)
      setSelectorPos(toLocal(event.mousePoint));
   mMouseDown = true;
}

void GuiColorPickerCtrl::onMouseDragged(const GuiEventInfo &event)
{
   if (!mActive)
      return;
   if ((mMouseDown || mDisplayMode == Dropper) && mDisplayMode != Pallet)
      setSelectorPos(toLocal(event.mousePoint));
   // With mActionOnMove the read-back already triggers the action for each move, so the alternate
   // command runs only without it.
   if (!mActionOnMove && isSet(mAltConsoleCommand))
      Con::evaluateText(mAltConsoleCommand);
}

void GuiColorPickerCtrl::onMouseMove(const GuiEventInfo &event)
{
   if (mActive && mDisplayMode == Dropper)
      setSelectorPos(toLocal(event.mousePoint));
}

void GuiColorPickerCtrl::onMouseUp(const GuiEventInfo &)
{
   if (!mActive)
      return;
   // Taken before any script runs, because a deleted control could no longer be asked for its id.
   const SimObjectId self = getId();
   if (mMouseDown && mDisplayMode != Dropper)
   {
      // Cleared before the action, since the member must not be written once the action may have
      // deleted the control.
      mMouseDown = false;
      onAction();
   }
   else if (mDisplayMode == Dropper && isSet(mAltConsoleCommand))
      Con::evaluateText(mAltConsoleCommand);
   // The command may have deleted the control.
   if (dynamic_cast<GuiColorPickerCtrl *>(Sim::findObject(self)) == this)
      releaseMouse();
}

void GuiColorPickerCtrl::onMouseEnter(const GuiEventInfo &) { mMouseOver = true; }

void GuiColorPickerCtrl::onMouseLeave(const GuiEventInfo &) { mMouseOver = false; }

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiColorPickerCtrl, getSelectorPos, const char *, 2, 2, "Gets the current position of the selector")
{
   // Two S32 values need at most 11 characters each, so with the space and the terminator 24 bytes
   // are enough.
   char *text = Con::allocReturnBuffer(32);
   std::snprintf(text, 32, "%d %d", object->getSelectorPos().x, object->getSelectorPos().y);
   return text;
}

ConsoleMethod(GuiColorPickerCtrl, setSelectorPos, void, 3, 3, "Sets the current position of the selector")
{
   // Numbers absent from the text stay 0 and are then clamped, so outside Dropper mode an empty
   // text puts the selector at 1 1.
   Point2I point(0, 0);
   std::sscanf(argv[2], "%d %d", &point.x, &point.y);
   object->setSelectorPos(point);
}

ConsoleMethod(GuiColorPickerCtrl, updateColor, void, 2, 2, "Forces update of pick color") { object->updateColor(); }
