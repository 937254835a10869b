// The graph's plots from script and from sampled variables.
#include "gui/guiTestSupport.h"
#include "testing/printCapture.h"

#include "gui/editor/guiGraphCtrl.h"

// Feeds plots of the graph control by script and by sampled console variables, then checks the
// sample history, the scale and the errors printed for bad ids. Samples enter at index 0 and push
// older ones back, and a plot's max follows its largest sample unless matchScale raises it. No
// canvas is needed, because sampleAutoPlots takes the time as an argument and the test supplies
// the clock.
class GuiGraphCtrlTest : public GuiTest
{
};

TEST_F(GuiGraphCtrlTest, SamplesGoInFrontAndBadIdsAreErrors)
{
   defaultProfile();
   eval("new GuiGraphCtrl(Graph);");
   eval("Graph.addDatum(2, 4); Graph.addDatum(2, 7);");
   EXPECT_EQ(std::string(Con::evaluateText("return Graph.getDatum(2, 0);")), "7");
   EXPECT_EQ(std::string(Con::evaluateText("return Graph.getDatum(2, 1);")), "4");
   // Index 199 is the last of the 200 samples a plot holds, and it reads 0 until real samples
   // reach it.
   EXPECT_EQ(std::string(Con::evaluateText("return Graph.getDatum(2, 199);")), "0");
   GuiGraphCtrl *graph = find<GuiGraphCtrl>("Graph");
   EXPECT_EQ(graph->getPlot(2).data.size(), 200u);
   EXPECT_EQ(graph->getPlot(2).max, 7.0f);
   {
      PrintCapture print;
      EXPECT_EQ(std::string(Con::evaluateText("return Graph.getDatum(6, 0);")), "-1");
      EXPECT_TRUE(print.hasError("Invalid plotID."));
   }
   {
      PrintCapture print;
      EXPECT_EQ(std::string(Con::evaluateText("return Graph.getDatum(0, 200);")), "-1");
      EXPECT_TRUE(print.hasError("Invalid sample."));
   }
   eval("Graph.setGraphType(1, \"bar\"); Graph.setGraphType(3, \"Squiggle\");");
   // The type name matches without regard to case, and after an unknown name plot 3 is a Polyline.
   EXPECT_EQ(graph->getPlot(1).type, GuiGraphCtrl::Bar);
   EXPECT_EQ(graph->getPlot(3).type, GuiGraphCtrl::Polyline);
}

TEST_F(GuiGraphCtrlTest, MatchScaleTakesTheLargestAndStopsAtTheFirstBadId)
{
   defaultProfile();
   eval("new GuiGraphCtrl(Graph); Graph.addDatum(0, 9); Graph.addDatum(1, 3);");
   GuiGraphCtrl *graph = find<GuiGraphCtrl>("Graph");
   {
      PrintCapture print;
      eval("Graph.matchScale(0, 1, 9, 2);");
      EXPECT_TRUE(print.hasError("Invalid plotID."));
   }
   // The bad id 9 ends the call before any scale is changed, so plot 1 keeps its own 3.
   EXPECT_EQ(graph->getPlot(1).max, 3.0f);
   eval("Graph.matchScale(0, 1);");
   EXPECT_EQ(graph->getPlot(1).max, 9.0f);
   // Plot 2 was not in the list and still has its starting scale of 1.
   EXPECT_EQ(graph->getPlot(2).max, 1.0f);
}

TEST_F(GuiGraphCtrlTest, AnAutoPlotSamplesItsCounterEachIntervalAndResetsIt)
{
   defaultProfile();
   eval("new GuiGraphCtrl(Graph); $count = 12; Graph.addAutoPlot(4, \"$count\", 1000);");
   // Adding the plot already clears the counter from 12. The default of -1 tells a cleared
   // variable from a missing one.
   EXPECT_EQ(Con::getVariableInt("$count", -1), 0);
   GuiGraphCtrl *graph = find<GuiGraphCtrl>("Graph");
   Con::setVariableInt("$count", 5);
   graph->sampleAutoPlots(1001);
   EXPECT_EQ(graph->getDatum(4, 0), 5.0f);
   EXPECT_EQ(Con::getVariableInt("$count", -1), 0);
   Con::setVariableInt("$count", 8);
   // Only 499 ms have passed since the sample at 1001, so the 8 stays in the counter until 2002,
   // when 1001 ms have passed.
   graph->sampleAutoPlots(1500);   // not a second yet
   EXPECT_EQ(graph->getDatum(4, 0), 5.0f);
   graph->sampleAutoPlots(2002);
   EXPECT_EQ(graph->getDatum(4, 0), 8.0f);
   EXPECT_EQ(graph->getDatum(4, 1), 5.0f);
   eval("Graph.removeAutoPlot(4);");
   Con::setVariableInt("$count", 3);
   graph->sampleAutoPlots(9000);
   // Without its auto plot the 3 is never taken, however late the time.
   EXPECT_EQ(graph->getDatum(4, 0), 8.0f);
}
