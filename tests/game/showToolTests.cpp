// The shape viewer as script drives it: shapes loaded into the client scene
// (after their ".cs" scripts), threads played and stopped by index, the
// camera orbiting a shape or flying free, sequences added by a constructor
// made directly from the names given, and the tool's controls filled by
// field name.
#include "shapeBaseTestSupport.h"

#include "game/gameProcess.h"
#include "game/showTSCtrl.h"
#include "game/showTSShape.h"
#include "game/showTool.h"
#include "gameScript.h"
#include "gui/controls/guiTextListCtrl.h"
#include "testing/clientScene.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstructor.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"
#include "ts/writer/sequenceWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
   // Fixture for tests that drive the viewer through script or through the global gShowTool. That
   // global outlives a test, so it is replaced by a fresh ShowTool both before and after each one;
   // a leftover camera or shape pointer would otherwise carry over into the next test.
   class ShowToolTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         openClientScene();
         gShowTool = ShowTool();
         initShapeViewer();
         putShape("probe");
      }

      // The order matters: the sim objects go while the client scene and the tool still exist,
      // because deleting a shape makes the tool drop its currentShape and orbitShape pointers. The
      // tool is reset after that and the scene is closed once no shape needs it.
      void TearDown() override
      {
         Sim::shutdown();
         gShowTool = ShowTool();
         closeClientScene();
         ShapeBaseTestBase::TearDown();
      }

      // Tells a successful load by a change of currentShape, so a failed load gives null even
      // while an earlier shape stays current. The name is pasted between script quotes and must
      // not contain a quote itself.
      static ShowTSShape *load(const char *name)
      {
         ShowTSShape *before = gShowTool.currentShape;
         eval(std::string("showShapeLoad(\"") + name + "\");");
         return gShowTool.currentShape != before ? gShowTool.currentShape : nullptr;
      }

      /// One client frame of dt milliseconds of the viewer.
      static void frames(int count, U32 dt)
      {
         // Takes separate steps instead of one long one: frames(3, 32) is three advances of 32 ms,
         // not a single advance of 96.
         for (int i = 0; i < count; i++)
            gShowTool.advance(dt);
      }

      // A snapshot in thread order, so a whole state can be compared at once: {false, true} means
      // thread 0 stopped and thread 1 playing.
      static std::vector<bool> playing(ShowTSShape *shape)
      {
         std::vector<bool> flags;
         for (U32 i = 0; i < shape->getThreadCount(); i++)
            flags.push_back(shape->isPlaying(i));
         return flags;
      }
   };
}

TEST_F(ShowToolTest, ADtsShapeRunsItsScriptFirstAndLandsTwentyAheadOfTheCamera)
{
   // The script has the shape's path with .cs in place of .dts, and must be on disk before the
   // load. The vector of mod paths below is a temporary, so its array is valid just until the end
   // of that statement.
   TempDirectory::writeFile("game/shapes/probe.cs", "$probeRan = \"yes\";");
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   ShowTSShape *shape = load("game/shapes/probe.dts");
   ASSERT_NE(shape, nullptr);
   EXPECT_EQ(Con::getVariableString("$probeRan"), std::string("yes"));
   // The camera starts at (10, 10, 10) looking along +y.
   EXPECT_TRUE(shape->getShapePosition().equals(Point3F(10, 30, 10)));
   EXPECT_EQ(shape->getContainer(), &gClientContainer);
   SimSet *set = nullptr;
   ASSERT_TRUE(Sim::findObject("showSet", set));
   EXPECT_TRUE(std::find(set->begin(), set->end(), shape) != set->end());
   EXPECT_EQ(gShowTool.orbitShape, shape) << "the camera orbits the new shape";

   // Emptied so that a second run of the script would show. The .txt name shares its stem with
   // probe.cs, so a viewer that swapped any extension for .cs would set the variable again.
   Con::setVariableString("$probeRan", "");
   EXPECT_EQ(load("game/shapes/probe.txt"), nullptr) << "not a shape";
   EXPECT_EQ(Con::getVariableString("$probeRan"), std::string("")) << "a name without .dts runs nothing";
   EXPECT_EQ(gShowTool.currentShape, shape);
}

