/*
 * Plots several series of samples over each other in one control. Samples arrive through addDatum,
 * either from script or from sampleAutoPlots, which render runs to read console variables that are
 * due. Each plot keeps its newest sample first, along with the largest value seen, which sets its
 * vertical scale. beforeRender keeps frames coming while a variable is being watched, since
 * sampling happens only when the control is drawn. The plot methods index without a check, so the
 * console methods call validPlot first.
 */
#include "gui/editor/guiGraphCtrl.h"

#include "console/console.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

#include <algorithm>

ImplementConsoleClass(GuiGraphCtrl);

namespace
{
const ColorF PlotColors[GuiGraphCtrl::PlotCount] = {
   ColorF(1, 1, 1, 1), ColorF(1, 0, 0, 1), ColorF(0, 1, 0, 1),
   ColorF(0, 0, 1, 1), ColorF(0, 1, 1, 1), ColorF(0, 0, 0, 1),
};

bool validPlot(S32 plot)
{
   if (plot >= 0 && plot < GuiGraphCtrl::PlotCount)
      return true;
   Con::printError("Invalid plotID.");
   return false;
}

// A plotted height as a pixel offset: a huge sample stays far off the
// control instead of overflowing, and one that is no number sits at 0.
S32 pixelOffset(F32 value)
{
   // Only NaN differs from itself. It must be caught before the clamp, because std::max and
   // std::min would pass it through here and converting it to S32 is undefined.
   if (!(value == value))
      return 0;
   return S32(std::min(std::max(value, -1.0e6f), 1.0e6f));
}
} // namespace

GuiGraphCtrl::GuiGraphCtrl()
{
   for (S32 i = 0; i < PlotCount; i++)
   {
      mPlots[i].color = PlotColors[i];
      // Filling with zeros gives each plot SampleCount samples from the start, so getDatum can
      // serve any index below that before data arrives.
      for (S32 j = 0; j < SampleCount; j++)
         mPlots[i].data.pushBack(0.0f);
   }
}

bool GuiGraphCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   return true;
}

void GuiGraphCtrl::addDatum(S32 plot, F32 value)
{
   PlotInfo &info = mPlots[plot];
   // The newest sample takes index 0 and the oldest drops off the back, which keeps the size at
   // SampleCount. max only grows here: when a peak leaves the list, the scale stays as it was.
   info.data.pushFront(value);
   if (info.data.size() > U32(SampleCount))
      info.data.popBack();
   if (value > info.max)
      info.max = value;
   invalidate();
}

F32 GuiGraphCtrl::getDatum(S32 plot, S32 sample) const
{
   return mPlots[plot].data[U32(sample)];
}

void GuiGraphCtrl::addAutoPlot(S32 plot, const char *variable, U32 update)
{
   // The name is interned because the plot keeps the pointer after the script call's arguments are
   // gone.
   mPlots[plot].autoPlot = StringTable->insert(variable);
   mPlots[plot].autoPlotDelta = update;
   Con::setVariableString(variable, "0");
}

void GuiGraphCtrl::removeAutoPlot(S32 plot)
{
   // A null name ends the sampling; the samples already taken stay on the graph.
   mPlots[plot].autoPlot = nullptr;
}

void GuiGraphCtrl::setGraphType(S32 plot, S32 type)
{
   mPlots[plot].type = type;
   invalidate();
}

void GuiGraphCtrl::sampleAutoPlots(U32 now)
{
   for (PlotInfo &plot : mPlots)
   {
      // The comparison is strict: with a delta of 100, a sample is due once 101 ms have passed.
      // However late the frame is, one sample is added and not one for each missed interval.
      if (!plot.autoPlot || !(now - plot.autoPlotLastDisplay > plot.autoPlotDelta))
         continue;
      plot.autoPlotLastDisplay = now;
      const PlotInfo *self = &plot;
      addDatum(S32(self - mPlots), Con::getVariableFloat(plot.autoPlot, 0.0f));
      // Resetting after the read lets script add up a count between samples, so each datum covers
      // just its own interval.
      Con::setVariableString(plot.autoPlot, "0");
   }
}

void GuiGraphCtrl::beforeRender()
{
   // Auto plots need frames even when nothing else changes.
   U32 wait = 0;
   bool any = false;
   for (const PlotInfo &plot : mPlots)
      if (plot.autoPlot && (!any || plot.autoPlotDelta < wait))
      {
         wait = plot.autoPlotDelta;
         any = true;
      }
   // The shortest delta decides, and the extra 1 satisfies the strict test in sampleAutoPlots:
   // deltas of 100 and 250 ask for a frame after 101.
   if (any && Canvas)
      Canvas->requestFrame(wait + 1);
}

