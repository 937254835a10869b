/*
 * Lets the mouse, the keyboard and script select, move, resize, align, delete, save and load the
 * controls under one edited root. A mouse press picks a mode (sizing, moving, rubber band or
 * idle), drags act by that mode, and the release finishes it and returns to idle. The selection,
 * the root and the current add set, which is the control whose children are being edited, are
 * shared state, and delete notices drop them when their controls go. Script hears of changes
 * through callbacks such as "onSelect". Mouse editing does nothing until a root is set.
 */
#include "gui/editor/guiEditCtrl.h"

#include "console/console.h"
#include "console/simBase.h"
#include "core/fileReplacement.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "platform/keyCodes.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

ImplementConsoleClass(GuiEditCtrl);

namespace
{
   const S32 KnobReach = 3;       // a knob's hot square reaches this far from its point
   const S32 ShiftLockBand = 9;   // a shift-drag keeps an axis until the mouse leaves this band

   struct Knob
   {
      // A corner knob sets one horizontal and one vertical bit, an edge knob a single bit; the
      // drag code tests each bit on its own.
      S32 bits;
      // The knob's point: 0 the left or top edge, 1 the middle, 2 the right
      // or bottom edge.
      S32 column, row;
   };
   // The knob table: its order settles which of two overlapping knobs wins.
   const Knob Knobs[] = {
      {GuiEditCtrl::SizingLeft | GuiEditCtrl::SizingTop, 0, 0},
      {GuiEditCtrl::SizingTop, 1, 0},
      {GuiEditCtrl::SizingRight | GuiEditCtrl::SizingTop, 2, 0},
      {GuiEditCtrl::SizingLeft | GuiEditCtrl::SizingBottom, 0, 2},
      {GuiEditCtrl::SizingBottom, 1, 2},
      {GuiEditCtrl::SizingRight | GuiEditCtrl::SizingBottom, 2, 2},
      {GuiEditCtrl::SizingLeft, 0, 1},
      {GuiEditCtrl::SizingRight, 2, 1},
   };

   /// The knob points of a rectangle: left, middle and right columns, top,
   /// middle and bottom rows, all on the inclusive rectangle.
   void knobLines(const RectI &rect, S32 columns[3], S32 rows[3])
   {
      // A rectangle at (10, 20) of extent 101 by 51 gives columns 10, 60, 110 and rows 20, 45, 70:
      // the last column and row are the last pixels inside it, hence the - 1.
      columns[0] = rect.point.x;
      columns[2] = rect.point.x + rect.extent.x - 1;
      columns[1] = (columns[0] + columns[2]) >> 1;
      rows[0] = rect.point.y;
      rows[2] = rect.point.y + rect.extent.y - 1;
      rows[1] = (rows[0] + rows[2]) >> 1;
   }

   GuiControl *findControl(const char *text)
   {
      GuiControl *control = nullptr;
      Sim::findObject(text, control);
      return control;
   }

   GuiControl *controlById(const char *text)
   {
      GuiControl *control = nullptr;
      // atoi gives 0 for a text that does not start with a number, so this lookup takes ids and
      // not names.
      Sim::findObject(SimObjectId(std::atoi(text)), control);
      return control;
   }
}

// A drag begin point of -1, -1 means that no move is under way; onMouseUp() puts it back to that
// value.
GuiEditCtrl::GuiEditCtrl()
   : mCurrentAddSet(nullptr), mRoot(nullptr), mLastMousePos(0, 0), mSelectionAnchor(0, 0),
     mDragBeginPoint(-1, -1), mDefaultCursor(nullptr), mLeftRightCursor(nullptr), mUpDownCursor(nullptr),
     mNWSECursor(nullptr), mNESWCursor(nullptr), mMoveCursor(nullptr), mMouseMode(MouseIdle), mSizingMode(0),
     mIsAwakeEditor(false)
{
   mActive = true;
}

GuiEditCtrl::~GuiEditCtrl()
{
   // Cleared only when it names this editor, so that destroying one editor does not unhook another
   // that woke after it.
   if (awakeGuiEditor == this)
      awakeGuiEditor = nullptr;
}

//------------------------------------------------------------------------------
// What the editor watches: a control it names that goes is forgotten.

void GuiEditCtrl::watch(GuiControl *&slot, GuiControl *control)
{
   // Swaps the control a slot names and moves the delete notice along with it. Writing a slot
   // directly would leave the editor registered with the old control and unregistered with the new
   // one, whose deletion would then leave a dangling pointer.
   if (slot == control)
      return;
   if (slot)
      clearNotify(slot);
   slot = control;
   if (slot)
      deleteNotify(slot);
}

