// The terrain editor's undo and redo, mirroring, empty squares, the base
// material stack, the material list and the script methods' errors.
#include "terrainEditorTestSupport.h"
#include "testing/fileSizeLimit.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
// Drives the editor by script text sent to TE, then reads heights, material flags, alpha maps and
// the undo and redo lists straight from the terrain and editor objects. The fixture lays down a
// known height pattern first, so a test can work out what a square held before its edit. Undo
// takes back the newest record first and redo replays it, and several tests rely on that order.
class TerrainEditorUndoTest : public TerrainEditorTest
{
protected:
   void SetUp() override
   {
      TerrainEditorTest::SetUp();
      // Raw heights hold 32 steps per unit, so square (3, 3) reads back as 3 + 256 * 3 = 771.
      // Masking y with 7 keeps the largest raw value at 32 * 2047 = 65504, which still fits U16.
      makeTerrain([](S32 x, S32 y) { return U16(32 * (x + 256 * (y & 7))); });
   }

   // One recorded edit: setHeight on one square.
   void edit(S32 x, S32 y, F32 to)
   {
      // setHeight acts on the whole selection, so it is emptied first to hold the record to one
      // square.
      eval("TE.clearSelection();");
      select({Point2I(x, y)});
      eval("TE.setHeightVal = " + std::to_string(to) + "; TE.processAction(setHeight);");
   }
};

TEST_F(TerrainEditorUndoTest, TheUndoListKeepsNineteenRecords)
{
   for (S32 i = 0; i < 25; i++)
      edit(i, 0, 500.0f);
   // With room for 19 records, 25 edits push out the six oldest, those of squares 0 to 5. The
   // undos below therefore restore squares 6 to 24 and leave the first six at 500.
   EXPECT_EQ(mEditor->getUndoList().size(), 19u);
   for (S32 i = 0; i < 19; i++)
      eval("TE.undo();");
   for (S32 i = 0; i < 25; i++)
      EXPECT_FLOAT_EQ(height(i, 0), i < 6 ? 500.0f : F32(i)) << i;
   eval("TE.undo();");   // the list is empty: nothing happens
   EXPECT_FLOAT_EQ(height(6, 0), 6.0f);
}

TEST_F(TerrainEditorUndoTest, RedoReturnsTheEditAndANewEditEmptiesIt)
{
   select({Point2I(3, 3), Point2I(4, 3)});
   // Two actions make two records, so it takes two undos: the first returns the height, the second
   // the empty flags.
   eval("TE.processAction(setEmpty); TE.setHeightVal = 9; TE.processAction(setHeight);");
   const U32 at = TerrainFile::indexOf(3, 3);
   eval("TE.undo(); TE.undo();");
   EXPECT_FLOAT_EQ(height(3, 3), F32(3 + 256 * 3));
   EXPECT_EQ(file().materialMap[at].flags & TerrainMaterial::Empty, 0);
   EXPECT_TRUE(mTerrain->getEmptyRuns().empty());
   eval("TE.redo(); TE.redo();");
   EXPECT_FLOAT_EQ(height(3, 3), 9.0f);
   EXPECT_EQ(file().materialMap[at].flags & TerrainMaterial::Empty, TerrainMaterial::Empty);
   EXPECT_EQ(mTerrain->getEmptyRuns().size(), 1u);
   eval("TE.undo();");
   // The two redos had used up the list, so this undo gives the next edit a record to discard.
   EXPECT_EQ(mEditor->getRedoList().size(), 1u);
   edit(10, 10, 1.0f);
   EXPECT_TRUE(mEditor->getRedoList().empty());
}

TEST_F(TerrainEditorUndoTest, UndoAfterPaintingReturnsTheAlphas)
{
   U8 *base = file().getMaterialAlphaMap(0);
   // Slot 0 has a name and full weight on the square, so grass goes to slot 1 and takes the weight
   // over: 255 and 0 become 0 and 255. Undo and redo must change both maps together.
   file().materialFileName[0] = StringTable->insert("rock");
   base[TerrainFile::indexOf(12, 12)] = 255;
   select({Point2I(12, 12)});
   eval("TE.paintMaterial = grass; TE.processAction(paintMaterial);");
   ASSERT_EQ(base[TerrainFile::indexOf(12, 12)], 0);
   eval("TE.undo();");
   EXPECT_EQ(base[TerrainFile::indexOf(12, 12)], 255);
   EXPECT_EQ(file().materialAlphaMap[1][TerrainFile::indexOf(12, 12)], 0);
   eval("TE.redo();");
   EXPECT_EQ(base[TerrainFile::indexOf(12, 12)], 0);
   EXPECT_EQ(file().materialAlphaMap[1][TerrainFile::indexOf(12, 12)], 255);
}

