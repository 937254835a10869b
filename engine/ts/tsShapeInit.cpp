// The set-up of a shape after reading, and the parts of it made on first
// use: IFL frames, detail bounds and detail hulls.
//
// An ".ifl" file is text: one frame a line, the texture name (its extension
// dropped), then optionally blanks and the frame's duration in 1/30 s
// (missing, 0 or below counts as 1); lines of at most 511 characters, tabs
// count as blanks, an empty line adds nothing.
#include "ts/tsShape.h"

#include "collision/convexFeatureSet.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "platform/platformString.h"
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "ts/tsLastDetail.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Rebuilds the data derived from the arrays as read, starting each part afresh, so it can run
// again after importSequences has added sequences. The order matters: fades are worked out from
// the levels as they were read, then dropped levels are redirected, and only then are polygons
// counted, so that a redirected level counts the meshes it really draws.
void TSShape::init()
{
   // Links: children, objects and decals chained in index order.
   for (U32 i = 0; i < nodes.size(); i++)
      nodes[i].firstObject = nodes[i].firstChild = nodes[i].nextSibling = -1;
   for (U32 i = 0; i < nodes.size(); i++)
   {
      const S32 parent = nodes[i].parentIndex;
      if (parent < 0)
         continue;
      // The link pointer walks to the end of the chain and the new index is written there. Nodes
      // 1, 2 and 3 under node 0 give firstChild 1, then nextSibling 2, 3 and -1.
      S32 *link = &nodes[U32(parent)].firstChild;
      while (*link >= 0)
         link = &nodes[U32(*link)].nextSibling;
      *link = S32(i);
   }
   for (U32 i = 0; i < objects.size(); i++)
   {
      Object &object = objects[i];
      // The decal heads are reset here, before the decal loop below hangs its chains on them.
      object.nextSibling = object.firstDecal = -1;
      if (object.nodeIndex < 0)
         continue;
      S32 *link = &nodes[U32(object.nodeIndex)].firstObject;
      while (*link >= 0)
         link = &objects[U32(*link)].nextSibling;
      *link = S32(i);
   }
   for (U32 i = 0; i < decals.size(); i++)
   {
      decals[i].nextSibling = -1;
      if (decals[i].objectIndex < 0)
         continue;
      S32 *link = &objects[U32(decals[i].objectIndex)].firstDecal;
      while (*link >= 0)
         link = &decals[U32(*link)].nextSibling;
      *link = S32(i);
   }

   // The most general scale kind of any sequence.
   flags = 0;
   for (const Sequence &sequence : sequences)
      if (sequence.flags & Sequence::AnyScale)
      {
         const U32 kind = sequence.flags & Sequence::AnyScale;
         // The kinds are ranked by the numeric value of their flag, and a higher one replaces the
         // lower while the other flag bits stay.
         if (kind > (flags & Sequence::AnyScale))
            flags = (flags & ~U32(Sequence::AnyScale)) | kind;
      }

   // Fades: a level followed by a billboard fades into it.
   const U32 detailCount = details.size();
   // The tests run in this order so that the next level is read only when there is one. With a
   // mesh level of size 200, a billboard of size 50 and a level of size -1, the first gets 0.15
   // and 0.1, the second 0 and -1, the third 0 and 0.
   for (U32 d = 0; d < detailCount; d++)
   {
      if (details[d].size < 0.0f)
      {
         alphaIn[d] = 0.0f;
         alphaOut[d] = 0.0f;
      }
      else if (d + 1 == detailCount || details[d + 1].size < 0.0f)
      {
         alphaIn[d] = 0.0f;
         alphaOut[d] = -1.0f;
      }
      else if (details[d + 1].subShape < 0)
      {
         alphaIn[d] = 0.15f;
         alphaOut[d] = 0.1f;
      }
      else
      {
         alphaIn[d] = -1.0f;
         alphaOut[d] = -1.0f;
      }
   }

   // Levels whose meshes were not loaded draw the first loaded level.
   // Those are the levels below the smallest visible one, the skipped count
   // and the last level; the file's smallest visible detail can be any value,
   // and a negative count drops nothing.
   S32 dropped = Con::getVariableInt("$pref::TS::skipLoadDLs", 0);
   if (smallestVisibleDetail < dropped)
      dropped = smallestVisibleDetail;
   // The count is widened to signed first: a shape without levels gives -1, which the next test
   // turns into 0, instead of wrapping to a huge number.
   if (S64(detailCount) - 1 < dropped)
      dropped = S32(detailCount) - 1;
   if (dropped < 0)
      dropped = 0;
   // Going downwards lets the first kept level spread through the dropped ones: with dropped at 2,
   // level 1 copies level 2, then level 0 copies level 1. Upwards, level 0 would get the old
   // values of level 1.
   for (S32 d = dropped - 1; d >= 0; d--)
   {
      details[U32(d)].subShape = details[U32(d + 1)].subShape;
      details[U32(d)].objectDetail = details[U32(d + 1)].objectDetail;
   }

   for (U32 d = 0; d < detailCount; d++)
   {
      Detail &detail = details[d];
      if (detail.subShape < 0)
         continue;
      S32 count = 0;
      const U32 sub = U32(detail.subShape);
      for (S32 o = subShapeFirstObject[sub]; o < subShapeFirstObject[sub] + subShapeObjectCount[sub]; o++)
      {
         const Object &object = objects[U32(o)];
         if (detail.objectDetail >= 0 && detail.objectDetail < object.meshCount)
            if (TSMesh *mesh = meshes[U32(object.firstMesh + detail.objectDetail)])
               count += mesh->getPolyCount();
      }
      detail.polyCount = count;
   }

   // The old hulls were built from the previous level data. Freeing them ends the life of any
   // pointer getDetailHull has handed out; the null slots make it build again on the next request.
   freeDetailHulls();
   detailHulls.resize(detailCount);
   for (DetailHull *&hull : detailHulls)
      hull = nullptr;

   // Vertex-buffer slots: each object's meshes share the room of its largest.
   S32 total = 0;
   // Two objects with meshes of 100 and 40, and of 60 and 80 vertices, get bases 0 and 100 and a
   // total of 180. Meshes of one object have the same base, so they overlap in the buffer.
   for (U32 o = 0; o < objects.size(); o++)
   {
      S32 largest = 0;
      for (S32 j = 0; j < objects[o].meshCount; j++)
         if (TSMesh *mesh = meshes[U32(objects[o].firstMesh + j)])
         {
            mesh->vertexBufferBase = total;
            largest = mesh->vertCount > largest ? mesh->vertCount : largest;
         }
      total += largest;
   }
   vertexBufferVertexCount = total;

   findTranslucentObjects();
}

