/*
 * Carries out the terrain editor's actions on sets of grid squares: choosing squares, painting
 * materials, changing heights and setting flags. Each action receives a selection, the mouse event
 * and its phase in process and works on the GridInfo copies the selection holds. An edit records
 * undo for a square, alters the copy, writes it back to the terrain and finally has the changed
 * region refreshed. Height drags differ in that Begin stores a plane and starting heights which
 * the later Update events depend on. makeAll creates the actions in a fixed order.
 */
#include "editor/terrainActions.h"

#include "gui/core/guiCanvas.h"
#include "math/mathRoutineTable.h"

#include <cmath>

namespace
{
typedef TerrainEditor::ActionType ActionType;

// Each mask covers two bits and is tested with a plain AND, so either bit is enough.
const U8 CtrlKeys = 0x0C;
const U8 ShiftKeys = 0x03;

// set expects an argument list, so the one string is passed as a list of length one.
Filter filterFrom(const char *text)
{
   Filter filter;
   filter.set(1, &text);
   return filter;
}

// Records each square, lets the change alter it, writes it back.
template <class Change>
void changeEach(TerrainEditor *editor, Selection *selection, Change change)
{
   // Iterating by reference keeps the selection's own copy in step with the terrain. Undo has to
   // be recorded before the change, or it would store the new values. A square the change leaves
   // alone is still recorded and written.
   for (GridInfo &info : *selection)
   {
      editor->recordUndo(info);
      change(info);
      editor->writeSquare(info);
   }
}

//------------------------------------------------------------------------------
// Selecting

class SelectAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "select"; }
   // Merges the squares under the brush into the current selection, or takes them out while Ctrl
   // is held. It returns at once when both are the same object, since adding or removing would
   // alter the list being walked.
   void process(Selection *selection, const Gui3DEventInfo &event, bool selectionChanged, ActionType type) override
   {
      Selection *current = mTerrainEditor->getCurrentSelection();
      if (!selectionChanged || type == TerrainEditor::Process || selection == current)
         return;
      if (event.modifier & CtrlKeys)
      {
         for (const GridInfo &info : *selection)
            current->remove(info.gridPos);
         return;
      }
      for (const GridInfo &info : *selection)
      {
         GridInfo existing;
         if (!current->copyInfo(info.gridPos, existing))
         {
            current->add(info);
            continue;
         }
         // Merging only strengthens a square: a primary mark stays and the higher weight wins, so
         // passing a weight of 0.3 over 0.7 leaves 0.7. Repeated strokes therefore do no harm.
         existing.primarySelect = existing.primarySelect || info.primarySelect;
         if (info.weight > existing.weight)
            existing.weight = info.weight;
         current->replaceInfo(existing);
      }
   }
};

// Adds the given squares at the weight the filter has for distance 0, then surrounds each with
// squares whose weight follows the filter out to the soft select radius.
class SoftSelectAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "softSelect"; }
   void process(Selection *selection, const Gui3DEventInfo &, bool selectionChanged, ActionType type) override
   {
      // The filter text is parsed at the start of a stroke, and Update events go on using that
      // parsed filter.
      if (type == TerrainEditor::Begin || type == TerrainEditor::Process)
         mFilter = filterFrom(mTerrainEditor->getSoftSelectFilter());
      Selection *current = mTerrainEditor->getCurrentSelection();
      Selection copy;
      if (selection == current)
      {
         // The loop below adds to the current selection, so when that is also the input it must
         // walk a copy.
         copy = *current;
         selection = &copy;
      }
      const F32 radius = mTerrainEditor->getSoftSelectRadius();
      // Written as a negated comparison so that a radius that is not a number is refused as well
      // as zero and negative ones.
      if (!selectionChanged || !(radius > 0.0f) || !mTerrainEditor->getTerrain())
         return;
      const F32 squareSize = F32(mTerrainEditor->getTerrain()->getSquareSize());
      // A radius beyond the terrain would walk squares without end.
      const F32 reach = radius / squareSize;
      // One square more than the whole squares in the radius: 20 over squares of 8 is 2.5, giving
      // 3. The cap is tested before the conversion, so a huge radius does not overflow the
      // integer.
      const S32 r = reach < F32(TerrainEditor::MaxSoftSelectSquares) ? S32(reach) + 1
                                                                      : S32(TerrainEditor::MaxSoftSelectSquares);
      for (GridInfo seed : *selection)
      {
         seed.primarySelect = true;
         seed.weight = mFilter.getValue(0.0f);
         // add reports false for a square already selected, which is then overwritten and so
         // becomes a primary square.
         if (!current->add(seed))
            current->replaceInfo(seed);
         for (S32 x = seed.gridPos.x - r; x <= seed.gridPos.x + r; x++)
            for (S32 y = seed.gridPos.y - r; y <= seed.gridPos.y + r; y++)
               soften(current, seed.gridPos, Point2I(x, y), squareSize, radius);
      }
   }

