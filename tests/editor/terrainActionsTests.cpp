// The terrain editor's actions: selecting and soft selection, painting,
// raising and lowering, the set/scale/flag actions, flattening, smoothing
// and the height drag.
#include "terrainEditorTestSupport.h"

#include "math/mathRoutineTable.h"

#include <cmath>

namespace
{
// Runs the editor's named actions on a terrain that is flat at raw 3200, which is height 100, and
// checks the heights, material maps, flags and undo entries they leave. An action is reached in
// two ways: run() hands a selection straight to process(), while script calls on TE work on the
// default selection or, when told to, on the mouse brush. Tests that loop over cases reset the
// square they edit, because the terrain and the undo list last for the whole test.
class TerrainActionsTest : public TerrainEditorTest
{
protected:
   void SetUp() override
   {
      TerrainEditorTest::SetUp();
      makeTerrain();
   }

   TerrainAction *action(const char *name) { return mEditor->findAction(name); }

   typedef TerrainEditor::ActionType ActionTypeArg;

   // Runs the named action on a selection.
   void run(const char *name, Selection *selection, ActionTypeArg type = TerrainEditor::Process, U8 modifier = 0)
   {
      // The ray points at vertex (0, 0) whatever the selection holds, so an action run this way
      // has to take its squares from the selection passed in.
      Gui3DEventInfo event = eventAt(worldOf(0, 0), modifier);
      action(name)->process(selection, event, true, type);
   }