void TSShape::findTranslucentObjects()
{
   // Per sub-shape, the first object with a translucent material; the
   // objects from it on draw in the translucent pass.
   flags &= ~U32(HasTranslucency);
   for (U32 s = 0; s < subShapeFirstObject.size(); s++)
   {
      const S32 first = subShapeFirstObject[s];
      const S32 end = first + subShapeObjectCount[s];
      // The end index stands for "none found". It is also the loops' condition: storing a real
      // object index stops both outer loops, while the break leaves only the primitive loop.
      subShapeFirstTranslucentObject[s] = end;
      for (S32 o = first; o < end && subShapeFirstTranslucentObject[s] == end; o++)
      {
         const Object &object = objects[U32(o)];
         for (S32 j = 0; j < object.meshCount && subShapeFirstTranslucentObject[s] == end; j++)
         {
            const TSMesh *mesh = meshes[U32(object.firstMesh + j)];
            for (S32 p = 0; mesh && p < mesh->primitiveCount; p++)
            {
               const U32 word = mesh->primitives[p].matIndex;
               if ((word & TSDrawPrimitive::NoMaterial) || !materialList)
                  continue;
               const U32 materialFlags = materialList->getFlags(word & TSDrawPrimitive::MaterialMask);
               // An auxiliary map does not make its object translucent, even when it carries the
               // translucent flag as well.
               if (materialFlags & TSMaterialList::AuxiliaryMap)
                  continue;
               if (materialFlags & TSMaterialList::Translucent)
               {
                  flags |= HasTranslucency;
                  subShapeFirstTranslucentObject[s] = o;
                  break;
               }
            }
         }
      }
   }
}