TEST_F(TerrainEditorUndoTest, MirroringCopiesHalfAndKeepsTheLine)
{
   // Modes m and m + 4 copy across the same mirror in opposite directions. Mode 0 flips y, so row
   // 10 takes row 255 - 10 = 245; mode 2 flips x. Mode 1 swaps x and y, and mode 3 maps (x, y) to
   // (255 - y, 255 - x), so (250, 100) reads (155, 5). Mode -1 gives the same result as 7.
   struct Case
   {
      S32 mode;
      Point2I destination, source;
      // A flip has no middle row and writes exactly half the squares. A diagonal has 256 squares
      // that map to themselves, which leaves (65536 - 256) / 2 = 32640.
      S32 copied;
   } cases[] = {
      {0, {5, 10}, {5, 245}, 128 * 256},       {4, {5, 200}, {5, 55}, 128 * 256},
      {2, {200, 9}, {55, 9}, 128 * 256},       {6, {9, 9}, {246, 9}, 128 * 256},
      {1, {40, 7}, {7, 40}, 255 * 256 / 2},    {5, {7, 40}, {40, 7}, 255 * 256 / 2},
      {3, {250, 100}, {155, 5}, 255 * 256 / 2}, {7, {5, 100}, {155, 250}, 255 * 256 / 2},
      {-1, {5, 100}, {155, 250}, 255 * 256 / 2},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.mode);
      // Each square gets its own value, 0 to 65535, so a copied height tells which square it came
      // from.
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            setRaw(x, y, U16(x + 256 * y));
      mEditor->getUndoList().clear();
      eval("TE.mirrorTerrain(" + std::to_string(c.mode) + ");");
      EXPECT_EQ(raw(c.destination.x, c.destination.y), U16(c.source.x + 256 * c.source.y));
      ASSERT_EQ(mEditor->getUndoList().size(), 1u);
      EXPECT_EQ(S32(mEditor->getUndoList()[0]->size()), c.copied);
      // The source half and the diagonal modes' mirror line keep their heights.
      EXPECT_EQ(raw(c.source.x, c.source.y), U16(c.source.x + 256 * c.source.y));
      // (77, 77) lies on the mirror line of modes 1 and 5. The other diagonal is x + y = 255,
      // hence 255 - 77 = 178.
      const S32 lineY = c.mode == 1 || c.mode == 5 ? 77 : 178;
      if (c.mode & 1)
      {
         EXPECT_EQ(raw(77, lineY), U16(77 + 256 * lineY));
      }
   }
   EXPECT_TRUE(mEditor->isDirty());
}

TEST_F(TerrainEditorUndoTest, MarkEmptySquaresClearsFirst)
{
   select({Point2I(3, 3), Point2I(200, 9)});
   eval("TE.processAction(setEmpty);");
   ASSERT_FALSE(mTerrain->getEmptyRuns().empty());
   // Counted after setEmpty has added its record, so the comparison at the end shows that
   // markEmptySquares records nothing.
   const size_t undo = mEditor->getUndoList().size();
   eval("TE.markEmptySquares();");   // no interiors stand on it
   EXPECT_EQ(file().materialMap[TerrainFile::indexOf(3, 3)].flags & TerrainMaterial::Empty, 0);
   EXPECT_TRUE(mTerrain->getEmptyRuns().empty());
   EXPECT_EQ(mEditor->getUndoList().size(), undo);
}

TEST_F(TerrainEditorUndoTest, BaseMaterialStackAndLoneMaterial)
{
   file().materialFileName[0] = StringTable->insert("rock");
   file().materialFileName[2] = StringTable->insert("sand");
   file().baseMaterialMap[TerrainFile::indexOf(4, 4)] = 2;
   eval("TE.popBaseMaterialInfo();");   // empty stack: nothing
   EXPECT_EQ(file().baseMaterialMap[TerrainFile::indexOf(4, 4)], 2);
   // The lone material replaces the name in slot 0 and sets the base map to 0, but leaves slot 2
   // named. The push must come first, or the pop could not bring back rock and the 2.
   eval("TE.pushBaseMaterialInfo(); TE.setLoneBaseMaterial(mud);");
   EXPECT_EQ(file().materialFileName[0], StringTable->insert("mud"));
   EXPECT_EQ(file().materialFileName[2], StringTable->insert("sand"));
   EXPECT_EQ(file().baseMaterialMap[TerrainFile::indexOf(4, 4)], 0);
   eval("TE.popBaseMaterialInfo();");
   EXPECT_EQ(file().materialFileName[0], StringTable->insert("rock"));
   EXPECT_EQ(file().baseMaterialMap[TerrainFile::indexOf(4, 4)], 2);
   EXPECT_EQ(mEditor->getMaterialInfoCount(), 0u);
}

