/*
 * Registers the loader of ".dts" streams and holds a shape's birth, death and small lookups. The
 * loader makes an empty shape, has read fill it and hands it on only when read succeeds, so the
 * destructor must also cope with one filled part of the way. Text is resolved in two steps:
 * findName turns it into an index in names, and the other finders turn that index into a node,
 * detail or sequence. The lookups are linear scans that change nothing in the shape.
 */
#include "ts/tsShape.h"

#include "console/console.h"
#include "core/resourceLoaders.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "ts/tsLastDetail.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

// These records are copied from the file as raw words, so an added field or padding would put
// everything read after them out of step.
static_assert(sizeof(TSShape::Node) == 5 * 4, "a node is five words in the file");
static_assert(sizeof(TSShape::Object) == 6 * 4, "an object is six words in the file");
static_assert(sizeof(TSShape::Decal) == 5 * 4, "a decal is five words in the file");
static_assert(sizeof(TSShape::IflMaterial) == 5 * 4, "an IFL material is five words in the file");
static_assert(sizeof(TSShape::ObjectState) == 3 * 4, "an object state is three words in the file");
static_assert(sizeof(TSShape::DecalState) == 4, "a decal state is one word in the file");
static_assert(sizeof(TSShape::Detail) == 7 * 4, "a detail is seven words in the file");
static_assert(sizeof(TSShape::Trigger) == 2 * 4, "a trigger is two words in the file");
static_assert(sizeof(Point3F) == 3 * 4, "a point is three words in the file");

const S32 TSShape::currentShapeVersion = 25;
S32 TSShape::shapeReadVersion = -1;
bool TSShape::initAfterRead = true;

static ResourceLoaderRegistration gShapeLoader(".dts", TSShape::createFromStream);

// The null block and the -1 handles mark what does not exist yet, so a shape can be deleted before
// anything was read into it.
TSShape::TSShape()
   : memoryBlock(nullptr),
     materialList(nullptr),
     radius(0.0f),
     tubeRadius(0.0f),
     center(0.0f, 0.0f, 0.0f),
     bounds(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f),
     exporterVersion(0),
     smallestVisibleSize(0.0f),
     smallestVisibleDetail(0),
     readVersion(-1),
     flags(0),
     constructorApplied(false),
     vertexBufferHandle(-1),
     vertexBufferCallbackKey(-1),
     isVersion23OrLater(false),
     hasMorphingMeshes(false),
     vertexBufferVertexCount(0),
     mCounts(),
     mRefusal(nullptr)
{
}

TSShape::~TSShape()
{
   releaseVertexBuffer();
   delete materialList;
   for (TSLastDetail *billboard : billboardDetails)
      delete billboard;
   billboardDetails.clear();
   freeDetailHulls();
   // Meshes live in the block: destroyed here, freed with it. A read that
   // failed before the copying pass reached them leaves no table.
   if (memoryBlock && meshes.address)
      for (U32 i = 0; i < meshes.size(); i++)
         if (meshes[i])
            meshes[i]->~TSMesh();
   // The mesh table lies in this block as well, so the block can go only after the loop above.
   memoryFree(memoryBlock);
}

ResourceInstance *TSShape::createFromStream(Stream &stream)
{
   TSShape *shape = new TSShape;
   if (!shape->read(stream))
   {
      // The half-read shape is still owned here; only a shape that loaded passes to the caller.
      delete shape;
      return nullptr;
   }
   return shape;
}

S32 TSShape::findName(const char *name) const
{
   for (U32 i = 0; i < names.size(); i++)
      if (strCompareNoCase(names[i], name) == 0)
         return S32(i);
   return -1;
}

const char *TSShape::getName(S32 index) const
{
   // The -1 of a failed findName must not come here: test it first.
   AssertFatal(index >= 0 && U32(index) < names.size(), "TSShape::getName - index out of range");
   return names[U32(index)];
}

S32 TSShape::findNode(S32 nameIndex) const
{
   for (U32 i = 0; i < nodes.size(); i++)
      if (nodes[i].nameIndex == nameIndex)
         return S32(i);
   return -1;
}

S32 TSShape::findDetail(S32 nameIndex) const
{
   for (U32 i = 0; i < details.size(); i++)
      if (details[i].nameIndex == nameIndex)
         return S32(i);
   return -1;
}

S32 TSShape::findSequence(S32 nameIndex) const
{
   for (U32 i = 0; i < sequences.size(); i++)
      if (sequences[i].nameIndex == nameIndex)
         return S32(i);
   return -1;
}

TSArbitraryScale &TSShape::getArbitraryScale(const Sequence &sequence, S32 keyframe, S32 k,
                                              TSArbitraryScale *out) const
{
   // Keys lie node by node, each node's keyframes together, and k counts scaled nodes, not shape
   // nodes. With baseScale 10 and 4 keyframes, k 2 and keyframe 3 give 10 + 8 + 3 = 21. A keyframe
   // of 4 would land in the next node's keys.
   const U32 index = U32(sequence.baseScale + k * sequence.keyframeCount + keyframe);
   nodeArbitraryScaleRotations[index].getQuatF(&out->rotation);
   out->factors = nodeArbitraryScaleFactors[index];
   return *out;
}
