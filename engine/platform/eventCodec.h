// Journal records of platform events: each event is written as its record
// layout (see event.h), field by field in little-endian order with padding
// written as 0, so a journal means the same on every build and machine.
//
// Reading checks every record before it is used: the type must be one of the
// event types and the size must be that type's size (or within its range for
// the variable-length records, whose console text must end in its 0).
#pragma once
#include "platform/event.h"

namespace EventCodec
{
   static const U32 HeaderBytes = 4;
   /// The largest record of any type (a full packet).
   static const U32 MaxRecordBytes = 1520;

   /// Whether a record header names a known type with a size valid for it.
   bool isValidHeader(U16 type, U16 size);

   /// Writes the event's record (event.size bytes) into out; false, writing
   /// nothing, when the event itself is not a valid record.
   bool encode(const GameEvent &event, U8 *out);

   /// Reads a whole record of bytes bytes into event, which must have room
   /// for MaxRecordBytes; false when the record is not valid.
   bool decode(const U8 *record, U32 bytes, GameEvent *event);

   /// Reads the little-endian header of a record.
   void decodeHeader(const U8 *record, U16 &type, U16 &size);
}
