// What the world editor draws: labels, the boxes and gizmo in their colours,
// the plane's grid lines, the paths of selected markers, and the rubber band
// gathering what lies inside it while it draws.
#include "gui/guiRenderTestSupport.h"
#include "worldEditorTestSupport.h"

#include "console/scriptObject.h"
#include "sim/pathMarker.h"

namespace
{
// Draws the world editor in a window and judges the picture by counting pixels of a given colour,
// along with figures the editor keeps, such as its plane lines and drag selection. The fixture
// brings up the scene, the script controls and a client connection whose camera sets the view; a
// test then places objects, calls draw() and counts. Pixel counts are compared with lower bounds
// or with zero, not with exact totals. Label expansion is tested separately, without drawing.
Box3F unitAt(F32 x, F32 y, F32 z)
{
   return Box3F(x - 0.5f, y - 0.5f, z - 0.5f, x + 0.5f, y + 0.5f, z + 0.5f);
}

// Stands in for the key lookup of expandLabel: it appends the key in capitals, so the expected
// text shows which parts were taken as keys. Only a to z change; 'a' is 97 and becomes 65, 'A'.
void appendUpper(const char *key, std::string &out, void *)
{
   for (const char *c = key; *c; c++)
      out += char(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
}

// The editor drawn for real: an 800 x 600 view whose camera (the server
// connection's) stands 20 units before the origin and 5 up, looking along +y.
class WorldEditorRenderTest : public GuiRenderTest, public WorldEditorTestBase
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      clearTestVariables();
      sceneUp();
      // The handle colour has to stay outside the tests' colour checks. Its green and blue are
      // exactly 200, not above it, and its red is 0, so handles never count as label, edge or
      // gizmo pixels.
      for (const char *name : {"DefaultHandle", "SelectHandle", "LockedHandle"})
         putBitmap(std::string("common/editor/") + name + ".png", 8, 8,
                   [](U32, U32) { return ColorI(0, 200, 200, 255); });
      defaultProfile();
      eval(editorSetup());
      eval("new GuiControlProfile(EditorLabelProfile : GuiDefaultProfile) { fontColor = \"255 255 255 255\";"
           " fontColorHL = \"255 255 0 255\"; opaque = false; };"
           "new GuiControl(Root) { Extent = \"800 600\";"
           "  new WorldEditor(Editor) { Profile = EditorLabelProfile; Extent = \"800 600\"; renderMissionArea = false; };"
           "};");
      mEditor = find<WorldEditor>("Editor");
      ASSERT_NE(mEditor, nullptr);
      connectClient();
      mEye.reset(new GameBase);
      MatrixF transform;
      transform.setPosition(Point3F(0, -20, 5));
      mEye->setTransform(transform);
      mServer->setCameraObject(mEye.get());
      mControl.reset(new GameBase);
      mControl->setTransform(transform);
      mToClient->setControlObject(mControl.get());
   }

   void TearDown() override
   {
      // The connections let go of the two objects before anything is torn down, and the objects
      // themselves are freed last.
      mServer->setCameraObject(nullptr);
      mToClient->setControlObject(nullptr);
      Sim::shutdown();
      disconnectClient();
      sceneDown();
      GuiRenderTest::TearDown();
      mEye.reset();
      mControl.reset();
   }

   void draw()
   {
      frame([&] { mEditor->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); });
   }

   // Pixels of the window for which the test holds.
   template <class Test>
   int count(Test test) const
   {
      int n = 0;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = 0; x < mWidth; x++)
         {
            // Red is shifted down without a mask, so the pixel value must have nothing above bit
            // 23; otherwise red would read as more than 255 and pass any lower bound.
            const U32 c = at(x, y);
            n += test(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF));
         }
      return n;
   }

   WorldEditor *mEditor = nullptr;
   // The client's camera and the local client's control object on the
   // server, in one place.
   std::unique_ptr<GameBase> mEye;
   std::unique_ptr<GameBase> mControl;
};
} // namespace

