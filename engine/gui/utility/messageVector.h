// MessageVector: a script-visible store of text lines, each with an integer
// tag, for chat and message histories. It draws nothing: views register as
// spectators and hear of every inserted and deleted line, so one vector can
// feed several views.
//
// Invariants a caller must know:
// - A new spectator hears (LineInserted, i) for every existing line, first to
//   last; an unregistering one hears (LineDeleted, i), last to first.
// - Removing the vector tells every spectator each line's deletion, then
//   VectorDeleted; after that the vector holds no spectators. A spectator
//   must unregister (or have heard VectorDeleted) before it goes away.
// - Spectators may unregister themselves (or others) from inside a callback.
// - Line texts are owned copies; the tag is any S32.
#pragma once
#include "console/simObject.h"

#include <string>
#include <vector>

class MessageVector : public SimObject
{
   DeclareConsoleClass(MessageVector, SimObject);

public:
   enum Message
   {
      LineInserted = 0,
      LineDeleted = 1,
      VectorDeleted = 2,
   };
   typedef void (*SpectatorCallback)(void *userData, Message message, U32 lineIndex);

   struct Line
   {
      std::string text;
      S32 tag;
   };

   MessageVector();
   ~MessageVector() override;
   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
   void onRemove() override;

   // position <= count (count appends); callers check the range.
   virtual void insertLine(U32 position, const char *text, S32 tag);
   // position < count.
   virtual void deleteLine(U32 position);
   void clear();

   U32 getNumLines() const { return U32(mLines.size()); }
   const Line &getLine(U32 index) const { return mLines[index]; }
   // The first line from the front with the tag, or -1.
   S32 findTag(S32 tag) const;

   void registerSpectator(SpectatorCallback callback, void *userData);
   void unregisterSpectator(void *userData);
   bool isSpectator(void *userData) const;

   // The header line (when not null), the line count, then "tag text" per
   // line with escapes expanded, each ended by CR LF; false (nothing
   // written) when the file cannot be opened for writing.
   bool dump(const char *fileName, const char *header);

private:
   struct Spectator
   {
      SpectatorCallback callback;
      void *userData;
   };

   void tell(Message message, U32 index);

   std::vector<Line> mLines;
   std::vector<Spectator> mSpectators;
};
