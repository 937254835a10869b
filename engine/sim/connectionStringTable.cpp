/*
 * Saves bandwidth by letting a connection send a short index in place of a string the peer already
 * knows. mapString gives a string a slot and queues a NetStringEvent; the peer's process stores
 * the pair through mapRemote, and the sender's onDelivered confirms the slot. Until then
 * packTaggedStringHandle keeps sending the full text. Each side thus holds two tables, its own
 * slots in entries and the peer's in remoteStrings, both counted as references in the shared
 * NetStringTable. The rest packs remote command arguments in their shortest form.
 */
#include "sim/connectionStringTable.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netStringTable.h"
#include "sim/taggedStringHandle.h"
#include "platform/platformString.h"

//------------------------------------------------------------------------------
// NetStringEvent: index (5 bits), then the string's text (Huffman, at most
// 255 characters).

class NetStringEvent : public NetEvent
{
   DeclareConsoleClass(NetStringEvent, NetEvent);

public:
   NetStringEvent(U32 eventIndex = 0, U32 eventId = 0) : index(eventIndex), string(eventId) {}
   static void declareFields() {}

   void pack(NetConnection *, BitStream *stream) override
   {
      stream->writeUInt(index, ConnectionStringTable::EntryBits);
      const char *text = string.getText();
      stream->writeText(text ? text : "");
   }
   void unpack(NetConnection *, BitStream *stream) override
   {
      index = stream->readUInt(ConnectionStringTable::EntryBits);
      // Room for the longest text, 255 characters, and its terminator.
      char text[256];
      stream->readText(text);
      // A text cut short is not turned into a string, so the handle keeps the value it had.
      if (stream->isValid())
         string = TaggedStringHandle::fromText(text);
   }
   void process(NetConnection *connection) override
   {
      const char *text = string.getText();
      Con::printNormal("Mapping string: %s to index: %d", text ? text : "", S32(index));
      if (ConnectionStringTable *strings = connection->getStringTable())
         strings->mapRemote(index, string.getId());
   }
   void onDelivered(NetConnection *connection, bool delivered) override
   {
      // A lost event leaves the slot unconfirmed, and a connection being removed is left alone.
      if (delivered && !connection->isRemoving())
         if (ConnectionStringTable *strings = connection->getStringTable())
            strings->confirm(index, string.getId());
   }

   U32 index;
   TaggedStringHandle string;
};

ImplementNetEventClass(NetStringEvent, AbstractClassRep::EventEitherWay);

//------------------------------------------------------------------------------

ConnectionStringTable::ConnectionStringTable(NetConnection *tableOwner) : owner(tableOwner)
{
   // The list is a ring closed by recency, so linking and unlinking need no null checks.
   // recency.next is the entry unused for longest, recency.previous the latest one.
   recency.previous = recency.next = &recency;
   for (U32 i = 0; i < EntryCount; i++)
   {
      // Null links tell makeMostRecent that the entry is not in the ring yet. Linking in index
      // order makes entry 0 the first to be given out.
      entries[i] = Entry{0, false, nullptr, nullptr};
      makeMostRecent(&entries[i]);
      remoteStrings[i] = 0;
   }
}

ConnectionStringTable::~ConnectionStringTable()
{
   // The shared table may already be gone, in which case there is nothing to hand the references
   // back to.
   NetStringTable *table = NetStringTable::get();
   if (!table)
      return;
   for (U32 i = 0; i < EntryCount; i++)
   {
      table->release(entries[i].id);
      table->release(remoteStrings[i]);
   }
}

void ConnectionStringTable::unlink(Entry *entry)
{
   entry->previous->next = entry->next;
   entry->next->previous = entry->previous;
}

void ConnectionStringTable::makeMostRecent(Entry *entry)
{
   if (entry->previous)
      unlink(entry);
   entry->previous = recency.previous;
   entry->next = &recency;
   recency.previous->next = entry;
   recency.previous = entry;
}

U32 ConnectionStringTable::lookupIndex(U32 id) const
{
   for (U32 i = 0; i < EntryCount; i++)
      if (id && entries[i].id == id)
         return i;
   return 0;
}

U32 ConnectionStringTable::mapString(U32 id, bool *confirmed)
{
   for (U32 i = 0; i < EntryCount; i++)
   {
      // Id 0 marks an unused slot, so it must not count as a match.
      if (id && entries[i].id == id)
      {
         makeMostRecent(&entries[i]);
         *confirmed = entries[i].receiveConfirmed;
         return i;
      }
   }
   // No slot holds the string, so the least recently used one is taken over, whatever it held
   // before.
   Entry *entry = recency.next;
   U32 index = U32(entry - entries);
   NetStringTable *table = NetStringTable::get();
   table->release(entry->id);
   entry->id = id;
   table->addRef(id);
   // The peer may still have the slot's former string, so the index cannot be sent alone until the
   // new event is known to have arrived.
   entry->receiveConfirmed = false;
   makeMostRecent(entry);
   owner->queueEvent(new NetStringEvent(index, id));
   *confirmed = false;
   return index;
}

void ConnectionStringTable::confirm(U32 index, U32 id)
{
   // The slot may have been reused while the event was under way. If slot 3 was sent for id 7 and
   // now holds id 9, the late notice for 7 must not confirm 9.
   if (index < EntryCount && entries[index].id == id)
      entries[index].receiveConfirmed = true;
}

void ConnectionStringTable::mapRemote(U32 index, U32 id)
{
   if (index >= EntryCount)
      return;
   NetStringTable *table = NetStringTable::get();
   // The new reference is taken before the old one is released, because both may be the same id,
   // whose last reference could otherwise be dropped.
   table->addRef(id);
   table->release(remoteStrings[index]);
   remoteStrings[index] = id;
}

