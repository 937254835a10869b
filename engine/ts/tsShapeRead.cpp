// Reading ".dts" shape files of versions 19 to 25.
//
// File layout, all little-endian:
//   U32 version word: bits 0-7 the version, bits 16-31 the exporter version
//   U32 buffer size (words), U32 word where the 16-bit stream starts, U32 word
//   where the 8-bit stream starts; the buffer (three streams, below)
//   U32 sequence count, the sequence records (below), the material list
//
// The buffer's streams, in order (32 / 16 / 8 = stream; guard = one value
// taken from each of the three; the n-th guard holds n):
//   32 counts: nodes, objects, decals, sub-shapes, IFL materials;
//      v22+: rotations, translations, uniform, aligned, arbitrary scales;
//      v<22: node states (rotations = translations = states - nodes);
//      v24+: ground frames; object states, decal states, triggers, details,
//      meshes; v<23: skins; names; S32 smallest visible size; S32 smallest
//      visible detail                                               guard
//   32 radius, tube radius, centre (3), bounds (6: min, max)        guard
//   32 nodes (5 words)       guard   objects (6)    guard
//      decals (5)            guard   IFL materials (5)              guard
//   32 sub-shape first node, first object, first decal (one array each) guard
//      sub-shape node, object and decal counts                      guard
//   16 default rotations (4 each); 32 default translations (3 each);
//   32 node translations (3); 16 node rotations (4)                 guard
//   v22+: 32 uniform (1), aligned (3), arbitrary factors (3);
//         16 arbitrary rotations (4)                                guard
//   v24+: 32 ground translations (3); 16 ground rotations (4)       guard
//   32 object states (3) guard decal states (1) guard triggers (2) guard
//      details (7)                                                  guard
//   per mesh slot: 32 type word, then the mesh's data               guard
//   8 names, each zero-terminated                                   guard
//   v<23: 32 first skin and skin count of each detail; guard; skins; guard
//
// Sequence record (versions 19 to 25):
//   U32 name index; v22+ U32 flags; U32 keyframe count; F32 duration;
//   v<22 three U8 booleans (0x8 blend, 0x10 cyclic, 0x20 make path);
//   U32 priority; U32 first ground frame; U32 ground frame count;
//   v22+ U32 base rotation, translation, scale, object state, decal state;
//   v<22 U32 node-state base (rotation and translation), object state, decal
//   state; U32 first trigger; U32 trigger count; F32 tool begin; sets:
//   rotation, v22+ (translation, scale), decal, IFL, visibility, frame,
//   material frame. A set is U32 (unused), U32 word count (at most 6), words.
#include "ts/tsShape.h"

#include "console/console.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "platform/platformMemory.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeAlloc.h"

#include <cstring>
#include <initializer_list>

namespace
{
   const char *const BadShapeFile = "Error: bad shape file.";
   const char *const OldShapeVersion = "... Shape with old version.";

   const S32 OldestCurrentVersion = 19;

   bool readS32(Stream &stream, S32 *value)
   {
      U32 word;
      if (!stream.read(&word))
         return false;
      *value = S32(word);
      return true;
   }

   // Frees the file's buffer however reading ends.
   class ShapeBuffer
   {
   public:
      explicit ShapeBuffer(U32 bytes) : mBytes(static_cast<U8 *>(memoryAlloc(bytes ? bytes : 4, true))) {}
      ~ShapeBuffer() { memoryFree(mBytes); }
      U8 *get() const { return mBytes; }

   private:
      U8 *mBytes;
   };
}

U32 TSShape::Sequence::smallestRecordBytes(S32 version, bool withNameIndex)
{
   // The fixed words and bytes of the version plus every set with no words.
   const U32 words = (withNameIndex ? 1 : 0) + (version >= 22 ? 1 : 0) + (version >= 17 ? 1 : 2) + 1 + 3 +
                     (version >= 22 ? 5 : version >= 17 ? 3 : 0) + (version >= 9 ? 2 : 0) + (version >= 8 ? 1 : 0);
   const U32 sets = 4 + (version >= 22 ? 2 : 0) + (version < 17 ? 2 : 0) + (version >= 11 ? 1 : 0) + (version >= 6 ? 1 : 0);
   return words * 4 + (version < 22 ? 3 : 0) + sets * 8;
}

