/*
 * Draws a framed window from the profile's images and lets the user move, resize, maximize,
 * minimize and close it. onWake takes the image rectangles from the profile and derives the title
 * height, the resize bands and the button places from them; without these, drawing falls back to
 * the children alone. A mouse press picks one mode and stores the starting bounds, dragging
 * computes new bounds from that start, and the release ends the mode and carries out a pressed
 * button. mStandardBounds holds the normal place and size while the window is maximized or
 * minimized. Windows under the same parent also cooperate, through mTabIndex for Ctrl+Tab and
 * mMinimizeIndex for the strips of minimized windows.
 */
#include "gui/containers/guiWindowCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "math/mathTypes.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <algorithm>
#include <cstring>

// The frame's images in the profile's bitmap array:
//
//   index       image
//   0, 1        close button: normal, pressed
//   3, 4        maximize button: normal, pressed
//   6, 7        restore button (maximized window's maximize, minimized
//               window's minimize): normal, pressed
//   9, 10       minimize button: normal, pressed
//   12, 13, 14  title bar of the focused window: left end, right end, middle
//   15, 16, 17  title bar of an unfocused window: left end, right end, middle
//   18, 19      left edge, right edge
//   20, 21, 22  bottom-left corner, bottom edge, bottom-right corner
//
// 2, 5, 8 and 11 are not drawn. The buttons are the size of rectangle 0; the
// title bar is 4 pixels higher than that.

ImplementConsoleClass(GuiWindowCtrl);

namespace
{
   // Several values are bases to which the code adds. For a button, 1 more is the pressed image,
   // so a pressed restore button is 6 + 1 = 7; for a title bar, 1 more is the right end and 2 more
   // the middle.
   enum Image
   {
      ImageClose = 0,
      ImageMaximize = 3,
      ImageRestore = 6,
      ImageMinimize = 9,
      ImageTitleFocused = 12,
      ImageTitleUnfocused = 15,
      ImageLeft = 18,
      ImageRight = 19,
      ImageBottomLeft = 20,
      ImageBottom = 21,
      ImageBottomRight = 22,
   };

   // A stretched piece whose source loses a pixel at each end along the
   // stretch, so that the neighbouring pieces never bleed into it.
   RectI narrowed(const RectI &source, bool horizontal)
   {
      // The start moves in by one and the length drops by two, one for each end: x 10 with width 8
      // becomes x 11 with width 6. The source must therefore be longer than 2 pixels along the
      // stretch.
      RectI r = source;
      if (horizontal)
      {
         r.point.x += 1;
         r.extent.x -= 2;
      }
      else
      {
         r.point.y += 1;
         r.extent.y -= 2;
      }
      return r;
   }

   // Gives null for a child that is not a window, which callers use to skip it.
   GuiWindowCtrl *asWindow(SimObject *object) { return dynamic_cast<GuiWindowCtrl *>(object); }
}

// The title height, resize bands and button rectangles set here hold only until onWake measures
// the images. An mTabIndex of -1 means outside the Ctrl+Tab cycle, and a null mBitmapBounds means
// that no images are ready.
GuiWindowCtrl::GuiWindowCtrl()
   : mResizeWidth(true), mResizeHeight(true), mCanMove(true), mCanClose(true), mCanMinimize(true),
     mCanMaximize(true), mPressClose(false), mPressMinimize(false), mPressMaximize(false), mMinSize(50, 50),
     mCursorsLooked(false), mCloseCommand(StringTable->insert("")), mTitleHeight(20), mResizeRightWidth(10),
     mResizeBottomHeight(10), mMouseMovingWin(false), mResizingWidth(false), mResizingHeight(false),
     mMinimized(false), mMaximized(false), mMouseDownPosition(0, 0), mOrigBounds(0, 0, 0, 0),
     mStandardBounds(0, 0, 0, 0), mCloseButton(80, 2, 16, 16), mMinimizeButton(44, 2, 16, 16),
     mMaximizeButton(62, 2, 16, 16), mMinimizeIndex(-1), mTabIndex(-1), mBitmapBounds(nullptr)
{
   mActive = true;
   mBounds.extent.set(100, 200);
}

