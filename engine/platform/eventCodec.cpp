/*
 * Converts event records between their layout in memory and little-endian journal bytes, driven by
 * one table of layouts indexed by event type. Both directions check type and size against that
 * table first, then walk the type's field runs and copy a variable-length tail as raw bytes.
 * Encoding loads each number in the machine's byte order and stores it little-endian; decoding
 * does the reverse at the same offsets.
 */
#include "platform/eventCodec.h"
#include "platform/platformMemory.h"

#include <cstddef>

namespace
{
   /// A run of count little-endian numbers of width bytes at offset in the record.
   struct Field
   {
      U16 offset;
      U8 width;
      U8 count;
   };

   struct RecordLayout
   {
      U16 minSize;
      U16 maxSize;
      const Field *fields;   ///< ends with a zero width
      U16 tailOffset;        ///< raw bytes from here to the record's end (0: none)
   };

   // Offsets count from the record start, header included. The run {12, 2, 4} covers the 16-bit
   // numbers at 12, 14, 16 and 18.
   const Field InputFields[] = {{4, 4, 1}, {8, 4, 1}, {12, 2, 4}, {20, 1, 2}, {0, 0, 0}};
   const Field MouseMoveFields[] = {{4, 4, 2}, {12, 1, 1}, {0, 0, 0}};
   // The address is split into a 4-byte number, ten single bytes and a 2-byte number, so its bytes
   // keep their order while its numbers are converted.
   const Field PacketFields[] = {{4, 4, 1}, {8, 1, 10}, {18, 2, 1}, {0, 0, 0}};
   const Field TimeFields[] = {{4, 4, 1}, {0, 0, 0}};
   const Field NoFields[] = {{0, 0, 0}};
   const Field ConnectedReceiveFields[] = {{4, 4, 1}, {0, 0, 0}};
   const Field ConnectedAcceptFields[] = {{4, 4, 3}, {16, 1, 10}, {26, 2, 1}, {0, 0, 0}};
   const Field ConnectedNotifyFields[] = {{4, 4, 2}, {0, 0, 0}};

   // Rows must stay in EventType order, because the type is the index.
   const RecordLayout Layouts[EventTypeCount] = {
      {24, 24, InputFields, 0},
      {16, 16, MouseMoveFields, 0},
      {PacketReceiveEvent::HeaderBytes, sizeof(PacketReceiveEvent), PacketFields, PacketReceiveEvent::HeaderBytes},
      {8, 8, TimeFields, 0},
      {4, 4, NoFields, 0},
      {5, sizeof(ConsoleEvent), NoFields, 4},
      {ConnectedReceiveEvent::HeaderBytes, sizeof(ConnectedReceiveEvent), ConnectedReceiveFields,
       ConnectedReceiveEvent::HeaderBytes},
      {28, 28, ConnectedAcceptFields, 0},
      {12, 12, ConnectedNotifyFields, 0},
   };

   // Copies through a local, so p needs no alignment.
   U32 loadNative(const U8 *p, U32 width)
   {
      if (width == 4)
      {
         U32 v;
         memCopy(&v, p, 4);
         return v;
      }
      if (width == 2)
      {
         U16 v;
         memCopy(&v, p, 2);
         return v;
      }
      return *p;
   }

   void storeNative(U8 *p, U32 width, U32 value)
   {
      if (width == 4)
         memCopy(p, &value, 4);
      else if (width == 2)
      {
         U16 v = U16(value);
         memCopy(p, &v, 2);
      }
      else
         *p = U8(value);
   }

   void storeLittle(U8 *p, U32 width, U32 value)
   {
      // Lowest byte first: 0x0105 with width 2 becomes 05 01.
      for (U32 i = 0; i < width; i++)
         p[i] = U8(value >> (8 * i));
   }

   U32 loadLittle(const U8 *p, U32 width)
   {
      U32 value = 0;
      for (U32 i = 0; i < width; i++)
         value |= U32(p[i]) << (8 * i);
      return value;
   }
}

bool EventCodec::isValidHeader(U16 type, U16 size)
{
   // Must come before the table lookup, which an unknown type would index past its end.
   if (type >= EventTypeCount)
      return false;
   const RecordLayout &layout = Layouts[type];
   return size >= layout.minSize && size <= layout.maxSize;
}

void EventCodec::decodeHeader(const U8 *record, U16 &type, U16 &size)
{
   type = U16(loadLittle(record, 2));
   size = U16(loadLittle(record + 2, 2));
}

bool EventCodec::encode(const GameEvent &event, U8 *out)
{
   if (!isValidHeader(event.type, event.size))
      return false;
   const RecordLayout &layout = Layouts[event.type];
   const U8 *in = reinterpret_cast<const U8 *>(&event);

   // Clears bytes no field run covers, such as 22 and 23 of an input record; the loop below never
   // writes them.
   memSet(out, 0, event.size);
   storeLittle(out, 2, event.type);
   storeLittle(out + 2, 2, event.size);
   for (const Field *f = layout.fields; f->width; f++)
      for (U32 i = 0; i < f->count; i++)
      {
         U32 at = f->offset + i * f->width;
         storeLittle(out + at, f->width, loadNative(in + at, f->width));
      }
   if (layout.tailOffset)
      memCopy(out + layout.tailOffset, in + layout.tailOffset, event.size - layout.tailOffset);
   // decode refuses a console record whose last byte is not 0, so the terminator is forced here
   // whatever the event held.
   if (event.type == ConsoleEventType)
      out[event.size - 1] = 0;
   return true;
}

bool EventCodec::decode(const U8 *record, U32 bytes, GameEvent *event)
{
   if (bytes < HeaderBytes)
      return false;
   U16 type, size;
   decodeHeader(record, type, size);
   // Once size equals bytes and fits the type, the reads below stay inside the record, including
   // record[size - 1].
   if (size != bytes || !isValidHeader(type, size))
      return false;
   if (type == ConsoleEventType && record[size - 1] != 0)
      return false;

   const RecordLayout &layout = Layouts[type];
   U8 *out = reinterpret_cast<U8 *>(event);
   // Only size bytes are cleared and filled; the rest of the caller's buffer keeps its old
   // contents.
   memSet(out, 0, size);
   event->type = type;
   event->size = size;
   for (const Field *f = layout.fields; f->width; f++)
      for (U32 i = 0; i < f->count; i++)
      {
         U32 at = f->offset + i * f->width;
         storeNative(out + at, f->width, loadLittle(record + at, f->width));
      }
   if (layout.tailOffset)
      memCopy(out + layout.tailOffset, record + layout.tailOffset, size - layout.tailOffset);
   return true;
}
