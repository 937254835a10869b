// The scene-lighting run: start, gathering, the state machine and its end.
//
// The states, each one event posted 1 ms after the simulation's target time
// (3, 5 and 4 chain within one event):
//   0  start: banner, the shadow-object cache cleared, instance light maps
//      released; then 6
//   6  the CRX pass begins; 7 (light 0)
//   7  light index: directional lights gather the terrain proxies that take
//      them and every interior proxy; 9 (index, 0); others 7 (index + 1)
//   9  light index, object: a terrain proxy takes the light; 9 (object + 1)
//      until the list ends, then 8
//   8  next light (7), or the CRX pass ends (progress 0.5); 2
//   2  the Lumagrid pass begins with every proxy whose object still exists
//   3  object: every light offered (qnAddLight); 5 (light 0) at once
//   5  light, object: lights given in turn until 500 ms have passed; 5 again
//      with the next light, or 4 at once when they are all given
//   4  object finished (processLightingCompleted); 3 (object + 1) at once;
//      after the last object the statistics print and 1 follows
//   1  completion: the cache saved, the run completed and deleted
#include "lightingSystem/sceneLighting.h"

#include "console/console.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "gui/core/guiCanvas.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "lightingSystem/interiorProxy.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightingStats.h"
#include "lightingSystem/qnShadowObjects.h"
#include "lightingSystem/terrainProxy.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "terrain/terrData.h"

namespace
{
   // These bits are tested against getTypeMask(), so they must agree with the type bits that scene
   // objects report.
   enum
   {
      TerrainObjectType = 0x4,
      InteriorObjectType = 0x8,
   };

   /// One step of the state machine, posted to the run.
   class qnSceneLightingProcessEvent : public SimEvent
   {
   public:
      // What first and second mean depends on the state: 7 and 8 take a light index in first, 3
      // and 4 an object index in first, and 5 and 9 a light index followed by an object index.
      qnSceneLightingProcessEvent(S32 state, S32 first, S32 second)
         : mFirst(first), mSecond(second), mState(state)
      {
      }

      void process(SimObject *object) override
      {
         // An event that reaches any other kind of object does nothing.
         if (SceneLighting *run = dynamic_cast<SceneLighting *>(object))
            run->processEvent(mState, mFirst, mSecond);
      }

   private:
      S32 mFirst;
      S32 mSecond;
      S32 mState;
   };

   F32 secondsSince(U32 start)
   {
      return F32(Platform::getRealMilliseconds() - start) / 1000.0f;
   }

   void repaintCanvas()
   {
      // Without a canvas there is nothing to repaint, and lighting goes on.
      if (Canvas)
         Canvas->repaint();
   }

   /// An interior instance's or a terrain block's proxy; other interior
   /// kinds (a pathed interior) get none, and neither does an object that
   /// was never registered (a proxy's reference to it would not hear of its
   /// deletion).
   SceneLighting::ObjectProxy *makeObjectProxy(SceneObject *object)
   {
      if (!object->isProperlyAdded())
         return nullptr;
      if (InteriorInstance *instance = dynamic_cast<InteriorInstance *>(object))
         return new SceneLighting::InteriorProxy(instance);
      // This must follow the InteriorInstance test: only interior objects of another class get
      // this far, and they are turned away here.
      if (object->getTypeMask() & InteriorObjectType)
         return nullptr;
      if (TerrainBlock *block = dynamic_cast<TerrainBlock *>(object))
         return new SceneLighting::TerrainProxy(block);
      return nullptr;
   }

   /// Releases the instance's own light-map copies in every detail level.
   void clearInstanceLightmaps(InteriorInstance *instance)
   {
      // A light map is looked up by two handles, the detail level's and the instance's, so each
      // level needs its own call.
      for (U32 i = 0; i < instance->getNumDetailLevels(); i++)
         if (Interior *level = instance->getDetailLevel(i))
            gInteriorLMManager.clearInstanceLightmaps(level->lightmapHandle, instance->getLightmapHandle());
   }
}