GuiWindowCtrl::~GuiWindowCtrl() { mTextureHandle = TextureRef(); }

void GuiWindowCtrl::declareFields()
{
   Parent::declareFields();
   addField("resizeWidth", TypeBool, FieldOffset(mResizeWidth, GuiWindowCtrl));
   addField("resizeHeight", TypeBool, FieldOffset(mResizeHeight, GuiWindowCtrl));
   addField("canMove", TypeBool, FieldOffset(mCanMove, GuiWindowCtrl));
   addField("canClose", TypeBool, FieldOffset(mCanClose, GuiWindowCtrl));
   addField("canMinimize", TypeBool, FieldOffset(mCanMinimize, GuiWindowCtrl));
   addField("canMaximize", TypeBool, FieldOffset(mCanMaximize, GuiWindowCtrl));
   addField("minSize", TypePoint2I, FieldOffset(mMinSize, GuiWindowCtrl));
   addField("closeCommand", TypeString, FieldOffset(mCloseCommand, GuiWindowCtrl));
}

//------------------------------------------------------------------------------
// Waking, sleeping and sizing

bool GuiWindowCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mTextureHandle = mProfile->mTextureHandle;
   // Nearest filtering keeps the frame's pixels sharp and stops neighbouring images in the texture
   // from blending at their borders.
   if (mTextureHandle)
      mTextureHandle.setFilterNearest();
   if (mProfile->constructBitmapArray() < RequiredImages)
   {
      // Undo the wake, so the profile and font get their references back
      // before the failed window is deleted.
      onSleep();
      return false;
   }
   // Points into the profile's own array and owns nothing, so onSleep must clear it before the
   // base class lets the profile go.
   mBitmapBounds = mProfile->mBitmapArrayRects.address();
   // A close button 16 high gives a title bar of 20 and resize bands of 10 at the right and
   // bottom.
   mTitleHeight = mBitmapBounds[ImageClose].extent.y + 4;
   mResizeRightWidth = mTitleHeight / 2;
   mResizeBottomHeight = mTitleHeight / 2;
   // Has to follow the two steps above, since positionButtons does nothing without mBitmapBounds.
   positionButtons();

   // The index counts the windows with a first responder that stand before this one in the parent,
   // so the third such window gets 2. It is fixed here, and the reordering done by selectWindow
   // does not alter the cycle. A window without a first responder stays at -1.
   mTabIndex = -1;
   GuiControl *parent = getParent();
   if (parent && mFirstResponder)
   {
      mTabIndex = 0;
      for (SimObject *object : *parent)
      {
         if (object == this)
            break;
         GuiWindowCtrl *sibling = asWindow(object);
         if (sibling && sibling->mFirstResponder)
            mTabIndex++;
      }
   }
   return true;
}

void GuiWindowCtrl::onSleep()
{
   // Texture and image pointer go first. From then on positionButtons returns early and render
   // draws just the children.
   mTextureHandle = TextureRef();
   mBitmapBounds = nullptr;
   Parent::onSleep();
}

void GuiWindowCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   // Buttons may hang on the right edge, so they are placed again from the new extent.
   positionButtons();
}

void GuiWindowCtrl::positionButtons()
{
   if (!mAwake || !mBitmapBounds || !mProfile)
      return;
   const S32 w = mBitmapBounds[ImageClose].extent.x;
   const S32 h = mBitmapBounds[ImageClose].extent.y;
   const Point2I offset = mProfile->mTextOffset;
   S32 closeX, minimizeX, maximizeX;
   // Left-aligned titles have the buttons on the right, other alignments on the left. With a
   // window 200 wide, buttons of 16 and an offset of 4, the right side gives minimize 144,
   // maximize 162, close 180; the left side gives close 4, minimize 22, maximize 40. Neighbours
   // are 2 pixels apart.
   if (mProfile->mAlignment == GuiControlProfile::LeftJustify)
   {
      closeX = mBounds.extent.x - offset.x - w;
      maximizeX = closeX - (w + 2);
      minimizeX = closeX - 2 * (w + 2);
   }
   else
   {
      closeX = offset.x;
      minimizeX = offset.x + (w + 2);
      maximizeX = offset.x + 2 * (w + 2);
   }
   mCloseButton.set(closeX, offset.y, w, h);
   mMaximizeButton.set(maximizeX, offset.y, w, h);
   mMinimizeButton.set(minimizeX, offset.y, w, h);
}

