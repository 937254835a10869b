// The terrain editor's undo and redo lists, and its whole-terrain
// operations: mirroring, squares under interiors made empty, the modified
// flags, the stack of base material states and the material list.
#include "editor/terrainEditor.h"

#include "console/console.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "platform/platformString.h"
#include "sim/container.h"

#include <cstring>

//------------------------------------------------------------------------------
// Undo

void TerrainEditor::pushUndoSelection(SelectionList &list, Selection *selection)
{
   // The list takes ownership of the record and keeps the newest in front. The insertion that
   // brings it to UndoLimit drops the oldest, so at most 19 remain.
   list.insert(list.begin(), std::unique_ptr<Selection>(selection));
   if (list.size() >= UndoLimit)
      list.pop_back();
   mIsDirty = true;
}

void TerrainEditor::clearSelectionList(SelectionList &list)
{
   list.clear();
}

// Undo and redo are the same operation with the lists swapped: the newest record of one list is
// written to the terrain, and the state it replaces becomes the newest record of the other.
bool TerrainEditor::restoreSelection(SelectionList &from, SelectionList &to)
{
   if (from.empty())
      return false;
   // Taken out of the list before the erase, which would otherwise destroy the record about to be
   // replayed.
   std::unique_ptr<Selection> record(from.front().release());
   from.erase(from.begin());
   std::unique_ptr<Selection> present(new Selection);
   for (GridInfo info : *record)
   {
      // The present state must be read before writeSquare overwrites it, or the opposite operation
      // would have nothing to go back to.
      GridInfo now;
      readSquare(info.gridPos, now);
      present->add(now);
      // The alphas come back too: painting recorded them before it changed them.
      info.materialChanged = true;
      writeSquare(info);
   }
   // Refreshed once after the whole record instead of once per square.
   refreshMaterialRegion();
   pushUndoSelection(to, present.release());
   refreshEmptySquares();
   return true;
}

void TerrainEditor::undoAction()
{
   if (!notAttached("undoAction"))
      restoreSelection(mUndoList, mRedoList);
}

void TerrainEditor::redoAction()
{
   if (!notAttached("redoAction"))
      restoreSelection(mRedoList, mUndoList);
}

//------------------------------------------------------------------------------
// Whole-terrain operations

void TerrainEditor::rebuildWholeTerrain()
{
   // Brings the terrain's derived data back in line after code that writes the file's arrays
   // directly instead of going through writeSquare.
   mTerrain->rebuildGridLevels();
   mTerrain->rebuildEmptyFlags();
   mTerrain->packEmptySquares();
}

// Copies one half of the terrain, mirrored, onto the other. Even directions split it along an
// axis, odd ones along a diagonal. Source and destination meet only on a diagonal, so copying in
// place never reads a square already overwritten. Direction 0 copies rows y = 255 to 128 onto rows
// 0 to 127, so (10, 255) lands on (10, 0).
void TerrainEditor::mirrorTerrain(S32 direction)
{
   if (notAttached("mirrorTerrain"))
      return;
   mIsDirty = true;
   // A negative direction counts back from the end of the table.
   S32 mode = direction % 8;
   // The remainder keeps the sign of the dividend, so -1 stays -1 until 8 is added, giving 7.
   mode = mode < 0 ? mode + 8 : mode;
   // Each bit makes one coordinate start at 255 and count down: 8 for source x, 2 for source y, 4
   // for destination x, 1 for destination y.
   static const U8 DirectionBits[8] = {2, 6, 4, 5, 1, 9, 8, 10};
   const U8 bits = DirectionBits[mode];
   const bool diagonal = (mode & 1) != 0;
   const S32 srcStartX = (bits & 8) ? 255 : 0, srcStartY = (bits & 2) ? 255 : 0;
   const S32 dstStartX = (bits & 4) ? 255 : 0, dstStartY = (bits & 1) ? 255 : 0;
   const S32 srcStepX = (bits & 8) ? -1 : 1, srcStepY = (bits & 2) ? -1 : 1;
   const S32 dstStepX = (bits & 4) ? -1 : 1, dstStepY = (bits & 1) ? -1 : 1;
   // The axis that is mirrored needs 128 steps and the other 256; diagonal directions have bits in
   // both groups and start with 256 each way.
   S32 innerCount = (bits & 3) ? 256 : 128;
   const S32 outerCount = (bits & 12) ? 256 : 128;

   std::unique_ptr<Selection> undo(new Selection);
   TerrainFile *file = mTerrain->getFile();
   Point2I src(srcStartX, srcStartY), dst(dstStartX, dstStartY);
   for (S32 outer = 0; outer < outerCount; outer++)
   {
      for (S32 inner = 0; inner < innerCount; inner++)
      {
         // A square on the diagonal is its own mirror image, so it needs neither a copy nor an
         // undo entry.
         if (!src.equals(dst))
         {
            GridInfo before;
            readSquare(dst, before);
            undo->add(before);
            const U32 from = TerrainFile::indexOf(src.x, src.y), to = TerrainFile::indexOf(dst.x, dst.y);
            file->heightMap[to] = file->heightMap[from];
            file->baseMaterialMap[to] = file->baseMaterialMap[from];
            file->materialMap[to] = file->materialMap[from];
         }
         src.x += srcStepX;
         // Diagonal directions swap the axes: while the source moves along x, the destination
         // moves along y.
         if (diagonal)
            dst.y += dstStepY;
         else
            dst.x += dstStepX;
      }
      src.x = srcStartX;
      src.y += srcStepY;
      if (diagonal)
      {
         dst.x += dstStepX;
         dst.y = dstStartY;
         // Each row is one square shorter than the one before, so the walk covers a triangle up to
         // the diagonal.
         innerCount--;
      }
      else
      {
         dst.y += dstStepY;
         dst.x = dstStartX;
      }
   }
   rebuildWholeTerrain();
   pushUndoSelection(mUndoList, undo.release());
   // The redo records describe a terrain that this edit has just replaced.
   clearSelectionList(mRedoList);
}

