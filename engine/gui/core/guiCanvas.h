// The canvas: the GUI's root control, bound to the main window. Its children
// are layers: the first is the content (the current screen), the others are
// dialogs above it, kept in order of their layer numbers. The canvas turns
// platform input into control events (keyboard focus, accelerators, Tab,
// the GUI cursor, the control under the mouse, capture, click counts) and
// draws one frame per time event: layers, tooltip, cursor, buffer swap.
//
// Invariants a caller must know:
// - There is at most one canvas, made by script ("createCanvas") and named
//   "Canvas"; until then the global Canvas is null and the main loop skips
//   every canvas step. Deleting the canvas clears the global.
// - Frames on demand: the main loop draws a frame only when something
//   changed (input, script that ran, a control's update region, a resize)
//   or an animating control asked for one, at most "$pref::Video::maxFrameRate"
//   frames a second (0: no cap); an unchanged screen is not drawn again.
// - The canvas is awake from construction: a control added to it wakes at
//   once and one removed sleeps. Popped dialogs and replaced content go back
//   to "GuiGroup"; they are not deleted.
// - The controls the canvas follows (mouse lock, the control under the
//   mouse, the hover control, cursors, accelerators) are held so that one
//   deleted or put to sleep by script is never called or drawn again.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiCursor.h"
#include "math/mathBits.h"
#include "platform/event.h"
#include "platform/types.h"

class GuiCanvas : public GuiControl
{
   DeclareConsoleClass(GuiCanvas, GuiControl);

public:
   GuiCanvas();
   ~GuiCanvas() override;
   static void declareFields();

   void setFirstResponder(GuiControl *firstResponder) override;
   using GuiControl::setFirstResponder;

   // The operations the canvas adds, in order.
   virtual void findMouseControl(const GuiEventInfo &event);
   virtual void refreshMouseControl();
   /// Draws a frame; preRenderOnly does the frame's preparation without
   /// drawing (frames dropped by "frameSkip").
   virtual void renderFrame(bool preRenderOnly, bool bufferSwap);
   /// The main loop's question before a frame: true when one is due. When
   /// none is wanted yet, the frame's preparation runs first, since that is
   /// where controls notice a change (a bound variable, a running fade).
   /// Times are the virtual clock's milliseconds, so a journal replays the
   /// same frames.
   bool prepareFrame(U32 now);
   /// Something the screen shows changed: the next frame is due.
   void markChanged() { mChanged = true; }
   /// An animating control asks for a frame in delayMs milliseconds (the
   /// earliest request wins; a frame drawn meanwhile takes the request).
   void requestFrame(U32 delayMs = 0);
   bool isFrameDue(U32 now) const;
   /// Milliseconds from now until a frame is due, or longest when none is.
   U32 getFrameWait(U32 now, U32 longest) const;
   virtual void repaint();
   virtual void addUpdateRegion(Point2I position, Point2I extent);
   /// Marks the whole canvas for repainting on the next frame.
   virtual void resetUpdateRegions();
   virtual void buildUpdateUnion(RectI *updateUnion);
   virtual void swapBuffers();
   virtual void setContent(GuiControl *control);
   virtual GuiControl *getContent();
   virtual void pushDialog(GuiControl *control, S32 layer = 0);
   virtual void popDialog(GuiControl *control = nullptr);
   virtual void popLayer(S32 layer = 0);
   virtual void setRenderFront(bool front) { mRenderFront = front; }
   virtual void setCursor(GuiCursor *cursor) { mDefaultCursor = cursor; }
   virtual bool isCursorON() { return mCursorEnabled; }
   virtual void setCursorON(bool on);
   virtual void setCursorPos(const Point2I &point);
   virtual Point2I getCursorPos() { return Point2I(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y)); }
   virtual void showCursor(bool show) { mShowCursor = show; }
   virtual bool isCursorShown() { return mShowCursor; }
   /// True when the canvas took the event.
   virtual bool processInputEvent(const InputEvent *event);
   virtual void processMouseMoveEvent(const MouseMoveEvent *event);
   virtual void mouseLock(GuiControl *lockingControl);
   virtual void mouseUnlock(GuiControl *lockingControl);
   virtual GuiControl *getMouseControl() { return mMouseControl; }
   virtual GuiControl *getMouseLockedControl() { return mMouseCapturedControl; }
   virtual bool mouseButtonDown() { return mLeftMouseDown; }
   virtual bool mouseRightButtonDown() { return mRightMouseDown; }
   virtual void checkLockMouseMove(const GuiEventInfo &event);
   virtual void rootMouseUp(const GuiEventInfo &event);
   virtual void rootMouseDown(const GuiEventInfo &event);
   virtual void rootMouseMove(const GuiEventInfo &event);
   virtual void rootMouseDragged(const GuiEventInfo &event);
   virtual void rootRightMouseDown(const GuiEventInfo &event);
   virtual void rootRightMouseUp(const GuiEventInfo &event);
   virtual void rootRightMouseDragged(const GuiEventInfo &event);
   virtual void rootMiddleMouseDown(const GuiEventInfo &event);
   virtual void rootMiddleMouseUp(const GuiEventInfo &event);
   virtual void rootMiddleMouseDragged(const GuiEventInfo &event);
   virtual void rootMouseWheelUp(const GuiEventInfo &event);
   virtual void rootMouseWheelDown(const GuiEventInfo &event);
   virtual bool tabNext();
   virtual bool tabPrev();
   /// Registers a key for a control (nothing for key code 0 or no control);
   /// the control's acceleratorKeyPress and acceleratorKeyRelease get index.
   virtual void addAcceleratorKey(GuiControl *control, U32 index, U32 keyCode, U32 modifiers);

   /// Layers fill the window: the canvas and every child take its client size.
   void maintainSizing();
   GuiCursor *getDefaultCursor() const { return mDefaultCursor; }
   const GuiEventInfo &getLastEvent() const { return mLastEvent; }
   U32 getAcceleratorCount() const { return mAcceleratorMap.size(); }
   /// The mouse axes and platform moves scale by this (1: one pixel each).
   void setPixelScale(F32 scale) { mPixelScale = scale; }

   /// Click counts: two left presses at most this far apart (virtual
   /// milliseconds) count as a double click; right and middle use the
   /// shorter gap.
   static const U32 LeftClickGap = 500;
   static const U32 OtherClickGap = 50;

