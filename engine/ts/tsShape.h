// TSShape: one loaded 3D shape, shared read-only by every instance that draws
// or animates it.
//
// A shape is a hierarchy of nodes, objects hung on them with one mesh slot
// per object detail, decals, animated-texture (IFL) materials, sub-shapes,
// detail levels, sequences with their key arrays, triggers and names. Its
// fixed-size arrays (the "block arrays") all live in one allocation,
// memoryBlock, sized exactly by a counting pass over the file before a
// copying pass fills it; the key arrays are vectors. Reading checks every
// count, index and range against the file and its own arrays, so a shape
// that loads can be walked without further checks: parents are earlier
// nodes, each sequence's keys, triggers and ground frames lie inside their
// arrays, and names are interned strings.
#pragma once
#include "core/resManager.h"
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathPoint.h"
#include "platform/platformAssert.h"
#include "ts/tsNodeBitSet.h"
#include "ts/tsTransform.h"

class Stream;
class TSMesh;
class TSMaterialList;
class TSLastDetail;
class TSShapeInstance;

// A pointer and a count over storage the shape owns (in its block, or for
// records copied from the file, inside it).
template <class T>
struct TSBlockArray
{
   T *address = nullptr;
   U32 count = 0;

   U32 size() const { return count; }
   bool empty() const { return count == 0; }
   T &operator[](U32 index)
   {
      AssertFatal(index < count, "TSBlockArray - index out of range");
      return address[index];
   }
   const T &operator[](U32 index) const
   {
      AssertFatal(index < count, "TSBlockArray - index out of range");
      return address[index];
   }
   void set(void *storage, U32 elements)
   {
      address = static_cast<T *>(storage);
      count = elements;
   }
};

class TSShape : public ResourceInstance
{
public:
   // Records copied from the file as they stand: every field is 32 bits.
   struct Node
   {
      S32 nameIndex;
      S32 parentIndex;
      S32 firstObject;
      S32 firstChild;
      S32 nextSibling;
   };

   struct Object
   {
      S32 nameIndex;
      S32 meshCount;
      S32 firstMesh;
      S32 nodeIndex;
      S32 nextSibling;
      S32 firstDecal;
   };

   struct Decal
   {
      S32 nameIndex;
      S32 meshCount;
      S32 firstMesh;
      S32 objectIndex;
      S32 nextSibling;
   };

   struct IflMaterial
   {
      S32 nameIndex;
      S32 materialSlot;
      S32 firstFrame;
      S32 firstFrameTime;
      S32 frameCount;
   };

   struct ObjectState
   {
      F32 visibility;
      S32 frameIndex;
      S32 materialFrame;
   };

   struct DecalState
   {
      S32 frameIndex;
   };

   struct Detail
   {
      S32 nameIndex;
      S32 subShape;
      S32 objectDetail;
      F32 size;
      F32 error;
      F32 maxError;
      S32 polyCount;
   };

   struct Trigger
   {
      enum
      {
         StateMask = (1u << 30) - 1,
         InvertOnReverse = 1u << 30,
         StateOn = 1u << 31,
      };
      U32 state;
      F32 position;
   };

   struct Sequence
   {
      enum Flags
      {
         UniformScale = 0x1,
         AlignedScale = 0x2,
         ArbitraryScale = 0x4,
         Blend = 0x8,
         Cyclic = 0x10,
         MakePath = 0x20,
         AnyScale = UniformScale | AlignedScale | ArbitraryScale,
      };
      enum DirtyFlags
      {
         TransformDirty = 0x1,
         VisDirty = 0x2,
         FrameDirty = 0x4,
         MatFrameDirty = 0x8,
         DecalDirty = 0x10,
         IflDirty = 0x20,
      };

