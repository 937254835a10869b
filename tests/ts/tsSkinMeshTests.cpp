// Skinned meshes: reading (own and shared arrays), the skin update against
// matrices worked out here, and the load checks of the skin data.
#include "sampleShapes.h"
#include "shapeTestSupport.h"

#include "testing/printCapture.h"
#include "ts/tsShapeRenderState.h"
#include "ts/tsSkinMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
   const char *const BadShapeFile = "Error: bad shape file.";

   // The 16 floats in memory order, both as the writer's input and as a vector that EXPECT_EQ can
   // compare exactly.
   std::vector<float> rowsOf(const MatrixF &m) { return std::vector<float>(m.m, m.m + 16); }

   MatrixF translation(F32 x, F32 y, F32 z)
   {
      MatrixF m;
      m.setPosition(Point3F(x, y, z));
      return m;
   }

   // A quarter turn about z, then the translation.
   MatrixF quarterTurn(F32 x, F32 y, F32 z)
   {
      // A new matrix is the identity, so four cells are enough to send (x, y, z) to (-y, x, z);
      // (2, 0, 0) becomes (0, 2, 0) before the translation is added.
      MatrixF m;
      m(0, 0) = 0;
      m(0, 1) = -1;
      m(1, 0) = 1;
      m(1, 1) = 0;
      m.setPosition(Point3F(x, y, z));
      return m;
   }

   // Three rest vertices on a line, two bones on nodes 1 and 2; vertex 0
   // takes both bones (0.25, 0.75), vertex 1 bone 1 alone, vertex 2 none.
   shapeWriter::Mesh skin()
   {
      shapeWriter::Mesh mesh;
      mesh.type = TSMesh::SkinMeshType;
      mesh.vertsPerFrame = 3;
      mesh.materialFrameCount = 1;
      mesh.texCoords = {0, 0, 1, 0, 1, 1};
      mesh.indices = {0, 1, 2};
      mesh.primitives = {shapeWriter::Primitive{0, 3, 0}};
      mesh.initialVerts = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
      mesh.initialNorms = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
      // Bone 0 gets a translation and bone 1 the identity, laid end to end as 32 floats. The bone
      // count follows from the length at 16 floats a bone, so 48 would mean three.
      mesh.initialTransforms = rowsOf(translation(-1, 0, 0));
      const std::vector<float> second = rowsOf(MatrixF());
      mesh.initialTransforms.insert(mesh.initialTransforms.end(), second.begin(), second.end());
      // These three arrays run in parallel, one entry per pair: (vertex 0, bone 0, 0.25), (vertex
      // 0, bone 1, 0.75) and (vertex 1, bone 1, 1.0).
      mesh.vertexIndices = {0, 0, 1};
      mesh.boneIndices = {0, 1, 1};
      mesh.weights = {0.25f, 0.75f, 1.0f};
      // Indexed by bone: bone 0 follows node 1 and bone 1 follows node 0. They are crossed so that
      // code taking a bone index for a node index gives a wrong position.
      mesh.nodeIndices = {1, 0};
      return mesh;
   }

   // Puts the given meshes in place of the sample shape's own and gives them all to object 0, so
   // meshes[i] of the loaded shape is the i-th one passed in.
   shapeWriter::Shape withSkins(std::vector<shapeWriter::Mesh> meshes, int version = 25)
   {
      shapeWriter::Shape shape = sampleShapes::sampleShape(version);
      sampleShapes::addMaterials(shape, 2);
      shape.meshes = meshes;
      shape.objects[0].meshCount = int32_t(meshes.size());
      return shape;
   }

   // Goes through the written file format and back, so the reader's checks apply. The result is
   // null when the shape is refused.
   std::unique_ptr<TSShape> loadSkins(std::vector<shapeWriter::Mesh> meshes, int version = 25)
   {
      return shapeTest::load(shapeWriter::write(withSkins(meshes, version)));
   }

   void expectPoint(const Point3F &p, const Point3F &q, const char *what, F32 tolerance = 1e-5f)
   {
      EXPECT_NEAR(p.x, q.x, tolerance) << what;
      EXPECT_NEAR(p.y, q.y, tolerance) << what;
      EXPECT_NEAR(p.z, q.z, tolerance) << what;
   }

   // Node transforms for one skin update, in place while it lives.
   class Pose
   {
   public:
      explicit Pose(std::vector<MatrixF> nodes) : mNodes(std::move(nodes))
      {
         // The global points into this object's own vector, which is never resized afterwards, so
         // the pointer holds until the destructor runs.
         gShapeRenderState.nodeTransforms = mNodes.data();
         gShapeRenderState.nodeTransformCount = S32(mNodes.size());
      }
      ~Pose()
      {
         gShapeRenderState.nodeTransforms = nullptr;
         gShapeRenderState.nodeTransformCount = 0;
      }

   private:
      std::vector<MatrixF> mNodes;
   };

   // The expected image of a rest point under one bone: the bone's initial transform first, then
   // its node's transform. The order matters, since a turn followed by a shift differs from a
   // shift followed by a turn.
   Point3F applied(const MatrixF &node, const MatrixF &initial, const Point3F &p)
   {
      Point3F rest, out;
      initial.transformPointTo(p, rest);
      node.transformPointTo(rest, out);
      return out;
   }
}