//------------------------------------------------------------------------------
// Selection and keys

void GuiWindowCtrl::selectWindow(GuiControl *control)
{
   if (!control)
      return;
   // This changes the parent's list of children, so it must not be called from inside a loop over
   // that list.
   if (GuiControl *parent = control->getParent())
      parent->reorder(control, nullptr);
   // Hands the window's own remembered responder back to it, so that focus returns to the control
   // that last had it there.
   control->setFirstResponder(control->getFirstResponder());
}

bool GuiWindowCtrl::onKeyDown(const GuiEventInfo &event)
{
   // A hidden, inactive or sleeping window reports the key as handled and does nothing with it.
   if (!mVisible || !mActive || !mAwake)
      return true;
   const bool ctrl = (event.modifier & (ModifierLeftCtrl | ModifierRightCtrl)) != 0;
   GuiControl *parent = getParent();
   if (event.keyCode == KEY_TAB && ctrl && parent)
   {
      GuiWindowCtrl *next = nullptr;
      GuiWindowCtrl *first = nullptr;
      // Looks for the window with the next index and, for wrapping around, the one with index 0.
      // Of windows 0, 1 and 2, the last searches for 3, finds none and goes to 0. A window at -1
      // searches for 0, so one sibling can match both tests. On duplicates the earlier child wins.
      for (SimObject *object : *parent)
      {
         GuiWindowCtrl *sibling = asWindow(object);
         if (!sibling)
            continue;
         if (sibling->mTabIndex == mTabIndex + 1 && !next)
            next = sibling;
         if (sibling->mTabIndex == 0 && !first)
            first = sibling;
      }
      // When this window is itself the first, there is nothing to switch to and the key goes on to
      // the base class.
      if (!next && first != this)
         next = first;
      if (next)
      {
         // Called after the loop has ended, because it reorders the list just walked.
         selectWindow(next);
         return true;
      }
   }
   return Parent::onKeyDown(event);
}

GuiControl *GuiWindowCtrl::findTabStopWithin(GuiControl *control, GuiControl *current, bool firstCall,
                                             bool forward)
{
   // The call names GuiControl explicitly to get past the overrides below. A virtual call would
   // come back to this function through them and never end.
   GuiControl *found = forward ? control->GuiControl::findNextTabable(current, firstCall)
                               : control->GuiControl::findPrevTabable(current, firstCall);
   // Past the last stop the search starts again at the first, and before the first at the last, so
   // Tab stays inside the window.
   if (!found)
      found = forward ? control->findFirstTabable() : control->findLastTabable(true);
   return found;
}

GuiControl *GuiWindowCtrl::findNextTabable(GuiControl *current, bool firstCall)
{
   // For a control outside this window the remembered responder is left alone. Otherwise the
   // result is stored, and selectWindow later returns the focus to it.
   if (!controlIsChild(current))
      return nullptr;
   mFirstResponder = findTabStopWithin(this, current, firstCall, true);
   return mFirstResponder;
}

GuiControl *GuiWindowCtrl::findPrevTabable(GuiControl *current, bool firstCall)
{
   if (!controlIsChild(current))
      return nullptr;
   mFirstResponder = findTabStopWithin(this, current, firstCall, false);
   return mFirstResponder;
}

//------------------------------------------------------------------------------
// Mouse

GuiControl *GuiWindowCtrl::hitTest(const Point2I &point, S32 initialLayer)
{
   // A minimized window does not draw its children, so they must not receive the mouse either.
   if (mMinimized)
      return this;
   return Parent::hitTest(point, initialLayer);
}

