// GuiWindowCtrl: a window inside the GUI. The text is the title; the frame,
// title bar and buttons come from the profile's bitmap array. The user moves
// the window by its title bar, resizes it from its right and bottom edges,
// closes it (the "closeCommand" script), maximizes it to fill its parent and
// minimizes it to a title strip lined up along the parent's bottom edge.
//
// Invariants a caller must know:
// - The wake fails when the profile's bitmap array holds fewer than
//   RequiredImages rectangles (the control base then deletes the window).
// - A window without a parent cannot move, resize, maximize or minimize.
// - Maximized and minimized exclude each other; both remember the bounds of
//   the normal state and restore them kept inside the parent.
// - Minimized windows take the lowest free slot among their siblings; slots
//   run in 100-pixel columns, as many as fit the parent's width (at least
//   one), rows growing upwards from the bottom edge.
// - Clicking a window brings it in front of its siblings and gives the
//   keyboard to the control it last focused; Ctrl+Tab cycles the sibling
//   windows; Tab stays inside the window.
#pragma once
#include "gui/core/guiCursor.h"
#include "dgl/textureManager.h"
#include "gui/controls/guiTextCtrl.h"


class GuiWindowCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiWindowCtrl, GuiTextCtrl);

public:
   enum
   {
      RequiredImages = 23,
      MinimizedSlotCount = 32,
      SlotWidth = 100,
   };

   GuiWindowCtrl();
   ~GuiWindowCtrl() override;
   static void declareFields();

   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   GuiControl *hitTest(const Point2I &point, S32 initialLayer = -1) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   GuiControl *findPrevTabable(GuiControl *current, bool firstCall = true) override;
   GuiControl *findNextTabable(GuiControl *current, bool firstCall = true) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   /// Brings any control in front of its siblings (last child of its
   /// parent) and gives the focus to the control it remembers.
   static void selectWindow(GuiControl *control);
   /// The tab search of a control that keeps the focus inside itself: the
   /// next (previous) tab stop after current, wrapping to its first (last).
   static GuiControl *findTabStopWithin(GuiControl *control, GuiControl *current, bool firstCall, bool forward);

   bool isMinimized() const { return mMinimized; }
   bool isMaximized() const { return mMaximized; }
   S32 getMinimizeSlot() const { return mMinimizeIndex; }
   S32 getTabIndex() const { return mTabIndex; }
   S32 getTitleHeight() const { return mTitleHeight; }
   const RectI &getCloseButton() const { return mCloseButton; }
   const RectI &getMinimizeButton() const { return mMinimizeButton; }
   const RectI &getMaximizeButton() const { return mMaximizeButton; }

protected:
   void positionButtons();
   bool initCursors();
   /// The normal-state bounds, kept inside the parent.
   void restoreStandardBounds();
   /// The lowest minimize slot no visible minimized sibling holds.
   S32 findFreeSlot() const;
   RectI slotBounds(S32 slot) const;

   bool mResizeWidth;
   bool mResizeHeight;
   bool mCanMove;
   bool mCanClose;
   bool mCanMinimize;
   bool mCanMaximize;
   bool mPressClose;
   bool mPressMinimize;
   bool mPressMaximize;
   Point2I mMinSize;

   SimObjectRef<GuiCursor> mDefaultCursor;
   SimObjectRef<GuiCursor> mLeftRightCursor;
   SimObjectRef<GuiCursor> mUpDownCursor;
   SimObjectRef<GuiCursor> mNWSECursor;
   SimObjectRef<GuiCursor> mNESWCursor;
   bool mCursorsLooked;

   InternedString mCloseCommand;
   S32 mTitleHeight;
   S32 mResizeRightWidth;
   S32 mResizeBottomHeight;
   bool mMouseMovingWin;
   bool mResizingWidth;
   bool mResizingHeight;
   bool mMinimized;
   bool mMaximized;
   Point2I mMouseDownPosition;
   RectI mOrigBounds;
   RectI mStandardBounds;
   RectI mCloseButton;
   RectI mMinimizeButton;
   RectI mMaximizeButton;
   S32 mMinimizeIndex;
   S32 mTabIndex;
   const RectI *mBitmapBounds;
   TextureRef mTextureHandle;
};