private:
   // Handles one square of the block around a seed. The block's corners lie beyond the radius and
   // are dropped, which makes the area round.
   void soften(Selection *current, const Point2I &seed, const Point2I &square, F32 squareSize, F32 radius)
   {
      const F32 dx = F32(square.x - seed.x), dy = F32(square.y - seed.y);
      const F32 d = std::sqrt(dx * dx + dy * dy) * squareSize;
      if (d > radius)
         return;
      const F32 w = mFilter.getValue(d / radius);
      GridInfo info;
      if (!current->copyInfo(square, info))
      {
         mTerrainEditor->readSquare(square, info);
         info.weight = w;
         info.primarySelect = false;
         current->add(info);
      }
      else if (!info.primarySelect && w > info.weight)
      {
         info.weight = w;
         current->replaceInfo(info);
      }
   }

   Filter mFilter;
};

class OutlineSelectAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "outlineSelect"; }
   bool usesMouseBrush() const override { return false; }
   void process(Selection *, const Gui3DEventInfo &event, bool, ActionType type) override
   {
      if (type != TerrainEditor::Begin)
         return;
      // Starting an outline clears the old selection unless Shift is held to extend it.
      if (!(event.modifier & ShiftKeys))
         mTerrainEditor->getCurrentSelection()->reset();
      mLastEvent = event;
   }

private:
   Gui3DEventInfo mLastEvent;
};

//------------------------------------------------------------------------------
// Materials

class PaintMaterialAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "paintMaterial"; }
   void process(Selection *selection, const Gui3DEventInfo &, bool selectionChanged, ActionType) override
   {
      if (!selectionChanged)
         return;
      // A negative index means there is no material to paint with.
      const S32 m = mTerrainEditor->paintMaterialIndex();
      if (m < 0)
         return;
      changeEach(mTerrainEditor, selection, [m](GridInfo &info) { paint(info, U32(m)); });
      mTerrainEditor->refreshMaterialRegion();
   }

   // The painted slot takes at least weight x 255; the others share what it
   // leaves, the faintest dropping out beyond four materials a square.
   static void paint(GridInfo &info, U32 m)
   {
      info.materialChanged = true;
      F32 weight = info.weight < 0.0f ? 0.0f : (info.weight > 1.0f ? 1.0f : info.weight);
      // The target level of the painted slot, truncated: a weight of 0.5 gives 127.
      const U32 e = U32(weight * 255.0f);
      U8 *alpha = info.materialAlpha;
      // A weaker stroke over a stronger one leaves the square as it is.
      if (alpha[m] >= e)
         return;
      alpha[m] = U8(e);
      U32 nonZero = 0, total = 0;
      for (U32 j = 0; j < TerrainFile::MaterialSlots; j++)
      {
         nonZero += alpha[j] != 0;
         total += j == m ? 0 : alpha[j];
      }
      if (nonZero > 4)
      {
         S32 smallest = -1;
         for (U32 j = 0; j < TerrainFile::MaterialSlots; j++)
            if (j != m && (smallest < 0 || alpha[j] < alpha[smallest]))
               smallest = S32(j);
         total -= alpha[smallest];
         alpha[smallest] = 0;
      }
      // With no other material on the square there is nothing to share the remainder.
      if (total == 0)
         return;
      // Scales the others to fill what the painted slot leaves. With e = 127 and others of 100 and
      // 60, the share is 128 / 160 = 0.8 and they become 80 and 48, making 255 in all. Truncation
      // can leave the sum slightly below that.
      const F32 share = F32(255 - e) / F32(total);
      for (U32 j = 0; j < TerrainFile::MaterialSlots; j++)
         if (j != m)
            alpha[j] = U8(share * F32(alpha[j]));
   }
};

