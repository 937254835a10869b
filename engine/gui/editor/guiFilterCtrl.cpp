/*
 * Edits a curve by mouse: a press picks a value, dragTo writes the pointer's height into it, and
 * the release runs the console command. The values live in mFilter and their expected number in
 * mControlPoints, which script can also change as a field. checkCount therefore compares the two
 * on wake and before each frame. Script reads and replaces the values through the console methods
 * at the end.
 */
#include "gui/editor/guiFilterCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cmath>
#include <string>

ImplementConsoleClass(GuiFilterCtrl);

GuiFilterCtrl::GuiFilterCtrl() : mControlPoints(7), mCurKnot(-1)
{
   identity();
}

void GuiFilterCtrl::declareFields()
{
   Parent::declareFields();
   addField("controlPoints", TypeS32, FieldOffset(mControlPoints, GuiFilterCtrl));
   addField("filter", TypeF32Vector, FieldOffset(mFilter, GuiFilterCtrl));
}

void GuiFilterCtrl::identity()
{
   mFilter.clear();
   const S32 count = mControlPoints;
   // Seven points give 0, 1/6 and so on up to 1; a single point gets 0, since count - 1 would be a
   // zero divisor. Nothing is invalidated here, so a caller that needs a redraw asks for it.
   for (S32 i = 0; i < count; i++)
      mFilter.pushBack(count > 1 ? F32(i) / F32(count - 1) : 0.0f);
}

void GuiFilterCtrl::set(S32 argc, const char *const *argv)
{
   mFilter.set(argc, argv);
   // Keeping the count equal to the new size stops the next checkCount from replacing these values
   // with a ramp.
   mControlPoints = S32(mFilter.size());
   invalidate();
}

bool GuiFilterCtrl::checkCount()
{
   if (mControlPoints == S32(mFilter.size()))
      return false;
   if (mControlPoints < 2 || mControlPoints > MaxPoints)
   {
      Con::printWarning("GuiFilterCtrl: controlPoints %d is outside 2 to %d; the curve keeps its %u values.",
                        mControlPoints, MaxPoints, mFilter.size());
      // With the field put back the two counts agree again, so the warning is not repeated every
      // frame.
      mControlPoints = S32(mFilter.size());
      return false;
   }
   identity();
   return true;
}

bool GuiFilterCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   checkCount();
   return true;
}

void GuiFilterCtrl::beforeRender()
{
   if (checkCount())
      invalidate();
}

void GuiFilterCtrl::render(Point2I offset, const RectI &updateRect)
{
   const S32 width = mBounds.extent.x, height = mBounds.extent.y;
   const RectI box(offset, mBounds.extent);
   dgl::FillRect(box, ColorI(255, 255, 255, 255));
   dgl::DrawRect(box, ColorI(0, 0, 0, 255));
   const S32 innerWidth = width - 4, innerHeight = height - 4;
   const F32 ox = F32(offset.x), oy = F32(offset.y);

   glColor3f(0.9f, 0.9f, 0.9f);
   glBegin(GL_LINES);
   glVertex2f(ox + 2.0f, oy + 2.0f + F32(innerHeight));
   glVertex2f(ox + 2.0f + F32(innerWidth), oy + 2.0f);
   glEnd();

   if (innerWidth > 0)
   {
      glColor3f(0.4f, 0.4f, 0.4f);
      glBegin(GL_LINE_STRIP);
      for (S32 k = 0; k < innerWidth; k++)
      {
         const F32 value = mFilter.getValue(F32(k) / F32(innerWidth));
         glVertex2f(ox + 2.0f + F32(k), oy + 2.0f + F32(S32((1.0f - value) * F32(innerHeight))));
      }
      glEnd();
   }

   const U32 n = mFilter.size();
   // One value has no spacing: it stands at the left edge.
   const F32 spacing = n > 1 ? F32(innerWidth) / F32(n - 1) : 0.0f;
   for (U32 i = 0; i < n; i++)
   {
      const S32 x = S32(ox + spacing * F32(i));
      // A value set outside 0..1 by script is drawn at the nearer edge.
      const F32 value = mFilter[i] > 0.0f ? std::min(mFilter[i], 1.0f) : 0.0f;
      // The curve is inset by 2 pixels and this corner is not, which centres the 5-pixel square on
      // the curve: with innerHeight 60 and value 0.25 the curve lies at 47 and the square covers
      // 45 to 49.
      const S32 y = S32(oy + F32(innerHeight) - F32(innerHeight) * value);
      dgl::FillRect(RectI(x, y, 5, 5), ColorI(255, 0, 0, 255));
   }
   drawChildren(offset, updateRect);
}

void GuiFilterCtrl::dragTo(const Point2I &globalPoint)
{
   // The press may have picked nothing, and script can shorten the filter during a drag.
   if (mCurKnot < 0 || mCurKnot >= S32(mFilter.size()))
      return;
   const S32 height = mBounds.extent.y;
   const S32 y = std::min(height, std::max(toLocal(globalPoint).y, 0));
   mFilter[U32(mCurKnot)] = height > 0 ? 1.0f - F32(y) / F32(height) : 0.0f;
   invalidate();
}

void GuiFilterCtrl::onMouseDown(const GuiEventInfo &event)
{
   captureMouse();
   setFirstResponder();
   mCurKnot = -1;
   const S32 n = S32(mFilter.size());
   if (n < 2)
      return;
   // Adding half a spacing before the division rounds to the nearest value: a width of 64 with 7
   // values gives spacing 10, so x = 24 picks value 2 and x = 25 picks value 3.
   const F32 spacing = F32(mBounds.extent.x - 4) / F32(n - 1);
   const F32 x = F32(toLocal(event.mousePoint).x);
   // A click past either end (or a control too narrow to space the values)
   // takes the nearest value.
   S32 index = spacing > 0.0f ? S32((spacing / 2.0f + x) / spacing) : 0;
   mCurKnot = std::min(std::max(index, 0), n - 1);
   dragTo(event.mousePoint);
}

void GuiFilterCtrl::onMouseDragged(const GuiEventInfo &event)
{
   dragTo(event.mousePoint);
}

void GuiFilterCtrl::onMouseUp(const GuiEventInfo &)
{
   // A release without the capture ends no press made here, so it must not run the command.
   if (!hasMouseCapture())
      return;
   releaseMouse();
   mCurKnot = -1;
   if (*mConsoleCommand)
   {
      Con::setVariableInt("$ThisControl", S32(getId()));
      Con::evaluateText(mConsoleCommand, false);
   }
}

ConsoleMethod(GuiFilterCtrl, getValue, const char *, 2, 2, "Return a tuple containing all the values in the filter.")
{
   const Filter &filter = object->getFilter();
   std::string text;
   char value[32];
   for (U32 i = 0; i < filter.size(); i++)
   {
      strFormat(value, sizeof(value), "%1.5f ", F64(filter[i]));
      text += value;
   }
   // The local string dies on return, so its characters and terminator are copied to the console's
   // buffer. The text keeps a blank after its last value.
   char *buffer = Con::allocReturnBuffer(U32(text.size() + 1));
   memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

ConsoleMethod(GuiFilterCtrl, setValue, void, 3, 20,
              "(f1, f2, ...)Reset the filter to use the specified points, spread equidistantly across the domain.")
{
   // The values start at argument 2, so a call can pass 1 to 18 of them.
   object->set(argc - 2, argv + 2);
}

ConsoleMethod(GuiFilterCtrl, identity, void, 2, 2, "Reset the filtering.")
{
   object->identity();
   object->invalidate();
}