// Gives each IFL material a run of consecutive slots at the end of the material list and a
// matching run of frame times. With 10 materials loaded and a file of 4 frames, firstFrame is 10
// and the next IFL material starts at 14. The flag set at the end makes later calls return at
// once, also when a file could not be opened.
void TSShape::loadIflMaterials(const char *directory)
{
   if (flags & IflInit)
      return;
   for (U32 i = 0; i < iflMaterials.size(); i++)
   {
      IflMaterial &ifl = iflMaterials[i];
      ifl.firstFrame = materialList ? S32(materialList->size()) : 0;
      ifl.firstFrameTime = S32(iflFrameTimes.size());
      ifl.frameCount = 0;

      // The stored name is an interned string shared with every other user:
      // its backslashes are turned in a copy.
      char name[256];
      const S32 nameLength = strFormat(name, sizeof(name), "%s", getName(ifl.nameIndex));
      for (char *c = name; *c; c++)
         if (*c == '\\')
            *c = '/';
      char path[256];
      const S32 length = strFormat(path, sizeof(path), "%s/%s", directory ? directory : "", name);
      Stream *stream = nullptr;
      if (nameLength >= S32(sizeof(name)) || length < 0 || length >= S32(sizeof(path)))
         Con::printWarning("TSShape::loadIflMaterials: path of \"%s\" too long; it keeps its own texture", name);
      else if (ResourceManager && materialList)
         stream = ResourceManager->openStream(path);
      if (!stream || stream->getStatus() != Stream::Ok)
      {
         // With no frames of its own the entry points back at its original material slot, and
         // frameCount stays 0.
         ifl.firstFrame = ifl.materialSlot;
         if (stream)
            ResourceManager->closeStream(stream);
         continue;
      }
      readIflFrames(*stream, ifl);
      ResourceManager->closeStream(stream);
   }
   findTranslucentObjects();
   flags |= IflInit;
}

void TSShape::readIflFrames(Stream &stream, IflMaterial &ifl)
{
   if (!materialList)
      return;
   S32 duration = 0;
   while (stream.getStatus() == Stream::Ok)
   {
      char line[512];
      stream.readLine(line, sizeof(line));
      // A last line without a line break ends in EndOfStream but still holds text, so it is parsed
      // before the loop condition stops the reading.
      if (stream.getStatus() != Stream::Ok && stream.getStatus() != Stream::EndOfStream)
         break;
      for (char *c = line; *c; c++)
         if (*c == '\t')
            *c = ' ';
      char *name = line;
      while (*name == ' ')
         name++;
      char *rest = name;
      while (*rest && *rest != ' ')
         rest++;
      if (*rest)
         *rest++ = 0;
      if (!*name)
         continue;
      while (*rest == ' ')
         rest++;
      // A frame lasts at least one step, so frame times only grow.
      const long steps = *rest ? std::strtol(rest, nullptr, 10) : 1;
      // Text that is not a number parses as 0 and so counts as one step. The upper limit, with the
      // one on the total below, keeps the sum within 32 bits: at most 1,001,000,000 before it is
      // cut back.
      const S32 frameSteps = steps < 1 ? 1 : steps > 1000000 ? 1000000 : S32(steps);
      if (char *dot = strFindChar(name, '.'))
         *dot = 0;
      materialList->push(name, TSMaterialList::IflFrame, -1, -1, -1, 1.0f, 1.0f, -1);
      duration += frameSteps;
      if (duration > 1000000000)
         duration = 1000000000;
      iflFrameTimes.pushBack(F32(duration) * 0.033333335f);
      ifl.frameCount++;
   }
}

// Null means either that the object has no mesh for this level or that the mesh was not loaded;
// callers test for it and skip the object.
TSMesh *TSShape::getObjectDetailMesh(const Object &object, S32 objectDetail) const
{
   if (objectDetail < 0 || objectDetail >= object.meshCount)
      return nullptr;
   return meshes[U32(object.firstMesh + objectDetail)];
}

