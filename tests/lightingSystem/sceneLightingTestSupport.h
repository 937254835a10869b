// Test helpers for scene-lighting runs: interiors and terrain blocks that
// stand in the client container, synthetic proxies that log what the run
// asks of them and keep a small "light map" of their own on their object,
// lights in "LightSet", and a fixture with the client scene, a server
// connection, a resource manager over a fresh working directory whose
// "game" folder is the mod path, and the mission "game/missions/test.mis".
#pragma once
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "game/gameConnection.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/persistInfo.h"
#include "lightingSystem/sceneLighting.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "sim/sceneObject.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "core/crc.h"
#include "platform/platformTime.h"

#include "console/simTestFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace sceneLightingTest
{
   /// Everything the proxies were asked, in order.
   inline std::vector<std::string> &log()
   {
      // The static sits in an inline function, so the files that include this header share one
      // list. It outlives a single test, which is why SetUp clears it.
      static std::vector<std::string> entries;
      return entries;
   }

   /// A terrain block (type 0x4) or an interior (0x8) in the client
   /// container; its proxy's light map lives here so it outlives the run.
   class LitThing : public SceneObject
   {
   public:
      // The type mask, box and transform are in place before addObject, so whatever finds the
      // object in the container sees it complete. It is not registered with the simulation, so
      // TearDown uses plain delete.
      LitThing(const char *name, bool terrain, U32 crc) : name(name), terrain(terrain), crc(crc)
      {
         mTypeMask = terrain ? 0x4 : 0x8;
         mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
         MatrixF identity;
         setTransform(identity);
         gClientContainer.addObject(this);
      }
      ~LitThing() override { gClientContainer.removeObject(this); }

      std::string name;
      bool terrain;
      U32 crc;
      bool loads = true;
      /// Whether the proxy fills its cache chunk.
      bool persists = true;
      /// How long each light takes to apply, in milliseconds.
      U32 lightMilliseconds = 0;
      // Byte 0 counts the lights applied, byte 1 sums their red in hundredths, byte 2 depends on
      // their order, and lighting leaves byte 3 at 0.
      std::vector<U8> lightmap = std::vector<U8>(4, 0);
      // Gains one value per applied light. Nothing clears it, so a second run on the same object
      // appends to the first run's values.
      std::vector<F32> progressSeen;
   };

   class TestProxy : public SceneLighting::ObjectProxy
   {
   public:
      explicit TestProxy(LitThing *thing) : ObjectProxy(thing), mThing(thing) {}

      bool loadResources() override { return mThing->loads; }
      void processLightingStart() override
      {
         note("start");
         mThing->lightmap.assign(4, 0);
      }
      // Accepts whatever is offered. The "add" entry records only the offer; a light that is
      // really applied also leaves a "light" entry.
      bool qnAddLight(qnLightRecord *light) override
      {
         note("add " + std::to_string(light->type));
         return true;
      }
      void light(qnLightRecord *light) override
      {
         note("light " + std::to_string(light->type));
         const U32 start = Platform::getRealMilliseconds();
         // Waits in real time, not simulation time, so the run's time slice is used up. The
         // unsigned difference stays right when the clock wraps, and a duration of 0 skips the
         // loop.
         while (Platform::getRealMilliseconds() - start < mThing->lightMilliseconds)
         {
         }
         // Types 4 then 2 with red 0.25 and 0.5 give 2, 75 and 14: byte 2 goes 0 * 3 + 4 = 4, then
         // 4 * 3 + 2 = 14. In the other order it ends at 10. The casts wrap each byte at 256.
         mThing->lightmap[0] = U8(mThing->lightmap[0] + 1);
         mThing->lightmap[1] = U8(mThing->lightmap[1] + U8(light->colour.red * 100));
         mThing->lightmap[2] = U8(mThing->lightmap[2] * 3 + light->type);
         mThing->progressSeen.push_back(Con::getVariableFloat("SceneLighting::lightingProgress"));
      }
      void processLightingCompleted(bool success) override { note(success ? "completed" : "failed"); }
      U32 getResourceCRC() override { return mThing->crc; }
      bool isTerrain() const override { return mThing->terrain; }
      const char *getInteriorFile() const override { return mThing->terrain ? nullptr : "interiors/box.dif"; }

      bool getPersistInfo(PersistInfo::PersistChunk *chunk) override
      {
         ObjectProxy::getPersistInfo(chunk);
         if (!mThing->persists)
            return false;
         if (mThing->terrain)
         {
            auto *terrain = static_cast<PersistInfo::TerrainChunk *>(chunk);
            terrain->lightmap.assign(PersistInfo::TerrainTexelCount, 1);
            // The low five bits of each byte go to bits 11 to 15, the upper three to bits 6 to 8,
            // and bit 0 is set. For 75 that is 11 << 11 | 2 << 6 | 1 = 22657; setPersistInfo takes
            // back 11 and 2 and rebuilds 2 << 5 | 11 = 75.
            for (U32 i = 0; i < 4; i++)
               terrain->lightmap[i] = U16((mThing->lightmap[i] & 31) << 11 | (mThing->lightmap[i] >> 5) << 6 | 1);
            return true;
         }
         auto *interior = static_cast<PersistInfo::InteriorChunk *>(chunk);
         interior->vertexColorCounts = {1};
         interior->vertexColorsNormal = {ColorI(mThing->lightmap[0], mThing->lightmap[1], mThing->lightmap[2],
                                                mThing->lightmap[3])};
         return true;
      }
      bool setPersistInfo(PersistInfo::PersistChunk *chunk) override
      {
         ObjectProxy::setPersistInfo(chunk);
         // Logged before the chunk's contents are examined, so the entry shows that a restore was
         // attempted, not that it succeeded.
         note("restore");
         if (mThing->terrain)
         {
            auto *terrain = static_cast<PersistInfo::TerrainChunk *>(chunk);
            for (U32 i = 0; i < 4; i++)
               mThing->lightmap[i] = U8((terrain->lightmap[i] >> 11) | ((terrain->lightmap[i] >> 6) & 31) << 5);
            return true;
         }
         auto *interior = static_cast<PersistInfo::InteriorChunk *>(chunk);
         // Checked before element 0 is read, so an empty or longer list is refused and the light
         // map stays as it was.
         if (interior->vertexColorsNormal.size() != 1)
            return false;
         const ColorI &c = interior->vertexColorsNormal[0];
         mThing->lightmap = {c.red, c.green, c.blue, c.alpha};
         return true;
      }

   private:
      void note(const std::string &what) { log().push_back(mThing->name + " " + what); }
      LitThing *mThing;
   };

   inline SceneLighting::ObjectProxy *makeTestProxy(SceneObject *object)
   {
      LitThing *thing = dynamic_cast<LitThing *>(object);
      return thing ? new TestProxy(thing) : nullptr;
   }

   /// A member of "LightSet" that registers one light record.
   class LightOwner : public SimObject
   {
   public:
      // Passes the address of the record itself, so changes made through the reference that
      // addLight returned count if they come before this call.
      void registerLights(LightManager *manager, bool) override { manager->addLight(&light); }
      qnLightRecord light;
   };

   inline bool hasLine(const PrintCapture &capture, const std::string &text)
   {
      for (const PrintCapture::Line &line : capture.lines)
         if (line.text == text)
            return true;
      return false;
   }
}

class SceneLightingTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      directory.reset(new TempDirectory);
      mkdir("game", 0755);
      mkdir("game/missions", 0755);
      ResourceManager::createGlobal();
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      openClientScene();
      NetConnection::initVariables();
      GameConnection::consoleInit();
      connection = new GameConnection;
      ASSERT_TRUE(connection->registerObject());
      // expectedCacheName mixes the same 0x5150 into the file name, so the two must change
      // together.
      connection->receiveMissionCRC(0x5150);
      NetConnection::setServerConnection(connection);
      Con::setVariableString("$Client::MissionFile", "game/missions/test.mis");
      Con::setVariableString("$pref::LightManager::qnLightingProfileQuality", "0");
      Con::setVariableString("$pref::sceneLighting::cacheSize", "");
      Con::setVariableString("$pref::sceneLighting::cacheLighting", "");
      Con::setVariableString("$pref::sceneLighting::purgeMethod", "");
      previousMaker = SceneLighting::getProxyMaker();
      SceneLighting::setProxyMaker(sceneLightingTest::makeTestProxy);
      sceneLightingTest::log().clear();
      // Each callback appends its word, so $callbacks shows which ran, how often and in what
      // order. onLit also copies the progress, which is back at 0 once the run has gone.
      Con::evaluateText("$callbacks = \"\"; function onLit() { $callbacks = $callbacks @ \"lit \"; $litProgress = $SceneLighting::lightingProgress; }"
                        "function onOldLit() { $callbacks = $callbacks @ \"old \"; }");
   }

   void TearDown() override
   {
      Con::setVariableString("$pref::LightManager::qnLightingProfileQuality", "0");
      SceneLighting::setProxyMaker(previousMaker);
      NetConnection::setServerConnection(nullptr);
      if (connection)
         connection->deleteObject();
      // Deleted while the client scene is still open, because each destructor takes its object out
      // of the client container.
      for (sceneLightingTest::LitThing *thing : things)
         delete thing;
      SimTest::TearDown();
      closeClientScene();
      ResourceManager::destroyGlobal();
      directory.reset();
   }

   sceneLightingTest::LitThing *addThing(const char *name, bool terrain, U32 crc)
   {
      things.push_back(new sceneLightingTest::LitThing(name, terrain, crc));
      return things.back();
   }

   // Uses red for all three colour channels and fills the record before the owner enters the
   // scene. The reference points into the owner and dies with it.
   qnLightRecord &addLight(S32 type, F32 red)
   {
      auto *owner = new sceneLightingTest::LightOwner;
      owner->light.type = type;
      owner->light.colour = ColorF(red, red, red, 1);
      EXPECT_TRUE(owner->registerObject());
      Sim::getRootGroup()->addObject(owner);
      Sim::gLightSet->addObject(owner);
      return owner->light;
   }

   /// Runs the simulation until the run is over (at most a few seconds).
   void finishRun()
   {
      // The cap of 10000 steps turns a run that does not end into a failed expectation instead of
      // a hang.
      for (U32 i = 0; i < 10000 && SceneLighting::isLighting(); i++)
         Sim::advanceTime(1);
      EXPECT_FALSE(SceneLighting::isLighting());
   }

   /// The cache name a run of these objects must use.
   std::string expectedCacheName(const std::vector<U32> &crcs, bool raw = false)
   {
      // Sorting makes the name independent of the order of the objects. The values are compared as
      // signed, so a CRC with its top bit set comes before 0x1111.
      std::vector<S32> values;
      for (U32 crc : crcs)
         values.push_back(S32(crc));
      // The version 17 and the mission's CRC enter as one value, 17 ^ 0x5150 = 0x5141. For one
      // object of CRC 0x2222 the sorted list is 0x2222, 0x5141.
      values.push_back(S32(17u ^ 0x5150u));
      std::sort(values.begin(), values.end());
      U32 crc = 0xFFFFFFFF;
      for (S32 value : values)
      {
         // Low byte first whatever the host's byte order: 0x5141 is fed as 41 51 00 00. Each
         // result seeds the next call, which chains the values into one CRC.
         U8 bytes[4] = {U8(value), U8(value >> 8), U8(value >> 16), U8(U32(value) >> 24)};
         crc = crc32OfBuffer(bytes, 4, crc);
      }
      char name[256];
      snprintf(name, sizeof(name), raw ? "game/missions/test_%x-raw.ml" : "game/missions/test_%x.ml", crc);
      return name;
   }

   static bool fileExists(const std::string &name)
   {
      struct stat info;
      return stat(name.c_str(), &info) == 0;
   }

   std::unique_ptr<TempDirectory> directory;
   GameConnection *connection = nullptr;
   std::vector<sceneLightingTest::LitThing *> things;
   SceneLighting::ProxyMaker previousMaker = nullptr;
};