// smLighting and smCurrent change together: set in startLighting(), and reset when the current run
// is removed or destroyed.
bool SceneLighting::smLighting = false;
SceneLighting *SceneLighting::smCurrent = nullptr;
InternedString SceneLighting::smCallback = nullptr;
U32 SceneLighting::smMissionCRC = 0;
// The vertex-lighting preference as it stood when the run was constructed. The persist options use
// this copy, so a change of the preference midway does not alter them.
bool SceneLighting::smVertexLightingSnapshot = false;
// Runs from 0 to 1: the CRX pass fills the first half and the Lumagrid pass the second.
F32 SceneLighting::smLightingProgress = 0.0f;
bool SceneLighting::smTerminateLighting = false;
// light() makes its proxies through this pointer. The maker returns null for an object to be
// skipped; otherwise the run owns the new proxy and deletes it.
SceneLighting::ProxyMaker SceneLighting::smProxyMaker = makeObjectProxy;

//-----------------------------------------------------------------------------
// Object proxies

SceneLighting::ObjectProxy::ObjectProxy(SceneObject *object) : mObject(object), mValidationCRC(0)
{
}

SceneLighting::ObjectProxy::~ObjectProxy() = default;

// Becomes null once the scene object is deleted. A run spans many events, so callers test the
// result again in each state instead of keeping it.
SceneObject *SceneLighting::ObjectProxy::getObject() const
{
   return mObject.get();
}

// A CRC of zero counts as failure, and light() then drops the proxy.
bool SceneLighting::ObjectProxy::calcValidation()
{
   mValidationCRC = getResourceCRC();
   return mValidationCRC != 0;
}

// A chunk fits only if it was stored under the CRC this proxy has now; a null chunk never fits.
bool SceneLighting::ObjectProxy::isValidChunk(const PersistInfo::PersistChunk *chunk) const
{
   return chunk && chunk->chunkCRC == mValidationCRC;
}

// Takes over the chunk's CRC without comparing it, so a caller that cares must ask isValidChunk()
// first. The chunk must not be null.
bool SceneLighting::ObjectProxy::setPersistInfo(PersistInfo::PersistChunk *chunk)
{
   mValidationCRC = chunk->chunkCRC;
   return true;
}

// Stores the CRC that isValidChunk() compares when the chunk is read back.
bool SceneLighting::ObjectProxy::getPersistInfo(PersistInfo::PersistChunk *chunk)
{
   chunk->chunkCRC = mValidationCRC;
   return true;
}

//-----------------------------------------------------------------------------
// The run

SceneLighting::SceneLighting()
   : mObjectStartTime(0), mRunStartTime(0), mLoadStartTime(0)
{
   // The bound variables are static, so they are bound once, by the first run constructed, and not
   // again for later ones.
   static bool registered = false;
   if (!registered)
   {
      registered = true;
      Con::bindVariable("SceneLighting::lightingProgress", TypeF32, &smLightingProgress);
      Con::bindVariable("SceneLighting::terminateLighting", TypeBool, &smTerminateLighting);
   }
   mLightingFileName[0] = 0;
   smVertexLightingSnapshot = Con::getVariableBool("$pref::Interior::VertexLighting");
}

SceneLighting::~SceneLighting()
{
   for (ObjectProxy *proxy : mProxies)
      delete proxy;
   mProxies.clear();
   // On a forced restart the old run is no longer smCurrent, and its end must not reset the state
   // of the run that replaced it.
   if (smCurrent == this)
   {
      smCurrent = nullptr;
      smLighting = false;
      smLightingProgress = 0.0f;
   }
}

// Resets the shared state as soon as the run is unregistered; the destructor repeats the test for
// a run that gets there another way.
void SceneLighting::onRemove()
{
   if (smCurrent == this)
   {
      smCurrent = nullptr;
      smLighting = false;
      smLightingProgress = 0.0f;
   }
   Parent::onRemove();
}

