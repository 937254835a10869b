/*
 * Keeps tagged text lines in order and reports changes to registered callbacks, which receive a
 * message and a line index rather than the text. Line edits go through insertLine and deleteLine,
 * which change mLines first and then use tell to reach the spectators in registration order.
 * Registering or unregistering replays the stored lines to the one spectator concerned, so a view
 * can build and dismantle its copy with the same callback that handles live changes. The console
 * methods at the end convert script arguments, check ranges and call these members.
 */
#include "gui/utility/messageVector.h"

#include "console/console.h"
#include "console/escapeSequences.h"
#include "core/fileObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementConsoleClass(MessageVector);

MessageVector::MessageVector() {}

MessageVector::~MessageVector() {}

bool MessageVector::onAdd()
{
   return Parent::onAdd();
}

void MessageVector::onRemove()
{
   // Every spectator hears the lines go, last first, and then the vector.
   // A callback may unregister others, so the list is walked by index.
   for (size_t s = 0; s < mSpectators.size(); s++)
   {
      // A copy, because a callback that changes mSpectators can move or destroy the element in
      // use. The lines themselves stay in mLines during this pass, so a callback can still read
      // line i while it hears of the deletion.
      Spectator spectator = mSpectators[s];
      for (U32 i = getNumLines(); i-- > 0;)
         spectator.callback(spectator.userData, LineDeleted, i);
   }
   // The list is emptied before the final message, so isSpectator already answers false inside
   // these callbacks, and changes they make to mSpectators cannot disturb the loop over the local
   // list.
   std::vector<Spectator> spectators;
   spectators.swap(mSpectators);
   for (const Spectator &spectator : spectators)
      spectator.callback(spectator.userData, VectorDeleted, 0);
   Parent::onRemove();
}

void MessageVector::tell(Message message, U32 index)
{
   // Indexing with a freshly read size keeps the loop in bounds when a callback shortens or
   // extends the list.
   for (size_t s = 0; s < mSpectators.size(); s++)
      mSpectators[s].callback(mSpectators[s].userData, message, index);
}

void MessageVector::insertLine(U32 position, const char *text, S32 tag)
{
   // With 3 lines, position 3 appends and position 4 is ignored silently.
   if (position > getNumLines())
      return;
   // The line is in place before tell runs, so a callback can fetch it with getLine(position).
   // Null text is stored as an empty string.
   mLines.insert(mLines.begin() + position, Line{text ? text : "", tag});
   tell(LineInserted, position);
}

void MessageVector::deleteLine(U32 position)
{
   if (position >= getNumLines())
      return;
   mLines.erase(mLines.begin() + position);
   tell(LineDeleted, position);
}

void MessageVector::clear()
{
   // Going through deleteLine lets spectators hear of every line, and an override of that virtual
   // method takes part too. Three lines are reported as 2, 1, 0; working from the back means no
   // remaining line changes its index.
   while (getNumLines() > 0)
      deleteLine(getNumLines() - 1);
}

S32 MessageVector::findTag(S32 tag) const
{
   for (size_t i = 0; i < mLines.size(); i++)
      if (mLines[i].tag == tag)
         return S32(i);
   return -1;
}

// The userData pointer alone identifies a spectator; the callback is not compared.
bool MessageVector::isSpectator(void *userData) const
{
   for (const Spectator &spectator : mSpectators)
      if (spectator.userData == userData)
         return true;
   return false;
}

void MessageVector::registerSpectator(SpectatorCallback callback, void *userData)
{
   // A second registration with the same userData is ignored, even with a different callback, and
   // gets no replay.
   if (!callback || isSpectator(userData))
      return;
   // The entry is added before the replay, so isSpectator is already true when the callback first
   // runs.
   mSpectators.push_back(Spectator{callback, userData});
   for (U32 i = 0; i < getNumLines(); i++)
      callback(userData, LineInserted, i);
}

void MessageVector::unregisterSpectator(void *userData)
{
   for (size_t s = 0; s < mSpectators.size(); s++)
   {
      if (mSpectators[s].userData != userData)
         continue;
      // Copied so that the replay below does not depend on the list element, which a callback may
      // move or erase.
      Spectator spectator = mSpectators[s];
      for (U32 i = getNumLines(); i-- > 0;)
         spectator.callback(userData, LineDeleted, i);
      // The callback may have changed the list; remove by identity.
      for (size_t k = 0; k < mSpectators.size(); k++)
         if (mSpectators[k].userData == userData)
         {
            mSpectators.erase(mSpectators.begin() + k);
            break;
         }
      return;
   }
   Con::printError("MessageVector::unregisterSpectator: tried to unregister a spectator that isn't subscribed!");
}

// Dump file, text lines each ended by CR LF:
//    [header]          only when one is given
//    count             the number of lines, decimal
//    tag text          per line: tag in decimal, one space, the text with
//                      escapes expanded (\t \n \r \" \' \\ \cN \cr ...)
bool MessageVector::dump(const char *fileName, const char *header)
{
   const char *name = getName();
   Con::printNormal("Dumping message vector %s to %s...", name ? name : "", fileName);
   FileObject file;
   if (!file.openForWrite(fileName, false))
      return false;
   if (header)
      file.writeLine(header);
   // The largest U32, 4294967295, takes 10 digits and a terminator, so 16 bytes are enough.
   char count[16];
   snprintf(count, sizeof(count), "%u", getNumLines());
   file.writeLine(count);
   std::string buffer;
   for (const Line &line : mLines)
   {
      std::string out = std::to_string(line.tag) + " ";
      // Reserves four output characters per stored byte plus the terminator: a 10-byte text gets
      // 41. An empty text still gets one byte, which keeps &buffer[0] usable.
      buffer.resize(line.text.size() * 4 + 1);
      Con::expandEscapeSequences(&buffer[0], line.text.c_str(), U32(buffer.size()));
      // Appending through c_str stops at the terminator and leaves out the unused tail of the
      // buffer.
      out += buffer.c_str();
      file.writeLine(out.c_str());
   }
   file.close();
   return true;
}

