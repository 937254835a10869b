// The tree view's mouse, keys, hit testing and drawing.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/dgl.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformGL.h"

#include <cstdio>
#include <climits>
#include <cstdlib>

namespace
{
   // Each mask joins the left and right bit, so testing it with & succeeds for the key on either
   // side.
   const U8 ShiftKeys = ModifierLeftShift | ModifierRightShift;
   const U8 CtrlKeys = ModifierLeftCtrl | ModifierRightCtrl;
   const U8 AltKeys = ModifierLeftAlt | ModifierRightAlt;

   // Null and empty both count as unset, so no empty command is handed to the script evaluator.
   bool isSet(InternedString text) { return text && *text; }

   const ColorI DropIndicator(128, 128, 128, 255);
}

//------------------------------------------------------------------------------
// Glyphs

bool GuiTreeViewCtrl::hasGlyph(S32 glyph) const
{
   // The sign test comes before the cast: as a U32, a glyph of -1 would be a huge index. Without a
   // profile there are no glyphs at all.
   return mProfile && glyph >= 0 && U32(glyph) < mProfile->mBitmapArrayRects.size();
}

// A missing glyph has width 0, so the sums in hitTest and drawCell close up instead of leaving a
// gap.
S32 GuiTreeViewCtrl::glyphWidth(S32 glyph) const
{
   return hasGlyph(glyph) ? mProfile->mBitmapArrayRects[U32(glyph)].extent.x : 0;
}

void GuiTreeViewCtrl::drawGlyph(S32 glyph, const Point2I &at) const
{
   // The rectangle and the texture are checked separately, as the profile can describe a glyph
   // while mGlyphTexture is unset.
   if (hasGlyph(glyph) && mGlyphTexture)
      dgl::DrawBitmapRegion(mGlyphTexture, at, mProfile->mBitmapArrayRects[U32(glyph)]);
}

// Picks the glyph from three facts: whether the item is a parent, whether it is expanded, and
// whether a sibling follows. A lone collapsed root with children, for example, has nothing before
// or after it and gets GlyphFirstCollapsedLast.
S32 GuiTreeViewCtrl::connectorGlyph(const Item *item) const
{
   const bool following = item->mNext != nullptr;
   if (!item->isParent())
      return following ? GlyphLeafMiddle : GlyphLeafLast;
   // The "first" glyphs are only for the topmost root. Leaves have returned by now, so a childless
   // first root gets an ordinary leaf glyph.
   const bool first = !item->mParent && !item->mPrevious;
   if (item->isExpanded())
   {
      if (first)
         return following ? GlyphFirstExpandedMiddle : GlyphFirstExpandedLast;
      return following ? GlyphExpandedMiddle : GlyphExpandedLast;
   }
   if (first)
      return following ? GlyphFirstCollapsedMiddle : GlyphFirstCollapsedLast;
   return following ? GlyphCollapsedMiddle : GlyphCollapsedLast;
}

//------------------------------------------------------------------------------
// Hit testing

