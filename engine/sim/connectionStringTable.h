// ConnectionStringTable: a connection's 32-entry cache of tagged strings,
// each entry's index agreed with the peer, so that a string sent often
// travels as 5 bits once the peer has confirmed its mapping.
//
// Entries are reused least recently used first; a new mapping queues a
// NetStringEvent that tells the peer which string an index now means. The
// receiving half keeps the peer's mappings in remoteStrings. Every string
// an entry or remoteStrings holds keeps one engine reference in the global
// table, released when it is replaced or the table goes.
#pragma once
#include "platform/types.h"

class NetConnection;

class ConnectionStringTable
{
public:
   enum
   {
      EntryCount = 32,
      EntryBits = 5,
   };

   explicit ConnectionStringTable(NetConnection *owner);
   ~ConnectionStringTable();

   /// The index of the string (a global id), mapped now when it has none.
   U32 mapString(U32 id, bool *confirmed);
   /// The index of the entry holding the string, 0 when none.
   U32 lookupIndex(U32 id) const;
   /// The peer's mapping arrived at it.
   void confirm(U32 index, U32 id);
   void mapRemote(U32 index, U32 id);
   U32 getRemote(U32 index) const { return index < EntryCount ? remoteStrings[index] : 0; }

private:
   struct Entry
   {
      U32 id;
      bool receiveConfirmed;
      Entry *previous;
      Entry *next;
   };

   void unlink(Entry *entry);
   void makeMostRecent(Entry *entry);

   NetConnection *owner;
   Entry entries[EntryCount];
   Entry recency;   ///< sentinel: recency.next is the least recent
   U32 remoteStrings[EntryCount];
};