   Selection squares(std::initializer_list<Point2I> list, F32 weight = 1.0f)
   {
      Selection out;
      for (const Point2I &square : list)
      {
         GridInfo info;
         // The read comes first so that the entry carries the terrain's present height. The weight
         // is set after it, so it holds whatever the read puts there.
         mEditor->readSquare(square, info);
         info.weight = weight;
         out.add(info);
      }
      return out;
   }
};

TEST_F(TerrainActionsTest, TheSeventeenActionsInOrder)
{
   EXPECT_EQ(call("return TE.getNumActions();"), "17");
   for (U32 i = 0; i < TerrainEditor::ActionCount; i++)
      EXPECT_EQ(call("return TE.getActionName(" + std::to_string(i) + ");"), TerrainEditor::ActionNames[i]);
   // Valid indices run from 0 to 16, so 17 is the first one past the end and gives an empty name.
   EXPECT_EQ(call("return TE.getActionName(17);"), "");
   EXPECT_EQ(call("return TE.getCurrentAction();"), "select");
   // The second call names no known action, so the choice made by the first must survive it.
   eval("TE.setAction(RAISEHEIGHT); TE.setAction(dig);");
   EXPECT_EQ(call("return TE.getCurrentAction();"), "raiseHeight");
   // The capture starts after setAction, so the error found below can only come from
   // processAction.
   PrintCapture capture;
   eval("TE.processAction(dig);");
   EXPECT_TRUE(capture.hasError("TerrainEditor::cProcessAction: invalid action name 'dig'."));
}

TEST_F(TerrainActionsTest, SelectMergesWithoutLoweringAndCtrlRemoves)
{
   Selection strong = squares({Point2I(3, 3)}, 0.9f);
   run("select", &strong, TerrainEditor::Begin);
   // Square (3, 3) comes again, weaker and not directly selected, so the merge must keep the
   // weight 0.9 and the direct mark. Square (4, 3) is new and brings the size to 2.
   Selection weak = squares({Point2I(3, 3), Point2I(4, 3)}, 0.2f);
   weak[0].primarySelect = false;
   run("select", &weak, TerrainEditor::Update);
   Selection &current = mEditor->getDefaultSelection();
   ASSERT_EQ(current.size(), 2u);
   GridInfo info;
   ASSERT_TRUE(current.copyInfo(Point2I(3, 3), info));
   EXPECT_FLOAT_EQ(info.weight, 0.9f);
   EXPECT_TRUE(info.primarySelect);
   // Process (script) does not select.
   Selection other = squares({Point2I(9, 9)});
   run("select", &other, TerrainEditor::Process);
   EXPECT_EQ(current.size(), 2u);
   Selection remove = squares({Point2I(3, 3)});
   // With this modifier the same action takes squares out, which leaves only (4, 3).
   run("select", &remove, TerrainEditor::Update, 0x04);
   EXPECT_EQ(current.size(), 1u);
   EXPECT_EQ(current.find(Point2I(3, 3)), -1);
}

TEST_F(TerrainActionsTest, SoftSelectionReachesWhatTheRadiusCovers)
{
   eval("TE.softSelectRadius = 24;");
   Selection seed = squares({Point2I(50, 50)});
   run("softSelect", &seed, TerrainEditor::Begin);
   Selection &current = mEditor->getDefaultSelection();
   S32 expected = 0;
   // The window goes one square past the radius of 24 / 8 = 3 squares, so squares that must stay
   // out are checked too.
   for (S32 dx = -4; dx <= 4; dx++)
      for (S32 dy = -4; dy <= 4; dy++)
      {
         // Distance is in world units, 8 to a square. The offset (2, 2) lies 22.6 away and is in;
         // (3, 1) lies 25.3 away and is out.
         const F32 d = std::sqrt(F32(dx * dx + dy * dy)) * 8.0f;
         const S32 index = current.find(Point2I(50 + dx, 50 + dy));
         EXPECT_EQ(index >= 0, d <= 24.0f) << dx << " " << dy;
         expected += d <= 24.0f;
         // The seed is skipped because it was selected directly; the squares around it must not
         // carry that mark.
         if (index >= 0 && (dx || dy))
         {
            // The weight falls about linearly with distance: one square away it is 1 - 8 / 24, or
            // 0.667.
            EXPECT_NEAR(current[U32(index)].weight, 1.0f - d / 24.0f, 0.02f) << dx << " " << dy;
            EXPECT_FALSE(current[U32(index)].primarySelect);
         }
      }
   // The total also rules out squares selected beyond the window, which the loop would not see.
   EXPECT_EQ(S32(current.size()), expected);
   // Radius 0 parses the filter and adds nothing.
   current.reset();
   eval("TE.softSelectRadius = 0;");
   run("softSelect", &seed, TerrainEditor::Begin);
   // The seed square itself is not selected either.
   EXPECT_TRUE(current.empty());
}

TEST_F(TerrainActionsTest, SoftSelectionKeepsDirectlySelectedWeightsAndStaysBounded)
{
   eval("TE.softSelectRadius = 16;");
   Selection &current = mEditor->getDefaultSelection();
   GridInfo direct;
   mEditor->readSquare(Point2I(51, 50), direct);
   // The square is one step from the seed, where a radius of 16 would give it about 0.5. The
   // larger value must not replace the weight of a directly selected square.
   direct.weight = 0.1f;
   current.add(direct);
   Selection seed = squares({Point2I(50, 50)});
   run("softSelect", &seed, TerrainEditor::Begin);
   GridInfo info;
   ASSERT_TRUE(current.copyInfo(Point2I(51, 50), info));
   EXPECT_FLOAT_EQ(info.weight, 0.1f);
   // A radius past the terrain walks at most 128 squares each way.
   current.reset();
   eval("TE.softSelectRadius = 1e9;");
   run("softSelect", &seed, TerrainEditor::Begin);
   // 128 squares on both sides and the seed make 257 per axis. From 50 this starts at -78, so
   // squares off the terrain are counted as well.
   EXPECT_EQ(current.size(), 257u * 257u);
}

TEST_F(TerrainActionsTest, PaintingSharesWhatThePaintedMaterialLeaves)
{
   eval("TE.paintMaterial = \"grass\";");
   U8 *first = mTerrain->getFile()->getMaterialAlphaMap(0);
   // Slot 0 gets another name, so "grass" has to take slot 1.
   mTerrain->getFile()->materialFileName[0] = StringTable->insert("rock");
   struct Case
   {
      F32 weight;
      U8 before1;
      // The two maps share 255. Weight 0.5 gives 127.5, cut to 127 for the painted slot, which
      // leaves 128 for the other.
      U8 after0, after1;
   } cases[] = {
      {1.0f, 0, 0, 255},
      {0.5f, 0, 128, 127},
      {0.5f, 200, 255, 200},   // a weaker stroke changes nothing
   };
   for (const Case &c : cases)
   {
      first[TerrainFile::indexOf(12, 12)] = c.before1 ? U8(255 - c.before1) : 255;
      // The second map may still be null before the first stroke; the assertion after the action
      // requires it to exist by then.
      if (U8 *second = mTerrain->getFile()->materialAlphaMap[1])
         second[TerrainFile::indexOf(12, 12)] = c.before1;
      Selection edit = squares({Point2I(12, 12)}, c.weight);
      // Cleared for each case, so the size of 1 checked at the end counts this stroke alone.
      mEditor->getUndoList().clear();
      eval("TE.clearSelection();");
      mEditor->getDefaultSelection().add(edit[0]);
      eval("TE.processAction(paintMaterial);");
      ASSERT_NE(mTerrain->getFile()->materialAlphaMap[1], nullptr);
      EXPECT_EQ(mTerrain->getFile()->materialFileName[1], StringTable->insert("grass"));
      const U32 at = TerrainFile::indexOf(12, 12);
      // A stroke of 127 is below the 200 already there, so both maps keep their values, 200 and
      // 255 - 200 = 55.
      if (c.before1 == 200)
      {
         EXPECT_EQ(mTerrain->getFile()->materialAlphaMap[1][at], 200);
         EXPECT_EQ(first[at], 55);
      }
      else
      {
         EXPECT_EQ(first[at], c.after0) << c.weight;
         EXPECT_EQ(mTerrain->getFile()->materialAlphaMap[1][at], c.after1) << c.weight;
      }
      EXPECT_EQ(mEditor->getUndoList().size(), 1u);   // recorded even when nothing changed
   }
}

TEST_F(TerrainActionsTest, PaintingWithoutAMaterialOrAFreeSlotDoesNothing)
{
   // No paint material has been set yet, so the action has squares to work on but nothing to
   // paint.
   select({Point2I(12, 12)});
   eval("TE.processAction(paintMaterial);");
   EXPECT_TRUE(mEditor->getUndoList().empty());
   // Every slot gets a name other than "grass", so the material is neither present nor able to
   // take a free slot.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      mTerrain->getFile()->materialFileName[i] = StringTable->insert(("m" + std::to_string(i)).c_str());
   eval("TE.paintMaterial = \"grass\"; TE.processAction(paintMaterial);");
   EXPECT_TRUE(mEditor->getUndoList().empty());
}

TEST_F(TerrainActionsTest, LoweringStopsAtZeroAndRaisingOnlyWorksOnABrush)
{
   setRaw(60, 60, 16);   // height 0.5
   eval("TE.setAction(lowerHeight); TE.adjustHeightVal = 60;");
   mEditor->getMouseBrush()->setPosition(Point2I(60, 60));
   // One step at 60 is worth 64 raw units, as the last check of this test shows. The first step
   // from 16 would already pass zero, and the unsigned height must stop there and not wrap.
   for (S32 i = 0; i < 3; i++)
      run("lowerHeight", mEditor->getMouseBrush(), TerrainEditor::Update);
   EXPECT_EQ(raw(60, 60), 0);
   // A plain selection is not a brush: nothing happens.
   select({Point2I(61, 61)});
   eval("TE.processAction(raiseHeight);");
   EXPECT_EQ(raw(61, 61), 3200);
   // processUsesBrush makes the script call work on the mouse brush, so the same square now rises
   // by 64 raw units, or 2.0.
   eval("TE.processUsesBrush = 1; TE.setBrushPos(61, 61); TE.processAction(raiseHeight);");
   EXPECT_EQ(raw(61, 61), 3200 + 64);
}

TEST_F(TerrainActionsTest, ValueActionsTable)
{
   struct Case
   {
      const char *action;
      const char *setup;
      F32 height;
      U8 flags;
   } cases[] = {
      {"setHeight", "TE.setHeightVal = 42;", 42.0f, 0},
      {"scaleHeight", "TE.scaleVal = 1.5;", 150.0f, 0},
      {"setModified", "", 100.0f, TerrainMaterial::Modified},
      {"setMaterialGroup", "TE.materialGroup = 3;", 100.0f, TerrainMaterial::Modified},
      {"setEmpty", "", 100.0f, TerrainMaterial::Empty},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.action);
      // Height and flags go back to the same start for each row, so no row builds on the one
      // before.
      setRaw(70, 70, 3200);
      file().materialMap[TerrainFile::indexOf(70, 70)].flags = 0;
      eval("TE.clearSelection();");
      select({Point2I(70, 70)});
      mEditor->getDefaultSelection()[0].weight = 0.25f;   // not read by these actions
      eval(std::string(c.setup) + "TE.processAction(" + c.action + ");");
      EXPECT_FLOAT_EQ(height(70, 70), c.height);
      EXPECT_EQ(file().materialMap[TerrainFile::indexOf(70, 70)].flags, c.flags);
   }
   // The last row left only Empty set and the square is still selected, so clearing Modified must
   // leave that bit alone.
   eval("TE.processAction(clearModified);");
   EXPECT_EQ(file().materialMap[TerrainFile::indexOf(70, 70)].flags, TerrainMaterial::Empty);
}

