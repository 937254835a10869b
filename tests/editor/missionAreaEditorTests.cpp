// The mission area editor: snapping and setting the area from script, the
// height map, hit tests and cursors, dragging edges, moving the control
// object with editing off, centring the world and the errors of each.
#include "editor/missionAreaEditorTestSupport.h"

#include <cmath>
#include <cstdio>

namespace
{
// This comes to 0.25 pixels per unit: the terrain is 256 squares of 8 units, so one pixel of the
// map covers 4 world units. The expected values in the tests below rest on that ratio.
const F32 MapScale = 512.0f / 2048.0f;   // the 512-pixel map of a 2048-unit terrain

U16 flat(S32, S32) { return 0; }

std::string text(const Point2I &p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
std::string text(const RectI &r) { return text(r.point) + " " + text(r.extent); }
// %g prints six significant digits without trailing zeros, so whole coordinates come out as plain
// integers and tiny rounding errors do not fail a comparison.
std::string text(const Point3F &p)
{
   char buffer[96];
   std::snprintf(buffer, sizeof(buffer), "%g %g %g", p.x, p.y, p.z);
   return buffer;
}
} // namespace

// The position snaps to single squares of 8 units but the extent to pairs of squares, 16 units. So
// -1019 / 8 = -127.4 gives -127 * 8 = -1016, while 2040 / 16 = 127.5 gives 128 * 16 = 2048,
// although 2040 is already a multiple of 8.
TEST_F(MissionAreaEditorTest, SetAreaSnapsToSquaresAndTellsOnUpdate)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   // The callback appends rather than assigns, so a second, unwanted update would show up as a
   // second bracketed area.
   eval("function Map::onUpdate(%this, %area) { $updated = $updated @ \"[\" @ %area @ \"]\"; }");
   ASSERT_NE(makeEditor(), nullptr);
   eval("$updated = \"\";");

   eval("Map.setArea(-1019, -1013, 2040, 2030);");
   EXPECT_EQ(call("return Map.getArea();"), "-1016 -1016 2048 2032");
   EXPECT_EQ(call("return $updated;"), "[-1016 -1016 2048 2032]");
   // The one-string form. 4 / 8 = 0.5 rounds to 1 and -12 / 8 = -1.5 to -2, giving 8 and -16; the
   // extent 23 / 16 = 1.4 rounds to 1 and 8 / 16 = 0.5 to 1, giving 16 for both.
   eval("Map.setArea(\"4 -12 23 8\");");
   EXPECT_EQ(call("return Map.getArea();"), "8 -16 16 16") << "halves away from zero";

   // Refused counts keep the area and send no update: two arguments, and
   // one that holds fewer than four numbers.
   eval("$updated = \"\";");
   for (const char *refused : {"Map.setArea(1, 2);", "Map.setArea(\"1 2 3\");", "Map.setArea(\"\");"})
   {
      // A new capture for each call, so that a message from an earlier refusal cannot satisfy the
      // check for a later one.
      PrintCapture capture;
      eval(refused);
      EXPECT_TRUE(capture.has("MissionAreaEditor::cSetArea: invalid number of arguments!")) << refused;
   }
   EXPECT_EQ(call("return Map.getArea();"), "8 -16 16 16");
   EXPECT_EQ(call("return $updated;"), "");
}

TEST_F(MissionAreaEditorTest, WithoutAMissionAreaTheWakeFailsAndScriptMethodsSaySo)
{
   makeTerrain(flat);
   // This editor is never added to the canvas, so it does not wake. That keeps it alive without a
   // mission area, and its script methods can be called.
   eval("new MissionAreaEditor(Asleep) { Extent = \"64 64\"; };");
   {
      PrintCapture capture;
      EXPECT_EQ(call("return Asleep.getArea();"), "");
      EXPECT_TRUE(capture.has("MissionAreaEditor::cGetArea: no MissionArea obj!"));
      eval("Asleep.setArea(0, 0, 16, 16);");
      EXPECT_TRUE(capture.has("MissionAreaEditor::cSetArea: no MissionArea obj!"));
      eval("Asleep.centerWorld();");
      EXPECT_TRUE(capture.has("MissionAreaEditor::cCenterWorld: no MissionArea obj!"));
   }
   PrintCapture capture;
   EXPECT_EQ(makeEditor(), nullptr) << "a control whose wake fails is deleted";
   EXPECT_TRUE(capture.has("MissionAreaEditor::onWake: no MissionArea object."));
}