bool GuiTreeViewCtrl::hitTest(const Point2I &canvasPoint, Item *&item, U32 &flags)
{
   // mVisibleItems is indexed below, so a pending rebuild has to happen before the point is turned
   // into a row.
   ensureRows();
   item = nullptr;
   flags = 0;
   const Point2I local = toLocal(canvasPoint);
   // Integer division rounds towards zero, so -5 / 20 would give row 0; negative positions are
   // sent to -1 first. With cells 20 high, y = 45 gives row 2. A cell size of zero also gives -1
   // rather than a division by zero.
   const S32 row = local.y < 0 || mCellSize.y <= 0 ? -1 : local.y / mCellSize.y;
   const S32 column = local.x < 0 || mCellSize.x <= 0 ? -1 : local.x / mCellSize.x;
   if (!cellInArray(Point2I(column, row)))
      return false;
   // OnRow stays set even if the row turns out to hold no item and the result is false, so callers
   // must test the result before using the item.
   flags = OnRow;
   if (U32(row) >= mVisibleItems.size() || !mVisibleItems[U32(row)])
      return false;
   item = mVisibleItems[U32(row)];

   const S32 indent = indentOf(item->mTabLevel);
   // The row is split from left to right. With an indent of 32 and an expander 16 wide, x below 32
   // is OnIndent and 32 to 47 is OnImage.
   if (local.x < indent)
   {
      flags |= OnIndent;
      return true;
   }
   S32 expander;
   if (item->isInspectorData())
      expander = glyphWidth(item->isExpanded() ? GlyphFirstExpandedLast : GlyphFirstCollapsedLast);
   else
      expander = glyphWidth(item->isExpanded() ? item->mExpandedImage : item->mNormalImage);
   if (local.x < indent + expander)
   {
      flags |= OnImage;
      return true;
   }
   // The text is measured as it is drawn, through DisplayText. Without a font its width is 0 and
   // only the text offset can still count as text.
   const DisplayText text(item);
   const S32 textWidth = mFont ? mFont->measure(reinterpret_cast<const UTF8 *>(text.text())) : 0;
   // The sum is made in 64 bits so that a very wide text cannot overflow it. A point beyond the
   // text still hits the row, with OnRow alone.
   if (S64(local.x) < S64(indent) + expander + mTextOffset + textWidth)
      flags |= OnText;
   return true;
}

//------------------------------------------------------------------------------
// Mouse

void GuiTreeViewCtrl::clearRowHover(S32 row)
{
   // The row may be -1 or left over from a longer list, so it is checked against the present rows
   // before use.
   if (row >= 0 && U32(row) < mVisibleItems.size() && mVisibleItems[U32(row)])
      mVisibleItems[U32(row)]->mState &= ~U32(Item::MouseOverBmp | Item::MouseOverText);
}

void GuiTreeViewCtrl::onMouseMove(const GuiEventInfo &event)
{
   ensureRows();
   // The old row loses its marks while mMouseOverCell still names it; after the parent's handler
   // the cell may be another one.
   clearRowHover(mMouseOverCell.y);
   Parent::onMouseMove(event);
   Item *item;
   U32 flags;
   // item and flags have no value until hitTest has run, and item is usable only when it returns
   // true.
   if (mMouseOverCell.y >= 0 && hitTest(event.mousePoint, item, flags))
   {
      if (flags & OnImage)
         item->mState |= Item::MouseOverBmp;
      if (flags & OnText)
         item->mState |= Item::MouseOverText;
      repaintCell(mMouseOverCell);
   }
}

void GuiTreeViewCtrl::onMouseEnter(const GuiEventInfo &event)
{
   Parent::onMouseEnter(event);
   // Entering is handled as a move too, so the row under the mouse is marked without waiting for
   // further movement.
   onMouseMove(event);
}

void GuiTreeViewCtrl::onMouseLeave(const GuiEventInfo &event)
{
   // No row is hit once the mouse has left, so the last marked one is cleared here.
   clearRowHover(mMouseOverCell.y);
   Parent::onMouseLeave(event);
}

