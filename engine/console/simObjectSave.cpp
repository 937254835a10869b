// SimObject::save: an object written as script into a file, between the
// object-write markers, keeping the file's other lines.
//
//    ...lines before the block...          kept
//    //--- OBJECT WRITE BEGIN ---
//    new Class(Name) { ... };              replaced
//    //--- OBJECT WRITE END ---
//    ...lines after the block...           kept
//
// The new file is written beside the old one and moved over it only when
// every line was written, so a failed save leaves the old file whole.
//
// A file without the begin marker keeps all its lines and gets the block
// appended. A file with a begin marker but no end marker keeps the lines
// after the begin marker too: they follow the new block.
#include "console/simObject.h"

#include "console/console.h"
#include "core/fileReplacement.h"
#include "core/resManager.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   const char *const BeginMarker = "//--- OBJECT WRITE BEGIN ---";
   const char *const EndMarker = "//--- OBJECT WRITE END ---";

   // The lines of a whole file; a line ends at CR LF, a lone CR or a lone LF.
   class FileLines
   {
   public:
      // The file is found as every resource is: on disk or in an archive.
      explicit FileLines(const char *fileName) : mText(nullptr)
      {
         Stream *stream = ResourceManager ? ResourceManager->openStream(fileName) : nullptr;
         if (!stream)
            return;
         U32 size = stream->getSize();
         mText = static_cast<char *>(memoryAlloc(size + 1, true));
         U32 length = 0;
         if (size && stream->readBytes(size, mText))
            length = size;
         mText[length] = '\0';
         ResourceManager->closeStream(stream);
         split(length);
      }
      ~FileLines() { memoryFree(mText); }

      U32 size() const { return mLines.size(); }
      const char *operator[](U32 index) const { return mLines[index]; }

      // Index of the first line from start equal to text, or size().
      U32 find(const char *text, U32 start) const
      {
         for (U32 i = start; i < mLines.size(); i++)
         {
            if (strCompare(mLines[i], text) == 0)
               return i;
         }
         return mLines.size();
      }

   private:
      void split(U32 length)
      {
         U32 position = 0;
         while (position < length)
         {
            mLines.pushBack(mText + position);
            while (position < length && mText[position] != '\r' && mText[position] != '\n')
               position++;
            if (position >= length)
               break;
            bool crLf = mText[position] == '\r' && position + 1 < length && mText[position + 1] == '\n';
            mText[position] = '\0';
            position += crLf ? 2 : 1;
         }
      }

      char *mText;
      Vector<const char *> mLines;
   };

   void writeLine(Stream &stream, const char *text)
   {
      stream.writeBytes(U32(strLength(text)), text);
      stream.writeBytes(2, "\r\n");
   }

   // The file name up to and including its first (or last) '/'.
   void setRootVariable(const char *variable, const char *fileName, bool lastSlash)
   {
      const char *slash = lastSlash ? strFindLastChar(fileName, '/') : strFindChar(fileName, '/');
      if (!slash)
      {
         Con::setVariableString(variable, "");
         return;
      }
      Vector<char> root;
      root.resize(U32(slash - fileName) + 2);
      memCopy(root.address(), fileName, dsize_t(slash - fileName) + 1);
      root[root.size() - 1] = '\0';
      Con::setVariableString(variable, root.address());
   }
}

bool SimObject::save(const char *fileName, bool selectedOnly)
{
   if (!fileName || !*fileName)
      return false;
   FileLines oldLines(fileName);

   // The resource manager's rule refuses paths outside the working
   // directory. The new file replaces the old one only once it is whole.
   FileReplacement replacement;
   if (!ResourceManager || !replacement.open(fileName))
      return false;
   Stream &stream = replacement.stream();

   setRootVariable("$DocRoot", fileName, true);
   setRootVariable("$ModRoot", fileName, false);

   U32 begin = oldLines.find(BeginMarker, 0);
   for (U32 i = 0; i < begin; i++)
      writeLine(stream, oldLines[i]);

   writeLine(stream, BeginMarker);
   write(stream, 0, selectedOnly ? SelectedOnly : 0);
   writeLine(stream, EndMarker);

   U32 rest = oldLines.size();
   if (begin < oldLines.size())
   {
      U32 end = oldLines.find(EndMarker, begin + 1);
      rest = end < oldLines.size() ? end + 1 : begin + 1;
   }
   for (U32 i = rest; i < oldLines.size(); i++)
      writeLine(stream, oldLines[i]);

   Con::setVariableString("$DocRoot", "");
   Con::setVariableString("$ModRoot", "");
   if (!replacement.commit())
   {
      Con::printError("SimObject::save - could not write %s; the old file is kept.", fileName);
      return false;
   }
   return true;
}