void GuiEditCtrl::onDeleteNotify(SimObject *object)
{
   // The controls the editor names are not its members: a notice about one
   // is the editor's alone, never the set's.
   bool watched = false;
   // Walked from the end so that an erase does not shift entries still to be visited.
   for (U32 i = mSelection.size(); i-- > 0;)
      if (static_cast<SimObject *>(mSelection[i]) == object)
      {
         watched = true;
         mSelection.erase(i);
         // Drag start positions are matched to the selection by index, so the same index goes from
         // both lists; otherwise a shift-drag would snap the remaining controls to each other's
         // start positions.
         if (i < mDragBeginPoints.size())
            mDragBeginPoints.erase(i);
      }
   if (static_cast<SimObject *>(mRoot) == object)
   {
      watched = true;
      mRoot = nullptr;
   }
   if (static_cast<SimObject *>(mCurrentAddSet) == object)
   {
      watched = true;
      mCurrentAddSet = nullptr;
   }
   // Passed on only when none of the editor's own pointers matched, which leaves notices about
   // real members to the base class.
   if (!watched)
      Parent::onDeleteNotify(object);
}

bool GuiEditCtrl::isSelected(GuiControl *control) const { return mSelection.contains(control); }

// Pairs with emptySelection() and removeSelection(): each entry put in the list registers a delete
// notice, and taking it out clears that notice. No callback is sent from here, so callers decide
// whether script is told.
void GuiEditCtrl::appendSelection(GuiControl *control)
{
   mSelection.pushBack(control);
   deleteNotify(control);
}

void GuiEditCtrl::emptySelection()
{
   // The notices are cleared while the list still names the controls; after the clear() there
   // would be nothing left to walk.
   for (GuiControl *control : mSelection)
      clearNotify(control);
   mSelection.clear();
}

void GuiEditCtrl::announce(const char *callback, GuiControl *control)
{
   // Script need not define a callback: one that does not exist is skipped here, so callers
   // announce without checking.
   if (!isMethod(callback))
      return;
   if (control)
   {
      // The longest S32 takes 11 characters with its sign, so 16 bytes hold it and the end zero.
      char id[16];
      std::snprintf(id, sizeof(id), "%d", S32(control->getId()));
      Con::callMethod(this, 2, callback, id);
   }
   else
      Con::callMethod(this, 1, callback);
}

// Gives the control that new or loaded controls go into. With no add set chosen, the root becomes
// it and stays so for later calls; the result is null only when there is no root either.
GuiControl *GuiEditCtrl::fallBackAddSet()
{
   if (!mCurrentAddSet)
      watch(mCurrentAddSet, mRoot);
   return mCurrentAddSet;
}

GuiControl *GuiEditCtrl::controlAt(const Point2I &point, S32 layerLimit)
{
   return mRoot ? mRoot->hitTest(point, layerLimit) : nullptr;
}

//------------------------------------------------------------------------------
// Selection

void GuiEditCtrl::setRoot(GuiControl *root)
{
   // The add set follows the new root at once, since the old one may belong to the screen that is
   // no longer edited.
   watch(mRoot, root);
   watch(mCurrentAddSet, root);
   // Announced before the list is emptied, so a script that asks for the selection inside
   // "onClearSelected" still gets the old one. The other methods that announce this callback keep
   // the same order.
   announce("onClearSelected");
   emptySelection();
}

void GuiEditCtrl::setEditMode(bool on)
{
   mActive = on;
   announce("onClearSelected");
   emptySelection();
   // With the add set forgotten, the next fallBackAddSet() starts again from the root. This
   // applies only while the editor is awake, which is why onWake() sets its flag first.
   if (on && mIsAwakeEditor)
      watch(mCurrentAddSet, nullptr);
}

void GuiEditCtrl::setSelection(GuiControl *control)
{
   announce("onClearSelected");
   emptySelection();
   // The root itself cannot be selected here: naming it makes it the add set and leaves the
   // selection empty. A null or locked control also ends with an empty selection, but leaves the
   // add set as it was.
   if (control == mRoot)
   {
      watch(mCurrentAddSet, mRoot);
      return;
   }
   if (control && !control->isLocked())
   {
      appendSelection(control);
      announce("onAddSelected", control);
   }
}

// Unlike setSelection(), this moves the add set to the control's parent, so that further edits
// happen among its siblings, and it does not send "onAddSelected". For a locked control the add
// set still moves, but nothing is selected.
void GuiEditCtrl::selectControl(GuiControl *control)
{
   if (!control)
      return;
   if (control == mRoot)
   {
      watch(mCurrentAddSet, mRoot);
      announce("onClearSelected");
      emptySelection();
      return;
   }
   announce("onClearSelected");
   emptySelection();
   watch(mCurrentAddSet, control->getParent());
   if (!control->isLocked())
      appendSelection(control);
}

void GuiEditCtrl::addNewControl(GuiControl *control)
{
   if (!control)
      return;
   GuiControl *addSet = fallBackAddSet();
   if (!addSet)
      return;
   // The control is added to its new parent before the selection changes, and a locked one is
   // added without being selected.
   addSet->addObject(control);
   announce("onClearSelected");
   emptySelection();
   if (!control->isLocked())
   {
      appendSelection(control);
      announce("onAddSelected", control);
   }
}

void GuiEditCtrl::setCurrentAddSet(GuiControl *control)
{
   // Choosing the same add set again keeps the selection; a real change drops it, since the
   // selected controls belong to the old set.
   if (control == mCurrentAddSet)
      return;
   announce("onClearSelected");
   emptySelection();
   watch(mCurrentAddSet, control);
}