bool TSShape::Sequence::read(Stream &stream, S32 version, bool withNameIndex, Vector<S32> *firstKeyframes)
{
   bool ok = true;
   if (withNameIndex)
      ok = readS32(stream, &nameIndex);
   flags = 0;
   if (version >= 22)
      ok = ok && stream.read(&flags);
   if (version >= 17)
      ok = ok && readS32(stream, &keyframeCount);
   else
   {
      // Old records give a first and an end keyframe; the first goes to the
      // caller, which re-lays the keys.
      S32 first = 0, end = 0;
      ok = ok && readS32(stream, &first) && readS32(stream, &end);
      keyframeCount = S32(S64(end) - first);
      if (firstKeyframes)
         firstKeyframes->pushBack(first);
   }
   ok = ok && stream.read(&duration);
   if (version < 22)
   {
      U8 blend = 0, cyclic = 0, makePath = 0;
      ok = ok && stream.read(&blend) && stream.read(&cyclic) && stream.read(&makePath);
      flags |= (blend ? Blend : 0) | (cyclic ? Cyclic : 0) | (makePath ? MakePath : 0);
   }
   ok = ok && readS32(stream, &priority) && readS32(stream, &firstGroundFrame) && readS32(stream, &groundFrameCount);
   baseRotation = baseTranslation = baseScale = baseObjectState = baseDecalState = 0;
   if (version >= 22)
      ok = ok && readS32(stream, &baseRotation) && readS32(stream, &baseTranslation) &&
           readS32(stream, &baseScale) && readS32(stream, &baseObjectState) && readS32(stream, &baseDecalState);
   else if (version >= 17)
   {
      ok = ok && readS32(stream, &baseRotation) && readS32(stream, &baseObjectState) &&
           readS32(stream, &baseDecalState);
      baseTranslation = baseRotation;
   }
   firstTrigger = triggerCount = 0;
   if (version >= 9)
      ok = ok && readS32(stream, &firstTrigger) && readS32(stream, &triggerCount);
   toolBegin = 0.0f;
   if (version >= 8)
      ok = ok && stream.read(&toolBegin);

   TSNodeBitSet dropped;
   ok = ok && rotationSet.read(stream);
   if (version >= 22)
      ok = ok && translationSet.read(stream) && scaleSet.read(stream);
   else
   {
      translationSet = rotationSet;
      scaleSet.clearAll();
   }
   if (version < 17)
      ok = ok && dropped.read(stream);
   decalSet.clearAll();
   if (version >= 11)
      ok = ok && decalSet.read(stream);
   iflSet.clearAll();
   if (version >= 6)
      ok = ok && iflSet.read(stream);
   ok = ok && visibilitySet.read(stream) && frameSet.read(stream) && materialFrameSet.read(stream);
   if (version < 17)
      ok = ok && dropped.read(stream);

   dirtyFlags = 0;
   if (rotationSet.testAll() || translationSet.testAll() || scaleSet.testAll())
      dirtyFlags |= TransformDirty;
   if (visibilitySet.testAll())
      dirtyFlags |= VisDirty;
   if (frameSet.testAll())
      dirtyFlags |= FrameDirty;
   if (materialFrameSet.testAll())
      dirtyFlags |= MatFrameDirty;
   if (decalSet.testAll())
      dirtyFlags |= DecalDirty;
   if (iflSet.testAll())
      dirtyFlags |= IflDirty;
   return ok;
}

bool TSShape::read(Stream &stream)
{
   U32 versionWord = 0;
   if (!stream.read(&versionWord))
   {
      Con::printError("%s", BadShapeFile);
      return false;
   }
   exporterVersion = S32(versionWord) >> 16;
   const S32 version = S32(versionWord & 0xFF);
   shapeReadVersion = version;
   if (version > currentShapeVersion)
   {
      Con::printError("Error: attempt to load a version %i dts-shape, can currently only load version %i and before.",
                      version, currentShapeVersion);
      return false;
   }
   readVersion = version;
   if (version < OldestCurrentVersion)
   {
      Con::printNormal("%s", OldShapeVersion);
      Vector<U32> words32;
      Vector<U16> words16;
      Vector<U8> words8;
      if (!readOldShape(stream, words32, words16, words8))
      {
         Con::printError("%s", BadShapeFile);
         return false;
      }
      // The three streams are assembled where the translation left them.
      const U8 *const start32 = reinterpret_cast<const U8 *>(words32.address());
      const U8 *const start16 = reinterpret_cast<const U8 *>(words16.address());
      const U8 *const start8 = words8.address();
      return assembleStreams(start32, start32 + 4 * U64(words32.size()), start16, start16 + 2 * U64(words16.size()),
                             start8, start8 + words8.size());
   }

   U32 bufferWords = 0, start16 = 0, start8 = 0;
   const bool header = stream.read(&bufferWords) && stream.read(&start16) && stream.read(&start8);
   const U64 bytesLeft = U64(stream.getSize()) - stream.getPosition();
   if (!header || stream.getStatus() != Stream::Ok || U64(bufferWords) * 4 > bytesLeft || start16 > start8 ||
       start8 > bufferWords)
   {
      Con::printError("%s", BadShapeFile);
      return false;
   }

   ShapeBuffer buffer(bufferWords * 4);
   U8 *const words = buffer.get();
   U32 sequenceCount = 0;
   if (!stream.readBytes(bufferWords * 4, words) || !stream.read(&sequenceCount) ||
       U64(sequenceCount) * Sequence::smallestRecordBytes(version, true) > U64(stream.getSize()) - stream.getPosition())
   {
      Con::printError("%s", BadShapeFile);
      return false;
   }
   sequences.resize(sequenceCount);
   for (Sequence &sequence : sequences)
      if (!sequence.read(stream, version))
      {
         Con::printError("%s", BadShapeFile);
         return false;
      }
   // The material list ends the file; as in every reader of this format a
   // list that does not read is not an error here (meshes that name missing
   // materials are, below).
   delete materialList;
   materialList = new TSMaterialList;
   materialList->read(stream);

   U8 *const end32 = words + 4 * U64(start16);
   U8 *const end16 = words + 4 * U64(start8);
   return assembleStreams(words, end32, end32, end16, end16, words + 4 * U64(bufferWords));
}

