// GameBase: the base of every world object that takes part in the game
// simulation, and GameBaseData, the base of their datablocks.
//
// A game object is a placed, replicated scene object bound to a datablock;
// it ticks in the process list of its side (server objects in the server
// list, ghosts in the client list, gameProcess.h), may be controlled by a
// client's game connection, and replicates its scale and datablock.
//
// Invariants a caller must know:
// - A server object must be given its datablock before registration (onAdd
//   refuses it otherwise); a ghost gets its datablock from its first update.
// - Script callbacks ("onAdd", "onNewDataBlock", "onRemove") run on the
//   datablock, on the server only, from the subclasses' own onAdd,
//   onNewDataBlock and onRemove through scriptOnAdd and friends.
// - Dirty bits: SceneObject::ScaleMask 0x1 and the four below 0x2..0x10;
//   subclasses take theirs from 0x20 upward.
//
// Update layout (packUpdate/unpackUpdate), before a subclass's part:
//   1 bit   scale follows; then x, y, z (3 x F32)
//   1 bit   datablock follows; then its id - 3 (10 bits; ids run 3..1026)
#pragma once
#include "console/consoleTypes.h"
#include "console/simDatablock.h"
#include "sim/sceneObject.h"

class BitStream;
class GameBase;
class GameConnection;
class NetConnection;
class ProcessList;
struct Move;

class GameBaseData : public SimDataBlock
{
   DeclareConsoleClass(GameBaseData, SimDataBlock);

public:
   GameBaseData();
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void unpackData(BitStream *stream) override;

   /// Set when the datablock was read from the network, cleared by preload.
   bool isPacked() const { return mPacked; }
   InternedString getCategory() const { return mCategory; }
   InternedString getScriptClassName() const { return mScriptClassName; }

private:
   bool mPacked;
   InternedString mCategory;
   InternedString mScriptClassName;
};

DeclareConsoleType(TypeGameBaseDataPtr)

/// A place in a process list's ring. A list's head is a link without an
/// object; an object's link is a ring of its own while it is in no list.
struct ProcessLink
{
   ProcessLink *next;
   ProcessLink *prev;
   GameBase *object;

   explicit ProcessLink(GameBase *owner = nullptr) : next(this), prev(this), object(owner) {}
   ProcessLink(const ProcessLink &) = delete;
   ProcessLink &operator=(const ProcessLink &) = delete;

   /// Joins the neighbours and makes this a ring of its own.
   void unlink();
   /// Inserts this (single) link just before other; before a list's head
   /// that is the tail.
   void linkBefore(ProcessLink *other);
   /// Splices the whole ring holding this link, from this link to its
   /// previous neighbour, in front of other.
   void linkChainBefore(ProcessLink *other);
   bool isAlone() const { return next == this; }
};

class GameBase : public SceneObject
{
   DeclareConsoleClass(GameBase, SceneObject);

public:
   enum
   {
      InitialUpdateMask = 0x2,
      DataBlockMask = 0x4,
      ExtendedInfoMask = 0x8,
      ControlMask = 0x10,
   };
   /// Object type bits the game layer reads.
   enum
   {
      TerrainObjectType = 0x4,
      GameBaseObjectType = 0x400,
      PlayerObjectType = 0x4000,
      ItemObjectType = 0x8000,
      ProjectileObjectType = 0x40000,
      WaterObjectType = 0x10,
   };

   GameBase();
   ~GameBase() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;

   /// Binds db (never null); the base stores it and marks DataBlockMask.
   /// Every override calls its parent's first and fails when it fails.
   virtual bool onNewDataBlock(GameBaseData *db);
   /// One 32 ms tick; move is null for an object no client drives.
   virtual void processTick(const Move *move);
   /// Client: show the state delta ticks (0..1) before the last tick.
   virtual void interpolateTick(F32 delta);
   /// Client: once a frame with the real elapsed time.
   virtual void advanceTime(F32 seconds);
   /// The control object's state for its own client's packet, and its
   /// reader and checksum.
   virtual void writePacketData(GameConnection *connection, BitStream *stream);
   virtual void readPacketData(GameConnection *connection, BitStream *stream);
   virtual U32 getPacketDataChecksum(GameConnection *connection);
   /// On a ghost, raises the object's "setControl" ("0" for the old client,
   /// then "1" for a new one); on either side stores the connection and
   /// marks ControlMask.
   virtual void setControllingClient(GameConnection *connection);

   /// In view of the camera first, then near it, crossing its view fast,
   /// and by kind (players, projectiles coming closer, items), plus the
   /// skipped updates. Always finite, even for a camera that sees nothing
   /// (visible distance or field of view 0).
   F32 computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses the packet ("Invalid packet GameBase::unpackUpdate()") on a
   /// datablock id that is not a GameBaseData this object takes, or a scale
   /// that is not finite.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   /// Before registration (and not a ghost) only stores db; afterwards
   /// binds it through onNewDataBlock when it changes.
   bool setDataBlock(GameBaseData *db);
   /// Whether a water block of this object's side holds the point.
   bool isPointInWater(const Point3F &point) const;
   GameBaseData *getDataBlock() const { return mDataBlock; }
   /// The GameBaseData a text names (by name or id), else null.
   static GameBaseData *findDataBlock(const char *text);

   void scriptOnAdd();
   void scriptOnNewDataBlock();
   void scriptOnRemove();

   /// Ticks this object after target (not null) in every step from the next
   /// on; a target that processes after this object lets go of it.
   bool setProcessAfter(GameBase *target);
   void clearProcessAfter();
   GameBase *getProcessAfter() const { return mProcessAfter; }
   GameConnection *getControllingClient() const { return mControllingClient; }
   bool isTickEnabled() const { return mTickEnabled; }
   F32 getLastInterpDelta() const { return mLastInterpDelta; }
   InternedString getNameTag() const { return mNameTag; }
   /// The process list of this object's side.
   ProcessList *getProcessList() const;

   // The process lists' ring (gameProcess.cpp).
   void unlinkFromProcessList() { mProcessLink.unlink(); }
   void linkBefore(GameBase *other) { mProcessLink.linkBefore(&other->mProcessLink); }
   void linkChainBefore(GameBase *other) { mProcessLink.linkChainBefore(&other->mProcessLink); }
   bool isInProcessList() const { return !mProcessLink.isAlone(); }
   ProcessLink *getProcessLink() { return &mProcessLink; }

protected:
   friend class ProcessList;

   GameBaseData *mDataBlock;
   InternedString mNameTag;
   U32 mProcessTag;
   ProcessLink mProcessLink;
   SimObjectRef<GameBase> mProcessAfter;
   GameConnection *mControllingClient;
   bool mTickEnabled;
   F32 mLastInterpDelta;
};
