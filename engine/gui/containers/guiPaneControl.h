// GuiPaneControl: a collapsible section. A header (an expand/collapse image,
// the caption and a bar, all from the profile's bitmap array) sits above one
// child, which fills the rest of the pane; a click on the header collapses
// the pane to the header's height and hides the child, another click brings
// back the height it had.
//
// Invariants a caller must know:
// - The header is 20 x 20 without a bitmap array; otherwise as wide and as
//   high as the larger of the two state images, and at least as high as the
//   font. A pane without a font draws no caption.
// - Only the first child is laid out, shown and hidden; the pane does
//   nothing to its children while collapsed.
// - A pane that is not collapsable ignores clicks and setCollapsed.
// - The mouse capture a header press takes is always released on the
//   button's release.
#pragma once
#include "dgl/gFont.h"
#include "gui/core/guiControl.h"

class GuiPaneControl : public GuiControl
{
   DeclareConsoleClass(GuiPaneControl, GuiControl);

public:
   enum Image
   {
      ImageCollapsed = 0,
      ImageExpanded = 1,
      ImageBarLeft = 2,
      ImageBarMiddle = 3,
      ImageBarRight = 4,
   };

   GuiPaneControl();
   ~GuiPaneControl() override;
   static void declareFields();

   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;

   /// The caption of the language-table id that the console variable of
   /// this name holds; nothing when it is unset or -1.
   virtual void setCaptionIDByName(const char *variableName);
   /// The caption of a language-table id; nothing when the table lacks it.
   virtual void setCaptionID(S32 id);

   void setCollapsed(bool collapsed);
   bool isCollapsed() const { return mCollapsed; }
   const Point2I &getHeaderSize() const { return mHeaderSize; }
   const char *getCaption() const { return mCaption; }

protected:
   bool inHeader(const GuiEventInfo &event) const;
   void drawBar(const Point2I &offset, S32 startX);

   ResourceHandle<GFont> mFont;
   bool mCollapsable;
   bool mCollapsed;
   bool mBarBehindText;
   Point2I mExpandedExtent;
   InternedString mCaption;
   InternedString mCaptionID;
   Point2I mHeaderSize;
   bool mHeaderHighlighted;
   bool mHeaderPressed;
};
