// Terrain actions: the 17 kinds of edit the terrain editor applies to a set
// of squares (its mouse brush, or from script its current selection).
//
// Every action that changes terrain data first records each square it
// touches, unchanged, in the editor's undo selection of the running edit
// (the first state of a square within one edit is the one kept), changes
// the square's GridInfo and writes it back, and finally refreshes the
// touched region. The selection actions change the editor's current
// selection only and record nothing.
#pragma once
#include "editor/terrainEditor.h"
#include "gui/editor/filter.h"
#include "math/mathPlane.h"

class TerrainAction
{
public:
   explicit TerrainAction(TerrainEditor *editor) : mTerrainEditor(editor) {}
   virtual ~TerrainAction() {}
   virtual const char *getName() const = 0;
   virtual void process(Selection *selection, const Gui3DEventInfo &event, bool selectionChanged,
                        TerrainEditor::ActionType type) = 0;
   virtual bool usesMouseBrush() const { return true; }

   // The 17 actions in the editor's order.
   static void makeAll(TerrainEditor *editor, std::unique_ptr<TerrainAction> out[TerrainEditor::ActionCount]);

protected:
   TerrainEditor *mTerrainEditor;
};

// Held while a height drag runs: the vertical plane through the first hit
// facing the camera, and where the drag began.
class BrushAdjustHeightAction : public TerrainAction
{
public:
   explicit BrushAdjustHeightAction(TerrainEditor *editor) : TerrainAction(editor), mHitHeight(0.0f) {}
   const char *getName() const override { return "brushAdjustHeight"; }
   void process(Selection *selection, const Gui3DEventInfo &event, bool selectionChanged,
                TerrainEditor::ActionType type) override;

   // The height rise of the drag at the event's ray (its meeting with the plane).
   F32 dragRise(const Gui3DEventInfo &event) const;

protected:
   // The selection the drag works on.
   virtual Selection *target(Selection *selection) { return selection; }

   Plane3F mPlane;
   Point3F mUpAxis;
   F32 mHitHeight;
   Point2I mStartPoint;
   Point2I mLastPoint;
};
