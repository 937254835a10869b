// GuiTextEditSliderCtrl: a number field. A single-line editor holding a value
// within "range", shown through "format", with a 14-pixel box of up and down
// arrows at its right edge: a click steps by "increment", holding repeats
// ever faster, and dragging above or below the control changes the value at
// a speed that grows with the distance.
//
// Invariants a caller must know:
// - Typed text becomes the value only at the next mouse press; the shown text
//   is made again from the value at every step.
// - "format" is used only when it holds exactly one floating-point conversion
//   (with flags, and a width and precision of at most two digits) and nothing
//   else but plain text and "%%"; any other format is replaced by "%3.2f"
//   with a console warning, so a script's format can never read a missing
//   argument or take long to format.
// - The edit command runs when the mouse button is released.
#pragma once
#include "gui/controls/guiTextEditCtrl.h"
#include "math/mathPoint.h"

class GuiTextEditSliderCtrl : public GuiTextEditCtrl
{
   DeclareConsoleClass(GuiTextEditSliderCtrl, GuiTextEditCtrl);

public:
   enum
   {
      ArrowBoxWidth = 14,
      /// Characters of the shown value, terminator not counted.
      ShownCharacters = 19,
      /// Holding an arrow repeats only after this long.
      RepeatDelayMs = 750,
   };

   enum Mode
   {
      Idle = 0,
      DraggingValue = 1,
      UpArrowHeld = 2,
      DownArrowHeld = 3,
   };

   GuiTextEditSliderCtrl();
   static void declareFields();

   bool onAdd() override;
   void onStaticModified(const char *slotName) override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   using GuiTextEditCtrl::setText;
   void setText(const char *text) override;

   /// The repeat of a held arrow or a drag, done at the start of every frame.
   void stepRepeat();
   void clampValue();
   void showValue();

   F32 getValueNumber() const { return mValue; }
   Mode getMode() const { return mMode; }
   F32 getSpeed() const { return mSpeed; }
   const char *getCheckedFormat() const { return mCheckedFormat; }

   /// True when format holds exactly one floating-point conversion (width
   /// and precision of at most two digits) and otherwise only plain text and
   /// "%%".
   static bool isFloatFormat(const char *format);

private:
   void checkFormat();
   void updateSpeed();

   InternedString mFormat;
   Point2F mRange;
   F32 mIncAmount;

   F32 mValue;
   F32 mAccumulated;
   F32 mSpeed;
   InternedString mCheckedFormat;
   U32 mMouseDownTime;
   Mode mMode;
};
