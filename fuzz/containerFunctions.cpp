// Arbitrary text into the container script functions and the scene object
// methods that move objects: box emptiness, radius searches, ray casts,
// setTransform and setScale over a few boxes in the server container.
//
// Input: first byte picks a function or method, second the argument count
// (0-6); the rest is split at '\n' into the arguments. Every input ends with
// a ray cast and a box query over the whole grid, so boxes moved to any
// place (or to nan and inf) are searched.
#include "fuzzConsole.h"
#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/scriptStringStack.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class FuzzBox : public SceneObject
{
public:
   FuzzBox()
   {
      mTypeMask = 1;
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
   }
   bool onAdd() override { return SceneObject::onAdd() && enterScene(); }
   void onRemove() override
   {
      leaveScene();
      SceneObject::onRemove();
   }
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
   {
      return castRayVisual(start, end, hit);
   }
   bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
   {
      list->setTransform(&mObjToWorld, mObjScale);
      list->currentObject = this;
      list->addBox(mObjBox);
      return true;
   }
};

const U32 BoxCount = 4;
FuzzBox *boxes[BoxCount];

const char *const functions[] = {
   "containerBoxEmpty", "initContainerRadiusSearch", "containerSearchNext", "containerSearchCurrDist",
   "containerSearchCurrRadiusDist", "containerRayCast",
};
const char *const methods[] = {"setTransform", "setScale", "getWorldBox", "getTransform"};

void setUp()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   FuzzConsole::start(FuzzConsole::WithSimulation, 100000);
   gServerSceneGraph = new SceneGraph(false);
   for (U32 i = 0; i < BoxCount; i++)
   {
      boxes[i] = new FuzzBox;
      boxes[i]->registerObject();
      boxes[i]->setPosition(Point3F(F32(i) * 70.0f, F32(i) * 30.0f, 0));
   }
}

void countObject(SceneObject *, void *key)
{
   (*static_cast<U32 *>(key))++;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   setUp();
   if (size < 2)
      return 0;
   const U32 functionCount = sizeof(functions) / sizeof(functions[0]);
   const U32 methodCount = sizeof(methods) / sizeof(methods[0]);
   const U32 pick = data[0] % (functionCount + methodCount * BoxCount);
   S32 argc = data[1] % 7;

   std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
   std::vector<std::string> parts;
   size_t start = 0;
   for (S32 i = 0; i < argc; i++)
   {
      size_t end = text.find('\n', start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
   }

   const char *argv[8];
   if (pick < functionCount)
   {
      argv[0] = functions[pick];
      for (S32 i = 0; i < argc; i++)
         argv[i + 1] = parts[i].c_str();
      volatile size_t length = strlen(Con::executeCommand(argc + 1, argv));
      (void)length;
   }
   else
   {
      U32 index = pick - functionCount;
      argv[0] = methods[index % methodCount];
      argv[1] = "";
      for (S32 i = 0; i < argc; i++)
         argv[i + 2] = parts[i].c_str();
      volatile size_t length = strlen(Con::execute(boxes[index / methodCount], argc + 2, argv));
      (void)length;
   }

   RayHit hit;
   gServerContainer.castRay(Point3F(-2000, -2000, 0), Point3F(2000, 2000, 0), ~0u, &hit);
   gServerContainer.castRay(boxes[0]->getPosition(), boxes[1]->getPosition(), ~0u, &hit);
   U32 found = 0;
   gServerContainer.forEachObjectInBox(Box3F(-3000, -3000, -3000, 3000, 3000, 3000), ~0u, countObject, &found);
   gScriptStringStack.resetScratch();
   return 0;
}