bool TSShape::assembleStreams(const U8 *start32, const U8 *end32, const U8 *start16, const U8 *end16,
                              const U8 *start8, const U8 *end8)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   alloc.setRead(start32, end32, start16, end16, start8, end8, true);
   bool ok = assemble(false);
   if (ok)
   {
      const dsize_t counted = alloc.getByteCount();
      memoryBlock = alloc.allocateDestination();
      alloc.setRead(start32, end32, start16, end16, start8, end8, false);
      ok = assemble(true) && alloc.getByteCount() == counted && validate();
   }
   if (!ok)
   {
      Con::printError("%s", mRefusal ? mRefusal : BadShapeFile);
      return false;
   }
   if (initAfterRead)
      init();
   return true;
}

bool TSShape::assemble(bool secondPass)
{
   mRefusal = nullptr;
   return assembleCounts() && assembleRecords() && assembleKeys(secondPass) && assembleMeshes(secondPass) &&
          assembleNames();
}

bool TSShape::assembleCounts()
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const S32 version = shapeReadVersion;
   Counts &c = mCounts;
   c = Counts();
   c.nodes = alloc.readS32();
   c.objects = alloc.readS32();
   c.decals = alloc.readS32();
   c.subShapes = alloc.readS32();
   c.iflMaterials = alloc.readS32();
   if (version >= 22)
   {
      c.nodeRotations = alloc.readS32();
      c.nodeTranslations = alloc.readS32();
      c.uniformScales = alloc.readS32();
      c.alignedScales = alloc.readS32();
      c.arbitraryScales = alloc.readS32();
   }
   else
   {
      const S64 nodeStates = alloc.readS32();
      c.nodeRotations = c.nodeTranslations = nodeStates - c.nodes < 0 ? -1 : S32(nodeStates - c.nodes);
   }
   c.groundFrames = version >= 24 ? alloc.readS32() : 0;
   c.objectStates = alloc.readS32();
   c.decalStates = alloc.readS32();
   c.triggers = alloc.readS32();
   c.details = alloc.readS32();
   c.meshes = alloc.readS32();
   c.skins = version < 23 ? alloc.readS32() : 0;
   c.names = alloc.readS32();
   smallestVisibleSize = F32(alloc.readS32());
   smallestVisibleDetail = alloc.readS32();
   if (!alloc.checkGuards())
      return false;

   // Every count must fit the stream its data lies in, so that nothing is
   // sized beyond the file; sets index at most 192 of each member kind.
   for (S32 count : {c.nodes, c.objects, c.decals, c.iflMaterials})
      if (count < 0 || count > MaxSetMembers)
         return false;
   const S64 words32 = S64(c.nodes) * 8 + S64(c.objects) * 6 + S64(c.decals) * 5 + S64(c.iflMaterials) * 5 +
                       S64(c.subShapes) * 6 + S64(c.nodeTranslations) * 3 + S64(c.uniformScales) +
                       S64(c.alignedScales) * 3 + S64(c.arbitraryScales) * 3 + S64(c.groundFrames) * 3 +
                       S64(c.objectStates) * 3 + S64(c.decalStates) + S64(c.triggers) * 2 + S64(c.details) * 7 +
                       S64(c.meshes);
   const S64 values16 = S64(c.nodes) * 4 + S64(c.nodeRotations) * 4 + S64(c.arbitraryScales) * 4 +
                        S64(c.groundFrames) * 4;
   for (S32 count : {c.subShapes, c.nodeRotations, c.nodeTranslations, c.uniformScales, c.alignedScales,
                     c.arbitraryScales, c.groundFrames, c.objectStates, c.decalStates, c.triggers, c.details,
                     c.meshes, c.skins, c.names})
      if (count < 0)
         return false;
   if (!alloc.fits32(words32) || !alloc.fits16(values16) || !alloc.fits8(c.names))
      return false;
   // The first states of each object and decal are its defaults; the skin
   // conversion puts its new objects' defaults after them.
   if (c.objectStates < c.objects || c.decalStates < c.decals)
      return false;
   // Each skin takes at least its guards and counts (over 20 words); the
   // conversion's mesh slots are counts times details.
   if (c.skins > 0 && (!alloc.fits32(S64(c.skins) * 20) || S64(c.skins) * (c.details + 1) > (S64(1) << 24)))
      return false;
   return true;
}

