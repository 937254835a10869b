// An object's dynamic shadow as it is seen: a shape-based object with
// shadows enabled, lit by a sun that shines along +x and down, draws its
// shadow through the lighting system onto a white floor read back from a
// window on a private Xvfb. The floor darkens on the side away from the
// sun and stays white on the sun's side and with dynamic shadows off.
#include "ts/shapeRenderTestSupport.h"

#include "collision/abstractPolyList.h"
#include "game/gameBase.h"
#include "game/shadow.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnObjectShadows.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "testing/clientScene.h"

using namespace shapeRender;

namespace
{
   U32 testTime = 100000;
   U32 testClock()
   {
      return testTime;
   }

   // A floor of the terrain type: the square -6..6 at z 0, facing up.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         setTypeMask(GameBase::TerrainObjectType);
         mObjBox = Box3F(-6, -6, -0.1f, 6, 6, 0.1f);
         setTransform(MatrixF());
      }

      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         list->setTransform(&getTransform(), getScale());
         list->currentObject = this;
         const U32 a = list->addPoint(Point3F(-6, -6, 0));
         const U32 b = list->addPoint(Point3F(-6, 6, 0));
         const U32 c = list->addPoint(Point3F(6, 6, 0));
         const U32 d = list->addPoint(Point3F(6, -6, 0));
         list->beginPoly(0, 0);
         for (U32 i : {a, b, c, d})
            list->addPolyVertex(i);
         list->setPolyPlane(Plane3F(0, 0, 1, 0));
         list->endPoly();
         return true;
      }
   };

   /// A shape-based object standing 2 above the floor with the caster's
   /// shape and a datablock that casts shadows.
   class Caster : public ShapeBase
   {
   public:
      Caster(TSShapeInstance *instance, ShapeBaseData *data)
      {
         mNetFlags |= IsGhost;
         mShapeInstance = instance;
         mDataBlock = data;
         MatrixF at;
         at.setPosition(Point3F(0, 0, 2));
         setTransform(at);
         setRenderMatrix(at);
      }
      ~Caster() override { mDataBlock = nullptr; }
   };
}

class ObjectShadowsViewTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      openClientScene();
      testTime = 100000;
      qnObjectShadows::setClock(testClock);
      colourTexture("shapes/caster/white.png", ColorI(255, 255, 255, 255));
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 2);
      Shadow::setGlobalDetailLevel(1.0f);
      gClientContainer.addObject(&floor);
      dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      const F64 aspect = F64(mWidth) / F64(mHeight);
      dgl::SetFrustum(-aspect * 3, aspect * 3, -3, 3, 0.1, 50, true);
      glMatrixMode(GL_MODELVIEW);

      data.reset(new ShapeBaseData);
      data->shadowEnable = true;
      data->shadowCanMove = true;   // the shadow follows the light's swing
      data->fullShadowLevel = 0.4f;
      data->noShadowLevel = 0.01f;
      sun.type = qnLightRecord::Directional;
      sun.colour.set(1, 1, 1);
      sun.direction = Point3F(1, 0, -1).times(1.0f / std::sqrt(2.0f));
      LightManager &manager = gClientSceneGraph->getLightManager();
      manager.clearLights();
      manager.addLight(&sun);
      manager.setSpecialLight(&sun);
   }

   void TearDown() override
   {
      LightManager &manager = gClientSceneGraph->getLightManager();
      manager.setSpecialLight(nullptr);
      manager.clearLights();
      if (floor.getContainer())
         gClientContainer.removeObject(&floor);
      Con::setVariableInt("$pref::LightManager::qnDynamicShadowQuality", 0);
      Con::setVariableBool("$pref::LightManager::qnUseDynamicShadows", true);
      qnObjectShadows::setClock(nullptr);
      data.reset();
      ShapeRenderTest::TearDown();
      closeClientScene();
   }

   // A horizontal white square of half size 0.5 (bounds -1..1), both sides
   // drawn.
   TSShapeInstance *casterShape()
   {
      ShapeBuilder b;
      shapeWriter::Mesh square = quad(0.5f, 0.0f, 0);
      square.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
      square.primitives[0].count = 12;
      b.object("square", {square});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("white.png", 3, 0)};
      ResourceHandle<TSShape> shape = writeShape("shapes/caster/square.dts", b.shape);
      return new TSShapeInstance(shape, true);
   }

   // The white floor seen from above (1 unit = 100 pixels), then the
   // object's shadow as its drawing asks for it, frames 20 ms apart so the
   // shadow's direction settles.
   void drawFloorWith(Caster &object, U32 frames)
   {
      for (U32 i = 0; i < frames; i++)
      {
         testTime += 20;
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         MatrixF camera;
         mathEulerToMatrix(Point3F(3.14159265f / 2, 0, 0), camera);
         camera.setPosition(Point3F(0, 0, 20));
         camera.fullInverse();
         dgl::LoadMatrix(camera);
         glDisable(GL_LIGHTING);
         glDisable(GL_TEXTURE_2D);
         glColor4f(1, 1, 1, 1);
         glBegin(GL_QUADS);
         glVertex3f(-6, -6, 0);
         glVertex3f(6, -6, 0);
         glVertex3f(6, 6, 0);
         glVertex3f(-6, 6, 0);
         glEnd();
         LightManager &manager = gClientSceneGraph->getLightManager();
         manager.collectCandidates();
         object.renderShadow(1.0f, 0.0f);
      }
      readBack();
   }

   /// The red level of the floor at (x, y).
   S32 floorAt(F32 x, F32 y) const
   {
      return S32(at(mWidth / 2 + S32(x * 100), mHeight / 2 - S32(y * 100)) & 0xFF);
   }

   Floor floor;
   std::unique_ptr<ShapeBaseData> data;
   qnLightRecord sun;
};

TEST_F(ObjectShadowsViewTest, TheShadowFallsOnTheSideAwayFromTheSun)
{
   Caster object(casterShape(), data.get());
   drawFloorWith(object, 60);
   // Under a sun along +x and down from 2 up, the shadow lies about 2 along +x.
   const S32 away = floorAt(2.0f, 0.0f);
   const S32 sunward = floorAt(-2.0f, 0.0f);
   EXPECT_GE(sunward, 250) << "the sun's side stays lit";
   EXPECT_LE(away, S32(sunward * 0.8f)) << "at least 20% darker away from the sun";
   EXPECT_GE(floorAt(2.5f, 2.5f), 250) << "far from the shadow";
}

TEST_F(ObjectShadowsViewTest, NoShadowWithDynamicShadowsOffOrBelowTheNoShadowLevel)
{
   // After one frame the shadow has swung a fifth of the way: it lies near
   // x = 0.5.
   const struct
   {
      const char *what;
      bool dynamicShadows;
      bool shadowEnable;
      F32 noShadowLevel;
      bool drawn;
   } cases[] = {
      {"all on", true, true, 0.01f, true},
      {"dynamic shadows off", false, true, 0.01f, false},
      {"a datablock class that never casts", true, true, 2.0f, false},
      {"shadowEnable off", true, false, 0.01f, false},
   };
   for (const auto &c : cases)
   {
      Caster object(casterShape(), data.get());
      Con::setVariableBool("$pref::LightManager::qnUseDynamicShadows", c.dynamicShadows);
      data->shadowEnable = c.shadowEnable;
      data->noShadowLevel = c.noShadowLevel;
      drawFloorWith(object, 1);
      if (c.drawn)
         EXPECT_LE(floorAt(0.5f, 0.0f), 200) << c.what;
      else
         EXPECT_GE(floorAt(0.5f, 0.0f), 250) << c.what;
   }
}
