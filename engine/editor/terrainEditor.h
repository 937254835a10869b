// TerrainEditor: the 3D editor control that edits the mission's terrain in
// the running program. It attaches to the server-side TerrainBlock, keeps a
// brush that follows the mouse over the ground, runs the current terrain
// action on mouse down, on drags into a new square, every 30 ms while the
// button is held and on mouse up, records every changed square for undo,
// and draws its selection, its brush and the terrain's border.
//
// Invariants a caller must know:
// - The server and client blocks share one terrain file: what the editor
//   writes through the server block the client sees at once; the editor then
//   refreshes the grid tree over the squares it touched and the client's
//   material flags and textures.
// - Squares are addressed with any integers: the data wraps modulo 256, but
//   readSquare and squareToWorld report out-of-range squares as such.
// - Until attached, the mouse changes nothing and no tick is posted; every
//   script method that needs the terrain prints
//   "TerrainEditor::<name>: not attached to a terrain block!".
// - Main thread only; the ticks run from the simulation's event queue.
#pragma once
#include "editor/editTSCtrl.h"
#include "editor/terrainEditorSelection.h"
#include "gui/core/guiCursor.h"
#include "terrain/terrData.h"

#include <memory>
#include <string>
#include <vector>

class TerrainAction;

class TerrainEditor : public EditTSCtrl
{
   DeclareConsoleClass(TerrainEditor, EditTSCtrl);

public:
   enum ActionType
   {
      Begin = 0,
      Update = 1,
      End = 2,
      Process = 3,
   };
   enum
   {
      UndoLimit = 20,
      MaxBrushDimension = 40,
      TickMilliseconds = 30,
      /// Soft selection reaches at most this many squares from a seed.
      MaxSoftSelectSquares = 128,
   };
   typedef std::vector<std::unique_ptr<Selection>> SelectionList;   ///< newest first

   TerrainEditor();
   ~TerrainEditor() override;
   static void declareFields();

   bool onAdd() override;
   void onDeleteNotify(SimObject *object) override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void updateGuiInfo() override;
   void renderEditorScene(const RectI &updateRect) override;
   void on3DMouseUp(const Gui3DEventInfo &event) override;
   void on3DMouseDown(const Gui3DEventInfo &event) override;
   void on3DMouseMove(const Gui3DEventInfo &event) override;
   void on3DMouseDragged(const Gui3DEventInfo &event) override;

   // Attaching. attach without a name takes the first TerrainBlock of
   // "MissionGroup"; a client ghost is refused. False leaves the editor
   // detached (or, without "MissionGroup", as it was).
   bool attach(const char *nameOrId);
   void detach();
   TerrainBlock *getTerrain() const { return mTerrain; }
   // The attached block's ghost on the local client, or null.
   TerrainBlock *findClientTerrain() const;

   // Terrain access.
   bool squareToWorld(const Point2I &square, Point3F &point) const;
   bool worldToSquare(const Point3F &point, Point2I &square) const;
   bool readSquare(const Point2I &square, GridInfo &info) const;
   void writeSquare(const GridInfo &info);
   void writeHeight(const Point2I &square, F32 height);
   void refreshGridRegion();
   void refreshMaterialRegion();
   void refreshEmptySquares();
   // The client block's slot of "paintMaterial" (added to the first free
   // slot when absent); -1 when unset or no slot is free.
   S32 paintMaterialIndex();
   // The terrain point under the event's ray (world space).
   bool castTerrainRay(const Gui3DEventInfo &event, Point3F &point) const;
   void setEditCursor(GuiCursor *cursor);
   // The 30 ms repeat of the current action while the button is held.
   void tickAction(S32 sequence);

   // Actions.
   static const char *const ActionNames[];
   enum
   {
      ActionCount = 17
   };
   TerrainAction *findAction(const char *name) const;
   TerrainAction *getAction(U32 index) const { return index < ActionCount ? mActions[index].get() : nullptr; }
   TerrainAction *getCurrentAction() const { return mCurrentAction; }
   bool setAction(const char *name);
   // Runs the action of that name (the current one when null) on the
   // current selection, or the brush with "processUsesBrush".
   void processAction(const char *name);

   // What the actions work on and with.
   Selection *getCurrentSelection() { return mCurrentSelection; }
   Selection &getDefaultSelection() { return mDefaultSelection; }
   Brush *getMouseBrush() { return mMouseBrush.get(); }
   // Records the square's state before the running edit changes it (the
   // first state of a square within one edit is kept).
   void recordUndo(const GridInfo &info);
   Selection *getUndoSelection() { return mUndoSelection.get(); }
   const Point2I &getBrushSize() const { return mBrushSize; }
   bool setBrushSize(S32 width, S32 height);
   bool setBrushType(const char *type);
   void setBrushAdjustLock(bool on) { mBrushAdjustLock = on; }
   const Point3F &getMousePosition() const { return mMousePos; }
   S32 getMouseSequence() const { return mMouseSequence; }

