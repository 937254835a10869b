// GuiScrollCtrl: the scrolling container. Its first child is the content;
// the control shows the part of it that fits inside the border and margins
// and draws a vertical and a horizontal bar from the profile's bitmap array.
//
// Invariants a caller must know:
// - Scrolling moves the children, so every child keeps drawing in its own
//   coordinates; the scroll position is content position - child position and
//   always lies in 0 .. (child extent - content extent), 0 when the child is
//   smaller. A child that shrinks is moved back so that no gap shows.
// - Sizes are recomputed at wake, on resize, when a child is added and when
//   the first child resizes; every scroll operation does nothing without
//   children.
// - The bars are drawn from 37 rectangles of the profile's bitmap array
//   (table in guiScrollCtrl.cpp). With fewer the control still scrolls, with
//   bars 16 pixels thick, but draws no bar images and warns once.
// - Main thread only.
#pragma once
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiScrollCtrl : public GuiControl
{
   DeclareConsoleClass(GuiScrollCtrl, GuiControl);

public:
   enum BarMode
   {
      ScrollBarAlwaysOn = 0,
      ScrollBarAlwaysOff = 1,
      ScrollBarDynamic = 2,
   };

   enum Region
   {
      UpArrow = 0,
      DownArrow = 1,
      LeftArrow = 2,
      RightArrow = 3,
      UpPage = 4,
      DownPage = 5,
      LeftPage = 6,
      RightPage = 7,
      VertThumb = 8,
      HorizThumb = 9,
      None = 10,
   };

   /// The rectangles of the profile's bitmap array the bars are drawn from.
   enum
   {
      BarImageCount = 37,
      DragTolerance = 130,
   };

   GuiScrollCtrl();
   static void declareFields();

   // Scrolling, for scripts and for the controls inside.
   void scrollTo(S32 x, S32 y);
   void scrollDelta(S32 dx, S32 dy);
   void scrollByRegion(S32 region);
   /// Brings a rectangle of the child's own coordinates into view; a
   /// rectangle larger than the view is cut to it first (its top-left wins).
   void scrollRectVisible(S32 x, S32 y, S32 width, S32 height);
   void computeSizes();
   Region findHitRegion(const Point2I &point) const;

   // GuiControl operations.
   void addObject(SimObject *object) override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void onChildResized(GuiControl *child) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   GuiControl *hitTest(const Point2I &point, S32 initialLayer = -1) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   bool onMouseWheelUp(const GuiEventInfo &event) override;
   bool onMouseWheelDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   // The operations it adds.
   virtual bool calcChildExtents();
   virtual void calcScrollRects();
   virtual void drawVScrollBar(const Point2I &offset);
   virtual void drawHScrollBar(const Point2I &offset);
   virtual void drawScrollCorner(const Point2I &offset);

   // What the controls inside read.
   const Point2I &getContentPosition() const { return mContentPos; }
   const Point2I &getContentExtent() const { return mContentExt; }
   const Point2I &getChildPosition() const { return mChildPos; }
   const Point2I &getChildExtent() const { return mChildExt; }
   const Point2I &getScrollPosition() const { return mScrollPos; }
   bool hasHorizontalScrolling() const { return mHasHScrollBar; }
   bool hasVerticalScrolling() const { return mHasVScrollBar; }
   bool isHorizontalBarShown() const { return mHBarEnabled; }
   bool isVerticalBarShown() const { return mVBarEnabled; }
   S32 getBarThickness() const { return mScrollBarThickness; }
   S32 getVThumbPos() const { return mVThumbPos; }
   S32 getVThumbSize() const { return mVThumbSize; }
   S32 getHThumbPos() const { return mHThumbPos; }
   S32 getHThumbSize() const { return mHThumbSize; }
   const RectI &getUpArrowRect() const { return mUpArrowRect; }
   const RectI &getDownArrowRect() const { return mDownArrowRect; }
   const RectI &getLeftArrowRect() const { return mLeftArrowRect; }
   const RectI &getRightArrowRect() const { return mRightArrowRect; }
   const RectI &getVTrackRect() const { return mVTrackRect; }
   const RectI &getHTrackRect() const { return mHTrackRect; }
   S32 getCurrentRegion() const { return mCurHitRegion; }
   bool isDepressed() const { return mDepressed; }

protected:
   void calcThumbs();
   S32 borderThickness() const;
   bool barImagesUsable() const;
   /// The image of rectangle index, drawn at natural size or stretched.
   void drawImage(S32 index, const Point2I &at);
   void drawImageStretched(S32 index, const RectI &destination);

   TextureRef mTextureHandle;
   bool mHasBarImages;
   bool mWarnedBarImages;   ///< the missing images were reported (once per control)
   Point2I mChildMargin;
   S32 mScrollBarThickness;
   S32 mScrollBarArrowBtnLength;
   S32 mScrollBarDragTolerance;
   bool mHasHScrollBar;
   bool mHasVScrollBar;
   bool mHBarEnabled;
   bool mVBarEnabled;
   Point2I mContentPos;
   Point2I mContentExt;
   Point2I mChildPos;
   Point2I mChildExt;
   Point2I mScrollPos;
   Point2I mScrollAnchor;
   S32 mThumbMouseDelta;
   U32 mLastUpdated;
   S32 mHThumbSize;
   S32 mHThumbPos;
   S32 mVThumbSize;
   S32 mVThumbPos;
   S32 mBaseThumbSize;
   RectI mUpArrowRect;
   RectI mDownArrowRect;
   RectI mLeftArrowRect;
   RectI mRightArrowRect;
   RectI mHTrackRect;
   RectI mVTrackRect;
   bool mDepressed;
   S32 mCurHitRegion;
   S32 mForceHScrollBar;
   S32 mForceVScrollBar;
   bool mUseConstantHeightThumb;
   bool mWillFirstRespond;
};
