/*
 * Collects text lines and 3D lines per view and draws them in two separate passes. Script methods
 * parse their string arguments and hand them to the object's setters; render draws one view's
 * text, and the static renderWorldLines draws the 3D lines of all visible views. That second pass
 * has no object of its own, so it walks the list from all(), which the constructor and destructor
 * keep up to date.
 */
#include "game/debugView.h"

#include "console/console.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "platform/platformGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ImplementConsoleClass(DebugView);

namespace
{
   /// Three numbers ("%g %g %g"), or false.
   bool scanTriple(const char *text, F32 &a, F32 &b, F32 &c)
   {
      // Text after the third number is ignored, and a failed scan may already have changed a or b.
      return std::sscanf(text, "%g %g %g", &a, &b, &c) == 3;
   }
}

std::vector<DebugView *> &DebugView::all()
{
   // Built at the first call, so the list exists before a view adds itself to it.
   static std::vector<DebugView *> views;
   return views;
}

DebugView::DebugView()
{
   for (S32 i = 0; i < LineCount; i++)
   {
      // A first character of zero marks a line as empty, and render skips it by that test.
      mLines[i][0] = 0;
      mLineColors[i] = ColorF(1, 1, 1, 1);
   }
   all().push_back(this);
}

DebugView::~DebugView()
{
   // renderWorldLines goes through these pointers, so a destroyed view must not stay in the list.
   std::vector<DebugView *> &views = all();
   views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void DebugView::addLine(const Point3F &start, const Point3F &end, const ColorF &color)
{
   mWorldLines.push_back({start, end, color});
}

void DebugView::clearLines() { mWorldLines.clear(); }

void DebugView::setLineText(S32 line, const char *text, const ColorF *color)
{
   if (line < 0 || line >= LineCount)
      return;
   // strncpy writes no end mark when text fills all 255 characters, so the next line sets it: of
   // 300 characters the first 255 stay.
   std::strncpy(mLines[line], text, MaxLineLength);
   mLines[line][MaxLineLength] = 0;
   // With neither a colour nor a profile the line keeps the colour it had.
   if (color)
      mLineColors[line] = *color;
   else if (mProfile)
      mLineColors[line] = mProfile->mFontColor.toColorF();
   invalidate();
}

void DebugView::clearLineText(S32 line)
{
   // Only the upper bound is tested, since a negative line means all: -1 empties all 64, 3 just
   // that one, 64 none. Colours are left alone.
   if (line >= LineCount)
      return;
   for (S32 i = 0; i < LineCount; i++)
      if (line < 0 || i == line)
         mLines[i][0] = 0;
   invalidate();
}

void DebugView::render(Point2I offset, const RectI &updateRect)
{
   if (mProfile && mProfile->mFont)
   {
      GFont *font = mProfile->mFont.operator->();
      Point2I at = offset;
      for (S32 i = 0; i < LineCount; i++, at.y += font->getHeight())
      {
         if (!mLines[i][0])
            continue;
         dgl::SetBitmapTint(mLineColors[i]);
         dgl::DrawString(font, at, mLines[i]);
      }
      dgl::ClearBitmapTint();
   }
   drawChildren(offset, updateRect);
}

void DebugView::renderWorldLines()
{
   // Looked up first, so that GL state stays untouched when there is nothing to draw.
   bool any = false;
   for (DebugView *view : all())
      any = any || (view->mVisible && !view->mWorldLines.empty());
   if (!any)
      return;
   glDisable(GL_TEXTURE_2D);
   glBegin(GL_LINES);
   for (DebugView *view : all())
   {
      if (!view->mVisible)
         continue;
      for (const WorldLine &line : view->mWorldLines)
      {
         glColor4f(line.color.red, line.color.green, line.color.blue, line.color.alpha);
         glVertex3f(line.start.x, line.start.y, line.start.z);
         glVertex3f(line.end.x, line.end.y, line.end.z);
      }
   }
   glEnd();
}

ConsoleMethod(DebugView, addLine, void, 5, 5,
              "( Point3F start, Point3F end, Color3F color)Cause a line to be drawn persistently by the DebugView.")
{
   Point3F start, end;
   // Script gives three components, so alpha stays 1.
   ColorF color(0, 0, 0, 1);
   if (!scanTriple(argv[2], start.x, start.y, start.z))
   {
      Con::printNormal("%s() - invalid start point.", argv[0]);
      return;
   }
   if (!scanTriple(argv[3], end.x, end.y, end.z))
   {
      Con::printNormal("%s() - invalid end point.", argv[0]);
      return;
   }
   if (!scanTriple(argv[4], color.red, color.green, color.blue))
   {
      Con::printNormal("%s() - invalid color.", argv[0]);
      return;
   }
   object->addLine(start, end, color);
}

ConsoleMethod(DebugView, clearLines, void, 2, 2, "()Clear all lines added by addLine.")
{
   object->clearLines();
}

ConsoleMethod(DebugView, setText, void, 4, 5,
              "(int line, string text, Color3F color=NULL)Set one of the lines in the DebugView to contain the "
              "specified text at the specified color.")
{
   ColorF color(0, 0, 0, 1);
   // A colour that does not scan counts as not given, and the line takes the profile's font
   // colour.
   const bool given = argc == 5 && scanTriple(argv[4], color.red, color.green, color.blue);
   object->setLineText(S32(std::strtol(argv[2], nullptr, 10)), argv[3], given ? &color : nullptr);
}

ConsoleMethod(DebugView, clearText, void, 2, 3,
              "(int line=-1)Clears all lines, or if a line is specified, that specific line.")
{
   object->clearLineText(argc == 3 ? S32(std::strtol(argv[2], nullptr, 10)) : -1);
}