// Unlike a missing mission area, a missing terrain is reported on wake but does not fail it. The
// editor must then cope with having no terrain in each later call.
TEST_F(MissionAreaEditorTest, WithoutATerrainTheEditorWakesButSetsNoArea)
{
   makeArea("-256 -256 512 512");
   PrintCapture capture;
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   EXPECT_TRUE(capture.has("MissionAreaEditor::onWake: no TerrainBlock object."));
   EXPECT_TRUE(editor->isAwake());
   eval("Map.setArea(0, 0, 16, 16);");
   EXPECT_EQ(call("return Map.getArea();"), "-256 -256 512 512");
   eval("Map.updateTerrain();");
   EXPECT_TRUE(capture.has("MissionAreaEditor::cUpdateTerrain: no terrain found!"));

   // With editing off a click on the cross moves nothing: no map lies under it.
   GameBase *control = makeControlObject(Point3F(30, 40, 50));
   eval("Map.enableEditing = false;");
   editor->onMouseDown(at(Point2F(100, 100)));
   EXPECT_EQ(control->getTransform().getPosition().x, 30.0f);
   EXPECT_EQ(control->getTransform().getPosition().z, 50.0f);
}

TEST_F(MissionAreaEditorTest, AMissingCursorFailsTheAdd)
{
   // A plain object takes over the cursor's name, so the lookup succeeds but the type is wrong.
   // Deleting that object below makes the lookup itself fail, which is the other error.
   eval("EditorDiagLeftCursor.delete(); new SimObject(EditorDiagLeftCursor);");
   PrintCapture capture;
   eval("new MissionAreaEditor(NotACursor);");
   EXPECT_TRUE(capture.has("MissionAreaEditor::grabCursors: object is not a cursor 'EditorDiagLeftCursor'."));
   EXPECT_EQ(find<MissionAreaEditor>("NotACursor"), nullptr);
   eval("EditorDiagLeftCursor.delete();");
   eval("new MissionAreaEditor(Missing);");
   EXPECT_TRUE(capture.has("MissionAreaEditor::grabCursors: failed to find cursor 'EditorDiagLeftCursor'."));
   EXPECT_EQ(find<MissionAreaEditor>("Missing"), nullptr);
}

TEST_F(MissionAreaEditorTest, TheMapIsTheHeightsSpreadOverGreyWithRowsDown)
{
   makeArea("-256 -256 512 512");
   // Raw heights count 32 to the unit. The largest is 32 * 765 = 24480, which fits a U16, and the
   // spread of 765 makes the grey value (2x + y) / 3.
   makeTerrain([](S32 x, S32 y) { return U16(32 * (2 * x + y)); });   // 0 .. 765 units
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   const GBitmap *bitmap = editor->getTexture().getBitmap();
   ASSERT_NE(bitmap, nullptr);
   EXPECT_EQ(bitmap->getWidth(), 256u);
   EXPECT_EQ(bitmap->getHeight(), 256u);
   EXPECT_EQ(text(editor->getExtent()), "512 512") << "the control keeps its size";
   struct Case
   {
      // Fractions are cut off, not rounded: column 100, row 0 is 200 / 3 = 66.7 and becomes 66.
      // The factor 2 on x makes swapped axes visible, since column 100 and row 100 give different
      // greys.
      U32 column, row;
      U8 grey;
   } cases[] = {{0, 0, 0}, {255, 255, 255}, {100, 0, 66}, {0, 100, 33}, {10, 20, 13}};
   for (const Case &c : cases)
   {
      const U8 *pixel = bitmap->getPixelAddress(c.column, c.row);
      EXPECT_EQ(pixel[0], c.grey) << c.column << ", " << c.row;
      EXPECT_EQ(pixel[1], c.grey);
      EXPECT_EQ(pixel[2], c.grey);
   }
}