TEST(WorldEditorLabel, KeysBetweenDollarSignsOfAnyLength)
{
   // Text between a pair of dollar signs is a key. A key that is never closed is dropped, so
   // "abc$id" gives "abc", and "$$" is an empty key that adds nothing. In "a$b$c$d$e" only b and d
   // are keys.
   struct Case
   {
      const char *format, *expanded;
   } cases[] = {
      {"$id$: $name$", "ID: NAME"},
      {"abc$id", "abc"},
      {"$$x", "x"},
      {"", ""},
      {"a$b$c$d$e", "aBcDe"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(expandLabel(c.format, appendUpper, nullptr), c.expanded) << c.format;
   // A key far longer than any buffer, and a result held to 1023 characters.
   const std::string key(5000, 'k');
   // The cut counts the whole result: '<' takes one character, 1022 K's fill the rest, and the
   // closing '>' is lost.
   EXPECT_EQ(expandLabel(("<$" + key + "$>").c_str(), appendUpper, nullptr), "<" + std::string(1023 - 1, 'K'));
   EXPECT_EQ(expandLabel(std::string(3000, 'a').c_str(), appendUpper, nullptr).size(), 1023u);
}

TEST_F(WorldEditorTest, LabelsGiveTheObjectsIdNameClassAndNamespace)
{
   eval("new ScriptObject(TaggedOne) { class = Tagged; };");
   SimObject *tagged = find<SimObject>("TaggedOne");
   ScriptObject *tree = new ScriptObject;
   ASSERT_TRUE(tree->registerObjectWithId(1234));
   tree->assignName("Tree1");
   ScriptObject *unnamed = new ScriptObject;
   ASSERT_TRUE(unnamed->registerObject());
   // Keys match in either case, as $Class$ and $NAME$ show. An unknown key or a missing name
   // expands to nothing and keeps the text around it. For the tagged object $namespace$ gives its
   // own name, not its class Tagged.
   struct Case
   {
      SimObject *object;
      const char *format, *label;
   } cases[] = {
      {tree, "$id$: $name$", "1234: Tree1"}, {tree, "$Class$", "ScriptObject"}, {tree, "[$foo$]", "[]"},
      {tree, "abc$id", "abc"},               {unnamed, "<$NAME$>", "<>"},     {tagged, "$namespace$", "TaggedOne"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(WorldEditor::expandObjText(c.object, c.format), c.label) << c.format;
   Sim::getRootGroup()->addObject(tree);
   Sim::getRootGroup()->addObject(unnamed);
}

TEST_F(WorldEditorRenderTest, ASelectedBoxIsRedWithItsGizmoPlaneAndWhiteLabel)
{
   box(unitAt(0, 0, 0), "Crate");
   draw();
   const int labelBefore = count([](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
   EXPECT_GT(labelBefore, 10) << "the label of an unselected box";
   EXPECT_EQ(count([](int r, int g, int b) { return r > 200 && g < 40 && b < 40; }), 0);

   // The selection box would cover the lone member's edges.
   call("Editor.selectObject(Crate); Editor.renderSelectionBox = false;");
   draw();
   EXPECT_GT(count([](int r, int g, int b) { return r > 200 && g < 40 && b < 40; }), 40) << "red edges and x arm";
   EXPECT_GT(count([](int r, int g, int b) { return g > 200 && r < 40 && b < 40; }), 20) << "the y arm";
   EXPECT_GT(count([](int r, int g, int b) { return b > 200 && r < 40 && g < 40; }), 20) << "the z arm";
   // Yellow is the selection box's colour, so with the box switched off there must be none;
   // switching it on again below makes it appear.
   EXPECT_EQ(count([](int r, int g, int b) { return r > 200 && g > 200 && b < 40; }), 0);
   call("Editor.renderSelectionBox = true;");
   draw();
   EXPECT_GT(count([](int r, int g, int b) { return r > 200 && g > 200 && b < 40; }), 40) << "the selection box";
   EXPECT_EQ(mEditor->getPlaneLines(0), 50u);
   EXPECT_EQ(mEditor->getPlaneLines(1), 50u);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WorldEditorRenderTest, GridLinesFollowTheSpacingAndATinySpacingIsBounded)
{
   box(unitAt(0, 0, 0), "Crate");
   call("Editor.selectObject(Crate);");
   // The plane spans 500 units, so a spacing of 10 gives 500 / 10 = 50 lines and 250 gives 2. Zero
   // or negative spacing draws none in that direction, and the tiny spacing, which would ask for
   // 500 million, stops at 1000. The two directions are worked out separately.
   struct Case
   {
      const char *gridSize;
      U32 alongX, alongY;
   } cases[] = {{"10 10 10", 50, 50}, {"0 10 10", 0, 50}, {"0.000001 0.000001 1", 1000, 1000}, {"-5 250 1", 0, 2}};
   for (const Case &c : cases)
   {
      call(std::string("Editor.gridSize = \"") + c.gridSize + "\";");
      draw();
      EXPECT_EQ(mEditor->getPlaneLines(0), c.alongX) << c.gridSize;
      EXPECT_EQ(mEditor->getPlaneLines(1), c.alongY) << c.gridSize;
   }
}

TEST_F(WorldEditorRenderTest, ASelectedMarkerDrawsItsWholePathAndALonePathMarkerDrawsNothing)
{
   call("Editor.renderObjText = false; Editor.renderObjHandle = false;"
        "new SimGroup(MissionGroup) { new Path(Route) { isLooping = false;"
        "  new Marker(First) { position = \"-6 0 0\"; seqNum = 1; };"
        "  new Marker(Second) { position = \"6 0 0\"; seqNum = 2; }; }; };");
   auto green = [](int r, int g, int b) { return g > 150 && r < 60 && b < 60; };
   draw();
   EXPECT_EQ(count(green), 0) << "nothing selected";
   // The marker is flagged directly instead of through Editor.selectObject. The gizmo's y arm
   // would also pass the green test and spoil the zero expected for a lone marker.
   find<SimObject>("Second")->setSelected(true);
   draw();
   EXPECT_GT(count(green), 30) << "arrows along the path";

   call("Second.delete();");
   find<SimObject>("First")->setSelected(true);
   draw();
   EXPECT_EQ(count(green), 0) << "one marker";
}

TEST_F(WorldEditorRenderTest, TheRubberBandGathersTheBoxesInsideItAndMouseUpSelectsThem)
{
   box(unitAt(-3, 0, 0), "Left");
   box(unitAt(3, 0, 0), "Right");
   // High is 20 units above the eye and 20 ahead, 45 degrees up, while the band reaches only 50
   // pixels above the view's middle row (250 against 300). It must be left out.
   box(unitAt(0, 0, 25), "High");
   eval("function Editor::onClearSelection(%this) { $log = $log @ \"clear;\"; }"
        "function Editor::onSelect(%this, %id) { $log = $log @ %id.getName() @ \";\"; }");
   draw();
   Gui3DEventInfo event;
   event.pos = Point3F(0, -20, 5);
   // A ray straight up meets no box, so the press starts a band instead of selecting something.
   event.vec = Point3F(0, 0, 1);
   event.mousePoint = Point2I(100, 250);
   mEditor->on3DMouseDown(event);
   ASSERT_TRUE(mEditor->isDragSelecting());
   event.mousePoint = Point2I(700, 450);
   mEditor->on3DMouseDragged(event);
   // The boxes are gathered during rendering, so the drag needs this frame before the drag
   // selection can be checked or the mouse released.
   draw();
   EXPECT_EQ(mEditor->getDragSelection().size(), 2u);
   // The band is 600 by 200 pixels, an outline of about 1600, so the bound leaves ample room.
   EXPECT_GT(count([](int r, int g, int b) { return r > 200 && g > 200 && b < 40; }), 600) << "the band's outline";
   mEditor->on3DMouseUp(event);
   // The clear callback comes first, then the boxes with the later one, Right, ahead of Left.
   EXPECT_EQ(Con::getVariableString("$log"), std::string("clear;Right;Left;"));
   EXPECT_EQ(mEditor->getSelection().size(), 2u);
}
