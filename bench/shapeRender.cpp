// Shape drawing under Xvfb with Mesa's software renderer: 100 instances of a
// 2,000-triangle shape (two objects, two materials) in an 800 x 600 window,
// in frames per second through the vertex arrays, and the GL state changes
// (texture binds, enables and disables, blend functions) one instance costs.
//
//    build-rel/bench/bench_shapeRender
#include "benchDrawing.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "platform/platformGL.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // A grid of w x h cells in the z = 0 plane from (-1, -1) to (1, 1),
   // two triangles a cell, wound clockwise seen from +z.
   shapeWriter::Mesh grid(int w, int h, uint32_t material)
   {
      // Vertices are shared between cells, so a grid of 25 x 20 cells needs 26 x 21 = 546 of them
      // for its 1,000 triangles.
      shapeWriter::Mesh mesh;
      for (int y = 0; y <= h; y++)
         for (int x = 0; x <= w; x++)
         {
            mesh.verts.push_back({-1.0f + 2.0f * x / w, -1.0f + 2.0f * y / h, 0.0f});
            mesh.norms.push_back({0, 0, 1});
            mesh.texCoords.push_back(float(x) / w);
            mesh.texCoords.push_back(float(y) / h);
         }
      for (int y = 0; y < h; y++)
         for (int x = 0; x < w; x++)
         {
            // With w = 25 the first cell has a = 0, b = 1, c = 26 and d = 27: a and b lie on the
            // lower edge, c and d one row up. Indices are 16 bits wide, which limits how fine a
            // grid may be.
            const uint16_t a = uint16_t(y * (w + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + w + 1),
                           d = uint16_t(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});
         }
      // The whole grid is one primitive, so it draws with a single material. For 25 x 20 cells it
      // has 3000 indices, within the 16-bit count.
      mesh.primitives = {shapeWriter::Primitive{0, uint16_t(mesh.indices.size()), material}};
      mesh.vertsPerFrame = int32_t(mesh.verts.size());
      const float bounds[6] = {-1, -1, 0, 1, 1, 0};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.radius = 2;
      return mesh;
   }

   shapeWriter::Shape benchShape()
   {
      shapeWriter::Shape shape;
      // The indices into this list are used as plain numbers below: objects take 1 and 2, the
      // detail takes 3. Reordering the names would rename them.
      shape.names = {"root", "front", "back", "detail64"};
      shape.nodes = {shapeWriter::Node()};
      for (int i = 0; i < 2; i++)
      {
         shapeWriter::Object object;
         object.name = 1 + i;
         object.node = 0;
         object.firstMesh = i;
         object.meshCount = 1;
         shape.objects.push_back(object);
         shape.objectStates.push_back(shapeWriter::ObjectState());
         // Both grids lie on the same node at z = 0 and so cover each other. The loop index
         // doubles as the material index, red for 0 and blue for 1.
         shape.meshes.push_back(grid(25, 20, uint32_t(i)));   // 1,000 triangles each
      }
      shapeWriter::SubShape sub;
      sub.nodeCount = 1;
      sub.objectCount = 2;
      shape.subShapes = {sub};
      shapeWriter::Detail detail;
      detail.name = 3;
      detail.size = 64;
      detail.error = detail.maxError = -1;
      shape.details = {detail};
      shapeWriter::Material red, blue;
      red.name = "red.png";
      blue.name = "blue.png";
      blue.reflectanceMap = 1;
      shape.materials = {red, blue};
      shape.radius = 1.5f;
      const float bounds[6] = {-1, -1, -1, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      shape.smallestVisibleSize = -1;
      return shape;
   }

   // Each step runs only if the one before it succeeded. The close is part of the result, so an
   // error that shows up only on closing is reported as well.
   bool writeFile(const char *path, const std::vector<uint8_t> &bytes)
   {
      FileStream file;
      return file.open(path, File::Write) && file.writeBytes(U32(bytes.size()), bytes.data()) && file.closeAfterWriting();
   }

   bool writeTexture(const char *path, ColorI colour)
   {
      GBitmap bitmap(8, 8, false, GBitmap::RGBA);
      for (U32 y = 0; y < 8; y++)
         for (U32 x = 0; x < 8; x++)
            bitmap.setColor(x, y, colour);
      FileStream file;
      return file.open(path, File::Write) && bitmap.writePNG(file) && file.closeAfterWriting();
   }

   // State changes counted by wrapping the binding's call pointers.
   U32 sStateChanges = 0;
   // These hold the real GL entry points while the counters are installed. They are null until
   // main fills them, so no counter may be called before that.
   void (*sBind)(GLenum, GLuint);
   void (*sEnable)(GLenum);
   void (*sDisable)(GLenum);
   void (*sBlendFunc)(GLenum, GLenum);
   // Each counter adds one and passes the call on unchanged, so the instance still draws as usual.
   // A call counts even when it sets a state that was already in force.
   void countBind(GLenum target, GLuint name) { sStateChanges++; sBind(target, name); }
   void countEnable(GLenum cap) { sStateChanges++; sEnable(cap); }
   void countDisable(GLenum cap) { sStateChanges++; sDisable(cap); }
   void countBlendFunc(GLenum s, GLenum d) { sStateChanges++; sBlendFunc(s, d); }
}

