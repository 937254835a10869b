// TSShapeConstructor: a datablock that adds the sequences of sequence files
// to a shape file. Its preload, on the server and on every client that
// receives it, loads the base shape and imports each listed file into it,
// optionally renaming the file's last sequence ("file" or "file name").
// The shape resource is shared and held while the datablock lives, so
// objects that later load the same shape get it with the new sequences.
//
// Every set entry is imported, in index order, empty entries skipped, on
// either side. A shape takes a constructor's sequences once
// (TSShape::constructorApplied); a preload retried after a missing file
// imports only the entries it has not yet imported into that shape.
//
// Network form, after SimDataBlock's: the base shape as a string; the
// number of set entries in 7 bits; each set entry as a string (at most 255
// characters each). A receiver stores them from entry 0 on.
#pragma once
#include "console/simDatablock.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "ts/tsShape.h"

class TSShapeConstructor : public SimDataBlock
{
   DeclareConsoleClass(TSShapeConstructor, SimDataBlock);

public:
   enum
   {
      MaxSequences = 127,
   };

   TSShapeConstructor();
   ~TSShapeConstructor() override;
   static void declareFields();

   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   // False when the base shape does not load, a listed file is missing
   // ("Missing sequence %s for %s": the others still import) or does not
   // import ("Load sequence %s failed for %s": stops at once).
   bool preload(bool server, char *errorText, U32 errorSize) override;

   const ResourceHandle<TSShape> &getShape() const { return mShape; }

   InternedString mBaseShape;
   InternedString mSequence[MaxSequences];

private:
   ResourceHandle<TSShape> mShape;
   // The entries imported into mImportedInto.
   const TSShape *mImportedInto;
   bool mImported[MaxSequences];
};