void GuiEditCtrl::selectAll()
{
   if (!mCurrentAddSet)
      return;
   announce("onClearSelected");
   emptySelection();
   for (SimObject *object : *mCurrentAddSet)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      if (child && !child->isLocked())
      {
         appendSelection(child);
         announce("onAddSelected", child);
      }
   }
}

// Sends no callback, as do removeSelection() and clearSelection(): onMouseDown() announces its own
// changes, and a script that calls these already knows.
void GuiEditCtrl::addSelection(GuiControl *control)
{
   if (control)
      appendSelection(control);
}

void GuiEditCtrl::removeSelection(GuiControl *control)
{
   // A control that is not selected is left alone, so its notice is not cleared when the selection
   // never registered one.
   S32 index = mSelection.indexOf(control);
   if (index < 0)
      return;
   mSelection.erase(U32(index));
   clearNotify(control);
}

void GuiEditCtrl::clearSelection() { emptySelection(); }

void GuiEditCtrl::deleteSelection()
{
   // Deleting a control may delete others of the selection with it (its
   // children): each is taken off the list before it goes.
   while (!mSelection.empty())
   {
      GuiControl *control = mSelection.last();
      mSelection.popBack();
      clearNotify(control);
      control->deleteObject();
   }
   // Start positions pair with selected controls by index, and none are selected now.
   mDragBeginPoints.clear();
}

void GuiEditCtrl::bringToFront()
{
   // Works on exactly one selected control; with none or several it does nothing, as does
   // pushToBack().
   if (mSelection.size() != 1 || !mCurrentAddSet)
      return;
   mCurrentAddSet->reorder(mSelection[0], nullptr);
}

void GuiEditCtrl::pushToBack()
{
   // The add set must have a member before first() is asked for it.
   if (mSelection.size() != 1 || !mCurrentAddSet || mCurrentAddSet->empty())
      return;
   mCurrentAddSet->reorder(mSelection[0], mCurrentAddSet->first());
}

const char *GuiEditCtrl::selectedText()
{
   std::string text;
   char id[16];
   for (GuiControl *control : mSelection)
   {
      // Each id is followed by a blank, the last one too: controls 12 and 15 give "12 15 ", and an
      // empty selection gives an empty text.
      std::snprintf(id, sizeof(id), "%d ", S32(control->getId()));
      text += id;
   }
   // The text goes into a console return buffer because the local string is gone once this
   // returns; the extra byte carries the end zero.
   char *result = Con::allocReturnBuffer(U32(text.size() + 1));
   std::memcpy(result, text.c_str(), text.size() + 1);
   return result;
}

//------------------------------------------------------------------------------
// Moving and aligning

void GuiEditCtrl::moveSelectionBy(S32 dx, S32 dy)
{
   // A resize may run scripts that change the selection: a copy is walked.
   Vector<GuiControl *> selection = mSelection;
   // A control that has left the selection since the copy was made is skipped. This also covers
   // one deleted by a script, because onDeleteNotify() takes it out of mSelection, so the copy's
   // pointer is not followed.
   for (GuiControl *control : selection)
      if (mSelection.contains(control))
         control->resize(Point2I(control->getPosition().x + dx, control->getPosition().y + dy), control->getExtent());
   // Tested after the moves, since scripts run by a resize may have changed how many controls are
   // selected.
   if (mSelection.size() == 1)
      announce("onSelect", mSelection[0]);
}

void GuiEditCtrl::justifySelection(S32 mode)
{
   // Alignment is relative to the box around the selection, so one control has nothing to align
   // with. The check also keeps count - 1 in spread() from being zero.
   if (mSelection.size() < 2)
      return;
   // The extremes start reversed so that the first control replaces all four.
   S32 left = S32_MAX, top = S32_MAX, right = S32_MIN, bottom = S32_MIN, sumWidth = 0, sumHeight = 0;
   for (GuiControl *control : mSelection)
   {
      const RectI &bounds = control->getBounds();
      left = std::min(left, bounds.point.x);
      top = std::min(top, bounds.point.y);
      right = std::max(right, bounds.point.x + bounds.extent.x);
      bottom = std::max(bottom, bounds.point.y + bounds.extent.y);
      sumWidth += bounds.extent.x;
      sumHeight += bounds.extent.y;
   }
   const S32 width = right - left, height = bottom - top;
   auto place = [](GuiControl *control, S32 x, S32 y) { control->resize(Point2I(x, y), control->getExtent()); };
   // Keeps the first control at the near edge and puts equal gaps between the rest, in order of
   // position; controls at equal positions keep their selection order.
   auto spread = [&](bool vertical) {
      Vector<GuiControl *> sorted = mSelection;
      std::stable_sort(sorted.begin(), sorted.end(), [vertical](GuiControl *a, GuiControl *b) {
         return vertical ? a->getPosition().y < b->getPosition().y : a->getPosition().x < b->getPosition().x;
      });
      const S32 count = S32(sorted.size());
      // Three controls 20 high in a box 100 high get a gap of (100 - 60) / 2 = 20 and stand at 0,
      // 40 and 80. The division drops the remainder, so a box 101 high places them the same and
      // ends one pixel short. When the controls overlap in sum, the gap is negative.
      const S32 gap = vertical ? (height - sumHeight) / (count - 1) : (width - sumWidth) / (count - 1);
      S32 at = vertical ? top : left;
      for (GuiControl *control : sorted)
      {
         const Point2I &position = control->getPosition();
         place(control, vertical ? position.x : at, vertical ? at : position.y);
         at += (vertical ? control->getExtent().y : control->getExtent().x) + gap;
      }
   };
   // Modes 0 to 2 align left, centre and right, 3 and 4 top and bottom, 5 spreads vertically and 6
   // horizontally. Other numbers change nothing.
   switch (mode)
   {
   case 0:
      for (GuiControl *control : mSelection)
         place(control, left, control->getPosition().y);
      break;
   case 1:
      // With left 10 and a box 90 wide, a control 30 wide goes to 10 + (60 >> 1) = 40.
      for (GuiControl *control : mSelection)
         place(control, left + ((width - control->getExtent().x) >> 1), control->getPosition().y);
      break;
   case 2:
      for (GuiControl *control : mSelection)
         place(control, right - control->getExtent().x, control->getPosition().y);
      break;
   case 3:
      for (GuiControl *control : mSelection)
         place(control, control->getPosition().x, top);
      break;
   case 4:
      for (GuiControl *control : mSelection)
         place(control, control->getPosition().x, bottom - control->getExtent().y);
      break;
   case 5:
      spread(true);
      break;
   case 6:
      spread(false);
      break;
   default:
      break;
   }
}

