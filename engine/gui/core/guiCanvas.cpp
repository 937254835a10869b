/*
 * Routes mouse and keyboard input to the controls stacked on the window, manages that stack, and
 * draws it. Mouse events go to the control holding the mouse lock or else to one found by hit
 * testing; keys go to the first responder, then tabbing, then accelerators. The set's first member
 * is the content and its last the top dialog, and setContent, pushDialog and popDialog refresh
 * focus, accelerators and the control under the mouse. Frames are drawn on demand: changes and
 * timed requests make one wanted, and a rate cap decides when it is due. Handlers may delete
 * controls, so references are tested again after calls.
 */
#include "gui/core/guiCanvas.h"

#include <algorithm>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "math/mathBits.h"
#include "platform/keyCodes.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformTime.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platform/profiler.h"

#include <cstdio>
#include <cstdlib>

ImplementConsoleClass(GuiCanvas);

// Null until createCanvas has registered the canvas, and null again once that canvas is destroyed.
GuiCanvas *Canvas = nullptr;

namespace
{
   enum : U16
   {
      // The axes are compared with an event's objType, the buttons with its objInst.
      XAxis = 0x20B,
      YAxis = 0x20C,
      ZAxis = 0x20D,
      LeftButton = 0x100,
      RightButton = 0x101,
      MiddleButton = 0x102,
   };

   const U8 ShiftBits = ModifierLeftShift | ModifierRightShift;
   const U8 CtrlBits = ModifierLeftCtrl | ModifierRightCtrl;
   const U8 AltBits = ModifierLeftAlt | ModifierRightAlt;

   /// Shift, ctrl and alt on either side stand for both sides (as the
   /// accelerator table stores them); the opt bits stay as they are.
   U32 normaliseModifiers(U8 modifiers)
   {
      // Pressing only the left shift gives both shift bits, so findAccelerator can compare
      // modifiers for plain equality.
      U32 result = modifiers & ~U32(ShiftBits | CtrlBits | AltBits);
      if (modifiers & ShiftBits)
         result |= ShiftBits;
      if (modifiers & CtrlBits)
         result |= CtrlBits;
      if (modifiers & AltBits)
         result |= AltBits;
      return result;
   }

   // An empty rectangle still counts as a point: (0,0,0,0) joined with (10,10,5,5) gives
   // (0,0,15,15). Callers that mean "nothing yet" must test for it first.
   RectI boundingBox(const RectI &a, const RectI &b)
   {
      const S32 left = a.point.x < b.point.x ? a.point.x : b.point.x;
      const S32 top = a.point.y < b.point.y ? a.point.y : b.point.y;
      const S32 rightA = a.point.x + a.extent.x, rightB = b.point.x + b.extent.x;
      const S32 bottomA = a.point.y + a.extent.y, bottomB = b.point.y + b.extent.y;
      return RectI(left, top, (rightA > rightB ? rightA : rightB) - left, (bottomA > bottomB ? bottomA : bottomB) - top);
   }

   F32 clampCoordinate(F32 value, S32 limit)
   {
      // The upper limit is applied before zero, so a limit of 0 gives 0 and not -1. With a limit
      // of 640 the largest result is 639.
      if (value > F32(limit - 1))
         value = F32(limit - 1);
      return value < 0.0f ? 0.0f : value;
   }

   // A copy of the ids lets a loop go on while its body removes or deletes members; each id is
   // looked up again when its turn comes.
   Vector<SimObjectId> memberIds(const SimSet &set)
   {
      Vector<SimObjectId> ids;
      for (SimObject *member : set)
         ids.pushBack(member->getId());
      return ids;
   }

   // A control taken off the canvas is put in the GUI group, so it still has an owner and can be
   // shown again.
   void returnToGuiGroup(GuiControl *control)
   {
      if (Sim::gGuiGroup)
         Sim::gGuiGroup->addObject(control);
   }
}

GuiCanvas::GuiCanvas()
   : mPixelScale(1.0f), mCursorEnabled(true), mShowCursor(true), mRenderFront(false), mCursorPt(0.0f, 0.0f),
     mLastCursorPt(0, 0), mLastCursorEnabled(false), mLeftMouseDown(false), mRightMouseDown(false),
     mMiddleMouseDown(false), mLastMouseClickCount(0), mLastMouseDownTime(0), mLeftMouseLast(false),
     mHoverStart(Platform::getRealMilliseconds()), mHoverPosition(0, 0), mHoverShown(false), mHoverLeftTime(0),
     mChanged(true), mDrawing(false), mFrameRequested(false), mFrameRequestAt(0), mLastFrameAt(0)
{
   mAwake = true;
   // A starting size only; maintainSizing replaces it with the window's real size.
   mBounds.set(0, 0, 640, 480);
   mCurUpdateRect.set(0, 0, 0, 0);
   mOldUpdateRects[0] = mOldUpdateRects[1] = mCurUpdateRect;
}

GuiCanvas::~GuiCanvas()
{
   // The test matters when createCanvas deletes a canvas that failed to register, which the global
   // never pointed to.
   if (Canvas == this)
      Canvas = nullptr;
}

// Zero or less means no cap, as frameInterval then returns 0.
S32 GuiCanvas::smMaxFrameRate = 60;

void GuiCanvas::declareFields()
{
   Parent::declareFields();
   Con::bindVariable("$pref::Video::maxFrameRate", TypeS32, &smMaxFrameRate);
}

//------------------------------------------------------------------------------
// Focus

void GuiCanvas::setFirstResponder(GuiControl *firstResponder)
{
   GuiControl *previous = mFirstResponder;
   Parent::setFirstResponder(firstResponder);
   // Compared with what the parent class really set, so the old control is told only if the focus
   // moved.
   if (previous && previous != mFirstResponder)
      previous->focusLost();
}