TEST(SkinMesh, ReadsItsArraysAndStartsAtRest)
{
   // The same skin must read back alike from all three file versions.
   for (int version : {21, 22, 25})
   {
      std::unique_ptr<TSShape> shape = loadSkins({skin()}, version);
      ASSERT_TRUE(shape) << version;
      // The cast succeeds only if the reader built a skin mesh for this type and not a plain mesh.
      TSSkinMesh *mesh = dynamic_cast<TSSkinMesh *>(shape->meshes[0]);
      ASSERT_TRUE(mesh) << version;
      ASSERT_EQ(mesh->initialVertCount, 3);
      ASSERT_EQ(mesh->boneCount, 2);
      ASSERT_EQ(mesh->weightCount, 3);
      ASSERT_EQ(mesh->nodeIndexCount, 2);
      expectPoint(mesh->initialVerts[2], Point3F(3, 0, 0), "rest vertex");
      expectPoint(mesh->initialNorms[1], Point3F(0, 1, 0), "rest normal");
      EXPECT_EQ(rowsOf(mesh->initialTransforms[0]), rowsOf(translation(-1, 0, 0)));
      // The second pair names vertex 0 again but with bone 1, so these two checks tell the vertex
      // array from the bone array.
      EXPECT_EQ(mesh->vertexIndices[1], 0);
      EXPECT_EQ(mesh->boneIndices[1], 1);
      EXPECT_FLOAT_EQ(mesh->weights[0], 0.25f);
      EXPECT_EQ(mesh->nodeIndices[0], 1);
      // Before any update it draws its rest vertices.
      ASSERT_EQ(mesh->vertCount, 3);
      expectPoint(mesh->verts[1], Point3F(2, 0, 0), "drawn before an update");
      Box3F box;
      mesh->computeBounds(MatrixF(), box, 5, nullptr, nullptr);
      expectPoint(box.min, Point3F(1, 0, 0), "bounds of the rest vertices");
      expectPoint(box.max, Point3F(3, 0, 0), "bounds of the rest vertices");
      // The ray passes straight through rest vertex 1 at (2, 0, 0), and a skin still reports no
      // hit.
      EXPECT_FALSE(mesh->castRay(0, Point3F(2, 0, 1), Point3F(2, 0, -1), nullptr));
   }
}

TEST(SkinMesh, APairedVertexIsTheWeightedSumOfItsBones)
{
   std::unique_ptr<TSShape> shape = loadSkins({skin()});
   ASSERT_TRUE(shape);
   TSSkinMesh &mesh = *static_cast<TSSkinMesh *>(shape->meshes[0]);
   const MatrixF node0 = quarterTurn(0, 5, 0);
   const MatrixF node1 = quarterTurn(1, 0, 0);
   Pose pose({node0, node1});
   mesh.updateSkin();

   // Bone 0 is node 1 x translation(-1, 0, 0); bone 1 is node 0 x identity.
   const MatrixF initial0 = translation(-1, 0, 0);
   // Vertex 0 at (1, 0, 0) goes to the origin under the initial transform, and node 1 then moves
   // it to (1, 0, 0).
   const Point3F b0 = applied(node1, initial0, Point3F(1, 0, 0));
   // Through bone 1 the same vertex turns to (0, 1, 0) and shifts to (0, 6, 0). The weighted sum
   // is 0.25 of the first image plus 0.75 of this one, or (0.25, 4.5, 0).
   const Point3F b1 = applied(node0, MatrixF(), Point3F(1, 0, 0));
   expectPoint(mesh.verts[0], b0.times(0.25f).plus(b1.times(0.75f)), "0.25 B1 v + 0.75 B2 v");
   expectPoint(mesh.verts[1], applied(node0, MatrixF(), Point3F(2, 0, 0)), "one bone");
   expectPoint(mesh.verts[2], Point3F(3, 0, 0), "a vertex no pair names stays at rest");
   // Normals turn with the bones' rotation only and come out unit length.
   expectPoint(mesh.norms[0], Point3F(0, 0, 1), "normal along the turn's axis", 2e-3f);
   // The shift by 5 in y must not reach the normal: (0, 1, 0) turns to (-1, 0, 0) and stays there.
   // The tolerance is wider than for positions because the unit length is only approximate.
   expectPoint(mesh.norms[1], Point3F(-1, 0, 0), "turned normal", 2e-3f);
}

