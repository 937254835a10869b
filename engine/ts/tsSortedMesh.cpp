/*
 * Draws a mesh as clusters of primitives in an order found anew for each draw, by walking from a
 * root cluster and choosing a successor by the side of the plane the eye is on. render takes the
 * eye from the GL modelview matrix, has clusterOrder fill the shared order list and draws from it.
 * assemble fails data that clustersFit finds out of range, so the walks index clusters without
 * bounds checks. They share one array of visited marks, so walks must not overlap.
 */
#include "ts/tsSortedMesh.h"

#include "platform/platformGL.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeAlloc.h"
#include "ts/tsShapeRenderState.h"

namespace
{
   // Clusters seen by the walk in progress, and the last walk's order.
   Vector<U8> sVisited;
   Vector<S32> sOrder;

   void clearVisited(S32 count)
   {
      sVisited.resize(U32(count));
      for (U32 i = 0; i < sVisited.size(); i++)
         sVisited[i] = 0;
   }

   // Whether a cluster index is a cluster or the end (-1).
   bool successor(S32 index, S32 count) { return index >= -1 && index < count; }
}

// assemble casts raw buffer words to Cluster and disassemble copies them back, so the fields must
// keep their order without padding: 2 + 3 + 1 + 2 words.
static_assert(sizeof(TSSortedMesh::Cluster) == 8 * 4, "a cluster is eight words in the file");

TSSortedMesh::TSSortedMesh()
   : clusters(nullptr),
     clusterCount(0),
     startCluster(nullptr),
     startClusterCount(0),
     firstVerts(nullptr),
     firstVertCount(0),
     numVerts(nullptr),
     numVertCount(0),
     firstTVerts(nullptr),
     firstTVertCount(0),
     alwaysWriteDepth(false)
{
   meshType = SortedMeshType;
}

S32 TSSortedMesh::nextCluster(const Cluster &c, const Point3F &eye) const
{
   // The test is strict, so an eye exactly on the plane goes to the back. With normal (0, 0, 1)
   // and k 2, an eye at z 5 takes the front, one at z 2 the back.
   if (c.frontCluster != c.backCluster && c.k < mathDot(c.normal, eye))
      return c.frontCluster;
   return c.backCluster;
}

void TSSortedMesh::clusterOrder(S32 frame, const Point3F &eye, Vector<S32> &order) const
{
   order.clear();
   if (frame < 0 || frame >= startClusterCount)
      return;
   clearVisited(clusterCount);
   // The sign is tested before the mark is read, because -1 as U32 would index far outside the
   // array. A root of -1 gives an empty order.
   for (S32 c = startCluster[frame]; c >= 0 && !sVisited[U32(c)]; c = nextCluster(clusters[c], eye))
   {
      sVisited[U32(c)] = 1;
      order.pushBack(c);
   }
}

S32 TSSortedMesh::getPolyCount()
{
   S32 count = 0;
   if (clusterCount <= 0)
      return 0;
   clearVisited(clusterCount);
   for (S32 c = 0; c >= 0 && !sVisited[U32(c)]; c = clusters[c].frontCluster)
   {
      sVisited[U32(c)] = 1;
      // A strip of n indices makes n - 2 triangles, so 5 indices count as 3. This relies on
      // assemble keeping strips.
      for (S32 p = clusters[c].startPrimitive; p < clusters[c].endPrimitive; p++)
         count += S32(primitives[p].elementCount) - 2;
   }
   return count;
}