void GuiWindowCtrl::onMouseDown(const GuiEventInfo &event)
{
   setUpdateRegion(Point2I(0, 0), mBounds.extent);
   // Dragging computes from these two values, so they must stay unchanged until the button is
   // released.
   mOrigBounds = mBounds;
   mMouseDownPosition = event.mousePoint;
   const Point2I local = toLocal(event.mousePoint);

   selectWindow(this);

   if (local.y < mTitleHeight)
   {
      // Buttons are tested before moving because they lie within the title bar. A disabled button
      // falls through, and a press there drags the window instead.
      if (mCanClose && mCloseButton.pointInRect(local))
         mPressClose = true;
      else if (mCanMaximize && mMaximizeButton.pointInRect(local))
         mPressMaximize = true;
      else if (mCanMinimize && mMinimizeButton.pointInRect(local))
         mPressMinimize = true;
      else
      {
         mMouseMovingWin = mCanMove;
         mResizingWidth = mResizingHeight = false;
      }
   }
   else
   {
      mMouseMovingWin = false;
      // In a window 200 wide with a band of 10, x from 191 on resizes the width. Both flags are
      // set in the corner, where width and height change together.
      mResizingWidth = mResizeWidth && local.x > mBounds.extent.x - mResizeRightWidth;
      mResizingHeight = mResizeHeight && local.y > mBounds.extent.y - mResizeBottomHeight;
   }

   if (mMouseMovingWin || mResizingWidth || mResizingHeight || mPressClose || mPressMaximize || mPressMinimize)
   {
      // With the mouse captured, drags and the release still arrive here when the pointer leaves
      // the window.
      captureMouse();
      return;
   }
   // No mode was started, so the press belongs to a child. The test against this keeps the window
   // from calling its own handler again without end.
   GuiControl *control = hitTest(local);
   if (control && control != this)
      control->onMouseDown(event);
}

void GuiWindowCtrl::onMouseDragged(const GuiEventInfo &event)
{
   GuiCanvas *root = getRootCanvas();
   if (!root)
      return;
   GuiControl *parent = getParent();
   // Measured from the press, not from the last event, so movement lost at a limit is not added
   // up: when the pointer comes back, the window follows it exactly.
   const Point2I delta(event.mousePoint.x - mMouseDownPosition.x, event.mousePoint.y - mMouseDownPosition.y);
   const Point2I parentExtent = parent ? parent->getExtent() : Point2I(0, 0);
   Point2I newPosition = mBounds.point;
   Point2I newExtent = mBounds.extent;
   bool changed = false;
   if (mMouseMovingWin && parent)
   {
      // In a parent 640 wide a window of 200 can reach x 440 at most. If the window is larger than
      // the parent, the upper limit is negative and the outer maximum holds it at 0.
      newPosition.x = std::max(0, std::min(mOrigBounds.point.x + delta.x, parentExtent.x - mBounds.extent.x));
      newPosition.y = std::max(0, std::min(mOrigBounds.point.y + delta.y, parentExtent.y - mBounds.extent.y));
      changed = true;
   }
   else if (mPressClose || mPressMaximize || mPressMinimize)
   {
      // A pressed button moves nothing. The redraw lets its image follow the pointer on and off
      // the button.
      setUpdateRegion(Point2I(0, 0), mBounds.extent);
      return;
   }
   else
   {
      if (mResizingWidth && parent)
      {
         // The minimum size is applied after the parent's limit and so wins over it. A window of
         // 200 dragged 180 to the left would be 20 wide and stays at 50 with the default minimum.
         newExtent.x = std::max(0, std::max(mMinSize.x, std::min(mOrigBounds.extent.x + delta.x, parentExtent.x)));
         changed = true;
      }
      if (mResizingHeight && parent)
      {
         newExtent.y = std::max(0, std::max(mMinSize.y, std::min(mOrigBounds.extent.y + delta.y, parentExtent.y)));
         changed = true;
      }
   }
   if (!changed)
      return;
   // Marks the old area before the bounds change, so that the part the window leaves is painted
   // again.
   root->addUpdateRegion(toGlobal(Point2I(0, 0)), mBounds.extent);
   resize(newPosition, newExtent);
}

// Needs a parent, which onMouseUp has checked. The size comes back as saved, but the place is
// moved inside the parent, which may have shrunk: x 500 with width 200 in a parent now 640 wide
// becomes 440.
void GuiWindowCtrl::restoreStandardBounds()
{
   const Point2I parentExtent = getParent()->getExtent();
   Point2I position;
   position.x = std::max(0, std::min(mStandardBounds.point.x, parentExtent.x - mStandardBounds.extent.x));
   position.y = std::max(0, std::min(mStandardBounds.point.y, parentExtent.y - mStandardBounds.extent.y));
   resize(position, mStandardBounds.extent);
}