// The lowest and highest heights are equal here, so there is no spread to scale by. The height
// itself, 3200 / 32 = 100 units, must not show in the map.
TEST_F(MissionAreaEditorTest, AFlatTerrainMapsToBlack)
{
   makeArea("-256 -256 512 512");
   makeTerrain([](S32, S32) { return U16(3200); });
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   const GBitmap *bitmap = editor->getTexture().getBitmap();
   ASSERT_NE(bitmap, nullptr);
   // k counts pixels row by row: 1000 is column 232 of row 3, and 65535 is the last pixel.
   for (U32 k : {0u, 1000u, 65535u})
      EXPECT_EQ(bitmap->getPixelAddress(k % 256, k / 256)[0], 0) << k;
}

TEST_F(MissionAreaEditorTest, UpdateTerrainOnASleepingEditorFindsTheTerrainItself)
{
   makeArea("-256 -256 512 512");
   makeTerrain([](S32 x, S32) { return U16(32 * x); });
   eval("new MissionAreaEditor(Asleep) { Extent = \"64 64\"; };");
   MissionAreaEditor *editor = find<MissionAreaEditor>("Asleep");
   ASSERT_NE(editor, nullptr);
   // Proves that no wake has looked the terrain up yet, so the bitmap below can only come from
   // updateTerrain finding it.
   ASSERT_EQ(editor->getTerrain(), nullptr);
   eval("Asleep.updateTerrain();");
   const GBitmap *bitmap = editor->getTexture().getBitmap();
   ASSERT_NE(bitmap, nullptr);
   // Heights depend on x alone, so the last column is the highest in whichever row is read.
   EXPECT_EQ(bitmap->getPixelAddress(255, 7)[0], 255);
}

TEST_F(MissionAreaEditorTest, MapTransformPutsTheWorldOriginInTheMiddle)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   EXPECT_FLOAT_EQ(editor->getMapScale().x, MapScale);
   EXPECT_FLOAT_EQ(editor->getMapOffset().x, 10.0f + 256.0f);
   EXPECT_FLOAT_EQ(editor->getMapOffset().y, 20.0f + 256.0f);
   // The corner at -256 lies 256 * 0.25 = 64 pixels before the origin at (266, 276), hence (202,
   // 212); the extent is 512 * 0.25 = 128.
   EXPECT_EQ(text(editor->getScreenArea()), "202 212 128 128");
   const Point2F back = editor->screenToWorld(editor->worldToScreen(Point2F(-40, 72)));
   EXPECT_FLOAT_EQ(back.x, -40.0f);
   EXPECT_FLOAT_EQ(back.y, 72.0f);

   // Without squareBitmap the axes scale apart.
   eval("Map.squareBitmap = false; Map.resize(10, 20, 512, 256);");
   // The transform is stored, not worked out on demand, so it has to be updated by hand after a
   // resize or a change of squareBitmap, as no frame is drawn here.
   editor->updateMapTransform(editor->toGlobal(Point2I(0, 0)));
   EXPECT_FLOAT_EQ(editor->getMapScale().x, MapScale);
   EXPECT_FLOAT_EQ(editor->getMapScale().y, MapScale / 2);
   eval("Map.squareBitmap = true;");
   editor->updateMapTransform(editor->toGlobal(Point2I(0, 0)));
   // With squareBitmap on, the shorter side sets the scale of both axes: 256 / 2048 = 0.125.
   EXPECT_FLOAT_EQ(editor->getMapScale().x, MapScale / 2);
}

