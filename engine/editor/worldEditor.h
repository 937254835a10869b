// WorldEditor: the mission's object editor. A 3D edit view in which the
// user picks placed objects, selects them, moves, rotates and scales them
// with the mouse and an axis gizmo, and copies, pastes, drops, hides, locks,
// deletes and undoes them from script.
//
// Invariants a caller must know:
// - The editor always edits the server's objects; every change is copied at
//   once onto the local client's ghost of the object (its client copy), so
//   the picture follows the mouse before the next network update.
// - Undo and redo lists hold at most "undoLimit" - 1 states each; a state
//   moving between them is replaced by the placement it undoes, so redo
//   after undo returns the edit.
// - The clipboard holds one script text per copied object, each at most
//   ClipboardBlockChars characters.
// - Main thread only.
//
// worldEditor.cpp holds the fields, console methods, selection commands,
// undo, clipboard and drops; worldEditorMouse.cpp the picking, the gizmo and
// the drags; worldEditorRender.cpp the drawing.
#pragma once
#include "collision/collision.h"
#include "dgl/textureManager.h"
#include "editor/editTSCtrl.h"
#include "gui/core/guiCursor.h"
#include "lightingSystem/qnRelightFilterEditor.h"

#include <memory>
#include <string>
#include <vector>

class SceneObject;
class SimSet;

/// value snapped to the nearest multiple of step; a value half a step from
/// two multiples goes to the one nearer zero; step 0 keeps the value.
F32 snapFloat(F32 value, F32 step);

/// Appends the text of a label key (the name between two "$") to out.
typedef void (*LabelKey)(const char *key, std::string &out, void *context);
/// format with every "$key$" replaced through key; a "$" with no closing
/// "$" ends the text; at most WorldEditor::LabelChars characters.
std::string expandLabel(const char *format, LabelKey key, void *context);

class WorldEditor : public EditTSCtrl, public qnRelightFilterEditor
{
   DeclareConsoleClass(WorldEditor, EditTSCtrl);

public:
   class Selection;

   struct UndoEntry
   {
      MatrixF transform;
      Point3F scale;
      SimObjectId id;
   };
   struct UndoState
   {
      std::vector<UndoEntry> entries;
   };
   /// Newest first.
   typedef std::vector<std::unique_ptr<UndoState>> UndoList;

   struct ClassEntry
   {
      InternedString name;
      bool ignore;
   };

   enum DropType
   {
      DropAtOrigin = 0,
      DropAtCamera,
      DropAtCameraRot,
      DropBelowCamera,
      DropAtScreenCenter,
      DropAtCentroid,
      DropToGround,
   };
   enum Mode
   {
      MoveMode = 0,
      RotateMode,
      ScaleMode,
   };
   enum CursorIndex
   {
      HandCursor = 0,
      RotateCursor,
      ScaleCursor,
      MoveCursor,
      ArrowCursor,
      DefaultCursor,
      CursorCount,
   };
   enum
   {
      /// A clipboard block's text, its terminator not counted.
      ClipboardBlockChars = 2047,
      /// The longest expanded label.
      LabelChars = 1023,
      /// The most grid lines drawn each way across the plane.
      MaxPlaneLines = 1000,
   };

   WorldEditor();
   ~WorldEditor() override;
   static void declareFields();
   static void consoleInit();

   bool onAdd() override;
   void onEditorEnable() override;
   void updateGuiInfo() override;
   void renderEditorScene(const RectI &updateRect) override;
   void on3DMouseUp(const Gui3DEventInfo &event) override;
   void on3DMouseDown(const Gui3DEventInfo &event) override;
   void on3DMouseMove(const Gui3DEventInfo &event) override;
   void on3DMouseDragged(const Gui3DEventInfo &event) override;
   void on3DMouseLeave(const Gui3DEventInfo &event) override;
   void get3DCursor(GuiCursor *&cursor, bool &showCursor, const Gui3DEventInfo &event) override;

