// The test interior writer: turns a description of a building into the bytes
// of a ".dif" file (resource version 44, detail levels of versions 0 to 13).
//
// It is written from the file layout alone and shares no code with the
// engine's reader, so that the two check each other. Descriptions hold
// indices as they go into the file; the writer only lays out what is
// derived: the table of unique plane normals, the per-surface lightmap
// index lists, the light direction maps of versions 1 and 12-13 (flat
// 127, 127, 255), each version's field widths and optional lists, and the
// PNG images (RGB, one colour each) of lightmaps, previews and embedded
// mesh textures. A Breakage spoils the result on purpose (a count, a byte,
// the end of the file) for the reader's bad-input tests and fuzz seeds.
//
// File layout (all little-endian; list = U32 count then the elements):
//   U32 44, U8 preview flag [PNG], list of detail levels, list of sub-object
//   interiors, list of triggers, list of children, list of force fields,
//   list of spec nodes, U32 vehicle marker [vehicle block], U32 entity
//   marker [list of entities, U32 0].
// Detail level (V = version):
//   U32 V, detail, min pixels, box (6 F32), sphere (4 F32), U8 alarm,
//   U32 light states; normals (3 F32) and planes (U16 normal, F32 d);
//   vertices (3 F32); vertex flag bytes; texGens (8 F32); BSP nodes
//   (3 U16); solid leaves (U32, U16); material list (U8 1, U32 count,
//   texts); windings (U32); winding runs (2 U32); V>=12 edges (4 S32);
//   zones (U16 portal start, count, U32 surface start, U16 count, V>=12
//   U32 mesh start, count, U16 flags); zone surfaces (U16); V>=12 zone
//   meshes (U32); zone portals (U16); portals (U16 plane, U16 shape count,
//   U32 shape start, U16 front, back); surfaces (U32 winding start, count
//   W, U16 plane, U16 texture, U32 texGen, U8 flags, U32 outline mask, U16
//   lightmap code, F32 S offset, F32 T offset, U16 light count, U32 light
//   info, lightmap x, y, w, h W, [U8 extra V=1 or V>=12]); normal and alarm
//   lightmap indices (W); hidden surfaces (U32, U16, U8, W); lightmaps (PNG,
//   [PNG V=1 or V>=12], U8 keep); solid-leaf surfaces (U32); lights (U32,
//   U32, U16, U16, U32); key frames (3 U8, U32, U32, U16); key surfaces
//   (U32, U32, U16); U32 n, U32 0, n intensity bytes; U32 n, n name bytes;
//   sub-objects (U32 key, mirror body 5 U32/F32 and 3 F32); hulls (U32,
//   U16, 6 F32, U32, U16, 4 U32, [U8 V>=12]); feature strings (U8); hull
//   points (U32); hull planes (U16); feature offsets (U32); hull surfaces
//   (U32); poly planes (U16); poly points (U32); poly strings (U8); 256
//   grid cells (2 U32); grid refs (U16); U32 grid mode; 2 x 4 U8 ambient;
//   V>=10 meshes; V>=11 frame normals (3 F32), tangent frames (3 S32),
//   tangent refs (U32); V<10 U32 0; V<11 2 x U32 0; U32 trailer marker
//   [U32 value, U32 0].  W = U32 when V >= 13, else U8.
// Mesh: primitives (U8, 6 U32, 8 F32, 4 U32), indices (U16), vertices,
//   normals (3 F32), diffuse and lightmap coordinates (2 F32), U8 material
//   flag [shape material list of version 25], U32 texture count, per index
//   U8 present [PNG], U8 flag, U8 flag, 6 F32 bounds, 16 F32 transform,
//   3 F32 scale.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace difWriter
{
   struct Vec3
   {
      float x = 0, y = 0, z = 0;
   };

   struct Plane
   {
      float x = 0, y = 0, z = 0, d = 0;
   };

   // A one-colour RGB image, written as a PNG.
   struct Image
   {
      uint32_t width = 1, height = 1;
      uint8_t red = 255, green = 255, blue = 255;
   };

   struct Surface
   {
      uint32_t windingStart = 0, windingCount = 0;
      uint16_t planeRef = 0, texture = 0;
      uint32_t texGen = 0;
      uint8_t flags = 0;
      uint32_t outlineMask = 0xFFFFFFFFu;
      uint16_t lightmapCode = 0;
      float offsetS = 0, offsetT = 0;
      uint16_t lightCount = 0;
      uint32_t lightInfoStart = 0;
      uint32_t lightmapX = 0, lightmapY = 0, lightmapWidth = 1, lightmapHeight = 1;
      uint8_t extra = 0;
      uint32_t normalLightmap = 0, alarmLightmap = 0;
   };

   struct Hidden
   {
      uint32_t windingStart = 0;
      uint16_t planeRef = 0;
      uint8_t flags = 0;
      uint32_t windingCount = 0;
   };

   struct Zone
   {
      uint16_t portalStart = 0, portalCount = 0;
      uint32_t surfaceStart = 0;
      uint16_t surfaceCount = 0;
      uint32_t meshStart = 0, meshCount = 0;
      uint16_t flags = 0;
   };

   struct Portal
   {
      uint16_t planeRef = 0, shapeCount = 0;
      uint32_t shapeStart = 0;
      uint16_t frontZone = 0, backZone = 0;
   };

   struct Node
   {
      uint16_t planeRef = 0, front = 0, back = 0;
   };

   struct Leaf
   {
      uint32_t start = 0;
      uint16_t count = 0;
   };

   struct Run
   {
      uint32_t start = 0, count = 0;
   };

   struct Lightmap
   {
      Image image;
      uint8_t keep = 1;
   };

   struct Light
   {
      uint32_t nameOffset = 0, firstKeyFrame = 0;
      uint16_t keyFrameCount = 0, flags = 0;
      uint32_t cycleTime = 0;
   };

   struct KeyFrame
   {
      uint8_t red = 0, green = 0, blue = 0;
      uint32_t time = 0, firstSurface = 0;
      uint16_t surfaceCount = 0;
   };

   struct KeySurface
   {
      uint32_t surface = 0, mapOffset = 0xFFFFFFFFu;
      uint16_t entry = 0;
   };

   // Key 1 with a mirror body; any other key is written bare.
   struct SubObject
   {
      uint32_t key = 1;
      uint32_t detailLevel = 0, zone = 0;
      float opacity = 1;
      uint32_t surfaceCount = 1, surfaceStart = 0;
      Vec3 centroid;
   };

   struct Hull
   {
      uint32_t pointStart = 0;
      uint16_t pointCount = 0;
      float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
      uint32_t surfaceStart = 0;
      uint16_t surfaceCount = 0;
      uint32_t planeStart = 0, polyPlaneStart = 0, polyPointStart = 0, polyStringStart = 0;
      uint8_t meshFlag = 0;
   };

   struct Primitive
   {
      uint8_t translucent = 0;
      uint32_t wrapS = 0x2901, wrapT = 0x2901, material = 0, lightmap = 0, firstIndex = 0, indexCount = 0;
      Plane planeS, planeT;
      uint32_t lightmapX = 0, lightmapY = 0, lightmapWidth = 0, lightmapHeight = 0;
   };

   struct Mesh
   {
      std::vector<Primitive> primitives;
      std::vector<uint16_t> indices;
      std::vector<Vec3> vertices, normals;
      std::vector<std::pair<float, float>> diffuse, lightmapCoords;
      bool hasMaterials = false;
      std::vector<std::string> materials;
      // Embedded textures: one slot per index; absent ones are written
      // with a present flag of 0.
      std::vector<std::pair<bool, Image>> textures;
      uint8_t firstFlag = 0, secondFlag = 0;
      float bounds[6] = {-1, -1, -1, 1, 1, 1};
      float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      Vec3 scale{1, 1, 1};
   };

   // One detail level (also the vehicle collision block, of which only the
   // hull lists, hidden surfaces, vertices, planes, windings and runs count).
   struct Level
   {
      uint32_t version = 13;
      uint32_t detailLevel = 0, minPixels = 250;
      float box[6] = {-1, -1, -1, 1, 1, 1};
      float sphere[4] = {0, 0, 0, 2};
      uint8_t alarmCapable = 0;
      uint32_t lightStateEntries = 0;
      std::vector<Plane> planes;
      std::vector<Vec3> vertices;
      bool vertexFlagsGiven = false;
      std::vector<uint8_t> vertexFlags; // one 0 per vertex unless given
      std::vector<Plane> texGens;       // pairs: planeS, planeT
      std::vector<Node> nodes;
      std::vector<Leaf> leaves;
      std::vector<std::string> materials;
      std::vector<uint32_t> windings;
      std::vector<Run> runs;
      std::vector<std::vector<int32_t>> edges;
      std::vector<Zone> zones;
      std::vector<uint16_t> zoneSurfaces, zonePortals;
      std::vector<uint32_t> zoneMeshes;
      std::vector<Portal> portals;
      std::vector<Surface> surfaces;
      std::vector<Hidden> hidden;
      std::vector<Lightmap> lightmaps;
      std::vector<uint32_t> leafSurfaces;
      std::vector<Light> lights;
      std::vector<KeyFrame> keyFrames;
      std::vector<KeySurface> keySurfaces;
      std::vector<uint8_t> intensity;
      std::vector<uint8_t> lightNames;
      std::vector<SubObject> subObjects;
      std::vector<Hull> hulls;
      std::vector<uint8_t> featureStrings, polyStrings;
      std::vector<uint32_t> hullPoints, featureOffsets, hullSurfaces, polyPoints;
      std::vector<uint16_t> hullPlanes, polyPlanes;
      uint32_t grid[256][2] = {};
      std::vector<uint16_t> gridRefs;
      uint32_t gridMode = 0;
      uint8_t ambient[8] = {0, 0, 0, 255, 0, 0, 0, 255};
      std::vector<Mesh> meshes;
      std::vector<Vec3> frameNormals;
      std::vector<std::vector<int32_t>> tangentFrames;
      std::vector<uint32_t> tangentRefs;
      uint32_t endWords[3] = {0, 0, 0};
      bool trailer = false;
      uint32_t trailerValue = 0, trailerZero = 0;
   };

   struct Property
   {
      std::string name, value;
   };

   struct Trigger
   {
      std::string name, dataBlock;
      std::vector<Property> properties;
      std::vector<Vec3> points;
      std::vector<Plane> planes;
      std::vector<std::vector<uint32_t>> edges; // face0, face1, vertex0, vertex1
      Vec3 offset;
   };

   struct Waypoint
   {
      Vec3 position;
      float rotation[4] = {0, 0, 0, 1};
      uint32_t msToNext = 1000, smoothing = 0;
   };

   struct Child
   {
      std::string name, dataBlock;
      uint32_t subObject = 0;
      Vec3 offset;
      std::vector<Property> properties;
      std::vector<uint32_t> triggerIds;
      std::vector<Waypoint> waypoints;
      uint32_t totalTime = 0;
   };

   struct ForceFieldSurface
   {
      uint32_t windingStart = 0;
      uint8_t windingCount = 0;
      uint16_t planeRef = 0;
      uint8_t flags = 0;
      uint32_t outlineMask = 0xFFFFFFFFu;
   };

   struct ForceField
   {
      uint32_t version = 0;
      std::string name;
      std::vector<std::string> triggers;
      float box[6] = {-1, -1, -1, 1, 1, 1};
      float sphere[4] = {0, 0, 0, 2};
      std::vector<Plane> planes;
      std::vector<Vec3> points;
      std::vector<Node> nodes;
      std::vector<Leaf> leaves;
      std::vector<uint32_t> windings;
      std::vector<ForceFieldSurface> surfaces;
      std::vector<uint32_t> leafSurfaces;
      uint8_t color[4] = {255, 255, 255, 255};
   };

   struct SpecNode
   {
      std::string name;
      Vec3 position;
   };

   struct Entity
   {
      std::string dataBlock, gameClass;
      Vec3 position;
      std::vector<Property> properties;
   };

   // A box brush of the building's map-file form: its entity's class
   // ("worldspawn", "detail", "portal", "trigger", ...) and texture form.
   struct MapBrush
   {
      Vec3 min, max;
      std::string texture = "stone";
      bool axisForm = false;
      std::string entity = "worldspawn";
   };

   struct MapLight
   {
      Vec3 origin;
      std::vector<Property> properties;
   };

   struct MapTexture
   {
      std::string name;
      Image image;
   };

   struct Dif
   {
      uint32_t version = 44;
      bool preview = false;
      Image previewImage;
      std::vector<Level> levels;
      std::vector<Level> subInteriors;
      std::vector<Trigger> triggers;
      std::vector<Child> children;
      std::vector<ForceField> forceFields;
      std::vector<SpecNode> specNodes;
      // -1: 1 when a vehicle block is given, else 0.
      int64_t vehicleMarker = -1;
      bool hasVehicle = false;
      Level vehicle;
      // -1: 2 when there are entities, else 0.
      int64_t entityMarker = -1;
      std::vector<Entity> entities;
      // The map-file form (writeMap); the ".dif" form leaves it out.
      std::vector<Property> worldspawn;
      std::vector<MapBrush> brushes;
      std::vector<MapLight> lights;
      std::vector<std::string> patches; // one patchDef2 per texture name
      std::vector<MapTexture> mapTextures;
   };

   // Spoils a file on purpose.
   struct Breakage
   {
      // A named list's count written as the value. `level` is the detail
      // level's index for its lists; sub-object interiors are 1000 + i,
      // force fields 2000 and the vehicle block 3000; the resource's own
      // lists ("level", "trigger", "child", "specnode", "entity") are 0.
      // Names are the writer's list names ("vertex", "surface",
      // "lightmap", "hull", "zone", "mesh", "meshtexture", ...).
      struct Count
      {
         std::string list;
         uint32_t level = 0;
         uint32_t value = 0;
      };
      std::vector<Count> counts;
      // Bytes set after writing: (offset, value).
      std::vector<std::pair<uint32_t, uint8_t>> bytes;
      // Bytes dropped from the end.
      uint32_t truncate = 0;
   };

   std::vector<uint8_t> write(const Dif &dif, const Breakage &breakage = Breakage());
   // The building's brushes as ".map" text: a worldspawn with its
   // properties and the worldspawn brushes, a patchDef2 per patch, then one
   // entity per other brush class and per light. Classic faces are written
   // "TEX 0 0 0 1 1", axis faces "TEX [ S ] [ T ] 0 1 1" with the S and T
   // axes of the face's dominant plane.
   std::string writeMap(const Dif &dif);
   // The mirror body alone, as a sub-object stream holds it after its key.
   std::vector<uint8_t> writeMirrorBody(const SubObject &mirror);
   // A PNG of the image.
   std::vector<uint8_t> writePng(const Image &image);
}