void GuiTreeViewCtrl::onMouseDown(const GuiEventInfo &event)
{
   if (!mActive || !mAwake || !mVisible)
   {
      Parent::onMouseDown(event);
      return;
   }
   if (mProfile->mCanKeyFocus)
      setFirstResponder();
   // A new press drops what an earlier drag left behind; with DropOnto, render draws no drop line.
   mTempItem = -1;
   mDragMidPoint = DropOnto;

   Item *item;
   U32 hit;
   if (!hitTest(event.mousePoint, item, hit))
      return;
   // Both ids are kept because callbacks may delete the item or the whole control, and a bare
   // pointer could not tell.
   const SimObjectId self = getId();
   const TreeItemId id = item->mId;
   // The item again after script ran: gone when a callback removed it.
   auto current = [&]() -> Item * { return stillHere(self, this) ? getItem(id) : nullptr; };
   // Calls the script only for an item with an object, and only if the method is defined. A null
   // item is accepted, so the result of current() can be passed straight in.
   auto raiseWithObject = [&](const char *callback, Item *of) {
      if (of && of->hasObject() && isMethod(callback))
         Con::callMethod(this, 2, callback, of->mObject->getIdText());
   };

   if (event.modifier & CtrlKeys)
   {
      // Read before the toggle, since it decides afterwards which of the two callbacks is raised.
      const bool selected = item->isSelected();
      if (selected)
         removeSelection(id);
      else
         addSelection(id);
      item = current();
      raiseWithObject(selected ? "onRemoveSelection" : "onAddSelection", item);
   }
   else if (event.modifier & ShiftKeys)
   {
      // With nothing selected there is no anchor, and a shift click selects nothing.
      if (mSelectedItems.size())
      {
         Item *anchor = mSelectedItems.last();
         // An anchor that is not in a visible row falls back to row 0. The next test then fails
         // unless row 0 really holds it, so the selection is left as it is.
         const S32 anchorRow =
            anchor->mRow >= 0 && U32(anchor->mRow) < mVisibleItems.size() ? anchor->mRow : 0;
         if (U32(anchorRow) < mVisibleItems.size() && mVisibleItems[U32(anchorRow)] == anchor)
         {
            // From the anchor out to the clicked row, so that the clicked
            // row ends as the newest selection (the next anchor).
            const S32 clicked = item->mRow;
            // From anchor row 2 to clicked row 5 the walk visits 3, 4, 5; from 5 to 2 it visits 4,
            // 3, 2. Clicking the anchor itself visits nothing.
            const S32 step = clicked > anchorRow ? 1 : -1;
            // Ids are gathered before anything is selected, because selecting can run script that
            // changes the rows being walked.
            Vector<TreeItemId> ids;
            for (S32 row = anchorRow + step; clicked != anchorRow; row += step)
            {
               Item *rowItem = mVisibleItems[U32(row)];
               if (rowItem && !rowItem->isSelected())
                  ids.pushBack(rowItem->mId);
               if (row == clicked)
                  break;
            }
            for (TreeItemId rowId : ids)
            {
               // The control is tested before any more of its members are touched. Once the
               // clicked item is gone, the remaining ids are passed over.
               Item *rowItem = current() ? getItem(rowId) : nullptr;
               if (!stillHere(self, this))
                  return;
               if (!rowItem || rowItem->isSelected())
                  continue;
               addSelection(rowId);
               if (Item *added = current() ? getItem(rowId) : nullptr)
                  raiseWithObject("onAddSelection", added);
            }
         }
      }
      item = current();
   }
   else if (event.modifier & AltKeys)
   {
      if (item->hasObject())
      {
         // The item is remembered for any object, and drawCell colours it, but only a SimGroup is
         // published to script as $instantGroup.
         mInstantGroup = id;
         if (SimGroup *group = dynamic_cast<SimGroup *>(item->mObject.get()))
         {
            Con::setVariableString("$instantGroup", group->getIdText());
            if (isMethod("onInstantGroupSelected"))
               Con::callMethod(this, 2, "onInstantGroupSelected", group->getIdText());
         }
         item = current();
      }
   }
   else if (!(hit & OnImage) && !item->isSelected())
   {
      clearSelection();
      if (current())
         setItemSelected(id, true);
      item = current();
   }
   // The branches above may have run script, and item is null if that removed it.
   if (!item)
      return;

   // The command runs on each press after the first in a quick series, so a third click runs it
   // again.
   if ((hit & OnText) && event.mouseClickCount > 1 && isSet(mAltConsoleCommand))
   {
      Con::evaluateText(mAltConsoleCommand);
      item = current();
      if (!item)
         return;
   }

   // This follows the selection step whatever modifier was held. With mFullRowSelect a press
   // anywhere on a parent's row toggles it, otherwise only one on the image does.
   if (item->isParent() && (mFullRowSelect || (hit & OnImage)))
   {
      item->setExpanded(!item->isExpanded());
      if (!item->isInspectorData() && item->isVirtualParent())
         onVirtualParentExpand(item);
      // Toggling changes which rows exist, so the rebuild is asked for before scrolling to the
      // item.
      mStateBits |= RebuildVisible;
      scrollVisible(item);
   }
}

