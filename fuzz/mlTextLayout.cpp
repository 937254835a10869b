// Fuzzes the rich text control with CrelixML from outside: the markup is laid
// out at a width the input picks, points are mapped to text positions and
// runs, the caret is placed and the markup is stripped.
//
// Input: two bytes of width (little-endian, 0..1023), then the markup.
// Bitmap tags may name "fuzzpic" (16 x 24) and "fuzzwide" (600 x 4), which
// exist in memory.
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "fuzzGui.h"
#include "gui/controls/guiMLTextCtrl.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
   GuiMLTextCtrl *control = nullptr;
   U32 inputs = 0;

   void registerBitmap(const char *name, U32 width, U32 height)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, GBitmap::RGBA);
      static TextureRef kept[2];
      static U32 count = 0;
      kept[count++ % 2] = TextureRef(name, bitmap, TextureKind::OneLevel, false);
   }

   void start()
   {
      FuzzGui::start();
      registerBitmap("fuzzpic", 16, 24);
      registerBitmap("fuzzwide", 600, 4);
   }

   // A fresh control now and then, so the font and bitmap caches (bounded per
   // control) see new names too.
   GuiMLTextCtrl *freshControl()
   {
      if (control && inputs % 128 == 0)
      {
         control->deleteObject();
         control = nullptr;
         ResourceManager->purge();   // the fonts it no longer holds
      }
      if (!control)
      {
         control = new GuiMLTextCtrl;
         control->registerObject();
         control->setProfile(dynamic_cast<GuiControlProfile *>(Sim::findObject("GuiDefaultProfile")));
      }
      return control;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (!control)
      start();
   if (size < 2)
      return 0;
   inputs++;
   GuiMLTextCtrl *ml = freshControl();
   const S32 width = S32((data[0] | data[1] << 8) & 1023);
   ml->resize(Point2I(0, 0), Point2I(width, 16));
   const std::string markup(reinterpret_cast<const char *>(data + 2), size - 2);
   ml->setText(markup.c_str(), U32(markup.size()));
   ml->reflow();

   S32 sum = 0;
   const S32 height = ml->getExtent().y;
   for (S32 y : {-3, 0, 5, height / 2, height - 1, height + 7})
      for (S32 x : {-40, 0, 3, width / 3, width - 1, width + 50})
      {
         sum += ml->positionAt(Point2I(x, y));
         sum += ml->findRunAt(Point2I(x, y)) ? 1 : 0;
      }
   for (S32 position : {-1, 0, 1, S32(ml->getTextLength() / 2), S32(ml->getTextLength()) + 3})
   {
      ml->setCursorPosition(position);
      Point2I top, bottom;
      ml->caretPosition(top, bottom);
      sum += top.x + bottom.y;
   }
   char stripped[GuiMLTextCtrl::StripBytes + 1];
   GuiMLTextCtrl::stripControlChars(markup.c_str(), stripped);
   volatile S32 keep = sum + stripped[0];
   (void)keep;
   return 0;
}
