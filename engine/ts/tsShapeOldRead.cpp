// Reading ".dts" shape files of versions 0 to 18: their layout is translated
// into the three streams (32-, 16- and 8-bit) of the current layout, which
// the shape then assembles as it does a current file's, the old version
// still in force for every version rule of the assembly.
//
// Old shape file (after the version word), all little-endian U32 unless
// given; "count + elements" is a U32 count followed by that many:
//   radius, tube radius (F32), centre (3 F32), bounds (6 F32)
//   count + nodes: name, parent (below 17 then one unused byte)
//   count + objects: name, mesh count, first mesh, node
//   count + decals: name, mesh count, first mesh, object
//   count + IFL materials: name, material slot
//   count + sub-shape first nodes; U32 unused + first objects; U32 unused +
//      first decals
//   below 16: count + mesh indices (S32, negative: the slot has no mesh)
//   below 17: count + old keyframe records (3 x S32)
//   count + node states: 4 x S16 rotation, 3 x F32 translation (the nodes'
//      defaults first)
//   count + object states (3 words); count + decal states (1 word)
//   count + triggers (2 words); count + details: name, sub-shape, object
//      detail, size (F32)
//   count + sequences (the shape record of the version, name index first)
//   count + meshes: each a U32 type, then an old mesh
//   count + names: U32 length, then the characters
//   U32 material-list flag, then (when not 0) the material list
//   count + skins: old meshes of type 1 without a type word; when there are
//      skins, U32 unused and the first skin of each detail (S32 each)
// Old mesh (type 4: nothing follows): frame count, material-frame count;
//   count + vertices (3 F32); count + texture coordinates (2 F32); count +
//   normals (3 F32, as many as vertices); count + primitives (version 18:
//   S16 start, S16 count, U32 material; below: three U32, start and count's
//   low 16 bits); count + indices (18: S16; below: U32, low 16 bits);
//   vertices per frame, flags; then by type:
//   1 skin: counted initial vertices, initial normals (3 F32), bone
//     transforms (16 F32), vertex indices, bone indices, node indices,
//     weights (F32; as many as bone indices, and as vertex indices)
//   3 sorted: counted clusters (8 words), start clusters, first vertices,
//     vertex counts, first texture coordinates; U8 always-write-depth
//   2 decal (no vertices): counted start primitives; 17 and 18: 2 U32
//     unused; material index
//
// Every count is checked against the bytes left before anything is sized,
// and the stream must read to the end of what it promised: a short or
// damaged file is refused.
#include "ts/tsShape.h"

#include "console/console.h"
#include "core/stream.h"
#include "ts/tsMaterialList.h"

#include <cstring>

namespace
{
   // Room for count elements in a conversion buffer: it grows in steps of
   // at least 25000 elements and at least doubles, so a large file is copied
   // a few times rather than once per step.
   template <class T>
   void makeRoom(Vector<T> &buffer, U32 count)
   {
      if (count <= buffer.capacity())
         return;
      U32 next = count / 25000 * 25000 + 25000;
      if (next < 2 * buffer.capacity())
         next = 2 * buffer.capacity();
      buffer.reserve(next);
   }

   template <class T>
   void append(Vector<T> &buffer, T value)
   {
      makeRoom(buffer, buffer.size() + 1);
      buffer.pushBack(value);
   }

   // counts[i] = (firsts[i + 1], or total for the last) - firsts[i], for n
   // first indices at firstsAt; the counts go to countsAt.
   void countsByDifference(Vector<U32> &words, U32 firstsAt, U32 countsAt, U32 n, U32 total)
   {
      for (U32 i = 0; i < n; i++)
      {
         const S64 first = S32(words[firstsAt + i]);
         const S64 next = i + 1 < n ? S64(S32(words[firstsAt + i + 1])) : S64(total);
         words[countsAt + i] = U32(S32(next - first));
      }
   }

   // The three streams being written, straight into the caller's vectors;
   // the n-th guard holds n in each.
   struct Buffers
   {
      Buffers(Vector<U32> &w, Vector<U16> &h, Vector<U8> &b) : words(w), halves(h), bytes(b) {}

      Vector<U32> &words;
      Vector<U16> &halves;
      Vector<U8> &bytes;
      U32 guardCount = 0;

      void put32(U32 value) { append(words, value); }
      void put16(U16 value) { append(halves, value); }
      void put8(U8 value) { append(bytes, value); }
      void guard()
      {
         put32(guardCount);
         put16(U16(guardCount));
         put8(U8(guardCount));
         guardCount++;
      }
   };

   class OldReader
   {
   public:
      OldReader(Stream &stream, S32 version, Buffers &out) : mStream(stream), mVersion(version), mOut(out) {}

