// Terraformer transfers: the mission terrain, terrain files, image and raw
// height files, previews and the distribution of terrain materials.
#include "game/ghostSlots.h"
#include "gui/guiTestSupport.h"
#include "testing/fileSizeLimit.h"
#include "testing/memoryTerrain.h"

#include "core/fileStream.h"
#include "editor/guiTerrPreviewCtrl.h"
#include "editor/terraformer.h"
#include "game/gameBase.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A client's block on the server block's file, found as its ghost.
class TestTerrain : public TerrainBlock
{
public:
   // Lets a test give the block a ghost index by hand, since no real connection assigns one here.
   void setNetIndex(S32 index) { mNetIndex = index; }
};

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, so tests check the size before they index into the result.
std::string readFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a small client and server in one process: a server scene graph, a Terraformer named "TF"
// and, once makeTerrain is called, a server block with its client copy. Tests that don't call
// setTerrainInfo rely on the Terraformer's default block size of 256, the side of a terrain file.
class TerraformerTransferTest : public GuiTest
{
protected:
   // The server scene graph and its root are set up here, before a test can register a terrain
   // through makeTerrain. The folder "out" takes the files that tests write and read back.
   void SetUp() override
   {
      GuiTest::SetUp();
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      eval("new Terraformer(TF);");
      mTerraformer = find<Terraformer>("TF");
      ASSERT_NE(mTerraformer, nullptr);
      ASSERT_EQ(std::system("mkdir -p out"), 0);
   }

   // The order matters. The connection globals are cleared before the simulation shuts down, the
   // objects the fixture owns go after it, and the scene root is taken out of the graph before
   // either is deleted.
   void TearDown() override
   {
      mToClient.reset();
      if (mToClient || NetConnection::getLocalClientConnection())
         NetConnection::setLocalClientConnection(nullptr);
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      mClient.reset();
      mServer.reset();
      mControl.reset();
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
      // The fixture gives up its own handle first, so that it no longer holds the terrain file
      // when the resource manager purges.
      mFile = ResourceHandle<TerrainFile>();
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   // The mission terrain "Terrain" (square size 8) on a memory file whose
   // raw height the function gives, with its client copy and a camera.
   TestTerrain *makeTerrain(const std::function<U16(S32, S32)> &height, S32 squareSize = 8)
   {
      TerrainFile *file = new TerrainFile;
      // The heights are raw values in steps of 1/32 unit, so a function that returns 32 * x makes
      // ground that rises by one unit per square.
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] = height(x, y);
      mFile = addMemoryTerrain("terrains/mission.ter", file);
      TestTerrain *terrain = new TestTerrain;
      terrain->setTerrainFileName("terrains/mission.ter");
      terrain->setSquareSize(squareSize);
      terrain->assignName("Terrain");
      // Index 0 is the slot in which mServer places the client block below. The two numbers must
      // agree, or the client copy is not found as the ghost of this block.
      terrain->setNetIndex(0);
      EXPECT_TRUE(terrain->registerObject());
      Sim::getRootGroup()->addObject(terrain);

      mToClient.reset(new GameConnection);
      mServer.reset(new GhostSlots);
      NetConnection::setLocalClientConnection(mToClient.get());
      NetConnection::setServerConnection(mServer.get());
      mClient.reset(new TestTerrain);
      // The client block uses the same file handle as the server block was set up with. Material
      // tests read their results through mClient->getFile(), height tests through the returned
      // block.
      mClient->setFile(mFile);
      mClient->setTerrainFileName("terrains/mission.ter");
      mServer->place(0, mClient.get());
      // A plain GameBase acts as the camera: as control object of the local connection, it is what
      // the camera helpers read and move.
      mControl.reset(new GameBase);
      mToClient->setControlObject(mControl.get());
      return terrain;
   }

   TerraformRegister &reg(S32 number) { return *mTerraformer->getRegister(number); }
   static std::string evalText(const std::string &script) { return Con::evaluateText(script.c_str()); }

   // Borrowed from the simulation, which holds the object under the name "TF".
   Terraformer *mTerraformer = nullptr;
   ResourceHandle<TerrainFile> mFile;
   // The fixture owns these four and not the simulation, which is why TearDown resets each of them
   // itself.
   std::unique_ptr<GameConnection> mToClient;
   std::unique_ptr<GhostSlots> mServer;
   std::unique_ptr<TestTerrain> mClient;
   std::unique_ptr<GameBase> mControl;
};
} // namespace