bool GuiCanvas::tabNext()
{
   // Only the top layer is searched, so tabbing cannot leave the uppermost dialog.
   GuiControl *top = size() ? dynamic_cast<GuiControl *>(last()) : nullptr;
   if (!top)
      return false;
   GuiControl *next = top->findNextTabable(mFirstResponder, true);
   // Past the last stop the search wraps round to the first.
   if (!next)
      next = top->findFirstTabable();
   // If the only stop already has the focus, false lets the key go on to the accelerators.
   if (!next || next == mFirstResponder)
      return false;
   next->setFirstResponder();
   return true;
}

bool GuiCanvas::tabPrev()
{
   GuiControl *top = size() ? dynamic_cast<GuiControl *>(last()) : nullptr;
   if (!top)
      return false;
   GuiControl *previousStop = top->findPrevTabable(mFirstResponder, true);
   if (!previousStop)
      previousStop = top->findLastTabable(true);
   if (!previousStop || previousStop == mFirstResponder)
      return false;
   // Held as a reference because giving the focus away can run script that deletes the old
   // control.
   SimObjectRef<GuiControl> oldResponder = mFirstResponder;
   previousStop->setFirstResponder();
   if (oldResponder)
      oldResponder->focusLost();
   return true;
}

//------------------------------------------------------------------------------
// Accelerators

void GuiCanvas::addAcceleratorKey(GuiControl *control, U32 index, U32 keyCode, U32 modifiers)
{
   if (!keyCode || !control)
      return;
   // The id is stored rather than a pointer, so a control deleted later is simply not found by the
   // lookup.
   mAcceleratorMap.pushBack(AcceleratorKey{control->getId(), index, keyCode, modifiers});
}

GuiControl *GuiCanvas::findAccelerator(U32 keyCode, U32 modifiers, U32 &index)
{
   for (const AcceleratorKey &key : mAcceleratorMap)
   {
      if (key.keyCode != keyCode || key.modifiers != modifiers)
         continue;
      GuiControl *control = dynamic_cast<GuiControl *>(Sim::findObject(key.controlId));
      // A sleeping control, or one on another canvas, does not end the search; a later entry with
      // the same key may still match. Among usable ones the first registered wins.
      if (!control || !control->isAwake() || control->getRootCanvas() != this)
         continue;
      index = key.index;
      return control;
   }
   return nullptr;
}

void GuiCanvas::rebuildAccelerators(bool downToModal)
{
   mAcceleratorMap.clear();
   for (S32 i = S32(size()) - 1; i >= 0; i--)
   {
      GuiControl *layer = dynamic_cast<GuiControl *>(at(U32(i)));
      if (!layer)
         continue;
      layer->registerAccelerators();
      // Walks from the top layer down. With content, a modal A and a non-modal B on top,
      // downToModal registers B and A; without it only B is registered.
      if (!downToModal || (layer->getProfile() && layer->getProfile()->mModal))
         break;
   }
}

//------------------------------------------------------------------------------
// Input

bool GuiCanvas::processInputEvent(const InputEvent *event)
{
   // The focused control sees the raw event before any sorting, mouse events included, and can
   // keep it from everything below.
   if (mFirstResponder && mFirstResponder->onInputEvent(*event))
      return true;

   if (event->deviceType == KeyboardDeviceType)
   {
      mLastEvent.ascii = event->ascii;
      mLastEvent.modifier = event->modifier;
      mLastEvent.keyCode = U8(event->objInst);
      const U32 modifiers = normaliseModifiers(event->modifier);
      U32 index = 0;
      switch (event->action)
      {
      case InputMake:
         if (mFirstResponder && mFirstResponder->onKeyDown(mLastEvent))
            return true;
         if (mCursorEnabled && event->objInst == KEY_TAB && size())
         {
            // Shift with tab goes back whatever else is held, while going forward needs tab alone.
            // If no stop is found the key is still offered to the accelerators.
            if (event->modifier & ShiftBits)
            {
               if (tabPrev())
                  return true;
            }
            else if (event->modifier == 0 && tabNext())
               return true;
         }
         if (GuiControl *control = findAccelerator(event->objInst, modifiers, index))
         {
            control->acceleratorKeyPress(index);
            return true;
         }
         return false;
      case InputBreak:
         if (mFirstResponder && mFirstResponder->onKeyUp(mLastEvent))
            return true;
         if (GuiControl *control = findAccelerator(event->objInst, modifiers, index))
         {
            control->acceleratorKeyRelease(index);
            return true;
         }
         return false;
      case InputRepeat:
         // While a key repeats, an accelerator comes before the focused control, the reverse of
         // the first press. The event counts as used either way.
         if (GuiControl *control = findAccelerator(event->objInst, modifiers, index))
            control->acceleratorKeyPress(index);
         else if (mFirstResponder)
            mFirstResponder->onKeyRepeat(mLastEvent);
         return true;
      default:
         return false;
      }
   }

   if (event->deviceType != MouseDeviceType || !mCursorEnabled)
      return false;
   mLastEvent.modifier = event->modifier;
   if (event->objType == XAxis || event->objType == YAxis)
   {
      F32 &coordinate = event->objType == XAxis ? mCursorPt.x : mCursorPt.y;
      const S32 limit = event->objType == XAxis ? mBounds.extent.x : mBounds.extent.y;
      const S32 before = truncateToS32(coordinate);
      coordinate = clampCoordinate(coordinate + event->fValue * mPixelScale, limit);
      // Fractions add up without causing events. From 10.2 a step of 0.5 gives 10.7, still pixel
      // 10; the next gives 11.2 and is sent as a move.
      if (truncateToS32(coordinate) == before)
         return true;
      moveCursorEvent();
      return true;
   }
   // The point for button and wheel events is taken from the stored cursor position.
   mLastEvent.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   if (event->objType == ZAxis)
   {
      if (event->fValue >= 0.0f)
         rootMouseWheelUp(mLastEvent);
      else
         rootMouseWheelDown(mLastEvent);
      // The action maps see the wheel too.
      return false;
   }
   if (event->objType != ButtonObjectType)
      return false;
   // Any action other than InputMake is treated as the release.
   const bool make = event->action == InputMake;
   switch (event->objInst)
   {
   case LeftButton:
      if (make)
      {
         mLastEvent.mouseClickCount = countClick(LeftButton);
         rootMouseDown(mLastEvent);
      }
      else
         rootMouseUp(mLastEvent);
      return true;
   case RightButton:
      if (make)
      {
         mLastEvent.mouseClickCount = countClick(RightButton);
         rootRightMouseDown(mLastEvent);
      }
      else
         rootRightMouseUp(mLastEvent);
      return true;
   case MiddleButton:
      if (make)
      {
         mLastEvent.mouseClickCount = countClick(MiddleButton);
         rootMiddleMouseDown(mLastEvent);
      }
      else
         rootMiddleMouseUp(mLastEvent);
      return true;
   default:
      return false;
   }
}

