/*
 * Draws a header above one child and folds the child away when the header is clicked. Waking
 * fetches the font and caption and measures the header; layout, hit tests and drawing then all
 * work from that header size. A press takes the mouse capture, moves during it keep the pressed
 * state in step with the pointer, and the release toggles the pane through setCollapsed. That sets
 * the collapsed flag first and then calls resize, which lays out the child only while the pane is
 * open.
 */
#include "gui/containers/guiPaneControl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "math/mathBits.h"
#include "platform/platformString.h"

#include <algorithm>

ImplementConsoleClass(GuiPaneControl);

GuiPaneControl::GuiPaneControl()
   : mCollapsable(true), mCollapsed(false), mBarBehindText(true), mExpandedExtent(10, 10),
     mCaption(StringTable->insert("A Pane")), mCaptionID(StringTable->insert("")), mHeaderSize(20, 20),
     mHeaderHighlighted(false), mHeaderPressed(false)
{
   mActive = true;
   // The lower bound that resize applies, so a header less than 10 pixels high still leaves a
   // collapsed pane 10 high.
   mMinExtent.set(10, 10);
}

GuiPaneControl::~GuiPaneControl() { mFont = ResourceHandle<GFont>(); }

void GuiPaneControl::declareFields()
{
   Parent::declareFields();
   addField("caption", TypeString, FieldOffset(mCaption, GuiPaneControl));
   addField("captionID", TypeString, FieldOffset(mCaptionID, GuiPaneControl));
   addField("collapsable", TypeBool, FieldOffset(mCollapsable, GuiPaneControl));
   addField("barBehindText", TypeBool, FieldOffset(mBarBehindText, GuiPaneControl));
}

//------------------------------------------------------------------------------
// Waking and the caption

bool GuiPaneControl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont = mProfile->mFont;
   if (*mCaptionID)
      setCaptionIDByName(mCaptionID);

   const S32 images = mProfile->constructBitmapArray();
   if (images <= 0)
      mHeaderSize.set(20, 20);
   else
   {
      // A one-image array has only the collapsed image to measure.
      const RectI *rects = mProfile->mBitmapArrayRects.address();
      mHeaderSize = rects[ImageCollapsed].extent;
      // Taking the larger of both images keeps the caption from shifting when the state changes:
      // images of 16 x 16 and 18 x 12 with a font 14 high give a header of 18 x 16.
      if (images > ImageExpanded)
      {
         mHeaderSize.x = std::max(mHeaderSize.x, rects[ImageExpanded].extent.x);
         mHeaderSize.y = std::max(mHeaderSize.y, rects[ImageExpanded].extent.y);
      }
      if (mFont)
         mHeaderSize.y = std::max(mHeaderSize.y, mFont->getHeight());
   }
   return true;
}

void GuiPaneControl::onSleep()
{
   Parent::onSleep();
   mFont = ResourceHandle<GFont>();
}

void GuiPaneControl::setCaptionIDByName(const char *variableName)
{
   const S32 id = Con::getVariableInt(variableName, -1);
   if (id == -1)
      return;
   mCaptionID = StringTable->insert(variableName);
   setCaptionID(id);
}

void GuiPaneControl::setCaptionID(S32 id)
{
   if (const char *text = getLocalizedString(id))
      mCaption = StringTable->insert(text);
}

//------------------------------------------------------------------------------
// Size and collapsing

void GuiPaneControl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   invalidate();
   mBounds.extent.set(std::max(newExtent.x, mMinExtent.x), std::max(newExtent.y, mMinExtent.y));
   mBounds.point = newPosition;
   // Only the width is recorded here, even while collapsed, so a pane widened when closed opens at
   // the new width but at its old height.
   mExpandedExtent.x = mBounds.extent.x;
   if (GuiControl *parent = getParent())
      parent->onChildResized(this);
   invalidate();
   if (mCollapsed || empty())
      return;
   // A pane resized to 200 x 120 with a header 20 high puts the child at (0, 20) with an extent of
   // 200 x 100. The height is subtracted in 64 bits and clamped, so an extreme value cannot wrap
   // around.
   if (GuiControl *child = dynamic_cast<GuiControl *>(at(0)))
      child->resize(Point2I(0, mHeaderSize.y), Point2I(newExtent.x, clampToS32(S64(newExtent.y) - mHeaderSize.y)));
}

void GuiPaneControl::setCollapsed(bool collapsed)
{
   if (empty() || !mCollapsable || collapsed == mCollapsed)
      return;
   GuiControl *child = dynamic_cast<GuiControl *>(at(0));
   if (!collapsed)
   {
      // The flag must change before resize, which would otherwise return early and leave the child
      // without its layout.
      mCollapsed = false;
      resize(mBounds.point, mExpandedExtent);
      if (child)
         child->setVisible(true);
   }
   else
   {
      // The full extent is saved before resize shrinks the pane: 200 x 120 with a header 20 high
      // becomes 200 x 20, and expanding brings back the 120.
      mExpandedExtent = mBounds.extent;
      mCollapsed = true;
      resize(mBounds.point, Point2I(mBounds.extent.x, mHeaderSize.y));
      if (child)
         child->setVisible(false);
   }
}

