// ShapeBase: the base of the game's shape-based objects (players, vehicles,
// items, cameras), and ShapeBaseData, their datablock.
//
// What stands so far is what a game connection asks of its control and
// camera objects: the control chain (an object that controls another, as a
// player controls the vehicle it drives), the eye and camera transforms, the
// field of view within the datablock's limits, and the damage flash, white-
// out and invincible effect levels drawn over the client's view. Shapes,
// damage, energy, mounting, images and their replication come with the
// shape-based objects proper.
//
// Invariants a caller must know:
// - The control chain has no cycles: setControlObject refuses an object
//   that already controls this one, directly or further down.
// - getCameraFov lies within [cameraMinFov, cameraMaxFov] of the datablock
//   once one is bound; without one the limits are the class defaults.
// - The flash and white-out levels are never negative and never NaN.
#pragma once
#include "game/gameBase.h"

// Network form of ShapeBaseData (packData; unpackData reads the same, after
// GameBaseData's, which writes nothing):
//   1 bit  computeCRC; when set U32 computedCRC (32 bits)
//   3 bits shadowEnable, shadowCanMove, shadowCanAnimate
//   text   shapeFile, text cloakTexture (at most 255 characters each)
//   for mass, drag, density, maxEnergy, cameraMaxDist, cameraMinDist,
//       cameraDefaultFov, cameraMinFov, cameraMaxFov: 1 bit set when the
//       value differs from the class default, then the F32 when set
//   text   debrisShapeName
//   1 bit  observeThroughObject
//   1 bit  debris; when set its datablock id - 3 in 10 bits
//   3 bits emap, isInvincible, renderWhenDestroyed
//   explosion, underwaterExplosion: each 1 bit and, when set, id - 3 in 10 bits
//   3 bits inheritEnergyFromMount, firstPersonOnly, useEyePoint
// cameraDefaultFov is clamped into [cameraMinFov, cameraMaxFov] (and kept)
// before it is written. Debris and explosion datablocks do not exist yet: a
// server sends none, a client keeps the ids it reads.
class ShapeBaseData : public GameBaseData
{
   DeclareConsoleClass(ShapeBaseData, GameBaseData);

public:
   ShapeBaseData();
   static void declareFields();
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   InternedString shapeName;
   InternedString cloakTexName;
   InternedString debrisShapeName;
   bool computeCRC;
   U32 computedCRC;
   bool shadowEnable;
   bool shadowCanMove;
   bool shadowCanAnimate;
   bool emap;
   bool isInvincible;
   bool renderWhenDestroyed;
   bool inheritEnergyFromMount;
   F32 mass;
   F32 drag;
   F32 density;
   F32 maxEnergy;
   F32 cameraMaxDist;
   F32 cameraMinDist;
   F32 cameraDefaultFov;
   F32 cameraMinFov;
   F32 cameraMaxFov;
   bool firstPersonOnly;
   bool useEyePoint;
   bool observeThroughObject;
   /// Datablock ids received from the server (0: none).
   S32 debrisId;
   S32 explosionId;
   S32 underwaterExplosionId;
};

class ShapeBase : public GameBase
{
   DeclareConsoleClass(ShapeBase, GameBase);

public:
   ShapeBase();
   ~ShapeBase() override;
   static void declareFields() { Parent::declareFields(); }

   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   ShapeBaseData *getShapeDataBlock() const { return static_cast<ShapeBaseData *>(mDataBlock); }

   // The control chain.
   /// Makes this object control object (null: nothing); an object that
   /// controls this one, however far down, is refused.
   void setControlObject(ShapeBase *object);
   ShapeBase *getControlObject() const { return mControlObject; }
   ShapeBase *getControllingObject() const { return mControllingObject; }

   // The camera.
   /// The eye: the object's transform (the shape's eye node when shapes
   /// come).
   virtual void getEyeTransform(MatrixF *transform);
   /// The view at blend pos (0 the eye, 1 third person).
   virtual void getCameraTransform(F32 *pos, MatrixF *transform);
   virtual F32 getCameraFov() const { return mCameraFov; }
   virtual F32 getDefaultCameraFov() const;
   virtual void setCameraFov(F32 fov);
   virtual bool isValidCameraFov(F32 fov) const;
   virtual bool isFirstPerson() const { return true; }

   /// The client's view from this object decides what it gets: the query
   /// is the eye (and the connection's field of view); this object is in
   /// scope, and then what its scene graph scopes from the eye or, outside
   /// one, every ghostable object of the server container that is not
   /// scope-always.
   void queryCameraScope(NetConnection *connection, CameraScopeQuery *query) override;

   /// The CRC of exactly what writePacketData writes for connection.
   U32 getPacketDataChecksum(GameConnection *connection) override;

   // The view effects.
   F32 getDamageFlash() const { return mDamageFlash; }
   void setDamageFlash(F32 level);
   F32 getWhiteOut() const { return mWhiteOut; }
   void setWhiteOut(F32 level);
   F32 getInvincibleEffect() const { return mInvincibleEffect; }
   void setInvincibleEffect(F32 level);

private:
   void clampFovLimits(F32 *minFov, F32 *maxFov) const;

   ShapeBase *mControlObject;
   ShapeBase *mControllingObject;
   F32 mCameraFov;
   F32 mDamageFlash;
   F32 mWhiteOut;
   F32 mInvincibleEffect;
};