TEST_F(TerraformerTransferTest, TerrainDataAndSetTerrainRoundTripWithinAThirtySecond)
{
   // The raw heights run from 3200 to below 15500, well inside 16 bits, and the modulo term adds
   // roughness so that the surface is not a plain slope. Cell (10, 20) holds 3200 + 370 + 220 + 5
   // = 3795, or 118.59375 units.
   TerrainBlock *terrain = makeTerrain([](S32 x, S32 y) { return U16(3200 + 37 * x + 11 * y + (x * y) % 13); });
   EXPECT_EQ(evalText("return TF.terrainData(1);"), "1");
   F32 min, max;
   mTerraformer->getMinMax(1, &min, &max);
   EXPECT_FLOAT_EQ(reg(1).at(10, 20), (3200 + 370 + 220 + 200 % 13) / 32.0f);
   // setTerrain stretches the register to the configured height range. Setting that range to the
   // register's own minimum and span makes the transfer back reproduce the original heights.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(256, 8.0f, min, max - min, 0.0f));
   std::vector<U16> before(terrain->getFile()->heightMap, terrain->getFile()->heightMap + TerrainFile::SquareCount);
   // The file is zeroed so that the comparison below passes only if setTerrain really wrote the
   // heights.
   for (U16 &h : terrain->getFile()->heightMap)
      h = 0;
   EXPECT_EQ(evalText("return TF.setTerrain(1);"), "1");
   // One raw step of difference is allowed, because scaling and conversion to integers may lose
   // the last 1/32.
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
      ASSERT_LE(std::abs(S32(terrain->getFile()->heightMap[i]) - S32(before[i])), 1) << i;
   // The camera stands 10 above the ground it was moved over.
   F32 ground = 0.0f;
   const Point3F camera = mControl->getPosition();
   // World coordinates have their origin at the centre of the block, while getHeight counts from
   // its corner. The offset is half a block: 256 * 8 / 2 = 1024.
   ASSERT_TRUE(terrain->getHeight(Point2F(camera.x + 1024.0f, camera.y + 1024.0f), &ground));
   EXPECT_NEAR(camera.z, ground + 10.0f, 1e-3f);
}

TEST_F(TerraformerTransferTest, SetCameraPositionLiftsTheCameraAboveTheGround)
{
   TerrainBlock *terrain = makeTerrain([](S32 x, S32) { return U16(32 * x); });
   eval("TF.setCameraPosition(100, 100);");
   F32 ground = 0.0f;
   // World x = 100 is 1124 from the corner, or 140.5 squares, and the ground there is 140.5 high.
   // Without a given height, the camera therefore ends at 150.5.
   ASSERT_TRUE(terrain->getHeight(Point2F(100.0f + 1024.0f, 100.0f + 1024.0f), &ground));
   EXPECT_NEAR(mControl->getPosition().z, ground + 10.0f, 1e-3f);
   char expected[64];
   std::snprintf(expected, sizeof(expected), "100 100 %g", ground + 10.0f);
   EXPECT_EQ(evalText("return TF.getCameraPosition();"), expected);
   // High enough already: the height stays.
   eval("TF.setCameraPosition(100, 100, 500);");
   EXPECT_FLOAT_EQ(mControl->getPosition().z, 500.0f);
}