void TSSortedMesh::render(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   if (frame < 0 || frame >= startClusterCount || frame >= firstVertCount || frame >= numVertCount ||
       materialFrame < 0)
      return;
   // Material frame 0 takes the frame's own texture coordinates.
   const S32 coordFrame = materialFrame ? materialFrame : frame;
   const Point2F *setOne = nullptr;
   U32 setOneCount = 0;
   getTexCoordSet(1, &setOne, &setOneCount);
   const S32 first = firstVerts[frame];
   const S32 count = numVerts[frame];
   // Load checks only where each run of coordinates starts; whether it is long enough depends on
   // the frame's vertex count and is tested here.
   if (coordFrame >= firstTVertCount || !verts || !norms || !setOne ||
       S64(firstTVerts[coordFrame]) + count > S64(setOneCount))
      return;
   const Point2F *coords = setOne + firstTVerts[coordFrame];
   // The second set falls back to the first when it is absent or too short for this frame.
   const Point2F *second = coords;
   const Point2F *setTwo = nullptr;
   U32 setTwoCount = 0;
   if (getTexCoordSet(2, &setTwo, &setTwoCount) && S64(firstTVerts[coordFrame]) + count <= S64(setTwoCount))
      second = setTwo + firstTVerts[coordFrame];

   const bool billboard = (meshType & Billboard) != 0;
   if (billboard)
   {
      glPushMatrix();
      applyBillboard();
   }
   // The eye in mesh space: the translation of the inverse modelview (GL's
   // column-major matrix turned into a row-major one).
   GLfloat gl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   // Read after the billboard turn, so the eye is in the space being drawn.
   glGetFloatv(GL_MODELVIEW_MATRIX, gl);
   MatrixF modelview;
   for (S32 row = 0; row < 4; row++)
      for (S32 column = 0; column < 4; column++)
         modelview(row, column) = gl[column * 4 + row];
   modelview.fullInverse();
   clusterOrder(frame, modelview.getPosition(), sOrder);

   glEnable(GL_NORMALIZE);
   // The arrays start at the frame's first vertex and indices count from there: with a first
   // vertex of 100, index 3 reads vertex 103.
   bindArrays(verts + first, norms + first, coords, second);
   lockArrays(count);
   if (alwaysWriteDepth)
      glDepthMask(1);
   for (S32 c : sOrder)
      drawPrimitives(clusters[c].startPrimitive, clusters[c].endPrimitive, materials, alwaysWriteDepth);
   unlockArrays();
   // Depth writes were forced on above and go off again only if the current material flags say
   // translucent.
   if (alwaysWriteDepth && (gShapeRenderState.currentMaterialFlags & TSMaterialList::Translucent))
      glDepthMask(0);
   glDisable(GL_NORMALIZE);
   if (billboard)
      glPopMatrix();
}

// Sorted meshes take no part in collision: no polygons, no ray hits and no convex planes.
bool TSSortedMesh::buildPolyList(S32, AbstractPolyList *, U32 &) { return false; }

bool TSSortedMesh::castRay(S32, const Point3F &, const Point3F &, RayHit *) { return false; }

bool TSSortedMesh::buildConvexPlanes() { return false; }

void TSSortedMesh::assemble(bool dropped)
{
   // The flag is shared, so it is put back before the failure test can return; otherwise a failed
   // load would leave it off for later meshes.
   const bool triangles = smUseTriangles;
   smUseTriangles = false;
   assembleStandard(dropped, true);
   smUseTriangles = triangles;
   TSShapeAlloc &alloc = gShapeAlloc;
   if (alloc.failed())
      return;

   // Reads a count, then its array. The product is taken in 64 bits, since 300 million clusters
   // times 8 words would overflow 32. A bad count becomes 0, so no loop follows the null pointer.
   auto list = [&](S32 &count, S32 words) -> const void * {
      count = alloc.readS32();
      if (count < 0 || !alloc.fits32(S64(count) * words))
      {
         alloc.fail();
         count = 0;
         return nullptr;
      }
      return ownOrParentData(count, words, dropped, true, nullptr, false);
   };
   clusters = static_cast<const Cluster *>(list(clusterCount, 8));
   startCluster = static_cast<const S32 *>(list(startClusterCount, 1));
   firstVerts = static_cast<const S32 *>(list(firstVertCount, 1));
   numVerts = static_cast<const S32 *>(list(numVertCount, 1));
   firstTVerts = static_cast<const S32 *>(list(firstTVertCount, 1));
   alwaysWriteDepth = alloc.readU32() != 0;
   if (alloc.failed() || !alloc.checkGuards() || !clustersFit())
      alloc.fail();
}

