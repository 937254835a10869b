// Object shadows under Xvfb with Mesa's software renderer: 64 shape-based
// objects over a floor of the terrain type, each lit by 4 point lights that
// all cast (multiple shadows on, quality 2), drawn through the objects' own
// shadow sets. A still scene (objects that neither move nor animate, their
// shadows fixed) against the same scene where every object moves each
// frame: milliseconds a frame and shadow masks rebuilt a frame. The goal: a
// still scene rebuilds no mask and costs at most 25% of the moving one.
//
//    build-rel/bench/bench_objectShadows
#include "benchDrawing.h"
#include "collision/abstractPolyList.h"
#include "core/fileStream.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "game/gameBase.h"
#include "game/shadow.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnObjectShadows.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sim/container.h"
#include "testing/clientScene.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // A flat 80 x 80 square at height 0. The terrain type bit lets queries for terrain find it, and
   // the box is 0.2 thick so that the flat surface still has a volume to overlap. The box is set
   // before the transform, which places it in the world.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         setTypeMask(GameBase::TerrainObjectType);
         mObjBox = Box3F(-40, -40, -0.1f, 40, 40, 0.1f);
         setTransform(MatrixF());
      }
      // Hands over the whole square as one polygon, whatever box was asked for. The transform goes
      // to the list before the points, which are in object space. They run clockwise seen from
      // above, and the plane faces up.
      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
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

   /// A shape-based object drawn only for its shadows.
   class Caster : public ShapeBase
   {
   public:
      // Skips the usual registration and data block loading: the shape instance and data block are
      // put in directly, and the ghost flag makes the object count as a client one.
      Caster(TSShapeInstance *instance, ShapeBaseData *data, const Point3F &at)
      {
         mNetFlags |= IsGhost;
         mShapeInstance = instance;
         mDataBlock = data;
         place(at);
      }
      // The data block is a local of main, not this object's. Clearing the pointer keeps the base
      // destructor from acting on it.
      ~Caster() override { mDataBlock = nullptr; }
      // Sets the simulation and the render transform together, so there is no interpolation gap
      // between where the object is and where it is drawn.
      void place(const Point3F &at)
      {
         MatrixF transform;
         transform.setPosition(at);
         setTransform(transform);
         setRenderMatrix(transform);
      }
   };

   // A closed box of side 1.
   shapeWriter::Shape boxShape()
   {
      shapeWriter::Shape shape;
      // Names are referred to by index further down: the object uses 1, "box", and the detail uses
      // 2, "detail64".
      shape.names = {"root", "box", "detail64"};
      shape.nodes = {shapeWriter::Node()};
      shapeWriter::Mesh mesh;
      for (int i = 0; i < 8; i++)
      {
         // The three low bits of i choose the sign of x, y and z. Corner 5 (binary 101) is (0.5,
         // -0.5, 0.5).
         mesh.verts.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
         mesh.norms.push_back({0, 0, 1});
         mesh.texCoords.push_back(0);
         mesh.texCoords.push_back(0);
      }
      const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
      // Four triangles a face: two cover it in one winding and two repeat them reversed, so the
      // box shows from both sides whatever the culling. That makes 6 x 12 = 72 indices.
      for (const auto &f : faces)
         mesh.indices.insert(mesh.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3], f[0], f[2], f[1], f[0], f[3], f[2]});
      mesh.primitives = {shapeWriter::Primitive{0, uint16_t(mesh.indices.size()), 0}};
      mesh.vertsPerFrame = 8;
      shapeWriter::Object object;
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
      // Must enclose the corners, which lie about 0.866 from the centre.
      shape.radius = 0.9f;
      const float bounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      shape.smallestVisibleSize = -1;
      return shape;
   }

   // The chain stops at the first failure, and closing counts too, so true means the bytes were
   // written and the file closed without error.
   bool writeFile(const char *path, const std::vector<uint8_t> &bytes)
   {
      FileStream file;
      return file.open(path, File::Write) && file.writeBytes(U32(bytes.size()), bytes.data()) &&
             file.closeAfterWriting();
   }

   // The shadows' clock is a plain function without arguments, so its time lives here, where the
   // frame lambda can move it on.
   U32 benchTime = 1000;
   U32 benchClock()
   {
      return benchTime;
   }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Object shadows"))
      return 1;
   {
      Platform::createPath("bench-objectShadows/");
      GBitmap white(8, 8, false, GBitmap::RGB);
      for (U32 y = 0; y < 8; y++)
         for (U32 x = 0; x < 8; x++)
            white.setColor(x, y, ColorI(255, 255, 255, 255));
      FileStream texture;
      // Both files must be complete before the shape is loaded below; the texture lies beside the
      // shape, whose material names it.
      if (!texture.open("bench-objectShadows/white.png", File::Write) || !white.writePNG(texture) ||
          !texture.closeAfterWriting() || !writeFile("bench-objectShadows/box.dts", shapeWriter::write(boxShape())))
      {
         printf("could not write the shape\n");
         return 1;
      }
      ResourceHandle<TSShape> shape("bench-objectShadows/box.dts");
      if (!shape)
      {
         printf("the shape did not load\n");
         return 1;
      }
      openClientScene();
      qnObjectShadows::setClock(benchClock);
      Floor floor;
      // The shadows look for receiving surfaces in this container. It holds a pointer to a local,
      // so the floor has to be removed before the block ends.
      gClientContainer.addObject(&floor);
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 2);
      Shadow::setGlobalDetailLevel(1.0f);

      const int Count = 64, LightsEach = 4;
      ShapeBaseData still, moving;
      // The two blocks share their shadow settings and differ only in the flags for moving and
      // animating, so the comparison rests on those and on the motion itself.
      still.shadowEnable = moving.shadowEnable = true;
      still.fullShadowLevel = moving.fullShadowLevel = 0.4f;
      still.noShadowLevel = moving.noShadowLevel = 0.01f;
      moving.shadowCanMove = moving.shadowCanAnimate = true;
      std::vector<std::unique_ptr<Caster>> casters;
      std::vector<Point3F> places;
      // Sized once and never grown, because the light manager is given pointers into it. Light l
      // of object i is at i * 4 + l.
      std::vector<qnLightRecord> lights(size_t(Count * LightsEach));
      for (int i = 0; i < Count; i++)
      {
         // An 8 x 8 grid, 4 units apart and centred on the origin. Object 10 is in column 2, row
         // 1, at (-6, -10). The boxes float from height 1 to 2, clear of the floor.
         const Point3F at(-14.0f + 4.0f * (i % 8), -14.0f + 4.0f * (i / 8), 1.5f);
         places.push_back(at);
         for (int l = 0; l < LightsEach; l++)
         {
            qnLightRecord &light = lights[size_t(i * LightsEach + l)];
            light.type = qnLightRecord::Point;
            light.colour.set(1, 1, 1);
            light.radius = 20.0f;
            // One light over each diagonal of the object: l = 0 is at (-1.5, -1.5) from it, l = 3
            // at (1.5, 1.5). At height 4 they are above the box, so its shadow falls on the floor.
            light.position.set(at.x + (l & 1 ? 1.5f : -1.5f), at.y + (l & 2 ? 1.5f : -1.5f), 4.0f);
         }
      }

      dgl::SetViewport(RectI(0, 0, 800, 600));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // A parallel view 40 x 30 units wide, so 20 pixels to a unit at 800 x 600. The outermost
      // boxes reach 14.5, or 14.99 in x when moved, and stay inside it.
      dgl::SetFrustum(-20, 20, -15, 15, 0.1, 100, true);
      glMatrixMode(GL_MODELVIEW);
      // The eye is 40 above the floor. The matrix is inverted because GL needs world to eye, and
      // with no rotation GL looks down -z, straight at the floor.
      MatrixF camera;
      camera.setPosition(Point3F(0, 0, 40));
      camera.fullInverse();
      LightManager &manager = gClientSceneGraph->getLightManager();

      int frameIndex = 0;
      // Frames 20 ms apart, on the shadows' clock and on the virtual clock
      // that times the masks' re-rendering.
      auto frame = [&](bool move) {
         benchTime += 20;
         Platform::advanceTime(20);
         frameIndex++;
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         dgl::LoadMatrix(camera);
         for (int i = 0; i < Count; i++)
         {
            Caster &caster = *casters[size_t(i)];
            if (move)
               caster.place(places[size_t(i)].plus(Point3F(0.01f * F32(frameIndex % 50), 0, 0)));
            // The lights reach 20 units, far past the neighbouring objects. Offering each object
            // its own four alone keeps the load at 64 x 4 = 256 shadows.
            manager.clearLights();
            for (int l = 0; l < LightsEach; l++)
               manager.addLight(&lights[size_t(i * LightsEach + l)]);
            // The candidates are gathered after the lights are added and before the shadow is
            // drawn, so that drawing chooses from this object's lights.
            manager.collectCandidates();
            caster.renderShadow(1.0f, 0.0f);
         }
      };
      // Runs one scene with fresh casters, so that no shadow state carries over from the previous
      // one. Returns milliseconds a frame and stores the masks rebuilt a frame through the
      // pointer.
      auto measure = [&](ShapeBaseData *data, bool move, double *masksAFrame) {
         casters.clear();
         for (int i = 0; i < Count; i++)
            casters.emplace_back(new Caster(new TSShapeInstance(shape, true), data, places[size_t(i)]));
         // Five untimed frames build the first masks and warm the caches; otherwise the still
         // scene would be charged for masks it needs just once.
         for (int i = 0; i < 5; i++)
            frame(move);
         glFinish();
         // The counter keeps running between scenes, so only the difference is used: 2,560 more
         // after 40 frames is 64 a frame.
         const U32 masksBefore = qnObjectShadows::getMaskRenderCount();
         const int Frames = 40;
         const auto start = std::chrono::steady_clock::now();
         for (int i = 0; i < Frames; i++)
            frame(move);
         // GL may queue commands, so the clock is read only after all the drawing has finished.
         glFinish();
         const double ms = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000.0 /
                           Frames;
         *masksAFrame = double(qnObjectShadows::getMaskRenderCount() - masksBefore) / Frames;
         return ms;
      };
      double stillMasks = 0, movingMasks = 0;
      const double stillMs = measure(&still, false, &stillMasks);
      const double movingMs = measure(&moving, true, &movingMasks);
      printf("64 shapes with 4 shadow lights each (256 shadows), 800 x 600, quality 2: still %.2f ms a frame, "
             "%.1f masks rebuilt a frame; all moving %.2f ms a frame (anchor), %.1f masks a frame; "
             "still / moving %.0f%% (goal: 0 masks, at most 25%%)\n",
             stillMs, stillMasks, movingMs, movingMasks, 100.0 * stillMs / movingMs);
      // The manager still points into the lights vector and the container at the floor. Both are
      // let go here, before those locals are destroyed.
      casters.clear();
      manager.clearLights();
      gClientContainer.removeObject(&floor);
      qnObjectShadows::setClock(nullptr);
   }
   // The block above has ended, so the casters, the shape handle and the floor are gone before the
   // scene and the drawing context are closed.
   closeClientScene();
   stopDrawingBench();
   return 0;
}