TEST_F(TerraformerTransferTest, TransfersNeedTheTerrainAndTheBlockSize)
{
   {
      PrintCapture capture;
      // The register is filled first to show that a failed transfer clears its target and doesn't
      // leave old heights behind. The same is checked for register 2 and the missing file.
      reg(1).fill(3.0f);
      EXPECT_EQ(evalText("return TF.terrainData(1);"), "0");
      EXPECT_TRUE(capture.has("Terraformer::terrainData - TerrainBlock 'terrain' not found."));
      EXPECT_EQ(reg(1).at(5, 5), 0.0f);
      EXPECT_EQ(evalText("return TF.setTerrain(1);"), "0");
      EXPECT_EQ(evalText("return TF.setMaterials(\"1\", \"grass\");"), "0");
   }
   {
      PrintCapture capture;
      reg(2).fill(3.0f);
      EXPECT_EQ(evalText("return TF.terrainFile(2, \"terrains/none.ter\");"), "0");
      EXPECT_TRUE(capture.hasError("Terraformer::terrainFile - invalid terrain file 'terrains/none.ter'."));
      EXPECT_EQ(reg(2).at(5, 5), 0.0f);
   }
   // A terrain file has 256 squares to a side, so a block of 64 cannot be matched to it.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(64, 8.0f, 0.0f, 100.0f, 0.0f));
   PrintCapture capture;
   // There is still neither a mission terrain nor such a file, yet the block size has to be
   // reported for both calls.
   eval("TF.terrainData(1); TF.terrainFile(1, \"terrains/none.ter\");");
   EXPECT_TRUE(capture.hasError("Terraformer::terrainData - invalid blocksize."));
   EXPECT_TRUE(capture.hasError("Terraformer::terrainFile - invalid blocksize."));
}

TEST_F(TerraformerTransferTest, TerrainFileReadsTheFilesHeights)
{
   TerrainFile *file = new TerrainFile;
   // The map is filled by plain index, so the check also fixes the layout: square (3, 2) is entry
   // 2 * 256 + 3 = 515, which gives 515 / 32 = 16.09375 units.
   for (S32 i = 0; i < TerrainFile::SquareCount; i++)
      file->heightMap[i] = U16(i % 4096);
   ResourceHandle<TerrainFile> handle = addMemoryTerrain("terrains/other.ter", file);
   EXPECT_EQ(evalText("return TF.terrainFile(4, \"terrains/other.ter\");"), "1");
   EXPECT_FLOAT_EQ(reg(4).at(3, 2), F32((2 * 256 + 3) % 4096) / 32.0f);
}

TEST_F(TerraformerTransferTest, HeightFieldHoldsTheScaledRegisterAsLittleEndianWords)
{
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
         reg(1).at(x, y) = F32(x + y);
   // The shift moves the columns by 3: column x of the file comes from register column x + 3,
   // wrapped at 256. Columns 252 and 255 below read register columns 255 and 2, one on each side
   // of the wrap.
   eval("TF.setShift(3, 0);");
   EXPECT_EQ(evalText("return TF.saveHeightField(1, \"out/heights.raw\");"), "1");
   const std::string bytes = readFile("out/heights.raw");
   ASSERT_EQ(bytes.size(), 131072u);
   // Puts a word together with its low byte first. The casts to U8 keep a byte of 0x80 or more
   // from being extended with its sign.
   auto word = [&](S32 x, S32 y) {
      const size_t at = (size_t(y) * 256 + size_t(x)) * 2;
      return U16(U8(bytes[at]) | U8(bytes[at + 1]) << 8);
   };
   for (S32 y : {0, 7, 255})
      for (S32 x : {0, 100, 252, 255})
      {
         const F32 cell = F32(((x + 3) & 255) + y);
         // The register spans 0 to 510 and is scaled to 0 to 256, the block size, then stored in
         // steps of 1/32 and truncated. For x = 100 and y = 7 the cell is 110, which gives 110 *
         // 256 / 510 * 32 = 1766.9 and is stored as 1766.
         EXPECT_EQ(word(x, y), U16(S32(cell * 256.0f / 510.0f * 32.0f))) << x << "," << y;
      }
}

TEST_F(TerraformerTransferTest, LargeBlocksClampTheHeightFieldInsteadOfWrapping)
{
   ASSERT_TRUE(mTerraformer->setTerrainInfo(2048, 8.0f, 0.0f, 100.0f, 0.0f));
   // The single raised cell becomes the maximum and scales to 2048 * 32 = 65536, one more than 16
   // bits can hold. A wrapped word would read 0, so both bytes must be 0xff. Cell (5, 0) sits at
   // byte 5 * 2 = 10.
   reg(1).at(5, 0) = 1.0f;
   ASSERT_TRUE(mTerraformer->saveHeightField(1, "out/big.raw"));
   const std::string bytes = readFile("out/big.raw");
   ASSERT_EQ(bytes.size(), size_t(2048) * 2048 * 2);
   EXPECT_EQ(U8(bytes[10]), 0xff);
   EXPECT_EQ(U8(bytes[11]), 0xff);
}