//------------------------------------------------------------------------------
// Saving and loading a selection as a "guiClipboard" set

void GuiEditCtrl::saveSelectionFile(const char *fileName)
{
   // An empty selection returns before the file is opened, so an earlier file is not replaced by
   // an empty one.
   if (mSelection.empty())
      return;
   // The old file stays whole until the new one is complete.
   FileReplacement file;
   if (!file.open(fileName))
      return;
   SimSet *clipboard = new SimSet;
   // A set that failed to register is freed with delete; once registered it goes through
   // deleteObject() instead.
   if (!clipboard->registerObject())
   {
      delete clipboard;
      return;
   }
   Sim::getRootGroup()->addObject(clipboard);
   // Named before it is written, because loadSelectionFile() finds the set by this name after
   // running the file.
   clipboard->assignName("guiClipboard");
   for (GuiControl *control : mSelection)
      clipboard->addObject(control);
   clipboard->write(file.stream(), 0);
   clipboard->deleteObject();
   if (!file.commit())
      Con::printError("GuiEditCtrl::saveSelection - could not write %s; the old file is kept.", fileName);
}

void GuiEditCtrl::loadSelectionFile(const char *fileName)
{
   // Chosen before the file runs, so that mCurrentAddSet is filled in from the root when none was
   // set.
   GuiControl *addSet = fallBackAddSet();
   // The saved file is script: running it is expected to create the set that is looked up next. If
   // no such set exists afterwards, the selection stays as it was.
   Con::callFunction(2, "exec", fileName);
   SimSet *clipboard = nullptr;
   if (!Sim::findObject("guiClipboard", clipboard))
      return;
   if (!clipboard->empty() && addSet)
   {
      announce("onClearSelected");
      emptySelection();
      // The members are taken off a copy: adding a control to the add set
      // may change the set.
      Vector<SimObject *> members;
      for (SimObject *object : *clipboard)
         members.pushBack(object);
      for (SimObject *object : members)
      {
         GuiControl *control = dynamic_cast<GuiControl *>(object);
         // Members that are not GUI controls are passed over. The add set is tested again on each
         // round, because a callback may delete it and onDeleteNotify() then sets it to null.
         if (!control || !mCurrentAddSet)
            continue;
         mCurrentAddSet->addObject(control);
         appendSelection(control);
         announce("onAddSelected", control);
      }
   }
   // Looked up afresh, as the callbacks above may have removed the set and left the earlier
   // pointer stale.
   if (Sim::findObject("guiClipboard", clipboard))
      clipboard->deleteObject();
}

//------------------------------------------------------------------------------
// Knobs and the rubber band

S32 GuiEditCtrl::knobAt(const RectI &rect, const Point2I &point)
{
   // Tests the point against each knob's 7 by 7 hot square and gives the bits of the first match,
   // or 0. With columns 10, 60, 110 and rows 20, 45, 70, the point (112, 68) is within 3 of column
   // 110 and row 70 and gives right and bottom.
   S32 columns[3], rows[3];
   knobLines(rect, columns, rows);
   for (const Knob &knob : Knobs)
      if (std::abs(point.x - columns[knob.column]) <= KnobReach && std::abs(point.y - rows[knob.row]) <= KnobReach)
         return knob.bits;
   return 0;
}

RectI GuiEditCtrl::rubberBandRect() const
{
   // The anchor may lie on either side of the mouse, so the smaller coordinates make the corner,
   // and + 1 keeps both end pixels inside: anchor (50, 40) and mouse (20, 60) give (20, 40) with
   // extent 31 by 21.
   return RectI(std::min(mSelectionAnchor.x, mLastMousePos.x), std::min(mSelectionAnchor.y, mLastMousePos.y),
                std::abs(mSelectionAnchor.x - mLastMousePos.x) + 1, std::abs(mSelectionAnchor.y - mLastMousePos.y) + 1);
}