bool TSShape::assembleRecords()
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const Counts c = mCounts;

   radius = alloc.readF32();
   tubeRadius = alloc.readF32();
   center.x = alloc.readF32();
   center.y = alloc.readF32();
   center.z = alloc.readF32();
   bounds.min.x = alloc.readF32();
   bounds.min.y = alloc.readF32();
   bounds.min.z = alloc.readF32();
   bounds.max.x = alloc.readF32();
   bounds.max.y = alloc.readF32();
   bounds.max.z = alloc.readF32();
   if (!alloc.checkGuards())
      return false;

   nodes.set(alloc.copyToBlock32(c.nodes * 5), U32(c.nodes));
   if (!alloc.checkGuards())
      return false;
   objects.set(alloc.copyToBlock32(c.objects * 6, true), U32(c.objects));
   alloc.reserveBlock32(c.skins * 6);
   if (!alloc.checkGuards())
      return false;
   decals.set(alloc.copyToBlock32(c.decals * 5, true), U32(c.decals));
   if (!alloc.checkGuards())
      return false;
   iflMaterials.set(alloc.copyToBlock32(c.iflMaterials * 5), U32(c.iflMaterials));
   if (!alloc.checkGuards())
      return false;

   const U32 subShapes = U32(c.subShapes);
   subShapeFirstNode.set(alloc.copyToBlock32(c.subShapes, true), subShapes);
   subShapeFirstObject.set(alloc.copyToBlock32(c.subShapes, true), subShapes);
   subShapeFirstDecal.set(alloc.copyToBlock32(c.subShapes, true), subShapes);
   if (!alloc.checkGuards())
      return false;
   subShapeNodeCount.set(alloc.copyToBlock32(c.subShapes), subShapes);
   subShapeObjectCount.set(alloc.copyToBlock32(c.subShapes), subShapes);
   subShapeDecalCount.set(alloc.copyToBlock32(c.subShapes), subShapes);
   if (!alloc.checkGuards())
      return false;
   subShapeFirstTranslucentObject.set(alloc.reserveBlock32(c.subShapes), subShapes);

   // Below version 16 a list says which mesh slots the file stores meshes
   // for; the slots are the list's entries.
   mOldMeshIndices.clear();
   if (shapeReadVersion < 16)
   {
      const S32 slots = alloc.readS32();
      if (slots < 0 || !alloc.fits32(slots))
         return false;
      for (S32 i = 0; i < slots; i++)
         mOldMeshIndices.pushBack(alloc.readS32());
      mCounts.meshes = slots;
   }
   return !alloc.failed();
}

