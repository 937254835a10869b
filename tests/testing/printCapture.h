// Test helper: collects every line printed to the console while it lives.
#pragma once
#include "console/console.h"

#include <string>
#include <vector>

// Records console lines through one static consumer, which passes each line to the capture held in
// the static active pointer. Captures nest like a stack: a newer one takes over the lines until it
// is destroyed, so they must be destroyed in reverse order of creation.
class PrintCapture
{
public:
   struct Line
   {
      S32 level;
      std::string text;
   };

   PrintCapture()
   {
      previous = active;
      active = this;
      // Only the outermost capture registers the consumer, and the same one removes it; otherwise
      // nested captures would record each line twice.
      if (!previous)
         Con::addConsumer(consume);
   }

   ~PrintCapture()
   {
      active = previous;
      if (!previous)
         Con::removeConsumer(consume);
   }

   bool has(const std::string &text) const
   {
      for (const Line &line : lines)
         if (line.text.find(text) != std::string::npos)
            return true;
      return false;
   }

   bool hasError(const std::string &text) const
   {
      for (const Line &line : lines)
         if (line.level == ConsoleLogEntry::Error && line.text.find(text) != std::string::npos)
            return true;
      return false;
   }

   size_t errorCount() const
   {
      size_t count = 0;
      for (const Line &line : lines)
         count += line.level == ConsoleLogEntry::Error;
      return count;
   }

   /// Every line, each ended by a newline (for failure messages).
   std::string text() const
   {
      std::string all;
      for (const Line &line : lines)
         all += line.text + "\n";
      return all;
   }

   void clear() { lines.clear(); }

   std::vector<Line> lines;

private:
   static void consume(S32 level, const char *text)
   {
      // A null text is stored as an empty line, because std::string cannot be built from null.
      if (active)
         active->lines.push_back(Line{level, text ? text : ""});
   }

   PrintCapture *previous;
   static inline PrintCapture *active = nullptr;
};
