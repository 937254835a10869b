// TrackingCamera: a camera that stays where script puts it and turns, every
// tick and every frame, toward the shape it tracks (plus its datablock's
// offset), narrowing its field of view with distance like a broadcast
// camera following a player. TrackingCameraData, its datablock, adds the
// offset "trackAdjPos".
//
// Invariants a caller must know:
// - Aiming looks along the direction to the track point; a track point at
//   the camera looks straight up. The field of view is 120 degrees at the
//   point, falls by a quarter of a degree a unit, and is 15 past 420 units.
// - Without a track object the camera keeps its last angles (rot.x pitch,
//   rot.z yaw); the track object is always a ShapeBase or none, and its
//   deletion lets the camera go on looking where it last looked.
// - Not ghostable by view, as the observer camera; the connection that
//   views through it scopes the track object first. It sits in its side's
//   container and scene.
//
// Datablock (packData/unpackData), after ShapeBaseData's:
//   trackAdjPos x, y, z (3 x F32; a value that is no number reads as 0)
// Update layout (packUpdate/unpackUpdate), after ShapeBase's:
//   1 bit   the receiving connection controls this camera (not an initial
//           update): nothing follows
//   1 bit   MoveMask; then position x, y, z (3 x F32)
// Control state (writePacketData/readPacketData), after ShapeBase's:
//   position x, y, z (3 x F32, also the stream's reference point)
//   1 bit   the client holds the track object's ghost; then its index
//           (12 bits)
// A reader refuses ("Invalid packet.") a position that is not a finite
// number.
#pragma once
#include "game/shapeBase.h"

class TrackingCameraData : public ShapeBaseData
{
   DeclareConsoleClass(TrackingCameraData, ShapeBaseData);

public:
   TrackingCameraData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   Point3F trackAdjPos;
};

class TrackingCamera : public ShapeBase
{
   DeclareConsoleClass(TrackingCamera, ShapeBase);

public:
   enum
   {
      MoveMask = ShapeBase::NextFreeMask,
      CameraObjectType = 0x1000,
   };
   /// Degrees of view at the track point, past FarDistance, and lost a unit.
   static constexpr F32 NearFov = 120.0f;
   static constexpr F32 FarFov = 15.0f;
   static constexpr F32 FarDistance = 420.0f;
   static constexpr F32 FovPerUnit = 0.25f;

   TrackingCamera();
   ~TrackingCamera() override;

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void onDeleteNotify(SimObject *object) override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   void queryCameraScope(NetConnection *connection, CameraScopeQuery *query) override;
   void getCameraTransform(F32 *pos, MatrixF *transform) override;
   F32 getDamageFlash() const override;
   F32 getWhiteOut() const override;

   /// Stands at pos, aimed at the track point (see the invariants).
   void setPosition(const Point3F &pos);
   void setTrackObject(ShapeBase *object);
   ShapeBase *getTrackObject() const { return mTrackObject; }
   /// The track object's drawn place plus the datablock's offset; false
   /// without a track object.
   bool getTrackPoint(Point3F *point) const;
   const Point3F &getRotation() const { return mRot; }

private:
   void dropTrackObject();
   /// Sets the state read from a packet as both the place and the last tick.
   void placeFromPacket(const Point3F &position);

   Point3F mRot;
   Point3F mDeltaPos;
   Point3F mDeltaPosVec;
   ShapeBase *mTrackObject;
};
