// Reading one detail level of an interior and its vehicle collision block.
//
// Detail level, V = the block's version (0-13), little-endian, "list" = a U32
// count then the elements:
//   | step | field                                        | versions       |
//   |------|----------------------------------------------|----------------|
//   |  1   | U32 V                                        |                |
//   |  2   | U32 detailLevel, U32 minPixelSize, Box3F (6 F32), sphere centre (3 F32), F32 radius | |
//   |  3   | U8 alarmCapable, U32 lightStateEntryCount    |                |
//   |  5   | list of normals (3 F32), list of planes (U16 normal, F32 d) |  |
//   |  6   | list of vertices (3 F32); list of vertex flag bytes |         |
//   |  8   | list of texGens (2 x 4 F32)                  |                |
//   |  9   | list of BSP nodes (U16 plane, front, back)   |                |
//   | 10   | list of solid leaves (U32 start, U16 count)  |                |
//   | 11   | material list (MaterialList::read)           |                |
//   | 12   | list of windings (U32); list of winding runs (U32 start, count) | |
//   | 14   | list of edges (4 S32)                        | V >= 12        |
//   | 15   | list of zones: U16 portalStart, portalCount, U32 surfaceStart, U16 surfaceCount, [U32 meshStart, meshCount V>=12], U16 flags | |
//   | 16   | lists: zone surface refs (U16), [zone mesh refs (U32) V>=12], zone portal refs (U16) | |
//   | 19   | list of portals: U16 plane, U16 shapeCount, U32 shapeStart, U16 front, back | |
//   | 20   | list of surfaces: U32 windingStart, windingCount (U32 V>=13 else U8), U16 plane, U16 texture, U32 texGen, U8 flags, U32 outlineMask, lightmap planes (U16 code, F32, F32), U16 lightCount, U32 lightInfoStart, lightmap x, y, w, h (U32 V>=13 else U8), [U8 extra V=1 or V>=12] | |
//   | 21   | lists of normal and alarm lightmap indices (U32 V>=13 else U8) | |
//   | 23   | list of hidden surfaces: U32 windingStart, U16 plane, U8 flags, windingCount (U32 V>=13 else U8) | |
//   | 24   | list of lightmaps: PNG, [direction PNG V=1 or V>=12], U8 keep | |
//   | 25   | list of solid-leaf surface refs (U32)        |                |
//   | 26   | list of lights: U32 name, U32 firstKey, U16 keyCount, U16 flags, U32 cycle | |
//   | 27   | list of key frames: U8 r, g, b, U32 time, U32 firstSurface, U16 count | |
//   | 28   | list of key-frame surfaces: U32 surface, U32 map offset, U16 entry | |
//   | 29   | U32 n, U32 (ignored), n intensity bytes; U32 n, n light-name bytes | |
//   | 31   | list of keyed sub-objects (interiorSubObject.cpp) |           |
//   | 32   | list of hulls: U32 pointStart, U16 pointCount, 6 F32 (minX maxX minY maxY minZ maxZ), U32 surfaceStart, U16 surfaceCount, U32 planeStart, polyPlaneStart, polyPointStart, polyStringStart, [U8 meshFlag V>=12] | |
//   | 33   | lists: feature strings (U8), hull points (U32), hull planes (U16), feature offsets (U32), hull surfaces (U32), poly planes (U16), poly points (U32), poly strings (U8) | |
//   | 41   | 256 grid cells (U32 start, U32 count); list of grid refs (U16); U32 grid mode | |
//   | 44   | ColorI normal ambient, ColorI alarm ambient  |                |
//   | 45   | list of static meshes (constructorSimpleMesh.cpp) | V >= 10   |
//   | 46   | lists: frame normals (3 F32), tangent frames (3 S32), tangent frame refs (U32) | V >= 11 |
//   | 47   | U32 0 (V < 10), then U32 0, U32 0 (V < 11)    |                |
//   | 48   | U32 marker; when 1: U32 trailerValue, U32 0  |                |
//
// Vehicle collision block: U32 version (<= 13); list of hulls (as above, no
// meshFlag); lists of feature strings (U8), hull points (U32), hull planes
// (U16), feature offsets (U32), hull surfaces (U32), poly planes (U16), poly
// points (U32), poly strings (U8); list of hidden surfaces (U32 windingStart,
// U16 plane, U8 flags, U32 windingCount); lists of vertices (3 F32), planes
// (4 F32), windings (U32), winding runs (U32 start, count).
#include "interior/interior.h"

