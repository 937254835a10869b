// Standard meshes read from writer files: primitive conversion, parent
// sharing, dropped detail levels, bounds, the geometric queries and the
// mesh writer against the test writer's bytes.
#include "sampleShapes.h"
#include "shapeTestSupport.h"
#include "sortedDecalShapes.h"

#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexFeatureSet.h"
#include "ts/tsMaterialList.h"
#include "ts/tsDecalMesh.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsSkinMesh.h"
#include "ts/tsSortedMesh.h"
#include "ts/tsShapeAlloc.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using shapeWriter::Breakage;

namespace
{
   // The console text TSMeshBadData expects. Matching it shows that the reader refused the data,
   // where a null shape alone would not say why the load failed.
   const char *const BadShapeFile = "Error: bad shape file.";

   using shapeTest::Preference;

   // A mesh of one frame over the given vertices (normals straight up).
   shapeWriter::Mesh meshOver(std::vector<shapeWriter::Point> verts)
   {
      // Indices and primitives are left empty, so a caller that wants triangles adds its own.
      shapeWriter::Mesh mesh;
      mesh.verts = verts;
      mesh.vertsPerFrame = int32_t(verts.size());
      for (size_t i = 0; i < verts.size(); i++)
      {
         mesh.norms.push_back({0, 0, 1});
         // The s coordinate is the vertex's own number and t is fixed, so vertex 3 gets (3, 0.5)
         // and a misplaced coordinate can be told from its value.
         mesh.texCoords.push_back(float(i));
         mesh.texCoords.push_back(0.5f);
      }
      return mesh;
   }

   // start and count select a run of the mesh's index array, not vertices. The material word
   // carries both the material number and the type bits, so material 4 goes into the file as 4 |
   // Strip.
   shapeWriter::Primitive strip(uint16_t start, uint16_t count, uint32_t material = 0)
   {
      return shapeWriter::Primitive{start, count, material | TSDrawPrimitive::Strip};
   }

   // No type bit is added, so the word is the bare material number and the run is read as separate
   // triangles. A caller may pass a flag such as NoMaterial in place of a number.
   shapeWriter::Primitive list(uint16_t start, uint16_t count, uint32_t material = 0)
   {
      return shapeWriter::Primitive{start, count, material};
   }

   // The unit cube from the origin to (1, 1, 1). The tests below rely on its 8 vertices, 12
   // triangles and material 2.
   shapeWriter::Mesh cube()
   {
      return sampleShapes::cube();
   }

   // The sample shape with its one object holding these meshes.
   shapeWriter::Shape withMeshes(std::vector<shapeWriter::Mesh> meshes, int version = 25)
   {
      // The meshes fill consecutive slots of object 0, so mesh i serves object detail i. Eight
      // materials are added because primitives here name numbers up to 7, and a primitive naming a
      // material past the list makes the load fail.
      shapeWriter::Shape shape = sampleShapes::sampleShape(version);
      sampleShapes::addMaterials(shape, 8);
      shape.meshes = meshes;
      shape.objects[0].meshCount = int32_t(meshes.size());
      return shape;
   }

   // Writes the shape to bytes and reads them back, so both the test writer and the reader take
   // part. The result is null when the reader refuses the data, which the bad-data cases depend
   // on.
   std::unique_ptr<TSShape> loadMeshes(std::vector<shapeWriter::Mesh> meshes, int version = 25)
   {
      return shapeTest::load(shapeWriter::write(withMeshes(meshes, version)));
   }

   // Copies the primitive's run out of the shared index array, because start is an offset into
   // mesh.indices, and gives a vector that EXPECT_EQ can compare whole.
   std::vector<U16> indicesOf(const TSMesh &mesh, const TSDrawPrimitive &prim)
   {
      return std::vector<U16>(mesh.indices + prim.start, mesh.indices + prim.start + prim.elementCount);
   }
}