U8 GuiCanvas::countClick(U32 button)
{
   const U32 now = Platform::getVirtualMilliseconds();
   // Unsigned differences stay right across the clock's wrap.
   const U32 since = now - mLastMouseDownTime;
   U8 count = 1;
   if (button == LeftButton)
   {
      // Quick left presses count 1, 2, 3 and so on. One that comes after LeftClickGap, or is the
      // first left press since a right one, starts again at 1.
      if (mLeftMouseLast && since <= LeftClickGap)
         count = U8(mLastMouseClickCount + 1);
      else
         mLeftMouseLast = true;
   }
   else if (button == RightButton && mLeftMouseLast)
      mLeftMouseLast = false;
   else if (since <= OtherClickGap)
      count = U8(mLastMouseClickCount + 1);
   mLastMouseDownTime = now;
   mLastMouseClickCount = count;
   return count;
}

void GuiCanvas::moveCursorEvent()
{
   mLastEvent.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   // With several buttons held the left one decides, then the right, so each move reaches one kind
   // of handler only.
   if (mLeftMouseDown)
      rootMouseDragged(mLastEvent);
   else if (mRightMouseDown)
      rootRightMouseDragged(mLastEvent);
   else if (mMiddleMouseDown)
      rootMiddleMouseDragged(mLastEvent);
   else
      rootMouseMove(mLastEvent);
}

void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent *event)
{
   if (!mCursorEnabled)
      return;
   mLastEvent.modifier = event->modifier;
   // mPixelScale scales the step towards the reported place. At 1 the cursor lands on it; at 0.5 a
   // cursor at 100 with an event at 120 goes to 110.
   mCursorPt.x += (F32(event->xPos) - mCursorPt.x) * mPixelScale;
   mCursorPt.y += (F32(event->yPos) - mCursorPt.y) * mPixelScale;
   // Unset reads as true: by default the cursor may leave the window.
   if (!Con::getVariableBool("$pref::Gui::noClampCrelixCursorToWindow", true))
   {
      mCursorPt.x = clampCoordinate(mCursorPt.x, mBounds.extent.x);
      mCursorPt.y = clampCoordinate(mCursorPt.y, mBounds.extent.y);
   }
   moveCursorEvent();
}

//------------------------------------------------------------------------------
// The control under the mouse and the mouse lock

void GuiCanvas::findMouseControl(const GuiEventInfo &event)
{
   if (!size())
   {
      // With no layers the control is forgotten without a leave call.
      mMouseControl = nullptr;
      return;
   }
   // Kept as a reference because the old control's leave handler may delete the new one; no enter
   // call is made then.
   SimObjectRef<GuiControl> found = hitTest(event.mousePoint, -1);
   if (found.get() == mMouseControl.get())
      return;
   if (GuiControl *old = mMouseControl)
      old->onMouseLeave(mLastEvent);
   mMouseControl = found;
   if (GuiControl *control = mMouseControl)
      control->onMouseEnter(mLastEvent);
}

// Needed after the layers change, when another control can be under a mouse that has not moved.
void GuiCanvas::refreshMouseControl()
{
   mLastEvent.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   findMouseControl(mLastEvent);
}

void GuiCanvas::mouseLock(GuiControl *lockingControl)
{
   // The first control to lock keeps the mouse; a second request is ignored until the holder
   // unlocks.
   if (mMouseCapturedControl || !lockingControl)
      return;
   mMouseCapturedControl = lockingControl;
   GuiControl *control = mMouseControl;
   if (control && control != lockingControl)
   {
      // The control under the mouse gets no more events while another holds the lock, so it is
      // told that the mouse left.
      GuiEventInfo event = mLastEvent;
      event.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
      control->onMouseLeave(event);
   }
}

void GuiCanvas::mouseUnlock(GuiControl *lockingControl)
{
   // Only the holder can release the lock.
   if (!lockingControl || mMouseCapturedControl.get() != lockingControl)
      return;
   GuiEventInfo event = mLastEvent;
   event.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   // The lock goes first: the enter handler may lock again.
   mMouseCapturedControl = nullptr;
   GuiControl *under = size() ? hitTest(event.mousePoint, -1) : nullptr;
   // The former holder gets no enter call for itself, only a different control now under the mouse
   // does.
   if (under && under != lockingControl)
   {
      mMouseControl = under;
      under->onMouseEnter(event);
   }
}