TEST_F(TerrainActionsTest, FlattenLevelsToTheDirectlySelectedSquares)
{
   setRaw(80, 80, 32 * 10);
   setRaw(81, 80, 32 * 30);
   setRaw(82, 80, 32 * 60);
   select({Point2I(80, 80), Point2I(81, 80), Point2I(82, 80)});
   Selection &current = mEditor->getDefaultSelection();
   // The third square does not count towards the level, which is (10 + 30) / 2 = 20. It still
   // moves by its weight: half of the way from 60 to 20 is 40.
   current[2].primarySelect = false;
   current[2].weight = 0.5f;
   eval("TE.processAction(flattenHeight);");
   EXPECT_FLOAT_EQ(height(80, 80), 20.0f);
   EXPECT_FLOAT_EQ(height(81, 80), 20.0f);
   EXPECT_FLOAT_EQ(height(82, 80), 40.0f);
   // With no directly selected square there is no average: nothing changes.
   for (GridInfo &info : current)
   {
      info.primarySelect = false;
      // The entry still holds the height from before the flattening, so it is read again. The mark
      // is cleared once more in case the read sets it.
      mEditor->readSquare(info.gridPos, info);
      info.primarySelect = false;
   }
   mEditor->getUndoList().clear();
   eval("TE.processAction(flattenHeight);");
   EXPECT_FLOAT_EQ(height(82, 80), 40.0f);
   EXPECT_TRUE(mEditor->getUndoList().empty());
}