TEST(SkinMesh, PairsOfOneVertexNeedNotFollowEachOther)
{
   shapeWriter::Mesh interleaved = skin();
   // A pair of vertex 1 now stands between the two of vertex 0. An update that finished a vertex
   // as soon as the index changed would lose one of its shares.
   interleaved.vertexIndices = {0, 1, 0};
   interleaved.boneIndices = {0, 1, 1};
   interleaved.weights = {0.25f, 1.0f, 0.75f};
   std::unique_ptr<TSShape> shape = loadSkins({interleaved});
   ASSERT_TRUE(shape);
   TSSkinMesh &mesh = *static_cast<TSSkinMesh *>(shape->meshes[0]);
   const MatrixF node0 = translation(0, 4, 0);
   const MatrixF node1 = translation(0, 0, 8);
   Pose pose({node0, node1});
   mesh.updateSkin();
   const Point3F b0 = applied(node1, translation(-1, 0, 0), Point3F(1, 0, 0));
   const Point3F b1 = applied(node0, MatrixF(), Point3F(1, 0, 0));
   // The images are (0, 0, 8) at weight 0.25 and (1, 4, 0) at 0.75, which add up to (0.75, 3, 2).
   expectPoint(mesh.verts[0], b0.times(0.25f).plus(b1.times(0.75f)), "both pairs of vertex 0 count");
   expectPoint(mesh.verts[1], Point3F(2, 4, 0), "vertex 1");
}

TEST(SkinMesh, EachSkinKeepsItsOwnResultAndUnnamedVerticesStayAtRest)
{
   // The second skin names only vertex 0; its vertex 2 must not take the
   // first skin's result.
   shapeWriter::Mesh first = skin();
   first.vertexIndices = {0, 1, 2};
   first.boneIndices = {1, 1, 1};
   first.weights = {1, 1, 1};
   shapeWriter::Mesh second = skin();
   second.vertexIndices = {0};
   second.boneIndices = {1};
   second.weights = {1};
   std::unique_ptr<TSShape> shape = loadSkins({first, second});
   ASSERT_TRUE(shape);
   TSSkinMesh &a = *static_cast<TSSkinMesh *>(shape->meshes[0]);
   TSSkinMesh &b = *static_cast<TSSkinMesh *>(shape->meshes[1]);
   Pose pose({translation(0, 10, 0), MatrixF()});
   // The first skin runs first, so that its moved vertex 2, at y 10, would show up in the second
   // skin if the two shared their results.
   a.updateSkin();
   b.updateSkin();
   expectPoint(b.verts[0], Point3F(1, 10, 0), "named vertex");
   expectPoint(b.verts[2], Point3F(3, 0, 0), "unnamed vertex at rest");
   expectPoint(a.verts[2], Point3F(3, 10, 0), "the first skin's result stays its own");
}

