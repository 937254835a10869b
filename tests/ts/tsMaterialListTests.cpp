// The shape material list: its per-version arrays, IFL names and pushes.
#include "sampleShapes.h"
#include "shapeTestSupport.h"

#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

#include <gtest/gtest.h>

namespace
{
   std::vector<shapeWriter::Material> threeMaterials()
   {
      std::vector<shapeWriter::Material> materials(3);
      materials[0].name = "rock.png";
      materials[0].flags = 0x4 | 0x1;
      materials[0].reflectanceMap = 2;
      materials[0].bumpMap = 1;
      materials[0].detailMap = 1;
      materials[0].secondMap = 2;
      materials[0].detailScale = 4.0f;
      materials[0].reflectionAmount = 0.5f;
      materials[1].name = "WATER.IFL";
      materials[1].flags = 0x3;
      materials[1].reflectanceMap = 1;
      materials[2].name = "sky.ifl";
      materials[2].flags = 0x8000003;
      materials[2].reflectanceMap = 2;
      return materials;
   }

   bool readList(TSMaterialList &list, int version, std::vector<uint8_t> bytes)
   {
      TSShape::shapeReadVersion = version;
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return list.read(stream);
   }
}

TEST(TSMaterialList, Version4TakesDefaultsForWhatItDoesNotStore)
{
   shapeTest::startConsole();
   TSMaterialList list;
   ASSERT_TRUE(readList(list, 4, shapeWriter::writeMaterialList(threeMaterials(), 4)));
   ASSERT_EQ(list.size(), 3u);
   EXPECT_EQ(list.getFlags(0), 0x5u | 0x40u); // stored flags, and below 16 translucent means no env map
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_EQ(list.getReflectanceMap(i), S32(i));
      EXPECT_EQ(list.getBumpMap(i), -1);
      EXPECT_EQ(list.getDetailMap(i), -1);
      EXPECT_EQ(list.getSecondMap(i), -1);
      EXPECT_FLOAT_EQ(list.getDetailScale(i), 1.0f);
      EXPECT_FLOAT_EQ(list.getReflectionAmount(i), 1.0f);
   }
   // Before version 6 an ".ifl" name in any case names a frame list.
   EXPECT_STREQ(list.getMaterialName(0), "rock.png");
   EXPECT_EQ(list.getMaterialName(1), nullptr);
   EXPECT_EQ(list.getMaterialName(2), nullptr);
}

TEST(TSMaterialList, LaterVersionsReadTheirArrays)
{
   shapeTest::startConsole();
   TSMaterialList list;
   ASSERT_TRUE(readList(list, 15, shapeWriter::writeMaterialList(threeMaterials(), 15)));
   EXPECT_EQ(list.getFlags(0), 0x45u);
   EXPECT_EQ(list.getReflectanceMap(0), 2);
   EXPECT_FLOAT_EQ(list.getDetailScale(0), 4.0f);
   EXPECT_FLOAT_EQ(list.getReflectionAmount(0), 1.0f);
   EXPECT_EQ(list.getSecondMap(0), -1);
   // From version 6 only the IFL flag drops a name.
   EXPECT_STREQ(list.getMaterialName(1), "WATER.IFL");
   EXPECT_EQ(list.getMaterialName(2), nullptr);

   ASSERT_TRUE(readList(list, 25, shapeWriter::writeMaterialList(threeMaterials(), 25)));
   EXPECT_EQ(list.getFlags(0), 0x5u);
   EXPECT_EQ(list.getSecondMap(0), 2);
   EXPECT_EQ(list.getBumpMap(0), 1);
   EXPECT_FLOAT_EQ(list.getReflectionAmount(0), 0.5f);
}

TEST(TSMaterialList, RefusesMapsOutsideTheListAndShortArrays)
{
   shapeTest::startConsole();
   std::vector<shapeWriter::Material> materials = threeMaterials();
   materials[1].bumpMap = 3;
   TSMaterialList list;
   EXPECT_FALSE(readList(list, 25, shapeWriter::writeMaterialList(materials, 25)));
   std::vector<uint8_t> cut = shapeWriter::writeMaterialList(threeMaterials(), 25);
   cut.resize(cut.size() - 2);
   EXPECT_FALSE(readList(list, 25, cut));
   // A list that does not read whole is left empty, never names without flags.
   EXPECT_EQ(list.size(), 0u);
   cut.resize(8);
   EXPECT_FALSE(readList(list, 25, cut));
   EXPECT_EQ(list.size(), 0u);
}

TEST(TSMaterialList, PushTakesItsOwnIndexForReflectance)
{
   shapeTest::startConsole();
   TSMaterialList list;
   for (int i = 0; i < 7; i++)
      list.push("frame", TSMaterialList::IflFrame, 0);
   list.push("frame", TSMaterialList::IflFrame);
   ASSERT_EQ(list.size(), 8u);
   EXPECT_EQ(list.getReflectanceMap(7), 7);
   EXPECT_EQ(list.getReflectanceMap(3), 0);
   EXPECT_EQ(list.getFlags(7), U32(TSMaterialList::IflFrame));

   // An IFL material shows a frame's name without owning it.
   list.push(nullptr, TSMaterialList::IflMaterial);
   list.copyIflFrame(8, 7);
   EXPECT_EQ(list.getMaterialName(8), list.getMaterialName(7));
   TSMaterialList copy(list);
   EXPECT_EQ(copy.size(), 9u);
   EXPECT_EQ(copy.getReflectanceMap(7), 7);
   // A copy (a skin's) shows other frames without leaking the name it had
   // (the leak checker sees it).
   copy.copyIflFrame(8, 6);
   EXPECT_EQ(copy.getMaterialName(8), copy.getMaterialName(6));
   list.clearMaterials();
   EXPECT_EQ(list.size(), 0u);
}

TEST(TSMaterialList, ShapesReadTheirListAndFindTranslucentObjects)
{
   shapeWriter::Shape description = sampleShapes::sampleShape(25);
   description.materials = threeMaterials();
   description.meshes = {sampleShapes::cube()};
   description.meshes[0].primitives[0].material = 0; // rock: translucent
   description.objects[0].meshCount = 1;
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   ASSERT_TRUE(shape->materialList);
   EXPECT_EQ(shape->materialList->size(), 3u);
   EXPECT_NE(shape->flags & U32(TSShape::HasTranslucency), 0u);
   EXPECT_EQ(shape->subShapeFirstTranslucentObject[0], 0);

   // A material past the list fails the shape; the no-material bit does not.
   description.meshes[0].primitives[0].material = 3;
   EXPECT_FALSE(shapeTest::load(shapeWriter::write(description)));
   description.meshes[0].primitives[0].material = 3 | TSDrawPrimitive::NoMaterial;
   std::unique_ptr<TSShape> plain = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(plain);
   EXPECT_EQ(plain->flags & U32(TSShape::HasTranslucency), 0u);
   EXPECT_EQ(plain->subShapeFirstTranslucentObject[0], 1);

   // An IFL material's slot lies inside the list.
   description.iflMaterials = {shapeWriter::IflMaterial{0, 3}};
   EXPECT_FALSE(shapeTest::load(shapeWriter::write(description)));
}