ConsoleMethod(MessageVector, clear, void, 2, 2, "Clear the message vector.")
{
   object->clear();
}

// The tag is required here although the usage text shows a default; a call
// without it is accepted too, with tag 0.
ConsoleMethod(MessageVector, pushBackLine, void, 3, 4, "(string msg, int tag=0)Push a line onto the back of the list.")
{
   object->insertLine(object->getNumLines(), argv[2], argc > 3 ? atoi(argv[3]) : 0);
}

ConsoleMethod(MessageVector, popBackLine, bool, 2, 2, "()Pop a line from the back of the list; destroys the line.")
{
   // Tested first because the count is unsigned: 0 - 1 would wrap to 4294967295. The test also
   // lets the script see false and an error, where deleteLine would return silently.
   if (object->getNumLines() == 0)
   {
      Con::printErrorOfType(ConsoleLogEntry::General, "MessageVector::popBackLine(): underflow");
      return false;
   }
   object->deleteLine(object->getNumLines() - 1);
   return true;
}

ConsoleMethod(MessageVector, pushFrontLine, void, 3, 4, "(string msg, int tag=0)Push a line onto the front of the vector.")
{
   object->insertLine(0, argv[2], argc > 3 ? atoi(argv[3]) : 0);
}

ConsoleMethod(MessageVector, popFrontLine, bool, 2, 2, "Pop a line from the front of the vector, destroying the line.")
{
   if (object->getNumLines() == 0)
   {
      Con::printErrorOfType(ConsoleLogEntry::General, "MessageVector::popFrontLine(): underflow");
      return false;
   }
   object->deleteLine(0);
   return true;
}

ConsoleMethod(MessageVector, insertLine, bool, 4, 5,
              "(int insertPos, string msg, int tag=0)Insert a new line into the vector at the specified position.")
{
   // A negative argument needs no test of its own: -1 becomes 4294967295 and fails the range
   // check.
   U32 position = U32(atoi(argv[2]));
   if (position > object->getNumLines())
      return false;
   object->insertLine(position, argv[3], argc > 4 ? atoi(argv[4]) : 0);
   return true;
}

ConsoleMethod(MessageVector, deleteLine, bool, 3, 3, "(int deletePos)Delete the line at the specified position.")
{
   U32 position = U32(atoi(argv[2]));
   if (position >= object->getNumLines())
      return false;
   object->deleteLine(position);
   return true;
}

ConsoleMethod(MessageVector, dump, bool, 3, 4,
              "(string filename, string header=NULL)Dump the message vector to a file, optionally prefixing a header.")
{
   // Only an omitted argument suppresses the header; an empty string is passed on and written as a
   // line.
   return object->dump(argv[2], argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(MessageVector, getNumLines, S32, 2, 2, "Get the number of lines in the vector.")
{
   return S32(object->getNumLines());
}

ConsoleMethod(MessageVector, getLineTextByTag, const char *, 3, 3,
              "(int tag)Scan through the lines in the vector, returning the first line that has a matching tag.")
{
   S32 index = object->findTag(atoi(argv[2]));
   // An absent tag and a matching line with empty text both give an empty string;
   // getLineIndexByTag tells them apart.
   if (index < 0)
      return "";
   const std::string &text = object->getLine(U32(index)).text;
   // The script gets a copy, so the result does not point into a line that a later deletion would
   // destroy. The extra byte holds the terminator.
   char *buffer = Con::allocReturnBuffer(U32(text.size() + 1));
   memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

ConsoleMethod(MessageVector, getLineIndexByTag, S32, 3, 3,
              "(int tag)Scan through the vector, returning the line number of the first line that matches the "
              "specified tag; else returns -1 if no match was found.")
{
   return object->findTag(atoi(argv[2]));
}

ConsoleMethod(MessageVector, getLineText, const char *, 3, 3, "(int line)Get the text at a specified line.")
{
   U32 line = U32(atoi(argv[2]));
   if (line >= object->getNumLines())
   {
      Con::printErrorOfType(ConsoleLogEntry::General, "MessageVector::getLineText(con): out of bounds line");
      return "";
   }
   const std::string &text = object->getLine(line).text;
   char *buffer = Con::allocReturnBuffer(U32(text.size() + 1));
   memcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

ConsoleMethod(MessageVector, getLineTag, S32, 3, 3, "(int line)Get the tag of a specified line.")
{
   U32 line = U32(atoi(argv[2]));
   if (line >= object->getNumLines())
   {
      Con::printErrorOfType(ConsoleLogEntry::General, "MessageVector::getLineTag(con): out of bounds line");
      // Zero is also a valid tag, so the value alone does not show that the line was out of range.
      return 0;
   }
   return object->getLine(line).tag;
}
