// NetObject: the base of objects that the server replicates to clients.
//
// A server object changes state bits (markDirty); before each send pass the
// dirty bits of every changed object go into the ghost record that each
// connection keeps for it (flushDirtyMasks), and the connection's ghost
// stream (netGhost.cpp) sends what its records hold, most important first.
// On a client the copy, the ghost, is built from its class id and reads what
// packUpdate wrote through unpackUpdate.
//
// Invariants a caller must know:
// - packUpdate returns the bits it did not write (still to send); unpackUpdate
//   reads exactly what packUpdate wrote for the same bits.
// - An object's ghost records die with it: onRemove detaches them, and the
//   next packets tell the clients to delete their ghosts.
// - Only registered objects are ghosted; the dirty list never holds an
//   object that is being destroyed.
#pragma once
#include "console/simObject.h"
#include "math/mathPoint.h"

class BitStream;
class NetConnection;
class NetObject;
struct GhostUpdateRef;

/// What a connection's scope object fills in for one packet: where the
/// client's camera is and how far it sees. Priorities read it.
struct CameraScopeQuery
{
   NetObject *camera = nullptr;
   Point3F pos = Point3F(0, 0, 0);
   Point3F orientation = Point3F(0, 1, 0);
   F32 fov = 0.785375f;
   F32 sinFov = 0.7071f;
   F32 cosFov = 0.7071f;
   F32 visibleDistance = 1.0f;
};

/// One (connection, object in scope) pair on the ghosting side. Records
/// live in one block of 4096 per connection; ghostIndex is fixed by the
/// record's place in that block.
struct GhostRecord
{
   enum Flags
   {
      InScope = 0x2,
      AlwaysInScope = 0x4,
      AwaitingCreate = 0x8,
      Creating = 0x10,
      AwaitingKill = 0x20,
      Killing = 0x40,
      SentAsEvent = 0x80,
      ForcedInScope = 0x100,
      NotYetGhosted = AwaitingCreate | Creating | AwaitingKill | Killing,
   };

   NetObject *object;            ///< null while free or awaiting the kill
   U32 updateMask;               ///< state bits still to send
   U32 updateSkips;              ///< packets written since it was last sent
   U32 flags;
   F32 priority;
   GhostUpdateRef *updateChain;  ///< newest in-flight update
   GhostRecord *nextForObject;
   GhostRecord *prevForObject;
   NetConnection *connection;
   GhostRecord *nextInLookup;
   U32 ghostIndex;
   U32 arrayPosition;
};

/// One record's part of one packet: the bits it carried and whether it was
/// the creation or the deletion.
struct GhostUpdateRef
{
   U32 mask;
   U32 kind;   ///< 0, GhostRecord::Creating or GhostRecord::Killing
   GhostRecord *record;
   GhostUpdateRef *nextInPacket;
   GhostUpdateRef *nextOlder;   ///< the record's previous in-flight ref
};

class NetObject : public SimObject
{
   DeclareConsoleClass(NetObject, SimObject);

public:
   enum NetFlags
   {
      IsGhost = 0x2,
      ScopeAlways = 0x40,
      ScopeLocalOnly = 0x80,
      Ghostable = 0x100,
   };

   NetObject();
   ~NetObject() override;

   bool onAdd() override;
   void onRemove() override;

   // Marks state bits for the next update to every client that sees the
   // object.
   void markDirty(U32 mask);
   U32 getDirtyMask() const { return mDirtyMaskBits; }
   void clearDirtyMask() { clearDirty(mDirtyMaskBits); }
   /// Takes bits back from the dirty mask and from every ghost record
   /// (a record whose mask was exactly these bits has nothing left to send).
   void clearDirty(U32 mask);
   /// Hands the dirty bits of every changed object to its ghost records;
   /// the send passes run it first.
   static void flushDirtyMasks();

   void setScopeAlways();
   void clearScopeAlways();

   /// How much an update matters in a packet short of room; the base gives
   /// 0.1 per packet the update waited.
   virtual F32 computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips);
   // Writes the state bits in mask; the base writes nothing and returns 0.
   virtual U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream);
   /// Reads what packUpdate wrote; the base reads nothing.
   virtual void unpackUpdate(NetConnection *connection, BitStream *stream);
   /// Marks in scope what the client's camera sees; the base marks every
   /// ghostable object of the simulation that is not scope-always.
   virtual void queryCameraScope(NetConnection *connection, CameraScopeQuery *query);

   bool isGhost() const { return (mNetFlags & IsGhost) != 0; }
   bool isServerObject() const { return !isGhost(); }
   bool isClientObject() const { return isGhost(); }
   bool isScopeAlways() const { return (mNetFlags & ScopeAlways) != 0; }
   bool isScopeLocal() const { return (mNetFlags & ScopeLocalOnly) != 0; }
   bool isGhostable() const { return (mNetFlags & Ghostable) != 0; }
   U32 getNetFlags() const { return mNetFlags; }
   /// On a ghost: its ghost index (-1 elsewhere).
   S32 getNetIndex() const { return mNetIndex; }
   /// On a ghost of a local connection: the server object it copies.
   NetObject *getServerObject() const { return mServerObject; }
   GhostRecord *getFirstGhostRecord() const { return mFirstGhostRecord; }

protected:
   friend class NetConnection;
   friend class GhostAlwaysObjectEvent;

   U32 mNetFlags;
   U32 mDirtyMaskBits;
   NetObject *mPrevDirty;
   NetObject *mNextDirty;
   SimObjectRef<NetObject> mServerObject;
   S32 mNetIndex;
   GhostRecord *mFirstGhostRecord;

private:
   void leaveDirtyList();
   /// Whether the object is on the dirty list (the head has no previous).
   bool isOnDirtyList() const;

   static NetObject *smDirtyList;
};