//------------------------------------------------------------------------------
// Heights

class RaiseLowerAction : public TerrainAction
{
public:
   RaiseLowerAction(TerrainEditor *editor, bool raise) : TerrainAction(editor), mRaise(raise) {}
   const char *getName() const override { return mRaise ? "raiseHeight" : "lowerHeight"; }
   // Ignores both selectionChanged and the phase, so each event it receives moves the ground
   // another step, even with the mouse at rest.
   void process(Selection *selection, const Gui3DEventInfo &, bool, ActionType) override
   {
      // The limit is taken from the square at the brush's position, which only a Brush has; other
      // selections are ignored.
      Brush *brush = dynamic_cast<Brush *>(selection);
      if (!brush)
         return;
      const F32 a = (mRaise ? 1.0f : -1.0f) * mTerrainEditor->getAdjustHeightVal() / 30.0f;
      GridInfo centre;
      mTerrainEditor->readSquare(brush->getPosition(), centre);
      if (mRaise)
      {
         // The centre's height plus one step is read before any square changes and caps them all.
         // With a centre of 100 and a step of 2, a square at 101 with weight 1 would reach 103 and
         // is held at 102, while squares already at 102 or more stay.
         const F32 limit = centre.height + a;
         changeEach(mTerrainEditor, selection, [&](GridInfo &info) {
            if (info.height >= limit)
               return;
            info.height += info.weight * a;
            info.height = info.height > limit ? limit : info.height;
         });
      }
      else
      {
         // Mirrors the raising case, with the limit additionally kept from going below 0.
         const F32 limit = centre.height + a > 0.0f ? centre.height + a : 0.0f;
         changeEach(mTerrainEditor, selection, [&](GridInfo &info) {
            if (info.height <= limit)
               return;
            info.height += info.weight * a;
            info.height = info.height < limit ? limit : info.height;
         });
      }
      mTerrainEditor->refreshGridRegion();
   }

private:
   bool mRaise;
};

// The per-square edits that ignore the weight: each square changed the same
// way, then the grid refreshed.
class SetValueAction : public TerrainAction
{
public:
   // The order must match the Names table in getName, which is indexed by this value.
   enum Kind
   {
      SetHeight,
      SetEmpty,
      ClearEmpty,
      ScaleHeight,
      SetMaterialGroup,
      SetModified,
      ClearModified,
   };
   SetValueAction(TerrainEditor *editor, Kind kind) : TerrainAction(editor), mKind(kind) {}
   const char *getName() const override
   {
      static const char *const Names[] = {"setHeight",        "setEmpty",    "clearEmpty",   "scaleHeight",
                                          "setMaterialGroup", "setModified", "clearModified"};
      return Names[mKind];
   }
   void process(Selection *selection, const Gui3DEventInfo &, bool selectionChanged, ActionType) override
   {
      if (!selectionChanged)
         return;
      TerrainEditor *editor = mTerrainEditor;
      const Kind kind = mKind;
      changeEach(editor, selection, [editor, kind](GridInfo &info) {
         switch (kind)
         {
         case SetHeight: info.height = editor->getSetHeightVal(); break;
         case SetEmpty: info.material.flags |= TerrainMaterial::Empty; break;
         // The complement is computed as an int, so it is cast back to the width of the flags.
         case ClearEmpty: info.material.flags &= U8(~TerrainMaterial::Empty); break;
         case ScaleHeight: info.height *= editor->getScaleVal(); break;
         case SetMaterialGroup:
            info.material.flags |= TerrainMaterial::Modified;
            // Only the low byte is stored: group 300 becomes 44.
            info.materialGroup = U8(editor->getMaterialGroup() & 0xFF);
            break;
         case SetModified: info.material.flags |= TerrainMaterial::Modified; break;
         case ClearModified: info.material.flags &= U8(~TerrainMaterial::Modified); break;
         }
      });
      // Changing empty squares also marks the mission itself as altered; the other kinds do not do
      // so here.
      if (kind == SetEmpty || kind == ClearEmpty)
         editor->setMissionDirty();
      editor->refreshGridRegion();
   }

private:
   Kind mKind;
};