void GuiCanvas::checkLockMouseMove(const GuiEventInfo &event)
{
   GuiControl *under = hitTest(event.mousePoint, -1);
   if (under == mMouseControl.get())
      return;
   SimObjectRef<GuiControl> next = under;
   GuiControl *locked = mMouseCapturedControl;
   // During a lock the control under the mouse is still tracked, but only the holder hears of it:
   // a leave when the mouse moves off it and an enter when it comes back.
   if (locked && mMouseControl.get() == locked)
      locked->onMouseLeave(event);
   else if (locked && under == locked)
      locked->onMouseEnter(event);
   // Stored through the reference, so a control deleted by the handler just called leaves null
   // here.
   mMouseControl = next;
}

//------------------------------------------------------------------------------
// Root mouse handlers. Each handler call may delete its control (or any
// other): the references say what is still there.

void GuiCanvas::rootMouseDown(const GuiEventInfo &event)
{
   // Set before any handler runs; from now until the release moveCursorEvent turns moves into
   // drags.
   mLeftMouseDown = true;
   if (GuiControl *locked = mMouseCapturedControl)
   {
      locked->onMouseDown(event);
      return;
   }
   for (S32 i = S32(size()) - 1; i >= 0; i--)
   {
      GuiControl *layer = dynamic_cast<GuiControl *>(at(U32(i)));
      if (!layer)
         continue;
      // Each layer is hit tested in its own coordinates: with the mouse at 120 and the layer at
      // 100, the point is 20.
      const Point2I point(event.mousePoint.x - layer->getPosition().x, event.mousePoint.y - layer->getPosition().y);
      GuiControl *control = layer->hitTest(point, -1);
      // An inactive control is passed over in favour of the layer below, unless its profile is
      // modal. A modal one takes the press even when inactive, so nothing under a modal dialog is
      // clicked.
      if (control->isActive() || (control->getProfile() && control->getProfile()->mModal))
      {
         control->onMouseDown(event);
         return;
      }
   }
}

void GuiCanvas::rootMouseUp(const GuiEventInfo &event)
{
   mLeftMouseDown = false;
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onMouseUp(event);
   else
   {
      // Without a lock the release goes to whatever is under the mouse now, which need not be the
      // control that was pressed.
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMouseUp(event);
   }
}

void GuiCanvas::rootMouseMove(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
   {
      checkLockMouseMove(event);
      // Read again because the enter or leave handler just called may have unlocked the mouse or
      // deleted the holder.
      if ((locked = mMouseCapturedControl) != nullptr)
         locked->onMouseMove(event);
   }
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMouseMove(event);
   }
}

void GuiCanvas::rootMouseDragged(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
   {
      checkLockMouseMove(event);
      if ((locked = mMouseCapturedControl) != nullptr)
         locked->onMouseDragged(event);
   }
   else
   {
      // An unlocked drag follows the mouse from control to control; one that wants the whole drag
      // has to lock the mouse.
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMouseDragged(event);
   }
}

void GuiCanvas::rootRightMouseDown(const GuiEventInfo &event)
{
   mRightMouseDown = true;
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onRightMouseDown(event);
   else
   {
      // Unlike the left press, this asks for one control and does not walk the layers, so an
      // inactive control is not skipped here.
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onRightMouseDown(event);
   }
}

void GuiCanvas::rootRightMouseUp(const GuiEventInfo &event)
{
   mRightMouseDown = false;
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onRightMouseUp(event);
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onRightMouseUp(event);
   }
}

void GuiCanvas::rootRightMouseDragged(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
   {
      checkLockMouseMove(event);
      // As for the left button, the lock may have gone during the enter or leave call.
      if ((locked = mMouseCapturedControl) != nullptr)
         locked->onRightMouseDragged(event);
   }
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onRightMouseDragged(event);
   }
}

void GuiCanvas::rootMiddleMouseDown(const GuiEventInfo &event)
{
   // The flag lasts until the middle release and is what lets moveCursorEvent send middle drags.
   mMiddleMouseDown = true;
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onMiddleMouseDown(event);
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMiddleMouseDown(event);
   }
}

void GuiCanvas::rootMiddleMouseUp(const GuiEventInfo &event)
{
   mMiddleMouseDown = false;
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onMiddleMouseUp(event);
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMiddleMouseUp(event);
   }
}

void GuiCanvas::rootMiddleMouseDragged(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
   {
      checkLockMouseMove(event);
      if ((locked = mMouseCapturedControl) != nullptr)
         locked->onMiddleMouseDragged(event);
   }
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMiddleMouseDragged(event);
   }
}

void GuiCanvas::rootMouseWheelUp(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onMouseWheelUp(event);
   else
   {
      // The control is looked up afresh, so the wheel reaches what is under the mouse even if the
      // layout changed since the last move.
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMouseWheelUp(event);
   }
}

void GuiCanvas::rootMouseWheelDown(const GuiEventInfo &event)
{
   if (GuiControl *locked = mMouseCapturedControl)
      locked->onMouseWheelDown(event);
   else
   {
      findMouseControl(event);
      if (GuiControl *control = mMouseControl)
         control->onMouseWheelDown(event);
   }
}

//------------------------------------------------------------------------------
// Cursor

void GuiCanvas::setCursorON(bool on)
{
   mCursorEnabled = on;
   // Dropped without a leave call. While the cursor is off, mouse input is ignored as well.
   if (!on)
      mMouseControl = nullptr;
}

