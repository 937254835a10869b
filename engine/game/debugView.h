// DebugView: a text control of 64 lines that script fills one by one, each
// in a colour of its own, and a list of 3D lines that script adds. The
// control draws its text lines from its top, one font height apart (empty
// lines keep their place); the game view draws the world lines of every
// visible DebugView over the world it has just drawn (renderWorldLines).
//
// Invariants a caller must know:
// - A text line holds at most MaxLineLength characters; longer texts are cut.
// - Line indices outside 0..LineCount-1 change nothing.
// - Main thread only.
#pragma once
#include "gui/controls/guiTextCtrl.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"

#include <vector>

class DebugView : public GuiTextCtrl
{
   DeclareConsoleClass(DebugView, GuiTextCtrl);

public:
   enum
   {
      LineCount = 64,
      MaxLineLength = 255,
   };

   struct WorldLine
   {
      Point3F start;
      Point3F end;
      ColorF color;
   };

   DebugView();
   ~DebugView() override;
   static void declareFields() { Parent::declareFields(); }

   void render(Point2I offset, const RectI &updateRect) override;

   void addLine(const Point3F &start, const Point3F &end, const ColorF &color);
   void clearLines();
   /// Line index's text in color; null color takes the profile's font colour.
   void setLineText(S32 line, const char *text, const ColorF *color);
   /// Empties every line for a negative index, else that one.
   void clearLineText(S32 line);

   const char *getLine(S32 line) const { return mLines[line]; }
   const ColorF &getLineColor(S32 line) const { return mLineColors[line]; }
   const std::vector<WorldLine> &getWorldLines() const { return mWorldLines; }

   /// Draws the world lines of every visible DebugView, in world space with
   /// the view's camera loaded.
   static void renderWorldLines();

private:
   char mLines[LineCount][MaxLineLength + 1];
   ColorF mLineColors[LineCount];
   std::vector<WorldLine> mWorldLines;

   /// Every DebugView in existence, in order of making.
   static std::vector<DebugView *> &all();
};
