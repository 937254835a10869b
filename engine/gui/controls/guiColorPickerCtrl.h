// GuiColorPickerCtrl: draws a colour gradient (a hue bar, hue with
// brightness, a blend from white and a base colour to black, an alpha ramp)
// or a flat base colour, and lets the user place a selector on it. The
// chosen colour is not computed: the control reads the pixel under the
// selector back from the frame it has just drawn into PickColor.
//
// Invariants a caller must know:
// - PickColor changes only in a render that finds a read-back pending
//   (after a selector move or updateColor); "Pallet" never reads back and
//   its value is BaseColor.
// - With ActionOnMove, each read-back runs the control's action once, after
//   the frame (posted to the simulation at the current time), never inside
//   render.
// - The selector stays inside the picking area: one pixel inside the border,
//   or the whole control in "Dropper" mode.
// - Main thread only.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiColorPickerCtrl : public GuiControl
{
   DeclareConsoleClass(GuiColorPickerCtrl, GuiControl);

public:
   enum PickMode
   {
      Pallet = 0,
      HorizColor,
      VertColor,
      HorizBrightnessColor,
      VertBrightnessColor,
      BlendColor,
      HorizAlpha,
      VertAlpha,
      Dropper,
   };

   GuiColorPickerCtrl();
   static void declareFields();

   void setSelectorPos(const Point2I &local);
   const Point2I &getSelectorPos() const { return mSelectorPos; }
   void updateColor() { mPickPending = true; }
   const ColorF &getPickColor() const { return mPickColor; }

   // GuiControl operations.
   void render(Point2I offset, const RectI &updateRect) override;
   const char *getValue() override;
   void setValue(const char *value) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;

   ColorF mPickColor;
   ColorF mBaseColor;
   S32 mDisplayMode;
   bool mActionOnMove;
   S32 mSelectorGap;

private:
   void fillCornerBlend(const RectI &box, const ColorI &topLeft, const ColorI &topRight, const ColorI &bottomRight,
                        const ColorI &bottomLeft);
   void fillBandBlend(const RectI &box, bool vertical, U32 count, const ColorI *colors);
   void drawPickLine(const RectI &box, const Point2I &selector, bool vertical);
   void readPickColor(const Point2I &offset);

   Point2I mSelectorPos;
   bool mPickPending;
   bool mMouseOver;
   bool mMouseDown;
   char mValueBuffer[256];
};