TEST_F(TerraformerTransferTest, AFailedSaveReturnsFalseAndKeepsTheOldFile)
{
   reg(1).at(1, 1) = 2.0f;
   ASSERT_TRUE(mTerraformer->saveHeightField(1, "out/keep.raw"));
   ASSERT_TRUE(mTerraformer->saveGreyscale(1, "out/keep.png"));
   const std::string oldHeights = readFile("out/keep.raw"), oldImage = readFile("out/keep.png");
   // The register changes between the two saves, so a file replaced by the second save would
   // differ from the first.
   reg(1).at(2, 2) = 5.0f;
   {
      // The height field needs 131072 bytes, so a limit of 300 makes the write fail after it has
      // begun. A failed save must leave the earlier file whole, not truncated or half new.
      FileSizeLimit limit(300);
      EXPECT_EQ(evalText("return TF.saveHeightField(1, \"out/keep.raw\");"), "0");
      EXPECT_FALSE(mTerraformer->saveGreyscale(1, "out/keep.png"));
   }
   EXPECT_EQ(readFile("out/keep.raw"), oldHeights);
   EXPECT_EQ(readFile("out/keep.png"), oldImage);
   // A name outside the writable paths is refused.
   EXPECT_FALSE(mTerraformer->saveHeightField(1, "/tmp/escape.raw"));
   EXPECT_FALSE(mTerraformer->saveGreyscale(1, "../escape.png"));
}

TEST_F(TerraformerTransferTest, ColourPreviewShowsLandGreenAndWaterBlue)
{
   ASSERT_TRUE(mTerraformer->setTerrainInfo(4, 8.0f, 0.0f, 100.0f, 0.5f));
   // The cells span exactly 0 to 1, so their values are also their share of the range and compare
   // directly with the water level of 0.5.
   const F32 cells[4] = {0.0f, 0.25f, 0.75f, 1.0f};
   for (S32 x = 0; x < 4; x++)
      reg(1).at(x, 0) = cells[x];
   std::unique_ptr<GBitmap> image(mTerraformer->makeColorPreview(1));
   // Register row 0 is the image's bottom row.
   const ColorI expected[4] = {ColorI(0, 0, 0), ColorI(10, 10, 128), ColorI(15, 191, 15), ColorI(20, 255, 20)};
   for (S32 x = 0; x < 4; x++)
   {
      ColorI pixel;
      ASSERT_TRUE(image->getColor(x, 3, pixel));
      EXPECT_EQ(pixel.red, expected[x].red) << x;
      EXPECT_EQ(pixel.green, expected[x].green) << x;
      EXPECT_EQ(pixel.blue, expected[x].blue) << x;
   }
   // Without water, low ground is white; a constant register is all low.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(4, 8.0f, 0.0f, 100.0f, 0.0f));
   // A constant register has no range, so each cell must count as the lowest height instead of
   // dividing by zero.
   reg(2).fill(3.0f);
   image.reset(mTerraformer->makeColorPreview(2));
   ColorI pixel;
   ASSERT_TRUE(image->getColor(1, 1, pixel));
   EXPECT_EQ(pixel.red, 255);
   EXPECT_EQ(pixel.blue, 255);
}

