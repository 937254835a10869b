// A scene graph: the registry of one side (client or server) of everything
// that can be seen. It knows the zone managers (the scene root, which owns
// zone 0, and the interiors), which zones each placed object lies in, the
// current sky, terrain and decal manager, the water objects and the fog
// parameters with the fog texture built from them and the light manager of
// the side; it draws the world for the current GL camera (renderScene:
// build the fog texture, traverse the zones into render images, register
// the frame's lights, draw the images sorted) and tells the network layer
// which objects a client's camera may see (scopeScene).
//
// Invariants a caller must know:
// - Zone indices are handed out consecutively and never reused once their
//   manager unregisters; zone 0 belongs to the root, the first manager.
// - Every object in a scene graph lies in between 0 and MaxObjectZones
//   zones; its zone count always equals the length of its zone list, and a
//   zone's list and the objects' lists hold the same references.
// - Zone references come from blocks of ZoneRefBlockSize, recycled through
//   a free list and freed only with the scene graph.
// - Fog values that would divide by 0 or are not finite are refused with a
//   console warning, so the fog stays finite.
// - Main thread only. The traversal counter (smStateKey) is shared by both
//   scene graphs' render traversals and scoping passes.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "lightingSystem/lightManager.h"
#include "math/mathBox.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class SceneObject;
class SceneState;
class NetConnection;
class Sky;
class TerrainBlock;
class DecalManager;

/// One object's membership of one zone; a zone's head record has the same
/// shape with the zone manager as its object.
struct ZoneRef
{
   SceneObject *object;
   ZoneRef *nextInZone;
   ZoneRef *previousInZone;
   ZoneRef *nextInObject;
   S32 zone;
};

/// A band of fog between two heights, as the sky sets it.
struct FogVolume
{
   F32 visibleDistance;   ///< distance over which the band reaches full fog at percentage 1
   F32 minHeight;
   F32 maxHeight;
   F32 percentage;
   ColorF color;
};

class SceneGraph
{
public:
   enum
   {
      MaxObjectZones = 128,
      ZoneRefBlockSize = 4096,
      MaxFogVolumes = 3,
      FogTextureSize = 64,
   };

   struct ZoneManagerRecord
   {
      SceneObject *manager;
      U32 firstZone;
      U32 numZones;
   };

   explicit SceneGraph(bool isClient);
   ~SceneGraph();

   bool isClientScene() const { return mIsClient; }

   // Files the object as current sky, terrain or decal manager or as a water
   // object by its type, then zones it (its onAddToScene, whose result this
   // answers).
   bool insertObject(SceneObject *object);
   // Undoes insertObject; false when the object is in no scene graph.
   bool removeObject(SceneObject *object);

   void registerZones(SceneObject *manager, U32 numZones);
   void unregisterZones(SceneObject *manager);
   void zoneInsert(SceneObject *object);
   void zoneRemove(SceneObject *object);
   void rezoneObject(SceneObject *object);
   // The innermost zone holding the point and its manager.
   void findZone(const Point3F &point, SceneObject *&manager, U32 &zone);

   // The objects of a zone: walk from getZoneList(zone)->nextInZone; null for
   // an index never handed out or retired.
   ZoneRef *getZoneList(U32 zone) const { return zone < mZoneLists.size() ? mZoneLists[zone] : nullptr; }
   // The object's zone references, newest first.
   static ZoneRef *getObjectZones(const SceneObject *object);
   U32 getNextZoneIndex() const { return mNextZoneIndex; }
   U32 getNumZonesInUse() const { return mNumZonesInUse; }
   const Vector<ZoneManagerRecord> &getZoneManagers() const { return mZoneManagers; }
   // The zone manager owning a zone, or null.
   SceneObject *getZoneOwner(U32 zone) const;