//------------------------------------------------------------------------------
// Wake, sleep and cursors

bool GuiEditCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Set before setEditMode(), which resets the add set only for an awake editor.
   mIsAwakeEditor = true;
   awakeGuiEditor = this;
   setEditMode(true);
   return true;
}

void GuiEditCtrl::onSleep()
{
   mIsAwakeEditor = false;
   // Another editor may have woken since and taken the pointer over; it keeps it.
   if (awakeGuiEditor == this)
      awakeGuiEditor = nullptr;
   Parent::onSleep();
}

// Asks for a redraw on each pass, as frames, guides and the rubber band follow state that changes
// without an invalidate() of its own.
void GuiEditCtrl::beforeRender() { invalidate(); }

bool GuiEditCtrl::findCursors()
{
   GuiCursor **slots[] = {&mDefaultCursor, &mLeftRightCursor, &mUpDownCursor, &mNWSECursor, &mNESWCursor, &mMoveCursor};
   const char *names[] = {"DefaultCursor", "LeftRightCursor", "UpDownCursor", "NWSECursor", "NESWCursor", "MoveCursor"};
   bool all = true;
   for (U32 i = 0; i < 6; i++)
   {
      // Only empty slots are looked up, so a cursor that script defines later is still picked up
      // on a later call.
      if (!*slots[i])
         Sim::findObject(names[i], *slots[i]);
      all = all && *slots[i];
   }
   return all;
}

void GuiEditCtrl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   showCursor = true;
   const bool all = findCursors();
   GuiCursor *chosen = nullptr;
   if (mSelection.size() == 1 && all)
   {
      // During a resize the knob that was grabbed decides the cursor, since the mouse may run off
      // the knob when the minimum size stops it. Otherwise the knob under the mouse decides.
      S32 bits = mSizingMode;
      if (mMouseMode != MouseSizing)
      {
         bits = knobAt(editorRect(mSelection[0]), toLocal(event.mousePoint));
      }
      if (bits == SizingLeft || bits == SizingRight)
         chosen = mLeftRightCursor;
      else if (bits == SizingTop || bits == SizingBottom)
         chosen = mUpDownCursor;
      else if (bits == (SizingLeft | SizingTop) || bits == (SizingRight | SizingBottom))
         chosen = mNWSECursor;
      else if (bits == (SizingRight | SizingTop) || bits == (SizingLeft | SizingBottom))
         chosen = mNESWCursor;
   }
   // The move cursor needs only its own slot filled, while the sizing cursors need all six.
   if (!chosen && mMouseMode == MouseMoving && mMoveCursor)
      chosen = mMoveCursor;
   if (chosen)
      cursor = chosen;
}

//------------------------------------------------------------------------------
// Mouse and keys

void GuiEditCtrl::onMouseDown(const GuiEventInfo &event)
{
   // With editing off, the editor acts as a plain control and the base class gets the event; the
   // other mouse and key handlers do the same.
   if (!mActive)
   {
      Parent::onMouseDown(event);
      return;
   }
   if (!mRoot)
      return;
   setFirstResponder();
   captureMouse();
   mLastMousePos = toLocal(event.mousePoint);

   // Knobs are tried before the hit test because their squares reach 3 pixels outside the control,
   // where the hit would be something else. They work for a single selection only.
   if (mSelection.size() == 1)
   {
      const S32 bits = knobAt(editorRect(mSelection[0]), mLastMousePos);
      if (bits)
      {
         mSizingMode = bits;
         mMouseMode = MouseSizing;
         return;
      }
   }

   // Cannot be null here: the root was checked above, and it stands in when no add set is chosen.
   GuiControl *addSet = fallBackAddSet();
   GuiControl *hit = controlAt(mLastMousePos, addSet->getLayer());
   // The control under the mouse gets the press first and may claim it by returning true, in which
   // case the selection and the mouse mode stay as they are.
   if (!hit || hit->onMouseDownEditor(event, editorOffset()))
      return;

   const bool shift = shiftHeld(event);
   // Shift on a selected control deselects it. A plain press keeps the whole selection and starts
   // moving it, so several controls can be dragged by one of them.
   if (isSelected(hit))
   {
      if (shift)
      {
         removeSelection(hit);
         announce("onRemoveSelected", hit);
         mMouseMode = MouseIdle;
         return;
      }
      // Kept in event coordinates, while mLastMousePos is local to the editor; the shift lock in
      // onMouseDragged() compares it with event.mousePoint, so the two must stay in the same
      // space.
      mDragBeginPoint = event.mousePoint;
      mDragBeginPoints.clear();
      for (GuiControl *control : mSelection)
         mDragBeginPoints.pushBack(control->getPosition());
      mMouseMode = MouseMoving;
   }
   else if (hit == mCurrentAddSet)
   {
      // Shift keeps the selection, so the rubber band adds to it; without shift the band starts
      // from nothing.
      if (!shift)
      {
         announce("onClearSelected");
         emptySelection();
      }
      mSelectionAnchor = mLastMousePos;
      mMouseMode = MouseRubberBand;
   }
   else if (shift && hit->getParent() == mCurrentAddSet)
   {
      // Shift extends the selection only among children of the current add set, so the selected
      // controls share one parent.
      if (!hit->isLocked())
      {
         appendSelection(hit);
         announce("onAddSelected", hit);
      }
      mMouseMode = MouseIdle;
   }
   else if (hit == mRoot)
      mMouseMode = MouseIdle;
   else
   {
      // A press on a control elsewhere in the tree moves the add set to its parent before
      // selecting it. The mode stays idle, so dragging the control takes a second press.
      watch(mCurrentAddSet, hit->getParent());
      announce("onClearSelected");
      emptySelection();
      if (!hit->isLocked())
      {
         appendSelection(hit);
         announce("onAddSelected", hit);
      }
      mMouseMode = MouseIdle;
   }
}