TEST_F(ShowToolTest, EachShapeKeepsItsOwnCentre)
{
   ShowTSShape *first = load("game/shapes/probe.dts");
   ASSERT_NE(first, nullptr);
   // Both loads give instances of one shared TSShape. Its centre is kept here, before either
   // object is moved, to show later that placing objects leaves the shared data alone.
   const TSShape *shape = first->getShapeInstance()->getShape();
   const Point3F sharedCentre = shape->center;
   first->setPosition(Point3F(100, 0, 0));
   ShowTSShape *second = load("game/shapes/probe.dts");
   ASSERT_NE(second, nullptr);
   second->setPosition(Point3F(0, 100, 0));
   // The bounds are in the shape's own space. Both objects are moved without being turned, so the
   // expected centre in the world is just the position plus this middle.
   const Point3F middle = shape->bounds.getCenter();
   EXPECT_TRUE(first->getCentre().equals(Point3F(100, 0, 0).plus(middle)));
   EXPECT_TRUE(second->getCentre().equals(Point3F(0, 100, 0).plus(middle)));
   EXPECT_TRUE(shape->center.equals(sharedCentre)) << "the shared shape is not written";
}

TEST_F(ShowToolTest, PlayAndStopActOnEveryThreadOrOneValidIndex)
{
   ShowTSShape *shape = load("game/shapes/probe.dts");
   ASSERT_NE(shape, nullptr);
   ASSERT_EQ(shape->getThreadCount(), 1u) << "a shape with sequences starts with one thread";
   eval("showNewThread();");
   ASSERT_EQ(shape->getThreadCount(), 2u);
   eval("showStop();");
   EXPECT_EQ(playing(shape), (std::vector<bool>{false, false}));
   // With two threads the valid indices are 0 and 1. The -1 also shows that a negative index is
   // not taken for the form without an argument, which acts on all threads.
   eval("showPlay(5); showPlay(-1);");
   EXPECT_EQ(playing(shape), (std::vector<bool>{false, false})) << "no such threads";
   eval("showPlay(1);");
   EXPECT_EQ(playing(shape), (std::vector<bool>{false, true}));
   eval("showPlay();");
   EXPECT_EQ(playing(shape), (std::vector<bool>{true, true}));
   // Index 2 is one past the end and deletes nothing; index 0 then removes a thread, leaving one.
   // The survivor is reached as thread 0 from here on, which is why the pointer below is fetched
   // after the deletion.
   eval("showDeleteThread(2); showDeleteThread(0);");
   EXPECT_EQ(shape->getThreadCount(), 1u);

   // A stopped thread stays; a playing one moves with the frames at its scale.
   eval("showStop(0); showSetPos(0, 0.25);");
   TSThread *thread = shape->getThread(0);
   EXPECT_NEAR(thread->getPos(), 0.25f, 1e-5f);
   eval("showSetPos(0, 0.25);");
   EXPECT_NEAR(thread->getPos(), 0.25f, 1e-5f) << "the same position leaves it where it is";
   frames(3, 32);
   EXPECT_NEAR(thread->getPos(), 0.25f, 1e-5f);
   // The thread is playing again here, so it is the scale alone that holds it still, unlike the
   // stopped case before.
   eval("showPlay(0); showSetScale(0, 0);");
   frames(3, 32);
   EXPECT_NEAR(thread->getPos(), 0.25f, 1e-5f) << "scale 0 holds it";
   eval("showSetScale(0, 1);");
   frames(1, 32);
   // Takes a change in either direction, so the check does not depend on which way the position
   // moved or on whether it wrapped at the end of the sequence.
   EXPECT_GT(std::fabs(thread->getPos() - 0.25f), 1e-4f);
}