      bool ok() const { return mOk && mStream.getStatus() == Stream::Ok; }
      void fail() { mOk = false; }

      U32 word()
      {
         U32 value = 0;
         if (!mStream.read(&value))
            mOk = false;
         return value;
      }
      S32 s32() { return S32(word()); }
      U16 half()
      {
         U16 value = 0;
         if (!mStream.read(&value))
            mOk = false;
         return value;
      }
      U8 byte()
      {
         U8 value = 0;
         if (!mStream.read(&value))
            mOk = false;
         return value;
      }
      // A count of elements of at least elementBytes each that fit in
      // what is left; 0 (and failure) otherwise.
      U32 count(U32 elementBytes)
      {
         const U32 n = word();
         const U32 size = mStream.getSize(), position = mStream.getPosition();
         const U64 left = position < size ? size - position : 0;
         if (!mOk || U64(n) * elementBytes > left)
         {
            mOk = false;
            return 0;
         }
         return n;
      }
      // n words straight from the stream to the 32-bit buffer (callers
      // checked n against what is left).
      void copy32(U32 n)
      {
         if (!mOk || n == 0)
            return;
         const U32 at = mOut.words.size();
         makeRoom(mOut.words, at + n);
         mOut.words.resize(at + n);
         if (!mStream.readBytes(n * 4, mOut.words.address() + at))
            mOk = false;
      }

      void mesh(U32 type);

      Stream &mStream;
      S32 mVersion;
      Buffers &mOut;
      bool mOk = true;
   };

   void OldReader::mesh(U32 type)
   {
      if (type == 4)
         return;
      Buffers &out = mOut;
      out.guard();
      out.put32(word());   // frames
      out.put32(word());   // material frames
      out.put32(U32(-1));  // no parent
      for (int i = 0; i < 10; i++)
         out.put32(0);     // bounds, centre, radius: recomputed for old files

      const U32 vertices = count(12);
      if (type == 2 && vertices)
         fail();
      out.put32(vertices);
      copy32(vertices * 3);
      const U32 coords = count(8);
      if (type == 2 && coords)
         fail();
      out.put32(coords);
      copy32(coords * 2);
      const U32 normals = count(12);
      if (normals != vertices)
         fail();
      copy32(normals * 3);

      const bool short16 = mVersion >= 18;
      const U32 primitives = count(short16 ? 8 : 12);
      out.put32(primitives);
      Vector<U32> materials;
      for (U32 i = 0; i < primitives && mOk; i++)
      {
         if (short16)
         {
            out.put16(half());
            out.put16(half());
         }
         else
         {
            out.put16(U16(word()));
            out.put16(U16(word()));
         }
         materials.pushBack(word());
      }
      for (U32 material : materials)
         out.put32(material);
      const U32 indices = count(short16 ? 2 : 4);
      out.put32(indices);
      for (U32 i = 0; i < indices && mOk; i++)
         out.put16(short16 ? half() : U16(word()));
      out.put32(0);        // no merge indices
      out.put32(word());   // vertices per frame
      out.put32(word());   // flags
      out.guard();

      if (type == 1)
      {
         const U32 initial = count(12);
         out.put32(initial);
         copy32(initial * 3);
         const U32 initialNormals = count(12);
         if (initialNormals != initial)
            fail();
         copy32(initialNormals * 3);
         const U32 bones = count(64);
         out.put32(bones);
         copy32(bones * 16);
         const U32 vertexIndices = count(4);
         out.put32(vertexIndices);
         copy32(vertexIndices);
         const U32 boneIndices = count(4);
         if (boneIndices != vertexIndices)
            fail();
         copy32(boneIndices);
         const U32 weightsAt = out.words.size();
         for (U32 i = 0; i < boneIndices && mOk; i++)
            out.put32(0);
         const U32 nodeIndices = count(4);
         out.put32(nodeIndices);
         copy32(nodeIndices);
         const U32 weights = count(4);
         if (weights != boneIndices)
            fail();
         for (U32 i = 0; i < weights && mOk; i++)
            out.words[weightsAt + i] = word();
         out.guard();
      }
      else if (type == 3)
      {
         const U32 clusters = count(32);
         out.put32(clusters);
         copy32(clusters * 8);
         for (int list = 0; list < 4; list++)
         {
            const U32 n = count(4);
            out.put32(n);
            copy32(n);
         }
         out.put32(byte() ? 1 : 0);
         out.guard();
      }
      else if (type == 2)
      {
         const U32 starts = count(4);
         out.put32(starts);
         copy32(starts);
         if (mVersion >= 17)
         {
            word();
            word();
         }
         out.put32(word());   // material index
         out.guard();
      }
   }
}

