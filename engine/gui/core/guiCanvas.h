// The canvas: the GUI's root, which owns the window's drawing and takes the
// input that the action maps leave.
//
// There is at most one canvas, made by script ("createCanvas"); until then
// the global Canvas is null and the main loop skips every canvas step.
#pragma once
#include "platform/event.h"
#include "platform/types.h"

class GuiCanvas
{
public:
   GuiCanvas();
   virtual ~GuiCanvas();

   /// Draws a frame; preRenderOnly does the frame's preparation without
   /// drawing (frames dropped by "frameSkip").
   virtual void renderFrame(bool preRenderOnly, bool bufferSwap);
   /// True when the canvas took the event.
   virtual bool processInputEvent(const InputEvent *event);
   virtual void processMouseMoveEvent(const MouseMoveEvent *event);
   /// Marks the whole canvas for repainting on the next frame.
   virtual void resetUpdateRegions();
};

/// The canvas, or null before script makes it.
extern GuiCanvas *Canvas;