// The flags are bits: 1 left, 2 right, 4 top, 8 bottom, 16 inside. A corner is the sum of its two
// edges, as 5 for top left, and opposite corners share a diagonal cursor.
TEST_F(MissionAreaEditorTest, HitTestFindsHandlesEdgesAndTheInsideWithTheirCursors)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   // The odd extents give the edges exact middle pixels, x = 120 and y = 210. Handles sit at the
   // corners and these middles and reach 3 pixels: 97 hits the left one and 96 misses. Between
   // handles an edge pixel counts as inside, as (140, 215) shows.
   const RectI area(100, 200, 41, 21);   // r = 140, b = 220
   struct Case
   {
      S32 x, y, flags, cursor;
   } cases[] = {
      {100, 200, 5, MissionAreaEditor::DiagLeftCursor},  {97, 203, 5, MissionAreaEditor::DiagLeftCursor},
      {120, 200, 4, MissionAreaEditor::UpDownCursor},    {140, 200, 6, MissionAreaEditor::DiagRightCursor},
      {100, 220, 9, MissionAreaEditor::DiagRightCursor}, {120, 223, 8, MissionAreaEditor::UpDownCursor},
      {140, 220, 10, MissionAreaEditor::DiagLeftCursor}, {100, 210, 1, MissionAreaEditor::LeftRightCursor},
      {143, 210, 2, MissionAreaEditor::LeftRightCursor}, {110, 210, 16, MissionAreaEditor::HandCursor},
      {96, 210, 0, MissionAreaEditor::DefaultCursor},    {140, 215, 16, MissionAreaEditor::HandCursor},
      {144, 210, 0, MissionAreaEditor::DefaultCursor},  {141, 215, 0, MissionAreaEditor::DefaultCursor},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(editor->hitTest(Point2I(c.x, c.y), area), c.flags) << c.x << ", " << c.y;
      EXPECT_EQ(MissionAreaEditor::cursorIndexFor(c.flags), c.cursor) << c.flags;
   }
   // The same point gave 16 above; either mirroring or disabled editing is enough to turn the hit
   // off.
   eval("Map.enableMirroring = true;");
   EXPECT_EQ(editor->hitTest(Point2I(110, 210), area), 0);
   eval("Map.enableMirroring = false; Map.enableEditing = false;");
   EXPECT_EQ(editor->hitTest(Point2I(110, 210), area), 0);
}

TEST_F(MissionAreaEditorTest, MouseMovesSetTheCursorAndLeavingResetsIt)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   const RectI area = editor->getScreenArea();
   // The last column inside the area is x = 202 + 128 - 1 = 329, and y = 272 is within reach of
   // the right edge's middle handle.
   editor->onMouseMove(at(Point2F(F32(area.point.x + area.extent.x - 1), F32(area.point.y + 60))));
   EXPECT_EQ(editor->getEditFlags(), 2);
   EXPECT_EQ(editor->getCurrentCursor(), find<GuiCursor>("EditorLeftRightCursor"));
   GuiCursor *cursor = nullptr;
   bool shown = false;
   // The event's point plays no part: cursorFor hands out the cursor chosen by the last mouse
   // event. The null and false set beforehand show that it fills in both results.
   editor->cursorFor(cursor, shown, at(Point2F(0, 0)));
   EXPECT_EQ(cursor, find<GuiCursor>("EditorLeftRightCursor"));
   EXPECT_TRUE(shown);
   // A press inside shows the move cursor.
   editor->onMouseDown(at(Point2F(F32(area.point.x + 50), F32(area.point.y + 50))));
   EXPECT_EQ(editor->getCurrentCursor(), find<GuiCursor>("EditorMoveCursor"));
   editor->onMouseLeave(at(Point2F(0, 0)));
   EXPECT_EQ(editor->getEditFlags(), 0);
   EXPECT_EQ(editor->getCurrentCursor(), find<GuiCursor>("DefaultCursor"));
}