TEST_F(ShowToolTest, TheOrbitNeverComesNearerThanTheShapesRadius)
{
   EXPECT_EQ(load("game/shapes/none.dts"), nullptr);
   eval("showSetCamera(\"t\");");
   EXPECT_EQ(gShowTool.orbitShape, nullptr) << "no shape: free flight";

   ShowTSShape *shape = load("game/shapes/probe.dts");
   ASSERT_NE(shape, nullptr);
   eval("showSetCamera(\"f\");");
   EXPECT_EQ(gShowTool.orbitShape, nullptr);
   // Free flight: forward moves the camera along its forward axis.
   Con::setVariableFloat("showForwardAction", 1);
   frames(1, 40);
   EXPECT_NEAR(gShowTool.cameraPosition.y, 11.0f, 1e-4f);

   eval("showSetCamera(\"T\");");
   ASSERT_EQ(gShowTool.orbitShape, shape);
   // Forward is still held down, so in orbit it draws the camera in. 200 frames of 40 ms are 8
   // seconds, and the distance ends at the shape's radius instead of running on to zero.
   frames(200, 40);
   const F32 radius = shape->getShapeInstance()->getShape()->radius;
   EXPECT_NEAR(gShowTool.orbitDistance, radius, 1e-4f);
   // Measured from the camera's real position as well, so that the stored orbit distance and the
   // place the camera was put must agree.
   EXPECT_NEAR(gShowTool.cameraPosition.minus(shape->getCentre()).length(), radius, 1e-3f);
   Con::setVariableFloat("showForwardAction", 0);

   // Deleted, the shape is neither current nor orbited.
   shape->deleteObject();
   EXPECT_EQ(gShowTool.currentShape, nullptr);
   EXPECT_EQ(gShowTool.orbitShape, nullptr);
   // A frame after the deletion: advance must cope with having neither a current nor an orbited
   // shape.
   frames(1, 40);
}

TEST_F(ShowToolTest, TheViewSeesThroughTheViewersCameraAtANinetyDegreeField)
{
   ShowTSCtrl view;
   CameraView camera;
   // A turned camera gives a forward axis with both x and y parts, so the comparisons of the axes
   // and of the light direction below are not met by zeros.
   gShowTool.yaw = 0.5f;
   ASSERT_TRUE(view.queryCamera(camera));
   EXPECT_FLOAT_EQ(camera.fov, 1.57075f);
   EXPECT_FLOAT_EQ(camera.nearPlane, 0.1f);
   EXPECT_FLOAT_EQ(camera.farPlane, 2100.0f);
   EXPECT_TRUE(camera.cameraMatrix.getPosition().equals(Point3F(10, 10, 10)));
   EXPECT_TRUE(camera.cameraMatrix.getColumn(1).equals(gShowTool.cameraMatrix().getColumn(1)));
   eval("showSetLightDirection();");
   // Column 1 of the camera matrix is its forward axis. The light is set to the opposite
   // direction, hence the minus signs.
   const Point3F forward = camera.cameraMatrix.getColumn(1);
   EXPECT_FLOAT_EQ(gShowTool.lightDirection[0], -forward.x);
   EXPECT_FLOAT_EQ(gShowTool.lightDirection[1], -forward.y);
}

TEST_F(ShowToolTest, ASequenceFileIsAddedByItsNamesAsTheyStand)
{
   ShowTSShape *shape = load("game/shapes/probe.dts");
   ASSERT_NE(shape, nullptr);
   const U32 before = U32(shape->getShapeInstance()->getShape()->sequences.size());

   // A quote in the names stays in the names: nothing is evaluated.
   eval("showSequenceLoad(\"none.dsq\\\"; $injected = 1; \\\"\", \"x\");");
   EXPECT_EQ(Con::getVariableString("$injected"), std::string(""));

   // The probe's own sequences as a sequence file; the last one is renamed.
   const std::vector<uint8_t> bytes =
      shapeWriter::writeSequenceFile(shapeWriter::sequenceFileOf(shapeBaseShapes::standardShape()));
   // The string is built from a pair of iterators so that zero bytes in the binary data are kept;
   // a plain C string would stop at the first one.
   TempDirectory::writeFile("game/shapes/dance.dsq", std::string(bytes.begin(), bytes.end()));
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   eval("showSequenceLoad(\"game/shapes/dance.dsq\", \"twirl\");");
   const TSShape *shared = shape->getShapeInstance()->getShape();
   // Every sequence of the file, its last one named as asked.
   EXPECT_EQ(shared->sequences.size(), 2 * before);
   EXPECT_GE(shared->findSequence(shared->findName("twirl")), 0);
}