private:
   /// A registered key. The control is kept by id: an entry whose control
   /// is gone or asleep is passed over.
   struct AcceleratorKey
   {
      SimObjectId controlId;
      U32 index;
      U32 keyCode;
      U32 modifiers;
   };

   void rebuildAccelerators(bool downToModal);
   GuiControl *findAccelerator(U32 keyCode, U32 modifiers, U32 &index);
   U8 countClick(U32 button);
   void moveCursorEvent();
   void drawTooltipAndCursor(const RectI &updateUnion, GuiCursor *cursor, bool show);
   /// The shortest time between two frames, from the frame-rate cap.
   static U32 frameInterval();
   /// Whether a change or a request that has come due waits for a frame
   /// (the cap aside).
   bool isFrameWanted(U32 now) const;

   RectI mOldUpdateRects[2];
   RectI mCurUpdateRect;
   F32 mPixelScale;
   bool mCursorEnabled;
   bool mShowCursor;
   bool mRenderFront;
   Point2F mCursorPt;
   Point2I mLastCursorPt;
   SimObjectRef<GuiCursor> mDefaultCursor;
   SimObjectRef<GuiCursor> mLastCursor;
   bool mLastCursorEnabled;
   SimObjectRef<GuiControl> mMouseCapturedControl;
   SimObjectRef<GuiControl> mMouseControl;
   bool mLeftMouseDown;
   bool mRightMouseDown;
   bool mMiddleMouseDown;
   GuiEventInfo mLastEvent;
   U8 mLastMouseClickCount;
   U32 mLastMouseDownTime;
   bool mLeftMouseLast;
   Vector<AcceleratorKey> mAcceleratorMap;
   SimObjectRef<GuiControl> mHoverControl;
   U32 mHoverStart;
   Point2I mHoverPosition;
   bool mHoverShown;
   U32 mHoverLeftTime;
   bool mChanged;           ///< the next frame is due
   bool mDrawing;           ///< a frame is being drawn: its own updates change nothing
   bool mFrameRequested;
   U32 mFrameRequestAt;     ///< when the requested frame is due
   U32 mLastFrameAt;        ///< when the last frame was drawn

public:
   /// "$pref::Video::maxFrameRate": frames a second at most (0: no cap).
   static S32 smMaxFrameRate;
};

/// The canvas, or null before script makes it.
extern GuiCanvas *Canvas;

/// Takes the one game window a display allows ("CrelixTest" guard): false
/// when another copy holds it, after saying so on the console and on
/// standard error and making the program's exit code 1 (a start refused its
/// window has failed, whatever the script does next).
bool claimGameWindow();
