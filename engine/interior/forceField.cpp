// Force field in the interior file, little-endian, "list" = U32 count then
// the elements:
//   | field              | layout                                            |
//   |--------------------|---------------------------------------------------|
//   | version            | U32, 0                                            |
//   | name               | text (U8 length, bytes)                           |
//   | trigger names      | list of texts                                     |
//   | bounds             | 6 F32 box, 3 F32 sphere centre, F32 radius        |
//   | planes             | list of normals (3 F32), list of (U16 normal, F32 d) |
//   | points             | list of 3 F32                                     |
//   | BSP nodes          | list of U16 plane, U16 front, U16 back            |
//   | solid leaves       | list of U32 start, U16 count                      |
//   | windings           | list of U32                                       |
//   | surfaces           | list of U32 windingStart, U8 windingCount, U16 plane, U8 flags, U32 outlineMask |
//   | solid leaf surfaces| list of U32                                       |
//   | colour             | 4 U8                                              |
#include "interior/forceField.h"

#include "console/console.h"
#include "core/stream.h"
#include "interior/countedRead.h"

#include <initializer_list>

using namespace CountedRead;

namespace
{
   const char *const Reader = "ForceField::read";

   // Returns false in every case, so a check can report and fail in one statement. The value is 64
   // bits wide because some callers pass the sum of a 32-bit start and a count.
   bool refuse(const char *list, U32 index, const char *what, U64 value, U32 limit)
   {
      Con::printError("ForceField::read: %s %u names %s %llu beyond its %u.", list, index, what,
                      (unsigned long long)value, limit);
      return false;
   }
}

ForceField::ForceField()
   : name(nullptr), color(0, 0, 0, 0), boundingBox(0, 0, 0, 0, 0, 0), boundingSphereCenter(0, 0, 0),
     boundingSphereRadius(0)
{
}

// Fields are taken strictly in file order. A false result can leave some lists already filled, so
// the object's contents are usable only after true.
bool ForceField::read(Stream &s)
{
   // Starts at a value the check below refuses, so only a version actually read as 0 is accepted.
   U32 version = 1;
   if (!s.read(&version))
      return false;
   if (version != 0)
   {
      Con::printError("ForceField::read: incompatible file version found.");
      return false;
   }
   name = s.readInternedString();
   // The minimum element size is 1 because even an empty text has its length byte.
   if (!readStreamList(s, 1, Reader, "trigger name", triggerNames, [&](InternedString &text) {
          text = s.readInternedString();
          return s.getStatus() == Stream::Ok;
       }))
      return false;
   // The results of these four reads are not tested here; a stream that is no longer Ok makes the
   // next readCount fail.
   s.readPoint3F(&boundingBox.min);
   s.readPoint3F(&boundingBox.max);
   s.readPoint3F(&boundingSphereCenter);
   s.read(&boundingSphereRadius);

   if (!readPlaneTable(s, Reader, planes))
      return false;
   // The chain stops at the first list that fails. Each size is the packed size on disk, not
   // sizeof: a BSP node is 3 x 2 = 6 bytes, a solid leaf 4 + 2 = 6 and a surface 4 + 1 + 2 + 1 + 4
   // = 12. The decoders must take exactly that many bytes, or every following element would be
   // shifted.
   if (!readList(s, 12, Reader, "point", points, [](RecordBytes &b, Point3F &p) { p = b.point(); }) ||
       !readList(s, 6, Reader, "BSP node", bspNodes,
                 [](RecordBytes &b, Interior::BspNode &node) {
                    node.planeRef = b.u16();
                    node.front = b.u16();
                    node.back = b.u16();
                    // Not stored in the file, so it gets a fixed value.
                    node.subtreeZone = 0;
                 }) ||
       !readList(s, 6, Reader, "solid leaf", solidLeaves,
                 [](RecordBytes &b, Interior::SolidLeaf &leaf) {
                    leaf.surfaceStart = b.u32();
                    leaf.surfaceCount = b.u16();
                 }) ||
       !readNumbers(s, Reader, "winding", windings) ||
       !readList(s, 12, Reader, "surface", surfaces,
                 [](RecordBytes &b, ForceFieldSurface &surface) {
                    surface.windingStart = b.u32();
                    surface.windingCount = b.u8();
                    surface.planeRef = b.u16();
                    surface.flags = b.u8();
                    surface.outlineMask = b.u32();
                 }) ||
       !readNumbers(s, Reader, "solid leaf surface", solidLeafSurfaceRefs))
      return false;
   s.readColorF(&color);
   // References are checked last because some point forward: BSP nodes name solid leaves, and
   // solid leaves name surface references, both of which are read later.
   return s.getStatus() == Stream::Ok && checkReferences();
}

bool ForceField::checkReferences() const
{
   for (U32 i = 0; i < windings.size(); i++)
      if (windings[i] >= points.size())
         return refuse("winding", i, "point", windings[i], points.size());
   for (U32 i = 0; i < surfaces.size(); i++)
   {
      const ForceFieldSurface &surface = surfaces[i];
      // A range may end exactly at the list's end: start 10 with count 4 needs 14 windings. The
      // 64-bit sum matters for large starts, since 4294967295 + 2 would wrap to 1 in 32 bits and
      // pass.
      if (U64(surface.windingStart) + surface.windingCount > windings.size())
         return refuse("surface", i, "winding", U64(surface.windingStart) + surface.windingCount, windings.size());
      // Bits outside the mask are not part of the plane index and are removed before the
      // comparison.
      if ((surface.planeRef & Interior::PlaneIndexMask) >= planes.size())
         return refuse("surface", i, "plane", surface.planeRef & Interior::PlaneIndexMask, planes.size());
   }
   // The same end-of-range rule as for surfaces, again summed in 64 bits. An empty leaf passes as
   // long as its start is not beyond the list.
   for (U32 i = 0; i < solidLeaves.size(); i++)
      if (U64(solidLeaves[i].surfaceStart) + solidLeaves[i].surfaceCount > solidLeafSurfaceRefs.size())
         return refuse("solid leaf", i, "solid leaf surface",
                       U64(solidLeaves[i].surfaceStart) + solidLeaves[i].surfaceCount, solidLeafSurfaceRefs.size());
   for (U32 i = 0; i < bspNodes.size(); i++)
   {
      const Interior::BspNode &node = bspNodes[i];
      if ((node.planeRef & Interior::PlaneIndexMask) >= planes.size())
         return refuse("BSP node", i, "plane", node.planeRef & Interior::PlaneIndexMask, planes.size());
      for (U16 child : {node.front, node.back})
      {
         // Without LeafBit the child is the index of another node. With LeafBit and SolidLeafBit
         // the masked value indexes solidLeaves; a leaf without SolidLeafBit refers to no list
         // here and is accepted as it is.
         if (!(child & Interior::LeafBit))
         {
            if (child >= bspNodes.size())
               return refuse("BSP node", i, "BSP node", child, bspNodes.size());
         }
         else if ((child & Interior::SolidLeafBit) && (child & Interior::LeafIndexMask) >= solidLeaves.size())
            return refuse("BSP node", i, "solid leaf", child & Interior::LeafIndexMask, solidLeaves.size());
      }
   }
   return true;
}
