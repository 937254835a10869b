// The journal: a file of platform events and outside results that reproduces
// a run of the program.
//
// While recording, every posted event is written as its record (eventCodec)
// and the file is flushed; other code records the results of outside calls
// (socket handles, random seeds, files read by "exec") between the events
// through write/writeBytes at the moment the call happens. Playback reads the
// same sequence back in the same order, because the program runs the same
// code on the same events.
//
// File format, no header: the records in the order they were written; an
// event record is its little-endian header (u16 type, u16 size) followed by
// size - 4 bytes of fields; a result is 4 bytes (u32, little-endian) or the
// raw bytes the caller wrote.
//
// Every read during playback is checked against what is left in the file: a
// record that is cut short, has an unknown type or a size wrong for its type,
// or a result that the file does not hold, breaks the journal. The next
// playback step then ends playback with a console error.
#pragma once
#include "platform/event.h"
#include "platform/types.h"

class Stream;

namespace Journal
{
   enum Mode : U32
   {
      Off = 0,
      Recording = 1,
      Playing = 2,
   };

   enum ReadResult
   {
      RecordRead,     ///< one whole, valid event record was read
      EndOfJournal,   ///< the file ends cleanly before the next record
      BrokenJournal,  ///< the record (or an earlier result) is short or corrupt
   };

   Mode getMode();

   /// Mode becomes Recording, then the file is created or truncated; false
   /// when it cannot be opened (the mode has still changed).
   bool startRecording(const char *fileName);
   /// Mode becomes Playing, then the file is opened for reading; false when it
   /// cannot be opened (the first playback step then finds the end).
   bool startPlayback(const char *fileName);
   /// Mode becomes Off and the file is closed.
   void stop();

   /// While recording: the event's record, flushed at once.
   void writeEvent(const GameEvent &event);
   /// During playback: the next event record into event (room for
   /// EventCodec::MaxRecordBytes). BrokenJournal also reports why through
   /// getError.
   ReadResult readEvent(GameEvent *event);
   /// Whether the file position is at its end (the last record was read).
   bool atEnd();
   /// A description of why the journal broke, or null.
   const char *getError();

   /// Results of outside calls.
   void write(U32 value);
   bool read(U32 *value);
   void writeBytes(U32 count, const void *bytes);
   bool readBytes(U32 count, void *bytes);

   /// The journal file itself, for callers that write strings and flags.
   Stream *getStream();
}