#include "console/console.h"
#include "constructor/constructorSimpleMesh.h"
#include "core/stream.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "interior/countedRead.h"
#include "interior/interiorSubObject.h"

using namespace CountedRead;

namespace
{
   // The version word that opens a detail level and the vehicle block: a
   // version past the newest this reader knows fails the read.
   bool readBlockVersion(Stream &s, U32 &version)
   {
      if (!s.read(&version))
         return false;
      if (version > Interior::MaxFileVersion)
      {
         Con::printError("Interior::read: incompatible file version found.");
         return false;
      }
      return true;
   }

   const char *const Reader = "Interior::read";

   bool readBox(Stream &s, Box3F &box)
   {
      return s.readPoint3F(&box.min) && s.readPoint3F(&box.max);
   }

   // Hulls: 52 bytes, 53 with the mesh flag.
   void decodeHull(RecordBytes &b, Interior::ConvexHull &hull, bool withMeshFlag)
   {
      hull.pointStart = b.u32();
      hull.pointCount = b.u16();
      hull.minX = b.f32();
      hull.maxX = b.f32();
      hull.minY = b.f32();
      hull.maxY = b.f32();
      hull.minZ = b.f32();
      hull.maxZ = b.f32();
      hull.surfaceStart = b.u32();
      hull.surfaceCount = b.u16();
      hull.planeStart = b.u32();
      hull.polyPlaneStart = b.u32();
      hull.polyPointStart = b.u32();
      hull.polyStringStart = b.u32();
      hull.meshFlag = withMeshFlag ? b.boolean() : false;
      hull.queryStamp = 0;
   }

   // Hidden surfaces: 8 bytes, 11 with a wide winding count.
   void decodeHidden(RecordBytes &b, Interior::HiddenSurface &hidden, bool wide)
   {
      hidden.windingStart = b.u32();
      hidden.planeRef = b.u16();
      hidden.flags = b.u8();
      hidden.windingCount = b.wide(wide);
   }

   void decodeVertex(RecordBytes &b, Interior::InteriorVertex &vertex)
   {
      vertex.point = b.point();
      vertex.spare = 0.0f;
   }

   void decodeRun(RecordBytes &b, Interior::WindingRun &run)
   {
      run.start = b.u32();
      run.count = b.u32();
   }

   bool mustBeZero(Stream &s)
   {
      U32 value = 1;
      if (!s.read(&value))
         return false;
      if (value != 0)
      {
         Con::printError("Interior::read: a word at the end of the detail level is %u, not 0.", value);
         return false;
      }
      return true;
   }

   // The direction map of a file that stores none: the lightmap with the
   // first three bytes of each top-level pixel (those the pixel has) set to
   // 127, 127, 255.
   GBitmap *flatDirectionMap(const GBitmap &lightmap)
   {
      GBitmap *map = new GBitmap(lightmap);
      static const U8 flat[3] = {127, 127, 255};
      const U32 bytes = map->getBytesPerPixel() < 3 ? map->getBytesPerPixel() : 3;
      if (map->getByteSize() == 0)
         return map;
      U8 *bits = map->getBits(0);
      const U32 pixels = map->getWidth() * map->getHeight();
      for (U32 i = 0; i < pixels; i++)
         for (U32 b = 0; b < bytes; b++)
            bits[i * map->getBytesPerPixel() + b] = flat[b];
      return map;
   }
}