// One pixel of drag is 4 units, and the result is snapped as in setArea. The left edge dragged 10
// pixels moves to -216 and leaves a width of 472, which is 29.5 pairs of squares and rounds up to
// 480.
TEST_F(MissionAreaEditorTest, DraggingMovesOrResizesTheAreaSnapped)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   const RectI area = editor->getScreenArea();   // (202, 212) 128 x 128
   const F32 x = F32(area.point.x), y = F32(area.point.y), r = x + 127, b = y + 127;
   struct Case
   {
      // In the cases that drag too far, the area keeps 1 pixel, or 4 units, and 4 / 16 snaps to a
      // width of 0. The left edge then stands at -256 + 127 * 4 = 252, which snaps to 256.
      Point2F from, to;
      const char *result;
   } cases[] = {
      {{x + 40, y + 40}, {x + 48, y + 36}, "-224 -272 512 512"},    // inside: moved 32, -16
      {{r, y + 64}, {r + 20, y + 64}, "-256 -256 592 512"},         // right edge: 80 wider
      {{x, y + 64}, {x + 10, y + 64}, "-216 -256 480 512"},         // left edge: 40 in, 32 narrower
      {{x + 64, b}, {x + 64, b - 8}, "-256 -256 512 480"},          // bottom edge
      {{x + 64, y}, {x + 64, y - 8}, "-256 -288 512 544"},          // top edge
      {{r, b}, {r + 8, b + 8}, "-256 -256 544 544"},                // a corner moves two edges
      {{x, y + 64}, {x + 500, y + 64}, "256 -256 0 512"},           // the left edge stops 1 px short
      {{r, y + 64}, {r - 500, y + 64}, "-256 -256 0 512"},          // the right edge likewise
      {{x + 64, y}, {x + 64, y + 500}, "-256 256 512 0"},
      {{x + 64, b}, {x + 64, b - 500}, "-256 -256 512 0"},          // the bottom: height 1 px
   };
   for (const Case &c : cases)
   {
      // Each case starts from the same area, because its press points are worked out from the
      // screen rectangle taken before the loop.
      eval("Map.setArea(-256, -256, 512, 512);");
      editor->onMouseDown(at(c.from));
      editor->onMouseDragged(at(c.to));
      EXPECT_EQ(call("return Map.getArea();"), c.result) << c.from.x << ", " << c.from.y;
      editor->onMouseUp(at(c.to));
   }
   // A press outside the area drags nothing.
   eval("Map.setArea(-256, -256, 512, 512);");
   // The press sets no edit flags, so the drag stays without effect even though it ends inside the
   // area.
   editor->onMouseDown(at(Point2F(x - 20, y - 20)));
   editor->onMouseDragged(at(Point2F(x + 20, y + 20)));
   EXPECT_EQ(call("return Map.getArea();"), "-256 -256 512 512");
}

TEST_F(MissionAreaEditorTest, AClickWithEditingOffPutsTheControlObjectOnTheGroundWhenTheGroundIsAbove)
{
   makeArea("-256 -256 512 512");
   TerrainBlock *terrain = makeTerrain([](S32, S32) { return U16(32 * 60); });
   MissionAreaEditor *editor = makeEditor("enableEditing = false;");
   ASSERT_NE(editor, nullptr);
   {
      PrintCapture capture;
      // No control object exists yet, so the first click can only report the error.
      editor->onMouseDown(at(editor->worldToScreen(Point2F(100, 200))));
      EXPECT_TRUE(capture.has("MissionAreaEditor::setControlObjPos: could not get a control object!"));
   }
   // A quarter turn about z. Element (1, 0), checked after the click, is 1 only if the rotation
   // survives the move.
   MatrixF turned;
   turned.setColumn(0, Point3F(0, 1, 0));
   turned.setColumn(1, Point3F(-1, 0, 0));
   turned.setPosition(Point3F(0, 0, 10));
   GameBase *control = makeControlObject(Point3F(0, 0, 10));
   control->setTransform(turned);

   // The ground 50 above the object: it lands 10 above the ground, still turned.
   editor->onMouseDown(at(editor->worldToScreen(Point2F(100, 200))));
   Point3F position = control->getTransform().getPosition();
   EXPECT_FLOAT_EQ(position.x, 100.0f);
   EXPECT_FLOAT_EQ(position.y, 200.0f);
   EXPECT_FLOAT_EQ(position.z, 70.0f);
   EXPECT_FLOAT_EQ(control->getTransform()(1, 0), 1.0f);

   // Above the ground it keeps its height.
   editor->onMouseDown(at(editor->worldToScreen(Point2F(-100, 40))));
   position = control->getTransform().getPosition();
   EXPECT_FLOAT_EQ(position.x, -100.0f);
   EXPECT_FLOAT_EQ(position.z, 70.0f);

   // Over an empty square there is no ground to compare with: z is kept.
   control->setTransform(MatrixF());
   // Column 165 and row 78. The click at (300, -396) falls in the middle of that square and on a
   // whole pixel, so the cut to integers in at() does not shift it.
   const S32 column = (300 + 1024) / 8, row = (-400 + 1024) / 8;
   terrain->getFile()->materialMap[TerrainFile::indexOf(column, row)].flags |= TerrainMaterial::Empty;
   // Must follow the change of the flag, so that the terrain takes the square as empty.
   terrain->rebuildEmptyFlags();
   editor->onMouseDown(at(editor->worldToScreen(Point2F(300, -396))));
   position = control->getTransform().getPosition();
   EXPECT_FLOAT_EQ(position.x, 300.0f);
   EXPECT_FLOAT_EQ(position.z, 0.0f);
}

