// Test helpers for the control tests: the resource and texture managers over
// a temporary directory, a fresh simulation per test, script evaluation and
// bitmaps written for profiles and cursors; a canvas without a window driven
// by the platform's mouse events.
#pragma once
#include "dgl/textureTestSupport.h"

#include "console/simBase.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiCursor.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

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

// A canvas named "Canvas" without a window, made the global Canvas and showing
// content; nullptr if the name could not be registered. Sim::shutdown deletes
// it: closeTestCanvas does both and clears the global.
inline GuiCanvas *openTestCanvas(GuiControl *content)
{
   GuiCanvas *canvas = new GuiCanvas;
   if (!canvas->registerObjectWithName("Canvas"))
   {
      delete canvas;
      return nullptr;
   }
   Canvas = canvas;
   canvas->setContent(content);
   return canvas;
}

inline void closeTestCanvas()
{
   Sim::shutdown();
   Canvas = nullptr;
}

// A 640 x 480 control named "Root" shown on a test canvas (see
// openTestCanvas); nullptr when either could not be made. The root takes
// GuiDefaultProfile, so make that first.
inline GuiCanvas *openRootCanvas()
{
   Con::evaluateText("new GuiControl(Root) { Extent = \"640 480\"; };");
   GuiControl *root = nullptr;
   Sim::findObject("Root", root);
   return root ? openTestCanvas(root) : nullptr;
}

// The platform's pointer move to canvas point (x, y).
inline void canvasMouseMove(GuiCanvas *canvas, S32 x, S32 y)
{
   MouseMoveEvent event;
   event.xPos = x;
   event.yPos = y;
   canvas->processMouseMoveEvent(&event);
}

// The platform's left mouse button going down or up, with the modifier
// keys held.
inline void canvasLeftButton(GuiCanvas *canvas, bool down, U8 modifier = 0)
{
   InputEvent event;
   event.deviceType = MouseDeviceType;
   event.objType = ButtonObjectType;
   event.objInst = KEY_BUTTON0;
   event.action = down ? InputMake : InputBreak;
   event.fValue = down ? 1.0f : 0.0f;
   event.modifier = modifier;
   canvas->processInputEvent(&event);
}
