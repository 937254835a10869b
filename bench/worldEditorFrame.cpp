// A world editor frame over 5,000 placed boxes (every one projected, with
// its handle and "id: name" label; ten of them selected, with their boxes,
// the gizmo and the plane) against a plain 3D view's frame of the same
// scene (60 quads of the pixel scene), both 800 x 600 under Xvfb with Mesa's
// software renderer: milliseconds per frame and their ratio (goal at most 2),
// and the editor's frame without the labels and without the handles too
// (where the time goes).
//
//    build-rel/bench/bench_worldEditorFrame
#include "benchDrawing.h"
#include "demoQuads.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "math/mathRoutineTable.h"
#include "editor/worldEditor.h"
#include "editor/worldEditorSelection.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "gui/core/guiTSControl.h"
#include "platform/platformVideo.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/clientScene.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
const int Boxes = 5000;
const int Frames = 40;

// The camera both views look through: 30 units south of the boxes' middle
// and 20 up, looking north and a little down.
MatrixF benchCamera()
{
   MatrixF camera;
   mathEulerToMatrix(Point3F(-0.35f, 0, 0), camera);
   camera.setPosition(Point3F(0, -30, 20));
   return camera;
}

// The plain view: the client scene through the same camera.
class PlainView : public GuiTSCtrl
{
public:
   bool queryCamera(CameraView &camera) override
   {
      EditTSCtrl::setEditorCamera(camera, benchCamera());
      return true;
   }
   void renderScene(const RectI &) override { gClientSceneGraph->renderScene(0xFFFFFFFF); }
};

// A placed object the editor sees in the server container.
class BenchBox : public SceneObject
{
public:
   BenchBox()
   {
      mTypeMask = 1;
      mObjBox = Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 1);
   }
};

template <class Draw>
double millisecondsPerFrame(Draw draw)
{
   auto frame = [&] {
      dgl::SetClipRect(RectI(0, 0, 800, 600));
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      draw();
      Video::swapBuffers();
      Platform::pumpMessages();
   };
   frame();
   glFinish();
   const auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < Frames; i++)
      frame();
   glFinish();
   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / Frames;
}
} // namespace

int main()
{
   // The handles are the game's own bitmaps, copied into a folder of the
   // run's own (where the font cache goes too).
   char folder[] = "/tmp/worldEditorFrameXXXXXX";
   if (!mkdtemp(folder) || chdir(folder) != 0 ||
       std::system((std::string("mkdir -p common/editor && cp '") + CRELIX_GAME_DIRECTORY +
                    "'/common/editor/*.png common/editor/")
                      .c_str()) != 0)
      return 1;
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "World editor frame"))
      return 1;
   Sim::init();
   openClientScene();
   gServerContainer.clearSearch();
   DemoQuads quads = addDemoQuads();

   // The server connection whose camera the editor looks through.
   std::unique_ptr<GameConnection> server(new GameConnection);
   std::unique_ptr<GameBase> eye(new GameBase);
   eye->setTransform(benchCamera());
   server->setCameraObject(eye.get());
   NetConnection::setServerConnection(server.get());

   std::vector<BenchBox *> boxes;
   for (int i = 0; i < Boxes; i++)
   {
      BenchBox *box = new BenchBox;
      MatrixF place;
      place.setPosition(Point3F(F32(i % 100) - 50.0f, F32(i / 100) * 2.0f, 0));
      box->setTransform(place);
      box->registerObject();
      box->assignName(("Box" + std::to_string(i)).c_str());
      gServerContainer.addObject(box);
      boxes.push_back(box);
   }
   Con::setVariableString("$GUI::fontCacheDirectory", "fonts");
   Con::evaluateText("new GuiControlProfile(BenchProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
                     "new GuiCursor(EditorHandCursor); new GuiCursor(EditorRotateCursor);"
                     "new GuiCursor(EditorMoveCursor); new GuiCursor(EditorArrowCursor); new GuiCursor(DefaultCursor);"
                     "new WorldEditor(BenchEditor) { Profile = BenchProfile; Extent = \"800 600\";"
                     "   renderMissionArea = false; };");
   WorldEditor *editor = nullptr;
   Sim::findObject("BenchEditor", editor);
   if (!editor)
   {
      printf("the world editor was not made\n");
      return 1;
   }
   for (int i = 0; i < 10; i++)
      editor->getSelection().addObject(boxes[size_t(i * 37)]);

   PlainView plain;
   plain.setExtent(Point2I(800, 600));
   const double plainMs = millisecondsPerFrame([&] { plain.render(Point2I(0, 0), RectI(0, 0, 800, 600)); });
   const double editorMs = millisecondsPerFrame([&] { editor->render(Point2I(0, 0), RectI(0, 0, 800, 600)); });
   Con::evaluateText("BenchEditor.renderObjText = false;");
   const double noText = millisecondsPerFrame([&] { editor->render(Point2I(0, 0), RectI(0, 0, 800, 600)); });
   Con::evaluateText("BenchEditor.renderObjHandle = false;");
   const double bare = millisecondsPerFrame([&] { editor->render(Point2I(0, 0), RectI(0, 0, 800, 600)); });
   printf("without labels %.2f ms, without handles either %.2f ms\n", noText, bare);
   printf("world editor frame over %d boxes: %.2f ms; plain 3D view frame: %.2f ms; ratio %.2f (goal at most 2)\n",
          Boxes, editorMs, plainMs, editorMs / plainMs);

   NetConnection::setServerConnection(nullptr);
   server->setCameraObject(nullptr);
   removeDemoQuads(quads);
   for (BenchBox *box : boxes)
      gServerContainer.removeObject(box);
   Sim::shutdown();
   closeClientScene();
   ResourceManager->purge();
   stopDrawingBench();
   Con::shutdown();
   std::system((std::string("rm -rf '") + folder + "'").c_str());
   return 0;
}