bool TSShape::readOldShape(Stream &stream, Vector<U32> &words, Vector<U16> &halves, Vector<U8> &bytes)
{
   const S32 v = shapeReadVersion;
   words.clear();
   halves.clear();
   bytes.clear();
   Buffers out(words, halves, bytes);
   OldReader in(stream, v, out);
   enum
   {
      NodeCount, ObjectCount, DecalCount, SubShapeCount, IflCount, NodeStateCount, ObjectStateCount,
      DecalStateCount, TriggerCount, DetailCount, MeshCount, SkinCount, NameCount, SmallestSize, SmallestDetail,
      HeaderWords
   };
   for (U32 i = 0; i < HeaderWords; i++)
      out.put32(0);
   out.guard();
   in.copy32(11);
   out.guard();

   // Records, spread to the current sizes (unset words rebuilt by init).
   const U32 nodes = in.count(v < 17 ? 9 : 8);
   out.words[NodeCount] = nodes;
   for (U32 i = 0; i < nodes && in.ok(); i++)
   {
      in.copy32(2);
      if (v < 17)
         in.byte();
      for (int k = 0; k < 3; k++)
         out.put32(U32(-1));
   }
   out.guard();
   const U32 objects = in.count(16);
   out.words[ObjectCount] = objects;
   for (U32 i = 0; i < objects && in.ok(); i++)
   {
      in.copy32(4);
      out.put32(U32(-1));
      out.put32(U32(-1));
   }
   out.guard();
   const U32 decals = in.count(16);
   out.words[DecalCount] = decals;
   for (U32 i = 0; i < decals && in.ok(); i++)
   {
      in.copy32(4);
      out.put32(U32(-1));
   }
   out.guard();
   const U32 ifls = in.count(8);
   out.words[IflCount] = ifls;
   for (U32 i = 0; i < ifls && in.ok(); i++)
   {
      in.copy32(2);
      for (int k = 0; k < 3; k++)
         out.put32(0);
   }
   out.guard();

   // Sub-shapes: the firsts, then the counts by differences.
   const U32 subShapes = in.count(12);
   out.words[SubShapeCount] = subShapes;
   const U32 firstsAt = out.words.size();
   in.copy32(subShapes);
   in.word();
   in.copy32(subShapes);
   in.word();
   in.copy32(subShapes);
   out.guard();
   const U32 totals[3] = {nodes, objects, decals};
   for (U32 kind = 0; kind < 3 && in.ok(); kind++)
   {
      const U32 countsAt = out.words.size();
      for (U32 s = 0; s < subShapes; s++)
         out.put32(0);
      countsByDifference(out.words, firstsAt + kind * subShapes, countsAt, subShapes, totals[kind]);
   }
   out.guard();
   if (v < 16)
   {
      const U32 indices = in.count(4);
      out.put32(indices);
      in.copy32(indices);
   }
   Vector<OldKeyframe> oldKeyframes;
   if (v < 17)
   {
      const U32 records = in.count(12);
      for (U32 i = 0; i < records && in.ok(); i++)
         oldKeyframes.pushBack(OldKeyframe{in.s32(), in.s32(), in.s32()});
   }

   // Node states: rotations to 16, translations to 32, defaults first.
   const U32 states = in.count(20);
   out.words[NodeStateCount] = states;
   const U32 rotationsAt = out.halves.size(), translationsAt = out.words.size();
   {
      // States are read in blocks and split: rotations to 16, translations
      // to 32.
      const U32 Block = 4096;
      makeRoom(out.halves, out.halves.size() + states * 4);
      makeRoom(out.words, out.words.size() + states * 3);
      Vector<U8> chunk;
      for (U32 done = 0; done < states && in.ok(); done += Block)
      {
         const U32 n = states - done < Block ? states - done : Block;
         chunk.resize(n * 20);
         if (!stream.readBytes(n * 20, chunk.address()))
         {
            in.fail();
            break;
         }
         const U32 halvesAt = out.halves.size(), wordsAt = out.words.size();
         makeRoom(out.halves, halvesAt + n * 4);
         out.halves.resize(halvesAt + n * 4);
         makeRoom(out.words, wordsAt + n * 3);
         out.words.resize(wordsAt + n * 3);
         for (U32 i = 0; i < n; i++)
         {
            memcpy(out.halves.address() + halvesAt + i * 4, chunk.address() + i * 20, 8);
            memcpy(out.words.address() + wordsAt + i * 3, chunk.address() + i * 20 + 8, 12);
         }
      }
   }
   out.guard();
   const U32 objectStates = in.count(12);
   out.words[ObjectStateCount] = objectStates;
   const U32 objectStatesAt = out.words.size();
   in.copy32(objectStates * 3);
   out.guard();
   const U32 decalStates = in.count(4);
   U32 decalStatesAt = out.words.size();
   if (v < 14)
   {
      for (U32 i = 0; i < decals; i++)
         out.put32(U32(-1));
      decalStatesAt = out.words.size();
   }
   out.words[DecalStateCount] = decalStates + (v < 14 ? decals : 0);
   in.copy32(decalStates);
   out.guard();
   const U32 triggers = in.count(8);
   out.words[TriggerCount] = triggers;
   in.copy32(triggers * 2);
   out.guard();

   const U32 details = in.count(16);
   out.words[DetailCount] = details;
   for (U32 i = 0; i < details && in.ok(); i++)
   {
      in.copy32(3);
      const U32 sizeBits = in.word();
      out.put32(sizeBits);
      F32 size;
      memcpy(&size, &sizeBits, 4);
      const F32 minusOne = -1.0f;
      U32 minusOneBits;
      memcpy(&minusOneBits, &minusOne, 4);
      out.put32(minusOneBits);
      out.put32(minusOneBits);
      out.put32(0);
      if (size > -1.0f && size < 2147483647.0f && S32(size) >= 0)
      {
         out.words[SmallestSize] = U32(S32(size));
         out.words[SmallestDetail] = i;
      }
   }
   out.guard();

   // Sequences, read with the version's rules.
   const U32 sequenceCount = in.count(Sequence::smallestRecordBytes(v, true));
   Vector<S32> firstKeyframes;
   sequences.clear();
   for (U32 i = 0; i < sequenceCount && in.ok(); i++)
   {
      sequences.pushBack(Sequence());
      if (!sequences.last().read(stream, v, true, &firstKeyframes))
         in.fail();
   }

   const U32 meshes = in.count(4);
   out.words[MeshCount] = meshes;
   for (U32 i = 0; i < meshes && in.ok(); i++)
   {
      const U32 type = in.word();
      out.put32(type);
      in.mesh(type);
   }
   out.guard();
   const U32 names = in.count(4);
   out.words[NameCount] = names;
   for (U32 i = 0; i < names && in.ok(); i++)
   {
      const U32 length = in.count(1);
      if (length > 255)
         in.fail();
      for (U32 k = 0; k < length && in.ok(); k++)
      {
         const U8 c = in.byte();
         if (c == 0)
            in.fail();
         out.put8(c);
      }
      out.put8(0);
   }
   out.guard();

   delete materialList;
   materialList = nullptr;
   if (in.word() && in.ok())
   {
      materialList = new TSMaterialList;
      if (!materialList->read(stream))
         in.fail();
      else if (exporterVersion < 116)
         for (U32 i = 0; i < materialList->size(); i++)
         {
            const U32 flags = materialList->getFlags(i);
            if ((flags & 0x4) && !(flags & 0x3))
               materialList->setFlags(i, flags | 0x100);
         }
   }

   // Skins and their places per detail.
   const U32 skinPlacesAt = out.words.size();
   for (U32 i = 0; i < 2 * details; i++)
      out.put32(0);
   out.guard();
   const U32 skins = in.count(4);
   out.words[SkinCount] = skins;
   for (U32 i = 0; i < skins && in.ok(); i++)
      in.mesh(1);
   out.guard();
   if (skins && in.ok())
   {
      in.word();
      for (U32 d = 0; d < details; d++)
         out.words[skinPlacesAt + d] = in.word();
      countsByDifference(out.words, skinPlacesAt, skinPlacesAt + details, details, skins);
   }
   out.guard();

   if (!in.ok())
      return false;

   // Files below 17 keep keys keyframe by keyframe: re-laid item by item.
   if (v < 17)
   {
      const KeyArray rotations = {reinterpret_cast<U8 *>(out.halves.address() + rotationsAt), states, 8};
      const KeyArray translations = {reinterpret_cast<U8 *>(out.words.address() + translationsAt), states, 12};
      const KeyArray objectArray = {reinterpret_cast<U8 *>(out.words.address() + objectStatesAt), objectStates, 12};
      const KeyArray decalArray = {reinterpret_cast<U8 *>(out.words.address() + decalStatesAt), decalStates, 4};
      for (U32 i = 0; i < sequences.size(); i++)
      {
         const S32 first = i < firstKeyframes.size() ? firstKeyframes[i] : -1;
         if (first < 0 || U32(first) >= oldKeyframes.size() ||
             !relayoutOldSequence(sequences[i], oldKeyframes[U32(first)], rotations, translations, objectArray,
                                  decalArray))
            return false;
      }
   }
   return true;
}