bool TSShape::assembleKeys(bool secondPass)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const S32 version = shapeReadVersion;
   const Counts &c = mCounts;

   defaultRotations.set(alloc.copyToBlock16(c.nodes * 4), U32(c.nodes));
   alloc.alignBlock32();
   defaultTranslations.set(alloc.copyToBlock32(c.nodes * 3), U32(c.nodes));

   // The key vectors are filled in the second pass only (the first only
   // steps over them). Counts were checked against the streams, so the
   // vectors are bounded by the file.
   auto points = [secondPass](Vector<Point3F> &out, S32 count) {
      if (secondPass && gShapeAlloc.fits32(S64(count) * 3))
      {
         out.resize(U32(count));
         gShapeAlloc.copyToShape32(out.address(), S64(count) * 3);
      }
      else
         gShapeAlloc.skip32(S64(count) * 3);
   };
   auto rotations = [secondPass](Vector<Quat16> &out, S32 count) {
      if (secondPass && gShapeAlloc.fits16(S64(count) * 4))
      {
         out.resize(U32(count));
         gShapeAlloc.copyToShape16(out.address(), S64(count) * 4);
      }
      else
         gShapeAlloc.skip16(S64(count) * 4);
   };

   points(nodeTranslations, c.nodeTranslations);
   rotations(nodeRotations, c.nodeRotations);
   alloc.alignBlock32();
   if (!alloc.checkGuards())
      return false;

   if (version >= 22)
   {
      if (secondPass && alloc.fits32(c.uniformScales))
      {
         nodeUniformScales.resize(U32(c.uniformScales));
         alloc.copyToShape32(nodeUniformScales.address(), c.uniformScales);
      }
      else
         alloc.skip32(c.uniformScales);
      points(nodeAlignedScales, c.alignedScales);
      points(nodeArbitraryScaleFactors, c.arbitraryScales);
      rotations(nodeArbitraryScaleRotations, c.arbitraryScales);
      alloc.alignBlock32();
      if (!alloc.checkGuards())
         return false;
   }
   if (version >= 24)
   {
      points(groundTranslations, c.groundFrames);
      rotations(groundRotations, c.groundFrames);
      alloc.alignBlock32();
      if (!alloc.checkGuards())
         return false;
   }

   objectStates.set(alloc.copyToBlock32(c.objectStates * 3), U32(c.objectStates));
   alloc.reserveBlock32(c.skins * 3);
   if (!alloc.checkGuards())
      return false;
   decalStates.set(alloc.copyToBlock32(c.decalStates), U32(c.decalStates));
   if (!alloc.checkGuards())
      return false;
   if (secondPass && alloc.fits32(S64(c.triggers) * 2))
   {
      triggers.resize(U32(c.triggers));
      alloc.copyToShape32(triggers.address(), c.triggers * 2);
   }
   else
      alloc.skip32(c.triggers * 2);
   if (!alloc.checkGuards())
      return false;
   details.set(alloc.copyToBlock32(c.details * 7, true), U32(c.details));
   if (!alloc.checkGuards())
      return false;

   if (version < 22 && secondPass && !mergeOldGroundFrames())
      return false;
   return !alloc.failed();
}

bool TSShape::mergeOldGroundFrames()
{
   // Old files keep ground frames among the node states, and count node
   // states from the nodes' defaults.
   const S64 nodeCount = mCounts.nodes;
   groundRotations.clear();
   groundTranslations.clear();
   for (Sequence &sequence : sequences)
   {
      const S64 first = S64(sequence.firstGroundFrame) - nodeCount;
      const S64 count = sequence.groundFrameCount;
      if (count < 0 || (count > 0 && (first < 0 || first + count > S64(nodeRotations.size()))))
         return false;
      sequence.firstGroundFrame = S32(groundRotations.size());
      for (S64 i = 0; i < count; i++)
      {
         groundTranslations.pushBack(nodeTranslations[U32(first + i)]);
         groundRotations.pushBack(nodeRotations[U32(first + i)]);
      }
      sequence.baseRotation = S32(S64(sequence.baseRotation) - nodeCount);
      sequence.baseTranslation = S32(S64(sequence.baseTranslation) - nodeCount);
      sequence.baseScale = 0;
   }
   return true;
}

bool TSShape::assembleMeshes(bool secondPass)
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const Counts &c = mCounts;
   const U64 slots = U64(c.meshes) + U64(c.details > 0 ? c.details : 1) * U64(c.skins);
   meshes.set(alloc.reserveAligned(dsize_t(slots) * sizeof(TSMesh *), alignof(TSMesh *)), U32(c.meshes));
   if (secondPass && meshes.address)
      memSet(meshes.address, 0, dsize_t(slots) * sizeof(TSMesh *));

   // Earlier meshes' data, for later meshes that share it.
   TSMesh::smSlots.resize(U32(c.meshes + c.skins));
   for (TSMesh::SlotData &slot : TSMesh::smSlots)
      slot = TSMesh::SlotData();
   TSMesh::smUseTriangles = Con::getVariableBool("$pref::TS::UseTriangles", false);
   Vector<bool> dropped;
   markDroppedMeshes(dropped);

   for (S32 i = 0; i < c.meshes; i++)
   {
      TSMesh::smCurrentSlot = i;
      if (!mOldMeshIndices.empty() && mOldMeshIndices[U32(i)] < 0)
         continue;
      const U32 type = alloc.readU32();
      // A type outside the four kinds gives no mesh and reads nothing more.
      TSMesh *mesh = TSMesh::assembleMesh(type, dropped[U32(i)]);
      if (secondPass)
         meshes[U32(i)] = dropped[U32(i)] ? nullptr : mesh;
      if (alloc.failed())
         return false;
      if (mesh)
      {
         TSMesh::SlotData &slot = TSMesh::smSlots[U32(i)];
         slot.verts = mesh->verts;
         slot.norms = mesh->norms;
         slot.vertCount = mesh->vertCount;
         U32 coordCount = 0;
         mesh->getTexCoordSet(1, &slot.texCoords, &coordCount);
         slot.texCoordCount = S32(coordCount);
         slot.copied = !dropped[U32(i)];
      }
   }
   alloc.alignBlock32();
   return alloc.checkGuards();
}