int main()
{
   XvfbDisplay xvfb;
   if (!startDrawingBench(xvfb, "Shapes"))
      return 1;
   {
      // The inner block ends the life of the shape handle and the instances before
      // stopDrawingBench is called below it.
      Platform::createPath("bench-shapes/");
      if (!writeFile("bench-shapes/grid.dts", shapeWriter::write(benchShape())) ||
          !writeTexture("bench-shapes/red.png", ColorI(220, 40, 30, 255)) ||
          !writeTexture("bench-shapes/blue.png", ColorI(30, 60, 220, 255)))
      {
         printf("could not write the shape\n");
         return 1;
      }
      ResourceHandle<TSShape> shape("bench-shapes/grid.dts");
      if (!shape)
      {
         printf("the shape did not load\n");
         return 1;
      }
      std::vector<std::unique_ptr<TSShapeInstance>> instances;
      // All 100 instances share the one loaded shape, so the shape's data is read from disk once.
      for (int i = 0; i < 100; i++)
         instances.emplace_back(new TSShapeInstance(shape, true));

      glViewport(0, 0, 800, 600);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // The 4/3 matches the 800 x 600 window, so a unit is 30 pixels both ways and each 2 x 2
      // shape covers 60 x 60 pixels.
      glOrtho(-10.0 * 4 / 3, 10.0 * 4 / 3, -10.0, 10.0, -10.0, 10.0);
      glMatrixMode(GL_MODELVIEW);
      auto frame = [&] {
         glClear(GL_COLOR_BUFFER_BIT);
         for (int i = 0; i < 100; i++)
         {
            // glTranslatef multiplies into the current matrix, so without this reset the offsets
            // would pile up from one instance to the next.
            glLoadIdentity();
            // Ten columns and ten rows, 2 units apart: i = 37 goes to (5, -3). The shapes are 2
            // units wide, so they touch without overlapping and fill x and y from -10 to 10.
            glTranslatef(-9.0f + 2.0f * (i % 10), -9.0f + 2.0f * (i / 10), 0.0f);
            instances[size_t(i)]->render();
         }
      };
      // One frame is drawn ahead of the measurements, so that work done only on first use falls
      // outside both the state count and the timing.
      frame();
      glFinish();

      // The real pointers must be saved before the counters replace them. Saved afterwards, each
      // counter would call itself without end.
      sBind = glBindTexture;
      sEnable = glEnable;
      sDisable = glDisable;
      sBlendFunc = glBlendFunc;
      glBindTexture = countBind;
      glEnable = countEnable;
      glDisable = countDisable;
      glBlendFunc = countBlendFunc;
      glLoadIdentity();
      instances[0]->render();
      // Read straight after one render, so the number belongs to a single instance that has
      // already been drawn once.
      const U32 changes = sStateChanges;
      // Restored before the timed frames, so that the counting adds nothing to them.
      glBindTexture = sBind;
      glEnable = sEnable;
      glDisable = sDisable;
      glBlendFunc = sBlendFunc;

      const int Frames = 60;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < Frames; i++)
         frame();
      // GL may queue commands and return early. Waiting here, before the clock is read, makes the
      // time cover the drawing itself and not just its submission.
      glFinish();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      printf("100 instances of a 2,000-triangle shape (2 objects, 2 materials), 800 x 600: %.1f frames per "
             "second (%.2f ms a frame, %d frames)\n",
             Frames / seconds, seconds * 1000.0 / Frames, Frames);
      printf("GL state changes for one instance (binds, enables, disables, blend functions): %u\n", changes);
      // Drops the instances while the shape they use and the GL context are both still there.
      instances.clear();
   }
   stopDrawingBench();
   return 0;
}
