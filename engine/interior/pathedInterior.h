// PathedInterior: a moving part of a building (a "door"): the second kind of
// interior a ".dif" file carries, following a path of markers in its group.
//
// The server keeps where the door stands on its path as a time in
// milliseconds and moves it 32 ms a tick towards a target time (-1: forward
// for ever, -2: backward for ever, wrapping at the path's ends); clients
// receive both times. The door stands at P(time) + offset, where P is the
// point of its path at that time, interpolated between the markers as the
// path camera does (straight or spline by the marker's smoothing) and offset
// the base position minus P when the path key was resolved. A path of
// duration 0 never moves. Clients play the datablock's "StartSound" when the
// received time starts moving towards its target, "SustainSound" (looping
// by its description) while it moves and "StopSound" when the received time
// reaches the target.
//
// Ghost update, after GameBase's (dirty bits 0x2 initial, 0x20 target,
// 0x40 current time):
//   1 bit  initial (0x2); then: interior file (text, 255), U32 interior
//          index, base transform (BitStream::writeTransform), base scale
//          (3 F32), U32 path key
//   1 bit  current time (0x40, key resolved); then the time in
//          pathTimeBitCount(key) bits
//   1 bit  target (0x20, key resolved); then 1 bit negative: then 1 bit
//          forward (-1) or backward (-2); else the target in
//          pathTimeBitCount(key) bits
// A client refuses ("Invalid packet.") a path key its path manager lacks, a
// transform or scale that is not finite, and a file name outside the mod
// paths.
#pragma once
#include "game/gameBase.h"
#include "game/cameraSpline.h"
#include "core/resManager.h"

class AudioProfile;
class Interior;
class InteriorResource;

class PathedInteriorData : public GameBaseData
{
   DeclareConsoleClass(PathedInteriorData, GameBaseData);

public:
   enum Sound
   {
      StartSound,
      SustainSound,
      StopSound,
      SoundCount,
   };

   PathedInteriorData();
   static void declareFields();

   bool preload(bool server, char *errorText, U32 errorSize) override;
   // Per sound: 1 bit, then its id - 3 in 10 bits; then GameBaseData's.
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   AudioProfile *sounds[SoundCount];
   S32 soundIds[SoundCount]; // received, until preload resolves them
};

class PathedInterior : public GameBase
{
   DeclareConsoleClass(PathedInterior, GameBase);

public:
   enum
   {
      InteriorObjectType = 0x8,
      TickMs = 32,
      InitialMask = 0x2,
      TargetMask = 0x20,
      CurrentMask = 0x40,
      Forward = -1,
      Backward = -2,
   };

   PathedInterior();
   ~PathedInterior() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   // The moving interior's hulls, where the door stands now.
   void collectConvexes(const Box3F &box, Convex *querying) override;

   // Clamped into 0..duration; both times jump there (marks 0x60).
   void setPathPosition(S32 ms);
   // Below -2 becomes 0, above the duration the duration; -1 and -2 pass.
   void setTargetPosition(S32 ms);
   // Server: the first Path of the group names the path; the offset is
   // taken then.
   void resolvePathKey();

   S32 getPathKey() const { return mPathKey; }
   F64 getPathTime() const { return mCurrentTime; }
   S32 getTargetTime() const { return mTargetTime; }
   const Point3F &getOffset() const { return mOffset; }
   Interior *getInterior() const { return mInterior; }
   // The point of the path (the side's path manager) at ms; the origin for
   // a path the manager lacks.
   Point3F pathPoint(F64 ms);
   // The client's moving interiors, in the order they were added.
   static const Vector<PathedInterior *> &getClientList();

   // Script fields.
   InternedString mInteriorResource;
   S32 mInteriorIndex;
   MatrixF mBaseTransform;
   Point3F mBaseScale;
   InternedString mName;
   S32 mPathIndex;
   Point3F mFileOffset;

private:
   // The side's path manager duration and bit count of the key's path.
   U32 duration() const;
   U32 timeBits() const;
   // Translation := P(current time) + offset.
   void placeOnPath();
   // Client: the start and sustain sounds when the door starts moving, the
   // stop sound when it stops.
   void updateSounds(bool moving);
   void rebuildSpline();

   ResourceHandle<InteriorResource> mResource;
   Interior *mInterior;
   S32 mPathKey;
   F64 mCurrentTime;
   S32 mTargetTime;
   Point3F mOffset;
   PathedInteriorData *mData;
   U32 mSoundHandle;
   bool mMoving;
   // The path's knots as a spline, rebuilt when the path's entry changes.
   CameraSpline mSpline;
   const void *mSplineEntry;
   U32 mSplineKnots;
};
