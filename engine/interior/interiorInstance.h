// InteriorInstance: one building placed in the world from an interior file
// (".dif"): its transform and scale, and everything that differs between
// placements of the same file: animated-light state, lightmap
// registrations, cloned sub-objects, skinned material lists, the alarm
// state and a forced detail level.
//
// It is a zone manager: local zone z > 0 of detail level 0 is scene zone
// zoneRangeStart + z - 1, local zone 0 the outside. Detail level 0 answers
// every zone, scoping and collision query, all in interior space (the world
// point through the world-to-object matrix, divided by the scale). The
// server object is authoritative; every client has a ghost (scope always),
// which accepts the object only when its copy of the file has the server's
// CRC. A file name from a server opens only below the mod paths.
//
// Ghost update (packUpdate), after SceneObject's (which writes nothing):
//   1 bit     initial update (dirty bit 0x1); when set, and nothing after:
//             U32 interior CRC, file name (text, 255), bit showTerrainInside,
//             the object-to-world matrix (16 F32), the scale (3 F32), bit
//             alarm, skin base name (text, 255), audio profile and audio
//             environment (each: bit present, then id - 3 in 10 bits), bit
//             useGLLighting
//   else:     bit 0x2 then matrix and scale; bit alarm (always); per light
//             group bit 3..10 that holds keys: bit (group dirty), then one
//             bit per key of the group (its light active); bit 0x800 then
//             the skin base name; bit 0x1000 then audio profile and
//             environment as above
#pragma once
#include "collision/convex.h"
#include "core/resManager.h"
#include "core/tVector.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"

#include <vector>

class AudioEnvironment;
class AudioProfile;
class GBitmap;
class Interior;
class InteriorResource;
class InteriorSubObject;
class LightUpdateGrouper;
class MaterialList;
struct qnLightRecord;

class InteriorInstance : public SceneObject
{
   DeclareConsoleClass(InteriorInstance, SceneObject);

public:
   enum
   {
      StaticObjectType = 0x1,
      InteriorObjectType = 0x8,
      VehicleObjectType = 0x10000,
      StaticRenderedObjectType = 0x4000000,
      InteriorTypeBit = 0x10000000,
      MaxObjectZones = 128,
   };

   enum DirtyBits
   {
      InitMask = 0x1,
      TransformMask = 0x2,
      AlarmMask = 0x4,
      FirstLightGroupBit = 3,
      LastLightGroupBit = 10,
      SkinBaseMask = 0x800,
      AudioMask = 0x1000,
   };

   // The per-instance state of one animated light.
   struct LightInstanceState
   {
      U32 currentKeyFrame;
      U32 currentTime;
      U8 red, green, blue, alpha;
      bool active;
      bool alarm;
   };

   // What one key-frame surface contributes to its surface's lightmap.
   struct LightStateEntry
   {
      U8 red, green, blue, alpha;
      const U8 *intensityMap;
      bool alarm;
   };

   // The light state of one detail level.
   struct InstanceLightData
   {
      Vector<LightInstanceState> lights;
      Vector<bool> dirtySurfaces;
      Vector<LightStateEntry> entries;
      // Without sub-image uploads: per lightmap index the lightmap as this
      // instance shows it (RGB rows), rebuilt rectangle by rectangle from
      // the untouched base and uploaded whole.
      std::vector<std::vector<U8>> shownLightmaps;
   };

