// The test shape writer: turns a description of a shape into the bytes of a
// ".dts" file of any version from 0 to 25 (0 to 18 in the old layout).
//
// It is written from the file layout alone and shares no code with the
// engine's shape reader, so that the two check each other. Descriptions hold
// indices as they go into the file; the writer only lays out what is
// derived: key arrays are gathered from the sequences in order and each
// sequence's base indices follow from them, guards are numbered, and versions
// below 22 get their node states and ground frames merged as those files keep
// them. A Breakage spoils one chosen thing on purpose (a guard, a count, a
// set of seven words, a name without its terminator) for the reader's
// bad-input tests.
//
// File layout (versions 19 to 25), all little-endian:
//   U32 version word: bits 0-7 version, bits 16-31 exporter version
//   U32 buffer size in words, U32 first word of the 16-bit stream,
//   U32 first word of the 8-bit stream, then the buffer
//   U32 sequence count, the sequence records, then the material list
// Buffer streams, in order (32 / 16 / 8 = stream; "guard" = one value in each):
//   32 counts: nodes, objects, decals, sub-shapes, IFL materials;
//      v22+: rotations, translations, uniform, aligned, arbitrary scales;
//      v<22: node states; v24+: ground frames; object states, decal states,
//      triggers, details, meshes; v<23: skins; names; smallest visible size
//      (S32) and detail (S32)
//   guard; 32 radius, tube radius, centre (3), bounds (6); guard
//   32 nodes (5 words) guard objects (6) guard decals (5) guard IFLs (5) guard
//   32 sub-shape first node, object, decal arrays; guard; counts; guard
//   16 default rotations (4 each); 32 default translations (3);
//   32 node translations (3); 16 node rotations (4); guard
//   v22+: 32 uniform (1), aligned (3), arbitrary factors (3); 16 arbitrary
//      rotations (4); guard
//   v24+: 32 ground translations (3); 16 ground rotations (4); guard
//   32 object states (3) guard decal states (1) guard triggers (2) guard
//      details (7) guard
//   meshes: 32 type word, then the mesh's data; guard
//   8 names, each zero-terminated; guard
//   v<23: 32 first skin per detail, skin count per detail; guard; skins
//      (skin data without a type word); guard
// Sequence record: name; v22+ flags; keyframe count; F32 duration; v<22 three
//   U8 booleans (blend, cyclic, third flag); priority; first ground frame;
//   ground frame count; v22+ bases (rotation, translation, scale, object
//   state, decal state); v<22 (node-state base, object state, decal state);
//   first trigger, trigger count; F32 tool begin; sets: rotation,
//   v22+ (translation, scale), decal, IFL, visibility, frame, material frame.
//   A set is U32 (unused), U32 word count, the words.
// Standard mesh: guard; 32 frames, material frames, parent; bounds (6),
//   centre (3), S32 radius; vertex count, 3n F32 (no parent); texture
//   coordinate count, 2m F32 (no parent); 3n F32 normals and, v22+, 8: n
//   encoded normals (no parent); primitive count p, 16: p (start, count),
//   32: p material words; index count, 16: indices; merge count, 16: merge
//   indices; 32 vertices per frame; flags; guard.
// Skin mesh (kind 1): standard data, then initial vertex count n, 3n vertices,
//   3n normals, v22+ 8: n encoded normals (all no parent); bone count, 16 F32
//   each (no parent); weight count, vertex indices, bone indices, weights (no
//   parent); node-index count, node indices (no parent); guard.
// Sorted mesh (kind 3): standard data, cluster count and 8 words each;
//   counted start clusters, first vertices, vertex counts, first texture
//   coordinates; always-write-depth word; guard.
// Decal mesh (kind 2): v<20 guard and 15 skipped words; primitive count, per
//   primitive 16 (start, count) then 32 material; index count, 16 indices;
//   v<20 3 skipped words and a guard; frame count, start primitives; v19+
//   texGenS and texGenT (4 F32 per frame each); material index; guard.
// Material list: U8 1, U32 count, names (U8 length, bytes); then per material
//   arrays: flags (v2+), reflectance, bump, detail maps (v5+), second maps
//   (v25), detail scales (v12+), reflection amounts (v21+).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shapeWriter
{
   struct Quat16
   {
      int16_t x = 0, y = 0, z = 0, w = 32767;
   };

   struct Point
   {
      float x = 0.0f, y = 0.0f, z = 0.0f;
   };

   struct Node
   {
      int32_t name = 0;
      int32_t parent = -1;
      Quat16 rotation;
      Point translation;
   };

   struct Object
   {
      int32_t name = 0;
      int32_t meshCount = 0;
      int32_t firstMesh = 0;
      int32_t node = -1;
   };

   struct Decal
   {
      int32_t name = 0;
      int32_t meshCount = 0;
      int32_t firstMesh = 0;
      int32_t object = 0;
   };

   struct IflMaterial
   {
      int32_t name = 0;
      int32_t materialSlot = 0;
   };

   struct SubShape
   {
      int32_t firstNode = 0, firstObject = 0, firstDecal = 0;
      int32_t nodeCount = 0, objectCount = 0, decalCount = 0;
   };

   struct ObjectState
   {
      float visibility = 1.0f;
      int32_t frame = 0;
      int32_t materialFrame = 0;
   };

   struct Detail
   {
      int32_t name = 0;
      int32_t subShape = 0;
      int32_t objectDetail = 0;
      float size = 0.0f;
      float error = 0.0f;
      float maxError = 0.0f;
      int32_t polyCount = 0;
   };

   struct Trigger
   {
      uint32_t state = 0;
      float position = 0.0f;
   };

   struct GroundFrame
   {
      Quat16 rotation;
      Point translation;
   };

   // Members are given in increasing order; each animated member holds
   // keyframeCount keys, member after member.
   struct Sequence
   {
      int32_t name = 0;
      uint32_t flags = 0;
      int32_t keyframeCount = 1;
      float duration = 1.0f;
      int32_t priority = 0;
      float toolBegin = 0.0f;

      std::vector<int32_t> rotationNodes, translationNodes, scaleNodes;
      std::vector<int32_t> visibilityObjects, frameObjects, materialFrameObjects;
      std::vector<int32_t> decals, ifls;

      std::vector<Quat16> rotations;
      std::vector<Point> translations;
      std::vector<float> uniformScales;
      std::vector<Point> alignedScales;
      std::vector<Quat16> arbitraryScaleRotations;
      std::vector<Point> arbitraryScaleFactors;
      std::vector<ObjectState> objectStates; // per member of the union of the three object sets
      std::vector<int32_t> decalStates;
      std::vector<GroundFrame> groundFrames;
      std::vector<Trigger> triggers;
   };

   struct Primitive
   {
      uint16_t start = 0;
      uint16_t count = 0;
      uint32_t material = 0;
   };

   struct Cluster
   {
      int32_t startPrimitive = 0, endPrimitive = 0;
      Point normal;
      float k = 0.0f;
      int32_t frontCluster = -1, backCluster = -1;
   };

   // One mesh slot. Kinds 0 standard, 1 skin, 2 decal, 3 sorted; any other
   // type writes only its type word. A mesh with a parent writes the counts of
   // its vertex, texture-coordinate and skin arrays but none of their data.
   struct Mesh
   {
      uint32_t type = 0;
      int32_t frameCount = 1;
      int32_t materialFrameCount = 1;
      int32_t parent = -1;
      float bounds[6] = {0, 0, 0, 0, 0, 0};
      Point center;
      int32_t radius = 0;
      std::vector<Point> verts;
      std::vector<float> texCoords; // pairs
      std::vector<Point> norms;
      std::vector<Primitive> primitives;
      std::vector<uint16_t> indices;
      std::vector<uint16_t> mergeIndices;
      int32_t vertsPerFrame = 0;
      uint32_t flags = 0;

      // Skin (kind 1).
      std::vector<Point> initialVerts;
      std::vector<Point> initialNorms;
      std::vector<float> initialTransforms; // 16 per bone
      std::vector<int32_t> vertexIndices, boneIndices;
      std::vector<float> weights;
      std::vector<int32_t> nodeIndices;

      // Sorted (kind 3).
      std::vector<Cluster> clusters;
      std::vector<int32_t> startCluster, firstVerts, numVerts, firstTVerts;
      uint32_t alwaysWriteDepth = 0;

      // Decal (kind 2): primitives and indices above, plus these.
      std::vector<int32_t> startPrimitive;
      std::vector<float> texGenS, texGenT; // 4 per frame
      int32_t materialIndex = 0;
   };

   struct Material
   {
      std::string name;
      uint32_t flags = 3;
      int32_t reflectanceMap = 0;
      int32_t bumpMap = -1;
      int32_t detailMap = -1;
      int32_t secondMap = -1;
      float detailScale = 1.0f;
      float reflectionAmount = 1.0f;
   };

   struct Shape
   {
      int32_t version = 25;
      int32_t exporterVersion = 0;

      std::vector<Node> nodes;
      std::vector<Object> objects;
      std::vector<Decal> decals;
      std::vector<IflMaterial> iflMaterials;
      std::vector<SubShape> subShapes;
      std::vector<ObjectState> objectStates; // the defaults, one per object
      std::vector<int32_t> decalStates;      // the defaults, one per decal
      std::vector<Detail> details;
      std::vector<Sequence> sequences;
      std::vector<Mesh> meshes;
      std::vector<std::string> names;
      std::vector<Material> materials;

      // Versions below 23: skins (kind 1 data) and the range of each detail.
      std::vector<Mesh> skins;
      std::vector<int32_t> detailFirstSkin, detailSkinCount;

      int32_t smallestVisibleSize = 0;
      int32_t smallestVisibleDetail = 0;
      float radius = 0.0f;
      float tubeRadius = 0.0f;
      Point center;
      float bounds[6] = {0, 0, 0, 0, 0, 0};
   };

   // The counts a Breakage can replace, in file order, plus the header words.
   enum class Count
   {
      Node, Object, Decal, SubShape, IflMaterial,
      NodeRotation, NodeTranslation, UniformScale, AlignedScale, ArbitraryScale,
      NodeState, GroundFrame, ObjectState, DecalState, Trigger, Detail, Mesh, Skin, Name,
      BufferSize, Start16, Start8, Sequence,
      Total
   };

   struct Breakage
   {
      // The guard of this number (from 0) holds wrong values in all three
      // streams; -1 for none.
      int32_t guard = -1;
      // Written in place of the real count where set.
      bool hasCount[int(Count::Total)] = {};
      int64_t count[int(Count::Total)] = {};
      // The rotation set of this sequence is written with seven words.
      int32_t sevenWordSet = -1;
      // The last name loses its terminator and every byte after it in the
      // 8-bit stream is made non-zero.
      bool unterminatedName = false;

      // One field of one sequence record written as this value.
      enum class SequenceField
      {
         None, Name, KeyframeCount, FirstGroundFrame, GroundFrameCount, BaseRotation, BaseObjectState,
         FirstTrigger, TriggerCount
      };
      int32_t sequence = 0;
      SequenceField sequenceField = SequenceField::None;
      uint32_t sequenceValue = 0;

      void setSequenceField(int32_t index, SequenceField field, uint32_t value)
      {
         sequence = index;
         sequenceField = field;
         sequenceValue = value;
      }

      void setCount(Count which, int64_t value)
      {
         hasCount[int(which)] = true;
         count[int(which)] = value;
      }
   };

   // Where one mesh slot (type word included) lies in each stream, in
   // values of the stream's width.
   struct MeshSpan
   {
      size_t start32 = 0, end32 = 0, start16 = 0, end16 = 0, start8 = 0, end8 = 0;
   };

   // The three streams as written (the 16- and 8-bit ones padded to whole
   // words).
   struct Buffer
   {
      std::vector<uint32_t> words;
      std::vector<uint16_t> halves;
      std::vector<uint8_t> bytes;
   };

   // The whole file; spans and buffer, when given, receive where each mesh
   // was written and the streams themselves.
   std::vector<uint8_t> write(const Shape &shape, const Breakage &breakage = Breakage(),
                              std::vector<MeshSpan> *spans = nullptr, Buffer *buffer = nullptr);

   // The layout of versions 0 to 18 (write calls it for those versions;
   // breakages do not apply to it).
   std::vector<uint8_t> writeOldShape(const Shape &shape);

   // A shape material list alone, in the layout of a shape file's version.
   std::vector<uint8_t> writeMaterialList(const std::vector<Material> &materials, int32_t version);

   // Index of the name, appended when absent (exact comparison).
   int32_t nameIndex(Shape &shape, const std::string &name);
}