TEST_F(MissionAreaEditorTest, CenterWorldShiftsTheTerrainAndTheObjectsUnderTheArea)
{
   makeArea("-1280 256 512 512");   // centred at (-1024, 512)
   // Each square gets its own height, 0 to 65535, equal to its index, so a square that lands in
   // the wrong place is detected.
   TerrainBlock *terrain = makeTerrain([](S32 x, S32 y) { return U16(x + 256 * y); });
   TerrainFile *file = terrain->getFile();
   // Since 256 * 7 wraps to 0 in a U8, this value repeats on each row and tells only the columns
   // apart.
   for (U32 k = 0; k < TerrainFile::SquareCount; k++)
      file->baseMaterialMap[k] = U8(k * 7);
   file->getMaterialAlphaMap(0)[TerrainFile::indexOf(3, 70)] = 99;
   file->materialMap[TerrainFile::indexOf(200, 100)].flags |= TerrainMaterial::Empty;
   const Point3F terrainAt = terrain->getTransform().getPosition();

   ContainerTestBox *crate = new ContainerTestBox;
   // The centre (-999, 501, 4) plus the offset (1024, -512, 0) gives the (25, -11, 4) expected
   // below.
   crate->placeAt(Box3F(Point3F(-1000, 500, 3), Point3F(-998, 502, 5)));
   ASSERT_TRUE(crate->registerObject());
   Sim::getRootGroup()->addObject(crate);
   eval("MissionGroup.add(new SimGroup(Inner));");
   // The crate goes into a group nested in MissionGroup, so the shift has to reach objects below
   // the top level.
   find<SimGroup>("Inner")->addObject(crate);
   ContainerTestBox *outside = new ContainerTestBox;
   outside->placeAt(Box3F(Point3F(0, 0, 0), Point3F(1, 1, 1)));
   ASSERT_TRUE(outside->registerObject());
   Sim::getRootGroup()->addObject(outside);

   eval("function Map::onWorldOffset(%this, %offset) { $offset = %offset; }");
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   eval("$offset = \"\"; Map.centerWorld();");

   // The offset is the negated centre of the area, which is why z reads -0.
   EXPECT_EQ(call("return $offset;"), "1024 -512 -0");
   EXPECT_EQ(call("return Map.getArea();"), "-256 -256 512 512");
   // Rows shift 64 and columns -128: new (i, j) holds old (i + 64, j - 128).
   for (S32 i : {0, 100, 255})
      for (S32 j : {0, 5, 200})
      {
         // 1024 / 8 = 128 columns and -512 / 8 = -64 rows. Indices past the edge wrap round the
         // 256 squares: j = 0 reads column 128 and i = 255 reads row 63.
         const U32 from = TerrainFile::indexOf(j - 128, i + 64);
         EXPECT_EQ(file->heightMap[TerrainFile::indexOf(j, i)], U16(from)) << i << ", " << j;
         EXPECT_EQ(file->baseMaterialMap[TerrainFile::indexOf(j, i)], U8(from * 7));
      }
   EXPECT_EQ(file->getMaterialAlphaMap(0)[TerrainFile::indexOf(3 + 128, 70 - 64)], 99);
   EXPECT_TRUE(file->materialMap[TerrainFile::indexOf(200 - 128, 100 - 64)].flags & TerrainMaterial::Empty);
   ASSERT_EQ(terrain->getEmptyRuns().size(), 1u);
   // A run holds the index of its first square in the low 16 bits and its length above them: here
   // 36 * 256 + 72, length 1.
   EXPECT_EQ(terrain->getEmptyRuns()[0], S32(TerrainFile::indexOf(72, 36) | (1 << 16)));
   EXPECT_EQ(text(terrain->getTransform().getPosition()), text(terrainAt)) << "the terrain itself stays";
   // The grid follows the new heights.
   EXPECT_EQ(file->gridMap[TerrainFile::GridLevels - 1]->maxHeight, 65535);

   EXPECT_EQ(text(crate->getTransform().getPosition()), "25 -11 4");
   EXPECT_EQ(text(outside->getTransform().getPosition()), "0.5 0.5 0.5") << "not in the mission";
   // The map was made again from the shifted heights.
   const GBitmap *bitmap = editor->getTexture().getBitmap();
   ASSERT_NE(bitmap, nullptr);
   // Column 255 + 128 wraps to 127, and row 255 - 64 is 191.
   EXPECT_EQ(bitmap->getPixelAddress(127, 191)[0], 255) << "the highest square, old (255, 255)";
}

