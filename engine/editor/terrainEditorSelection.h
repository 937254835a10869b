// The terrain editor's sets of grid squares.
//
// A GridInfo is a snapshot of one square of the 256 x 256 terrain grid. A
// Selection is an ordered set of them with a 1024-bucket hash index by grid
// position: the editor's current selection, its undo and redo records. A
// Brush is a selection that rebuilds its squares around a grid position from
// its size and shape (box, ellipse, or none at all for the selection brush).
//
// Invariants a caller must know:
// - Hash links are valid only for entries inserted through Selection::add;
//   brushes append their squares directly and are only walked by index.
// - Removal moves the last entry into the freed slot: entry order is not
//   stable across removals.
// - Grid positions may lie outside 0-255 (brushes near an edge); the
//   editor's accessors wrap them for the data.
#pragma once
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "terrain/terrFile.h"

class TerrainEditor;

struct GridInfo
{
   Point2I gridPos = Point2I(0, 0);
   TerrainMaterial material = {0, 0};   ///< flags 0x08 empty, 0x80 modified
   U8 materialAlpha[TerrainFile::MaterialSlots] = {};
   F32 height = 0.0f;                   ///< world units (stored value / 32)
   U8 materialGroup = 0;                ///< base material index
   F32 weight = 1.0f;                   ///< strength with which actions affect it
   F32 startHeight = 0.0f;              ///< height when a brush adjustment began
   bool primarySelect = true;           ///< chosen directly, not added by soft selection
   bool materialChanged = false;        ///< the write-back stores the alphas too
   S32 next = -1;                       ///< next entry of the same hash bucket
   S32 prev = -1;                       ///< previous entry of the same hash bucket
};

class Selection : public Vector<GridInfo>
{
public:
   enum
   {
      HashSize = 1024
   };

   Selection();
   virtual ~Selection() {}
   Selection(const Selection &other) = default;
   Selection &operator=(const Selection &other) = default;

   // The index of the entry at that position, -1 when absent.
   S32 find(const Point2I &pos) const;
   // Inserts a copy when no entry has its position; false (no change) else.
   bool add(const GridInfo &info);
   // Removes the entry at that position; false when absent.
   bool remove(const Point2I &pos);
   bool copyInfo(const Point2I &pos, GridInfo &info) const;
   // Overwrites the entry at info's position, keeping that entry's links.
   bool replaceInfo(const GridInfo &info);
   // Empties the selection; its storage stays allocated.
   void reset();
   // Mean of the heights; 0 when empty.
   F32 averageHeight() const;

   static U32 hashIndex(const Point2I &pos);
   const Vector<S32> &bucketHeads() const { return mHashLists; }

private:
   Vector<S32> mHashLists;   ///< HashSize bucket heads
};

class Brush : public Selection
{
public:
   explicit Brush(TerrainEditor *editor);

   virtual void rebuild() = 0;
   virtual void setSize(const Point2I &size) { mSize = size; }

   // Stores the square and rebuilds.
   void setPosition(const Point2I &pos);
   // The square nearest the world point (the editor's conversion), then as above.
   void setPosition(const Point3F &pos);

   // Stores the square without rebuilding.
   void setGridPosition(const Point2I &pos) { mGridPos = pos; }
   const Point2I &getSize() const { return mSize; }
   const Point2I &getPosition() const { return mGridPos; }

protected:
   TerrainEditor *mTerrainEditor;
   Point2I mSize;
   Point2I mGridPos;
};

class BoxBrush : public Brush
{
public:
   explicit BoxBrush(TerrainEditor *editor) : Brush(editor) {}
   void rebuild() override;
};

class EllipseBrush : public Brush
{
public:
   explicit EllipseBrush(TerrainEditor *editor) : Brush(editor) {}
   void rebuild() override;
};

// Never holds squares: the actions then work on the current selection.
class SelectionBrush : public Brush
{
public:
   explicit SelectionBrush(TerrainEditor *editor) : Brush(editor) {}
   void rebuild() override { reset(); }
   void setSize(const Point2I &) override {}
};