      S32 nameIndex = -1;
      S32 keyframeCount = 0;
      F32 duration = 0.0f;
      S32 baseRotation = 0;
      S32 baseTranslation = 0;
      S32 baseScale = 0;
      S32 baseObjectState = 0;
      S32 baseDecalState = 0;
      S32 firstGroundFrame = 0;
      S32 groundFrameCount = 0;
      S32 firstTrigger = 0;
      S32 triggerCount = 0;
      F32 toolBegin = 0.0f;
      TSNodeBitSet rotationSet;
      TSNodeBitSet translationSet;
      TSNodeBitSet scaleSet;
      TSNodeBitSet visibilitySet;
      TSNodeBitSet frameSet;
      TSNodeBitSet materialFrameSet;
      TSNodeBitSet decalSet;
      TSNodeBitSet iflSet;
      S32 priority = 0;
      U32 flags = 0;
      U32 dirtyFlags = 0;

      // Reads one record of the version (a sequence file's has no name
      // index); false when the stream runs out or a set is wider than 192
      // bits. Below version 17 the record's first keyframe is appended to
      // firstKeyframes.
      bool read(Stream &stream, S32 version, bool withNameIndex = true, Vector<S32> *firstKeyframes = nullptr);
      // The fewest bytes a record of the version takes.
      static U32 smallestRecordBytes(S32 version, bool withNameIndex);

      // The objects that have keyed states: one run of keyframes each, in
      // set order, from baseObjectState.
      TSNodeBitSet objectSet() const
      {
         TSNodeBitSet all = visibilitySet;
         all.overlap(frameSet);
         all.overlap(materialFrameSet);
         return all;
      }
   };

   // The convex hull of one collision detail level, made on demand.
   // Neighbourhood of vertex v (entries 16-bit, so that no count or index
   // wraps): V, V vertex indices, E, E pairs of positions in that vertex
   // list (smaller vertex index first), F, F groups of (face index, the
   // positions of its three vertices); V + 2E + 4F + 3 entries.
   // A hull is convex when every face's plane has all the vertices on one
   // side; then the vertex farthest along a direction is reached by
   // climbing from neighbourhood to neighbourhood.
   struct DetailHull
   {
      S32 vertexCount = 0;
      bool convex = false;
      /// The vertices farthest along +x, -x, +y, -y, +z and -z: where a
      /// climb starts when they are nearer the answer than its start.
      S32 extremes[6] = {0, 0, 0, 0, 0, 0};
      Vector<Point3F> vertices;
      Vector<Point3F> normals;
      Vector<U32> neighbourhoodStarts;
      Vector<U16> neighbourhoodData;

      const U16 *getNeighbourhood(S32 vertex) const { return &neighbourhoodData[neighbourhoodStarts[U32(vertex)]]; }
   };

   enum
   {
      // Nodes, objects, decals and IFL materials are indexed by 192-bit sets.
      MaxSetMembers = TSNodeBitSet::BitCount,
      // Set on flags: the most general scale kind, IFLs loaded, translucency.
      IflInit = 0x40,
      HasTranslucency = 0x80,
   };

   TSShape();
   ~TSShape() override;

   // The resource loader of ".dts" files: the shape, or null (and a console
   // error) when the stream does not hold one.
   static ResourceInstance *createFromStream(Stream &stream);

   bool read(Stream &stream);

   // First entry of names equal to the text without regard to case, or -1.
   S32 findName(const char *name) const;
   const char *getName(S32 index) const;
   // First node, detail or sequence whose nameIndex is the argument, or -1.
   S32 findNode(S32 nameIndex) const;
   S32 findDetail(S32 nameIndex) const;
   S32 findSequence(S32 nameIndex) const;

   // The set-up after reading: links, scale flags, fades, dropped detail
   // levels, polygon counts, vertex-buffer slots and translucency.
   void init();
   void findTranslucentObjects();
   // Bounds of the detail's meshes under the nodes' default transforms;
   // nothing for detail -1.
   void computeDetailBounds(S32 detail, Box3F &box);
   // One billboard (TSLastDetail) per detail whose sub-shape is negative,
   // snapshot from the instance, once per shape; a level whose parameters
   // give no equator steps is skipped with a console error.
   void setupBillboardDetails(TSShapeInstance *instance);
   // Null for detail -1; built on first use, then the same record.
   DetailHull *getDetailHull(S32 detail);