// The entry is set to null and not erased, because posted events carry light indices that must
// keep their meaning. Loops over mLights therefore have to skip null records.
void SceneLighting::forgetLight(const qnLightRecord *light)
{
   if (!smCurrent)
      return;
   for (qnLightRecord *&record : smCurrent->mLights)
      if (record == light)
         record = nullptr;
}

PersistInfo::Options SceneLighting::getPersistOptions() const
{
   PersistInfo::Options options;
   options.vertexLighting = smVertexLightingSnapshot;
   options.bitmapFiles = Con::getVariableInt("$pref::LightManager::qnLightingProfileQuality") != 0;
   return options;
}

// Returns true only if a computed run was posted. False covers a failure as well as lighting
// loaded from the cache file, so it does not by itself mean that the mission is unlit.
bool SceneLighting::startLighting(const char *callback, U32 mode)
{
   if (smCurrent)
   {
      Con::printError("SceneLighting:: forcing restart of lighting!");
      SceneLighting *old = smCurrent;
      // Detached before deletion, so that the old run's onRemove() finds it is no longer current
      // and leaves the statics alone.
      smCurrent = nullptr;
      smLighting = false;
      old->deleteObject();
   }

   SceneLighting *run = new SceneLighting;
   if (!run->registerObject())
   {
      // A run that failed to register is deleted directly; once registered it must go through
      // deleteObject().
      Con::printError("SceneLighting:: Unable to register SceneLighting object!");
      delete run;
      return false;
   }
   GameConnection *connection = GameConnection::getServerConnection();
   if (!connection)
   {
      Con::printError("SceneLighting:: no GameConnection");
      run->deleteObject();
      return false;
   }

   connection->addObject(run);
   smLightingProgress = 0.0f;
   smCurrent = run;
   smLighting = true;
   smTerminateLighting = false;
   // Has to be set before light() is called, since completed() runs this command even when light()
   // returns false.
   smCallback = callback;
   smMissionCRC = U32(connection->getMissionCRC());

   // False means that no event was posted, so nothing else would finish this run; it is completed
   // and deleted here.
   if (run->light(mode))
      return true;
   run->completed(true);
   run->deleteObject();
   return false;
}

// Gathers lights and proxies, then either settles for the cache file or posts the first state.
// Each false return leaves the proxies to the run's destructor.
bool SceneLighting::light(U32 mode)
{
   if (!gClientSceneGraph)
      return false;
   mLoadStartTime = Platform::getRealMilliseconds();

   LightManager &manager = gClientSceneGraph->getLightManager();
   manager.registerLights(true);
   manager.collectCandidates();
   // From here on a light is known by its index in this list, in posted events as well as in the
   // progress figures.
   mLights = manager.getBestLights();
   if (mLights.empty())
      return false;

   Vector<SceneObject *> objects;
   // The callback only collects; proxies are made after the walk, so their loading does not run
   // inside the container's iteration.
   gClientContainer.forEachObject(
      [](SceneObject *object, void *key) {
         if (object->getTypeMask() & (TerrainObjectType | InteriorObjectType))
            static_cast<Vector<SceneObject *> *>(key)->pushBack(object);
      },
      &objects);
   for (SceneObject *object : objects)
   {
      // An interior draws with GL lighting as its field asks from now on.
      if (InteriorInstance *instance = dynamic_cast<InteriorInstance *>(object))
         instance->setDoesGLLighting(instance->getUseGLLighting());
      ObjectProxy *proxy = smProxyMaker(object);
      if (!proxy)
         continue;
      // A proxy that fails either step is not in mProxies yet, so the destructor would not find it
      // and it must be deleted here.
      if (!proxy->calcValidation())
      {
         Con::printError("Failed to calculate validation info for object.  Skipped.");
         delete proxy;
      }
      else if (!proxy->loadResources())
      {
         Con::printError("Failed to load resources for object.  Skipped.");
         delete proxy;
      }
      else
         mProxies.pushBack(proxy);
   }
   if (mProxies.empty())
      return false;
   // Only a run with objects to light lets the interiors' light-map
   // textures go: their proxies have their bitmaps loaded to make them
   // again, while a run with nothing to light could not remake a texture
   // whose bitmap was freed after the last run.
   gInteriorLMManager.deleteGLTextures();

   if (!makeFileName())
      return false;

   // Either force flag skips the cache file, and LoadOnly is then not looked at. With no flags, a
   // failed load falls through to computing.
   if (!(mode & (ForceAlways | ForceWritable)))
   {
      if (loadPersistInfo(mLightingFileName))
      {
         Con::printNormal(" Successfully loaded mission lighting file: '%s'", mLightingFileName);
         // A failed touch only warns, because the lighting is already loaded.
         if (!Platform::touchFile(mLightingFileName))
            Con::printWarning("  Failed to touch file '%s'.  File may be read only.", mLightingFileName);
         return false;
      }
      if (mode & LoadOnly)
      {
         Con::printError("Failed to load mission lighting!");
         return false;
      }
   }

   // ForceAlways computes even if the result cannot be saved. Otherwise, ForceWritable included,
   // an unwritable file stops the run before any work is done.
   if (!(mode & ForceAlways) && !isCacheWritable(mLightingFileName))
   {
      Con::printError("SceneLighting::Light: Failed to light mission.  File '%s' cannot be written to.",
                      mLightingFileName);
      return false;
   }

   // Done only after the last early return, so proxies are not started for a run that will not
   // compute.
   for (ObjectProxy *proxy : mProxies)
      proxy->processLightingStart();
   postStep(0, 0, -1);
   return true;
}