S32 TSShape::firstLoadedDetail() const
{
   S32 skip = Con::getVariableInt("$pref::TS::skipLoadDLs", 0);
   if (smallestVisibleDetail < skip)
      skip = smallestVisibleDetail;
   return skip <= 0 || skip >= mCounts.details ? 0 : skip;
}

void TSShape::markDroppedMeshes(Vector<bool> &dropped) const
{
   // The finest "$pref::TS::skipLoadDLs" levels, down to the smallest
   // visible one: meshes of earlier sub-shapes, and the finer object
   // details of the level's own sub-shape. Ranges are not checked yet here,
   // so every index is bounded before use.
   const Counts &c = mCounts;
   dropped.resize(U32(c.meshes));
   for (U32 i = 0; i < dropped.size(); i++)
      dropped[i] = false;
   const S32 skip = firstLoadedDetail();
   if (skip == 0)
      return;
   const S32 keptSubShape = details[U32(skip)].subShape;
   const S32 keptDetail = details[U32(skip)].objectDetail;
   auto drop = [&](S32 firstMesh, S32 meshCount, S32 subShape) {
      for (S32 j = 0; j < meshCount; j++)
      {
         const S64 slot = S64(firstMesh) + j;
         if (slot >= 0 && slot < c.meshes && (subShape < keptSubShape || j < keptDetail))
            dropped[U32(slot)] = true;
      }
   };
   for (S32 s = 0; s < c.subShapes && s <= keptSubShape; s++)
   {
      const S64 firstObject = subShapeFirstObject[U32(s)];
      const S64 firstDecal = subShapeFirstDecal[U32(s)];
      // Counts are only usable after the copying pass: a sub-shape's objects
      // run to the next sub-shape's first (or the end).
      const S64 endObject = s + 1 < c.subShapes ? subShapeFirstObject[U32(s + 1)] : c.objects;
      const S64 endDecal = s + 1 < c.subShapes ? subShapeFirstDecal[U32(s + 1)] : c.decals;
      for (S64 o = firstObject < 0 ? 0 : firstObject; o < endObject && o < c.objects; o++)
         drop(objects[U32(o)].firstMesh, objects[U32(o)].meshCount, s);
      for (S64 d = firstDecal < 0 ? 0 : firstDecal; d < endDecal && d < c.decals; d++)
         drop(decals[U32(d)].firstMesh, decals[U32(d)].meshCount, s);
   }
}

