// The decal manager: the client's one scene object that holds every decal
// (a textured quad laid on a surface), lets each fade over the last quarter
// of its life and disappear, and draws them all in one translucent render
// image. Decals do not collide, are not networked and exist on the client
// only. The manager lives in the client container and the client scene
// graph from game start-up to shut-down (gDecalManager).
//
// Invariants a caller must know:
// - Records come from blocks of 256 that live as long as the manager; a
//   removed decal's record goes back on the free list.
// - At most "$pref::Decal::maxNumDecals" decals exist: placing one at the
//   limit first removes the one with the least remaining life.
// - While "$pref::decalsOn" is false nothing ages or draws; placing goes on.
// - A frame's aging pass sorts the decals by datablock, so each datablock
//   takes one texture bind and one draw call (split where the
//   self-illumination changes or a batch would pass 16,384 decals).
//
// A drawn batch (the vertex and index arrays, reused frame to frame):
//   vertex, 24 bytes: F32 x, y, z; F32 u, v; U8 red, green, blue, alpha
//   a decal: vertices corner 3 (0, 0), corner 2 (0, 1), corner 1 (1, 1),
//            corner 0 (1, 0); U16 indices (0, 1, 2) and (2, 3, 0)
#pragma once
#include "core/tVector.h"
#include "sim/sceneObject.h"

class DecalData;

struct DecalRecord
{
   DecalData *data;
   Point3F corners[4];   ///< world space
   U32 owner;            ///< opaque, compared for equality; 0 for none
   U32 startTime;        ///< virtual milliseconds
   F32 alpha;            ///< written by every aging pass
   DecalRecord *next;    ///< the free-list link
};

class DecalManager : public SceneObject
{
   DeclareConsoleClass(DecalManager, SceneObject);

public:
   enum
   {
      DecalManagerType = 0x200,   ///< the scene graph knows the manager by it
      RecordsPerBlock = 256,
      MaxDecalsPerBatch = 16384,  ///< 4 vertices each: the U16 indices stay below 65,536
   };

   DecalManager();
   ~DecalManager() override;
   static void declareFields();

   void placeDecal(const Point3F &position, const Point3F &direction, const Point3F &normal, const Point3F &scale,
                   DecalData *data);
   void placeOwnedDecal(const Point3F &position, const Point3F &direction, const Point3F &normal,
                        const Point3F &scale, DecalData *data, U32 owner);
   /// A decal whose orientation follows from the normal alone.
   void placeDecalOnSurface(const Point3F &position, const Point3F &normal, DecalData *data);
   void removeObjectDecals(U32 owner);
   void removeDataDecals(DecalData *data);
   /// Removes the decal with the least remaining life (expired ones first).
   void removeOldestDecal();

   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   /// The aging pass of a frame: expired decals go, the others get their
   /// alpha, and the decals are sorted by datablock when one was added.
   void ageDecals();
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   void renderDecals();

   U32 getDecalCount() const { return mDecals.size(); }
   const DecalRecord *getDecal(U32 index) const { return mDecals[index]; }
   U32 getBlockCount() const { return mBlocks.size(); }

   static bool smDecalsOn;
   static S32 smMaxNumDecals;
   static S32 smDecalTimeout;

private:
   struct DecalVertex
   {
      F32 x, y, z;
      F32 u, v;
      U8 color[4];
   };

   bool makeRoom();
   DecalRecord *allocDecal();
   void freeDecal(DecalRecord *record);
   void addDecal(DecalData *data, U32 owner, const Point3F &position, const Point3F &normal, const Point3F &a,
                 const Point3F &b);
   void flushBatch();

   Vector<DecalRecord *> mDecals;
   bool mResort;
   Vector<DecalRecord *> mBlocks;
   DecalRecord *mFreeList;
   Vector<DecalVertex> mVertices;
   Vector<U16> mIndices;
};

extern DecalManager *gDecalManager;