// Levels primary squares to their average height and draws the others towards it by weight. With
// an average of 100, a square at 80 and weight 0.5 moves to 90.
class FlattenHeightAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "flattenHeight"; }
   void process(Selection *selection, const Gui3DEventInfo &, bool selectionChanged, ActionType) override
   {
      if (!selectionChanged || selection->empty())
         return;
      F32 sum = 0.0f;
      U32 count = 0;
      for (const GridInfo &info : *selection)
         if (info.primarySelect)
         {
            sum += info.height;
            count++;
         }
      // Without a directly chosen square there is no level to flatten to.
      if (count == 0)
         return;
      const F32 average = sum / F32(count);
      changeEach(mTerrainEditor, selection, [average](GridInfo &info) {
         info.height = info.primarySelect ? average : info.height + (average - info.height) * info.weight;
      });
      mTerrainEditor->refreshGridRegion();
   }
};

// Draws each square towards the selection's average. With a factor of 0.5, a weight of 0.5 and an
// average of 100, a square at 80 rises by 5 to 85.
class SmoothHeightAction : public TerrainAction
{
public:
   using TerrainAction::TerrainAction;
   const char *getName() const override { return "smoothHeight"; }
   void process(Selection *selection, const Gui3DEventInfo &, bool selectionChanged, ActionType) override
   {
      if (!selectionChanged || selection->empty())
         return;
      // The first pass records undo and sums the untouched heights. Weights do not enter into the
      // average; they only scale how far a square moves.
      F32 sum = 0.0f;
      for (const GridInfo &info : *selection)
      {
         mTerrainEditor->recordUndo(info);
         sum += info.height;
      }
      const F32 average = sum / F32(selection->size());
      F32 factor = mTerrainEditor->getSmoothFactor();
      // Limits the factor to 0..1, a value that is not a number becoming 0, and the limited value
      // is stored back in the editor.
      factor = !(factor > 0.0f) ? 0.0f : (factor > 1.0f ? 1.0f : factor);
      mTerrainEditor->setSmoothFactor(factor);
      for (GridInfo &info : *selection)
      {
         info.height += factor * (average - info.height) * info.weight;
         mTerrainEditor->writeSquare(info);
      }
      mTerrainEditor->refreshGridRegion();
   }
};

//------------------------------------------------------------------------------
// Height drags

class AdjustHeightAction : public BrushAdjustHeightAction
{
public:
   using BrushAdjustHeightAction::BrushAdjustHeightAction;
   const char *getName() const override { return "adjustHeight"; }
   bool usesMouseBrush() const override { return false; }

protected:
   // Redirects the inherited drag from the squares passed in to the current selection, which is
   // why no mouse brush is needed.
   Selection *target(Selection *) override { return mTerrainEditor->getCurrentSelection(); }
};
} // namespace

// Finds where the mouse ray meets the plane set up in Begin and returns how far that point lies
// above the first hit, measured along the terrain's up axis.
F32 BrushAdjustHeightAction::dragRise(const Gui3DEventInfo &event) const
{
   const Point3F start = event.pos;
   const Point3F end = start.plus(event.vec.times(1000.0f));
   const F32 ds = mPlane.distanceTo(start), de = mPlane.distanceTo(end);
   // The signed distances give the crossing by proportion: 10 and -30 yield t = 0.25. Equal
   // distances mean the ray runs parallel to the plane; the huge t then stands in for a division
   // by zero, and Update limits the resulting height.
   const F32 t = ds == de ? 1e20f : ds / (ds - de);
   const Point3F p = start.plus(end.minus(start).times(t));
   return mathDot(mUpAxis, p) - mHitHeight;
}