TEST_F(TerrainEditorUndoTest, MaterialListTexts)
{
   eval("TE.setTerrainMaterials(\"Rock\\n\\nGrass\");");
   EXPECT_EQ(call("return TE.getTerrainMaterials();"), "Rock\n\nGrass\n\n\n\n\n\n");
   // The list text has a line for each of the eight slots, while the texture calls skip unnamed
   // ones: Grass sits in slot 2 but is texture 1.
   EXPECT_EQ(call("return TE.getNumTextures();"), "2");
   EXPECT_EQ(call("return TE.getTextureName(1);"), "Grass");
   EXPECT_EQ(call("return TE.getTextureName(2);"), "");
   EXPECT_EQ(call("return TE.getTextureName(9);"), "");
   eval("TE.setTerrainMaterials(\"a\\nb\");");
   EXPECT_EQ(call("return TE.getTerrainMaterials();"), "a\nb\n\n\n\n\n\n\n");
}

TEST_F(TerrainEditorUndoTest, ScriptErrors)
{
   PrintCapture capture;
   eval("TE.setBrushSize(0, 5); TE.setBrushSize(41, 5);");
   EXPECT_EQ(capture.errorCount(), 2u);
   EXPECT_TRUE(capture.hasError("TerrainEditor::cSetBrushSize: invalid brush dimension. [1-40]."));
   EXPECT_EQ(mEditor->getBrushSize().x, 1);
   // The ellipse takes over the size set before it, and the unknown type star leaves the ellipse
   // in place.
   eval("TE.setBrushSize(40, 2); TE.setBrushType(ellipse); TE.setBrushType(star);");
   EXPECT_EQ(mEditor->getMouseBrush()->getSize().x, 40);
   EXPECT_NE(dynamic_cast<EllipseBrush *>(mEditor->getMouseBrush()), nullptr);
   // An unpositioned brush reports where the previous one stood.
   eval("TE.setBrushPos(7, 8); TE.setBrushType(box);");
   EXPECT_EQ(call("return TE.getBrushPos();"), "7 8");
   EXPECT_TRUE(mEditor->getMouseBrush()->empty());
}

TEST_F(TerrainEditorUndoTest, ResetSelectionWeights)
{
   select({Point2I(1, 1), Point2I(2, 2)});
   Selection &current = mEditor->getDefaultSelection();
   current[0].weight = 0.5f;
   current[1].primarySelect = false;
   current[1].weight = 0.25f;
   // Passing true also drops squares that are not primary, here (2, 2); the one that remains gets
   // weight 1.
   eval("TE.resetSelWeights(true);");
   ASSERT_EQ(current.size(), 1u);
   EXPECT_FLOAT_EQ(current[0].weight, 1.0f);
   EXPECT_GE(current.find(Point2I(1, 1)), 0);
}

TEST_F(TerrainEditorTest, NotAttachedMessagesNameTheOperation)
{
   PrintCapture capture;
   eval("TE.processAction(); TE.markEmptySquares(); TE.clearModifiedFlags(); TE.buildMaterialMap();"
        "TE.pushBaseMaterialInfo(); TE.popBaseMaterialInfo(); TE.setLoneBaseMaterial(a);"
        "$n = TE.getNumTextures(); TE.getTextureName(0); TE.redo();");
   // Some messages carry a different name from the script method: pushBaseMaterialInfo reports
   // pushMaterialInfo, and redo reports redoAction.
   for (const char *name : {"processAction", "markEmptySquares", "clearModifiedFlags", "buildMaterialMap",
                            "pushMaterialInfo", "popMaterialInfo", "setLoneBaseMaterial", "getNumTextures",
                            "getTextureName", "redoAction"})
      EXPECT_TRUE(capture.hasError(std::string("TerrainEditor::") + name + ": not attached to a terrain block!"))
         << name;
   EXPECT_EQ(call("return TE.getTerrainMaterials();"), "");
}
} // namespace

namespace
{
std::string fileText(const char *path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The editor's save goes through the block: a save that cannot finish (a
// file-size limit here) leaves the saved terrain as it was.
TEST_F(TerrainEditorUndoTest, AFailedTerrainSaveKeepsTheOldFile)
{
   ASSERT_EQ(std::system("mkdir -p out"), 0);
   ASSERT_EQ(call("return Terrain.save(\"out/edited.ter\");"), "1");
   const std::string saved = fileText("out/edited.ter");
   // 196608 is 3 * 65536, far above the limit of 4096 below, so the limited save cannot finish.
   ASSERT_GT(saved.size(), 196608u);
   // Without a change the last save would equal the first, and the final check could not tell them
   // apart.
   edit(1, 1, 321.0f);
   {
      FileSizeLimit limit(4096);
      EXPECT_EQ(call("return Terrain.save(\"out/edited.ter\");"), "0");
   }
   EXPECT_EQ(fileText("out/edited.ter"), saved);
   EXPECT_FALSE(std::ifstream("out/edited.ter.tmp").good());
   ASSERT_EQ(call("return Terrain.save(\"out/edited.ter\");"), "1");
   EXPECT_NE(fileText("out/edited.ter"), saved);
}
} // namespace