// Bounds of one level in the default pose. A negative detail leaves the box untouched; a billboard
// level, or one without meshes, leaves it inverted, with min at 1e31 and max at -1e31, so callers
// must be ready for an empty box.
void TSShape::computeDetailBounds(S32 detail, Box3F &box)
{
   if (detail < 0)
      return;
   // The scratch array is shared by all shapes and keeps its storage between calls, so two calls
   // must not overlap.
   static Vector<MatrixF> transforms;
   const Detail &level = details[U32(detail)];
   box = Box3F(1e31f, 1e31f, 1e31f, -1e31f, -1e31f, -1e31f);
   if (level.subShape < 0)
      return;
   const U32 sub = U32(level.subShape);

   transforms.resize(nodes.size());
   const S32 firstNode = subShapeFirstNode[sub];
   // A child multiplies by its parent's finished transform, so parents must come before their
   // children in index order; otherwise a value left from an earlier call would be used.
   for (S32 n = firstNode; n < firstNode + subShapeNodeCount[sub]; n++)
   {
      QuaternionF rotation;
      MatrixF own;
      defaultRotations[U32(n)].getQuatF(&rotation).toMatrix(own);
      own.setPosition(defaultTranslations[U32(n)]);
      const S32 parent = nodes[U32(n)].parentIndex;
      if (parent >= 0)
         mathMatrixMultiply(transforms[U32(parent)], own, transforms[U32(n)]);
      else
         transforms[U32(n)] = own;
   }

   const MatrixF identity;
   for (S32 o = subShapeFirstObject[sub]; o < subShapeFirstObject[sub] + subShapeObjectCount[sub]; o++)
   {
      const Object &object = objects[U32(o)];
      TSMesh *mesh = getObjectDetailMesh(object, level.objectDetail);
      if (!mesh)
         continue;
      Box3F meshBox;
      mesh->computeBounds(object.nodeIndex < 0 ? identity : transforms[U32(object.nodeIndex)], meshBox, 0, nullptr,
                          nullptr);
      box.min.componentMin(meshBox.min);
      box.max.componentMax(meshBox.max);
   }
}

// The shape owns the hull and builds it on the first request. A billboard level gives an empty
// hull, not null; null is for a detail out of range.
TSShape::DetailHull *TSShape::getDetailHull(S32 detail)
{
   if (detail < 0 || U32(detail) >= detailHulls.size())
      return nullptr;
   if (!detailHulls[U32(detail)])
      buildDetailHull(detail);
   return detailHulls[U32(detail)];
}

void TSShape::freeDetailHulls()
{
   for (DetailHull *hull : detailHulls)
      delete hull;
   detailHulls.clear();
}

