// Test helpers for drawn shapes: writer shapes of flat quads with one-colour
// textures, loaded through the resource manager, drawn in the engine's
// window on a private Xvfb with a fixed orthographic camera looking down -z
// (x right, y up, one unit = 300 pixels, centred), read back with
// glReadPixels. A snapshot of GL state checks that drawing leaves it as it
// found it.
#pragma once
#include "gui/guiRenderTestSupport.h"

#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapeRenderState.h"
#include "ts/writer/shapeWriter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace shapeRender
{
   // A square of side 2 x half at depth z facing +z, wound clockwise as seen
   // from the camera (the shape renderer's front faces), coordinates
   // (0, 0) at the lower left to (1, 1) at the upper right.
   inline shapeWriter::Mesh quad(float half, float z, uint32_t material)
   {
      shapeWriter::Mesh mesh;
      mesh.verts = {{-half, -half, z}, {-half, half, z}, {half, half, z}, {half, -half, z}};
      mesh.norms = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
      mesh.texCoords = {0, 0, 0, 1, 1, 1, 1, 0};
      mesh.indices = {0, 1, 2, 0, 2, 3};
      mesh.primitives = {shapeWriter::Primitive{0, 6, material}};
      mesh.vertsPerFrame = 4;
      const float bounds[6] = {-half, -half, z, half, half, z};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.center = {0, 0, z};
      mesh.radius = 1;
      return mesh;
   }

   inline shapeWriter::Material material(const std::string &name, uint32_t flags = 3, int32_t index = 0)
   {
      shapeWriter::Material m;
      m.name = name;
      m.flags = flags;
      m.reflectanceMap = index;
      return m;
   }

   // One node, one sub-shape; objects and details added by the caller.
   struct ShapeBuilder
   {
      shapeWriter::Shape shape;

      ShapeBuilder()
      {
         shape.names = {"root"};
         shapeWriter::Node root;
         shape.nodes = {root};
         shape.subShapes = {shapeWriter::SubShape()};
         shape.subShapes[0].nodeCount = 1;
         shape.radius = 1.0f;
         shape.center = {0, 0, 0};
         const float bounds[6] = {-1, -1, -1, 1, 1, 1};
         for (int i = 0; i < 6; i++)
            shape.bounds[i] = bounds[i];
         shape.smallestVisibleSize = -1;
      }

      int32_t name(const std::string &text)
      {
         shape.names.push_back(text);
         return int32_t(shape.names.size() - 1);
      }

      // An object on the root node whose meshes (one per object detail) are
      // the given ones.
      void object(const std::string &objectName, const std::vector<shapeWriter::Mesh> &meshes,
                  float visibility = 1.0f)
      {
         shapeWriter::Object o;
         o.name = name(objectName);
         o.node = 0;
         o.firstMesh = int32_t(shape.meshes.size());
         o.meshCount = int32_t(meshes.size());
         for (const shapeWriter::Mesh &mesh : meshes)
            shape.meshes.push_back(mesh);
         shape.objects.push_back(o);
         shapeWriter::ObjectState state;
         state.visibility = visibility;
         shape.objectStates.push_back(state);
         shape.subShapes[0].objectCount++;
      }

      void detail(const std::string &detailName, int32_t objectDetail, float size, int32_t subShape = 0)
      {
         shapeWriter::Detail d;
         d.name = name(detailName);
         d.subShape = subShape;
         d.objectDetail = objectDetail;
         d.size = size;
         d.error = -1.0f;
         d.maxError = -1.0f;
         shape.details.push_back(d);
         shape.smallestVisibleDetail = int32_t(shape.details.size() - 1);
      }
   };
}

class ShapeRenderTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      TSShapeInstance::initPrefs();
      mSavedGL = gGLState;
   }

   void TearDown() override
   {
      gGLState = mSavedGL;
      mInstances.clear();
      TSShapeInstance::releaseFogTexture();
      TSMesh::freeMergeScratch();
      GuiRenderTest::TearDown();
   }

   static void colourTexture(const std::string &path, ColorI colour)
   {
      putBitmap(path, 8, 8, [=](U32, U32) { return colour; });
   }

   // Writes the shape and loads it through the resource manager.
   static ResourceHandle<TSShape> writeShape(const std::string &path, const shapeWriter::Shape &shape)
   {
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      put(path, bitmapTest::Bytes(bytes.begin(), bytes.end()));
      return ResourceHandle<TSShape>(path.c_str());
   }

   TSShapeInstance *instance(const ResourceHandle<TSShape> &shape, bool loadMaterials = true)
   {
      mInstances.emplace_back(new TSShapeInstance(shape, loadMaterials));
      return mInstances.back().get();
   }

   // The fixed camera: orthographic, x right, y up, looking down -z.
   void loadCamera()
   {
      glViewport(0, 0, mWidth, mHeight);
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      const double aspect = double(mWidth) / double(mHeight);
      glOrtho(-aspect, aspect, -1.0, 1.0, -10.0, 10.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
   }

   // A frame of the clear colour with the drawing under the fixed camera.
   template <class Draw>
   void drawFrame(Draw draw, ColorF clear = ColorF(0, 0, 0, 1))
   {
      glClearColor(clear.red, clear.green, clear.blue, clear.alpha);
      glClearDepth(1.0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      loadCamera();
      draw();
      readBack();
   }

   void drawInstance(TSShapeInstance *shape, ColorF clear = ColorF(0, 0, 0, 1))
   {
      drawFrame([&] { shape->render(); }, clear);
   }

   // The pixel at window (x, y) from the top-left, as r, g, b.
   static void expectNear(U32 pixel, S32 red, S32 green, S32 blue, const char *what, S32 tolerance = 2)
   {
      const S32 r = S32(pixel >> 16), g = S32((pixel >> 8) & 0xFF), b = S32(pixel & 0xFF);
      EXPECT_LE(std::abs(r - red), tolerance) << what << ": red " << r;
      EXPECT_LE(std::abs(g - green), tolerance) << what << ": green " << g;
      EXPECT_LE(std::abs(b - blue), tolerance) << what << ": blue " << b;
   }

   U32 centre() const { return at(mWidth / 2, mHeight / 2); }

   // What drawing must leave as it found it.
   struct GLSnapshot
   {
      GLboolean blend, cull, depthMask, texture2D, lighting, vertexArray, normalArray, coordArray, normalize;
      GLint activeUnit, clientUnit, modelviewDepth, textureDepth, matrixMode;
      GLboolean unitTexture[4];
      GLboolean unitCoordArray[4];

      static GLSnapshot take()
      {
         GLSnapshot s{};
         s.blend = glIsEnabled(GL_BLEND);
         s.cull = glIsEnabled(GL_CULL_FACE);
         glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
         s.texture2D = glIsEnabled(GL_TEXTURE_2D);
         s.lighting = glIsEnabled(GL_LIGHTING);
         s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
         s.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
         s.coordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
         s.normalize = glIsEnabled(GL_NORMALIZE);
         glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.activeUnit);
         glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &s.clientUnit);
         glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
         glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
         for (int u = 0; u < 4; u++)
         {
            glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(u));
            glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(u));
            s.unitTexture[u] = glIsEnabled(GL_TEXTURE_2D);
            s.unitCoordArray[u] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
            if (u == 0)
               glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.textureDepth);
         }
         glActiveTextureARB(GLenum(s.activeUnit));
         glClientActiveTextureARB(GLenum(s.clientUnit));
         return s;
      }

      void expectEqual(const GLSnapshot &o, const char *what) const
      {
         EXPECT_EQ(blend, o.blend) << what;
         EXPECT_EQ(cull, o.cull) << what;
         EXPECT_EQ(depthMask, o.depthMask) << what;
         EXPECT_EQ(texture2D, o.texture2D) << what;
         EXPECT_EQ(lighting, o.lighting) << what;
         EXPECT_EQ(vertexArray, o.vertexArray) << what;
         EXPECT_EQ(normalArray, o.normalArray) << what;
         EXPECT_EQ(coordArray, o.coordArray) << what;
         EXPECT_EQ(normalize, o.normalize) << what;
         EXPECT_EQ(activeUnit, o.activeUnit) << what;
         EXPECT_EQ(clientUnit, o.clientUnit) << what;
         EXPECT_EQ(modelviewDepth, o.modelviewDepth) << what;
         EXPECT_EQ(textureDepth, o.textureDepth) << what;
         EXPECT_EQ(matrixMode, o.matrixMode) << what;
         for (int u = 0; u < 4; u++)
         {
            EXPECT_EQ(unitTexture[u], o.unitTexture[u]) << what << " unit " << u;
            EXPECT_EQ(unitCoordArray[u], o.unitCoordArray[u]) << what << " unit " << u;
         }
      }
   };

   // Draws, then checks that GL reports no error and its state is as before.
   void drawChecked(TSShapeInstance *shape, const char *what, ColorF clear = ColorF(0, 0, 0, 1))
   {
      while (glGetError() != GL_NO_ERROR)
      {
      }
      drawFrame(
         [&] {
            const GLSnapshot before = GLSnapshot::take();
            shape->render();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
            GLSnapshot::take().expectEqual(before, what);
         },
         clear);
   }

   GLExtensionState mSavedGL;
   std::vector<std::unique_ptr<TSShapeInstance>> mInstances;
};