bool Interior::decodeLMapTG(RecordBytes &bytes, Plane3F &planeS, Plane3F &planeT)
{
   const U16 code = bytes.u16();
   planeS = Plane3F(0, 0, 0, bytes.f32());
   planeT = Plane3F(0, 0, 0, bytes.f32());
   const U32 shiftS = (code >> 6) & 63, shiftT = code & 63, pair = code >> 13;
   static const U8 axes[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
   if (pair > 5)
      return false;
   F32 *s[3] = {&planeS.x, &planeS.y, &planeS.z};
   F32 *t[3] = {&planeT.x, &planeT.y, &planeT.z};
   // The scale is 1 / 2^shift with the power formed as a 32-bit integer.
   *s[axes[pair][0]] = 1.0f / F32(1u << (shiftS % 32));
   *t[axes[pair][1]] = 1.0f / F32(1u << (shiftT % 32));
   return true;
}

bool Interior::readLMapTG(Stream &stream, Plane3F &planeS, Plane3F &planeT)
{
   U8 encoded[LMapTGBytes];
   if (!stream.readBytes(LMapTGBytes, encoded))
      return false;
   RecordBytes bytes(encoded);
   if (!decodeLMapTG(bytes, planeS, planeT))
   {
      Con::printError("Invalid st coord encoding in Interior::readLMapTG");
      return false;
   }
   return stream.getStatus() == Stream::Ok;
}

bool Interior::read(Stream &s)
{
   U32 version = 0;
   if (!readBlockVersion(s, version))
      return false;
   fileVersion = version;
   const U32 V = version;
   const bool wide = V >= 13;

   s.read(&detailLevel);
   s.read(&minPixelSize);
   readBox(s, boundingBox);
   s.readPoint3F(&boundingSphereCenter);
   s.read(&boundingSphereRadius);
   s.read(&alarmCapable);
   s.read(&lightStateEntryCount);

   // Planes: a table of unique normals, then (normal index, d) per plane.
   if (!readPlaneTable(s, Reader, planes))
      return false;

   if (!readList(s, 12, Reader, "vertex", vertices, decodeVertex) ||
       !readBlock(s, Reader, "vertex flag", vertexFlags) ||
       !readList(s, 32, Reader, "texGen", texGens,
                 [](RecordBytes &b, TexGenPair &pair) {
                    pair.planeS = b.plane();
                    pair.planeT = b.plane();
                 }) ||
       !readList(s, 6, Reader, "BSP node", bspNodes,
                 [](RecordBytes &b, BspNode &node) {
                    node.planeRef = b.u16();
                    node.front = b.u16();
                    node.back = b.u16();
                    node.subtreeZone = 0;
                 }) ||
       !readList(s, 6, Reader, "solid leaf", solidLeaves, [](RecordBytes &b, SolidLeaf &leaf) {
          leaf.surfaceStart = b.u32();
          leaf.surfaceCount = b.u16();
       }))
      return false;

   delete materialList;
   materialList = new MaterialList;
   if (!materialList->read(s))
   {
      Con::printError("Interior::read: the material list does not read.");
      return false;
   }

   if (!readNumbers(s, Reader, "winding", windings) ||
       !readList(s, 8, Reader, "winding run", windingRuns, decodeRun))
      return false;
   if (V >= 12 && !readList(s, 16, Reader, "edge", edges, [](RecordBytes &b, Edge &edge) {
          for (S32 &value : edge.value)
             value = b.s32();
       }))
      return false;
   if (!readList(s, V >= 12 ? 20 : 12, Reader, "zone", zones, [&](RecordBytes &b, Zone &zone) {
          zone.portalStart = b.u16();
          zone.portalCount = b.u16();
          zone.surfaceStart = b.u32();
          zone.surfaceCount = b.u16();
          zone.staticMeshStart = V >= 12 ? b.u32() : 0;
          zone.staticMeshCount = V >= 12 ? b.u32() : 0;
          zone.flags = b.u16();
          zone.planeStart = 0;
          zone.planeCount = 0;
          zone.spare = 0;
       }))
      return false;
   if (!readNumbers(s, Reader, "zone surface", zoneSurfaceRefs) ||
       (V >= 12 && !readNumbers(s, Reader, "zone static mesh", zoneStaticMeshRefs)) ||
       !readNumbers(s, Reader, "zone portal", zonePortalRefs) ||
       !readList(s, 12, Reader, "portal", portals, [](RecordBytes &b, Portal &portal) {
          portal.planeRef = b.u16();
          portal.shapeCount = b.u16();
          portal.shapeStart = b.u32();
          portal.frontZone = b.u16();
          portal.backZone = b.u16();
       }))
      return false;

   // Surfaces, with their encoded lightmap planes; an invalid axis-pair
   // code leaves a surface without planes and fails the level.
   const bool extraByte = V == 1 || V >= 12;
   const U32 surfaceBytes = (wide ? 53 : 38) + (extraByte ? 1 : 0);
   S32 badCode = -1;
   U32 surfaceIndex = 0;
   if (!readList(s, surfaceBytes, Reader, "surface", surfaces, [&](RecordBytes &b, Surface &surface) {
          if (surfaceIndex == 0)
             lightmapTexGens.resize(surfaces.size());
          surface.windingStart = b.u32();
          surface.windingCount = b.wide(wide);
          surface.planeRef = b.u16();
          surface.textureIndex = b.u16();
          surface.texGenIndex = b.u32();
          surface.flags = b.u8();
          surface.outlineMask = b.u32();
          TexGenPair &pair = lightmapTexGens[surfaceIndex];
          if (!decodeLMapTG(b, pair.planeS, pair.planeT) && badCode < 0)
             badCode = S32(surfaceIndex);
          surface.lightCount = b.u16();
          surface.lightInfoStart = b.u32();
          surface.lightmapX = b.wide(wide);
          surface.lightmapY = b.wide(wide);
          surface.lightmapWidth = b.wide(wide);
          surface.lightmapHeight = b.wide(wide);
          surface.extraFlag = extraByte ? b.boolean() : false;
          surfaceIndex++;
       }))
      return false;
   if (badCode >= 0)
   {
      Con::printError("Invalid st coord encoding in Interior::readLMapTG");
      return false;
   }
   auto decodeIndex = [wide](RecordBytes &b, U32 &index) { index = b.wide(wide); };
   if (!readList(s, wide ? 4 : 1, Reader, "normal lightmap", normalLightmapOf, decodeIndex) ||
       !readList(s, wide ? 4 : 1, Reader, "alarm lightmap", alarmLightmapOf, decodeIndex) ||
       !readList(s, wide ? 11 : 8, Reader, "hidden surface", hiddenSurfaces,
                 [wide](RecordBytes &b, HiddenSurface &hidden) { decodeHidden(b, hidden, wide); }))
      return false;

   // Lightmaps: an unreadable PNG leaves an empty bitmap and reading goes on.
   U32 lightmapCount = 0;
   if (!readCount(s, 9, Reader, "lightmap", lightmapCount))
      return false;
   const bool directionPngs = V == 1 || V >= 12;
   lightmaps.resize(lightmapCount);
   lightDirectionMaps.resize(lightmapCount);
   keepLightmapBitmap.resize(lightmapCount);
   for (U32 i = 0; i < lightmapCount; i++)
      lightmaps[i] = lightDirectionMaps[i] = nullptr;
   for (U32 i = 0; i < lightmapCount; i++)
   {
      keepLightmapBitmap[i] = false;
      lightmaps[i] = new GBitmap;
      lightmaps[i]->readPNG(s);
      if (directionPngs)
      {
         lightDirectionMaps[i] = new GBitmap;
         lightDirectionMaps[i]->readPNG(s);
      }
      else
         lightDirectionMaps[i] = flatDirectionMap(*lightmaps[i]);
      U8 keep = 0;
      if (s.read(&keep))
         keepLightmapBitmap[i] = keep != 0;
      if (s.getStatus() != Stream::Ok)
         return false;
   }

   if (!readNumbers(s, Reader, "solid leaf surface", solidLeafSurfaceRefs) ||
       !readList(s, 16, Reader, "animated light", animatedLights, [](RecordBytes &b, AnimatedLight &light) {
          light.nameOffset = b.u32();
          light.firstKeyFrame = b.u32();
          light.keyFrameCount = b.u16();
          light.flags = b.u16();
          light.cycleTime = b.u32();
       }))
      return false;
   triggerableLightCount = 0;
   for (const AnimatedLight &light : animatedLights)
      if (!(light.flags & 1))
         triggerableLightCount++;
   if (!readList(s, 13, Reader, "light key frame", lightKeyFrames,
                 [](RecordBytes &b, LightKeyFrame &key) {
                    key.red = b.u8();
                    key.green = b.u8();
                    key.blue = b.u8();
                    key.keyTime = b.u32();
                    key.firstSurface = b.u32();
                    key.surfaceCount = b.u16();
                 }) ||
       !readList(s, 10, Reader, "key frame surface", keyFrameSurfaces, [](RecordBytes &b, KeyFrameSurface &entry) {
          entry.surfaceIndex = b.u32();
          entry.mapOffset = b.u32();
          entry.entryIndex = b.u16();
       }))
      return false;

   U32 intensityBytes = 0, ignored = 0;
   if (!readCount(s, 1, Reader, "intensity map byte", intensityBytes) || !s.read(&ignored))
      return false;
   intensityMaps.resize(intensityBytes);
   if (intensityBytes && !s.readBytes(intensityBytes, intensityMaps.address()))
      return false;
   if (!readBlock(s, Reader, "light name byte", lightNames))
      return false;

   U32 subObjectCount = 0;
   if (!readCount(s, 4, Reader, "sub-object", subObjectCount))
      return false;
   for (U32 i = 0; i < subObjectCount; i++)
   {
      InteriorSubObject *object = readSubObjectFromStream(s);
      subObjects.pushBack(object);
      // The body of an unknown kind cannot be stepped over.
      if (!object)
         return false;
   }

   const bool meshFlags = V >= 12;
   if (!readList(s, meshFlags ? 53 : 52, Reader, "convex hull", convexHulls,
                 [meshFlags](RecordBytes &b, ConvexHull &hull) { decodeHull(b, hull, meshFlags); }) ||
       !readBlock(s, Reader, "hull feature string byte", hullFeatureStrings) ||
       !readNumbers(s, Reader, "hull point", hullPoints) ||
       !readNumbers(s, Reader, "hull plane", hullPlaneRefs) ||
       !readNumbers(s, Reader, "hull feature offset", hullFeatureOffsets) ||
       !readNumbers(s, Reader, "hull surface", hullSurfaceRefs) ||
       !readNumbers(s, Reader, "poly plane", polyPlaneRefs) ||
       !readNumbers(s, Reader, "poly point", polyPointRefs) ||
       !readBlock(s, Reader, "poly string byte", polyStrings))
      return false;
   Vector<U8> gridBytes;
   if (!readElements(s, HullGridCells, 8, gridBytes))
      return false;
   RecordBytes grid(gridBytes.address());
   for (GridCell &cell : hullGrid)
   {
      cell.start = grid.u32();
      cell.count = grid.u32();
   }
   if (!readNumbers(s, Reader, "hull grid", hullGridRefs) || !s.read(&hullGridMode))
      return false;
   if (!s.readColorF(&normalAmbient) || !s.readColorF(&alarmAmbient))
      return false;

   if (V >= 10)
   {
      U32 meshCount = 0;
      if (!readCount(s, ConstructorSimpleMesh::SmallestFileBytes, Reader, "static mesh", meshCount))
         return false;
      for (U32 i = 0; i < meshCount; i++)
      {
         ConstructorSimpleMesh *mesh = new ConstructorSimpleMesh;
         staticMeshes.pushBack(mesh);
         if (!mesh->read(s))
            return false;
      }
   }
   if (V >= 11 &&
       (!readList(s, 12, Reader, "frame normal", frameNormals, [](RecordBytes &b, Point3F &p) { p = b.point(); }) ||
        !readList(s, 12, Reader, "tangent frame", tangentFrames,
                  [](RecordBytes &b, TangentFrame &frame) {
                     frame.tangent = b.s32();
                     frame.normal = b.s32();
                     frame.binormal = b.s32();
                  }) ||
        !readNumbers(s, Reader, "tangent frame ref", tangentFrameRefs)))
      return false;
   if (V < 10 && !mustBeZero(s))
      return false;
   if (V < 11 && (!mustBeZero(s) || !mustBeZero(s)))
      return false;

   U32 marker = 0;
   if (!s.read(&marker))
      return false;
   if (marker == 1 && (!s.read(&trailerValue) || !mustBeZero(s)))
      return false;
   if (s.getStatus() != Stream::Ok || !checkReferences())
      return false;

   buildZonePlaneRefs();
   computeSubtreeZones();
   assignSurfaceZones();
   return true;
}

bool Interior::readVehicleCollision(Stream &s)
{
   U32 version = 0;
   if (!readBlockVersion(s, version))
      return false;
   const char *const reader = "Interior::readVehicleCollision";
   if (!readList(s, 52, reader, "convex hull", vehicleConvexHulls,
                 [](RecordBytes &b, ConvexHull &hull) { decodeHull(b, hull, false); }) ||
       !readBlock(s, reader, "hull feature string byte", vehicleHullFeatureStrings) ||
       !readNumbers(s, reader, "hull point", vehicleHullPoints) ||
       !readNumbers(s, reader, "hull plane", vehicleHullPlaneRefs) ||
       !readNumbers(s, reader, "hull feature offset", vehicleHullFeatureOffsets) ||
       !readNumbers(s, reader, "hull surface", vehicleHullSurfaceRefs) ||
       !readNumbers(s, reader, "poly plane", vehiclePolyPlaneRefs) ||
       !readNumbers(s, reader, "poly point", vehiclePolyPointRefs) ||
       !readBlock(s, reader, "poly string byte", vehiclePolyStrings) ||
       !readList(s, 11, reader, "hidden surface", vehicleHiddenSurfaces,
                 [](RecordBytes &b, HiddenSurface &hidden) { decodeHidden(b, hidden, true); }) ||
       !readList(s, 12, reader, "vertex", vehicleVertices, decodeVertex) ||
       !readList(s, 16, reader, "plane", vehiclePlanes, [](RecordBytes &b, Plane3F &plane) { plane = b.plane(); }) ||
       !readNumbers(s, reader, "winding", vehicleWindings) ||
       !readList(s, 8, reader, "winding run", vehicleWindingRuns, decodeRun))
      return false;
   return s.getStatus() == Stream::Ok && checkVehicleReferences();
}
