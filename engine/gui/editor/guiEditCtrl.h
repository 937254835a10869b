// GuiEditCtrl: the GUI editor. It lies over a GUI being edited (its root)
// and lets the user pick, move, size, align, reorder, delete, save and load
// the root's controls with mouse and keyboard. It draws only frames, knobs
// and guide lines over the edited GUI; palettes, the inspector and menus are
// script, which drives the editor by its console methods and hears from it
// through callbacks on the editor object ("onClearSelected",
// "onAddSelected", "onRemoveSelected", "onSelect", "onDelete").
//
// Invariants a caller must know:
// - The control's active flag is the edit-mode switch: while it is clear,
//   mouse and key handlers behave as a plain GuiControl's.
// - The root lies at the editor's origin: editor coordinates are the root's.
// - Selected controls are not owned; a selected control that goes is
//   dropped from the selection, and a root or add set that goes is
//   forgotten.
// - While awake the editor is the awakeGuiEditor that controls reach.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"
#include "gui/core/guiEditorLink.h"

class GuiCursor;

class GuiEditCtrl : public GuiControl, public GuiEditorLink
{
   DeclareConsoleClass(GuiEditCtrl, GuiControl);

public:
   /// The knob bits of a sizing: which edges follow the mouse.
   enum SizingBits
   {
      SizingLeft = 1,
      SizingRight = 2,
      SizingTop = 4,
      SizingBottom = 8,
   };
   enum MouseMode
   {
      MouseIdle = 0,
      MouseMoving = 1,
      MouseSizing = 2,
      MouseRubberBand = 3,
   };

   GuiEditCtrl();
   ~GuiEditCtrl() override;
   static void declareFields() { Parent::declareFields(); }

   // GuiControl operations.
   void onDeleteNotify(SimObject *object) override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   // What controls reach through awakeGuiEditor.
   GuiControl *getCurrentAddSet() override { return mCurrentAddSet; }
   void setSelection(GuiControl *control) override;

   // What the console methods run.
   void setRoot(GuiControl *root);
   void addNewControl(GuiControl *control);
   void selectControl(GuiControl *control);
   void setCurrentAddSet(GuiControl *control);
   void setEditMode(bool on);
   bool isEditMode() const { return mActive; }
   void selectAll();
   void addSelection(GuiControl *control);
   void removeSelection(GuiControl *control);
   void clearSelection();
   void deleteSelection();
   void bringToFront();
   void pushToBack();
   void moveSelectionBy(S32 dx, S32 dy);
   void justifySelection(S32 mode);
   void saveSelectionFile(const char *fileName);
   void loadSelectionFile(const char *fileName);
   /// Each selected control's id followed by one blank, in selection order.
   const char *selectedText();

   /// The knob bits of the knob of the rectangle within 3 pixels of the
   /// point on both axes (the first in knob order), or 0.
   static S32 knobAt(const RectI &rect, const Point2I &point);
   RectI rubberBandRect() const;

   const Vector<GuiControl *> &getSelected() const { return mSelection; }
   GuiControl *getRoot() const { return mRoot; }
   S32 getMouseMode() const { return mMouseMode; }
   S32 getSizingMode() const { return mSizingMode; }

private:
   void drawSelectionFrame(const RectI &rect, const ColorI &outline, const ColorI &fill);
   static void drawKnob(const Point2I &point, const ColorI &outline, const ColorI &fill);
   bool findCursors();
   /// The edited control under a point in editor coordinates, searching
   /// children whose layer is not above the limit.
   GuiControl *controlAt(const Point2I &point, S32 layerLimit);
   GuiControl *fallBackAddSet();
   bool isSelected(GuiControl *control) const;
   void appendSelection(GuiControl *control);
   void emptySelection();
   void announce(const char *callback, GuiControl *control = nullptr);
   void watch(GuiControl *&slot, GuiControl *control);
   /// The control's rectangle in editor coordinates.
   RectI editorRect(GuiControl *control) const
   {
      return RectI(toLocal(control->toGlobal(Point2I(0, 0))), control->getExtent());
   }
   Point2I editorOffset() const { return toGlobal(Point2I(0, 0)); }
   static bool shiftHeld(const GuiEventInfo &event) { return (event.modifier & (1 | 2)) != 0; }

   Vector<GuiControl *> mSelection;
   GuiControl *mCurrentAddSet;
   GuiControl *mRoot;
   Point2I mLastMousePos;
   Point2I mSelectionAnchor;
   Point2I mDragBeginPoint;
   Vector<Point2I> mDragBeginPoints;
   GuiCursor *mDefaultCursor;
   GuiCursor *mLeftRightCursor;
   GuiCursor *mUpDownCursor;
   GuiCursor *mNWSECursor;
   GuiCursor *mNESWCursor;
   GuiCursor *mMoveCursor;
   S32 mMouseMode;
   S32 mSizingMode;
   bool mIsAwakeEditor;
};