TEST(SkinMesh, OnlyNormalsLongerThanATenthAreNormalised)
{
   shapeWriter::Mesh mesh = skin();
   // This normal is about 0.07 long, under the limit of a tenth, while the other two, 2 and 0.5
   // long, are above it.
   const float shortLength = std::sqrt(0.005f);
   mesh.initialNorms = {{shortLength, 0, 0}, {0, 2, 0}, {0, 0, 0.5f}};
   mesh.vertexIndices = {0, 1, 2};
   mesh.boneIndices = {1, 1, 1};
   mesh.weights = {1, 1, 1};
   std::unique_ptr<TSShape> shape = loadSkins({mesh});
   ASSERT_TRUE(shape);
   TSSkinMesh &read = *static_cast<TSSkinMesh *>(shape->meshes[0]);
   // With identity nodes and bone 1's identity transform the normals arrive unchanged, so any
   // change of length comes from normalising.
   Pose pose({MatrixF(), MatrixF()});
   read.updateSkin();
   EXPECT_FLOAT_EQ(read.norms[0].lengthSquared(), 0.005f) << "squared length 0.005 stays";
   EXPECT_NEAR(read.norms[1].y, 1.0f, 2e-3f);
   EXPECT_NEAR(read.norms[2].z, 1.0f, 2e-3f);
   EXPECT_NEAR(TSSkinMesh::approximateInverseSqrt(4.0f), 0.5f, 1e-3f);
   // The exact value is about 7.07, so the allowed error of 0.01 is roughly one part in 700.
   EXPECT_NEAR(TSSkinMesh::approximateInverseSqrt(0.02f), 1.0f / std::sqrt(0.02f), 1e-2f);
}

TEST(SkinMesh, WithoutNodeTransformsOrOutsideThemBonesRest)
{
   std::unique_ptr<TSShape> shape = loadSkins({skin()});
   ASSERT_TRUE(shape);
   TSSkinMesh &mesh = *static_cast<TSSkinMesh *>(shape->meshes[0]);
   // No Pose is alive here, so the global holds no matrices and the update must leave the vertices
   // at rest.
   mesh.updateSkin();
   expectPoint(mesh.verts[0], Point3F(1, 0, 0), "no transforms");
   {
      // Only node 0 has a transform: bone 0 (node 1) rests, so its
      // translation(-1) image of vertex 0 is not applied.
      Pose pose({translation(0, 1, 0)});
      mesh.updateSkin();
      // Bone 0 gives the rest point (1, 0, 0) and bone 1 gives (1, 1, 0), so the expected vertex
      // is (1, 0.75, 0).
      expectPoint(mesh.verts[0], Point3F(1, 0, 0).times(0.25f).plus(Point3F(1, 1, 0).times(0.75f)), "node 1 absent");
   }
}

TEST(SkinMesh, AChildSharesItsParentsSkin)
{
   shapeWriter::Mesh child = skin();
   child.parent = 0;
   child.initialVerts.resize(2);
   child.initialNorms.resize(2);
   child.vertexIndices = {0};
   child.boneIndices = {0};
   // The child's weight differs from the parent's 0.25 on purpose: reading back 0.25 shows that
   // the parent's array was used.
   child.weights = {0};
   child.vertsPerFrame = 2;
   child.texCoords.resize(4);
   // With two vertices per frame an index of 2 would be out of range, so the triangle repeats
   // vertex 1.
   child.indices = {0, 1, 1};
   for (bool dropParent : {false, true})
   {
      shapeWriter::Shape shape = withSkins({skin(), child});
      if (dropParent)
      {
         // Two details: the parent's (dropped by skipLoadDLs 1) and the child's.
         shape.objects[0].meshCount = 2;
         shapeWriter::Detail second = shape.details[0];
         // The new detail uses the object's second mesh, the child, so dropping the first detail
         // takes away the parent alone.
         second.objectDetail = 1;
         second.size = 1.0f;
         shape.details.push_back(second);
         shape.smallestVisibleDetail = 1;
         shapeTest::startConsole();
         Con::setVariableString("$pref::TS::skipLoadDLs", "1");
      }
      std::unique_ptr<TSShape> read = shapeTest::load(shapeWriter::write(shape));
      // Put back before the ASSERT below, which could end the test early and leave the setting on
      // for later loads.
      Con::setVariableString("$pref::TS::skipLoadDLs", "0");
      ASSERT_TRUE(read) << dropParent;
      // The slot of a dropped parent is null, yet the child must still have the shared arrays, so
      // they cannot depend on the parent mesh being kept.
      EXPECT_EQ(read->meshes[0] == nullptr, dropParent);
      TSSkinMesh *mesh = dynamic_cast<TSSkinMesh *>(read->meshes[1]);
      ASSERT_TRUE(mesh);
      // The counts are the child's own, 2 and 1, while the contents checked below are the
      // parent's.
      ASSERT_EQ(mesh->initialVertCount, 2);
      ASSERT_EQ(mesh->weightCount, 1);
      // The parent's first pair, bones and node indices.
      EXPECT_EQ(mesh->vertexIndices[0], 0);
      EXPECT_FLOAT_EQ(mesh->weights[0], 0.25f);
      EXPECT_EQ(rowsOf(mesh->initialTransforms[0]), rowsOf(translation(-1, 0, 0)));
      EXPECT_EQ(mesh->nodeIndices[0], 1);
      expectPoint(mesh->initialVerts[1], Point3F(2, 0, 0), "shared rest vertex");
   }
}