//------------------------------------------------------------------------------
// Mouse

bool GuiPaneControl::inHeader(const GuiEventInfo &event) const
{
   const Point2I local = toLocal(event.mousePoint);
   return local.x >= 0 && local.x < mBounds.extent.x && local.y >= 0 && local.y < mHeaderSize.y;
}

void GuiPaneControl::onMouseDown(const GuiEventInfo &event)
{
   if (!mCollapsable || !inHeader(event))
      return;
   // With the capture the release arrives here even when the pointer has left the pane, and
   // onMouseUp needs it to end the press.
   captureMouse();
   mHeaderPressed = true;
   invalidate();
}

void GuiPaneControl::onMouseMove(const GuiEventInfo &event)
{
   mHeaderHighlighted = inHeader(event);
   // During a press, sliding off the header disarms the click and sliding back arms it again.
   if (hasMouseCapture())
      mHeaderPressed = mHeaderHighlighted;
}

void GuiPaneControl::onMouseEnter(const GuiEventInfo &)
{
   invalidate();
   if (hasMouseCapture())
      mHeaderPressed = true;
   mHeaderHighlighted = true;
}

void GuiPaneControl::onMouseLeave(const GuiEventInfo &)
{
   invalidate();
   if (hasMouseCapture())
      mHeaderPressed = false;
   mHeaderHighlighted = false;
}

void GuiPaneControl::onMouseUp(const GuiEventInfo &event)
{
   // The capture goes whatever changed during the press.
   releaseMouse();
   invalidate();
   if (mActive && mCollapsable && mHeaderPressed && inHeader(event))
      setCollapsed(!mCollapsed);
   mHeaderPressed = false;
}

//------------------------------------------------------------------------------
// Drawing

void GuiPaneControl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const S32 images = S32(mProfile->mBitmapArrayRects.size());
   const RectI *rects = mProfile->mBitmapArrayRects.address();
   // A pane that cannot collapse shows no state image, though its caption still starts after the
   // width reserved for one.
   if (images >= 2 && mCollapsable)
   {
      dgl::ClearBitmapTint();
      dgl::DrawBitmapRegion(mProfile->mTextureHandle, offset, rects[mCollapsed ? ImageCollapsed : ImageExpanded]);
   }

   const S32 textX = offset.x + mHeaderSize.x;
   if (mFont)
   {
      const ColorI &colour = mHeaderHighlighted ? mProfile->mFontColorHL : mProfile->mFontColor;
      GFont *font = mFont.operator->();
      if (!mBarBehindText)
      {
         dgl::SetBitmapTint(colour.toColorF());
         dgl::DrawString(font, Point2I(textX, offset.y), mCaption, mProfile->mFontColors);
         // The bar starts where the caption ends: offset 10, a header 20 wide and a caption 50
         // wide start it at 80.
         drawBar(offset, textX + S32(font->measure(mCaption)));
      }
      else
      {
         drawBar(offset, textX);
         // The tint is set after drawBar because drawBar clears it; the other way round the
         // caption would lose its colour.
         dgl::SetBitmapTint(colour.toColorF());
         dgl::DrawString(font, Point2I(textX, offset.y), mCaption, mProfile->mFontColors);
      }
   }
   else
      drawBar(offset, textX);

   if (!mCollapsed)
      drawChildren(offset, updateRect);
}

void GuiPaneControl::drawBar(const Point2I &offset, S32 startX)
{
   // The rectangles up to ImageBarRight are read below without a further check, so a shorter array
   // draws no bar.
   if (mProfile->mBitmapArrayRects.size() < 5)
      return;
   const RectI *rects = mProfile->mBitmapArrayRects.address();
   const RectI &left = rects[ImageBarLeft], &middle = rects[ImageBarMiddle], &right = rects[ImageBarRight];
   const S32 y = offset.y + mHeaderSize.y / 2 - middle.extent.y / 2;
   const S32 rightX = clampToS32(S64(offset.x) + mBounds.extent.x - right.extent.x);
   dgl::ClearBitmapTint();
   dgl::DrawBitmapRegion(mProfile->mTextureHandle, Point2I(startX, y), left);
   const S32 middleX = startX + left.extent.x;
   // The middle fills what the two ends leave: in a pane 200 wide at offset 0, a bar from 80 with
   // ends 6 wide stretches it from 86 to 194.
   if (S64(rightX) - middleX > 0)
   {
      // The outermost pixel column on each side of the middle image is left out of the stretch.
      const RectI source(middle.point.x + 1, middle.point.y, middle.extent.x - 2, middle.extent.y);
      dgl::DrawBitmapStretchedRegion(mProfile->mTextureHandle, RectI(middleX, y, rightX - middleX, middle.extent.y),
                                     source, dgl::FlipNone);
   }
   dgl::DrawBitmapRegion(mProfile->mTextureHandle, Point2I(rightX, y), right);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiPaneControl, setCollapsed, void, 3, 3, "(bool)")
{
   object->setCollapsed(strToBool(argv[2]));
}