   // Fog, from the sky.
   void setFogColor(const ColorF &color) { mFogColor = color; }
   void setFogDistance(F32 distance);
   void setVisibleDistance(F32 distance);
   void setFogVolumes(U32 numVolumes, const FogVolume *volumes);
   const ColorF &getFogColor() const { return mFogColor; }
   F32 getFogDistance() const { return mFogDistance; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   U32 getNumFogVolumes() const { return mNumFogVolumes; }
   const FogVolume *getFogVolumes() const { return mFogVolumes; }

   // The fog texture of the camera in state: distance haze along the
   // columns (far to near), height fog along the rows. Without a terrain the
   // texture is made but not filled.
   void buildFogTexture(SceneState *state);
   void buildFogTextureSpecial(SceneState *state);
   const TextureRef &getFogTexture() const { return mFogTexture; }
   F32 getFogInvVisibleDistance() const { return mFogInvVisibleDistance; }
   F32 getFogHeightBase() const { return mFogHeightBase; }
   F32 getFogInvHeightRange() const { return mFogInvHeightRange; }

   Sky *getCurrentSky() const { return mCurrentSky; }
   TerrainBlock *getCurrentTerrain() const { return mCurrentTerrain; }
   DecalManager *getCurrentDecalManager() const { return mCurrentDecalManager; }
   void copyWaterObjects(Vector<SceneObject *> &out) const;
   const Point3F &getLastCameraPosition() const { return mLastCameraPosition; }

   // Draws the scene for the camera, frustum and viewport loaded in GL and
   // the 2D drawing state; objects whose type matches the mask take part.
   void renderScene(U32 objectMask = 0xFFFFFFFF);
   // Child states first (each through its portal), then the top state.
   void renderStateTree(SceneState *state);
   // Fills the state and its child states: the walk outward from the start
   // zone, object collection and render preparation, transform portals.
   void buildSceneTree(SceneState *state, SceneObject *startManager, U32 startZone, U32 depth, U32 objectMask);
   // Whether the terrain hides the object from the camera (world space).
   bool isOccludedByTerrain(TerrainBlock *terrain, SceneObject *object, const Point3F &camera);
   LightManager &getLightManager() { return mLightManager; }
   // The next renderScene reads "$pref::TS::skipFirstFog" again, as the
   // first render of a run does.
   static void restartFirstFog();

   // Marks in scope on the connection the ghostable objects the camera may
   // see within visibleDistance.
   void scopeScene(const Point3F &camera, F32 visibleDistance, NetConnection *connection);

   /// The number of the last render traversal or scoping pass.
   static U32 smStateKey;
   /// Set by "$fogTextureDump": the next special fog texture is also
   /// written as "fogTextureTest.png" in the working directory.
   static bool smDumpFogTexture;
   /// Deepest state of the render tree: the top state is 1, so at most
   /// three levels of mirrors.
   static const U32 MaxPortalDepth = 4;

private:
   ZoneRef *allocZoneRef();
   void freeZoneRef(ZoneRef *ref);
   void unlinkObjectZones(SceneObject *object);
   void rezoneInBox(SceneObject *manager);
   S32 findManagerRecord(const SceneObject *manager) const;
   bool prepareFogTexture(SceneState *state, F32 &visibleDistance, F32 &rowStep);
   void buildFogTables(SceneState *state, F32 visibleDistance);
   void collectObjects(SceneState *state, const Box3F &managerBox, U32 objectMask, Vector<SceneObject *> &objects);
   void treeTraverseVisit(SceneObject *object, SceneState *state, U32 stateKey);
   void traversePortals(SceneState *state, U32 depth, U32 objectMask);

   TextureRef mFogTexture;
   TextureRef mFogTextureRef;
   bool mIsClient;
   bool mFogTextureDirty;
   F32 mFogInvVisibleDistance;
   F32 mFogHeightBase;
   F32 mFogInvHeightRange;
   U32 mNextZoneIndex;
   U32 mNumZonesInUse;
   Point3F mLastCameraPosition;
   U32 mNumFogVolumes;
   FogVolume mFogVolumes[MaxFogVolumes];
   F32 mFogDistance;
   F32 mVisibleDistance;
   ColorF mFogColor;
   Sky *mCurrentSky;
   TerrainBlock *mCurrentTerrain;
   DecalManager *mCurrentDecalManager;
   Vector<SceneObject *> mWaterObjects;
   ZoneRef *mFreeZoneRefs;
   Vector<ZoneRef *> mZoneRefBlocks;
   Vector<ZoneManagerRecord> mZoneManagers;
   Vector<ZoneRef *> mZoneLists;
   LightManager mLightManager;
};

/// The two scene graphs, built by game start-up and deleted by its shut-down.
extern SceneGraph *gClientSceneGraph;
extern SceneGraph *gServerSceneGraph;