void TSShape::buildDetailHull(S32 detail)
{
   const Detail &level = details[U32(detail)];
   ConvexFeatureSet features;
   if (level.subShape >= 0)
   {
      const U32 sub = U32(level.subShape);
      const MatrixF identity;
      for (S32 o = subShapeFirstObject[sub]; o < subShapeFirstObject[sub] + subShapeObjectCount[sub]; o++)
      {
         TSMesh *mesh = getObjectDetailMesh(objects[U32(o)], level.objectDetail);
         if (mesh && mesh->frameCount > 0)
            mesh->addToFeatureSet(0, identity, Point3F(1, 1, 1), &features);
      }
   }

   // Merge equal vertices that faces use; redirect the faces to the kept ones.
   DetailHull *hull = new DetailHull;
   // Maps a collected vertex to its place in the hull, with -1 for one no face uses. If the third
   // of four used vertices equals the first, the map is 0, 1, 0, 2.
   Vector<S32> keptIndex;
   keptIndex.resize(features.vertices.size());
   Vector<bool> used;
   used.resize(features.vertices.size());
   for (U32 i = 0; i < used.size(); i++)
      used[i] = false;
   // Vertices outside every face are left out so that they cannot affect the extremes or the
   // convexity test.
   for (const FeatureFace &face : features.faces)
      for (U32 corner : face.vertex)
         used[corner] = true;
   for (U32 i = 0; i < features.vertices.size(); i++)
   {
      keptIndex[i] = -1;
      if (!used[i])
         continue;
      const Point3F &p = features.vertices[i];
      for (U32 k = 0; k < hull->vertices.size() && keptIndex[i] < 0; k++)
         if (hull->vertices[k].equals(p))
            keptIndex[i] = S32(k);
      if (keptIndex[i] < 0)
      {
         keptIndex[i] = S32(hull->vertices.size());
         hull->vertices.pushBack(p);
      }
   }
   hull->vertexCount = S32(hull->vertices.size());
   // This must come before the neighbourhoods are built, whose edge keys also need indices of 16
   // bits. The emptied hull is still stored, so the work and the warning are not repeated on each
   // request.
   if (hull->vertices.size() > U16_MAX || features.faces.size() > U16_MAX)
   {
      // Neighbourhood entries are 16-bit: a hull this large has none.
      Con::printWarning("TSShape::getDetailHull: detail %d has too many vertices or faces for a hull", detail);
      hull->vertices.clear();
      hull->vertexCount = 0;
      detailHulls[U32(detail)] = hull;
      return;
   }
   Vector<U32> corners; // three per face
   for (const FeatureFace &face : features.faces)
   {
      hull->normals.pushBack(face.normal);
      for (U32 corner : face.vertex)
         corners.pushBack(U32(keptIndex[corner]));
   }
   const U32 faceCount = hull->normals.size();

   Vector<U32> faces, vertexList, edgeList;
   for (U32 v = 0; v < U32(hull->vertexCount); v++)
   {
      faces.clear();
      for (U32 f = 0; f < faceCount; f++)
         if (corners[3 * f] == v || corners[3 * f + 1] == v || corners[3 * f + 2] == v)
            faces.pushBack(f);
      // Adds faces that point almost the same way, within about 2.6 degrees for unit normals,
      // whether or not they touch the vertex. On a box, a corner touching one triangle of a side
      // thus gets the other too. Faces added here count in later comparisons, so the result
      // depends on face order.
      for (U32 f = 0; f < faceCount; f++)
      {
         if (faces.contains(f))
            continue;
         bool near = false;
         for (U32 k = 0; k < faces.size() && !near; k++)
            near = mathDot(hull->normals[f], hull->normals[faces[k]]) > 0.999f;
         if (near)
            faces.pushBack(f);
      }

      vertexList.clear();
      edgeList.clear();
      for (U32 f : faces)
         for (U32 c = 0; c < 3; c++)
            if (!vertexList.contains(corners[3 * f + c]))
               vertexList.pushBack(corners[3 * f + c]);
      for (U32 f : faces)
         for (U32 c = 0; c < 3; c++)
         {
            const U32 a = corners[3 * f + c], b = corners[3 * f + (c + 1) % 3];
            // The smaller index goes in the high half, so both directions of an edge give one key:
            // 3 to 7 and 7 to 3 are both 196615.
            const U32 edge = (a < b ? a : b) << 16 | (a < b ? b : a);
            if (!edgeList.contains(edge))
               edgeList.pushBack(edge);
         }

      // A vertex's record is a vertex count and hull indices, an edge count and index pairs, then
      // a face count and, per face, its index and three corners. Edges and corners are positions
      // in this record's vertex list, not hull indices. A lone triangle takes 16 entries for each
      // of its vertices.
      hull->neighbourhoodStarts.pushBack(hull->neighbourhoodData.size());
      Vector<U16> &out = hull->neighbourhoodData;
      out.pushBack(U16(vertexList.size()));
      for (U32 vertex : vertexList)
         out.pushBack(U16(vertex));
      out.pushBack(U16(edgeList.size()));
      for (U32 edge : edgeList)
      {
         out.pushBack(U16(vertexList.indexOf(edge >> 16)));
         out.pushBack(U16(vertexList.indexOf(edge & 0xFFFF)));
      }
      out.pushBack(U16(faces.size()));
      for (U32 f : faces)
      {
         out.pushBack(U16(f));
         for (U32 c = 0; c < 3; c++)
            out.pushBack(U16(vertexList.indexOf(corners[3 * f + c])));
      }
   }

   // Convex when every face's plane has all the vertices on one side of it
   // (within a thousandth of the hull's size), whichever way it faces.
   F32 extent = 0.0f;
   for (const Point3F &p : hull->vertices)
      extent = std::max(extent, std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z))));
   // The size is the largest absolute coordinate, measured from the origin: coordinates up to 20
   // allow a deviation of 0.02. A hull lying entirely at the origin uses 1 instead.
   const F32 tolerance = 0.001f * (extent > 0.0f ? extent : 1.0f);
   hull->convex = faceCount > 0;
   for (U32 f = 0; f < faceCount && hull->convex; f++)
   {
      const Point3F &normal = hull->normals[f];
      const F32 plane = mathDot(normal, hull->vertices[corners[3 * f]]);
      bool front = false, back = false;
      for (const Point3F &p : hull->vertices)
      {
         const F32 side = mathDot(normal, p) - plane;
         front = front || side > tolerance;
         back = back || side < -tolerance;
      }
      // Only vertices on both sides fail the plane; a normal pointing inwards puts them all in
      // front and passes.
      hull->convex = !(front && back);
   }
   // The directions run +x, -x, +y, -y, +z, -z. The search starts at vertex 1 and so relies on the
   // entries starting at 0; on a tie the lower index stays.
   for (U32 axis = 0; axis < 6; axis++)
   {
      const Point3F along(axis / 2 == 0 ? 1.0f : 0.0f, axis / 2 == 1 ? 1.0f : 0.0f, axis / 2 == 2 ? 1.0f : 0.0f);
      const Point3F direction = along.times(axis & 1 ? -1.0f : 1.0f);
      S32 &best = hull->extremes[axis];
      for (S32 v = 1; v < hull->vertexCount; v++)
         if (mathDot(hull->vertices[U32(v)], direction) > mathDot(hull->vertices[U32(best)], direction))
            best = v;
   }
   detailHulls[U32(detail)] = hull;
}

