// NetObject: the base of objects that the server replicates to clients.
//
// What stands so far is what placed objects need of it: the net flags (a
// ghost on a client, scope always, ghostable), the dirty state bits that
// the next update to every client that sees the object will send, and the
// default update packing, which writes nothing. The ghosting itself comes
// with the connections.
#pragma once
#include "console/simObject.h"

class BitStream;
class NetConnection;

class NetObject : public SimObject
{
   DeclareConsoleClass(NetObject, SimObject);

public:
   enum NetFlags
   {
      IsGhost = 0x2,
      ScopeAlways = 0x40,
      Ghostable = 0x100,
   };

   NetObject();

   bool onAdd() override;
   void onRemove() override;

   // Marks state bits for the next update to every client that sees the
   // object.
   void markDirty(U32 mask) { mDirtyMaskBits |= mask; }
   U32 getDirtyMask() const { return mDirtyMaskBits; }
   void clearDirtyMask() { mDirtyMaskBits = 0; }

   void setScopeAlways();
   void clearScopeAlways();

   // Writes the state bits in mask; the base writes nothing and returns 0.
   virtual U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream);

   bool isGhost() const { return (mNetFlags & IsGhost) != 0; }
   bool isServerObject() const { return !isGhost(); }
   bool isClientObject() const { return isGhost(); }
   bool isScopeAlways() const { return (mNetFlags & ScopeAlways) != 0; }
   bool isGhostable() const { return (mNetFlags & Ghostable) != 0; }
   U32 getNetFlags() const { return mNetFlags; }

protected:
   U32 mNetFlags;
   U32 mDirtyMaskBits;
};
