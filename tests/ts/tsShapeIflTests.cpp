// Animated-texture (IFL) frames read from ".ifl" files beside a shape.
#include "sampleShapes.h"
#include "shapeTestSupport.h"

#include "core/resManager.h"
#include "testing/tempDirectory.h"
#include "ts/tsMaterialList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // The sample shape with one IFL material (slot 1) named as given.
   std::unique_ptr<TSShape> shapeWithIfl(const std::string &iflName)
   {
      // The sample shape must bring five names of its own: the one appended below is referred to
      // as index 5.
      shapeWriter::Shape description = sampleShapes::sampleShape(25);
      sampleShapes::addMaterials(description, 2);
      description.materials[1].flags = 0x8000003;
      description.names.push_back(iflName);
      description.iflMaterials = {shapeWriter::IflMaterial{5, 1}};
      return shapeTest::load(shapeWriter::write(description));
   }
}

TEST(TSShapeIfl, FramesLastTheirStepsOfAThirtiethSecond)
{
   std::unique_ptr<TSShape> shape = shapeWithIfl("water.ifl");
   ASSERT_TRUE(shape);
   // Covers the odd spellings of a list: runs of blanks, a leading tab, a missing duration, blank
   // lines, a carriage return and no newline at the end.
   std::string text = "water1.png   5\n\twater2\n\n   \nwater3.bmp 0\nwater4.jpg -3\r\nwater5 2";
   MemStream stream(U32(text.size()), &text[0], true, false);
   TSShape::IflMaterial &ifl = shape->iflMaterials[0];
   // Set by hand because readIflFrames is called directly here. The list holds two materials, so
   // the five frames take slots 2 to 6.
   ifl.firstFrame = S32(shape->materialList->size());
   shape->readIflFrames(stream, ifl);

   EXPECT_EQ(ifl.frameCount, 5);
   ASSERT_EQ(shape->iflFrameTimes.size(), 5u);
   // Times are running totals, each the end of its frame: durations 5, 1, 1, 1 and 2 give 5, 6, 7,
   // 8 and 10 steps.
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[0], 5 * 0.033333335f);
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[1], 6 * 0.033333335f);
   // Durations of 0 or below count as one step: frame times only grow.
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[2], 7 * 0.033333335f);
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[3], 8 * 0.033333335f);
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[4], 10 * 0.033333335f);
   TSMaterialList &list = *shape->materialList;
   ASSERT_EQ(list.size(), 7u);
   // The extension is dropped from the name, and a name written without one stays as it is.
   EXPECT_STREQ(list.getMaterialName(2), "water1");
   EXPECT_STREQ(list.getMaterialName(3), "water2");
   EXPECT_STREQ(list.getMaterialName(6), "water5");
   EXPECT_EQ(list.getFlags(2), U32(TSMaterialList::IflFrame));
   // The frame in slot 4 names its own slot as reflectance map.
   EXPECT_EQ(list.getReflectanceMap(4), 4);
}

TEST(TSShapeIfl, LoadingReadsTheFileBesideTheShapeOnce)
{
   TempDirectory directory;
   shapeTest::startConsole();
   // Directories and files are made before the resource manager is given its paths.
   ASSERT_EQ(std::system("mkdir -p game/shapes/fx"), 0);
   TempDirectory::writeFile("game/shapes/fire.ifl", "flame1.png 2\nflame2.png\n");
   TempDirectory::writeFile("game/shapes/fx/spark.ifl", "spark1.png\n");
   ResourceManager::createGlobal();
   const char *paths[] = {"game"};
   ResourceManager->setModPaths(1, paths);
   {
      // The stored name keeps its backslash; the file is found with a slash.
      std::unique_ptr<TSShape> shape = shapeWithIfl("fx\\spark.ifl");
      ASSERT_TRUE(shape);
      shape->loadIflMaterials("game/shapes");
      // Turning the backslash round for the lookup must not alter the name held by the shape.
      EXPECT_STREQ(shape->getName(5), "fx\\spark.ifl");
      EXPECT_EQ(shape->iflMaterials[0].firstFrame, 2);
      EXPECT_EQ(shape->iflMaterials[0].frameCount, 1);
   }
   std::unique_ptr<TSShape> shape = shapeWithIfl("fire.ifl");
   ASSERT_TRUE(shape);
   shape->loadIflMaterials("game/shapes");
   const TSShape::IflMaterial &ifl = shape->iflMaterials[0];
   EXPECT_EQ(ifl.firstFrame, 2);
   EXPECT_EQ(ifl.firstFrameTime, 0);
   EXPECT_EQ(ifl.frameCount, 2);
   EXPECT_NE(shape->flags & U32(TSShape::IflInit), 0u);
   // flame2 has no duration and counts as one step, so its time is 2 + 1 = 3 steps.
   EXPECT_FLOAT_EQ(shape->iflFrameTimes[1], 3 * 0.033333335f);
   shape->loadIflMaterials("game/shapes");
   // Two materials and two frames: the second call appended nothing.
   EXPECT_EQ(shape->materialList->size(), 4u);

   // A missing list leaves the material on its own texture.
   std::unique_ptr<TSShape> missing = shapeWithIfl("smoke.ifl");
   ASSERT_TRUE(missing);
   missing->loadIflMaterials("game/shapes");
   // Frame 1 is the material's own slot, and a count of 0 says that no list was read.
   EXPECT_EQ(missing->iflMaterials[0].firstFrame, 1);
   EXPECT_EQ(missing->iflMaterials[0].frameCount, 0);
   ResourceManager::destroyGlobal();
}

TEST(TSShapeIfl, OverlongPathKeepsTheOwnTextureWithAWarning)
{
   shapeTest::startConsole();
   std::unique_ptr<TSShape> shape = shapeWithIfl(std::string(200, 'a') + ".ifl");
   ASSERT_TRUE(shape);
   // Has to exist before the load, or the warning would go unrecorded.
   PrintCapture capture;
   // The joined path has 80 + 1 + 204 = 285 characters. A missing file leaves the same 1 and 0
   // behind, so only the warning tells the two cases apart.
   shape->loadIflMaterials(std::string(80, 'd').c_str());
   EXPECT_EQ(shape->iflMaterials[0].firstFrame, 1);
   EXPECT_EQ(shape->iflMaterials[0].frameCount, 0);
   EXPECT_TRUE(capture.has("too long"));
}
