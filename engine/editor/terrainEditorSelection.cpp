/*
 * Keeps sets of grid squares that can be looked up by position, and fills brushes with the squares
 * around a point. A selection stores its entries in one array and threads them into hash chains by
 * index, so whatever moves an entry must also repair its chain. Brushes skip the chains: each
 * rebuild empties the brush, reads the covered squares through the editor and appends them, with
 * weights from the soft selection filter when soft brushes are on.
 */
#include "editor/terrainEditorSelection.h"

#include "editor/terrainEditor.h"
#include "gui/editor/filter.h"

#include <cmath>

//------------------------------------------------------------------------------
// Selection

Selection::Selection()
{
   mHashLists.resize(HashSize);
   for (S32 &head : mHashLists)
      head = -1;
}

// The fractional part of a scaled distance picks the bucket: (0, 0) gives sqrt(13.94) * 0.618 =
// 2.3074, so bucket 314. Squaring makes negative positions work too. Different positions can share
// a bucket, which is why find compares them.
U32 Selection::hashIndex(const Point2I &pos)
{
   const F32 a = F32(pos.x) + 1.3f;
   const F32 b = F32(pos.y) + 3.5f;
   const F32 v = std::sqrt(a * a + b * b) * 0.618f;
   const U32 index = U32((v - std::floor(v)) * F32(HashSize));
   return index < HashSize ? index : HashSize - 1;
}

S32 Selection::find(const Point2I &pos) const
{
   const GridInfo *entries = address();
   for (S32 i = mHashLists[hashIndex(pos)]; i != -1; i = entries[i].next)
      if (entries[i].gridPos.x == pos.x && entries[i].gridPos.y == pos.y)
         return i;
   return -1;
}

bool Selection::add(const GridInfo &info)
{
   if (find(info.gridPos) != -1)
      return false;
   const U32 bucket = hashIndex(info.gridPos);
   const S32 index = S32(size());
   GridInfo entry = info;
   // The new entry becomes the head of its chain. Links that came with info belong to wherever it
   // was copied from and are overwritten.
   entry.next = mHashLists[bucket];
   entry.prev = -1;
   if (entry.next != -1)
      (*this)[U32(entry.next)].prev = index;
   mHashLists[bucket] = index;
   // The shared growth step is small; whole-terrain selections double.
   if (size() == capacity())
      reserve(capacity() < 64 ? 64 : capacity() * 2);
   pushBack(entry);
   return true;
}

bool Selection::remove(const Point2I &pos)
{
   const S32 k = find(pos);
   if (k == -1)
      return false;
   GridInfo &entry = (*this)[U32(k)];
   S32 &head = mHashLists[hashIndex(pos)];
   if (head == k)
      head = entry.next;
   if (entry.prev != -1)
      (*this)[U32(entry.prev)].next = entry.next;
   if (entry.next != -1)
      (*this)[U32(entry.next)].prev = entry.prev;

   // The last entry fills the gap: removing index 2 of 5 moves entry 4 to slot 2, and whatever
   // pointed to 4 must now point to 2. Unlinking came first because the last entry may have been a
   // neighbour of the removed one.
   const S32 lastIndex = S32(size()) - 1;
   if (k != lastIndex)
   {
      entry = last();
      if (entry.prev == -1)
         mHashLists[hashIndex(entry.gridPos)] = k;
      else
         (*this)[U32(entry.prev)].next = k;
      if (entry.next != -1)
         (*this)[U32(entry.next)].prev = k;
   }
   popBack();
   return true;
}

bool Selection::copyInfo(const Point2I &pos, GridInfo &info) const
{
   const S32 index = find(pos);
   if (index == -1)
      return false;
   info = (*this)[U32(index)];
   return true;
}

bool Selection::replaceInfo(const GridInfo &info)
{
   const S32 index = find(info.gridPos);
   if (index == -1)
      return false;
   GridInfo &entry = (*this)[U32(index)];
   // info may carry links from another selection, which would break this chain if copied in.
   const S32 next = entry.next, prev = entry.prev;
   entry = info;
   entry.next = next;
   entry.prev = prev;
   return true;
}

void Selection::reset()
{
   // Stale heads would send find to entries that no longer exist.
   for (S32 &head : mHashLists)
      head = -1;
   clear();
}

F32 Selection::averageHeight() const
{
   if (empty())
      return 0.0f;
   F32 sum = 0.0f;
   for (const GridInfo &info : *this)
      sum += info.height;
   return sum / F32(size());
}

//------------------------------------------------------------------------------
// Brushes

Brush::Brush(TerrainEditor *editor) : mTerrainEditor(editor), mSize(editor->getBrushSize()), mGridPos(0, 0) {}

void Brush::setPosition(const Point2I &pos)
{
   mGridPos = pos;
   rebuild();
}

void Brush::setPosition(const Point3F &pos)
{
   Point2I square;
   mTerrainEditor->worldToSquare(pos, square);
   setPosition(square);
}

namespace
{
Filter softFilterOf(const TerrainEditor &editor)
{
   Filter filter;
   const char *text = editor.getSoftSelectFilter();
   filter.set(1, &text);
   return filter;
}
} // namespace

void BoxBrush::rebuild()
{
   reset();
   const Filter filter = softFilterOf(*mTerrainEditor);
   // Size 5 gives a radius of 2 and covers -2 to +2; size 4 gives 1 and covers -1 to +2.
   const S32 rx = (mSize.x - 1) / 2, ry = (mSize.y - 1) / 2;
   const F32 kx = F32(rx) / (F32(rx) + 0.5f), ky = F32(ry) / (F32(ry) + 0.5f);
   // The weight divides by both radii, so a brush 1 or 2 squares wide on either axis stays hard.
   const bool soft = mTerrainEditor->softBrushesEnabled() && rx != 0 && ry != 0;
   for (S32 i = 0; i < mSize.x; i++)
      for (S32 j = 0; j < mSize.y; j++)
      {
         GridInfo info;
         mTerrainEditor->readSquare(Point2I(mGridPos.x + i - rx, mGridPos.y + j - ry), info);
         if (soft)
         {
            const F32 dx = kx * F32(std::abs(rx - i)) / F32(rx);
            const F32 dy = ky * F32(std::abs(ry - j)) / F32(ry);
            info.weight = filter.getValue(dx > dy ? dx : dy);
         }
         pushBack(info);
      }
}

void EllipseBrush::rebuild()
{
   reset();
   const Filter filter = softFilterOf(*mTerrainEditor);
   const F32 cx = F32(mSize.x - 1) * 0.5f, cy = F32(mSize.y - 1) * 0.5f;
   const F32 sx = 1.0f / (F32(mSize.x) * 0.5f), sy = 1.0f / (F32(mSize.y) * 0.5f);
   for (S32 i = 0; i < mSize.x; i++)
      for (S32 j = 0; j < mSize.y; j++)
      {
         // Distances are in half sizes. In a 5 x 5 brush a corner has 0.8 * 0.8 * 2 = 1.28 and
         // drops out, while its neighbour has 0.64 + 0.16 = 0.8 and stays, leaving 21 squares.
         const F32 u = (cx - F32(i)) * sx, v = (cy - F32(j)) * sy;
         const F32 d = u * u + v * v;
         if (d > 1.0f)
            continue;
         GridInfo info;
         mTerrainEditor->readSquare(Point2I(S32(F32(mGridPos.x + i) - cx), S32(F32(mGridPos.y + j) - cy)), info);
         // The filter gets the squared distance, not the distance itself.
         if (mTerrainEditor->softBrushesEnabled())
            info.weight = filter.getValue(d);
         pushBack(info);
      }
}
