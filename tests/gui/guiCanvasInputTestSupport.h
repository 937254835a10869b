// Test fixture for controls met as a person meets them: the drawing fixture's
// private Xvfb and window, a canvas named "Canvas" showing the "Screen"
// control, real X input (xdotool) into the window and the window's events
// handed to the canvas as the game's event loop does. SetUp of a derived
// fixture builds "Screen" by script, then calls openCanvas().
#pragma once
#include "guiRenderTestSupport.h"

#include "gui/core/guiCanvas.h"
#include "platform/gameInterface.h"

#include <chrono>
#include <thread>

// Hands the window's events to the canvas and counts them.
class CanvasInputGame : public GameInterface
{
public:
   void processInputEvent(const InputEvent *event) override
   {
      if (Canvas)
         Canvas->processInputEvent(event);
      inputs++;
   }
   void processMouseMoveEvent(const MouseMoveEvent *event) override
   {
      if (Canvas)
         Canvas->processMouseMoveEvent(event);
      moves++;
   }
   size_t inputs = 0, moves = 0;
};

class GuiCanvasInputTest : public GuiRenderTest
{
protected:
   // Makes the canvas with the pointer hidden (it still moves, nothing is
   // drawn for it) and shows "Screen" on it.
   void openCanvas()
   {
      mCanvas = new GuiCanvas;
      ASSERT_TRUE(mCanvas->registerObjectWithName("Canvas"));
      Canvas = mCanvas;
      mCanvas->showCursor(false);
      mCanvas->setContent(find<GuiControl>("Screen"));
   }

   void TearDown() override
   {
      Sim::shutdown();
      Canvas = nullptr;
      GuiRenderTest::TearDown();
   }

   void xdotool(const std::string &arguments) { ASSERT_EQ(mXvfb.run("xdotool " + arguments), 0) << arguments; }

   // Moves the pointer to window point (x, y) without waiting for the event.
   void pointTo(S32 x, S32 y)
   {
      xdotool("mousemove --window " + std::to_string(Platform::getMainWindow()) + " " + std::to_string(x) + " " +
              std::to_string(y));
   }

   // Moves the pointer and waits until the canvas has seen the move.
   void moveTo(S32 x, S32 y)
   {
      pointTo(x, y);
      pump(0, 1);
   }

   // Pumps the window until the canvas has seen the given number of input
   // events more (mouse moves count when moves is set), or a second passed.
   void pump(size_t inputs, size_t moves = 0)
   {
      const size_t wantInputs = mGame.inputs + inputs, wantMoves = mGame.moves + moves;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < end)
      {
         Platform::pumpMessages();
         mGame.processEvents();
         if (mGame.inputs >= wantInputs && mGame.moves >= wantMoves)
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
   }

   void draw()
   {
      mCanvas->renderFrame(false, false);
      readBack();
   }

   CanvasInputGame mGame;
   GuiCanvas *mCanvas = nullptr;
};
