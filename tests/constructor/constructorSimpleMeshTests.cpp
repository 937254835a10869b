/*
 * Builds small interiors from text, loads them and checks the meshes that come out. Each loading
 * test puts lines into a room, written as a given file version, and looks at detail level 0 and
 * its static meshes. Bad input ends in one of two ways: some errors make the load return null,
 * others only print a message and leave a usable mesh.
 */
#include "interior/interiorTestSupport.h"

#include "constructor/constructorSimpleMesh.h"
#include "ts/tsMaterialList.h"

using namespace interiorTest;

namespace
{
   // The room with one mesh described by the lines.
   std::unique_ptr<InteriorResource> loadMesh(const std::string &lines)
   {
      // Version 13 lies above version 10, from which meshes are read. "end" closes the mesh, so
      // callers pass only the lines between.
      return load(room(13, "mesh\n" + lines + "end\n"));
   }

   // The extents differ on each axis, x 0..2, y 0..3 and z -1..5, so a mixed-up axis shows in the
   // bounds.
   const char *const Triangle = "   mvertex 0 0 0\n   mvertex 2 0 -1\n   mvertex 0 3 5\n"
                                "   mnormal 0 0 1\n   mnormal 0 0 1\n   mnormal 0 0 1\n"
                                "   diffuse 0 0\n   diffuse 1 0\n   diffuse 0 1\n"
                                "   lmcoord 0 0\n   lmcoord 1 0\n   lmcoord 0 1\n"
                                "   indices 0 1 2\n";
}

TEST(ConstructorSimpleMesh, ConstructionAndResetGiveTheDefaults)
{
   ConstructorSimpleMesh mesh;
   EXPECT_FLOAT_EQ(mesh.bounds.min.x, -1);
   EXPECT_FLOAT_EQ(mesh.bounds.max.z, 1);
   EXPECT_FLOAT_EQ(mesh.scale.y, 1);
   EXPECT_FALSE(mesh.firstFlag);
   EXPECT_EQ(mesh.materialList, nullptr);
   mesh.vertices.pushBack(Point3F(1, 2, 3));
   mesh.firstFlag = true;
   mesh.transform.m[3] = 5;
   mesh.materialList = new TSMaterialList;
   // reset(false) empties the vertices but keeps their storage and the material list; reset(true)
   // below also lets go of the list.
   mesh.reset(false);
   EXPECT_TRUE(mesh.vertices.empty());
   EXPECT_GT(mesh.vertices.capacity(), 0u);
   EXPECT_FALSE(mesh.firstFlag);
   EXPECT_FLOAT_EQ(mesh.transform.m[3], 0);
   EXPECT_NE(mesh.materialList, nullptr);
   mesh.reset(true);
   EXPECT_EQ(mesh.materialList, nullptr);
}

TEST(ConstructorSimpleMesh, ReadsItsListsAndTakesBoundsFromItsVertices)
{
   std::unique_ptr<InteriorResource> resource =
      loadMesh(std::string(Triangle) + "   primitive 0 2 0 3 translucent\n   mmaterial crate\n"
                                       "   mflags 1 0\n   mbounds 9 9 9 10 10 10\n"
                                       "   transform 1 0 0 4 0 1 0 5 0 0 1 6 0 0 0 1\n   scale 2 2 2\n");
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   ASSERT_EQ(interior.staticMeshes.size(), 1u);
   const ConstructorSimpleMesh &mesh = *interior.staticMeshes[0];
   EXPECT_EQ(mesh.vertices.size(), 3u);
   EXPECT_EQ(mesh.indices.size(), 3u);
   ASSERT_EQ(mesh.primitives.size(), 1u);
   EXPECT_TRUE(mesh.primitives[0].translucent);
   // In "primitive 0 2 0 3" the material comes first and the lightmap second.
   EXPECT_EQ(mesh.primitives[0].lightmapIndex, 2u);
   EXPECT_EQ(mesh.primitives[0].wrapS, 0x2901u);
   ASSERT_NE(mesh.materialList, nullptr);
   EXPECT_STREQ(mesh.materialList->getMaterialName(0), "crate");
   EXPECT_TRUE(mesh.firstFlag);
   EXPECT_FALSE(mesh.secondFlag);
   // The stored bounds give way to the vertices' own.
   EXPECT_FLOAT_EQ(mesh.bounds.min.z, -1);
   EXPECT_FLOAT_EQ(mesh.bounds.max.x, 2);
   EXPECT_FLOAT_EQ(mesh.bounds.max.y, 3);
   // The transform's numbers fill m row by row, so m[7], the eighth, is the 5 that ends the second
   // row.
   EXPECT_FLOAT_EQ(mesh.transform.m[7], 5);
   EXPECT_FLOAT_EQ(mesh.scale.z, 2);
}

