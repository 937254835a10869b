/*
 * Draws a ruler's marks, shifted by the position of the first control inside the named scroll
 * control. render looks that control up again on each call, then asks markStart about each pixel
 * along the ruler's longer side.
 */
#include "gui/editor/guiEditorRuler.h"

#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "gui/containers/guiScrollCtrl.h"

ImplementConsoleClass(GuiEditorRuler);

void GuiEditorRuler::declareFields()
{
   Parent::declareFields();
   addField("refCtrl", TypeString, FieldOffset(mRefCtrl, GuiEditorRuler));
}

S32 GuiEditorRuler::markStart(S32 v)
{
   // 300 gives 1, 40 gives 4 and 30 gives 6. Negative multiples of 10 also leave remainder 0, so
   // marks continue before the content's start.
   if (v % 10 != 0)
      return -1;
   if (v % 100 == 0)
      return 1;
   return v % 20 == 0 ? 4 : 6;
}

void GuiEditorRuler::render(Point2I offset, const RectI &updateRect)
{
   dgl::FillRect(updateRect, ColorI(255, 255, 255, 255));

   // Stays (0, 0) when no scroll control is found, so the ruler then measures from its own edge.
   Point2I origin(0, 0);
   GuiScrollCtrl *scroll = nullptr;
   if (mRefCtrl && *mRefCtrl && Sim::findObject(mRefCtrl, scroll))
      for (SimObject *object : *scroll)
         if (GuiControl *content = dynamic_cast<GuiControl *>(object))
         {
            origin = content->getPosition();
            break;
         }

   const ColorI black(0, 0, 0, 255);
   const Point2I &extent = getExtent();
   if (extent.x > extent.y && extent.x != 0)
   {
      for (S32 x = 0; x < extent.x; x++)
      {
         // With the content at x = -35, ruler pixel 5 is content coordinate 40 and gets a mark
         // from 4 to 10.
         const S32 start = markStart(x - origin.x);
         if (start >= 0)
            dgl::DrawLineXY(offset.x + x, offset.y + start, offset.x + x, offset.y + 10, black);
      }
   }
   else if (extent.y != 0)
   {
      for (S32 y = 0; y < extent.y; y++)
      {
         const S32 start = markStart(y - origin.y);
         if (start >= 0)
            dgl::DrawLineXY(offset.x + start, offset.y + y, offset.x + 10, offset.y + y, black);
      }
   }
}