TEST_F(TerraformerTransferTest, GreyscaleRoundTripAndWhiteLoadsJustBelowOne)
{
   ASSERT_TRUE(mTerraformer->setTerrainInfo(16, 8.0f, 0.0f, 100.0f, 0.0f));
   putBitmap("out/white.png", 16, 16, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   EXPECT_EQ(evalText("return TF.loadGreyscale(1, \"out/white.png\");"), "1");
   // A grey value is divided by 256 and not by 255, so full white loads as 0.99609375 and stays
   // below 1.
   EXPECT_NEAR(reg(1).at(3, 4), 255.0f / 256.0f, 1e-5f);
   // Image row 0 (top) is register row N - 1.
   putBitmap("out/rows.png", 16, 16, [](U32, U32 y) { return y == 0 ? ColorI(200, 0, 0, 255) : ColorI(0, 0, 0, 255); });
   ASSERT_TRUE(mTerraformer->loadGreyscale(2, "out/rows.png"));
   // Red counts with its luminance weight: 0.299 * 200 = 59.8, and 59.8 / 256 is about 0.2336. The
   // tolerance is tight enough to show that the fraction is kept, since a grey rounded to 60 would
   // give 0.2344.
   EXPECT_NEAR(reg(2).at(7, 15), 0.299f * 200.0f / 256.0f, 1e-5f);
   EXPECT_EQ(reg(2).at(7, 0), 0.0f);
}

TEST_F(TerraformerTransferTest, GreyscaleImagesTooSmallOrNarrowAreRefusedAndTheRegisterKept)
{
   ASSERT_TRUE(mTerraformer->setTerrainInfo(16, 8.0f, 0.0f, 100.0f, 0.0f));
   // The fill is a marker: a load that is refused must not have touched the register, not even in
   // part.
   reg(1).fill(0.5f);
   putBitmap("out/small.png", 8, 16, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   // At 16 by 16 this image is large enough, so its size cannot be the cause of the refusal; its
   // Intensity format is.
   GBitmap grey(16, 16, false, GBitmap::Intensity);
   struct Case
   {
      const char *script;
   } cases[] = {{"return TF.loadGreyscale(1, \"out/small.png\");"}, {"return TF.loadGreyscale(1, \"out/missing.png\");"}};
   for (const Case &c : cases)
   {
      PrintCapture capture;
      EXPECT_EQ(evalText(c.script), "0") << c.script;
      EXPECT_GT(capture.errorCount(), 0u) << c.script;
      EXPECT_EQ(reg(1).at(3, 3), 0.5f);
   }
   EXPECT_FALSE(mTerraformer->loadGreyscale(1, grey));
   EXPECT_EQ(reg(1).at(3, 3), 0.5f);
}

TEST_F(TerraformerTransferTest, PreviewsGoToTheTerrainPreviewControlOnly)
{
   ASSERT_TRUE(mTerraformer->setTerrainInfo(8, 8.0f, 0.0f, 100.0f, 0.0f));
   eval("new GuiTerrPreviewCtrl(Preview); new GuiControl(Plain);");
   reg(1).fill(0.5f);
   // Cell (0, 7) is in the last register row and so becomes the top left pixel. The plain preview
   // clamps its height of 2 to full white, while 0.5 gives 0.5 * 255 = 127 after truncation.
   reg(1).at(0, 7) = 2.0f;
   eval("TF.preview(Preview, 1);");
   GuiTerrPreviewCtrl *preview = find<GuiTerrPreviewCtrl>("Preview");
   ASSERT_TRUE(preview->getBitmap());
   EXPECT_STREQ(preview->getBitmap().getName(), "tfImage");
   const GBitmap *bitmap = preview->getBitmap().getBitmap();
   ASSERT_NE(bitmap, nullptr);
   ColorI pixel;
   ASSERT_TRUE(bitmap->getColor(0, 0, pixel));
   EXPECT_EQ(pixel.red, 255);
   ASSERT_TRUE(bitmap->getColor(1, 1, pixel));
   EXPECT_EQ(pixel.green, 127);

   eval("TF.previewScaled(Preview, 1);");
   ASSERT_TRUE(preview->getBitmap().getBitmap()->getColor(0, 0, pixel));
   // The scaled preview stretches the register's own range of 0.5 to 2 to the full grey scale, so
   // the highest cell is white without any clamping.
   EXPECT_EQ(pixel.green, 255);

   PrintCapture capture;
   // One target is a control of another class and the other name does not exist. Each call must
   // report one error of its own.
   eval("TF.preview(Plain, 1); TF.previewScaled(Nothing, 1);");
   EXPECT_EQ(capture.errorCount(), 2u);
}

TEST_F(TerraformerTransferTest, MaterialsFollowTheMasks)
{
   makeTerrain([](S32, S32) { return U16(0); });
   TerrainFile *file = mClient->getFile();
   reg(1).fill(1.0f);
   EXPECT_EQ(evalText("return TF.setMaterials(\"1\", \"grass\");"), "1");
   EXPECT_STREQ(file->materialFileName[0], "grass");
   EXPECT_EQ(file->materialFileName[1], nullptr);
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(40, 9)], 255);
   // The low three bits of the base map hold the material's number, enough for eight materials.
   EXPECT_EQ(file->baseMaterialMap[TerrainFile::indexOf(40, 9)] & 7, 0);

   // Two equal masks: half each. A mask under 15 % of the total drops out.
   reg(2).fill(1.0f);
   for (S32 x = 0; x < 256; x++)
      reg(2).at(x, 3) = 0.1f;
   EXPECT_EQ(evalText("return TF.setMaterials(\"1 2\", \"grass rock\");"), "1");
   EXPECT_STREQ(file->materialFileName[1], "rock");
   // Each mask has a share of 1 / 2, and 0.5 * 255 is truncated to 127.
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(8, 8)], 127);
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(8, 8)], 127);
   // In row 3 the second mask has a share of 0.1 / 1.1, about 9 %, and is dropped. The first is
   // then scaled again to the full 255; without that step it would stay near 231.
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(8, 3)], 255);
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(8, 3)], 0);

   // Names match without regard to case: both masks feed one material.
   reg(3).fill(2.0f);
   EXPECT_EQ(evalText("return TF.setMaterials(\"1 3\", \"Sand SAND\");"), "1");
   // The first spelling in the list is the one that is stored. The second slot must be empty
   // again, although the call before had put "rock" there.
   EXPECT_STREQ(file->materialFileName[0], "Sand");
   EXPECT_EQ(file->materialFileName[1], nullptr);
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(8, 8)], 255);
}