bool TSShape::assembleNames()
{
   TSShapeAlloc &alloc = gShapeAlloc;
   const Counts &c = mCounts;
   names.clear();
   names.reserve(U32(c.names));
   for (S32 i = 0; i < c.names; i++)
   {
      const U8 *cursor = alloc.getCursor8();
      const void *zero = memchr(cursor, 0, dsize_t(alloc.getEnd8() - cursor));
      if (!zero)
         return false;
      const S32 length = S32(static_cast<const U8 *>(zero) - cursor);
      const char *text = reinterpret_cast<const char *>(cursor);
      if (StringTable)
      {
         names.pushBack(StringTable->insert(text));
         alloc.skip8(length + 1);
      }
      else
      {
         const char *copy = static_cast<const char *>(alloc.copyToBlock8(length + 1));
         names.pushBack(copy ? copy : "");
      }
   }
   alloc.alignBlock32();
   if (!alloc.checkGuards())
      return false;

   if (shapeReadVersion < 23)
   {
      // The skins' places per detail, then the skins themselves, in the
      // mesh slots after the meshes; the copying pass turns them into
      // objects.
      const U8 *firsts = alloc.skip32(c.details);
      const U8 *counts = alloc.skip32(c.details);
      if (!alloc.checkGuards())
         return false;
      Vector<S32> firstSkin, skinCount;
      for (S32 d = 0; d < c.details; d++)
      {
         S32 first, count;
         memcpy(&first, firsts + 4 * d, 4);
         memcpy(&count, counts + 4 * d, 4);
         firstSkin.pushBack(first);
         skinCount.pushBack(count);
      }
      const bool secondPass = alloc.getDestination() != nullptr;
      // Skins before the first skin of the first loaded detail are read
      // but not kept.
      const S32 loaded = firstLoadedDetail();
      const S64 keptFrom = loaded > 0 ? S64(firstSkin[U32(loaded)]) : 0;
      for (S32 i = 0; i < c.skins; i++)
      {
         TSMesh::smCurrentSlot = c.meshes + i;
         const bool drop = i < keptFrom;
         TSMesh *skin = TSMesh::assembleMesh(1, drop);
         if (alloc.failed() || !skin)
            return false;
         if (secondPass)
            meshes.address[c.meshes + i] = drop ? nullptr : skin;
         TSMesh::SlotData &slot = TSMesh::smSlots[U32(c.meshes + i)];
         slot.verts = skin->verts;
         slot.norms = skin->norms;
         slot.vertCount = skin->vertCount;
         U32 coordCount = 0;
         skin->getTexCoordSet(1, &slot.texCoords, &coordCount);
         slot.texCoordCount = S32(coordCount);
         slot.copied = !drop;
      }
      alloc.alignBlock32();
      if (!alloc.checkGuards())
         return false;
      if (secondPass && c.skins > 0)
         convertSkins(c.meshes, c.skins, firstSkin, skinCount);
   }

   alphaIn.set(alloc.reserveBlock32(c.details), U32(c.details));
   alphaOut.set(alloc.reserveBlock32(c.details), U32(c.details));
   objectVertexBufferOffsets.resize(objects.address ? objects.size() : U32(c.objects));
   for (S32 &offset : objectVertexBufferOffsets)
      offset = -1;
   isVersion23OrLater = shapeReadVersion >= 23;
   return !alloc.failed();
}

bool TSShape::validate() const
{
   const Counts &c = mCounts;
   const S64 nameCount = S64(names.size());
   auto named = [nameCount](S32 index) { return index >= 0 && index < nameCount; };
   auto range = [](S32 first, S32 count, S64 size) {
      return first >= 0 && count >= 0 && S64(first) + count <= size;
   };

   for (U32 i = 0; i < nodes.size(); i++)
      if (!named(nodes[i].nameIndex) || nodes[i].parentIndex < -1 || nodes[i].parentIndex >= S32(i))
         return false;
   for (U32 i = 0; i < objects.size(); i++)
   {
      const Object &object = objects[i];
      if (!named(object.nameIndex) || object.nodeIndex < -1 || object.nodeIndex >= c.nodes ||
          !range(object.firstMesh, object.meshCount, c.meshes))
         return false;
   }
   for (U32 i = 0; i < decals.size(); i++)
   {
      const Decal &decal = decals[i];
      if (!named(decal.nameIndex) || decal.objectIndex < -1 || decal.objectIndex >= c.objects ||
          !range(decal.firstMesh, decal.meshCount, c.meshes))
         return false;
   }
   const S64 materialCount = materialList ? S64(materialList->size()) : 0;
   for (U32 i = 0; i < iflMaterials.size(); i++)
      if (!named(iflMaterials[i].nameIndex) || iflMaterials[i].materialSlot < 0 ||
          iflMaterials[i].materialSlot >= materialCount)
         return false;
   for (U32 i = 0; i < meshes.size(); i++)
      if (const TSMesh *mesh = meshes[i])
         if (!mesh->fitsShape(c.nodes, materialCount))
            return false;
   for (U32 i = 0; i < U32(c.subShapes); i++)
      if (!range(subShapeFirstNode[i], subShapeNodeCount[i], c.nodes) ||
          !range(subShapeFirstObject[i], subShapeObjectCount[i], c.objects) ||
          !range(subShapeFirstDecal[i], subShapeDecalCount[i], c.decals))
         return false;
   for (U32 i = 0; i < details.size(); i++)
      if (!named(details[i].nameIndex) || details[i].subShape >= c.subShapes)
         return false;
   for (const Sequence &sequence : sequences)
      if (!validateSequence(sequence))
         return false;
   return true;
}