namespace
{
void collectInterior(CollisionObject *object, void *user)
{
   // user is the caller's vector; an object that is not an InteriorInstance is passed over.
   if (InteriorInstance *interior = dynamic_cast<InteriorInstance *>(object))
      static_cast<Vector<InteriorInstance *> *>(user)->pushBack(interior);
}

// Whether any zone of the interior's top level (not the outside) meets the
// terrain-space box.
bool insideInterior(InteriorInstance *interior, const MatrixF &terrainToWorld, const Box3F &box)
{
   const Point3F &scale = interior->getScale();
   Interior *level = interior->getNumDetailLevels() ? interior->getDetailLevel(0) : nullptr;
   // Without a detail level there are no zones to test, and a zero scale can't be inverted below.
   if (!level || scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;
   // Chains terrain to world, world to interior, and last the inverse scale, since the zones are
   // tested in the interior's unscaled space: a scale of 2 becomes a factor of 0.5.
   MatrixF toInterior;
   toInterior(0, 0) = 1.0f / scale.x;
   toInterior(1, 1) = 1.0f / scale.y;
   toInterior(2, 2) = 1.0f / scale.z;
   toInterior.postMultiply(interior->getWorldTransform());
   toInterior.postMultiply(terrainToWorld);
   Vector<U16> zones;
   level->getZonesOfBox(box, toInterior, zones);
   return !zones.empty();
}
} // namespace

void TerrainEditor::markEmptySquares()
{
   if (notAttached("markEmptySquares"))
      return;
   Vector<InteriorInstance *> interiors;
   const F32 far = 1e30f;
   // The huge box finds the interiors in one query, ahead of the loop over 65536 squares.
   gServerContainer.findObjectsInBox(Box3F(-far, -far, -far, far, far, far), InteriorInstance::InteriorObjectType,
                                     collectInterior, &interiors);
   TerrainFile *file = mTerrain->getFile();
   for (S32 x = 0; x < TerrainFile::BlockSize; x++)
      for (S32 y = 0; y < TerrainFile::BlockSize; y++)
      {
         TerrainMaterial &material = file->materialMap[TerrainFile::indexOf(x, y)];
         // Cleared first, so a square that no interior meets becomes solid again, even if it was
         // emptied by other means.
         material.flags &= U8(~TerrainMaterial::Empty);
         Point3F a, b;
         // The box spans two opposite corners of the square, so its height range comes from those
         // two vertices alone.
         squareToWorld(Point2I(x, y), a);
         squareToWorld(Point2I(x + 1, y + 1), b);
         Point3F low = a, high = a;
         low.componentMin(b);
         high.componentMax(b);
         mTerrain->getWorldTransform().transformPoint(low);
         mTerrain->getWorldTransform().transformPoint(high);
         Box3F box(low, high);
         // A rotated terrain can swap which corner is lower on an axis, so minimum and maximum are
         // sorted again after the transform.
         box.min.componentMin(high);
         box.max.componentMax(low);
         for (InteriorInstance *interior : interiors)
            if (insideInterior(interior, mTerrain->getTransform(), box))
            {
               Con::printNormal("%d %d", x, y);
               material.flags |= TerrainMaterial::Empty;
               break;
            }
      }
   rebuildWholeTerrain();
}

void TerrainEditor::clearModifiedFlags()
{
   if (notAttached("clearModifiedFlags"))
      return;
   // The empty flag shares this byte and must survive, hence the mask instead of storing 0.
   for (TerrainMaterial &material : mTerrain->getFile()->materialMap)
      material.flags &= U8(~TerrainMaterial::Modified);
}

void TerrainEditor::buildMaterialMap()
{
   if (!notAttached("buildMaterialMap"))
      mTerrain->reloadMaterials();
}

void TerrainEditor::pushBaseMaterialInfo()
{
   if (notAttached("pushMaterialInfo"))
      return;
   const TerrainFile *file = mTerrain->getFile();
   std::unique_ptr<MaterialInfo> info(new MaterialInfo);
   // The names are interned strings, so copying the pointers is enough; the base material of each
   // square is copied in full.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      info->names[i] = file->materialFileName[i];
   info->baseMaterials.assign(file->baseMaterialMap, file->baseMaterialMap + TerrainFile::SquareCount);
   mMaterialInfos.insert(mMaterialInfos.begin(), std::move(info));
}

void TerrainEditor::popBaseMaterialInfo()
{
   if (notAttached("popMaterialInfo") || mMaterialInfos.empty())
      return;
   TerrainFile *file = mTerrain->getFile();
   const MaterialInfo &info = *mMaterialInfos.front();
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      file->materialFileName[i] = info.names[i];
   std::memcpy(file->baseMaterialMap, info.baseMaterials.data(), TerrainFile::SquareCount);
   // info refers to this entry, so it can be erased only after names and squares have been copied
   // back.
   mMaterialInfos.erase(mMaterialInfos.begin());
   mTerrain->rebuildGridLevels();
}

void TerrainEditor::setLoneBaseMaterial(const char *name)
{
   if (notAttached("setLoneBaseMaterial"))
      return;
   TerrainFile *file = mTerrain->getFile();
   file->materialFileName[0] = StringTable->insert(name);
   // Points every square at slot 0. The names in the other slots stay as they were.
   std::memset(file->baseMaterialMap, 0, TerrainFile::SquareCount);
   mTerrain->rebuildGridLevels();
}

void TerrainEditor::setTerrainMaterials(const char *text)
{
   if (!mTerrain)
      return;
   TerrainFile *file = mTerrain->getFile();
   const char *line = text ? text : "";
   // One line fills one slot: "grass", a blank line and "rock" set slot 0, clear slot 1 and set
   // slot 2. After the last line the pointer rests on the terminator, so the remaining slots are
   // cleared, and a null text clears them all.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
   {
      const char *end = line;
      while (*end && *end != '\n')
         end++;
      const std::string name(line, end);
      file->materialFileName[i] = name.empty() ? nullptr : StringTable->insert(name.c_str(), true);
      line = *end ? end + 1 : end;
   }
   // The names live in the shared file, so reloading the client block, where there is one, picks
   // them up.
   TerrainBlock *client = findClientTerrain();
   (client ? client : mTerrain.get())->reloadMaterials();
}

std::string TerrainEditor::getTerrainMaterials() const
{
   std::string out;
   if (!mTerrain)
      return out;
   // Empty slots still write their newline, which keeps each name at its slot when the text goes
   // back through setTerrainMaterials.
   for (InternedString name : mTerrain->getFile()->materialFileName)
   {
      if (name)
         out += name;
      out += '\n';
   }
   return out;
}

S32 TerrainEditor::getNumTextures()
{
   if (notAttached("getNumTextures"))
      return 0;
   S32 count = 0;
   for (InternedString name : mTerrain->getFile()->materialFileName)
      count += name && name[0];
   return count;
}

const char *TerrainEditor::getTextureName(S32 index)
{
   if (notAttached("getTextureName"))
      return "";
   if (index < 0 || index >= S32(TerrainFile::MaterialSlots))
      return "";
   TerrainBlock *client = findClientTerrain();
   const TerrainFile *file = (client ? client : mTerrain.get())->getFile();
   // The index counts named slots, not slot numbers: with "grass", an empty slot and "rock", index
   // 1 returns "rock".
   S32 seen = 0;
   for (InternedString name : file->materialFileName)
      if (name && name[0] && seen++ == index)
         return name;
   return "";
}

void TerrainEditor::resetSelWeights(bool clear)
{
   Selection &selection = mDefaultSelection;
   if (!clear)
   {
      // Also drops the primary mark, so a later call with clear set removes these entries unless
      // they are selected anew.
      for (GridInfo &info : selection)
      {
         info.weight = 1.0f;
         info.primarySelect = false;
      }
      return;
   }
   // Going through add gives the kept entries fresh hash links, which the assignment below copies
   // together with the bucket heads.
   Selection kept;
   for (GridInfo info : selection)
      if (info.primarySelect)
      {
         info.weight = 1.0f;
         kept.add(info);
      }
   selection = kept;
}
