// Camera: the observer a client controls when it drives nothing else. Its
// moves fly it freely (W A S D and the mouse; trigger 0 or 1 doubles the
// speed), or it orbits an object or a fixed point at a distance, pulled in
// front of whatever solid thing stands between the point and the eye. While
// it orbits a shape whose datablock says "observeThroughObject", the client
// sees through that shape's camera (its eye, field of view, flash and
// white-out). CameraData, its datablock, adds nothing to ShapeBaseData.
//
// Invariants a caller must know:
// - Pitch (rot.x) stays within [-MaxPitch, MaxPitch]; yaw (rot.z) is never
//   wrapped; rot.y is 0. The transform is a rotation about z by the yaw
//   times one about x by the pitch, at the position.
// - A camera is not ghostable by view: only the connection that views
//   through it scopes it (and every client while the editor flag is set).
//   It sits in its side's container, never in a scene graph.
// - mode is FlyMode, OrbitObjectMode or OrbitPointMode; any other value read
//   from a packet flies. Without an orbit object OrbitObjectMode keeps its
//   orbit point; the orbit object is always a GameBase or none, and its
//   deletion turns OrbitObjectMode into OrbitPointMode.
//
// Update layout (packUpdate/unpackUpdate), after ShapeBase's:
//   1 bit   the receiving connection controls this camera (not an initial
//           update): nothing follows, its state is in the control state
//   1 bit   MoveMask; then position x, y, z, rot.x, rot.z (5 x F32)
// Control state (writePacketData/readPacketData), after ShapeBase's:
//   position x, y, z (3 x F32, also the stream's reference point)
//   rot.x, rot.z (2 x F32)
//   mode (3 bits): OrbitObjectMode only when the client holds the orbit
//           object's ghost, else OrbitPointMode at its world box centre
//   in orbit modes: minOrbitDist, maxOrbitDist, curOrbitDist (3 x F32), then
//     OrbitObjectMode: observingClientObject (1 bit), ghost index (12 bits)
//     OrbitPointMode:  orbit point (packed point, 0.01, relative)
// A reader refuses ("Invalid packet.") a place, angle or distance that is
// not a finite number.
#pragma once
#include "game/shapeBase.h"

class AngAxisF;

class CameraData : public ShapeBaseData
{
   DeclareConsoleClass(CameraData, ShapeBaseData);
};

class Camera : public ShapeBase
{
   DeclareConsoleClass(Camera, ShapeBase);

public:
   enum
   {
      MoveMask = ShapeBase::NextFreeMask,
   };
   enum Mode
   {
      FlyMode = 2,
      OrbitObjectMode = 3,
      OrbitPointMode = 4,
   };
   enum
   {
      CameraObjectType = 0x1000,
      /// The bits mode travels in.
      ModeBits = 3,
      /// What the orbit eye keeps out of: terrain, interiors, water, static
      /// shapes, players, items and vehicles.
      EyeBlockingTypes = 0x1E01C,
   };
   /// Radians the pitch may reach either way.
   static constexpr F32 MaxPitch = 1.3962f;
   /// How far the eye stays in front of a wall it faces, along the wall's
   /// normal.
   static constexpr F32 WallMargin = 0.05f;

   Camera();
   ~Camera() override;
   /// "Camera::movementSpeed".
   static void consoleInit();
   static F32 sMovementSpeed;

   bool onAdd() override;
   void onRemove() override;
   void onDeleteNotify(SimObject *object) override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;

   /// Takes the position and the forward direction (column 1) of transform:
   /// the camera's pitch and yaw are those of that direction.
   void setTransform(const MatrixF &transform) override;
   void setPosition(const Point3F &position, const Point3F &rot);
   /// The drawn place only (a ghost between ticks); also stores rot.
   void setRenderPosition(const Point3F &position, const Point3F &rot);

   void setFlyMode();
   /// Orbits object (its world box centre), or without one the point pos;
   /// the eye looks along rot's forward direction, curDist from the point.
   void setOrbitMode(GameBase *object, const Point3F &pos, const AngAxisF &rot, F32 minDist, F32 maxDist,
                     F32 curDist, bool ownClientObject);
   /// Moves the eye of transform back from the render position along its
   /// forward direction by scale x (maxOrbitDist - minOrbitDist), or to
   /// WallMargin / cos in front of the first thing in the way.
   void validateEyePoint(F32 scale, MatrixF *transform);

   void getCameraTransform(F32 *pos, MatrixF *transform) override;
   F32 getCameraFov() const override;
   F32 getDefaultCameraFov() const override;
   void setCameraFov(F32 fov) override;
   bool isValidCameraFov(F32 fov) const override;
   F32 getDamageFlash() const override;
   F32 getWhiteOut() const override;

   /// While the mission is edited: a wire box of half extents 1.
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;

   S32 getMode() const { return mMode; }
   const Point3F &getRotation() const { return mRot; }
   GameBase *getOrbitObject() const { return mOrbitObject; }
   const Point3F &getOrbitPoint() const { return mOrbitPoint; }
   F32 getMinOrbitDist() const { return mMinOrbitDist; }
   F32 getMaxOrbitDist() const { return mMaxOrbitDist; }
   F32 getCurOrbitDist() const { return mCurOrbitDist; }
   bool isObservingClientObject() const { return mObservingClientObject; }

private:
   /// The rotation about z by rot.z times the one about x by rot.x, at pos.
   static MatrixF buildTransform(const Point3F &position, const Point3F &rot);
   /// Pitch and yaw that look along the forward direction of transform.
   static Point3F anglesOf(const MatrixF &transform);
   /// The orbit object as a ShapeBase seen through ("observeThroughObject"),
   /// else null.
   ShapeBase *observedShape() const;
   /// Lets go of the orbit object (its process-after link and notification).
   void dropOrbitObject();
   /// Takes object as the orbit object: ticks after it, hears of its end.
   void takeOrbitObject(GameBase *object);
   /// OrbitObjectMode with an object: its eye (a shape's render eye) or its
   /// world box centre becomes the orbit point.
   void refreshOrbitPoint();
   /// Sets the state read from a packet as both the place and the last tick.
   void placeFromPacket(const Point3F &position, const Point3F &rot);

   Point3F mRot;
   Point3F mDeltaPos;
   Point3F mDeltaRot;
   Point3F mDeltaPosVec;
   Point3F mDeltaRotVec;
   GameBase *mOrbitObject;
   F32 mMinOrbitDist;
   F32 mMaxOrbitDist;
   F32 mCurOrbitDist;
   Point3F mOrbitPoint;
   bool mObservingClientObject;
   S32 mMode;
};
