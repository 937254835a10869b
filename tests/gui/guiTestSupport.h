// Test helpers for the control tests: the resource and texture managers over
// a temporary directory, a fresh simulation per test, script evaluation and
// bitmaps written for profiles and cursors.
#pragma once
#include "dgl/textureTestSupport.h"

#include "console/simBase.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiCursor.h"

#include <functional>
#include <string>

class GuiTest : public TextureFilesTest
{
protected:
   void SetUp() override
   {
      bitmapTest::start();
      TextureFilesTest::SetUp();
      Sim::init();
      Con::setVariableString("$GUI::fontCacheDirectory", "fonts");
   }

   void TearDown() override
   {
      Sim::shutdown();
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   static void eval(const std::string &script) { Con::evaluateText(script.c_str()); }

   template <class T>
   static T *find(const char *name)
   {
      T *object = nullptr;
      Sim::findObject(name, object);
      return object;
   }

   // An RGBA bitmap file whose pixel colours the function gives.
   static void putBitmap(const std::string &path, U32 width, U32 height, std::function<ColorI(U32, U32)> colour)
   {
      GBitmap bitmap(width, height, false, GBitmap::RGBA);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
            bitmap.setColor(x, y, colour(x, y));
      put(path, bitmapTest::writeBitmap([&](Stream &s) { return bitmap.writePNG(s); }));
   }

   static void defaultProfile()
   {
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; opaque = true;"
           " fillColor = \"10 20 30 255\"; fontColor = \"1 2 3 255\"; border = 2; mouseOverSelected = true; };");
   }
};