bool TSShape::validateSequence(const Sequence &sequence) const
{
   const Counts &c = mCounts;
   if (sequence.nameIndex < 0 || U32(sequence.nameIndex) >= names.size() || sequence.keyframeCount < 1)
      return false;

   // Keys of the k-th member of a set lie at base + k x keyframes + frame.
   const S64 frames = sequence.keyframeCount;
   auto keysFit = [frames](S32 base, S32 members, U32 size) {
      return members == 0 || (base >= 0 && S64(base) + S64(members) * frames <= S64(size));
   };
   const TSNodeBitSet &rotations = sequence.rotationSet;
   const TSNodeBitSet &translations = sequence.translationSet;
   const TSNodeBitSet &scales = sequence.scaleSet;
   if (rotations.end() > c.nodes || translations.end() > c.nodes || scales.end() > c.nodes)
      return false;
   if (!keysFit(sequence.baseRotation, rotations.count(), nodeRotations.size()) ||
       !keysFit(sequence.baseTranslation, translations.count(), nodeTranslations.size()))
      return false;
   const S32 scaled = scales.count();
   if (scaled)
   {
      if ((sequence.flags & Sequence::UniformScale) &&
          !keysFit(sequence.baseScale, scaled, nodeUniformScales.size()))
         return false;
      if ((sequence.flags & Sequence::AlignedScale) &&
          !keysFit(sequence.baseScale, scaled, nodeAlignedScales.size()))
         return false;
      if ((sequence.flags & Sequence::ArbitraryScale) &&
          !keysFit(sequence.baseScale, scaled, nodeArbitraryScaleFactors.size()))
         return false;
   }

   const TSNodeBitSet objectSet = sequence.objectSet();
   if (objectSet.end() > c.objects || !keysFit(sequence.baseObjectState, objectSet.count(), objectStates.size()))
      return false;
   if (sequence.decalSet.end() > c.decals ||
       !keysFit(sequence.baseDecalState, sequence.decalSet.count(), decalStates.size()))
      return false;
   if (sequence.iflSet.end() > c.iflMaterials)
      return false;

   auto rangeFits = [](S32 first, S32 count, U32 size) {
      return count >= 0 && (count == 0 || (first >= 0 && S64(first) + count <= S64(size)));
   };
   return rangeFits(sequence.firstTrigger, sequence.triggerCount, triggers.size()) &&
          rangeFits(sequence.firstGroundFrame, sequence.groundFrameCount, groundRotations.size());
}

void TSShape::convertSkins(S32 firstSlot, S32 skinCount, const Vector<S32> &detailFirstSkin,
                           const Vector<S32> &detailSkinCount)
{
   TSMesh **slots = meshes.address + firstSlot;
   S32 live = 0;
   for (S32 i = 0; i < skinCount; i++)
      live += slots[i] ? 1 : 0;
   const U32 oldObjects = objects.size();
   Vector<TSMesh *> list;
   S32 taken = 0;
   while (taken < live)
   {
      // One object: for each detail, the first skin left in its range.
      Object object = {0, 0, firstSlot + S32(list.size()), -1, -1, -1};
      const S32 before = taken;
      for (U32 d = 0; d < detailFirstSkin.size(); d++)
      {
         TSMesh *found = nullptr;
         const S64 first = detailFirstSkin[d], end = first + S64(detailSkinCount[d]);
         for (S64 j = first < 0 ? 0 : first; j < end && j < skinCount && !found; j++)
            if (slots[j])
            {
               found = slots[j];
               slots[j] = nullptr;
               taken++;
            }
         list.pushBack(found);
         object.meshCount++;
      }
      while (object.meshCount > 0 && !list.last())
      {
         list.popBack();
         object.meshCount--;
      }
      if (object.meshCount > 0)
      {
         objects.count++;
         objects[objects.count - 1] = object;
      }
      // A skin in no detail's range is never taken: stop rather than loop.
      if (taken == before)
         break;
   }
   // Skins no detail took are dropped (destroyed with the block).
   for (S32 i = 0; i < skinCount; i++)
      if (slots[i])
         slots[i]->~TSMesh();
   for (U32 i = 0; i < list.size(); i++)
      slots[i] = list[i];
   for (S32 i = S32(list.size()); i < skinCount; i++)
      slots[i] = nullptr;
   const U32 added = objects.size() - oldObjects;
   meshes.count = U32(firstSlot) + (list.size() > U32(skinCount) ? list.size() : U32(skinCount));
   if (subShapeObjectCount.size() == 1)
      subShapeObjectCount[0] += S32(added);

   // The new objects' default states go in after the old objects'.
   const U32 states = objectStates.size();
   objectStates.count += added;
   for (U32 i = states; i-- > oldObjects;)
      objectStates[i + added] = objectStates[i];
   for (U32 i = 0; i < added; i++)
      objectStates[oldObjects + i] = ObjectState{1.0f, 0, 0};
   for (Sequence &sequence : sequences)
      sequence.baseObjectState += S32(added);
   mCounts.objects = S32(objects.size());
   mCounts.objectStates = S32(objectStates.size());
   mCounts.meshes = S32(meshes.size());
}
