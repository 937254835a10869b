// The world screen's shape files as tools/run-engine.sh writes them: the
// demonstration shape as a version 15 file reads, and anims/dance.dsq adds
// its "dance" to it.
#include "gameScript.h"

#include "console/consoleTestEnvironment.h"
#include "core/memStream.h"
#include "testing/printCapture.h"
#include "ts/tsShape.h"
#include "ts/writer/sequenceWriter.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
   std::vector<uint8_t> written(const std::string &file, const char *version, bool sequences)
   {
      std::string text = gameScript(file.c_str());
      const size_t at = text.find("version 25");
      if (version && at != std::string::npos)
         text.replace(at, 10, std::string("version ") + version);
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      EXPECT_TRUE(shapeWriter::parseShapeText(text, &shape, &breakage, &error)) << error;
      return sequences ? shapeWriter::writeSequenceFile(shapeWriter::sequenceFileOf(shape))
                       : shapeWriter::write(shape);
   }
}

TEST(WorldShapeFiles, TheVersion15ShapeGainsTheDanceSequence)
{
   consoleTest::start();
   PrintCapture capture;
   std::vector<uint8_t> shapeBytes = written("shapes/demo.txt", "15", false);
   MemStream shapeStream(U32(shapeBytes.size()), shapeBytes.data(), true, false);
   std::unique_ptr<TSShape> shape(static_cast<TSShape *>(TSShape::createFromStream(shapeStream)));
   ASSERT_TRUE(shape) << (capture.lines.empty() ? "" : capture.lines.back().text);
   EXPECT_EQ(shape->readVersion, 15);
   EXPECT_GE(shape->findSequence(shape->findName("spin")), 0);
   // The far billboard level comes through the old layout whole, so the
   // world screen's shape still turns billboard in the distance.
   ASSERT_EQ(shape->details.size(), 3u);
   EXPECT_LT(shape->details[2].subShape, 0);
   EXPECT_EQ(U32(shape->details[2].objectDetail) & 0x7F, 8u);
   EXPECT_EQ(U32(shape->details[2].objectDetail) >> 23 & 0xFF, 64u);
   EXPECT_EQ(shape->smallestVisibleDetail, 2);

   std::vector<uint8_t> danceBytes = written("anims/dance.txt", nullptr, true);
   MemStream danceStream(U32(danceBytes.size()), danceBytes.data(), true, false);
   ASSERT_TRUE(shape->importSequences(danceStream)) << (capture.lines.empty() ? "" : capture.lines.back().text);
   EXPECT_GE(shape->findSequence(shape->findName("dance")), 0);
}
