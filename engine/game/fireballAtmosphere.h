// FireballAtmosphere: burning debris falling from the sky around the player.
// The object draws nothing; on every client, at a rate of dropsPerMinute, it
// launches one Debris of its datablock's fireball on a straight path that
// reaches the ground level z = 0 at a random point within dropRadius of the
// camera, starting at the height dropHeight.
//
// Invariants a caller must know:
// - On add the fireball DebrisData's terminalVelocity becomes this object's
//   startVelocity: every debris of that datablock shares it.
// - dropsPerMinute of 0 or less drops nothing; a drawn direction that does
//   not point down (z above -0.001) launches nothing that time; a dropDir of
//   zero length falls straight down (0, 0, -1).
//
// Datablock stream (after GameBaseData's part):
//   1 bit    fireball set; then its id - 3 in 10 bits
// Object update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit     InitialUpdateMask; then F32 x 9: dropRadius, dropsPerMinute,
//             maxDropAngle, minDropAngle, startVelocity, dropHeight,
//             dropDir x, y, z
// A value that is not a finite number is an invalid packet
// ("Invalid packet FireballAtmosphere::unpackUpdate()").
#pragma once
#include "game/gameBase.h"

class DebrisData;

class FireballAtmosphereData : public GameBaseData
{
   DeclareConsoleClass(FireballAtmosphereData, GameBaseData);

public:
   FireballAtmosphereData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   DebrisData *fireball;
   /// The fireball's id as read from the network (0: none).
   S32 fireballId;
};

DeclareConsoleType(TypeFireballAtmosphereDataPtr)

class FireballAtmosphere : public GameBase
{
   DeclareConsoleClass(FireballAtmosphere, GameBase);

public:
   FireballAtmosphere();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void advanceTime(F32 seconds) override;

   /// Launches one fireball around the control camera; false when none
   /// went (no connection or camera, no fireball, no downward direction, or
   /// the debris did not register).
   bool dropFireball();
   /// The start of a path with velocity that reaches ground at z = 0, at
   /// the height dropHeight; false for a velocity that does not point down.
   bool startOfPath(const Point3F &ground, const VectorF &velocity, Point3F *start) const;

   FireballAtmosphereData *getFireballData() const { return mFireballData; }
   F32 getAccumulator() const { return mAccumulator; }

   F32 dropRadius;
   F32 dropsPerMinute;
   F32 minDropAngle;
   F32 maxDropAngle;
   F32 startVelocity;
   F32 dropHeight;
   Point3F dropDir;

private:
   FireballAtmosphereData *mFireballData;
   F32 mAccumulator;
};