void SceneLighting::completed(bool success)
{
   purgeCache();
   // If the preference changed during the run, the result was made for the other mode and
   // lightingComplete() is not called.
   if (success && Con::getVariableBool("$pref::Interior::VertexLighting") == smVertexLightingSnapshot)
      gInteriorLMManager.lightingComplete(smVertexLightingSnapshot);
   if (smCallback && *smCallback)
   {
      const char *argv[] = {smCallback};
      Con::executeCommand(1, argv);
   }
}

//-----------------------------------------------------------------------------
// The state machine

void SceneLighting::postStep(S32 state, S32 first, S32 second)
{
   // Work resumes only when the simulation processes the event, so a state function returns right
   // after posting.
   Sim::postEvent(this, new qnSceneLightingProcessEvent(state, first, second), Sim::getTargetTime() + 1);
}

// With 2 lights and 4 objects, total is 8. In the CRX pass light 1, object 2 gives 1 x 4 + 2 = 6,
// so 6 / 16 = 0.375. In the Lumagrid pass index 1, object 2 gives 2 x 2 + 1 = 5, so 5 / 16 + 0.5 =
// 0.8125. No lights or no objects leaves the progress as it was.
void SceneLighting::setProgress(S32 index, S32 object, bool lumagrid)
{
   const U32 count = mCurrentObjects.size();
   const U32 lights = mLights.size();
   const U32 total = count * lights;
   if (total == 0)
      return;
   U32 done = lumagrid ? lights * U32(object) + U32(index) : U32(index) * count + U32(object);
   if (done > total)
      done = total;
   smLightingProgress = F32(done) / F32(2 * total) + (lumagrid ? 0.5f : 0.0f);
}

// The object must be a valid index into mCurrentObjects. Printed numbers count from 1.
void SceneLighting::printObjectLine(const char *indent, S32 object)
{
   const char *file = mCurrentObjects[object]->getInteriorFile();
   if (file && *file)
      Con::printNormal("%sLighting interior object %d of %d (%s)...", indent, object + 1, S32(mCurrentObjects.size()),
                  file);
   else
      Con::printNormal("%sLighting object %d of %d...", indent, object + 1, S32(mCurrentObjects.size()));
}