void GuiCanvas::setCursorPos(const Point2I &point)
{
   mCursorPt.set(F32(mBounds.point.x + point.x), F32(mBounds.point.y + point.y));
   // The system cursor is moved along with the stored position. No move handler is called from
   // here.
   Platform::setCursorPos(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   mLastEvent.mousePoint.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
}

//------------------------------------------------------------------------------
// Content and dialogs

GuiControl *GuiCanvas::getContent()
{
   return size() ? dynamic_cast<GuiControl *>(first()) : nullptr;
}

void GuiCanvas::setContent(GuiControl *control)
{
   if (!control)
      return;
   SimObjectRef<GuiControl> content = control;
   for (SimObjectId id : memberIds(*this))
   {
      GuiControl *child = dynamic_cast<GuiControl *>(Sim::findObject(id));
      // Dialogs on other layers stay. The group is tested again because removing an earlier child
      // may already have moved this one.
      if (child && child->getGroup() == this && child->getLayer() == 0 && child != control)
      {
         removeObject(child);
         returnToGuiGroup(child);
      }
   }
   if (!content)
      return;
   if (GuiControl *tabStop = content->findFirstTabable())
      tabStop->setFirstResponder();
   // Setting the focus runs handlers that may delete the new content.
   if (!content)
      return;
   if (!size() || first() != content.get())
   {
      addObject(content);
      // Waking may have failed and deleted it.
      if (!content)
         return;
      // addObject puts the control last, but getContent and drawing expect the content first,
      // beneath the dialogs.
      if (size() >= 2)
         reorder(content, first());
   }
   resetUpdateRegions();
   // Registers from the top down to the first modal layer, so the content's keys work under
   // dialogs that are not modal.
   rebuildAccelerators(true);
   refreshMouseControl();
   maintainSizing();
}

void GuiCanvas::pushDialog(GuiControl *control, S32 layer)
{
   if (!control)
      return;
   SimObjectRef<GuiControl> dialog = control;
   control->setLayer(layer);
   addObject(control);
   // Adding wakes the control, which may fail and delete it or leave it outside the canvas.
   if (!dialog || dialog->getGroup() != this)
      return;
   for (SimObject *member : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(member);
      // Members stay in rising layer order. With layers 0, 1 and 3 on the canvas, a dialog for
      // layer 2 goes just before the 3; one for layer 1 stays above the older 1.
      if (child && child != control && child->getLayer() > layer)
      {
         reorder(control, child);
         // The loop must end here, since reordering changes the set it is walking.
         break;
      }
   }
   control->onDialogPush();
   if (!dialog)
      return;
   if (GuiControl *tabStop = dialog->findFirstTabable())
      tabStop->setFirstResponder();
   resetUpdateRegions();
   rebuildAccelerators(false);
   refreshMouseControl();
}

void GuiCanvas::popDialog(GuiControl *control)
{
   if (!size())
      return;
   // A control that is not on this canvas is left alone. Null stands for the top layer, which is
   // the content if no dialog is open.
   if (control && control->getGroup() != this)
      return;
   if (!control)
      control = dynamic_cast<GuiControl *>(last());
   if (!control)
      return;
   SimObjectRef<GuiControl> dialog = control;
   control->onDialogPop();
   // onDialogPop may already have removed or deleted the dialog.
   if (dialog && dialog->getGroup() == this)
   {
      removeObject(dialog);
      returnToGuiGroup(dialog);
   }
   GuiControl *top = size() ? dynamic_cast<GuiControl *>(last()) : nullptr;
   if (top)
   {
      // Each layer remembers its own focus, so closing a dialog hands it back to where it was
      // underneath.
      if (GuiControl *remembered = top->getFirstResponder())
         remembered->setFirstResponder();
   }
   else
      setFirstResponder(nullptr);
   resetUpdateRegions();
   rebuildAccelerators(false);
   refreshMouseControl();
}

void GuiCanvas::popLayer(S32 layer)
{
   if (!size())
      return;
   for (S32 i = S32(size()) - 1; i >= 0; i--)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(at(U32(i)));
      // Takes the topmost control on the layer. If the walk reaches the bottom without a match,
      // the bottom member is popped.
      if (child && (child->getLayer() == layer || i == 0))
      {
         popDialog(child);
         return;
      }
   }
}

void GuiCanvas::maintainSizing()
{
   S32 width = 0, height = 0;
   Platform::getWindowSize(width, height);
   // A window without any area leaves the present sizes as they are.
   if (width <= 0 || height <= 0)
      return;
   const Point2I extent(width, height);
   mBounds.set(0, 0, width, height);
   for (SimObjectId id : memberIds(*this))
   {
      GuiControl *child = dynamic_cast<GuiControl *>(Sim::findObject(id));
      if (!child || child->getGroup() != this)
         continue;
      const RectI &bounds = child->getBounds();
      // Only a child that does not fill the window is resized, which spares the others the call
      // and the canvas a full redraw.
      if (bounds.point.x != 0 || bounds.point.y != 0 || bounds.extent.x != width || bounds.extent.y != height)
      {
         child->resize(Point2I(0, 0), extent);
         resetUpdateRegions();
      }
   }
}

//------------------------------------------------------------------------------
// Update regions and frames

void GuiCanvas::addUpdateRegion(Point2I position, Point2I extent)
{
   // Only the part inside the canvas ever needs drawing again. The cut is
   // made in 64 bits, so a control placed near the integer limits neither
   // overflows here nor makes the union below overflow.
   const S64 left = std::max<S64>(position.x, mBounds.point.x);
   const S64 top = std::max<S64>(position.y, mBounds.point.y);
   const S64 right = std::min<S64>(S64(position.x) + extent.x, S64(mBounds.point.x) + mBounds.extent.x);
   const S64 bottom = std::min<S64>(S64(position.y) + extent.y, S64(mBounds.point.y) + mBounds.extent.y);
   // A region wholly outside the canvas asks for no frame.
   if (right <= left || bottom <= top)
      return;
   const RectI region(S32(left), S32(top), S32(right - left), S32(bottom - top));
   // What the drawing itself updates (the cursor's old place) asks for no
   // further frame.
   if (!mDrawing)
      mChanged = true;
   // A width of 0 marks that nothing is pending. Joining with that empty rectangle would stretch
   // the region to the origin.
   if (mCurUpdateRect.extent.x == 0)
      mCurUpdateRect = region;
   else
      mCurUpdateRect = boundingBox(mCurUpdateRect, region);
}

