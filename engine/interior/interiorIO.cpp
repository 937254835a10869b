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
   const char *const Reader = "Interior::read";

   bool readPlane(Stream &s, Plane3F &plane)
   {
      return s.read(&plane.x) && s.read(&plane.y) && s.read(&plane.z) && s.read(&plane.d);
   }

   bool readBox(Stream &s, Box3F &box)
   {
      return s.readPoint3F(&box.min) && s.readPoint3F(&box.max);
   }

   // A count or size that is 32 bits wide from version 13 on, one byte before.
   bool readWide(Stream &s, U32 version, U32 &value)
   {
      if (version >= 13)
         return s.read(&value);
      U8 small = 0;
      const bool ok = s.read(&small);
      value = small;
      return ok;
   }

   bool readHull(Stream &s, Interior::ConvexHull &hull, bool withMeshFlag)
   {
      hull.queryStamp = 0;
      hull.meshFlag = false;
      bool ok = s.read(&hull.pointStart) && s.read(&hull.pointCount) && s.read(&hull.minX) && s.read(&hull.maxX) &&
                s.read(&hull.minY) && s.read(&hull.maxY) && s.read(&hull.minZ) && s.read(&hull.maxZ) &&
                s.read(&hull.surfaceStart) && s.read(&hull.surfaceCount) && s.read(&hull.planeStart) &&
                s.read(&hull.polyPlaneStart) && s.read(&hull.polyPointStart) && s.read(&hull.polyStringStart);
      if (ok && withMeshFlag)
         ok = s.read(&hull.meshFlag);
      return ok;
   }

   bool readHidden(Stream &s, Interior::HiddenSurface &hidden, U32 version)
   {
      return s.read(&hidden.windingStart) && s.read(&hidden.planeRef) && s.read(&hidden.flags) &&
             readWide(s, version, hidden.windingCount);
   }

   bool readVertex(Stream &s, Interior::InteriorVertex &vertex)
   {
      vertex.spare = 0.0f;
      return s.readPoint3F(&vertex.point);
   }

   bool readRun(Stream &s, Interior::WindingRun &run)
   {
      return s.read(&run.start) && s.read(&run.count);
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

bool Interior::readLMapTG(Stream &stream, Plane3F &planeS, Plane3F &planeT)
{
   U16 code = 0;
   F32 offsetS = 0.0f, offsetT = 0.0f;
   stream.read(&code);
   stream.read(&offsetS);
   stream.read(&offsetT);
   const U32 shiftS = (code >> 6) & 63, shiftT = code & 63, pair = code >> 13;
   planeS = Plane3F(0, 0, 0, offsetS);
   planeT = Plane3F(0, 0, 0, offsetT);
   static const U8 axes[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
   if (pair > 5)
   {
      Con::printError("Invalid st coord encoding in Interior::readLMapTG");
      return false;
   }
   F32 *s[3] = {&planeS.x, &planeS.y, &planeS.z};
   F32 *t[3] = {&planeT.x, &planeT.y, &planeT.z};
   *s[axes[pair][0]] = 1.0f / F32(1u << (shiftS % 32));
   *t[axes[pair][1]] = 1.0f / F32(1u << (shiftT % 32));
   return stream.getStatus() == Stream::Ok;
}

bool Interior::read(Stream &s)
{
   U32 version = 0;
   if (!s.read(&version))
      return false;
   if (version > MaxFileVersion)
   {
      Con::printError("Interior::read: incompatible file version found.");
      return false;
   }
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
   Vector<Point3F> normals;
   if (!readList(s, 12, Reader, "normal", normals, [&](Point3F &p) { return s.readPoint3F(&p); }))
      return false;
   bool normalsInRange = true;
   if (!readList(s, 6, Reader, "plane", planes, [&](Plane3F &plane) {
          U16 index = 0;
          F32 d = 0.0f;
          const bool ok = s.read(&index) && s.read(&d);
          if (index >= normals.size())
             normalsInRange = false;
          else
             plane.set(normals[index], d);
          return ok;
       }))
      return false;
   if (!normalsInRange)
   {
      Con::printError("Interior::read: a plane names a normal beyond the %u normals.", normals.size());
      return false;
   }

   if (!readList(s, 12, Reader, "vertex", vertices, [&](InteriorVertex &v) { return readVertex(s, v); }) ||
       !readBlock(s, Reader, "vertex flag", vertexFlags) ||
       !readList(s, 32, Reader, "texGen", texGens,
                 [&](TexGenPair &pair) { return readPlane(s, pair.planeS) && readPlane(s, pair.planeT); }) ||
       !readList(s, 6, Reader, "BSP node", bspNodes,
                 [&](BspNode &node) {
                    node.subtreeZone = 0;
                    return s.read(&node.planeRef) && s.read(&node.front) && s.read(&node.back);
                 }) ||
       !readList(s, 6, Reader, "solid leaf", solidLeaves,
                 [&](SolidLeaf &leaf) { return s.read(&leaf.surfaceStart) && s.read(&leaf.surfaceCount); }))
      return false;

   delete materialList;
   materialList = new MaterialList;
   if (!materialList->read(s))
   {
      Con::printError("Interior::read: the material list does not read.");
      return false;
   }

   if (!readNumbers(s, Reader, "winding", windings) ||
       !readList(s, 8, Reader, "winding run", windingRuns, [&](WindingRun &run) { return readRun(s, run); }))
      return false;
   if (V >= 12 &&
       !readList(s, 16, Reader, "edge", edges, [&](Edge &edge) {
          return s.read(&edge.value[0]) && s.read(&edge.value[1]) && s.read(&edge.value[2]) && s.read(&edge.value[3]);
       }))
      return false;
   if (!readList(s, V >= 12 ? 18 : 10, Reader, "zone", zones, [&](Zone &zone) {
          zone.planeStart = 0;
          zone.planeCount = 0;
          zone.staticMeshStart = zone.staticMeshCount = 0;
          zone.spare = 0;
          bool ok = s.read(&zone.portalStart) && s.read(&zone.portalCount) && s.read(&zone.surfaceStart) &&
                    s.read(&zone.surfaceCount);
          if (ok && V >= 12)
             ok = s.read(&zone.staticMeshStart) && s.read(&zone.staticMeshCount);
          return ok && s.read(&zone.flags);
       }))
      return false;
   if (!readNumbers(s, Reader, "zone surface", zoneSurfaceRefs) ||
       (V >= 12 && !readNumbers(s, Reader, "zone static mesh", zoneStaticMeshRefs)) ||
       !readNumbers(s, Reader, "zone portal", zonePortalRefs) ||
       !readList(s, 12, Reader, "portal", portals, [&](Portal &portal) {
          return s.read(&portal.planeRef) && s.read(&portal.shapeCount) && s.read(&portal.shapeStart) &&
                 s.read(&portal.frontZone) && s.read(&portal.backZone);
       }))
      return false;

   const bool extraByte = V == 1 || V >= 12;
   const U32 surfaceBytes = (wide ? 54 : 38) + (extraByte ? 1 : 0);
   U32 surfaceCount = 0;
   if (!readCount(s, surfaceBytes, Reader, "surface", surfaceCount))
      return false;
   surfaces.resize(surfaceCount);
   lightmapTexGens.resize(surfaceCount);
   for (U32 i = 0; i < surfaceCount; i++)
   {
      Surface &surface = surfaces[i];
      surface.extraFlag = false;
      if (!s.read(&surface.windingStart) || !readWide(s, V, surface.windingCount) || !s.read(&surface.planeRef) ||
          !s.read(&surface.textureIndex) || !s.read(&surface.texGenIndex) || !s.read(&surface.flags) ||
          !s.read(&surface.outlineMask))
         return false;
      // An invalid axis-pair code leaves the surface without lightmap planes.
      if (!readLMapTG(s, lightmapTexGens[i].planeS, lightmapTexGens[i].planeT))
         return false;
      if (!s.read(&surface.lightCount) || !s.read(&surface.lightInfoStart) || !readWide(s, V, surface.lightmapX) ||
          !readWide(s, V, surface.lightmapY) || !readWide(s, V, surface.lightmapWidth) ||
          !readWide(s, V, surface.lightmapHeight) || (extraByte && !s.read(&surface.extraFlag)))
         return false;
   }
   auto readIndex = [&](U32 &index) { return readWide(s, V, index); };
   if (!readList(s, wide ? 4 : 1, Reader, "normal lightmap", normalLightmapOf, readIndex) ||
       !readList(s, wide ? 4 : 1, Reader, "alarm lightmap", alarmLightmapOf, readIndex) ||
       !readList(s, wide ? 11 : 8, Reader, "hidden surface", hiddenSurfaces,
                 [&](HiddenSurface &hidden) { return readHidden(s, hidden, V); }))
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
       !readList(s, 16, Reader, "animated light", animatedLights, [&](AnimatedLight &light) {
          return s.read(&light.nameOffset) && s.read(&light.firstKeyFrame) && s.read(&light.keyFrameCount) &&
                 s.read(&light.flags) && s.read(&light.cycleTime);
       }))
      return false;
   triggerableLightCount = 0;
   for (const AnimatedLight &light : animatedLights)
      if (!(light.flags & 1))
         triggerableLightCount++;
   if (!readList(s, 13, Reader, "light key frame", lightKeyFrames, [&](LightKeyFrame &key) {
          return s.read(&key.red) && s.read(&key.green) && s.read(&key.blue) && s.read(&key.keyTime) &&
                 s.read(&key.firstSurface) && s.read(&key.surfaceCount);
       }) ||
       !readList(s, 10, Reader, "key frame surface", keyFrameSurfaces, [&](KeyFrameSurface &surface) {
          return s.read(&surface.surfaceIndex) && s.read(&surface.mapOffset) && s.read(&surface.entryIndex);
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

   if (!readList(s, V >= 12 ? 53 : 52, Reader, "convex hull", convexHulls,
                 [&](ConvexHull &hull) { return readHull(s, hull, V >= 12); }) ||
       !readBlock(s, Reader, "hull feature string byte", hullFeatureStrings) ||
       !readNumbers(s, Reader, "hull point", hullPoints) ||
       !readNumbers(s, Reader, "hull plane", hullPlaneRefs) ||
       !readNumbers(s, Reader, "hull feature offset", hullFeatureOffsets) ||
       !readNumbers(s, Reader, "hull surface", hullSurfaceRefs) ||
       !readNumbers(s, Reader, "poly plane", polyPlaneRefs) ||
       !readNumbers(s, Reader, "poly point", polyPointRefs) ||
       !readBlock(s, Reader, "poly string byte", polyStrings))
      return false;
   for (GridCell &cell : hullGrid)
      if (!s.read(&cell.start) || !s.read(&cell.count))
         return false;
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
       (!readList(s, 12, Reader, "frame normal", frameNormals, [&](Point3F &p) { return s.readPoint3F(&p); }) ||
        !readList(s, 12, Reader, "tangent frame", tangentFrames,
                  [&](TangentFrame &frame) {
                     return s.read(&frame.tangent) && s.read(&frame.normal) && s.read(&frame.binormal);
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
   if (!s.read(&version))
      return false;
   if (version > MaxFileVersion)
   {
      Con::printError("Interior::read: incompatible file version found.");
      return false;
   }
   const char *const reader = "Interior::readVehicleCollision";
   if (!readList(s, 52, reader, "convex hull", vehicleConvexHulls,
                 [&](ConvexHull &hull) { return readHull(s, hull, false); }) ||
       !readBlock(s, reader, "hull feature string byte", vehicleHullFeatureStrings) ||
       !readNumbers(s, reader, "hull point", vehicleHullPoints) ||
       !readNumbers(s, reader, "hull plane", vehicleHullPlaneRefs) ||
       !readNumbers(s, reader, "hull feature offset", vehicleHullFeatureOffsets) ||
       !readNumbers(s, reader, "hull surface", vehicleHullSurfaceRefs) ||
       !readNumbers(s, reader, "poly plane", vehiclePolyPlaneRefs) ||
       !readNumbers(s, reader, "poly point", vehiclePolyPointRefs) ||
       !readBlock(s, reader, "poly string byte", vehiclePolyStrings) ||
       !readList(s, 11, reader, "hidden surface", vehicleHiddenSurfaces,
                 [&](HiddenSurface &hidden) { return readHidden(s, hidden, 13); }) ||
       !readList(s, 12, reader, "vertex", vehicleVertices, [&](InteriorVertex &v) { return readVertex(s, v); }) ||
       !readList(s, 16, reader, "plane", vehiclePlanes, [&](Plane3F &plane) { return readPlane(s, plane); }) ||
       !readNumbers(s, reader, "winding", vehicleWindings) ||
       !readList(s, 8, reader, "winding run", vehicleWindingRuns, [&](WindingRun &run) { return readRun(s, run); }))
      return false;
   return s.getStatus() == Stream::Ok && checkVehicleReferences();
}