   // The animated-texture frames of every IFL material, from the ".ifl"
   // files beside the shape (directory/name); once per shape (flag 0x40).
   void loadIflMaterials(const char *directory);
   // One ".ifl" file's frames: a material and a cumulative end time each.
   void readIflFrames(Stream &stream, IflMaterial &ifl);

   // The arbitrary scale of keyframe of the k-th scaled node of a sequence.
   TSArbitraryScale &getArbitraryScale(const Sequence &sequence, S32 keyframe, S32 k, TSArbitraryScale *out) const;

   TSBlockArray<Node> nodes;
   TSBlockArray<Object> objects;
   TSBlockArray<Decal> decals;
   TSBlockArray<IflMaterial> iflMaterials;
   TSBlockArray<ObjectState> objectStates;
   TSBlockArray<DecalState> decalStates;
   TSBlockArray<S32> subShapeFirstNode;
   TSBlockArray<S32> subShapeFirstObject;
   TSBlockArray<S32> subShapeFirstDecal;
   TSBlockArray<S32> subShapeNodeCount;
   TSBlockArray<S32> subShapeObjectCount;
   TSBlockArray<S32> subShapeDecalCount;
   TSBlockArray<Detail> details;
   TSBlockArray<Quat16> defaultRotations;
   TSBlockArray<Point3F> defaultTranslations;
   TSBlockArray<S32> subShapeFirstTranslucentObject;
   TSBlockArray<TSMesh *> meshes;
   TSBlockArray<F32> alphaIn;
   TSBlockArray<F32> alphaOut;

   Vector<Sequence> sequences;
   Vector<Quat16> nodeRotations;
   Vector<Point3F> nodeTranslations;
   Vector<F32> nodeUniformScales;
   Vector<Point3F> nodeAlignedScales;
   Vector<Quat16> nodeArbitraryScaleRotations;
   Vector<Point3F> nodeArbitraryScaleFactors;
   Vector<Quat16> groundRotations;
   Vector<Point3F> groundTranslations;
   Vector<Trigger> triggers;
   Vector<F32> iflFrameTimes;
   Vector<TSLastDetail *> billboardDetails;
   Vector<DetailHull *> detailHulls;
   Vector<const char *> names;

   U8 *memoryBlock;
   TSMaterialList *materialList;

   F32 radius;
   F32 tubeRadius;
   Point3F center;
   Box3F bounds;
   S32 exporterVersion;
   F32 smallestVisibleSize;
   S32 smallestVisibleDetail;
   S32 readVersion;
   U32 flags;
   bool constructorApplied;
   S32 vertexBufferHandle;
   S32 vertexBufferCallbackKey;
   bool isVersion23OrLater;
   bool hasMorphingMeshes;
   Vector<S32> objectVertexBufferOffsets;
   // Per object: the first vertex of the last detail-merge refill of its
   // vertices in the vertex buffer (vertsPerFrame: none), so that the next
   // refill also restores what that one morphed.
   Vector<S32> objectVertexBufferMergeStarts;
   S32 vertexBufferVertexCount;

   // Appends the sequences of a sequence file (".dsq"), its nodes mapped
   // to this shape's by name; false (and the shape as it was) when the file
   // is newer, names a node the shape lacks, or does not read.
   bool importSequences(Stream &stream);
   // A U32 length and that many characters (at most 255), looked up in
   // names without regard to case; absent and add: appended. -1 for length
   // 0 or an absent name not added; -2 when the name does not read.
   S32 readSequenceName(Stream &stream, bool add);