void SceneLighting::processEvent(S32 state, S32 first, S32 second)
{
   switch (state)
   {
   case 0:
      startState();
      break;
   case 6:
      Con::printNormal("  Starting CRX based scene lighting...");
      postStep(7, 0);
      break;
   case 7:
      crxLightState(first);
      break;
   case 9:
      crxObjectState(first, second);
      break;
   case 8:
      crxEndState(first);
      break;
   case 2:
      lumagridStartState();
      break;
   case 3:
   case 4:
      // States 3 and 4 carry the object in first, while the function expects the light before it,
      // so a light of 0 is put in.
      lumagridObjectStates(state, 0, first);
      break;
   case 5:
      lumagridObjectStates(state, first, second);
      break;
   case 1:
      completionState();
      break;
   default:
      break;
   }
}

void SceneLighting::startState()
{
   Con::printNormal("%s", "");
   Con::printNormal("//-----------------------------------------------");
   Con::printNormal("Quenlow Lumagrid");
   Con::printNormal("%s", "");
   Con::printNormal("Starting scene lighting...");
   repaintCanvas();
   // The totals printed at the end of both passes and of the run are measured from here.
   mRunStartTime = Platform::getRealMilliseconds();
   qnShadowObjects::clear();
   for (ObjectProxy *proxy : mProxies)
   {
      SceneObject *object = proxy->getObject();
      if (!object)
         Con::printError("   SceneLighting:: missing sceneobject on light start");
      else if (InteriorInstance *instance = dynamic_cast<InteriorInstance *>(object))
         clearInstanceLightmaps(instance);
   }
   postStep(6);
}

void SceneLighting::crxLightState(S32 index)
{
   if (index >= S32(mLights.size()))
   {
      // An index equal to the light count is what tells crxEndState() that the whole pass is over,
      // not just one light.
      postStep(8, index);
      return;
   }
   qnLightRecord *light = mLights[index];
   if (!light || light->type != qnLightRecord::Directional)
   {
      postStep(7, index + 1);
      return;
   }
   repaintCanvas();
   Con::printNormal("    Lighting with light #%d (CRX vector light)...", index + 1);
   mCurrentObjects.clear();
   for (ObjectProxy *proxy : mProxies)
   {
      // The order of the test matters: qnAddLight() is called only for terrain proxies. Interiors
      // join the list without being offered the light here; that happens in state 3.
      if (!proxy->getObject())
         Con::printError("      SceneLighting:: missing sceneobject on light start");
      else if (!proxy->isTerrain() || proxy->qnAddLight(light))
         mCurrentObjects.pushBack(proxy);
   }
   postStep(9, index, 0);
}

void SceneLighting::crxObjectState(S32 index, S32 object)
{
   if (object >= S32(mCurrentObjects.size()))
   {
      postStep(8, index);
      return;
   }
   repaintCanvas();
   const U32 start = Platform::getRealMilliseconds();
   printObjectLine("      ", object);
   ObjectProxy *proxy = mCurrentObjects[object];
   // Interiors in the list are printed and counted towards progress but not lit in this pass. The
   // object may have been deleted, or the light forgotten, since the list was built.
   if (proxy->isTerrain() && proxy->getObject() && mLights[index])
      proxy->light(mLights[index]);
   setProgress(index, object, false);
   Con::printNormal("      Object lighting complete (%3.3f seconds)", secondsSince(start));
   postStep(9, index, object + 1);
}

void SceneLighting::crxEndState(S32 index)
{
   // With 3 lights, index 2 goes on to state 7 with 3, which comes back here with 3 and ends the
   // pass.
   if (index < S32(mLights.size()))
   {
      postStep(7, index + 1);
      return;
   }
   // Set outright, because lights that are not directional never move the progress.
   smLightingProgress = 0.5f;
   Con::printNormal("  CRX based scene lighting complete (%3.3f seconds)", secondsSince(mRunStartTime));
   postStep(2);
}