void GuiCanvas::resetUpdateRegions()
{
   if (!mDrawing)
      mChanged = true;
   mOldUpdateRects[0] = mOldUpdateRects[1] = mCurUpdateRect = mBounds;
}

void GuiCanvas::buildUpdateUnion(RectI *updateUnion)
{
   *updateUnion = boundingBox(boundingBox(mOldUpdateRects[0], mOldUpdateRects[1]), mCurUpdateRect);
   // The regions of the two frames before are included because after a swap the back buffer can
   // hold an older picture. The current region then moves into that history and starts empty
   // again.
   mOldUpdateRects[0] = mOldUpdateRects[1];
   mOldUpdateRects[1] = mCurUpdateRect;
   mCurUpdateRect.set(0, 0, 0, 0);
}

void GuiCanvas::swapBuffers()
{
   PROFILE_SCOPE(SwapBuffers);
   // When drawing goes straight to the front buffer there is nothing to swap.
   if (!mRenderFront)
      Video::swapBuffers();
}

void GuiCanvas::repaint()
{
   resetUpdateRegions();
   // In an inactive window nothing is drawn now, but the reset above has already made a frame
   // wanted.
   if (Platform::isWindowActive())
      renderFrame(false, true);
}

// Whole milliseconds: 60 frames a second gives 16, and a rate above 1000 gives 0, which is no cap.
U32 GuiCanvas::frameInterval() { return smMaxFrameRate > 0 ? 1000 / U32(smMaxFrameRate) : 0; }

void GuiCanvas::requestFrame(U32 delayMs)
{
   const U32 at = Platform::getVirtualMilliseconds() + delayMs;
   // The clock wraps: compare differences.
   if (!mFrameRequested || S32(at - mFrameRequestAt) < 0)
      mFrameRequestAt = at;
   // Only the earliest request is kept: after one for 500 ms, one for 100 ms replaces it, while a
   // later one changes nothing.
   mFrameRequested = true;
}

bool GuiCanvas::isFrameWanted(U32 now) const
{
   return mChanged || (mFrameRequested && S32(now - mFrameRequestAt) >= 0);
}

bool GuiCanvas::isFrameDue(U32 now) const
{
   // The unsigned difference stays right when the clock wraps.
   return isFrameWanted(now) && now - mLastFrameAt >= frameInterval();
}

U32 GuiCanvas::getFrameWait(U32 now, U32 longest) const
{
   U32 wait = longest;
   if (mChanged)
      wait = 0;
   else if (mFrameRequested)
      wait = S32(mFrameRequestAt - now) > 0 ? mFrameRequestAt - now : 0;
   // If nothing is wanted before the longest wait is over, the rate cap need not be looked at.
   if (wait >= longest)
      return longest;
   const U32 sinceFrame = now - mLastFrameAt, interval = frameInterval();
   // The cap can lengthen the wait. With a change pending, the last frame 5 ms ago and an interval
   // of 16, the result is 11.
   if (sinceFrame < interval && interval - sinceFrame > wait)
      wait = interval - sinceFrame;
   return wait < longest ? wait : longest;
}

bool GuiCanvas::prepareFrame(U32 now)
{
   if (isFrameDue(now))
      return true;
   // A frame already wanted waits only for the cap, which no preparation
   // brings sooner; it is prepared once, when it is drawn (passes woken by
   // input come far more often than frames).
   if (isFrameWanted(now))
      return false;
   S32 width = 0, height = 0;
   Platform::getWindowSize(width, height);
   if (width <= 0 || height <= 0)
      return false;
   // Preparing lets the controls update themselves, which may make a frame due, so the question is
   // asked again afterwards.
   PreRenderPass(this);
   return isFrameDue(now);
}

