// Completion of a partly typed console line: the word before the cursor is
// completed from the methods of the object named before a '.', from the
// global variables for a word beginning with '$', or from the global
// functions. Pressing again with the same line steps to the next candidate.
#include "console/consoleInternal.h"
#include "console/simManager.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      MaxLine = 4096,
   };

   struct CompletionState
   {
      char lastLine[MaxLine] = "";
      S32 baseStart = 0;
      S32 baseLength = 0;
      SimObjectRef<SimObject> object;
   };

   CompletionState &completion()
   {
      static CompletionState state;
      return state;
   }

   bool isWordBreak(char c)
   {
      return c == ' ' || c == '.' || c == '(';
   }
}

S32 Con::tabComplete(char *line, S32 cursor, S32 maxResult, bool forward)
{
   if (!line || !line[0])
      return cursor;
   if (maxResult > MaxLine)
      maxResult = MaxLine;
   S32 length = S32(strLength(line));
   if (cursor > length)
      cursor = length;
   if (cursor < 0 || maxResult < 1)
      return cursor;

   CompletionState &state = completion();
   if (strCompare(line, state.lastLine) != 0)
   {
      S32 start = cursor;
      while (start > 0 && !isWordBreak(line[start - 1]))
         start--;
      state.baseStart = start;
      state.baseLength = cursor - start;
      if (start > 0 && line[start - 1] == '.')
      {
         S32 nameEnd = start - 1;
         S32 nameStart = nameEnd;
         while (nameStart > 0 && line[nameStart - 1] != ' ' && line[nameStart - 1] != '(')
            nameStart--;
         // An object name longer than any name can be names no object.
         if (nameStart == nameEnd || nameEnd - nameStart >= MaxLine)
            return cursor;
         char name[MaxLine];
         strCopyN(name, line + nameStart, U32(nameEnd - nameStart));
         name[nameEnd - nameStart] = 0;
         SimObject *object = Sim::findObject(name);
         if (!object)
            return cursor;
         state.object = object;
      }
      else
         state.object = 0;
   }
   if (state.baseStart > cursor)
      return cursor;

   line[cursor] = 0;
   const char *previous = line + state.baseStart;
   const char *candidate = 0;
   if (state.object.get())
      candidate = state.object.get()->tabCompleteMethod(previous, U32(state.baseLength), forward);
   else if (previous[0] == '$')
      candidate = gExecState.mGlobalVars.completeName(previous, U32(state.baseLength), forward);
   else
      candidate = Namespace::global()->completeName(previous, U32(state.baseLength), forward);

   if (candidate)
   {
      S32 room = maxResult - 1 - state.baseStart;
      if (room < 0)
         room = 0;
      strCopyN(line + state.baseStart, candidate, U32(room));
      line[state.baseStart + room] = 0;
      cursor = S32(strLength(line));
   }
   strCopyN(state.lastLine, line, MaxLine - 1);
   state.lastLine[MaxLine - 1] = 0;
   return cursor;
}
