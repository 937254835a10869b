// SimDataBlock: the base of every datablock, a shared, read-mostly parameter
// object that script declares once and many game objects refer to; the
// server sends each one to every client.
//
// Datablocks take ids 3 to 1026 (assignId, called by the interpreter before
// fields are set and the object is registered), enter the group named
// "DataBlockGroup" in order of registration, and carry a modification key
// from a global counter. "deleteDataBlocks" empties the group from its end
// and starts ids and keys again from 3 and 0, so a client that receives a new
// set of datablocks rebuilds the server's ids.
#pragma once
#include "console/simSet.h"

class BitStream;

class SimDataBlock : public SimObject
{
   DeclareConsoleClass(SimDataBlock, SimObject);

public:
   SimDataBlock();

   static void declareFields() { Parent::declareFields(); }

   // The network state; empty in the base.
   virtual void packData(BitStream *stream);
   virtual void unpackData(BitStream *stream);
   // Resolves what the datablock refers to before first use; a failure writes
   // a reason into the error text (errorSize bytes) and returns false.
   virtual bool preload(bool server, char *errorText, U32 errorSize);

   bool onAdd() override;
   void onStaticModified(const char *slotName) override;

   // A new datablock takes the next datablock id unless its id already lies
   // within 3 to 1026.
   void assignId();

   U32 getModifiedKey() const { return mModifiedKey; }

   // Ids 3 to 1026 are the datablock ids every client knows.
   static bool isDataBlockId(SimObjectId id);
   // A datablock id as the network sends it: id - 3 in 10 bits.
   static void writeId(BitStream *stream, SimObjectId id);
   static SimObjectId readId(BitStream *stream);

   static U32 getKeyCounter();
   static SimObjectId getNextDataBlockId();
   // Deletes every datablock from the last to the first, then restarts ids
   // and keys.
   static void deleteAll();

private:
   U32 mModifiedKey;
};

// The class of the one group "DataBlockGroup"; to script it is a SimGroup.
class SimDataBlockGroup : public SimGroup
{
};