void GuiTreeViewCtrl::onMouseDragged(const GuiEventInfo &event)
{
   if (!mSupportMouseDragging || !mActive || !mAwake || !mVisible || mSelectedItems.empty())
      return;
   ensureRows();
   GuiArrayCtrl::onMouseDragged(event);
   if (!hasMouseCapture())
      captureMouse();
   mCurrentDragCell = mMouseOverCell.y;
   mDragged = true;
   clearRowHover(mPreviousDragCell);
   invalidate();

   const S32 height = itemHeight();
   const Point2I local = toLocal(event.mousePoint);
   // Distance from the middle of the row. With rows 20 high, row 3 has its middle at 70: y = 75 is
   // 5 away, more than 20 / 5, so the drop goes below; y = 73 is a drop onto the row; y = 64 goes
   // above.
   const S64 offset = S64(local.y) - (S64(mCurrentDragCell) * height + height / 2);
   if (std::llabs(offset) > height / 5)
   {
      mDragMidPoint = offset < 0 ? DropAbove : DropBelow;
      return;
   }
   mDragMidPoint = DropOnto;
   // Remembered only when hover marks may be set on this row, so that the next drag step can clear
   // them.
   mPreviousDragCell = mCurrentDragCell;
   Item *item;
   U32 flags;
   if (mCurrentDragCell >= 0 && hitTest(event.mousePoint, item, flags))
   {
      if (flags & OnImage)
         item->mState |= Item::MouseOverBmp;
      if (flags & OnText)
         item->mState |= Item::MouseOverText;
      repaintCell(Point2I(0, mCurrentDragCell));
   }
}

void GuiTreeViewCtrl::onRightMouseDown(const GuiEventInfo &event)
{
   if (!mActive)
   {
      Parent::onRightMouseDown(event);
      return;
   }
   Item *item;
   U32 flags;
   if (!hitTest(event.mousePoint, item, flags) || !isMethod("onRightMouseDown"))
      return;
   char id[16], point[32];
   // An S32 needs at most 11 characters, so 16 bytes hold one and 32 hold two with the space
   // between.
   std::snprintf(id, sizeof(id), "%d", item->mId);
   std::snprintf(point, sizeof(point), "%d %d", event.mousePoint.x, event.mousePoint.y);
   if (item->hasObject())
      Con::callMethod(this, 4, "onRightMouseDown", id, point, item->mObject->getIdText());
   else
      Con::callMethod(this, 3, "onRightMouseDown", id, point);
}

// Left empty so that a middle press does nothing here and does not reach the parent class.
void GuiTreeViewCtrl::onMiddleMouseDown(const GuiEventInfo &) {}

//------------------------------------------------------------------------------
// Keys

void GuiTreeViewCtrl::selectOnly(Item *current, Item *target)
{
   // Only current is deselected, so the caller must make sure it is the sole selection, as
   // onKeyDown does. Either call may run script, hence the ids and the repeated lookups.
   const SimObjectId self = getId();
   const TreeItemId targetId = target->mId;
   setItemSelected(current->mId, false);
   if (!stillHere(self, this) || !getItem(targetId))
      return;
   setItemSelected(targetId, true);
   if (stillHere(self, this) && getItem(targetId))
      scrollVisible(getItem(targetId));
}

