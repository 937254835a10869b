// GuiGraphCtrl: a scrolling plot of six sample series (plots 0 to 5), each
// drawn as points, a polyline, a filled area or bars in its own colour.
// Samples come from script (addDatum) or from a console variable that the
// control reads and resets every interval (addAutoPlot), so a counter that
// script increments shows as counts per interval.
//
// Invariants a caller must know:
// - A plot always holds SampleCount samples, newest first.
// - A plot's maximum only grows, except through matchScale.
// - Auto plots are sampled while the control draws; it asks the canvas for
//   a frame each interval while any is set.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiGraphCtrl : public GuiControl
{
   DeclareConsoleClass(GuiGraphCtrl, GuiControl);

public:
   static const S32 PlotCount = 6;
   static const S32 SampleCount = 200;

   enum GraphType
   {
      Point,
      Polyline,
      Filled,
      Bar,
   };

   struct PlotInfo
   {
      InternedString autoPlot = nullptr;   ///< console variable sampled, or none
      U32 autoPlotDelta = 0;               ///< ms between automatic samples
      U32 autoPlotLastDisplay = 0;         ///< simulation time of the last one
      ColorF color;
      Vector<F32> data;                    ///< newest first
      F32 max = 1.0f;
      S32 type = Polyline;
   };

   GuiGraphCtrl();
   static void declareFields() { Parent::declareFields(); }

   bool onWake() override;
   void beforeRender() override;
   void render(Point2I offset, const RectI &updateRect) override;

   void addDatum(S32 plot, F32 value);
   F32 getDatum(S32 plot, S32 sample) const;
   void addAutoPlot(S32 plot, const char *variable, U32 update);
   void removeAutoPlot(S32 plot);
   void setGraphType(S32 plot, S32 type);
   const PlotInfo &getPlot(S32 plot) const { return mPlots[plot]; }
   PlotInfo &getPlot(S32 plot) { return mPlots[plot]; }

   // Reads due auto plots at the simulation time now.
   void sampleAutoPlots(U32 now);

private:
   void renderPlot(const PlotInfo &plot, Point2I offset) const;

   PlotInfo mPlots[PlotCount];
};
