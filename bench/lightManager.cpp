// The light manager setting up the lights of 500 objects a frame with 64
// lights registered (the sun in its slot, 40 point lights, 20 static lights
// that test occlusion against a wall, 3 spot lights), the static lights'
// occlusion cached after the first frame: microseconds for all 500, beside
// the goal of 5% of a 16 ms frame (800 us). The GL calls go to empty
// functions, so the figure is the selection's own cost.
#include "console/console.h"
#include "core/stringTable.h"
#include "lightingSystem/lightManager.h"
#include "math/mathRandom.h"
#include "platform/platformGL.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/clientScene.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

const U32 ObjectCount = 500;
const U32 FrameCount = 400;

class BenchObject : public SceneObject
{
public:
   explicit BenchObject(const Point3F &position)
   {
      mNetFlags |= IsGhost;
      mObjBox = Box3F(-0.5f, -0.5f, -1.0f, 0.5f, 0.5f, 1.0f);
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }
};

// A static occluder every static light is tested against.
class Wall : public SceneObject
{
public:
   Wall()
   {
      mTypeMask = LightManager::StaticOccluderMask;
      mObjBox = Box3F(-100, 49, 0, 100, 51, 10);
      MatrixF identity;
      setTransform(identity);
      gClientContainer.addObject(this);
   }
   ~Wall() override { gClientContainer.removeObject(this); }
   bool castRay(const Point3F &start, const Point3F &end, RayHit *) override
   {
      return (start.y - 50) * (end.y - 50) < 0;
   }
};

void noEnable(GLenum) {}
void noLightfv(GLenum, GLenum, const GLfloat *) {}
void noLightf(GLenum, GLenum, GLfloat) {}
void noModelfv(GLenum, const GLfloat *) {}

}

int main()
{
   StringTable::createGlobal();
   Con::init();
   glEnable = noEnable;
   glDisable = noEnable;
   glLightfv = noLightfv;
   glLightf = noLightf;
   glMaterialfv = noLightfv;
   glLightModelfv = noModelfv;
   openClientScene();
   {
      LightManager &manager = gClientSceneGraph->getLightManager();
      MRandomLCG random(11);
      Wall wall;
      std::vector<qnLightRecord> lights(63);
      for (U32 i = 0; i < lights.size(); i++)
      {
         qnLightRecord &light = lights[i];
         light.type = i < 40 ? qnLightRecord::Point : (i < 60 ? qnLightRecord::StaticPoint : qnLightRecord::Spot);
         light.position.set(random.nextFloat() * 200 - 100, random.nextFloat() * 200 - 100, 5);
         light.colour = ColorF(random.nextFloat(), random.nextFloat(), random.nextFloat());
         light.radius = 5 + random.nextFloat() * 20;
         light.spotPlane.set(Point3F(0, 0, -1), 5);
      }
      qnLightRecord sun;
      sun.direction.set(0.3f, 0.2f, -0.9f);
      sun.colour = ColorF(0.9f, 0.9f, 0.8f);
      sun.ambient = ColorF(0.3f, 0.3f, 0.3f);

      std::vector<std::unique_ptr<BenchObject>> objects;
      for (U32 i = 0; i < ObjectCount; i++)
         objects.emplace_back(new BenchObject(Point3F(random.nextFloat() * 200 - 100,
                                                      random.nextFloat() * 200 - 100, 1)));
      auto frame = [&] {
         manager.clearLights();
         manager.setSpecialLight(&sun);
         for (qnLightRecord &light : lights)
            manager.addLight(&light);
         U32 selected = 0;
         for (std::unique_ptr<BenchObject> &object : objects)
         {
            manager.qnSetupLights(object.get());
            selected += manager.getBestLights().size();
            manager.resetGLLights();
         }
         return selected;
      };
      if (getenv("BENCH_NO_OCCLUSION"))
         Con::setVariableInt("$pref::LightManager::qnDynamicLightingOcclusionQuality", 3);
      U32 checksum = frame();   // fills the occlusion cache
      auto start = std::chrono::steady_clock::now();
      for (U32 i = 0; i < FrameCount; i++)
         checksum += frame();
      const double us =
         std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / FrameCount;
      std::printf("qnSetupLights for %u objects with 64 lights, occlusion cached: %.1f us a frame"
                  " (goal: under 800 us, 5%% of a 16 ms frame)\n",
                  ObjectCount, us);
      std::printf("(checksum %u)\n", checksum);
   }
   closeClientScene();
   Con::shutdown();
   return 0;
}