TEST(ConstructorSimpleMesh, NoVerticesGiveInvertedBounds)
{
   std::unique_ptr<InteriorResource> resource = loadMesh("   mbounds 0 0 0 1 1 1\n");
   ASSERT_TRUE(resource);
   const ConstructorSimpleMesh &mesh = *resource->detailLevels[0]->staticMeshes[0];
   // With no vertex to narrow them, the bounds stay at their inverted extremes, although the text
   // stores 0..1.
   EXPECT_EQ(mesh.bounds.min.x, F32_MAX);
   EXPECT_EQ(mesh.bounds.min.z, F32_MAX);
   EXPECT_EQ(mesh.bounds.max.y, -F32_MAX);
}

TEST(ConstructorSimpleMesh, MaterialFlag0AndNoTexturesLeaveNoList)
{
   std::unique_ptr<InteriorResource> resource = loadMesh(Triangle);
   ASSERT_TRUE(resource);
   EXPECT_EQ(resource->detailLevels[0]->staticMeshes[0]->materialList, nullptr);
}

TEST(ConstructorSimpleMesh, AbsentTexturesReadNoImage)
{
   // Present flags of 0 are one byte each: the flags and bounds after them
   // read in their places.
   std::unique_ptr<InteriorResource> resource =
      loadMesh(std::string(Triangle) + "   mmaterial a\n   mmaterial b\n   notexture 0\n   notexture 1\n"
                                       "   mflags 0 1\n");
   ASSERT_TRUE(resource);
   const ConstructorSimpleMesh &mesh = *resource->detailLevels[0]->staticMeshes[0];
   EXPECT_TRUE(mesh.secondFlag);
   // Two names make a list of two materials, but neither has an image, so both textures are null.
   EXPECT_TRUE(mesh.materialList->getMaterial(0).isNull());
   EXPECT_TRUE(mesh.materialList->getMaterial(1).isNull());
}

TEST(ConstructorSimpleMesh, EmbeddedTexturesWithoutTheirMaterialAreDropped)
{
   for (const char *materials : {"", "   mmaterial only\n"})
   {
      // A new capture for each pass keeps the first pass's error from satisfying the second.
      PrintCapture capture;
      std::unique_ptr<InteriorResource> resource =
         loadMesh(std::string(Triangle) + materials + "   notexture 0\n   texture 1 4 4 9 9 9\n   mflags 1 1\n");
      ASSERT_TRUE(resource) << materials;
      EXPECT_TRUE(capture.hasError("embedded texture 1 has no material of its own")) << materials;
      // The flags follow the texture, so a true secondFlag shows that the dropped image was still
      // read to its end.
      EXPECT_TRUE(resource->detailLevels[0]->staticMeshes[0]->secondFlag);
   }
}

TEST(ConstructorSimpleMesh, PrimitiveMaterialsMustExist)
{
   PrintCapture capture;
   // One material allows only index 0, so index 1 fails the whole load.
   EXPECT_FALSE(loadMesh(std::string(Triangle) + "   mmaterial a\n   primitive 1 0 0 3\n"));
   EXPECT_TRUE(capture.hasError("primitive 0 names material 1 beyond its 1"));
}

TEST(ConstructorSimpleMesh, MeshesAreReadFromVersion10On)
{
   for (int version : {9, 10})
   {
      difWriter::Dif dif = room(version, std::string("mesh\n") + Triangle + "end\n");
      std::unique_ptr<InteriorResource> resource = load(dif);
      ASSERT_TRUE(resource) << version;
      EXPECT_EQ(resource->detailLevels[0]->staticMeshes.size(), version >= 10 ? 1u : 0u);
   }
}

TEST(ConstructorSimpleMesh, EmbeddedTexturesBecomeTheirMaterialsTextures)
{
   start();
   // The manager must exist before the load makes textures. The inner block then destroys the
   // resource, and with it the texture references, before the manager goes down.
   TextureManager::create();
   {
      std::unique_ptr<InteriorResource> resource =
         loadMesh(std::string(Triangle) + "   mmaterial crate\n   mmaterial glass\n   notexture 0\n"
                                          "   texture 1 8 4 10 200 30\n");
      ASSERT_TRUE(resource);
      TSMaterialList &materials = *resource->detailLevels[0]->staticMeshes[0]->materialList;
      EXPECT_TRUE(materials.getMaterial(0).isNull());
      // Bound by reference, since a copied TextureRef would be a second holder beside the one
      // counted below.
      const TextureRef &glass = materials.getMaterial(1);
      ASSERT_FALSE(glass.isNull());
      EXPECT_STREQ(glass.getName(), "glass");
      EXPECT_EQ(glass.getWidth(), 8u);
      EXPECT_EQ(glass.getHeight(), 4u);
      EXPECT_EQ(glass.getEntry()->refCount, 1);
   }
   TextureManager::preDestroy();
   TextureManager::destroy();
}