void GuiEditCtrl::onMouseDragged(const GuiEventInfo &event)
{
   if (!mActive)
   {
      Parent::onMouseDragged(event);
      return;
   }
   if (!mRoot)
      return;
   GuiControl *addSet = fallBackAddSet();
   const Point2I point = toLocal(event.mousePoint);
   GuiControl *hit = controlAt(point, addSet->getLayer());
   if (hit && hit->onMouseDraggedEditor(event, editorOffset()))
      return;

   if (mMouseMode == MouseSizing && mSelection.size() == 1)
   {
      GuiControl *control = mSelection[0];
      // The selected control's own parent gives its coordinates (the add set
      // for every control selected by mouse).
      GuiControl *parent = control->getParent();
      // A control's position is relative to its parent, so the mouse is converted to the parent's
      // space before the two are compared.
      const Point2I q = parent ? parent->toLocal(event.mousePoint) : event.mousePoint;
      const Point2I pos = control->getPosition(), ext = control->getExtent(), min = control->getMinExtent();
      Point2I newPos = pos, newExt = ext;
      if (mSizingMode & SizingLeft)
      {
         // The right edge stays put while the left one follows the mouse. With position 10, width
         // 50 and minimum 20, a mouse at 45 would leave a width of 15; it is held at 20 and the
         // position becomes 40, so the edge remains at 60.
         newPos.x = q.x;
         newExt.x = pos.x + ext.x - q.x;
         if (newExt.x < min.x)
         {
            newExt.x = min.x;
            newPos.x = pos.x + ext.x - min.x;
         }
      }
      else if (mSizingMode & SizingRight)
         newExt.x = std::max(q.x - pos.x, min.x);
      // Handled apart from the horizontal bits, so a corner knob changes both axes in one drag.
      if (mSizingMode & SizingTop)
      {
         newPos.y = q.y;
         newExt.y = pos.y + ext.y - q.y;
         if (newExt.y < min.y)
         {
            newExt.y = min.y;
            newPos.y = pos.y + ext.y - min.y;
         }
      }
      else if (mSizingMode & SizingBottom)
         newExt.y = std::max(q.y - pos.y, min.y);
      control->resize(newPos, newExt);
      // The resize may have run scripts that deselected or deleted the control, so it is used
      // again only while still in the selection.
      if (mCurrentAddSet && mSelection.contains(control))
         mCurrentAddSet->onChildResized(control);
      if (mSelection.contains(control))
         announce("onSelect", control);
      return;
   }

   if (mMouseMode == MouseMoving && !mSelection.empty())
   {
      Point2I delta(point.x - mLastMousePos.x, point.y - mLastMousePos.y);
      // An axis is held while the mouse is within 9 pixels of its start on that axis. From (100,
      // 100) to (130, 105) the offset is (30, 5): y is held and only x moves. Within the band on
      // both axes, nothing moves.
      if (shiftHeld(event) && mDragBeginPoint.x != -1)
      {
         const Point2I away(event.mousePoint.x - mDragBeginPoint.x, event.mousePoint.y - mDragBeginPoint.y);
         const bool keepY = std::abs(away.y) <= ShiftLockBand, keepX = std::abs(away.x) <= ShiftLockBand;
         for (U32 i = 0; i < mSelection.size() && i < mDragBeginPoints.size(); i++)
         {
            GuiControl *control = mSelection[i];
            Point2I position = control->getPosition();
            const Point2I &start = mDragBeginPoints[i];
            // Puts controls back on their start line when shift is pressed after they have already
            // moved off it; those still on it need no resize.
            if ((keepY && position.y != start.y) || (keepX && position.x != start.x))
            {
               if (keepY)
                  position.y = start.y;
               if (keepX)
                  position.x = start.x;
               control->resize(position, control->getExtent());
            }
         }
         if (keepY)
            delta.y = 0;
         if (keepX)
            delta.x = 0;
      }
      moveSelectionBy(delta.x, delta.y);
      // Advances by the applied movement and not to the mouse itself. If a drag from y = 100 is
      // held at 105 and then reaches 112, the next step is the full 12, so the controls catch up
      // with the mouse.
      mLastMousePos.set(mLastMousePos.x + delta.x, mLastMousePos.y + delta.y);
      return;
   }
   // In the other modes only the position is kept; for the rubber band it is the moving corner.
   mLastMousePos = point;
}