// Collects the occupied slots as bits and returns the lowest free one. With slots 0 and 1 in use
// the mask is 3 and the result is 2. When all are taken it returns MinimizedSlotCount, which
// slotBounds can still place.
S32 GuiWindowCtrl::findFreeSlot() const
{
   U32 taken = 0;
   const GuiControl *parent = getParent();
   U32 index = 0;
   for (SimObject *object : *parent)
   {
      if (index++ >= MinimizedSlotCount)
         break;
      GuiWindowCtrl *sibling = asWindow(object);
      // A hidden window gives up its slot. The remainder keeps the shift within the slot count
      // even for an index handed out when all slots were full.
      if (sibling && sibling->mMinimized && sibling->mVisible && sibling->mMinimizeIndex >= 0)
         taken |= 1u << (U32(sibling->mMinimizeIndex) % MinimizedSlotCount);
   }
   for (S32 slot = 0; slot < MinimizedSlotCount; slot++)
      if (!(taken & (1u << slot)))
         return slot;
   return MinimizedSlotCount;
}

RectI GuiWindowCtrl::slotBounds(S32 slot) const
{
   // As many whole 100-pixel columns as the parent holds, at least one, so
   // that every strip lies inside the parent where it can be clicked.
   const Point2I parentExtent = getParent()->getExtent();
   const S32 columns = std::max(1, parentExtent.x / SlotWidth);
   // Slots fill a row from the left, and rows stack upwards from the bottom. In a parent of 640 by
   // 480 with a title bar of 20 there are 6 columns, so slot 7 is column 1 of row 1: x 102, y 480
   // - 22 * 2 - 2 = 434, 98 wide and 20 high.
   return RectI((slot % columns) * SlotWidth + 2, parentExtent.y - (mTitleHeight + 2) * (slot / columns + 1) - 2,
                SlotWidth - 2, mTitleHeight);
}

void GuiWindowCtrl::onMouseUp(const GuiEventInfo &event)
{
   // The presses are copied and cleared at once, so every return below leaves the window idle,
   // with the mouse released before any command runs.
   const bool closing = mPressClose;
   const bool maximizing = mPressMaximize;
   const bool minimizing = mPressMinimize;
   mPressClose = mPressMaximize = mPressMinimize = false;
   releaseMouse();
   mMouseMovingWin = mResizingWidth = mResizingHeight = false;

   GuiControl *parent = getParent();
   if (!parent)
      return;
   const Point2I local = toLocal(event.mousePoint);

   // A button acts only if the release is over it too, so dragging off before letting go cancels
   // the press.
   if (closing && mCloseButton.pointInRect(local))
   {
      // The command may delete the window: nothing is touched after it.
      Con::evaluateText(mCloseCommand);
      return;
   }
   if (maximizing && mMaximizeButton.pointInRect(local))
   {
      if (mMaximized)
      {
         restoreStandardBounds();
         mMaximized = false;
      }
      else
      {
         // A minimized window has its strip as bounds, so mStandardBounds must keep the normal
         // ones saved earlier. Only a window in its normal state saves them here.
         if (mMinimized)
            mMinimized = false;
         else
            mStandardBounds = mBounds;
         resize(Point2I(0, 0), parent->getExtent());
         mMaximized = true;
      }
      return;
   }
   if (minimizing && mMinimizeButton.pointInRect(local))
   {
      if (mMinimized)
      {
         // Goes back to the normal bounds, even if the window was maximized before it was
         // minimized.
         restoreStandardBounds();
         mMinimized = false;
         return;
      }
      const Point2I parentExtent = parent->getExtent();
      // Tested before any state changes, so a refused minimize leaves the window as it was.
      if (parentExtent.x < SlotWidth || parentExtent.y < mTitleHeight + 3)
         return;
      // As with maximizing, the bounds of a maximized window must not replace the saved normal
      // ones.
      if (mMaximized)
         mMaximized = false;
      else
         mStandardBounds = mBounds;
      // The slot is chosen before mMinimized is set, so an index left from an earlier minimizing
      // does not count as taken.
      const S32 slot = findFreeSlot();
      const RectI bounds = slotBounds(slot);
      resize(bounds.point, bounds.extent);
      mMinimizeIndex = slot;
      mMinimized = true;
   }
}