TEST_F(TerraformerTransferTest, BaseMaterialIsTheLargestMask)
{
   makeTerrain([](S32, S32) { return U16(0); });
   TerrainFile *file = mClient->getFile();
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
      {
         // Left of column 128 the first mask leads with 0.9 to 0.1, right of it the second with
         // 0.8 to 0.2, so the base material must change from 0 to 1 between the two columns
         // tested.
         reg(1).at(x, y) = x < 128 ? 0.9f : 0.2f;
         reg(2).at(x, y) = x < 128 ? 0.1f : 0.8f;
      }
   ASSERT_TRUE(mTerraformer->setMaterials("1 2", "grass rock"));
   EXPECT_EQ(file->baseMaterialMap[TerrainFile::indexOf(10, 10)] & 7, 0);
   EXPECT_EQ(file->baseMaterialMap[TerrainFile::indexOf(200, 10)] & 7, 1);
   // Nothing anywhere: material 0 alone.
   reg(1).fill(0.0f);
   reg(2).fill(0.0f);
   ASSERT_TRUE(mTerraformer->setMaterials("1 2", "grass rock"));
   EXPECT_EQ(file->materialAlphaMap[0][TerrainFile::indexOf(10, 10)], 255);
   EXPECT_EQ(file->materialAlphaMap[1][TerrainFile::indexOf(10, 10)], 0);
}

TEST_F(TerraformerTransferTest, MaterialListsThatDoNotFitAreRefusedAndChangeNothing)
{
   makeTerrain([](S32, S32) { return U16(0); });
   TerrainFile *file = mClient->getFile();
   // A valid list goes in first, so that the checks after each refusal can show that names already
   // stored are kept.
   ASSERT_TRUE(mTerraformer->setMaterials("1", "grass"));
   // The first list has nine materials, one more than the eight that fit; the second has two masks
   // for a single material.
   struct Case
   {
      const char *masks;
      const char *materials;
      const char *message;
   } cases[] = {
      {"1 2 3 4 5 6 7 8 9", "a b c d e f g h i", "maximum number of DML Material Exceeded"},
      {"1 2", "a", "materials"},
   };
   for (const Case &c : cases)
   {
      PrintCapture capture;
      EXPECT_FALSE(mTerraformer->setMaterials(c.masks, c.materials)) << c.masks;
      EXPECT_TRUE(capture.has(c.message)) << capture.text();
      EXPECT_STREQ(file->materialFileName[0], "grass");
      EXPECT_EQ(file->materialFileName[1], nullptr);
   }
   // Masks of 128 cells to a side do not fit the terrain's 256 squares, so this list is refused
   // although it is well formed.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(128, 8.0f, 0.0f, 100.0f, 0.0f));
   EXPECT_FALSE(mTerraformer->setMaterials("1", "rock"));
   EXPECT_STREQ(file->materialFileName[0], "grass");
}

