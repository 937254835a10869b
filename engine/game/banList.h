// The server's ban list: which players may not join, and until when.
//
// One process-wide list (BanList::get) of entries in the order added, each a
// player's unique id, the address the player came from and the end of the
// ban in seconds since 1970 (0 = forever). Script reaches it through the
// functions of the "BanList" namespace, whatever object they are called on.
//
// Invariants a caller must know:
// - A ban matches the id alone; the address is kept for the export and for
//   people reading it. A server must pass an id it trusts.
// - An address is at most MaxAddressLength characters; one beginning with
//   "ip:" (any case) keeps "*" for its port, so the ban covers every port.
// - Expired entries stay until isBanned walks past them.
// - The export is a script of addAbsolute calls whose addresses are written
//   with the script's string escapes: executing it restores the same entries
//   and runs nothing else.
#pragma once
#include "console/simObject.h"
#include "core/tVector.h"

class Stream;

class BanList : public SimObject
{
   DeclareConsoleClass(BanList, SimObject);

public:
   enum
   {
      MaxAddressLength = 127,
      /// bannedUntil of a ban that never ends.
      Forever = 0,
   };

   struct BanInfo
   {
      S32 uniqueId;
      char transportAddress[MaxAddressLength + 1];
      S32 bannedUntil;
   };

   /// The one list; it exists before start-up and is never registered.
   static BanList *get();

   /// Bans id until the given time (seconds since 1970, Forever for always).
   /// A time before now adds nothing; an id already listed only gets the
   /// new end.
   void addAbsolute(S32 uniqueId, const char *transportAddress, S32 bannedUntil, S32 now);
   /// Bans id for length seconds from now; -1 bans forever. An end past the
   /// largest time is the largest time.
   void add(S32 uniqueId, const char *transportAddress, S32 length, S32 now);
   /// The end of a ban of length seconds that begins now.
   static S32 endOfBan(S32 now, S32 length);
   /// Removes the first entry with the id.
   void removeBan(S32 uniqueId);
   /// Whether an unexpired entry has the id; removes the expired entries it
   /// passes on the way.
   bool isBanned(S32 uniqueId, S32 now);

   /// Writes the list as script to the stream (one addAbsolute call a line).
   void writeScript(Stream &stream) const;
   /// Writes the list as script to a file named as a script path; false,
   /// with a console error naming the file, when it cannot be written.
   bool exportFile(const char *fileName) const;

   const Vector<BanInfo> &getEntries() const { return mList; }
   void clear() { mList.clear(); }

   /// Seconds since 1970 as the list keeps them.
   static S32 now();

private:
   S32 findEntry(S32 uniqueId) const;

   Vector<BanInfo> mList;
};