// Fills a list indexed by level number. A list that is not empty marks the work as done, so the
// instance of the first successful call serves for the whole shape.
void TSShape::setupBillboardDetails(TSShapeInstance *instance)
{
   if (!billboardDetails.empty())
      return;
   // A billboard level's objectDetail: bits 0-6 equator steps, 7-12 polar
   // steps, 13-18 polar angle (pi / 128 units), 19-22 the level snapshots
   // are taken from, 23-30 snapshot size in pixels, 31 the two poles.
   for (U32 d = 0; d < details.size(); d++)
   {
      if (details[d].subShape >= 0)
         continue;
      // The unsigned copy keeps the top bit from spreading in the shifts. The value 537657608
      // unpacks to 8 equator steps, 2 polar steps, an angle of pi / 4, level 1, 64 pixels and no
      // poles.
      const U32 bits = U32(details[d].objectDetail);
      const U32 equatorSteps = bits & 0x7F;
      const U32 polarSteps = (bits >> 7) & 0x3F;
      const F32 polarAngle = F32((bits >> 13) & 0x3F) * 3.14159265358979f / 128.0f;
      const S32 level = S32((bits >> 19) & 0xF);
      const S32 dimension = S32((bits >> 23) & 0xFF);
      const bool poles = (bits >> 31) != 0;
      // Mesh levels before this one get null slots. Those after the last billboard get none, so a
      // reader must check the list's size as well as for null.
      while (billboardDetails.size() <= d)
         billboardDetails.pushBack(nullptr);
      if (equatorSteps == 0 || dimension == 0)
      {
         Con::printError("TSShape::setupBillboardDetails - billboard detail %u has no %s; it draws nothing.", d,
                         equatorSteps == 0 ? "equator steps" : "picture size");
         continue;
      }
      billboardDetails[d] = new TSLastDetail(instance, equatorSteps, polarSteps, polarAngle, poles, level, dimension);
   }
}