// Runs a height drag over several events. Begin must come first, because Update relies on the
// plane, the hit height and each square's startHeight stored there.
void BrushAdjustHeightAction::process(Selection *selection, const Gui3DEventInfo &event, bool, ActionType type)
{
   TerrainBlock *terrain = mTerrainEditor->getTerrain();
   if (!terrain)
      return;
   selection = target(selection);
   GuiCanvas *canvas = mTerrainEditor->getRootCanvas();
   switch (type)
   {
   case TerrainEditor::Begin:
   {
      mTerrainEditor->setBrushAdjustLock(true);
      mStartPoint = mLastPoint = event.mousePoint;
      if (canvas)
         canvas->mouseLock(mTerrainEditor);
      // Builds an upright plane facing the camera: forward crossed with up gives a level sideways
      // axis, and up crossed with that gives a level normal along the view. Moving the mouse up or
      // down then slides along the up axis.
      const Point3F forward = EditTSCtrl::sCameraMatrix.getColumn(1);
      mUpAxis = terrain->getTransform().getColumn(2);
      Point3F flat = mathCross(forward, mUpAxis);
      mathNormalize3F(flat);
      const Point3F normal = mathCross(mUpAxis, flat);
      Point3F hit;
      // If the ray misses the terrain, the event's own position anchors the plane.
      if (!mTerrainEditor->castTerrainRay(event, hit))
         hit = event.pos;
      mPlane.setFromPointNormal(hit, normal);
      mHitHeight = mathDot(mUpAxis, hit);
      for (GridInfo &info : *selection)
      {
         mTerrainEditor->recordUndo(info);
         info.startHeight = info.height;
      }
      break;
   }
   case TerrainEditor::Update:
   {
      const F32 rise = dragRise(event);
      for (GridInfo &info : *selection)
      {
         // Computed from the starting height and not the present one, so repeated events do not
         // add up: a start of 100, a rise of 10 and a weight of 0.5 give 105 however many updates
         // arrive. The next line holds the result within 0..2047.
         F32 height = rise * info.weight + info.startHeight;
         height = !(height > 0.0f) ? 0.0f : (height > 2047.0f ? 2047.0f : height);
         info.height = height;
         mTerrainEditor->writeHeight(info.gridPos, height);
      }
      mTerrainEditor->refreshGridRegion();
      mLastPoint = event.mousePoint;
      break;
   }
   case TerrainEditor::End:
      // Returns the cursor to where the drag began once the mouse is released from the editor.
      if (canvas)
      {
         canvas->mouseUnlock(mTerrainEditor);
         canvas->setCursorPos(mStartPoint);
      }
      break;
   default:
      break;
   }
}

// Fills the caller's array in this fixed order, so an action's position is its index; a new action
// needs a matching ActionCount. The array parameter is only a pointer, hence the bound is not
// checked. Each reset frees whatever the slot held before.
void TerrainAction::makeAll(TerrainEditor *editor, std::unique_ptr<TerrainAction> out[TerrainEditor::ActionCount])
{
   S32 i = 0;
   out[i++].reset(new SelectAction(editor));
   out[i++].reset(new SoftSelectAction(editor));
   out[i++].reset(new OutlineSelectAction(editor));
   out[i++].reset(new PaintMaterialAction(editor));
   out[i++].reset(new RaiseLowerAction(editor, true));
   out[i++].reset(new RaiseLowerAction(editor, false));
   out[i++].reset(new SetValueAction(editor, SetValueAction::SetHeight));
   out[i++].reset(new SetValueAction(editor, SetValueAction::SetEmpty));
   out[i++].reset(new SetValueAction(editor, SetValueAction::ClearEmpty));
   out[i++].reset(new SetValueAction(editor, SetValueAction::ScaleHeight));
   out[i++].reset(new BrushAdjustHeightAction(editor));
   out[i++].reset(new AdjustHeightAction(editor));
   out[i++].reset(new FlattenHeightAction(editor));
   out[i++].reset(new SmoothHeightAction(editor));
   out[i++].reset(new SetValueAction(editor, SetValueAction::SetMaterialGroup));
   out[i++].reset(new SetValueAction(editor, SetValueAction::SetModified));
   out[i++].reset(new SetValueAction(editor, SetValueAction::ClearModified));
}