   // Undo.
   void pushUndoSelection(SelectionList &list, Selection *selection);
   void clearSelectionList(SelectionList &list);
   bool restoreSelection(SelectionList &from, SelectionList &to);
   void undoAction();
   void redoAction();
   SelectionList &getUndoList() { return mUndoList; }
   SelectionList &getRedoList() { return mRedoList; }

   // Whole-terrain operations.
   void mirrorTerrain(S32 direction);
   void markEmptySquares();
   void clearModifiedFlags();
   void buildMaterialMap();
   void pushBaseMaterialInfo();
   void popBaseMaterialInfo();
   void setLoneBaseMaterial(const char *name);
   void setTerrainMaterials(const char *text);
   std::string getTerrainMaterials() const;
   S32 getNumTextures();
   const char *getTextureName(S32 index);
   void resetSelWeights(bool clear);
   U32 getMaterialInfoCount() const { return U32(mMaterialInfos.size()); }

   // Drawing. The vertex lists are what drawSelection and drawBorder hand
   // to GL, for callers that check them.
   struct SelectionVertex
   {
      F32 x, y, z;
      U8 rgba[4];
   };
   void buildSelectionVertices(const Selection &selection, const ColorF &full, const ColorF &empty,
                               const ColorF &outside, Vector<SelectionVertex> &out) const;
   void buildBorderLine(Vector<Point3F> &out) const;
   void drawSelection(const Selection &selection, const ColorF &full, const ColorF &empty, const ColorF &outside,
                      bool fill, bool frame);
   void drawBorder();

   // Fields the brushes and actions read.
   const char *getSoftSelectFilter() const { return mSoftSelectFilter ? mSoftSelectFilter : ""; }
   bool softBrushesEnabled() const { return mEnableSoftBrushes; }
   F32 getAdjustHeightVal() const { return mAdjustHeightVal; }
   F32 getSetHeightVal() const { return mSetHeightVal; }
   F32 getScaleVal() const { return mScaleVal; }
   F32 getSmoothFactor() const { return mSmoothFactor; }
   void setSmoothFactor(F32 factor) { mSmoothFactor = factor; }
   S32 getMaterialGroup() const { return mMaterialGroup; }
   F32 getSoftSelectRadius() const { return mSoftSelectRadius; }
   void setMissionDirty() { mIsMissionDirty = true; }
   bool isDirty() const { return mIsDirty; }

private:
   struct MaterialInfo
   {
      InternedString names[TerrainFile::MaterialSlots];
      std::vector<U8> baseMaterials;
   };
   bool notAttached(const char *operation) const;
   void growDirtyRect(const Point2I &square);
   bool dirtyRectEmpty() const { return mDirtyMax.x < mDirtyMin.x; }
   void emptyDirtyRect();
   void rebuildWholeTerrain();
   void finishEdit();
   void runCurrentAction(Selection *selection, const Gui3DEventInfo &event, bool selectionChanged, ActionType type);

   SimObjectRef<TerrainBlock> mTerrain;
   Point2I mDirtyMin;
   Point2I mDirtyMax;
   S32 mMouseSequence;
   Point3F mMousePos;
   std::unique_ptr<Brush> mMouseBrush;
   Point2I mBrushSize;
   std::unique_ptr<TerrainAction> mActions[ActionCount];
   TerrainAction *mCurrentAction;
   bool mUsesMouseBrush;
   Selection mDefaultSelection;
   Selection *mCurrentSelection;
   bool mBrushAdjustLock;
   bool mMouseCaptured;
   SimObjectRef<GuiCursor> mDefaultCursor;
   SimObjectRef<GuiCursor> mCurrentCursor;
   bool mCursorVisible;
   bool mRebuildEmpty;
   std::unique_ptr<Selection> mUndoSelection;
   SelectionList mUndoList;
   SelectionList mRedoList;
   std::vector<std::unique_ptr<MaterialInfo>> mMaterialInfos;

   // Script fields.
   bool mIsDirty;
   bool mIsMissionDirty;
   bool mRenderBorder;
   F32 mBorderHeight;
   ColorI mBorderFillColor;
   ColorI mBorderFrameColor;
   bool mBorderLineMode;
   bool mSelectionHidden;
   bool mEnableSoftBrushes;
   bool mRenderVertexSelection;
   bool mProcessUsesBrush;
   F32 mAdjustHeightVal;
   F32 mSetHeightVal;
   F32 mScaleVal;
   F32 mSmoothFactor;
   S32 mMaterialGroup;
   F32 mSoftSelectRadius;
   InternedString mSoftSelectFilter;
   InternedString mDefaultSoftSelectFilter;
   F32 mAdjustHeightMouseScale;
   InternedString mPaintMaterial;
};