void GuiEditCtrl::onMouseUp(const GuiEventInfo &event)
{
   if (!mActive)
   {
      Parent::onMouseUp(event);
      return;
   }
   if (!mRoot || !mCurrentAddSet)
      return;
   GuiControl *hit = controlAt(mLastMousePos, mCurrentAddSet->getLayer());
   if (hit && hit->onMouseUpEditor(event, editorOffset()))
      return;

   releaseMouse();
   mDragBeginPoint.set(-1, -1);
   mDragBeginPoints.clear();
   // Updated before the band is measured, so the release point is its final corner.
   mLastMousePos = toLocal(event.mousePoint);

   if (mMouseMode == MouseRubberBand && mCurrentAddSet)
   {
      const RectI band = rubberBandRect();
      Vector<SimObject *> children;
      for (SimObject *object : *mCurrentAddSet)
         children.pushBack(object);
      for (SimObject *object : children)
      {
         GuiControl *child = dynamic_cast<GuiControl *>(object);
         if (!child || isSelected(child) || child->isLocked())
            continue;
         const RectI rect = editorRect(child);
         const Point2I farCorner(rect.point.x + rect.extent.x - 1, rect.point.y + rect.extent.y - 1);
         // A child is taken only when it lies wholly inside the band: with both opposite corners
         // in it, the rest is too. Touching it is not enough.
         if (band.pointInRect(rect.point) && band.pointInRect(farCorner))
         {
            appendSelection(child);
            announce("onAddSelected", child);
         }
      }
   }
   // Sent after a plain click, a move or a band alike, so script can show the one selected
   // control.
   if (mSelection.size() == 1)
      announce("onSelect", mSelection[0]);
   setFirstResponder();
   mMouseMode = MouseIdle;
}

void GuiEditCtrl::onRightMouseDown(const GuiEventInfo &event)
{
   if (!mActive)
   {
      Parent::onRightMouseDown(event);
      return;
   }
   if (!mRoot)
      return;
   setFirstResponder();
   GuiControl *hit = controlAt(toLocal(event.mousePoint), getLayer() - 1);
   if (!hit)
      return;
   // A right press on another control makes that control the add set, so what is added next goes
   // inside it.
   if (hit != mCurrentAddSet)
   {
      announce("onClearSelected");
      emptySelection();
      watch(mCurrentAddSet, hit);
   }
   GuiEventInfo copy = event;
   copy.mousePoint = mLastMousePos;
   hit->onRightMouseDownEditor(copy, editorOffset());
}

bool GuiEditCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mActive)
      return Parent::onKeyDown(event);
   // Keys held with Ctrl are reported as not handled, so others may use them as shortcuts.
   if (event.modifier & (ModifierLeftCtrl | ModifierRightCtrl))
      return false;
   if (event.keyCode == KEY_DELETE || event.keyCode == KEY_BACKSPACE)
   {
      // Script is told first, while the selection still exists and can be read.
      announce("onDelete");
      deleteSelection();
      return true;
   }
   return false;
}

//------------------------------------------------------------------------------
// Drawing

void GuiEditCtrl::drawKnob(const Point2I &point, const ColorI &outline, const ColorI &fill)
{
   // The fill covers the point and 2 pixels around it, the outline the third, so the drawn knob is
   // as large as the square that knobAt() accepts.
   dgl::FillRect(RectI(point.x - 2, point.y - 2, 5, 5), fill);
   dgl::DrawRect(RectI(point.x - 3, point.y - 3, 7, 7), outline);
}

void GuiEditCtrl::drawSelectionFrame(const RectI &rect, const ColorI &outline, const ColorI &fill)
{
   S32 columns[3], rows[3];
   knobLines(rect, columns, rows);
   const S32 x = columns[0], cx = columns[1], r = columns[2], y = rows[0], cy = rows[1], b = rows[2];
   // The guides run out to this corner, so they extend each edge of the frame to the border of the
   // editor.
   const Point2I far = toGlobal(getExtent());

   const ColorI nearGuide(0, 255, 0, 153), farGuide(0, 255, 0, 76);
   // Each guide is drawn only if the frame edge lies short of the border it runs to; a control
   // that reaches past a border gets no line there.
   if (x > 0)
   {
      if (y > 0)
      {
         dgl::DrawLineXY(0, y, x, y, nearGuide);
         dgl::DrawLineXY(x, 0, x, y, nearGuide);
      }
      if (b > 0)
         dgl::DrawLineXY(0, b, x, b, nearGuide);
   }
   if (r > 0 && y > 0)
      dgl::DrawLineXY(r, 0, r, y, nearGuide);
   if (x < far.x && b < far.y)
      dgl::DrawLineXY(x, b, x, far.y, farGuide);
   if (r < far.x)
   {
      if (b < far.y)
      {
         dgl::DrawLineXY(r, b, r, far.y, farGuide);
         dgl::DrawLineXY(r, b, far.x, b, farGuide);
      }
      if (y < far.y)
         dgl::DrawLineXY(r, y, far.x, y, farGuide);
   }

   const Point2I knobs[] = {{x, y}, {x, cy}, {x, b}, {r, y}, {r, cy}, {r, b}, {cx, y}, {cx, b}};
   for (const Point2I &knob : knobs)
      drawKnob(knob, outline, fill);
}

void GuiEditCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (mActive)
   {
      if (mCurrentAddSet)
      {
         // Five nested one-pixel frames, from 2 pixels outside the add set to 2 inside. For a
         // width of 100 they are 104, 102, 100, 98 and 96 wide, the third lying on its edge.
         const ColorI frame[5] = {ColorI(0, 0, 128, 140), ColorI(0, 0, 128, 140), ColorI(0, 255, 0, 140),
                                  ColorI(255, 255, 0, 140), ColorI(255, 255, 0, 140)};
         const Point2I origin = mCurrentAddSet->toGlobal(Point2I(0, 0));
         const Point2I &extent = mCurrentAddSet->getExtent();
         for (S32 i = 0; i < 5; i++)
            dgl::DrawRect(RectI(origin.x - 2 + i, origin.y - 2 + i, extent.x + 4 - 2 * i, extent.y + 4 - 2 * i), frame[i]);
      }
      const bool single = mSelection.size() == 1;
      const ColorI white(255, 255, 255, 255), black(0, 0, 0, 255), grey(128, 128, 128, 255);
      const ColorI outline = single ? white : black;
      // A single selection has black knobs outlined in white, several the reverse. Grey fill shows
      // that the editor lacks the key focus, so Delete would not reach it.
      const ColorI fill = !isFirstResponder() ? grey : single ? black : white;
      for (GuiControl *control : mSelection)
         drawSelectionFrame(RectI(control->toGlobal(Point2I(0, 0)), control->getExtent()), outline, fill);
      if (mMouseMode == MouseRubberBand)
      {
         RectI band = rubberBandRect();
         // The band is kept in the editor's local coordinates and is shifted by the drawing
         // offset.
         band.point.set(band.point.x + offset.x, band.point.y + offset.y);
         dgl::DrawRect(band, white);
      }
      // The editor lies over the edited screen: it fills nothing of its own.
      drawChildren(offset, updateRect);
      return;
   }
   Parent::render(offset, updateRect);
}

//------------------------------------------------------------------------------
// Console methods

ConsoleMethod(GuiEditCtrl, setRoot, void, 3, 3, "(GuiControl root)")
{
   // A control that is not found leaves the current root and selection unchanged.
   if (GuiControl *root = findControl(argv[2]))
      object->setRoot(root);
}

ConsoleMethod(GuiEditCtrl, addNewCtrl, void, 3, 3, "(GuiControl ctrl)")
{
   object->addNewControl(findControl(argv[2]));
}

ConsoleMethod(GuiEditCtrl, addSelection, void, 3, 3, "selects a control.")
{
   object->addSelection(controlById(argv[2]));
}

ConsoleMethod(GuiEditCtrl, removeSelection, void, 3, 3, "deselects a control.")
{
   object->removeSelection(controlById(argv[2]));
}

ConsoleMethod(GuiEditCtrl, clearSelection, void, 2, 2, "Clear selected controls list.") { object->clearSelection(); }

ConsoleMethod(GuiEditCtrl, select, void, 3, 3, "(GuiControl ctrl)") { object->selectControl(findControl(argv[2])); }

ConsoleMethod(GuiEditCtrl, setCurrentAddSet, void, 3, 3, "(GuiControl ctrl)")
{
   GuiControl *control = findControl(argv[2]);
   if (!control)
   {
      Con::printNormal("setCurrentAddSet(): Invalid control: %s", argv[2]);
      return;
   }
   object->setCurrentAddSet(control);
}

// Switching either way also clears the selection, through setEditMode().
ConsoleMethod(GuiEditCtrl, toggle, void, 2, 2, "Toggle activation.") { object->setEditMode(!object->isEditMode()); }

// A text that holds no number reads as 0, which is left alignment.
ConsoleMethod(GuiEditCtrl, justify, void, 3, 3, "(int mode)") { object->justifySelection(std::atoi(argv[2])); }

ConsoleMethod(GuiEditCtrl, bringToFront, void, 2, 2, "") { object->bringToFront(); }

ConsoleMethod(GuiEditCtrl, pushToBack, void, 2, 2, "") { object->pushToBack(); }

ConsoleMethod(GuiEditCtrl, deleteSelection, void, 2, 2, "Delete the selected text.") { object->deleteSelection(); }

ConsoleMethod(GuiEditCtrl, moveSelection, void, 4, 4, "(int deltax, int deltay)")
{
   object->moveSelectionBy(std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleMethod(GuiEditCtrl, saveSelection, void, 3, 3, "(string fileName)") { object->saveSelectionFile(argv[2]); }

ConsoleMethod(GuiEditCtrl, loadSelection, void, 3, 3, "(string fileName)") { object->loadSelectionFile(argv[2]); }

ConsoleMethod(GuiEditCtrl, selectAll, void, 2, 2, "()") { object->selectAll(); }

ConsoleMethod(GuiEditCtrl, getSelected, const char *, 2, 2,
              "() - Gets the GUI control(s) the editor is currently selecting")
{
   return object->selectedText();
}