TEST_F(ShowToolTest, TheThreadAndSequenceListsFollowTheCurrentShape)
{
   // The lists' commands refresh and select, as the viewer's own GUI has
   // them: rebuilding the lists selects rows, which must not recurse.
   PrintCapture printed;
   // The viewer finds these controls by name. They have to exist before the load, since it is the
   // load that fills the lists. The capture above is started earlier still, so that it sees any
   // message about recursion from the commands.
   eval("new GuiTextListCtrl(threadList) { Command = \"showUpdateThreadControl();\"; };"
        "new GuiTextListCtrl(sequenceList) { Command = \"showSelectSequence();\"; };"
        "new GuiControlProfile(ScaleProfile);"
        "new GuiTextCtrl(showScaleValue) { profile = ScaleProfile; };");
   GuiTextListCtrl *threads = nullptr, *sequences = nullptr;
   ASSERT_TRUE(Sim::findObject("threadList", threads) && Sim::findObject("sequenceList", sequences));
   // A row from before the load: the row count checked below is right only if the list is cleared
   // before it is refilled.
   sequences->addEntry(0, "stale");
   ShowTSShape *shape = load("game/shapes/probe.dts");
   ASSERT_NE(shape, nullptr);
   eval("showNewThread();");
   ASSERT_EQ(threads->getRowCount(), 2u);
   EXPECT_STREQ(threads->getRow(1).text, "1");
   EXPECT_EQ(threads->selectedCell().y, 0);
   const TSShape *data = shape->getShapeInstance()->getShape();
   ASSERT_EQ(sequences->getRowCount(), data->sequences.size());
   for (U32 i = 0; i < sequences->getRowCount(); i++)
      EXPECT_STREQ(sequences->getRow(i).text, data->getName(data->sequences[i].nameIndex)) << i;
   // A sequence row has the sequence's index as its id, so the selected row is looked up through
   // the id and not assumed to be equal to the index.
   EXPECT_EQ(sequences->selectedCell().y, sequences->findEntryById(shape->getThread(0)->getSequenceIndex()));
   eval("showSetScale(0, 0.5);");
   EXPECT_STREQ(Con::evaluateText("return showScaleValue.text;"), "scale = 0.50");

   // The last sequence on thread 0.
   const S32 last = S32(data->sequences.size()) - 1;
   // Column 0, row last. Rows stand in sequence order, as checked above, so the last row is the
   // last sequence. Thread 0 is the selected thread, so it is the one to change.
   sequences->selectCell(0, last);
   eval("showSelectSequence();");
   EXPECT_EQ(shape->getThread(0)->getSequenceIndex(), last);

   EXPECT_FALSE(printed.has("nested too deeply"));

   shape->deleteObject();
   EXPECT_EQ(threads->getRowCount(), 0u);
   EXPECT_EQ(sequences->getRowCount(), 0u);
}

TEST_F(ShowToolTest, FieldsAreSetByNameOnlyWhereTheObjectHasThem)
{
   eval("new GuiTextListCtrl(List);");
   SimObject *list = Sim::findObject("List");
   ASSERT_NE(list, nullptr);
   // Three refusals come before the one success: an empty name, no text, and a field the class
   // lacks. The position read after the loop thus comes from "3 4".
   const struct
   {
      const char *name, *text;
      bool set;
   } cases[] = {{"", "1", false}, {"position", nullptr, false}, {"noSuchField", "1", false},
                {"position", "3 4", true}};
   for (const auto &c : cases)
      EXPECT_EQ(setFieldValue(list, c.name, c.text), c.set) << c.name;
   EXPECT_EQ(static_cast<GuiControl *>(list)->getPosition().x, 3);
   SimObject plain;
   EXPECT_FALSE(setFieldValue(&plain, "position", "1 1")) << "an object without a class";
   EXPECT_FALSE(setFieldValue(nullptr, "position", "1 1"));
}