// One zero coordinate is enough: the centre (512, 0) is off the origin in x, yet nothing is
// shifted.
TEST_F(MissionAreaEditorTest, CenterWorldDoesNothingWhenEitherCentreIsZero)
{
   makeArea("256 -256 512 512");   // centred at (512, 0)
   TerrainBlock *terrain = makeTerrain([](S32 x, S32 y) { return U16(x + 256 * y); });
   eval("function Map::onWorldOffset(%this, %offset) { $offset = %offset; }");
   ASSERT_NE(makeEditor(), nullptr);
   eval("$offset = \"none\"; Map.centerWorld();");
   EXPECT_EQ(call("return $offset;"), "none");
   EXPECT_EQ(call("return Map.getArea();"), "256 -256 512 512");
   EXPECT_EQ(terrain->getFile()->heightMap[TerrainFile::indexOf(5, 9)], 5 + 256 * 9);

   PrintCapture capture;
   // Without its name the group can no longer be looked up. The area's centre still has a zero, so
   // the message also shows that the group is checked before the centre.
   eval("MissionGroup.remove(Area); MissionGroup.setName(\"\"); Map.centerWorld();");
   EXPECT_TRUE(capture.has("MissionAreaEditor::cCenterWorld: no mission group found!"));
}

// The margins are 640 - 522 = 118 and 600 - 532 = 68, so a root of 700 x 650 gives 700 - 10 - 118
// = 572 and 650 - 20 - 68 = 562. They are stored outside the single editor, which is why the
// fixture resets them after each test.
TEST_F(MissionAreaEditorTest, AParentResizeKeepsTheFirstMargins)
{
   makeArea("-256 -256 512 512");
   makeTerrain(flat);
   MissionAreaEditor *editor = makeEditor();
   ASSERT_NE(editor, nullptr);
   // Root is 640 x 600: margins 118 right and 68 below.
   eval("Root.resize(0, 0, 700, 650);");
   EXPECT_EQ(text(editor->getExtent()), "572 562");
   // The second resize, now smaller than the start, still works from the first margins, so
   // repeated resizes do not drift.
   eval("Root.resize(0, 0, 600, 500);");
   EXPECT_EQ(text(editor->getExtent()), "472 412");
   EXPECT_EQ(text(editor->getPosition()), "10 20");
}
