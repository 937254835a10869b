/*
 * Runs the console's documentation dumps and checks the C++-like text they print. The fixture
 * starts each dump under a print capture and hands back the printed lines as a list, which the
 * tests then search for known declarations and their neighbours. Declarations are compared as
 * whole lines, indentation included, so a change in the layout of the dump shows up here. Tests
 * that need a script function or a class without functions define it by evaluating script text
 * before the dump runs.
 */
#include "simTestFixture.h"
#include "testing/printCapture.h"

#include <algorithm>

namespace
{
   class ConsoleDocTest : public SimTest
   {
   protected:
      std::vector<std::string> dump(const char *function)
      {
         // The capture lives only for this call, so the list holds what the dump printed and
         // nothing from earlier setup.
         PrintCapture console;
         call({function});
         std::vector<std::string> lines;
         for (const PrintCapture::Line &line : console.lines)
            lines.push_back(line.text);
         return lines;
      }

      // The lines from the first one equal to start, count of them.
      static std::vector<std::string> linesFrom(const std::vector<std::string> &lines, const std::string &start,
                                                size_t count)
      {
         auto at = std::find(lines.begin(), lines.end(), start);
         if (at == lines.end())
            return {};
         return std::vector<std::string>(at, at + std::min<size_t>(count, lines.end() - at));
      }

      static std::vector<std::string> linesBefore(const std::vector<std::string> &lines, const std::string &end,
                                                  size_t count)
      {
         auto at = std::find(lines.begin(), lines.end(), end);
         if (at == lines.end() || size_t(at - lines.begin()) < count)
            return {};
         return std::vector<std::string>(at - count, at + 1);
      }
   };
}

TEST_F(ConsoleDocTest, FunctionsSplitTheirUsageIntoArgumentsAndDocumentation)
{
   const std::vector<std::string> lines = dump("dumpConsoleFunctions");
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ(lines.front(), "namespace Global {");
   EXPECT_EQ(linesBefore(lines, "   virtual bool setClipboard(string text) {}", 1),
             (std::vector<std::string>{"   /*! Set the system clipboard. */", "   virtual bool setClipboard(string text) {}"}));
   EXPECT_EQ(linesBefore(lines, "   virtual void cls() {}", 1),
             (std::vector<std::string>{"   /*! Clear the screen. */", "   virtual void cls() {}"}));
   auto echo = std::find(lines.begin(), lines.end(), "   virtual void echo(text [, ... ]) {}");
   ASSERT_NE(echo, lines.end());
   // The usage of echo holds arguments only, so no documentation line may stand above it. Stepping
   // back is valid because the list starts with the namespace line.
   EXPECT_EQ((echo - 1)->rfind("   /*!", 0), std::string::npos);
   EXPECT_EQ(lines[lines.size() - 2], "};");
}

TEST_F(ConsoleDocTest, GroupMarkersAlternateWhateverTheirNames)
{
   Con::evaluateText("function docGroupProbe() {}", false, nullptr);
   const std::vector<std::string> lines = dump("dumpConsoleFunctions");
   // The console's own group opens and closes around its functions.
   auto open = std::find(lines.begin(), lines.end(), "   /*! @name ConsoleDoc");
   ASSERT_NE(open, lines.end());
   auto close = std::find(open, lines.end(), "   /// @}");
   ASSERT_NE(close, lines.end());
   EXPECT_NE(std::find(open, close, "   virtual void dumpConsoleClasses() {}"), close);
   // Every group start is followed by its end before the next one starts.
   int depth = 0;
   for (const std::string &line : lines)
   {
      if (line.rfind("   /*! @name ", 0) == 0)
      {
         // The depth may only move between 0 and 1. A second start before an end would reach 2,
         // and an end without a start would give -1.
         EXPECT_EQ(++depth, 1) << line;
      }
      else if (line == "   /// @}")
      {
         EXPECT_EQ(--depth, 0);
      }
   }
   EXPECT_EQ(depth, 0);
   EXPECT_NE(std::find(lines.begin(), lines.end(), "   virtual Script docGroupProbe() {}"), lines.end());
}

TEST_F(ConsoleDocTest, ClassesPrintFieldsInTheirGroupsAndStubsForEmptyParents)
{
   Con::evaluateText("function DocStubParent::nothing() {}", false, nullptr);
   // A script namespace linked below a class, with no functions of its own.
   Con::evaluateText("new ScriptObject(DocStubChild) { class = DocStubChildClass; };", false, nullptr);
   const std::vector<std::string> lines = dump("dumpConsoleClasses");

   EXPECT_EQ(linesFrom(lines, "class  ConsoleLogger : public SimObject {", 2).back(), "  public:");
   auto logger = std::find(lines.begin(), lines.end(), "class  ConsoleLogger : public SimObject {");
   ASSERT_NE(logger, lines.end());
   // Starts at the class line, so a group of the same name in an earlier class is not picked up.
   auto group = std::find(logger, lines.end(), "   /*! @name Logging");
   ASSERT_NE(group, lines.end());
   EXPECT_EQ(*(group - 1), "");
   // The field's comment block is printed even with no text in it, which accounts for two of the
   // six lines.
   EXPECT_EQ(std::vector<std::string>(group, group + 6),
             (std::vector<std::string>{"   /*! @name Logging", "   @{ */", "   /*!", "    */", "   enumval level;",
                                       "   /// @}"}));
   // SimObject comes before the classes built on it.
   auto simObject = std::find(lines.begin(), lines.end(), "class  SimObject {");
   ASSERT_NE(simObject, lines.end());
   EXPECT_LT(simObject, logger);

   auto stub = std::find(lines.begin(), lines.end(), "class  DocStubChildClass : public ScriptObject {");
   ASSERT_NE(stub, lines.end());
   // The note stands directly above the class line, so the four lines before the match are
   // compared; the class itself closes two lines after it.
   EXPECT_EQ(std::vector<std::string>(stub - 4, stub), (std::vector<std::string>{
                                                           "/// Stub class",
                                                           "/// ",
                                                           "/// @note This is a stub class to ensure a proper class hierarchy. No ",
                                                           "///       information was available for this class.",
                                                        }));
   EXPECT_EQ(*(stub + 2), "};");
}