// True means the key is used up: the canvas then tries neither tabbing nor accelerators. False
// lets it go on to them.
bool GuiTreeViewCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mVisible || !mActive || !mAwake)
      return true;
   ensureRows();
   const SimObjectId self = getId();

   if (event.modifier == 0)
   {
      if (event.keyCode == KEY_RETURN)
      {
         if (isSet(mAltConsoleCommand))
            Con::evaluateText(mAltConsoleCommand);
         return true;
      }
      if (event.keyCode == KEY_DELETE && mDeleteObjectAllowed && !mSelectedItems.empty())
      {
         deleteSelection();
         return true;
      }
      // Script sees a plain key before the arrow handling below, which still runs afterwards if
      // the control survives.
      if (isMethod("onKeyDown"))
      {
         char modifier[16], key[16];
         std::snprintf(modifier, sizeof(modifier), "%u", U32(event.modifier));
         std::snprintf(key, sizeof(key), "%u", U32(event.keyCode));
         Con::callMethod(this, 3, "onKeyDown", modifier, key);
         if (!stillHere(self, this))
            return true;
      }
   }

   // Arrow keys need one clear starting item; with none or several selected the key is swallowed.
   if (mSelectedItems.size() != 1)
      return true;
   Item *item = mSelectedItems[0];
   Item *target = nullptr;
   if ((event.modifier & AltKeys) && (mStateBits & IsEditable) && moveByKey(item, event.keyCode))
      return true;

   switch (event.keyCode)
   {
   case KEY_LEFT:
      // Left first collapses an expanded item and only on the next press moves to its parent. A
      // collapsed root has no parent, so the key is passed on as unused.
      if (item->isExpanded())
      {
         setItemExpanded(item->mId, false);
         scrollVisible(item);
         return true;
      }
      target = item->mParent;
      break;
   case KEY_UP:
      if (item->mPrevious)
      {
         // The row above is the last one shown under the previous sibling. If that is A, expanded,
         // whose last child C is expanded and ends in D, the target is D.
         target = item->mPrevious;
         while (target->isExpanded() && target->mChild)
         {
            target = target->mChild;
            while (target->mNext)
               target = target->mNext;
         }
      }
      else
         target = item->mParent;
      break;
   case KEY_RIGHT:
      if (!item->isParent())
         return false;
      if (item->isExpanded())
      {
         target = item->mChild;
         if (!target)
            return true;
         break;
      }
      setItemExpanded(item->mId, true);
      scrollVisible(item);
      return true;
   case KEY_DOWN:
      // Without a shown child, the next row is the next sibling of the item or of its nearest
      // ancestor that has one. On the last row there is none, and the key is passed on.
      if (item->isParent() && item->isExpanded() && item->mChild)
         target = item->mChild;
      else
         for (Item *walk = item; walk && !target; walk = walk->mParent)
            target = walk->mNext;
      break;
   default:
      return Parent::onKeyDown(event);
   }
   if (!target)
      return false;
   selectOnly(item, target);
   return true;
}

//------------------------------------------------------------------------------
// Drawing

void GuiTreeViewCtrl::render(Point2I offset, const RectI &updateRect)
{
   ensureRows();
   Parent::render(offset, updateRect);
   dgl::SetClipRect(updateRect);
   if (mDragMidPoint == DropOnto || !mSupportMouseDragging)
      return;
   const S32 height = itemHeight();
   // The line lies on the row's top edge for a drop above and on the next row's top edge for one
   // below. With rows 20 high, row 3 gives 60 or 80 from the offset.
   const S64 rowEdge = mDragMidPoint == DropAbove ? S64(mCurrentDragCell) : S64(mCurrentDragCell) + 1;
   const S64 edge = S64(offset.y) + rowEdge * height;
   if (edge < INT_MIN / 2 || edge > INT_MAX / 2)
      return;
   const S32 y = S32(edge);
   glLineWidth(2.0f);
   dgl::DrawLineXY(offset.x, y, offset.x + 250, y, DropIndicator);
   // DrawLineXY left texturing off and the grey colour current.
   dgl::Draw2DSquare(Point2F(F32(offset.x + 125), F32(y)), 6.0f, 90.0f);
   // Line width is GL state that outlives this call, so it is put back for whatever draws lines
   // next.
   glLineWidth(1.0f);
}