   InteriorInstance();
   ~InteriorInstance() override;
   static void declareFields();
   // The interior preferences ("pref::Interior::...").
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char *field) override;
   void inspectPreApply() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void setTransform(const MatrixF &transform) override;

   bool getObjectZones(SceneObject *object, U32 *zones, U32 &count) override;
   U32 getPointZone(const Point3F &p) override;
   bool scopeStep(const Point3F &camera, F32 visibleDistance, void *zoneFlags) override;
   bool onAddToScene(SceneGraph *sceneGraph) override;
   void onRemoveFromScene() override;
   bool getLightingAmbientColor(ColorF *colour) override;
   // Drawing (interiorInstanceRender.cpp). prepRenderImage walks the zones
   // seen at detail level 0 into the state's zone records and answers
   // whether the outside is seen; it queues the building's image and its
   // sub-objects' images once per state and key.
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   // The level for the camera (world space): "pref::Interior::detailAdjust"
   // clamped into 0.3..1 first; a forced level in range; 0 from inside the
   // object box; else the first level whose minimum pixel size is below
   // detailAdjust x the building's size on screen.
   U32 chooseDetailLevel(SceneState *state, const Point3F &camera);
   // The level's surfaces within a point light's reach (a light restricted
   // to zones: only those in its zones), from the cache unless the light's
   // contents or change count moved or it is dynamic.
   const Vector<U16> &litSurfaces(Interior &interior, const qnLightRecord &light);

   bool sampleAmbientLight(const RayHit &hit, ColorF &colour) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   void collectConvexes(const Box3F &box, Convex *querying) override;

   // The file's resource: loaded in onAdd, or the levels adopted through
   // addDetailLevel; null before either.
   InteriorResource *getResource() const;
   U32 getNumDetailLevels() const;
   // Null, with an error, for an index past the levels.
   Interior *getDetailLevel(U32 index) const;
   // Adopts a level built in memory (no file) with its vertex colours (null
   // for none); the first level sets the object box.
   void addDetailLevel(Interior *interior, Vector<ColorI> *vertexColors);
   // The vertex colours of a level, or null for none or no such level.
   const Vector<ColorI> *getDetailVertexColors(U32 level) const;
   // The level's normal or alarm vertex colours for writing (scene
   // lighting's cache), or null for no such level.
   Vector<ColorI> *getVertexColors(U32 level, bool alarm);
   // Every level's vertex colours again from the instance's light maps.
   void rebuildVertexColors();

   const char *getInteriorFile() const { return mInteriorFile; }
   void setInteriorFile(const char *name);
   U32 getInteriorCrc() const { return mInteriorCrc; }
   bool getAlarmState() const { return mAlarmState; }
   const char *getSkinBase() const { return mSkinBase; }
   S32 getForcedDetailLevel() const { return mForcedDetailLevel; }
   void setForcedDetailLevel(S32 level) { mForcedDetailLevel = level; }
   S32 getLightmapHandle() const { return mLightmapHandle; }
   const LightUpdateGrouper *getLightGrouper() const { return mLightGrouper; }
   const InstanceLightData *getLightData(U32 level) const;
   MaterialList *getMaterialList(U32 level) const;
   bool getShowTerrainInside() const { return mShowTerrainInside; }
   bool getUseGLLighting() const { return mUseGLLighting; }
   /// The world editor draws a moved interior with GL lights until it is
   /// relit.
   bool getDoesGLLighting() const { return mDoesGLLighting; }
   void setDoesGLLighting(bool on) { mDoesGLLighting = on; }
   AudioProfile *getAudioProfile() const { return mAudioProfile; }
   AudioEnvironment *getAudioEnvironment() const { return mAudioEnvironment; }

   // Ambient audio: 1 deep inside, falling to 0 toward the portals to the
   // outside (and 0 outside); false without detail levels.
   bool getPointInsideScale(const Point3F &point, F32 *scale);

   void setAlarmMode(bool alarm);
   void setSkinBase(const char *name);
   void reskin();
   void activateLight(const char *name);
   void deactivateLight(const char *name);
   void activateLight(U32 detail, U32 index);
   void deactivateLight(U32 detail, U32 index);
   void installLight(U32 detail, U32 index);
   // Advances every running light by ms: in alarm mode the alarm lights
   // (active or not), else the active lights that are not alarm lights.
   void updateAllLights(U32 ms);
   // One light by ms through the update of its kind; installs it when its
   // key frame or colour changed.
   void updateLightTime(U32 detail, U32 index, U32 ms);
   void updateLoopingLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms);
   void updateRampLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms);
   void updateFlickerLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms);
   // Rebuilds the lightmap rectangles of the active surfaces that are dirty
   // (nothing under vertex lighting).
   void updateDirtyLightMaps(SceneState *state, Interior *interior, InstanceLightData *data);
   // The surface's rectangle: base lightmap plus each of its entries of the
   // current alarm mode, uploaded to the lightmap's texture.
   void updateLightMap(Interior *interior, InstanceLightData *data, U32 surface);
   void dumpTriggerableLights();
   // Makes the file's game entities and its doors with their paths and
   // triggers, all in this instance's group.
   void magicButton();

   // The lightmap bitmaps of every level read again from the file, per
   // level (the caller owns them); false when the file does not read.
   bool loadLightmapBitmaps(std::vector<std::vector<GBitmap *>> &bitmaps);

private:
   // Point in world space to interior space; false for a flat scale.
   bool toInteriorSpace(const Point3F &world, Point3F &local) const;
   void buildLightStates();
   void freeLevelData();
   void writeAudio(BitStream *stream) const;
   void readAudio(BitStream *stream);
   // Takes a transform and scale read from an update; a finite pair from a
   // valid stream only, else "Invalid packet.".
   bool acceptPlace(NetConnection *connection, BitStream *stream, const MatrixF &transform, const Point3F &scale);
   bool lightKeyActive(U32 key) const;
   // A scene zone as this building's local zone (0 for one not its own).
   U32 toLocalZone(U32 sceneZone) const;
   void prepSubObjectImages(SceneState *state, U32 detail, bool modifyBaseState);
   // The frame's active surfaces of the level from the state's camera.
   void setupActiveSurfaces(SceneState *state, Interior &interior, U32 detail);
   void renderDynamicLights(Interior &interior);
   void setLightFromKey(U32 key, bool active);

   InternedString mInteriorFile;
   AudioProfile *mAudioProfile;
   AudioEnvironment *mAudioEnvironment;
   bool mUseGLLighting;
   bool mShowTerrainInside;

   ResourceHandle<InteriorResource> mResource;
   InteriorResource *mOwnedResource; // levels adopted without a file
   U32 mInteriorCrc;
   U32 mRenderSortKey;
   InternedString mSkinBase;
   S32 mForcedDetailLevel;
   bool mAlarmState;
   bool mDoesGLLighting;
   U32 mLastLightUpdateTime;
   S32 mLightmapHandle;
   Vector<InstanceLightData *> mLightData;
   Vector<Vector<InteriorSubObject *> *> mSubObjects;
   Vector<MaterialList *> mMaterialLists;
   Vector<Vector<ColorI> *> mVertexColors;
   Vector<Vector<ColorI> *> mAlarmVertexColors;
   LightUpdateGrouper *mLightGrouper;
};
