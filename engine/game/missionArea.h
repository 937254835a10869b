// The mission's rectangles: MissionArea, the playable part of the world
// with the flight ceiling, and MissionRegion, a plain named rectangle. Both
// are sent to every client (ghostable, scope-always).
//
// Invariants a caller must know:
// - A server holds at most one MissionArea; a second is refused at onAdd
//   ("MissionArea::onAdd - MissionArea already instantiated!").
// - MissionArea::setArea also writes the class-wide current area that the
//   mission-area editor uses when it has no area object; a client's update
//   does not change it.
// - setArea from script on a client object changes nothing.
//
// Update layout (packUpdate/unpackUpdate), bit UpdateMask 0x1:
//   1 bit    the area follows; then point x, point y, extent x, extent y
//            (4 x S32, raw) and, for a MissionArea, flightCeiling and
//            flightCeilingRange (2 x F32)
#pragma once
#include "math/mathRect.h"
#include "sim/netObject.h"

class MissionRegion : public NetObject
{
   DeclareConsoleClass(MissionRegion, NetObject);

public:
   enum
   {
      UpdateMask = 0x1,
   };

   MissionRegion();
   static void declareFields();
   bool onAdd() override;

   const RectI &getArea() const { return mArea; }
   /// Stores the area; on the server marks UpdateMask.
   void setArea(const RectI &area);

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

private:
   RectI mArea;
};

class MissionArea : public NetObject
{
   DeclareConsoleClass(MissionArea, NetObject);

public:
   enum
   {
      UpdateMask = 0x1,
   };

   MissionArea();
   static void declareFields();
   bool onAdd() override;

   const RectI &getArea() const { return mArea; }
   F32 getFlightCeiling() const { return mFlightCeiling; }
   F32 getFlightCeilingRange() const { return mFlightCeilingRange; }
   /// Stores the area here and as the current area; on the server marks
   /// UpdateMask.
   void setArea(const RectI &area);

   /// The first MissionArea in "GhostAlwaysSet", or null.
   static MissionArea *getServerObject();
   /// The area the last setArea gave (768 768 512 512 at first).
   static const RectI &getCurrentArea() { return smCurrentArea; }

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

private:
   RectI mArea;
   F32 mFlightCeiling;
   F32 mFlightCeilingRange;
   static RectI smCurrentArea;
};