void GuiTreeViewCtrl::drawCell(Point2I offset, Point2I cell, bool, bool)
{
   if (cell.y < 0 || U32(cell.y) >= mVisibleItems.size())
      return;
   Item *item = mVisibleItems[U32(cell.y)];
   // An inspector item whose object has been deleted draws nothing, and the icon code below relies
   // on the object being there.
   if (!item || (item->isInspectorData() && item->mObject.isNull()))
      return;
   // The previous cell ended with its text colour as the tint, which would otherwise colour this
   // cell's glyphs.
   dgl::ClearBitmapTint();
   const S32 height = itemHeight();
   const S32 indent = indentOf(item->mTabLevel);
   S32 x = offset.x + indent;
   const S32 y = offset.y;

   // Ancestors with following siblings draw their vertical lines, nearest
   // first; lines left of the clip are not walked to.
   if (mStateBits & ShowTreeLines)
   {
      const S32 tab = tabSize(), lineWidth = glyphWidth(GlyphLine);
      const S32 clipLeft = dgl::GetClipRect().point.x;
      S32 lineX = x;
      U32 level = 0;
      for (const Item *parent = item->mParent; parent && level < item->mTabLevel; parent = parent->mParent, level++)
      {
         lineX -= tab;
         // Each ancestor lies one tab further left, so once one line is wholly left of the clip
         // the rest are too. That holds only for a positive tab.
         if (lineX + lineWidth < clipLeft && tab > 0)
            break;
         // An ancestor that is the last of its siblings has nothing further down to connect to, so
         // its column stays blank.
         if (parent->mNext)
            drawGlyph(GlyphLine, Point2I(lineX, y));
      }
   }

   const bool parent = item->isParent();
   const bool expanded = item->isExpanded();
   if (parent && (item->mState & Item::MouseOverBmp))
      drawGlyph(GlyphHover, Point2I(x, y));
   const S32 connector = connectorGlyph(item);
   // Added to x only after the icons. With x at 32, a 16 wide icon is drawn at 48, and a 16 wide
   // connector then puts the text area at 64.
   S32 connectorWidth = 0;
   if (hasGlyph(connector))
   {
      drawGlyph(connector, Point2I(x, y));
      connectorWidth = glyphWidth(connector);
   }

   // Icons: each is drawn after adding its width to x.
   auto drawIcon = [&](S32 icon, bool centred) {
      if (icon <= 0 || icon >= IconCount || !mIconTable[icon])
         return;
      const TextureRef &texture = mIconTable[icon];
      x += S32(texture.getWidth());
      S32 iconY = y;
      const S32 room = height - S32(texture.getHeight());
      // An icon taller than the row keeps the row's top, as the spare room is then negative.
      if (centred && room >= 2)
         iconY += room / 2;
      dgl::DrawBitmap(texture, Point2I(x, iconY));
   };
   if (!item->isInspectorData())
      drawIcon(expanded ? item->mExpandedImage : item->mNormalImage, true);
   else
   {
      SimObject *object = item->mObject.get();
      if (object->isLocked())
         drawIcon(14, false);
      if (object->isHidden())
         drawIcon(11, false);
      const bool group = dynamic_cast<SimGroup *>(object) != nullptr;
      S32 icon = item->mIcon;
      // The instant group's own pair of icons wins over the ordinary parent icons. Of the other
      // parents, only an expanded group gets 1; the rest get 2.
      if (item->mId == mInstantGroup && group)
         icon = expanded ? 3 : 4;
      else if (parent)
         icon = group && expanded ? 1 : 2;
      item->mIcon = icon;
      drawIcon(icon, true);
   }
   x += connectorWidth;

   GFont *font = mFont.operator->();
   if (!font)
      return;
   const DisplayText text(item);
   const S32 textWidth = font->measure(reinterpret_cast<const UTF8 *>(text.text()));
   const RectI highlight(x, y, textWidth + 2 * mTextOffset, height);
   // Selection wins over hover, for the background here and for the text colour below.
   if (item->isSelected())
      dgl::FillRect(highlight, mProfile->mFillColorHL);
   else if (item->mState & Item::MouseOverText)
      dgl::FillRect(highlight, mProfile->mFontColorNA);

   x += mTextOffset;
   ColorI colour = mProfile->mFontColor;
   if (item->isSelected())
      colour = mProfile->mFontColorSEL;
   else if (item->mState & Item::MouseOverText)
      colour = mProfile->mFontColorHL;
   // Tested last, so the instant group keeps this colour even while it is selected.
   if (item->mId == mInstantGroup)
      colour = mProfile->mFontColorHL;
   dgl::SetBitmapTint(colour.toColorF());

   S32 textY = y;
   const S32 room = height - S32(font->getHeight());
   if (room >= 2)
      textY += room / 2;
   x += 2;
   dgl::DrawString(font, Point2I(x, textY), reinterpret_cast<const UTF8 *>(text.text()), mProfile->mFontColors, 9);
}