   // Script commands (the console methods of the same names).
   void ignoreObjClass(const char *className);
   void clearIgnoreList();
   bool undo() { return processUndo(mUndoList, mRedoList); }
   bool redo() { return processUndo(mRedoList, mUndoList); }
   void clearSelection();
   void selectObject(const char *nameOrId);
   void unselectObject(const char *nameOrId);
   void deleteSelection();
   bool copySelection();
   bool pasteSelection();
   bool canPasteSelection() const { return !mClipboard.empty(); }
   void dropSelection();
   void hideSelection(bool hide);
   void lockSelection(bool lock);
   const char *getModeName() const;
   bool setModeName(const char *name);
   void addUndoState();
   void redirectConsole(SimObjectId id) { mRedirectId = id; }

   // Used by the mouse editing and the drawing.
   bool objClassIgnored(SceneObject *object) override;
   void renderObjectBox(SceneObject *object, const ColorI &colour) override;
   void renderBoxFace(SceneObject *object, const Point3F &worldVector, const ColorI &colour);
   /// The label for format: "$id$", "$name$", "$class$" and "$namespace$"
   /// (any case) give the object's; other keys give nothing; a "$" with no
   /// closing "$" ends the text. At most LabelChars characters.
   static std::string expandObjText(SimObject *object, const char *format);
   /// The server object's ghost on the local client, or null.
   static SceneObject *getClientObject(SceneObject *object);
   /// The control object of the local client's connection on the server.
   static SceneObject *getControlObject();
   void updateClientObjects(Selection &selection);
   Point3F snapPoint(const Point3F &point) const;
   bool collide(const Gui3DEventInfo &event, RayHit &hit);
   void updateAxisGizmo();
   bool collideAxisGizmo(const Gui3DEventInfo &event);
   void setCursor(S32 index) { mCurrentCursor = mCursors[index].get(); }
   /// Lines drawn along x and along y by the last renderPlane.
   U32 getPlaneLines(S32 axis) const { return mPlaneLines[axis]; }

   Selection &getSelection() { return *mSelection; }
   Selection &getDragSelection() { return *mDragSelection; }
   const UndoList &getUndoList() const { return mUndoList; }
   const UndoList &getRedoList() const { return mRedoList; }
   const std::vector<std::string> &getClipboard() const { return mClipboard; }
   S32 getMode() const { return mMode; }
   S32 getSelectedAxis() const { return mSelectedAxis; }
   bool isDirty() const { return mIsDirty; }
   bool isDragSelecting() const { return mDragSelect; }
   const RectI &getDragRect() const { return mDragRect; }
   GuiCursor *getCurrentCursor() const { return mCurrentCursor.get(); }
   GuiCursor *getCursor(S32 index) const { return mCursors[index].get(); }
   F32 getAxisGizmoLength() const { return mAxisGizmoLength; }
   const Point3F &getAxisGizmoCenter() const { return mAxisGizmoCenter; }
   const Point3F &getAxisGizmoAxis(S32 i) const { return mAxisGizmoAxes[i]; }
   /// The popup text drawn while the button is down, "" when none is shown.
   std::string mousePopupText();

private:
   // Undo.
   std::unique_ptr<UndoState> createUndo(Selection &selection);
   void addUndo(UndoList &list, std::unique_ptr<UndoState> state);
   bool processUndo(UndoList &from, UndoList &to);
   void clearRedo() { mRedoList.clear(); }

   bool grabCursors();
   ClassEntry *findClassEntry(InternedString className);
   SceneObject *findSceneObject(const char *nameOrId) const;
   /// "onClick" and the like go to the redirect object when it exists.
   SimObject *callbackTarget();
   void callbackWithId(SimObject *target, const char *method, SimObjectId id);
   Point3F selectionCenter();
   void setModeFromModifiers(U32 modifiers);
   bool anyMemberLocked();