   // A record of files below version 17: where one sequence's keyframes
   // begin in the node, object and decal states.
   struct OldKeyframe
   {
      S32 firstNodeState;
      S32 firstObjectState;
      S32 firstDecalState;
   };
   // Elements of one key array: address, count and element size in bytes.
   struct KeyArray
   {
      U8 *address;
      U32 count;
      U32 elementSize;
   };
   // Takes the sequence's bases from the old keyframe record and turns its
   // keys from keyframe-major to item-major; false when a block would lie
   // outside its array (nothing moved).
   static bool relayoutOldSequence(Sequence &sequence, const OldKeyframe &first, const KeyArray &rotations,
                                   const KeyArray &translations, const KeyArray &objectStates,
                                   const KeyArray &decalStates);
   // The keyframes x items elements from base, stored keyframe by keyframe,
   // rewritten item by item; false (nothing moved) outside the array.
   static bool transposeKeys(S32 base, S32 keyframes, S32 items, const KeyArray &array);

   // Loads the material list's textures (kind Mipped, clamped) from the
   // directory; true without a list, else whether every named one loaded.
   bool loadMaterialTextures(const char *directory);

   // The vertex buffer of the shape and its zombify listener go.
   void releaseVertexBuffer();

   // The newest version read; the version of the file being read (-1
   // before any), which mesh and material-list readers consult; whether
   // reading ends with set-up.
   static const S32 currentShapeVersion;
   static S32 shapeReadVersion;
   static bool initAfterRead;

   // Versions 0 to 18: the file after its version word translated into the
   // current layout's three streams, plus sequences and material list;
   // false when the file is short or damaged.
   bool readOldShape(Stream &stream, Vector<U32> &words, Vector<U16> &halves, Vector<U8> &bytes);

private:
   // Assembles the shape from its three streams (32-, 16- and 8-bit, each
   // from its start to its end); false with a console error.
   bool assembleStreams(const U8 *start32, const U8 *end32, const U8 *start16, const U8 *end16, const U8 *start8,
                        const U8 *end8);
   // One pass over the buffer's streams through gShapeAlloc (file order);
   // false when the data is out of step or out of range.
   bool assemble(bool secondPass);
   bool assembleCounts();
   bool assembleRecords();
   bool assembleKeys(bool secondPass);
   bool assembleMeshes(bool secondPass);
   bool assembleNames();
   // Files below version 23 keep skins apart: the skins in the mesh slots
   // from firstSlot become objects of one mesh per detail (a detail's mesh
   // the first skin left in its range), their default states after the
   // old objects'.
   void convertSkins(S32 firstSlot, S32 skinCount, const Vector<S32> &detailFirstSkin,
                     const Vector<S32> &detailSkinCount);
   // The first detail level read under "$pref::TS::skipLoadDLs" (0 when
   // nothing is dropped), and which mesh slots that leaves unloaded.
   S32 firstLoadedDetail() const;
   void markDroppedMeshes(Vector<bool> &dropped) const;
   bool mergeOldGroundFrames();
   // The mesh the object draws at an object detail; null where it has none.
   TSMesh *getObjectDetailMesh(const Object &object, S32 objectDetail) const;
   void buildDetailHull(S32 detail);
   void freeDetailHulls();
   // Every index and range of the read shape against its arrays.
   bool validate() const;
   bool validateSequence(const Sequence &sequence) const;

   TSShape(const TSShape &) = delete;
   TSShape &operator=(const TSShape &) = delete;

   // Counts of the file being read.
   struct Counts
   {
      S32 nodes, objects, decals, subShapes, iflMaterials;
      S32 nodeRotations, nodeTranslations, uniformScales, alignedScales, arbitraryScales;
      S32 groundFrames, objectStates, decalStates, triggers, details, meshes, skins, names;
   };
   Counts mCounts;
   // Below version 16: per mesh slot, whether the file stores a mesh there.
   Vector<S32> mOldMeshIndices;
   // Why the read failed, when not for bad data.
   const char *mRefusal;
};
