// Scene lighting: the one run that computes the static lighting of a
// mission on the client (the light maps of every interior instance and
// every terrain block) or loads it from the mission's lighting cache file.
//
// A computed run is a state machine of simulation events posted 1 ms apart,
// so the program keeps drawing between them: the CRX pass lights terrain
// with the directional lights, the Lumagrid pass lights every object with
// every light in slices of at most 500 ms, and the last step saves the
// cache, trims the cache directory and calls the script callback. The work
// on each object is done by its ObjectProxy; proxies are made by the proxy
// maker (setProxyMaker), which the interior and terrain lighting fill in.
//
// Invariants a caller must know:
// - At most one run exists; starting another deletes the old one first (its
//   callback never runs and its pending event finds no object).
// - A run lives in the server connection's group and goes with it.
// - A run that ends at once (nothing to light, the cache loaded, or a
//   failure once it was registered with a connection) is completed (purge,
//   light-map textures, callback) and deleted before startLighting returns
//   false.
// - Main thread only.
#pragma once
#include "console/simObject.h"
#include "core/tVector.h"
#include "lightingSystem/persistInfo.h"
#include "platform/types.h"

class SceneObject;
struct qnLightRecord;

class SceneLighting : public SimObject
{
   typedef SimObject Parent;

public:
   /// Mode bits of startLighting.
   enum
   {
      ForceAlways = 1,     ///< compute without the cache, writable or not
      ForceWritable = 2,   ///< compute without the cache; the cache must be writable
      LoadOnly = 4,        ///< only load the cache
   };

   enum
   {
      /// The longest a Lumagrid step lights before it yields.
      SliceMilliseconds = 500,
      FileNameSize = 1024,
      MissionNameSize = 255,
   };

   /// The lighting of one scene object during a run.
   class ObjectProxy
   {
   public:
      explicit ObjectProxy(SceneObject *object);
      virtual ~ObjectProxy();

      /// Everything the object needs for lighting is loaded.
      virtual bool loadResources() { return true; }
      /// Prepares a computed run (old results cleared, buffers made).
      virtual void processLightingStart() {}
      /// Offers a light before the object is lit: true when it can reach
      /// the object.
      virtual bool qnAddLight(qnLightRecord *) { return false; }
      virtual void light(qnLightRecord *) {}
      virtual void processLightingCompleted(bool) {}
      /// The CRC of the object's resource file.
      virtual U32 getResourceCRC() = 0;
      /// Applies a loaded cache chunk (the base takes its CRC).
      virtual bool setPersistInfo(PersistInfo::PersistChunk *chunk);
      /// Fills a cache chunk (the base gives it the CRC).
      virtual bool getPersistInfo(PersistInfo::PersistChunk *chunk);
      /// Terrain proxies take directional light in the CRX pass only and
      /// save to terrain chunks; every other proxy is an interior's.
      virtual bool isTerrain() const { return false; }
      /// The interior's file, for the progress lines; null for others.
      virtual const char *getInteriorFile() const { return nullptr; }

      /// Stores getResourceCRC as the validation CRC: true when non-zero.
      bool calcValidation();
      bool isValidChunk(const PersistInfo::PersistChunk *chunk) const;
      SceneObject *getObject() const;
      U32 getValidationCRC() const { return mValidationCRC; }

   protected:
      SimObjectRef<SceneObject> mObject;
      U32 mValidationCRC;
   };

   class InteriorProxy;
   class TerrainProxy;

   /// Makes the proxy of one terrain or interior object found in the client
   /// container, or null for an object that gets none.
   typedef ObjectProxy *(*ProxyMaker)(SceneObject *object);
   static void setProxyMaker(ProxyMaker maker) { smProxyMaker = maker; }
   static ProxyMaker getProxyMaker() { return smProxyMaker; }

   SceneLighting();
   ~SceneLighting() override;
   void onRemove() override;

   /// Starts a run; callback names a script function run (without
   /// arguments) when the run ends, or is null. True while the run goes on
   /// in the background.
   static bool startLighting(const char *callback, U32 mode);
   static bool isLighting() { return smLighting; }
   /// True while a run exists.
   static bool smLighting;
   /// The current run, or null.
   static SceneLighting *getCurrent() { return smCurrent; }

   /// Gathers the objects and either loads the cache (false: nothing more
   /// to do) or starts the state machine (true).
   bool light(U32 mode);
   /// The end of every started run: purge, light-map textures, callback.
   void completed(bool success);
   bool persist(const char *fileName);
   bool loadPersistInfo(const char *fileName);
   /// Trims the cache directory, keeping this run's file.
   void purgeCache();
   /// The cache CRC that names the file.
   U32 calcMissionCRC() const;
   /// 17 XOR the server's mission CRC.
   static U32 missionChunkCRC();

   /// One step of the state machine (see sceneLighting.cpp).
   void processEvent(S32 state, S32 first, S32 second);

   const char *getLightingFileName() const { return mLightingFileName; }
   const Vector<ObjectProxy *> &getProxies() const { return mProxies; }
   /// The objects of the current pass (in the CRX pass, of the current
   /// directional light).
   const Vector<ObjectProxy *> &getCurrentObjects() const { return mCurrentObjects; }
   const Vector<qnLightRecord *> &getLights() const { return mLights; }
   /// The persist settings of this run (vertex-lighting snapshot, profile
   /// quality), for the chunks it writes and reads.
   PersistInfo::Options getPersistOptions() const;

   static bool getVertexLightingSnapshot() { return smVertexLightingSnapshot; }
   /// A light record going away: the current run passes over it from now on.
   static void forgetLight(const qnLightRecord *light);

private:
   void postStep(S32 state, S32 first = 0, S32 second = 0);
   void setProgress(S32 index, S32 object, bool lumagrid);
   void startState();
   void crxLightState(S32 index);
   void crxObjectState(S32 index, S32 object);
   void crxEndState(S32 index);
   void lumagridStartState();
   /// States 3, 5 and 4, which chain within one event.
   void lumagridObjectStates(S32 state, S32 light, S32 object);
   void completionState();
   /// Builds the cache name; false when it is refused.
   bool makeFileName();
   /// The cache file can be opened for writing (it is created when
   /// missing, and never cut short).
   static bool isCacheWritable(const char *fileName);
   void printObjectLine(const char *indent, S32 object);

   U32 mObjectStartTime;
   U32 mRunStartTime;
   Vector<ObjectProxy *> mProxies;
   Vector<ObjectProxy *> mCurrentObjects;
   Vector<qnLightRecord *> mLights;
   U32 mLoadStartTime;
   char mLightingFileName[FileNameSize];

   static SceneLighting *smCurrent;
   static InternedString smCallback;
   static U32 smMissionCRC;
   static bool smVertexLightingSnapshot;
   static F32 smLightingProgress;
   static bool smTerminateLighting;
   static ProxyMaker smProxyMaker;
};
