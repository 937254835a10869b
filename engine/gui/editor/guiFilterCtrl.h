// GuiFilterCtrl: a curve editor. Its control values (0 bottom, 1 top) sit
// evenly across the control and are drawn with the Catmull-Rom curve through
// them; the left button picks the nearest value and drags it up and down,
// and the release runs the "Command" with $ThisControl set to the control.
//
// Invariants a caller must know:
// - When "controlPoints" differs from the number of values, the next wake
//   or frame resets the curve to a straight ramp of that many values; a
//   count below 2 or above MaxPoints is put back to the number of values
//   (with a warning) and the curve is kept.
// - A curve of one value draws at the left edge and ignores clicks.
#pragma once
#include "gui/core/guiControl.h"
#include "gui/editor/filter.h"

class GuiFilterCtrl : public GuiControl
{
   DeclareConsoleClass(GuiFilterCtrl, GuiControl);

public:
   static const S32 MaxPoints = 1024;

   GuiFilterCtrl();
   static void declareFields();

   bool onWake() override;
   void beforeRender() override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseUp(const GuiEventInfo &event) override;

   // Value i becomes i / (count - 1).
   void identity();
   // The values from script arguments; "controlPoints" follows their count.
   void set(S32 argc, const char *const *argv);
   const Filter &getFilter() const { return mFilter; }
   S32 getControlPoints() const { return mControlPoints; }

private:
   // Resets the curve when "controlPoints" has changed; true when it did.
   bool checkCount();
   // The value at the pointer's y, for the value picked by the press.
   void dragTo(const Point2I &globalPoint);

   S32 mControlPoints;
   Filter mFilter;
   S32 mCurKnot;   ///< value being dragged; -1 when none
};