void SceneLighting::lumagridStartState()
{
   repaintCanvas();
   Con::printNormal("  Starting Quenlow Lumagrid scene lighting...");
   // The list still holds the proxies of the last directional light, so it is built anew.
   mCurrentObjects.clear();
   for (ObjectProxy *proxy : mProxies)
   {
      if (proxy->getObject())
         mCurrentObjects.pushBack(proxy);
      else
         Con::printError("   SceneLighting:: missing sceneobject on light start");
   }
   // Figures gathered before this point are dropped; the object count is added after the reset so
   // that it survives.
   gLightingStats.reset();
   gLightingStats.interiorObjectCount += mCurrentObjects.size();
   postStep(3, 0);
}

// Runs states 3, 5 and 4 as a loop, changing the local state where no pause is wanted. Only a
// return after postStep() gives control back, so each branch must either post and return or change
// the state.
void SceneLighting::lumagridObjectStates(S32 state, S32 light, S32 object)
{
   for (;;)
   {
      if (state == 3)
      {
         // An object: every light offered, then its slices.
         if (object >= S32(mCurrentObjects.size()))
         {
            // An object index past the end makes state 4 take its final branch, which ends the
            // pass.
            postStep(4, object);
            return;
         }
         repaintCanvas();
         printObjectLine("    ", object);
         ObjectProxy *proxy = mCurrentObjects[object];
         for (qnLightRecord *record : mLights)
            if (record)
               proxy->qnAddLight(record);
         mObjectStartTime = Platform::getRealMilliseconds();
         state = 5;
         light = 0;
         continue;
      }
      if (state == 5)
      {
         if (light >= S32(mLights.size()) || object >= S32(mCurrentObjects.size()))
         {
            state = 4;
            continue;
         }
         ObjectProxy *proxy = mCurrentObjects[object];
         const U32 start = Platform::getRealMilliseconds();
         // The time is checked after a light, not before, so each slice finishes at least one and
         // a slow light can overrun it. Forgotten lights are stepped over but still count as done.
         while (light < S32(mLights.size()))
         {
            qnLightRecord *record = mLights[light];
            // Terrain took its directional lights in the CRX pass; giving them again would light
            // it twice.
            if (record && !(proxy->isTerrain() && record->type == qnLightRecord::Directional) && proxy->getObject())
               proxy->light(record);
            light++;
            setProgress(light, object, true);
            if (Platform::getRealMilliseconds() - start >= SliceMilliseconds)
               break;
         }
         // Posted even when the last light has just been given; the next event then finds light at
         // the end and moves to state 4.
         postStep(5, light, object);
         return;
      }
      // State 4: the end of an object, or of the pass.
      if (object >= 0 && object < S32(mCurrentObjects.size()))
      {
         // This time includes the waits between slices, since mObjectStartTime is set once per
         // object.
         Con::printNormal("    Object lighting complete (%3.3f seconds)", secondsSince(mObjectStartTime));
         mCurrentObjects[object]->processLightingCompleted(true);
         state = 3;
         object++;
         continue;
      }
      smLightingProgress = 1.0f;
      Con::printNormal("  Quenlow Lumagrid scene lighting complete (%3.3f seconds)", secondsSince(mRunStartTime));
      gLightingStats.print();
      postStep(1);
      return;
   }
}

void SceneLighting::completionState()
{
   if (Con::getVariableBool("$pref::sceneLighting::cacheLighting", true))
   {
      // A failed save is only reported; the run still completes with the lighting it computed.
      if (persist(mLightingFileName))
         Con::printNormal("Successfully saved mission lighting file: '%s'", mLightingFileName);
      else
         Con::printError("SceneLighting::light: unable to persist lighting!");
   }
   qnShadowObjects::clear();
   Con::printNormal("Scene lighting complete (%3.3f seconds)", secondsSince(mRunStartTime));
   Con::printNormal("//-----------------------------------------------");
   Con::printNormal("%s", "");
   repaintCanvas();
   completed(true);
   // Comes last because completed() still uses the run, and no member may be touched after this.
   deleteObject();
}