void GuiCanvas::renderFrame(bool preRenderOnly, bool bufferSwap)
{
   RectI screenRect;
   {
      PROFILE_SCOPE(CanvasPreRender);
      glDrawBuffer(mRenderFront ? GL_FRONT : GL_BACK);
      S32 width = 0, height = 0;
      Platform::getWindowSize(width, height);
      if (width <= 0 || height <= 0)
         return;
      screenRect.set(0, 0, width, height);
      // Sizes are settled before the controls prepare, so that they do so for the size they are
      // drawn at.
      maintainSizing();
      // A drawn frame answers the changes and requests made so far; those
      // made while it is prepared ask for the next frame (a control that
      // animates updates itself there on every frame). A frame only
      // prepared leaves them all for the next.
      if (!preRenderOnly)
         mChanged = mFrameRequested = false;
      PreRenderPass(this);
   }
   // Set for a frame that is only prepared as well, so the rate cap counts from that one too.
   mLastFrameAt = Platform::getVirtualMilliseconds();
   if (preRenderOnly)
      return;

   // While this is set, regions added by the drawing do not make another frame wanted.
   mDrawing = true;
   // Every drawn frame covers the whole canvas: all three rectangles become its bounds before the
   // union is built.
   resetUpdateRegions();
   {
      PROFILE_SCOPE(CanvasRenderControls);
      GuiCursor *cursor = nullptr;
      bool show = true;
      // The lock holder chooses the cursor even when the mouse is over another control.
      if (GuiControl *control = mMouseCapturedControl ? mMouseCapturedControl.get() : mMouseControl.get())
         control->cursorFor(cursor, show, mLastEvent);
      if (!cursor)
         cursor = mDefaultCursor;

      const Point2I cursorPos(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
      if (mLastCursorEnabled && mLastCursor)
      {
         // The region is the cursor's picture around its hot spot with 2 pixels to spare on each
         // side, hence the extent plus 4.
         const Point2I &hotSpot = mLastCursor->getHotSpot(), &extent = mLastCursor->getExtent();
         addUpdateRegion(Point2I(mLastCursorPt.x - hotSpot.x - 2, mLastCursorPt.y - hotSpot.y - 2),
                         Point2I(extent.x + 4, extent.y + 4));
      }
      if (show && cursor)
      {
         const Point2I &hotSpot = cursor->getHotSpot(), &extent = cursor->getExtent();
         addUpdateRegion(Point2I(cursorPos.x - hotSpot.x - 2, cursorPos.y - hotSpot.y - 2),
                         Point2I(extent.x + 4, extent.y + 4));
      }
      // Kept so that the next frame knows which place the cursor has to be cleared from.
      mLastCursor = cursor;
      mLastCursorPt = cursorPos;
      mLastCursorEnabled = show;

      RectI updateUnion;
      buildUpdateUnion(&updateUnion);
      if (updateUnion.intersect(screenRect))
      {
         // Layers need not cover the window: what none draws is black, not
         // the previous frame's pixels.
         dgl::SetClipRect(updateUnion);
         glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
         glClear(GL_COLOR_BUFFER_BIT);
         // Members are drawn from first to last, so dialogs paint over the content. Ids are used
         // because drawing a layer may change the set.
         for (SimObjectId id : memberIds(*this))
         {
            GuiControl *layer = dynamic_cast<GuiControl *>(Sim::findObject(id));
            if (!layer || layer->getGroup() != this || !layer->isVisible())
               continue;
            // Set again for each layer, as the one before may have left a narrower clip.
            dgl::SetClipRect(updateUnion);
            glDisable(GL_CULL_FACE);
            layer->render(layer->getPosition(), updateUnion);
         }
         drawTooltipAndCursor(updateUnion, cursor, show);
      }
   }
   mDrawing = false;
   if (bufferSwap)
      swapBuffers();
   PROFILE_SCOPE(glFinish);
   // Waits until GL has carried out the frame's commands, so unfinished frames do not pile up.
   glFinish();
}

void GuiCanvas::drawTooltipAndCursor(const RectI &updateUnion, GuiCursor *cursor, bool show)
{
   const U32 now = Platform::getRealMilliseconds();
   if (GuiControl *control = mMouseControl)
   {
      if (control == mHoverControl.get())
      {
         const U32 hoverTime = control->mTipHoverTime > 0 ? U32(control->mTipHoverTime) : 0;
         // A tip that is showing is redrawn where it first appeared until drawTooltip returns
         // false. A new one needs the hover time to pass, or another tip to have closed within
         // that time: with 1000 ms, a tip closed 300 ms ago lets the next appear at once.
         if (mHoverShown)
            mHoverShown = control->drawTooltip(mHoverPosition, nullptr);
         else if (now - mHoverStart >= hoverTime || now - mHoverLeftTime <= hoverTime)
         {
            mHoverPosition.set(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
            mHoverShown = control->drawTooltip(mHoverPosition, nullptr);
         }
         else if (control->mTooltip && *control->mTooltip)
            requestFrame(hoverTime - (now - mHoverStart));
      }
      else
      {
         if (mHoverShown)
         {
            // Noted only if a tip was really showing, since this time is what lets the next tip
            // skip its wait.
            mHoverLeftTime = now;
            mHoverShown = false;
         }
         mHoverControl = control;
         mHoverStart = now;
         // A resting mouse causes no events, so a frame is requested for the moment the tip
         // becomes due.
         if (control->mTooltip && *control->mTooltip)
            requestFrame(control->mTipHoverTime > 0 ? U32(control->mTipHoverTime) : 0);
      }
   }
   // The tooltip may have changed the clip. The cursor is drawn after it and so lies on top.
   dgl::SetClipRect(updateUnion);

   if (!mCursorEnabled || !mShowCursor || !show)
      return;
   const Point2I cursorPos(truncateToS32(mCursorPt.x), truncateToS32(mCursorPt.y));
   // Without a cursor object a red square of 2 by 2 pixels marks the position.
   if (!cursor)
      dgl::FillRect(RectI(cursorPos.x, cursorPos.y, 2, 2), ColorI(255, 0, 0, 255));
   else
      cursor->render(Point2I(cursorPos.x - cursor->getHotSpot().x, cursorPos.y - cursor->getHotSpot().y));
}

//------------------------------------------------------------------------------
// Script

bool claimGameWindow()
{
   // True means this copy may go on and open the window.
   if (Platform::checkOtherInstances("CrelixTest"))
      return true;
   const char *message = "The game window did not open: another copy of the game holds this display's window.";
   Con::printError("%s", message);
   std::fprintf(stderr, "%s\n", message);
   // Only sets the code for when the process ends; stopping is left to the caller, which gets
   // false.
   Platform::setExitCode(1);
   return false;
}

ConsoleFunction(createCanvas, bool, 2, 2, "(string windowTitle)Create the game window/canvas, with the specified window title.")
{
   if (Canvas)
   {
      // A second canvas would own the same window: refused, not fatal.
      Con::printError("CreateCanvas: canvas has already been instantiated");
      return false;
   }
   // One copy of the game per display session.
   if (!claimGameWindow())
      return false;
   Platform::initWindow(800, 600, argv[1]);
   // Without a list of display modes no canvas is made and the global stays null.
   if (!Video::getResolutionList())
      return false;
   // Textures made before the window (profiles that controls built ahead of
   // the canvas refer to) had no GL context to go to: they go there now.
   TextureManager::flush();
   GuiCanvas *canvas = new GuiCanvas;
   if (!canvas->registerObjectWithName("Canvas"))
   {
      // An object that failed to register belongs to no group, so it is deleted directly.
      delete canvas;
      return false;
   }
   Sim::getRootGroup()->addObject(canvas);
   Canvas = canvas;
   return true;
}

ConsoleFunction(setCanvasTitle, void, 2, 2, "(string windowTitle)")
{
   Platform::setWindowTitle(argv[1]);
}

namespace
{
   /// The argument as a GuiControl; an empty text is none. Otherwise the
   /// method's message and false.
   bool controlArgument(const char *method, const char *text, GuiControl *&control)
   {
      // Null on both an empty text and a failed lookup; only the return value tells them apart.
      // setContent and pushDialog ignore a null control.
      control = nullptr;
      if (!text || !*text)
         return true;
      if (Sim::findObject(text, control) && control)
         return true;
      Con::printError("%s(): Invalid control: %s", method, text);
      return false;
   }
}

ConsoleMethod(GuiCanvas, getContent, S32, 2, 2, "Get the GuiControl which is being used as the content.")
{
   GuiControl *content = object->getContent();
   // No content gives -1, whereas getMouseControl answers 0 for none.
   return content ? S32(content->getId()) : -1;
}

ConsoleMethod(GuiCanvas, setContent, void, 3, 3, "(GuiControl ctrl)Set the content of the canvas.")
{
   GuiControl *control;
   if (controlArgument(argv[0], argv[2], control))
      object->setContent(control);
}

ConsoleMethod(GuiCanvas, pushDialog, void, 3, 4, "(GuiControl ctrl, int layer)")
{
   GuiControl *control;
   // The default layer is 0, the layer setContent clears, so a dialog pushed without a layer goes
   // when the content is replaced.
   if (controlArgument(argv[0], argv[2], control))
      object->pushDialog(control, argc == 4 ? std::atoi(argv[3]) : 0);
}

ConsoleMethod(GuiCanvas, popDialog, void, 2, 3, "(GuiControl ctrl=NULL)")
{
   if (argc == 3)
   {
      GuiControl *control = nullptr;
      if (!Sim::findObject(argv[2], control) || !control)
      {
         Con::printError("%s(): Invalid control: %s", argv[0], argv[2]);
         return;
      }
      // A named control that cannot be found is reported and pops nothing; only a call without
      // arguments pops the top layer.
      object->popDialog(control);
   }
   else
      object->popDialog(nullptr);
}

ConsoleMethod(GuiCanvas, popLayer, void, 2, 3, "(int layer)")
{
   object->popLayer(argc == 3 ? std::atoi(argv[2]) : 0);
}

ConsoleMethod(GuiCanvas, cursorOn, void, 2, 2, "")
{
   object->setCursorON(true);
}

ConsoleMethod(GuiCanvas, cursorOff, void, 2, 2, "")
{
   // Turns mouse input off altogether, unlike hideCursor, which only stops the cursor from being
   // drawn.
   object->setCursorON(false);
}

ConsoleMethod(GuiCanvas, setCursor, void, 3, 3, "(bool visible)")
{
   GuiCursor *cursor = nullptr;
   // An empty argument skips the lookup and passes null, after which renderFrame has no default
   // cursor to fall back on.
   if (*argv[2] && (!Sim::findObject(argv[2], cursor) || !cursor))
   {
      Con::printError("%s is not a valid cursor.", argv[2]);
      return;
   }
   object->setCursor(cursor);
}

ConsoleMethod(GuiCanvas, renderFront, void, 3, 3, "(bool enable)")
{
   object->setRenderFront(strToBool(argv[2]));
}

ConsoleMethod(GuiCanvas, showCursor, void, 2, 2, "")
{
   object->showCursor(true);
}

ConsoleMethod(GuiCanvas, hideCursor, void, 2, 2, "")
{
   // Controls go on receiving the mouse while the cursor is hidden.
   object->showCursor(false);
}

ConsoleMethod(GuiCanvas, isCursorOn, bool, 2, 2, "")
{
   return object->isCursorON();
}

ConsoleMethod(GuiCanvas, repaint, void, 2, 2, "Force canvas to redraw.")
{
   // Draws at once if the window is active, without waiting for the frame rate cap.
   object->repaint();
}

ConsoleMethod(GuiCanvas, reset, void, 2, 2, "Reset the update regions for the canvas.")
{
   // Only marks the whole canvas as changed; the drawing comes with the next frame that is due.
   object->resetUpdateRegions();
}

ConsoleMethod(GuiCanvas, getCursorPos, const char *, 2, 2, "Get the current position of the cursor.")
{
   const Point2I pos = object->getCursorPos();
   // Two S32 values and a space need at most 24 bytes with the terminator, so 64 is enough.
   char *buffer = Con::allocReturnBuffer(64);
   std::snprintf(buffer, 64, "%d %d", pos.x, pos.y);
   return buffer;
}

ConsoleMethod(GuiCanvas, setCursorPos, void, 3, 4, "(Point2I pos)")
{
   Point2I pos(0, 0);
   // Accepts either two separate numbers or one text holding both. A part that cannot be read
   // stays 0, so "120" alone gives 120 0.
   if (argc == 4)
      pos.set(std::atoi(argv[2]), std::atoi(argv[3]));
   else
      std::sscanf(argv[2], "%d %d", &pos.x, &pos.y);
   object->setCursorPos(pos);
}

ConsoleMethod(GuiCanvas, getMouseControl, S32, 2, 2, "Gets the gui control under the mouse.")
{
   GuiControl *control = object->getMouseControl();
   return control ? S32(control->getId()) : 0;
}
