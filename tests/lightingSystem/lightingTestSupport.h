// Test helpers for the lighting system: a scene object whose lighting
// fields a test sets, an occluder in the client container that counts the
// rays cast at it, and a fixture with a fresh simulation, the client's scene
// and a light manager.
#pragma once
#include "collision/collision.h"
#include "console/simTestFixture.h"
#include "lightingSystem/lightManager.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/clientScene.h"

class LitObject : public SceneObject
{
public:
   LitObject()
   {
      mNetFlags |= IsGhost;
      mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
      place(Point3F(0, 0, 0));
   }

   bool getLightingAmbientColor(ColorF *colour) override
   {
      if (!hasAmbient)
         return false;
      *colour = ambient;
      return true;
   }

   void place(const Point3F &centre)
   {
      MatrixF transform;
      transform.setPosition(centre);
      setTransform(transform);
   }

   void setLightAsDynamic(bool on) { mLightingEnabled = on; }
   void setReceiveSunLight(bool on) { mReceiveSunLight = on; }
   void setReceiveLMLighting(bool on) { mReceiveLMLighting = on; }
   void setUseLightingOcclusion(bool on) { mUseLightingOcclusion = on; }
   /// Names a ghost index of the client's connection in the light group.
   void addLightGroupGhost(S32 index) { mLightIds.pushBack(index); }
   void setCustomAmbient(bool on, const ColorF &colour)
   {
      mUseCustomAmbientLighting = on;
      mCustomAmbientLighting = colour;
   }

   bool hasAmbient = false;
   ColorF ambient = ColorF(0.5f, 0.5f, 0.5f, 1);
};

/// A static occluder (kind bit 0x10000000) in the client container: every
/// ray cast at it hits, and counts.
class CountingOccluder : public SceneObject
{
public:
   explicit CountingOccluder(const Box3F &box)
   {
      mTypeMask = LightManager::StaticOccluderMask;
      mObjBox = box;
      MatrixF identity;
      setTransform(identity);
      gClientContainer.addObject(this);
   }
   ~CountingOccluder() override { gClientContainer.removeObject(this); }

   bool castRay(const Point3F &, const Point3F &, RayHit *hit) override
   {
      rays++;
      hit->t = 0.5f;
      hit->normal.set(0, 0, 1);
      return true;
   }

   U32 rays = 0;
};

/// A point light of the default (Stock) model.
inline qnLightRecord pointLight(const Point3F &position, const ColorF &colour, F32 radius)
{
   qnLightRecord light;
   light.type = qnLightRecord::Point;
   light.position = position;
   light.colour = colour;
   light.radius = radius;
   return light;
}

class LightingTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      openClientScene();
      mManager = new LightManager;
   }

   void TearDown() override
   {
      delete mManager;
      SimTest::TearDown();
      closeClientScene();
   }

   LightManager *mManager = nullptr;
};
