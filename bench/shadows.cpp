// Shape shadows under Xvfb with Mesa's software renderer: 30 shapes over a
// floor of the terrain type, each casting a shadow at quality 2 every frame
// (mask re-rendered at the quality's interval, receiver polygons found and
// cut, the shadow drawn), in milliseconds a frame beside the same frame
// without shadows as its anchor.
//
//    build-rel/bench/bench_shadows
#include "benchDrawing.h"
#include "collision/abstractPolyList.h"
#include "core/fileStream.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "game/gameBase.h"
#include "game/shadow.h"
#include "platform/platformGL.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // Stands in for the ground that shadows fall on: a flat square 80 units wide at height 0, given
   // out as polygons through collectPolys. The frame loop below never draws it, so its own drawing
   // is in neither figure.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         setTypeMask(GameBase::TerrainObjectType);
         // The box reaches 0.1 above and below the plane, so the flat floor still has some volume
         // to be found by.
         mObjBox = Box3F(-40, -40, -0.1f, 40, 40, 0.1f);
         setTransform(MatrixF());
      }
      // Ignores the box and sphere of the query and hands over the whole square each time, so
      // cutting it down to the shadow's area is left to the caller.
      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         // The points below are in object space, so the list needs this object's transform and
         // scale before the first addPoint.
         list->setTransform(&getTransform(), getScale());
         list->currentObject = this;
         const U32 a = list->addPoint(Point3F(-40, -40, 0)), b = list->addPoint(Point3F(-40, 40, 0)),
                   c = list->addPoint(Point3F(40, 40, 0)), d = list->addPoint(Point3F(40, -40, 0));
         list->beginPoly(0, 0);
         for (U32 i : {a, b, c, d})
            list->addPolyVertex(i);
         list->setPolyPlane(Plane3F(0, 0, 1, 0));
         list->endPoly();
         return true;
      }
   };

   // A closed box of side 1.
   shapeWriter::Shape boxShape()
   {
      shapeWriter::Shape shape;
      shape.names = {"root", "box", "detail64"};
      shape.nodes = {shapeWriter::Node()};
      shapeWriter::Mesh mesh;
      for (int i = 0; i < 8; i++)
      {
         // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
         // (binary 101) is (0.5, -0.5, 0.5).
         mesh.verts.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
         mesh.norms.push_back({0, 0, 1});
         mesh.texCoords.push_back(0);
         mesh.texCoords.push_back(0);
      }
      const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
      // Each quad becomes two triangles and then the same two with reversed winding, so a face
      // shows from both sides. That is 12 indices a face and 72 for the box.
      for (const auto &f : faces)
         mesh.indices.insert(mesh.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]});
      mesh.primitives = {shapeWriter::Primitive{0, uint16_t(mesh.indices.size()), 0}};
      mesh.vertsPerFrame = 8;
      shapeWriter::Object object;
      // Names are given as indices into shape.names: 1 is "box", and the detail's 2 below is
      // "detail64".
      object.name = 1;
      object.node = 0;
      object.meshCount = 1;
      shape.objects = {object};
      shape.objectStates = {shapeWriter::ObjectState()};
      shape.meshes = {mesh};
      shapeWriter::SubShape sub;
      sub.nodeCount = 1;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      shapeWriter::Detail detail;
      detail.name = 2;
      detail.size = 64;
      shape.details = {detail};
      shapeWriter::Material white;
      white.name = "white.png";
      white.flags = 3;
      shape.materials = {white};
      // Half the diagonal of a unit cube is about 0.866, so 0.9 encloses each corner.
      shape.radius = 0.9f;
      const float bounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      shape.smallestVisibleSize = -1;
      return shape;
   }

   // Stops at the first step that fails; the result of closing counts too, so true means all three
   // steps succeeded.
   bool writeFile(const char *path, const std::vector<uint8_t> &bytes)
   {
      FileStream file;
      return file.open(path, File::Write) && file.writeBytes(U32(bytes.size()), bytes.data()) &&
             file.closeAfterWriting();
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Shadows"))
      return 1;
   {
      Platform::createPath("bench-shadows/");
      GBitmap white(8, 8, false, GBitmap::RGB);
      for (U32 y = 0; y < 8; y++)
         for (U32 x = 0; x < 8; x++)
            white.setColor(x, y, ColorI(255, 255, 255, 255));
      FileStream texture;
      // The texture goes into the shape's own directory under the name its material uses, and both
      // files must exist before the shape is loaded.
      if (!texture.open("bench-shadows/white.png", File::Write) || !white.writePNG(texture) ||
          !texture.closeAfterWriting() || !writeFile("bench-shadows/box.dts", shapeWriter::write(boxShape())))
      {
         printf("could not write the shape\n");
         return 1;
      }
      ResourceHandle<TSShape> shape("bench-shadows/box.dts");
      if (!shape)
      {
         printf("the shape did not load\n");
         return 1;
      }
      Floor floor;
      gClientContainer.addObject(&floor);
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 2);
      const int Count = 30;
      std::vector<std::unique_ptr<TSShapeInstance>> instances;
      std::vector<std::unique_ptr<Shadow>> shadows;
      std::vector<Point3F> places;
      for (int i = 0; i < Count; i++)
      {
         instances.emplace_back(new TSShapeInstance(shape, true));
         shadows.emplace_back(new Shadow);
         // A grid of 6 columns and 5 rows, 4 units apart: i = 0 lies at (-12, -8) and i = 29 at
         // (8, 8). At height 1.5 a box's underside is 1 unit above the floor.
         places.push_back(Point3F(-12.0f + 4.0f * (i % 6), -8.0f + 4.0f * (i / 6), 1.5f));
      }
      dgl::SetViewport(RectI(0, 0, 800, 600));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // 32 by 24 units has the 4:3 proportions of the 800 x 600 viewport, so nothing is stretched.
      dgl::SetFrustum(-16, 16, -12, 12, 0.1, 100, true);
      glMatrixMode(GL_MODELVIEW);
      MatrixF camera;
      camera.identity();
      camera.setPosition(Point3F(0, -30, 0));
      // Turns the camera's placement into the matrix from world to camera space, which each box's
      // placement is then multiplied onto.
      camera.fullInverse();
      const Point3F one(1, 1, 1), light(0.3f, 0.2f, -1.0f);
      // Near enough for the quality's 128 mask, re-rendered every 20 ms.
      const F32 Distance = 1.0f;

      int drawn = 0;
      // Draws one frame. Both kinds draw the same boxes, so the difference between their times is
      // the cost of the shadows.
      auto frame = [&](bool withShadows) {
         drawn = 0;
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         for (int i = 0; i < Count; i++)
         {
            MatrixF at;
            at.setPosition(places[size_t(i)]);
            MatrixF view = camera;
            view.postMultiply(at);
            dgl::LoadMatrix(view);
            instances[size_t(i)]->render();
            if (!withShadows)
               continue;
            Shadow &shadow = *shadows[size_t(i)];
            shadow.setRadius(instances[size_t(i)].get(), one);
            // A shadow that prepare turns down is neither drawn nor counted.
            if (!shadow.prepare(places[size_t(i)], light, 10.0f, one, Distance, 0.0f, instances[size_t(i)].get()))
               continue;
            // The mask is kept between frames and made again only when due. With frames of 5 ms,
            // an interval of 20 ms means about one frame in four pays for it.
            if (shadow.needsRender())
            {
               shadow.clearMask();
               shadow.selectDetail(instances[size_t(i)].get(), Distance, 1.0f);
               shadow.renderToMask(instances[size_t(i)].get(), at, places[size_t(i)], one);
               shadow.uploadMask();
            }
            // The matrix loaded last may still be this box's view; the shadow is drawn with the
            // camera's alone.
            dgl::LoadMatrix(camera);
            shadow.render();
            drawn++;
         }
      };
      auto measure = [&](bool withShadows) {
         frame(withShadows);
         // Waits for the untimed first frame to finish, so that none of its queued work falls into
         // the measured time. The second glFinish makes the clock cover all the work of the timed
         // frames.
         glFinish();
         const int Frames = 60;
         const auto start = std::chrono::steady_clock::now();
         for (int i = 0; i < Frames; i++)
            frame(withShadows);
         glFinish();
         return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000.0 / Frames;
      };
      const double plain = measure(false);
      // Has to come last: each frame resets drawn, and a frame without shadows leaves it at 0, so
      // the count printed is that of the last shadowed frame.
      const double shadowed = measure(true);
      printf("30 box shapes over a floor, 800 x 600, shadow quality 2 (128 masks every 20 ms): %.2f ms a frame "
             "with shadows, %.2f ms without (anchor); %.3f ms a shadow; %d of 30 drawn\n",
             shadowed, plain, (shadowed - plain) / Count, drawn);
      // The shadows were handed pointers to the instances, so they go first.
      shadows.clear();
      instances.clear();
      // The container was given the address of a local object, which must leave it before the
      // scope ends.
      gClientContainer.removeObject(&floor);
   }
   // Comes after the inner block, so the shape, instances and shadows are destroyed while the
   // drawing setup still exists.
   stopDrawingBench();
   return 0;
}