TEST(TSMesh, StripsBecomeTrianglesOnlyWhenAsked)
{
   shapeWriter::Mesh mesh = meshOver({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
   mesh.indices = {0, 1, 2, 1, 3};
   mesh.primitives = {strip(0, 5, 4)};
   {
      // The preference lasts for this block. The second load lies outside it and must find strips
      // kept again.
      Preference triangles("$pref::TS::UseTriangles", "1");
      std::unique_ptr<TSShape> shape = loadMeshes({mesh});
      ASSERT_TRUE(shape);
      const TSMesh &read = *shape->meshes[0];
      ASSERT_EQ(read.primitiveCount, 1);
      EXPECT_EQ(read.primitives[0].matIndex, 4u);
      // The strip 0 1 2 1 3 holds the triangles (0,1,2), (1,2,1) and (2,1,3). The middle one
      // repeats a vertex and is dropped, and the third stands at an even position, so it keeps its
      // order.
      EXPECT_EQ(indicesOf(read, read.primitives[0]), (std::vector<U16>{0, 1, 2, 2, 1, 3}));
   }
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   const TSMesh &read = *shape->meshes[0];
   ASSERT_EQ(read.primitiveCount, 1);
   EXPECT_EQ(read.primitives[0].matIndex, 4u | TSDrawPrimitive::Strip);
   EXPECT_EQ(indicesOf(read, read.primitives[0]), (std::vector<U16>{0, 1, 2, 1, 3}));
}

// One mesh mixes runs to keep, drop and trim, and is loaded both ways: first with strips kept,
// then turned into triangle lists.
TEST(TSMesh, ConversionKeepsListsAndLongStripsAndDropsShortOnes)
{
   shapeWriter::Mesh mesh = meshOver({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}});
   mesh.indices = {0, 1, 2, 3, 4, 5, 0, 1, 2, 1, 3, 2, 0, 1, 2, 3, 4, 5, 0, 1, 2, 0, 1};
   // A strip of 6, a list of 9, a strip of 2, a list of 7 (the last index
   // left over).
   mesh.primitives = {strip(0, 6, 1), list(6, 9, 1), strip(15, 2, 1), list(15, 7, 3)};
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   TSMesh &read = *shape->meshes[0];
   ASSERT_EQ(read.primitiveCount, 3);
   EXPECT_EQ(read.primitives[0].elementCount, 6);
   EXPECT_EQ(read.primitives[1].elementCount, 9);
   EXPECT_EQ(read.primitives[2].elementCount, 6);
   EXPECT_EQ(read.primitives[2].matIndex, 3u);
   // The file has 23 indices, but the loaded mesh keeps 6 + 9 + 6 = 21. The two-index strip makes
   // no triangle and vanishes, and the list of 7 loses the index that completes no triangle.
   EXPECT_EQ(read.indexCount, 21);
   // A strip of 6 gives 6 - 2 = 4 triangles, the list of 9 gives 3 and the trimmed list of 6 gives
   // 2.
   EXPECT_EQ(read.getPolyCount(), 4 + 3 + 2);

   // With triangles, runs of one material share one list; the degenerate
   // triangles of the strips are gone.
   Preference triangles("$pref::TS::UseTriangles", "1");
   std::unique_ptr<TSShape> listed = loadMeshes({mesh});
   ASSERT_TRUE(listed);
   TSMesh &flat = *listed->meshes[0];
   ASSERT_EQ(flat.primitiveCount, 2);
   EXPECT_EQ(flat.primitives[0].matIndex, 1u);
   // The strip's 4 triangles and the list's 3 share material 1 and become one list of 21 indices.
   // The next primitive therefore starts at 21, and the dropped strip between them does not split
   // or lengthen the run.
   EXPECT_EQ(flat.primitives[0].elementCount, 3 * (4 + 3));
   EXPECT_EQ(flat.primitives[1].elementCount, 6);
   EXPECT_EQ(flat.primitives[1].start, 21);
   EXPECT_EQ(flat.getPolyCount(), 9);
}

TEST(TSMesh, StripTooLongForTrianglesStaysAStrip)
{
   shapeWriter::Mesh mesh = meshOver({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   // Indices cycle 0, 1, 2, so no triangle is degenerate and none would be dropped. As a list the
   // strip would need 39998 * 3 = 119994 indices, more than the 16-bit start and count of a file
   // primitive can express.
   for (int i = 0; i < 40000; i++)
      mesh.indices.push_back(uint16_t(i % 3));
   mesh.primitives = {strip(0, 40000)};
   Preference triangles("$pref::TS::UseTriangles", "1");
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   const TSMesh &read = *shape->meshes[0];
   ASSERT_EQ(read.primitiveCount, 1);
   EXPECT_EQ(read.primitives[0].elementCount, 40000);
   // matIndex also holds the material number, so the type bits are masked out before comparing.
   EXPECT_EQ(read.primitives[0].matIndex & TSDrawPrimitive::TypeMask, U32(TSDrawPrimitive::Strip));
}

TEST(TSMesh, ArraysAndBoundsReadIntoPlace)
{
   shapeWriter::Mesh mesh = cube();
   mesh.frameCount = 2;
   // The cube's 8 vertices are read as two frames of 4: frame 0 is the bottom face at z = 0 and
   // frame 1 the top face at z = 1.
   mesh.vertsPerFrame = 4;
   mesh.materialFrameCount = 2;
   // Merge indices refer to vertices within a frame, so both values must stay below the 4 vertices
   // per frame.
   mesh.mergeIndices = {3, 1};
   mesh.indices = {0, 1, 2};
   mesh.primitives = {list(0, 3)};
   mesh.flags = TSMesh::Billboard;
   mesh.radius = 2;
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   TSMesh &read = *shape->meshes[0];
   EXPECT_EQ(read.meshType, U32(TSMesh::Billboard));
   EXPECT_EQ(read.vertCount, 8);
   EXPECT_EQ(read.normCount, 8);
   EXPECT_EQ(read.encodedNormCount, 0);
   EXPECT_FLOAT_EQ(read.verts[6].y, 1.0f);
   EXPECT_FLOAT_EQ(read.radius, 2.0f);
   EXPECT_FLOAT_EQ(read.bounds.max.z, 1.0f);
   ASSERT_EQ(read.mergeIndexCount, 2);
   EXPECT_EQ(read.mergeIndices[0], 3);
   const Point2F *coords = nullptr;
   U32 count = 0;
   ASSERT_TRUE(read.getTexCoordSet(1, &coords, &count));
   EXPECT_EQ(count, 8u);
   EXPECT_FLOAT_EQ(coords[5].x, 5.0f);
   // Asking for a set the mesh does not have returns false and leaves the outputs alone, so coords
   // still points at set 1 in the next check.
   EXPECT_FALSE(read.getTexCoordSet(2, &coords, &count));
   EXPECT_FLOAT_EQ(coords[5].x, 5.0f);
   // Set 1 is already present, so adding it again is refused.
   EXPECT_FALSE(read.addTexCoordSet(1, coords, count));

   // Frame -1 covers both frames; frame 1 only the top.
   Box3F box;
   Point3F centre;
   F32 radius = 0;
   MatrixF identity;
   read.computeBounds(identity, box, -1, &centre, &radius);
   EXPECT_FLOAT_EQ(box.min.z, 0.0f);
   EXPECT_FLOAT_EQ(box.max.z, 1.0f);
   EXPECT_FLOAT_EQ(centre.x, 0.5f);
   // The centre is (0.5, 0.5, 0.5), and the farthest corner lies sqrt(3 * 0.25) = 0.866 away.
   EXPECT_NEAR(radius, 0.8660254f, 1e-5f);
   // The centre and radius pointers are optional; with null the box alone is computed.
   read.computeBounds(identity, box, 1, nullptr, nullptr);
   EXPECT_FLOAT_EQ(box.min.z, 1.0f);
   // With no vertices the outputs are still written. The box held a max x of 1 and the radius
   // 0.866 from the calls above, so the zeros cannot be leftovers.
   TSMesh::computeVertexBounds(read.verts, 0, identity, box, &centre, &radius);
   EXPECT_FLOAT_EQ(box.max.x, 0.0f);
   EXPECT_FLOAT_EQ(radius, 0.0f);
}

TEST(TSMesh, ChildrenShareALoadedParentAndCopyADroppedOne)
{
   // Two details of one sub-shape: object detail 0 (the finest, mesh slot
   // 0) and object detail 1 (slot 1, sharing slot 0's vertices).
   shapeWriter::Mesh parent = cube();
   // The child carries the same arrays as its parent. It can share the parent's when that is
   // loaded, and must have its own copy when it is not.
   shapeWriter::Mesh child = cube();
   child.parent = 0;
   shapeWriter::Shape description = withMeshes({parent, child});
   shapeWriter::Detail coarse = description.details[0];
   coarse.objectDetail = 1;
   coarse.size = 1.0f;
   description.details.push_back(coarse);
   // Detail 1 is the smallest visible one, which allows the finest detail to be skipped. With 0
   // here nothing would be dropped, as the next test shows.
   description.smallestVisibleDetail = 1;
   const std::vector<uint8_t> bytes = shapeWriter::write(description);

   std::unique_ptr<TSShape> shared = shapeTest::load(bytes);
   ASSERT_TRUE(shared);
   // gShapeAlloc is shared by all loads, so the byte count has to be saved before the second load
   // replaces it.
   const dsize_t wholeBlock = gShapeAlloc.getByteCount();
   ASSERT_TRUE(shared->meshes[0] && shared->meshes[1]);
   EXPECT_EQ(shared->meshes[1]->verts, shared->meshes[0]->verts);
   EXPECT_EQ(shared->meshes[1]->norms, shared->meshes[0]->norms);

   // Skips one detail level, the finest. Mesh slot 0 stays in the array but holds null, so slot
   // numbers do not shift.
   Preference skip("$pref::TS::skipLoadDLs", "1");
   std::unique_ptr<TSShape> dropped = shapeTest::load(bytes);
   ASSERT_TRUE(dropped);
   EXPECT_EQ(dropped->meshes[0], nullptr);
   ASSERT_TRUE(dropped->meshes[1]);
   const TSMesh &owner = *dropped->meshes[1];
   const U8 *block = dropped->memoryBlock;
   // The child's vertices must lie inside the new shape's own memory block. A pointer outside it
   // would refer to the dropped parent's data.
   EXPECT_GE(reinterpret_cast<const U8 *>(owner.verts), block);
   EXPECT_LT(reinterpret_cast<const U8 *>(owner.verts), block + gShapeAlloc.getByteCount());
   EXPECT_FLOAT_EQ(owner.verts[6].x, 1.0f);
   EXPECT_FLOAT_EQ(owner.norms[6].z, 1.0f);
   // The dropped mesh takes no room (its arrays moved into the child).
   EXPECT_GE(wholeBlock - gShapeAlloc.getByteCount(), sizeof(TSMesh));
}

// The preference asks for one level to be skipped, but detail 0 is already the smallest visible,
// so the skip is cut to zero and both meshes load.
TEST(TSMesh, SkipLoadIsBoundedByTheSmallestVisibleDetail)
{
   shapeWriter::Shape description = withMeshes({cube(), cube()});
   shapeWriter::Detail coarse = description.details[0];
   coarse.objectDetail = 1;
   description.details.push_back(coarse);
   description.smallestVisibleDetail = 0;
   Preference skip("$pref::TS::skipLoadDLs", "1");
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   EXPECT_TRUE(shape->meshes[0] && shape->meshes[1]);
}

TEST(TSMesh, CubeAnswersGeometricQueries)
{
   std::unique_ptr<TSShape> shape = loadMeshes({cube()});
   ASSERT_TRUE(shape);
   TSMesh &mesh = *shape->meshes[0];

   ConcretePolyList polys;
   // The key is read and advanced, one step per triangle. Starting at 5 rather than 0 shows that
   // numbering continues from the caller's value: twelve triangles take keys 5 to 16 and leave 17.
   U32 key = 5;
   EXPECT_TRUE(mesh.buildPolyList(0, &polys, key));
   EXPECT_EQ(polys.points.size(), 8u);
   ASSERT_EQ(polys.polygons.size(), 12u);
   EXPECT_EQ(key, 17u);
   EXPECT_EQ(polys.polygons[0].material, 2u);
   EXPECT_EQ(polys.polygons[11].surfaceKey, 16u);

   ConvexFeatureSet features;
   MatrixF moved;
   // The features come out in the moved space: vertex 1 has x = 1 in the mesh and 11 after the
   // shift by 10.
   moved.setPosition(Point3F(10, 0, 0));
   mesh.addToFeatureSet(0, moved, Point3F(1, 1, 1), &features);
   EXPECT_EQ(features.vertices.size(), 8u);
   EXPECT_FLOAT_EQ(features.vertices[1].x, 11.0f);
   EXPECT_EQ(features.faces.size(), 12u);
   EXPECT_EQ(features.edges.size(), 18u); // twelve sides and six diagonals
   EXPECT_NEAR(std::fabs(features.faces[0].normal.z), 1.0f, 1e-5f);

   // best is both input and output: a vertex replaces it only with a larger dot product. Corner
   // (1, 1, 1) gives 3 along this direction, which beats -1 here but not the 5 set further down.
   F32 best = -1.0f;
   Point3F support;
   mesh.getSupportVertex(0, Point3F(1, 1, 1), best, support);
   EXPECT_FLOAT_EQ(best, 3.0f);
   EXPECT_FLOAT_EQ(support.y, 1.0f);
   EXPECT_FLOAT_EQ(support.z, 1.0f);
   best = 5.0f;
   mesh.getSupportVertex(0, Point3F(1, 1, 1), best, support);
   EXPECT_FLOAT_EQ(best, 5.0f);

   EXPECT_TRUE(mesh.buildConvexPlanes());
   // The two triangles of each side lie in one plane, so 12 triangles reduce to 6 planes, each
   // with a material of its own in planeMaterials.
   EXPECT_EQ(mesh.planesPerFrame, 6);
   EXPECT_EQ(mesh.planeMaterials.size(), 6u);

   RayHit hit;
   // The ray falls 4 units, from z = 3 to z = -1, and meets the top at z = 1 after 2 of them, so t
   // is 0.5 and the normal points up.
   EXPECT_TRUE(mesh.castRay(0, Point3F(0.5f, 0.5f, 3), Point3F(0.5f, 0.5f, -1), &hit));
   EXPECT_NEAR(hit.t, 0.5f, 1e-5f);
   EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
   // Three misses: a ray that starts inside and leaves, one that lies wholly beyond x = 1, and one
   // that passes alongside at x = 2, where y and z overlap the cube but x does not.
   EXPECT_FALSE(mesh.castRay(0, Point3F(0.5f, 0.5f, 0.5f), Point3F(0.5f, 0.5f, 3), &hit));
   EXPECT_FALSE(mesh.castRay(0, Point3F(2, 0.5f, 0.5f), Point3F(3, 0.5f, 0.5f), &hit));
   EXPECT_FALSE(mesh.castRay(0, Point3F(2, 2, 0.5f), Point3F(2, -2, 0.5f), &hit));
}

TEST(TSMesh, ConvexPlanesFillEveryFrameBlock)
{
   // Frame 0 is a cube (6 planes), frame 1 the same cube flattened to a
   // square, whose triangles give only 2 planes: its block repeats its last.
   shapeWriter::Mesh mesh = cube();
   std::vector<shapeWriter::Point> flat = mesh.verts;
   for (shapeWriter::Point &p : flat)
      p.z = 0;
   mesh.verts.insert(mesh.verts.end(), flat.begin(), flat.end());
   mesh.norms.insert(mesh.norms.end(), mesh.norms.begin(), mesh.norms.end());
   mesh.frameCount = 2;
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   TSMesh &read = *shape->meshes[0];
   read.buildConvexPlanes();
   EXPECT_EQ(read.planesPerFrame, 6);
   // planesPerFrame is one number for the whole mesh, so each frame needs a block of that size: 2
   // frames * 6 planes = 12. Frame 1 fills its last four places by repeating a plane.
   EXPECT_EQ(read.planeNormals.size(), 12u);
   EXPECT_EQ(read.planeConstants.size(), 12u);
}

TEST(TSMesh, EncodedNormalsPickTheClosestEntry)
{
   EXPECT_EQ(TSMesh::encodeNormal(Point3F(0.565061f, -0.270644f, -0.779396f)), 0);
   EXPECT_EQ(TSMesh::encodeNormal(Point3F(0.194979f, -0.059120f, 0.979024f)), 255);
   // An entry returns its own number only if no other entry is as good a match, so the round trip
   // also shows that the entries are distinct. The counter is a U32 because a U8 would wrap before
   // reaching 256.
   for (U32 i = 0; i < 256; i++)
   {
      const Point3F &n = TSMesh::decodeNormal(U8(i));
      EXPECT_NEAR(n.length(), 1.0f, 1e-4f) << i;
      EXPECT_EQ(TSMesh::encodeNormal(n), U8(i)) << i;
   }
}

// The parameter is the file version. It decides the layout of the bytes being compared, with a
// break at 22, from which files hold encoded normals.
class TSMeshWriter : public testing::TestWithParam<int>
{
};

// Loads meshes from the test writer's file, has each one write itself through gShapeAlloc, and
// compares the 32, 16 and 8-bit streams with the part of the writer's buffer that the mesh's span
// marks out.
TEST_P(TSMeshWriter, DisassembleWritesTheWritersBytes)
{
   shapeWriter::Mesh strips = meshOver({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
   strips.norms = {{1, 0, 0}, {0, -1, 0}, {0.6f, 0.8f, 0}, {0, 0, -1}};
   strips.indices = {0, 1, 2, 3, 0, 1, 2};
   strips.primitives = {strip(0, 4, 7), list(4, 3, TSDrawPrimitive::NoMaterial)};
   strips.mergeIndices = {2};
   strips.flags = TSMesh::BillboardZAxis;
   shapeWriter::Mesh child = cube();
   child.parent = 0;
   // The child uses the first 4 of its parent's vertices. Texture coordinates are loose floats, so
   // 8 of them make the matching 4 pairs.
   child.verts.resize(4);
   child.texCoords.resize(8);
   child.indices = {0, 1, 2};
   child.primitives = {list(0, 3)};
   child.vertsPerFrame = 4;
   shapeWriter::Mesh none;
   // A type for which the reader builds no mesh. Its slot loads as null and its span is the type
   // word alone, which the last branch of the loop checks.
   none.type = 77;
   const std::vector<shapeWriter::Mesh> meshes = {strips, cube(), child, none};

   std::vector<shapeWriter::MeshSpan> spans;
   shapeWriter::Buffer buffer;
   const std::vector<uint8_t> bytes = shapeWriter::write(withMeshes(meshes, GetParam()), Breakage(), &spans, &buffer);
   std::unique_ptr<TSShape> shape = shapeTest::load(bytes);
   ASSERT_TRUE(shape);
   ASSERT_EQ(spans.size(), meshes.size());
   for (size_t i = 0; i < meshes.size(); i++)
   {
      const shapeWriter::MeshSpan &span = spans[i];
      TSShapeAlloc &alloc = gShapeAlloc;
      // The allocator is shared, so each mesh starts with emptied write streams. The type word is
      // written here because disassemble() starts after it.
      alloc.setWrite();
      alloc.write32(meshes[i].type);
      if (shape->meshes[U32(i)])
      {
         // The mesh's guards carry the file's numbering: start there.
         const U32 guard = buffer.words[span.start32 + 1];
         // Each call adds one guard to all three streams and moves the numbering on. After as many
         // calls as the mesh's first guard number, disassemble() writes the same guards as the
         // file.
         for (U32 g = 0; g < guard; g++)
            alloc.writeGuards();
         const U32 skipped = guard;
         TSMesh *mesh = shape->meshes[U32(i)];
         mesh->disassemble();
         std::vector<uint32_t> words(alloc.getWords32(), alloc.getWords32() + alloc.getCount32());
         // The type word went in before the filler guards, so they sit at positions 1 to guard in
         // this stream and are cut from behind it. The 16 and 8-bit streams have no type entry and
         // drop theirs from the front.
         words.erase(words.begin() + 1, words.begin() + 1 + skipped);
         std::vector<uint16_t> halves(alloc.getWords16() + skipped, alloc.getWords16() + alloc.getCount16());
         std::vector<uint8_t> eights(alloc.getWords8() + skipped, alloc.getWords8() + alloc.getCount8());
         if (GetParam() < 22)
         {
            // Older layouts have no encoded normals.
            EXPECT_EQ(eights.size(), 2 + (meshes[i].parent < 0 ? meshes[i].verts.size() : 0)) << i;
            eights = {eights.front(), eights.back()};
         }
         EXPECT_EQ(words, std::vector<uint32_t>(buffer.words.begin() + long(span.start32),
                                                buffer.words.begin() + long(span.end32)))
            << i;
         EXPECT_EQ(halves, std::vector<uint16_t>(buffer.halves.begin() + long(span.start16),
                                                 buffer.halves.begin() + long(span.end16)))
            << i;
         EXPECT_EQ(eights, std::vector<uint8_t>(buffer.bytes.begin() + long(span.start8),
                                                buffer.bytes.begin() + long(span.end8)))
            << i;
      }
      else
         EXPECT_EQ(span.end32 - span.start32, 1u);
   }
}


// The other kinds write back the writer's bytes too: a skin (own and
// shared), a sorted mesh and a decal.
TEST_P(TSMeshWriter, DisassembleWritesEveryKindsBytes)
{
   const int version = GetParam();
   shapeWriter::Mesh skin;
   skin.type = TSMesh::SkinMeshType;
   skin.vertsPerFrame = 2;
   skin.texCoords = {0, 0, 1, 1};
   skin.indices = {0, 1, 1};
   skin.primitives = {list(0, 3)};
   skin.initialVerts = {{1, 2, 3}, {4, 5, 6}};
   skin.initialNorms = {{0, 0, 1}, {0.6f, 0.8f, 0}};
   // Sixteen floats make one 4 by 4 matrix, for the skin's single bone.
   skin.initialTransforms.assign(16, 0.5f);
   // Three parallel arrays: entry i ties a vertex to a bone with a weight, so entry 0 gives vertex
   // 1 bone 0 at 0.5. A bone number is a position in nodeIndices, which maps bone 0 to node 1. The
   // vertices run 1, 0, so reordering on the way through would show.
   skin.vertexIndices = {1, 0};
   skin.boneIndices = {0, 0};
   skin.weights = {0.5f, 1};
   skin.nodeIndices = {1};
   shapeWriter::Mesh sharedSkin = skin;
   sharedSkin.parent = 0;
   shapeWriter::Mesh decal = sortedDecalShapes::decalOver({{1, 2, 3, 4}}, {{5, 6, 7, 8}}, 3);
   decal.primitives[0].material = 7u | TSDrawPrimitive::Strip;
   const std::vector<shapeWriter::Mesh> meshes = {skin, sharedSkin, sortedDecalShapes::sortedPair(0.5f, 0, 1), decal};

   std::vector<shapeWriter::MeshSpan> spans;
   shapeWriter::Buffer buffer;
   const std::vector<uint8_t> bytes = shapeWriter::write(withMeshes(meshes, version), Breakage(), &spans, &buffer);
   std::unique_ptr<TSShape> shape = shapeTest::load(bytes);
   ASSERT_TRUE(shape);
   for (size_t i = 0; i < meshes.size(); i++)
   {
      const shapeWriter::MeshSpan &span = spans[i];
      const bool decalMesh = meshes[i].type == TSMesh::DecalMeshType;
      // Start the guard numbering at the mesh's first guard (a decal's only
      // one is its last word).
      const U32 guard = decalMesh ? buffer.words[span.end32 - 1] : buffer.words[span.start32 + 1];
      TSShapeAlloc &alloc = gShapeAlloc;
      alloc.setWrite();
      for (U32 g = 0; g < guard; g++)
         alloc.writeGuards();
      // The filler guards go in before the type word here, unlike in the test above, so one offset
      // of guard entries removes them from all three streams.
      alloc.write32(meshes[i].type);
      ASSERT_TRUE(shape->meshes[U32(i)]) << i;
      shape->meshes[U32(i)]->disassemble();
      const std::vector<uint32_t> words(alloc.getWords32() + guard, alloc.getWords32() + alloc.getCount32());
      const std::vector<uint16_t> halves(alloc.getWords16() + guard, alloc.getWords16() + alloc.getCount16());
      const std::vector<uint8_t> eights(alloc.getWords8() + guard, alloc.getWords8() + alloc.getCount8());
      EXPECT_EQ(words, std::vector<uint32_t>(buffer.words.begin() + long(span.start32), buffer.words.begin() + long(span.end32)))
         << i;
      EXPECT_EQ(halves, std::vector<uint16_t>(buffer.halves.begin() + long(span.start16), buffer.halves.begin() + long(span.end16)))
         << i;
      // Before version 22 the file has no encoded normals, which the writer
      // always puts in.
      if (version >= 22)
      {
         EXPECT_EQ(eights, std::vector<uint8_t>(buffer.bytes.begin() + long(span.start8), buffer.bytes.begin() + long(span.end8)))
            << i;
      }
   }
}

// 21 is the last version without encoded normals and 22 the first with them; 25 is the version the
// other tests load by default.
INSTANTIATE_TEST_SUITE_P(Versions, TSMeshWriter, testing::Values(21, 22, 25));

namespace
{
   // One way to damage a loadable pair of cubes. The name also becomes part of the test's name, so
   // gtest needs it unique and made of letters, digits or underscores.
   struct BadMesh
   {
      const char *name;
      std::function<void(std::vector<shapeWriter::Mesh> &)> spoil;
   };
}

class TSMeshBadData : public testing::TestWithParam<BadMesh>
{
};

TEST_P(TSMeshBadData, FailsTheShape)
{
   // Two meshes, so that a parent link can point at itself or at a later mesh.
   std::vector<shapeWriter::Mesh> meshes = {cube(), cube()};
   GetParam().spoil(meshes);
   shapeTest::startConsole();
   PrintCapture capture;
   EXPECT_FALSE(loadMeshes(meshes));
   EXPECT_TRUE(capture.hasError(BadShapeFile));
}

// The counts sit just past their limits for a cube of 8 vertices: index 8 in a frame numbered 0 to
// 7, two frames needing 16 vertices, 14 floats giving 7 coordinate pairs, and nine merge indices
// for a frame of 8.
INSTANTIATE_TEST_SUITE_P(
   Cases, TSMeshBadData,
   testing::Values(
      BadMesh{"ParentIsItself", [](std::vector<shapeWriter::Mesh> &m) { m[1].parent = 1; }},
      BadMesh{"ParentIsLater", [](std::vector<shapeWriter::Mesh> &m) { m[0].parent = 1; }},
      BadMesh{"MoreVerticesThanTheParent",
              [](std::vector<shapeWriter::Mesh> &m) {
                 // The parent link is what makes this case fail as named: 9 vertices are too many
                 // against the 8 the parent can share.
                 m[1].parent = 0;
                 m[1].verts.resize(9);
              }},
      BadMesh{"PrimitivePastTheIndices",
              [](std::vector<shapeWriter::Mesh> &m) { m[0].primitives[0].count = 37; }},
      BadMesh{"IndexPastTheFrame", [](std::vector<shapeWriter::Mesh> &m) { m[0].indices[5] = 8; }},
      BadMesh{"FramesPastTheVertices", [](std::vector<shapeWriter::Mesh> &m) { m[0].frameCount = 2; }},
      BadMesh{"TooFewTextureCoordinates",
              [](std::vector<shapeWriter::Mesh> &m) { m[1].texCoords.resize(14); }},
      BadMesh{"MergeIndexOutOfRange", [](std::vector<shapeWriter::Mesh> &m) { m[0].mergeIndices = {8}; }},
      BadMesh{"MoreMergeIndicesThanAFrame",
              [](std::vector<shapeWriter::Mesh> &m) { m[0].mergeIndices = {0, 1, 2, 3, 4, 5, 6, 7, 0}; }},
      BadMesh{"NegativeFrameCount", [](std::vector<shapeWriter::Mesh> &m) { m[0].frameCount = -1; }}),
   [](const testing::TestParamInfo<BadMesh> &info) { return std::string(info.param.name); });

class TSMeshText : public testing::TestWithParam<int>
{
};

TEST_P(TSMeshText, MeshShapeFromTextReadsBack)
{
   // An empty result means that the data file was not found, so it is checked first to keep a
   // missing file from looking like a parse error.
   const std::string description = shapeTest::dataShapeText("meshes.txt", GetParam());
   ASSERT_FALSE(description.empty()) << "ts/data/meshes.txt not found";

   shapeWriter::Shape shape;
   Breakage breakage;
   std::string error;
   ASSERT_TRUE(shapeWriter::parseShapeText(description, &shape, &breakage, &error)) << error;
   std::unique_ptr<TSShape> read = shapeTest::load(shapeWriter::write(shape, breakage));
   ASSERT_TRUE(read);
   ASSERT_EQ(read->meshes.size(), 3u);
   // Equal pointers, not just equal values: mesh 1 uses its parent's vertex array.
   EXPECT_EQ(read->meshes[1]->verts, read->meshes[0]->verts);
   EXPECT_EQ(read->meshes[0]->getPolyCount(), 12);
   EXPECT_EQ(read->meshes[1]->getPolyCount(), 4);
   EXPECT_EQ(read->meshes[2]->frameCount, 2);
   EXPECT_EQ(read->meshes[2]->meshType, U32(TSMesh::Billboard));
   EXPECT_EQ(read->meshes[2]->getPolyCount(), 3);
}

// gtest pairs values with tests at start-up, so these versions also apply to the TSMeshText test
// defined further down.
INSTANTIATE_TEST_SUITE_P(Versions, TSMeshText, testing::Values(19, 21, 22, 24, 25));

// The fuzzers' seed of every kind (ts/data/kinds.txt) reads back in each
// version, its skins sharing, its decal laid on the board by an instance.
TEST_P(TSMeshText, EveryKindFromTextReadsBack)
{
   const std::string description = shapeTest::dataShapeText("kinds.txt", GetParam());
   ASSERT_FALSE(description.empty()) << "ts/data/kinds.txt not found";

   shapeWriter::Shape shape;
   Breakage breakage;
   std::string error;
   ASSERT_TRUE(shapeWriter::parseShapeText(description, &shape, &breakage, &error)) << error;
   std::unique_ptr<TSShape> read = shapeTest::load(shapeWriter::write(shape, breakage));
   ASSERT_TRUE(read);
   ASSERT_EQ(read->meshes.size(), 5u);
   // The shape holds plain TSMesh pointers. The cast gives null for any other kind, so it also
   // checks that the reader built the right class.
   const TSSkinMesh *skin = dynamic_cast<const TSSkinMesh *>(read->meshes[0]);
   const TSSkinMesh *shared = dynamic_cast<const TSSkinMesh *>(read->meshes[1]);
   ASSERT_TRUE(skin && shared);
   EXPECT_EQ(shared->initialVerts, skin->initialVerts);
   EXPECT_EQ(shared->weights, skin->weights);
   EXPECT_TRUE(dynamic_cast<const TSSortedMesh *>(read->meshes[2]));
   const TSDecalMesh *decal = dynamic_cast<const TSDecalMesh *>(read->meshes[4]);
   ASSERT_TRUE(decal);
   // Building the instance connects the decal to its target mesh, so it has to come before the
   // check of targetMesh. It uses the shape that read owns and, being declared later, is destroyed
   // first.
   TSShapeInstance instance(read.get(), false);
   EXPECT_EQ(decal->targetMesh, read->meshes[3]);
   EXPECT_EQ(decal->texGenSCount, 2);
}


TEST(TSMesh, MeshWithoutAFirstFrameHullHasNoPlanes)
{
   // Frame 0 collapses to a point; frame 1 is a real triangle.
   shapeWriter::Mesh mesh = meshOver({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
   mesh.vertsPerFrame = 3;
   mesh.frameCount = 2;
   mesh.indices = {0, 1, 2};
   mesh.primitives = {list(0, 3)};
   std::unique_ptr<TSShape> shape = loadMeshes({mesh});
   ASSERT_TRUE(shape);
   TSMesh &read = *shape->meshes[0];
   // The three equal points of frame 0 span no area and give no plane. The build then fails for
   // the whole mesh and leaves the arrays empty, even though frame 1 has a proper triangle.
   EXPECT_FALSE(read.buildConvexPlanes());
   EXPECT_TRUE(read.planeNormals.empty());
   // The ray passes through frame 1's triangle at (0.2, 0.2), yet without planes there is nothing
   // to hit. A null hit record is accepted.
   EXPECT_FALSE(read.castRay(1, Point3F(0.2f, 0.2f, 1), Point3F(0.2f, 0.2f, -1), nullptr));
}

TEST(TSMesh, ShadowFillsTheProjectedMeshUnlessTranslucent)
{
   std::vector<shapeWriter::Mesh> meshes = {cube()};
   shapeWriter::Shape description = withMeshes(meshes);
   // Material 2 is the one the cube uses. Its flags leave out 0x4, the translucent bit, so this
   // first shadow is drawn.
   description.materials[2].flags = 0x3;
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   TSMesh &mesh = *shape->meshes[0];

   // x from row 0, y from row 2: the cube covers pixels 4 to 27 of 32.
   MatrixF projection;
   // Mask x is 24 * x + 4 and mask y is 24 * z + 4, so the cube's 0 to 1 range maps to 4 to 28.
   // Pixel 16 is its middle, while 2 and 30 fall outside.
   projection(0, 0) = 24;
   projection(0, 3) = 4;
   projection(2, 2) = 24;
   projection(2, 3) = 4;
   projection(1, 1) = 1;
   std::vector<U32> mask(32, 0);
   mesh.renderShadow(0, projection, 32, mask.data(), shape->materialList);
   // The mask has one 32-bit word per row, with pixel x in bit x of word y.
   auto pixel = [&mask](U32 x, U32 y) { return (mask[y] >> x) & 1; };
   EXPECT_EQ(pixel(16, 16), 1u);
   EXPECT_EQ(pixel(2, 16), 0u);
   EXPECT_EQ(pixel(16, 30), 0u);

   // The flag is changed on the loaded list, so mesh and projection stay the same and the material
   // alone decides. A fresh mask is needed because the first already has bits set.
   shape->materialList->setFlags(2, 0x4);
   std::vector<U32> none(32, 0);
   mesh.renderShadow(0, projection, 32, none.data(), shape->materialList);
   EXPECT_EQ(none, std::vector<U32>(32, 0));
}