//------------------------------------------------------------------------------
// Cursors

bool GuiWindowCtrl::initCursors()
{
   // The lookup is repeated on each call while one of the five cursors is missing, so cursors
   // created later are still found.
   if (!mCursorsLooked || !mUpDownCursor || !mLeftRightCursor || !mDefaultCursor || !mNESWCursor || !mNWSECursor)
   {
      mCursorsLooked = true;
      GuiCursor *cursor = nullptr;
      // Each result is taken only on success, because the shared variable may still hold the
      // cursor of the lookup before.
      mUpDownCursor = Sim::findObject("UpDownCursor", cursor) ? cursor : nullptr;
      mLeftRightCursor = Sim::findObject("LeftRightCursor", cursor) ? cursor : nullptr;
      mDefaultCursor = Sim::findObject("DefaultCursor", cursor) ? cursor : nullptr;
      mNESWCursor = Sim::findObject("NESWCursor", cursor) ? cursor : nullptr;
      mNWSECursor = Sim::findObject("NWSECursor", cursor) ? cursor : nullptr;
   }
   return mUpDownCursor && mLeftRightCursor && mDefaultCursor && mNESWCursor && mNWSECursor;
}

void GuiWindowCtrl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   showCursor = true;
   // If a cursor is missing, the caller's choice stays as it came in.
   if (!initCursors())
      return;
   const Point2I point = event.mousePoint;
   const S32 right = mBounds.point.x + mBounds.extent.x;
   const S32 bottom = mBounds.point.y + mBounds.extent.y;
   // The band includes its inner border and excludes the window's far edge: with right at 300 and
   // a band of 10 it covers 290 to 299.
   const bool inRight = point.x >= right - mResizeRightWidth && point.x < right && point.y >= mBounds.point.y &&
                        point.y < bottom;
   const bool inBottom = point.y >= bottom - mResizeBottomHeight && point.y < bottom &&
                         point.x >= mBounds.point.x && point.x < right;
   // The corner lies in both bands, so it is tested first. If just one direction can be resized,
   // the corner falls through to that direction's cursor.
   if (inRight && inBottom && mResizeWidth && mResizeHeight)
      cursor = mNWSECursor;
   else if (inBottom && mResizeHeight)
      cursor = mUpDownCursor;
   else if (inRight && mResizeWidth)
      cursor = mLeftRightCursor;
}

//------------------------------------------------------------------------------
// Drawing

void GuiWindowCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile || !mBitmapBounds || !mTextureHandle || mProfile->mBitmapArrayRects.size() < RequiredImages)
   {
      drawChildren(offset, updateRect);
      return;
   }
   GuiCanvas *root = getRootCanvas();
   GuiControl *focus = root ? root->getFirstResponder() : nullptr;
   // With no focus anywhere the window also gets the focused title bar.
   const bool focused = !focus || controlIsChild(focus);
   const S32 t = focused ? ImageTitleFocused : ImageTitleUnfocused;
   const RectI *b = mProfile->mBitmapArrayRects.address();
   const Point2I extent = mBounds.extent;

   dgl::ClearBitmapTint();

   // The area inside the frame. Its width also serves below as the room for aligning the title.
   RectI client(offset.x + b[ImageLeft].extent.x, offset.y + b[t + 2].extent.y,
                extent.x - b[ImageLeft].extent.x - b[ImageRight].extent.x,
                extent.y - b[ImageBottom].extent.y - b[t + 2].extent.y);
   // A window smaller than its frame has no inside to fill.
   if (client.extent.x > 0 && client.extent.y > 0)
      dgl::FillRect(client, mProfile->mFillColor);

   // Title bar.
   dgl::DrawBitmapRegion(mTextureHandle, offset, b[t]);
   dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x + extent.x - b[t + 1].extent.x, offset.y), b[t + 1]);
   // The ends keep their size and the middle is stretched between them: ends of 10 and 12 in a
   // window of 200 leave 178 pixels, starting at 10.
   dgl::DrawBitmapStretchedRegion(
      mTextureHandle,
      RectI(offset.x + b[t].extent.x, offset.y, extent.x - b[t].extent.x - b[t + 1].extent.x, b[t + 2].extent.y),
      narrowed(b[t + 2], true), dgl::FlipNone);

   // Sides.
   dgl::DrawBitmapStretchedRegion(mTextureHandle,
                                  RectI(offset.x, offset.y + b[t].extent.y, b[ImageLeft].extent.x,
                                        extent.y - b[ImageBottomLeft].extent.y - b[t].extent.y),
                                  narrowed(b[ImageLeft], false), dgl::FlipNone);
   dgl::DrawBitmapStretchedRegion(
      mTextureHandle,
      RectI(offset.x + extent.x - b[ImageRight].extent.x, offset.y + b[t + 1].extent.y, b[ImageRight].extent.x,
            extent.y - b[ImageBottomRight].extent.y - b[t + 1].extent.y),
      narrowed(b[ImageRight], false), dgl::FlipNone);

   // Bottom.
   dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x, offset.y + extent.y - b[ImageBottomLeft].extent.y),
                         b[ImageBottomLeft]);
   dgl::DrawBitmapRegion(mTextureHandle,
                         Point2I(offset.x + extent.x - b[ImageBottomRight].extent.x,
                                 offset.y + extent.y - b[ImageBottomRight].extent.y),
                         b[ImageBottomRight]);
   // Placed by its own height, so it lines up with the corners at the lower edge even if they are
   // higher.
   dgl::DrawBitmapStretchedRegion(
      mTextureHandle,
      RectI(offset.x + b[ImageBottomLeft].extent.x, offset.y + extent.y - b[ImageBottom].extent.y,
            extent.x - b[ImageBottomLeft].extent.x - b[ImageBottomRight].extent.x, b[ImageBottom].extent.y),
      narrowed(b[ImageBottom], true), dgl::FlipNone);

   // Title text.
   if (GFont *font = mFont ? mFont.operator->() : nullptr)
   {
      dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      const S32 textWidth = font->measure(mText);
      S32 shift = 0;
      const S32 room = client.extent.x - textWidth;
      // A title wider than the inside starts at the text offset whatever the alignment. With 190
      // pixels of room and a title of 90, right alignment shifts by 100 and centring by 50.
      if (room > 0)
      {
         if (mProfile->mAlignment == GuiControlProfile::RightJustify)
            shift = room;
         else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
            shift = room / 2;
      }
      dgl::DrawString(font, Point2I(offset.x + mProfile->mTextOffset.x + shift, offset.y + mProfile->mTextOffset.y),
                      mText);
      // Without this the buttons would be drawn in the title's colour.
      dgl::ClearBitmapTint();
   }

   // Buttons.
   const Point2I cursor = root ? root->getCursorPos() : Point2I(-1, -1);
   const Point2I local = toLocal(cursor);
   if (mCanClose)
   {
      // The pressed image shows only while the pointer is over the pressed button, the same
      // condition under which onMouseUp would act on it.
      const S32 image = ImageClose + (mPressClose && mCloseButton.pointInRect(local) ? 1 : 0);
      dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x + mCloseButton.point.x, offset.y + mCloseButton.point.y), b[image]);
   }
   if (mCanMaximize)
   {
      const S32 image = (mMaximized ? ImageRestore : ImageMaximize) +
                        (mPressMaximize && mMaximizeButton.pointInRect(local) ? 1 : 0);
      dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x + mMaximizeButton.point.x, offset.y + mMaximizeButton.point.y), b[image]);
   }
   if (mCanMinimize)
   {
      const S32 image = (mMinimized ? ImageRestore : ImageMinimize) +
                        (mPressMinimize && mMinimizeButton.pointInRect(local) ? 1 : 0);
      dgl::DrawBitmapRegion(mTextureHandle, Point2I(offset.x + mMinimizeButton.point.x, offset.y + mMinimizeButton.point.y), b[image]);
   }

   // A minimized window is only its title strip; hitTest leaves the children out in the same
   // state.
   if (!mMinimized)
      drawChildren(offset, updateRect);
}