   // Drags (worldEditorMouse.cpp).
   void dragMove(const Gui3DEventInfo &event);
   void dragRotate(const Gui3DEventInfo &event);
   void dragScale(const Gui3DEventInfo &event);
   void dragScaleFace(const Gui3DEventInfo &event, SceneObject *member);
   void chooseHoverCursor(const Gui3DEventInfo &event);

   // Drawing (worldEditorRender.cpp).
   void renderAxisGizmo();
   void renderAxisGizmoText();
   void renderSelectionBox();
   void renderPlane(const Point3F &centre);
   void renderPaths(SimObject *object);
   void renderPath(SimSet *path);
   // Handles are drawn in one batch per bitmap, then the labels.
   struct HandleBatch;
   void renderObjectHandle(SceneObject *object, const Point2I &point, HandleBatch &batch);
   void drawHandleBatch(HandleBatch &batch);
   void renderMousePopupInfo();

   // Script fields.
   bool mIsDirty;
   bool mPlanarMovement;
   S32 mUndoLimit;
   S32 mDropType;
   F32 mProjectDistance;
   bool mBoundingBoxCollision;
   bool mRenderPlane;
   bool mRenderPlaneHashes;
   ColorI mGridColor;
   F32 mPlaneDim;
   Point3F mGridSize;
   bool mRenderPopupBackground;
   ColorI mPopupBackgroundColor;
   ColorI mPopupTextColor;
   ColorI mObjectTextColor;
   bool mObjectsUseBoxCenter;
   S32 mAxisGizmoMaxScreenLen;
   bool mAxisGizmoActive;
   F32 mMouseMoveScale;
   F32 mMouseRotateScale;
   F32 mMouseScaleScale;
   F32 mMinScaleFactor;
   F32 mMaxScaleFactor;
   ColorI mObjSelectColor;
   ColorI mObjMouseOverSelectColor;
   ColorI mObjMouseOverColor;
   bool mShowMousePopupInfo;
   ColorI mDragRectColor;
   bool mRenderObjText;
   bool mRenderObjHandle;
   InternedString mObjTextFormat;
   ColorI mFaceSelectColor;
   bool mRenderSelectionBox;
   ColorI mSelectionBoxColor;
   bool mSelectionLocked;
   bool mSnapToGrid;
   bool mSnapRotations;
   F32 mRotationSnap;
   bool mToggleIgnoreList;
   bool mRenderNav;
   InternedString mSelectHandle;
   InternedString mDefaultHandle;
   InternedString mLockedHandle;

   // Editor state.
   UndoList mUndoList;
   UndoList mRedoList;
   std::vector<std::string> mClipboard;
   Selection *mSelection;
   Selection *mDragSelection;
   S32 mMode;
   SimObjectId mRedirectId;
   std::vector<ClassEntry> mClassEntries;
   ClassEntry mDefaultClassEntry;
   TextureRef mDefaultHandleTexture;
   TextureRef mSelectHandleTexture;
   TextureRef mLockedHandleTexture;
   // Cursors deleted while the editor lives are forgotten.
   SimObjectRef<GuiCursor> mCursors[CursorCount];
   SimObjectRef<GuiCursor> mCurrentCursor;

   // Gesture state.
   Point3F mAxisGizmoCenter;
   Point3F mAxisGizmoAxes[3];
   F32 mAxisGizmoLength;
   S32 mSelectedAxis;
   bool mGizmoHit;
   bool mMouseDown;
   bool mMouseDownCtrl;
   bool mDragSelect;
   RectI mDragRect;
   Point2I mDragStart;
   SimObjectRef<SceneObject> mHoverObject;
   Point3F mHoverPoint;
   Point3F mHoverNormal;
   Point3F mHitOffset;
   SimObjectRef<SceneObject> mHitObject;
   Point2I mMouseDownPoint;
   Point3F mSavedCentroid;
   Point3F mSavedRotation;
   bool mDragged;
   Gui3DEventInfo mLastHandled;
   F32 mRotationApplied;
   bool mSelectionChangedByClick;
   U32 mPlaneLines[2];
};