TEST_F(TerrainActionsTest, SmoothClampsItsFactorAndMovesTowardTheMean)
{
   setRaw(90, 90, 0);
   setRaw(91, 90, 32 * 100);
   select({Point2I(90, 90), Point2I(91, 90)});
   // The mean is 50. A factor of 3 would overshoot to 150 and -50; held to 1, it puts both squares
   // on the mean, and the held value is stored back in the field.
   eval("TE.smoothFactor = 3; TE.processAction(smoothHeight);");
   EXPECT_EQ(call("return TE.smoothFactor;"), "1");
   EXPECT_FLOAT_EQ(height(90, 90), 50.0f);
   EXPECT_FLOAT_EQ(height(91, 90), 50.0f);
}

TEST_F(TerrainActionsTest, BrushAdjustDragClampsHeights)
{
   MatrixF camera;
   // Looking along +y at the brush; the ray meets the ground inside a square
   // (a hit exactly on a grid line of flat ground can slip between blocks).
   camera.setPosition(worldOf(100.2f, 90, 120));
   EditTSCtrl::sCameraMatrix = camera;
   eval("TE.setAction(brushAdjustHeight); TE.setBrushSize(3, 1);");
   mEditor->getMouseBrush()->setPosition(Point2I(100, 100));
   Gui3DEventInfo press;
   press.pos = camera.getPosition();
   press.vec = worldOf(100.2f, 100.3f, 100).minus(press.pos);
   mathNormalize3F(press.vec);
   // The move places the brush, so the press that follows has its three squares to record for
   // undo.
   mEditor->on3DMouseMove(press);
   ASSERT_EQ(mEditor->getMouseBrush()->size(), 3u);
   mEditor->on3DMouseDown(press);
   ASSERT_EQ(mEditor->getUndoSelection()->size(), 3u);
   // Aim high above: the vertical plane through the hit rises far past 2047.
   Gui3DEventInfo up = press;
   up.vec = worldOf(100.2f, 100.3f, 5000).minus(press.pos);
   mathNormalize3F(up.vec);
   mEditor->on3DMouseDragged(up);   // locked: the brush does not move
   action("brushAdjustHeight")->process(mEditor->getMouseBrush(), up, true, TerrainEditor::Update);
   // The drag stops at 2047, which is raw 65504, a little under the 65535 that sixteen bits hold.
   for (S32 x = 99; x <= 101; x++)
      EXPECT_FLOAT_EQ(height(x, 100), 2047.0f) << x;
   Gui3DEventInfo down = press;
   down.vec = worldOf(100.2f, 100.3f, -5000).minus(press.pos);
   mathNormalize3F(down.vec);
   action("brushAdjustHeight")->process(mEditor->getMouseBrush(), down, true, TerrainEditor::Update);
   EXPECT_EQ(raw(100, 100), 0);
   // The release closes the edit, so one undo takes back both the rise and the fall.
   mEditor->on3DMouseUp(down);
   eval("TE.undo();");
   EXPECT_EQ(raw(100, 100), 3200);
}
} // namespace