bool TSSortedMesh::clustersFit() const
{
   for (S32 c = 0; c < clusterCount; c++)
   {
      const Cluster &cluster = clusters[c];
      if (cluster.startPrimitive < 0 || cluster.startPrimitive > cluster.endPrimitive ||
          cluster.endPrimitive > primitiveCount || !successor(cluster.frontCluster, clusterCount) ||
          !successor(cluster.backCluster, clusterCount))
         return false;
   }
   for (S32 f = 0; f < startClusterCount; f++)
      if (!successor(startCluster[f], clusterCount))
         return false;
   const S32 frames = firstVertCount < numVertCount ? firstVertCount : numVertCount;
   for (S32 f = 0; f < frames; f++)
      if (firstVerts[f] < 0 || numVerts[f] < 0 || S64(firstVerts[f]) + numVerts[f] > vertCount)
         return false;
   const Point2F *coords = nullptr;
   U32 coordCount = 0;
   getTexCoordSet(1, &coords, &coordCount);
   for (S32 m = 0; m < firstTVertCount; m++)
      if (firstTVerts[m] < 0 || S64(firstTVerts[m]) > S64(coordCount))
         return false;

   // Every index a drawn frame can reach, along either successor, inside the
   // frame's vertices (once the primitives are in place: not while counting,
   // nor for a dropped mesh, which is never drawn).
   if (!primitives || !indices)
      return true;
   Vector<S32> pending;
   for (S32 f = 0; f < frames && f < startClusterCount; f++)
   {
      // Marks are cleared for each frame, since a cluster shared by two frames must fit both:
      // index 11 fits a frame of 12 vertices but not one of 10.
      clearVisited(clusterCount);
      pending.clear();
      if (startCluster[f] >= 0)
         pending.pushBack(startCluster[f]);
      while (!pending.empty())
      {
         const S32 c = pending.last();
         pending.popBack();
         if (sVisited[U32(c)])
            continue;
         sVisited[U32(c)] = 1;
         const Cluster &cluster = clusters[c];
         for (S32 p = cluster.startPrimitive; p < cluster.endPrimitive; p++)
         {
            const TSDrawPrimitive &prim = primitives[p];
            for (U32 i = prim.start; i < U32(prim.start) + prim.elementCount; i++)
               if (indices[i] >= numVerts[f])
                  return false;
         }
         if (cluster.frontCluster >= 0)
            pending.pushBack(cluster.frontCluster);
         if (cluster.backCluster >= 0)
            pending.pushBack(cluster.backCluster);
      }
   }
   return true;
}

void TSSortedMesh::disassemble()
{
   // The flags word holds the flags alone; the kind is the type word.
   const U32 type = meshType;
   // The kind bits are out only while the base class writes, and are restored afterwards.
   meshType &= ~U32(SortedMeshType);
   TSMesh::disassemble();
   meshType = type;
   TSShapeAlloc &alloc = gShapeAlloc;
   alloc.write32(U32(clusterCount));
   alloc.copyFrom32(clusters, U32(clusterCount) * 8);
   alloc.write32(U32(startClusterCount));
   alloc.copyFrom32(startCluster, U32(startClusterCount));
   alloc.write32(U32(firstVertCount));
   alloc.copyFrom32(firstVerts, U32(firstVertCount));
   alloc.write32(U32(numVertCount));
   alloc.copyFrom32(numVerts, U32(numVertCount));
   alloc.write32(U32(firstTVertCount));
   alloc.copyFrom32(firstTVerts, U32(firstTVertCount));
   // Any non-zero value read at load is written back as 1.
   alloc.write32(alwaysWriteDepth ? 1u : 0u);
   alloc.writeGuards();
}