TEST_F(TerraformerTransferTest, PreviewTileFollowsTheTerrainSquareSize)
{
   // Without a mission terrain the size falls back to 2048, which is 256 squares of 8 units. With
   // squares of 16 it is 256 * 16 = 4096.
   EXPECT_EQ(GuiTerrPreviewCtrl::currentTerrainSize(), 2048.0f);
   makeTerrain([](S32, S32) { return U16(0); }, 16);
   EXPECT_EQ(GuiTerrPreviewCtrl::currentTerrainSize(), 4096.0f);
}

TEST_F(TerraformerTransferTest, TheTestTextureBlendsTheMaterialsTexturesByTheMasks)
{
   makeTerrain([](S32, S32) { return U16(0); });
   // The files carry an extension while the material names given to setMaterials do not, so the
   // texture lookup has to find the image from the bare name.
   putBitmap("out/grass.png", 16, 16, [](U32, U32) { return ColorI(10, 200, 30, 255); });
   putBitmap("out/rock.png", 16, 16, [](U32, U32) { return ColorI(200, 10, 10, 255); });
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
      {
         reg(1).at(x, y) = x < 128 ? 1.0f : 0.0f;
         reg(2).at(x, y) = x < 128 ? 0.0f : 1.0f;
      }
   // While this script variable is true, setMaterials also writes the blended texture as an image.
   // It is switched off right after the call so that later calls do not write it.
   eval("$terrainTestBmp = true;");
   ASSERT_TRUE(mTerraformer->setMaterials("1 2", "out/grass out/rock"));
   eval("$terrainTestBmp = false;");
   // The loaded image belongs to the caller, so the unique_ptr frees it. The pointer texture below
   // only borrows it and must not outlive it.
   std::unique_ptr<ResourceInstance> written(ResourceManager->loadUnmanaged("terrains/terrain.png"));
   GBitmap *texture = dynamic_cast<GBitmap *>(written.get());
   ASSERT_NE(texture, nullptr) << mConsole.text();
   ASSERT_EQ(texture->getWidth(), 2048u);
   ColorI pixel;
   // The texture has 2048 / 256 = 8 pixels per square. Pixel 80 lies in square 10, where the mask
   // is all grass, and pixel 1600 in square 200, which is all rock.
   ASSERT_TRUE(texture->getColor(80, 80, pixel));
   EXPECT_EQ(pixel.green, 200);
   ASSERT_TRUE(texture->getColor(1600, 900, pixel));
   EXPECT_EQ(pixel.red, 200);
   // Halfway across the edge between squares 127 and 128 the weights are
   // the squares of the bilinear masks: equal, so half of each.
   ASSERT_TRUE(texture->getColor(127 * 8 + 4, 40, pixel));
   // Half of each texture gives (10 + 200) / 2 = 105 in red and (200 + 10) / 2 = 105 in green.
   EXPECT_NEAR(pixel.red, 105, 1);
   EXPECT_NEAR(pixel.green, 105, 1);
}

TEST_F(TerraformerTransferTest, HeightsAboveTheStoredRangeAreClamped)
{
   TerrainBlock *terrain = makeTerrain([](S32, S32) { return U16(0); });
   ASSERT_TRUE(mTerraformer->setTerrainInfo(256, 8.0f, 3000.0f, 100.0f, 0.0f));
   // The ramp gives the register a range, so the heights spread over the whole configured span of
   // 100 units and square 200 lies about 78 units above the minimum.
   for (S32 x = 0; x < 256; x++)
      reg(1).at(x, 4) = F32(x);
   ASSERT_TRUE(mTerraformer->setTerrain(1));
   // 3000 x 32 is beyond 16 bits: the top, not a wrapped value.
   EXPECT_EQ(terrain->getFile()->getHeight(200, 4), 65535);
   // Heights from -500 to -400 are negative throughout and must be stored as 0, the bottom of the
   // unsigned range, instead of wrapping round to large values.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(256, 8.0f, -500.0f, 100.0f, 0.0f));
   ASSERT_TRUE(mTerraformer->setTerrain(1));
   EXPECT_EQ(terrain->getFile()->getHeight(200, 4), 0);
}