//------------------------------------------------------------------------------
// The string half of a connection.

void NetConnection::setTranslatesStrings(bool translates)
{
   // Turning translation on twice keeps the existing table along with its confirmed slots.
   if (translates && !mStringTable)
      mStringTable = new ConnectionStringTable(this);
   else if (!translates)
   {
      delete mStringTable;
      mStringTable = nullptr;
   }
}

namespace
{
   /// True for the exact decimal form of an integer: no leading zeros, no
   /// plus sign, fits 31 bits of magnitude.
   bool isPlainInteger(const char *text, bool *negative, U32 *magnitude)
   {
      const char *p = text;
      *negative = *p == '-';
      if (*negative)
         p++;
      // Forms that would not come back unchanged are refused: "007" would return as "7" and "-0"
      // as "0". A lone "0" passes; an empty text or a lone minus does not.
      if (!*p || (*p == '0' && p[1]) || (*negative && *p == '0'))
         return false;
      U64 value = 0;
      for (; *p; p++)
      {
         if (*p < '0' || *p > '9')
            return false;
         value = value * 10 + U64(*p - '0');
         // Checking after each digit keeps value small enough that even a very long run of digits
         // cannot overflow the 64 bits.
         if (value > 0x7FFFFFFFu)
            return false;
      }
      *magnitude = U32(value);
      return true;
   }
}

void NetConnection::validateSendString(const char *text)
{
   U32 id = NetStringTable::tagId(text);
   // Only a tag whose string exists gets a slot. The confirmed flag is not needed here; the call
   // is made for the slot and the event it may queue.
   if (id && mStringTable && NetStringTable::get() && NetStringTable::get()->getText(id))
   {
      bool confirmed;
      mStringTable->mapString(id, &confirmed);
   }
}

// Remote command argument, in bit order:
//   2 bits   kind: 0 empty, 1 text, 2 tagged string, 3 integer
//   kind 1:  Huffman text (at most 255 characters)
//   kind 2:  5 bits, the string's index in the connection's table
//   kind 3:  1 bit negative; then 1 bit 1 and 7 bits, or 0 1 and 15 bits, or
//            0 0 and 31 bits: the magnitude
void NetConnection::packString(BitStream &stream, const char *text)
{
   if (!text[0])
   {
      stream.writeUInt(0, 2);
      return;
   }
   if (text[0] == 1)
   {
      stream.writeUInt(2, 2);
      stream.writeUInt(NetStringTable::tagId(text) & 31, 5);
      return;
   }
   bool negative;
   U32 magnitude;
   if (isPlainInteger(text, &negative, &magnitude))
   {
      stream.writeUInt(3, 2);
      stream.writeBit(negative);
      // writeBit returns the bit it wrote, so each test is both sent and acted on. 300 fails the
      // first and passes the second, taking 2 + 1 + 2 + 15 = 20 bits with kind and sign.
      if (stream.writeBit(magnitude < 128))
         stream.writeUInt(magnitude, 7);
      else if (stream.writeBit(magnitude < 32768))
         stream.writeUInt(magnitude, 15);
      else
         stream.writeUInt(magnitude, 31);
      return;
   }
   stream.writeUInt(1, 2);
   stream.writeText(text);
}

void NetConnection::unpackString(BitStream &stream, char buffer[256])
{
   // Set first so that kind 0 yields an empty string.
   buffer[0] = 0;
   switch (stream.readUInt(2))
   {
   case 1:
      stream.readText(buffer);
      break;
   case 2:
      strFormat(buffer, 256, "%c%u", 1, stream.readUInt(5));
      break;
   case 3:
   {
      bool negative = stream.readBit();
      U32 magnitude;
      if (stream.readBit())
         magnitude = stream.readUInt(7);
      else if (stream.readBit())
         magnitude = stream.readUInt(15);
      else
         magnitude = stream.readUInt(31);
      strFormat(buffer, 256, negative ? "-%u" : "%u", magnitude);
      break;
   }
   default:
      break;
   }
}

// Tagged string handle: 1 bit (a string follows); then 1 bit (the peer has
// confirmed its mapping) and the 5-bit index, or 0 and the text. Without a
// string table the text always goes.
void NetConnection::packTaggedStringHandle(BitStream &stream, const TaggedStringHandle &string)
{
   const char *text = string.getText();
   if (!stream.writeBit(text != nullptr))
      return;
   // Stays false without a string table, which sends the text below.
   bool confirmed = false;
   U32 index = mStringTable ? mStringTable->mapString(string.getId(), &confirmed) : 0;
   if (stream.writeBit(confirmed))
      stream.writeUInt(index, ConnectionStringTable::EntryBits);
   else
      stream.writeText(text);
}

TaggedStringHandle NetConnection::unpackTaggedStringHandle(BitStream &stream)
{
   if (!stream.readBit())
      return TaggedStringHandle();
   if (stream.readBit())
   {
      U32 index = stream.readUInt(ConnectionStringTable::EntryBits);
      // An index means nothing without a table to look it up in, so the packet is marked as bad.
      if (!mStringTable)
      {
         setPacketError("Invalid packet.");
         return TaggedStringHandle();
      }
      return TaggedStringHandle(mStringTable->getRemote(index));
   }
   char text[256];
   stream.readText(text);
   if (!stream.isValid())
      return TaggedStringHandle();
   return TaggedStringHandle::fromText(text);
}