namespace
{
   // One way to break a valid pair of skins. The name becomes part of the test's name, so it must
   // be unique and hold no spaces or punctuation.
   struct BadSkin
   {
      const char *name;
      std::function<void(std::vector<shapeWriter::Mesh> &)> spoil;
   };
}

class SkinMeshBadData : public testing::TestWithParam<BadSkin>
{
};

TEST_P(SkinMeshBadData, FailsTheShape)
{
   std::vector<shapeWriter::Mesh> meshes = {skin(), skin()};
   // The second skin shares the first one's arrays, so a case can break either the parent or what
   // the child asks of it.
   meshes[1].parent = 0;
   GetParam().spoil(meshes);
   shapeTest::startConsole();
   // Capturing starts before the load, because the error is printed while the shape is being read.
   PrintCapture capture;
   EXPECT_FALSE(loadSkins(meshes));
   EXPECT_TRUE(capture.hasError(BadShapeFile));
}

// The limits come from skin(): three rest vertices, two bones and three pairs. An index equal to
// its count, such as vertex 3 or bone 2, is the first bad one.
INSTANTIATE_TEST_SUITE_P(
   Cases, SkinMeshBadData,
   testing::Values(
      BadSkin{"VertexIndexPastTheRestVertices", [](std::vector<shapeWriter::Mesh> &m) { m[0].vertexIndices[2] = 3; }},
      BadSkin{"NegativeVertexIndex", [](std::vector<shapeWriter::Mesh> &m) { m[0].vertexIndices[0] = -1; }},
      BadSkin{"BoneIndexPastTheBones", [](std::vector<shapeWriter::Mesh> &m) { m[0].boneIndices[1] = 2; }},
      BadSkin{"NodeIndexPastTheNodes", [](std::vector<shapeWriter::Mesh> &m) { m[0].nodeIndices[1] = 2; }},
      BadSkin{"NegativeNodeIndex", [](std::vector<shapeWriter::Mesh> &m) { m[0].nodeIndices[0] = -1; }},
      BadSkin{"FewerNodeIndicesThanBones", [](std::vector<shapeWriter::Mesh> &m) { m[0].nodeIndices = {0}; }},
      BadSkin{"FramesPastTheRestVertices",
              [](std::vector<shapeWriter::Mesh> &m) {
                 m[0].vertsPerFrame = 4;
                 // The texture coordinates grow along with the frame, two floats for each of 4
                 // vertices, so the frame exceeds just the three rest vertices.
                 m[0].texCoords.resize(8);
              }},
      BadSkin{"IndexPastTheFrame", [](std::vector<shapeWriter::Mesh> &m) { m[0].indices[1] = 3; }},
      BadSkin{"ChildWithMoreRestVertices", [](std::vector<shapeWriter::Mesh> &m) { m[1].initialVerts.resize(4); }},
      BadSkin{"ChildWithMoreBones", [](std::vector<shapeWriter::Mesh> &m) { m[1].initialTransforms.resize(48); }},
      BadSkin{"ChildWithMorePairs", [](std::vector<shapeWriter::Mesh> &m) { m[1].weights.resize(4); }},
      BadSkin{"ChildOfAStandardMeshWithBones",
              [](std::vector<shapeWriter::Mesh> &m) {
                 // The parent becomes a plain mesh with vertices and normals of its own, which
                 // leaves the child no bones to share.
                 m[0].type = TSMesh::StandardMeshType;
                 m[0].verts = m[0].initialVerts;
                 m[0].norms = m[0].initialNorms;
              }}),
   [](const testing::TestParamInfo<BadSkin> &info) { return std::string(info.param.name); });