void GuiGraphCtrl::renderPlot(const PlotInfo &plot, Point2I offset) const
{
   const S32 width = mBounds.extent.x, height = mBounds.extent.y;
   const S32 count = S32(plot.data.size());
   const S32 shown = std::min(width, count);
   if (shown <= 0)
      return;
   // The factor 1.05 leaves headroom above the peak: with height 105 and max 100 the scale is 1,
   // so the peak stands 100 pixels up.
   const F32 scale = F32(height) / (plot.max * 1.05f);
   // With at least as many samples as pixels, each takes one column and the oldest are cut off.
   // Fewer are spread out: 100 samples over 400 pixels stand 4 apart. The newest is at the left
   // edge.
   auto column = [&](S32 j) { return offset.x + (count >= width ? j : S32(F32(width) / F32(count) * F32(j))); };
   auto row = [&](S32 j) { return offset.y + height - pixelOffset(plot.data[U32(j)] * scale); };
   const F32 bottom = F32(offset.y + height);

   glColor4f(plot.color.red, plot.color.green, plot.color.blue, plot.color.alpha);
   switch (plot.type)
   {
   case Point:
      glBegin(GL_POINTS);
      for (S32 j = 0; j < shown; j++)
         glVertex2i(column(j), row(j));
      glEnd();
      break;
   case Filled:
      glBegin(GL_QUADS);
      for (S32 j = 0; j + 1 < shown; j++)
      {
         glVertex2i(column(j), row(j));
         glVertex2i(column(j + 1), row(j + 1));
         glVertex2f(F32(column(j + 1)), bottom);
         glVertex2f(F32(column(j)), bottom);
      }
      glEnd();
      break;
   case Bar:
      glBegin(GL_QUADS);
      for (S32 j = 0; j < shown; j++)
      {
         // A bar runs from the previous sample's column to its own with a flat top, where Filled
         // slopes between neighbours. There is no column -1, so bar 0 takes the left edge.
         const S32 left = j == 0 ? offset.x : column(j - 1);
         glVertex2i(left, row(j));
         glVertex2i(column(j), row(j));
         glVertex2f(F32(column(j)), bottom);
         glVertex2f(F32(left), bottom);
      }
      glEnd();
      break;
   default:
      glBegin(GL_LINE_STRIP);
      for (S32 j = 0; j < shown; j++)
         glVertex2i(column(j), row(j));
      glEnd();
      break;
   }
}

void GuiGraphCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (mProfile && mProfile->mBorder)
      dgl::DrawRect(RectI(offset, mBounds.extent), mProfile->mBorderColor);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   dgl::FillRect(updateRect, ColorI(255, 255, 255, 128));
   glDisable(GL_BLEND);
   // Sampling comes before the plots are drawn, so new values show in this same frame.
   sampleAutoPlots(U32(Sim::getCurrentTime()));
   for (const PlotInfo &plot : mPlots)
      renderPlot(plot, offset);
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiGraphCtrl, addDatum, void, 4, 4, "(int plotID, float v)Add a data point to the given plot.")
{
   const S32 plot = strToInt(argv[2]);
   if (validPlot(plot))
      object->addDatum(plot, strToFloat(argv[3]));
}

ConsoleMethod(GuiGraphCtrl, getDatum, F32, 4, 4,
              "(int plotID, int samples)Get a data point from the plot specified, samples from the start of the graph.")
{
   const S32 plot = strToInt(argv[2]);
   const S32 sample = strToInt(argv[3]);
   if (!validPlot(plot))
      return -1.0f;
   if (sample < 0 || sample >= GuiGraphCtrl::SampleCount)
   {
      Con::printError("Invalid sample.");
      return -1.0f;
   }
   return object->getDatum(plot, sample);
}

ConsoleMethod(GuiGraphCtrl, addAutoPlot, void, 5, 5,
              "(int plotID, string variable, int update)Adds a data point with value variable, every update ms.")
{
   const S32 plot = strToInt(argv[2]);
   if (validPlot(plot))
      object->addAutoPlot(plot, argv[3], U32(strToInt(argv[4])));
}

ConsoleMethod(GuiGraphCtrl, removeAutoPlot, void, 3, 3, "(int plotID)Stops automatic pointing over set interval.")
{
   const S32 plot = strToInt(argv[2]);
   if (validPlot(plot))
      object->removeAutoPlot(plot);
}

ConsoleMethod(GuiGraphCtrl, setGraphType, void, 4, 4, "(int plotID, string graphType)Change GraphType of plot plotID.")
{
   const S32 plot = strToInt(argv[2]);
   if (!validPlot(plot))
      return;
   static const struct
   {
      const char *name;
      S32 type;
   } types[] = {{"Bar", GuiGraphCtrl::Bar}, {"Filled", GuiGraphCtrl::Filled},
                {"Point", GuiGraphCtrl::Point}, {"Polyline", GuiGraphCtrl::Polyline}};
   // Case is ignored, and a name that matches no entry leaves the type unchanged without a
   // message.
   for (const auto &entry : types)
      if (!strCompareNoCase(argv[3], entry.name))
         object->setGraphType(plot, entry.type);
}

ConsoleMethod(GuiGraphCtrl, matchScale, void, 3, 8,
              "(int plotID, int plotID, ...)Sets the scale of all specified plots to the maximum scale among them.")
{
   F32 largest = 0.0f;
   // This first pass checks every id before any scale is written, so one bad id changes nothing.
   // Plots with max 10 and 40 both end at 40. A later, larger sample raises only its own plot's
   // max, and the scales then differ until the next call.
   for (S32 i = 2; i < argc; i++)
   {
      const S32 plot = strToInt(argv[i]);
      if (!validPlot(plot))
         return;
      largest = std::max(largest, object->getPlot(plot).max);
   }
   for (S32 i = 2; i < argc; i++)
      object->getPlot(strToInt(argv[i])).max = largest;
   object->invalidate();
}
