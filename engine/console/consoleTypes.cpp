// The type mechanism and the basic console types.
#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "math/mathColor.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

ConsoleBaseType *ConsoleBaseType::smListHead = 0;
S32 ConsoleBaseType::smTypeCount = 0;
ConsoleBaseType **ConsoleBaseType::smTypeTable = 0;

ConsoleBaseType::ConsoleBaseType(S32 elementSize, S32 *idGlobal, const char *typeName)
{
   // Ids count up from 0 in construction order, so they index smTypeTable without gaps. That order
   // can change when types are added, so an id is no lasting name for a type.
   mTypeId = smTypeCount++;
   *idGlobal = mTypeId;
   mElementSize = elementSize;
   mTypeName = typeName;
   mInspectorFieldType = 0;
   mNext = smListHead;
   smListHead = this;
}

const char *ConsoleBaseType::prepData(const char *data, char *, U32)
{
   return data;
}

// Gives findType an indexed table in place of its list search. The table is a snapshot: types
// constructed later need another call before they are looked up.
void ConsoleBaseType::buildTypeTable()
{
   memoryFree(smTypeTable);
   // The extra slot stays null and keeps the request above zero bytes when no type exists. With 3
   // types there are 4 slots, and ids 0 to 2 fill the first three.
   U32 slots = U32(smTypeCount) + 1;
   smTypeTable = static_cast<ConsoleBaseType **>(memoryAlloc(slots * sizeof(ConsoleBaseType *), true));
   memSet(smTypeTable, 0, slots * sizeof(ConsoleBaseType *));
   for (ConsoleBaseType *walk = smListHead; walk; walk = walk->mNext)
      smTypeTable[walk->mTypeId] = walk;
}

ConsoleBaseType *ConsoleBaseType::findType(S32 id)
{
   // The table is indexed without a further check, so ids outside 0 to smTypeCount - 1 must be
   // turned away here.
   if (id < 0 || id >= smTypeCount)
      return 0;
   if (smTypeTable)
      return smTypeTable[id];
   for (ConsoleBaseType *walk = smListHead; walk; walk = walk->mNext)
      if (walk->mTypeId == id)
         return walk;
   return 0;
}

namespace
{
   // Numbers read one after another from one text: a number at the current
   // position, then on from one character past the next space.
   template <class T, class Parse>
   void readNumberList(Vector<T> &vector, const char *text, Parse parse)
   {
      const char *position = text;
      // For "10 20", 10 is read, the space at index 2 moves position to 3, 20 is read, and the
      // lack of another space ends the loop. After a trailing space, position is on the terminator
      // and the condition ends it.
      while (*position)
      {
         T value;
         // A word that is no number ends the list but keeps what was read: "4 x 6" gives just 4.
         // value is unset then and must not be pushed.
         if (!parse(position, value))
            break;
         vector.pushBack(value);
         const char *space = strFindChar(position, ' ');
         if (!space)
            break;
         position = space + 1;
      }
   }

   bool parseInt(const char *text, S32 &value)
   {
      // Success needs one conversion, and only the leading integer counts: "1.5" gives 1.
      return strScan(text, "%d", &value) == 1;
   }

   bool parseFloat(const char *text, F32 &value)
   {
      return strScan(text, "%g", &value) == 1;
   }

   // Writes the elements with "<format> " and removes the last space.
   template <class T, class Format>
   const char *formatList(const Vector<T> &vector, U32 bufferSize, Format format)
   {
      char *buffer = Con::allocScratchBuffer(bufferSize);
      U32 used = 0;
      buffer[0] = 0;
      for (U32 i = 0; i < vector.size() && used + 1 < bufferSize; i++)
      {
         S32 written = format(buffer + used, bufferSize - used, vector[i]);
         if (written < 0)
            break;
         used += U32(written);
         // If format reports the full length of a text it had to cut, used would pass the end. The
         // clamp ends the loop and keeps the index used - 1 below inside the buffer.
         if (used >= bufferSize)
            used = bufferSize - 1;
      }
      if (used && buffer[used - 1] == ' ')
         buffer[used - 1] = 0;
      return buffer;
   }
}

//-----------------------------------------------------------------------------
// Texts

ConsoleType(TypeString, sizeof(const char *), "string")

ConsoleGetType(TypeString)
{
   return storedText(data);
}

// The field takes the pointer that insert returns, not argv[0]. Any other number of arguments
// prints a message and leaves the field as it was.
ConsoleSetType(TypeString)
{
   if (argc == 1)
      *static_cast<const char **>(data) = StringTable->insert(argv[0]);
   else
      Con::printNormal("(TypeString) Cannot set multiple args to a single string.");
}

ConsoleType(TypeCaseString, sizeof(const char *), "caseString")

ConsoleGetType(TypeCaseString)
{
   return storedText(data);
}

ConsoleSetType(TypeCaseString)
{
   if (argc == 1)
      *static_cast<const char **>(data) = StringTable->insert(argv[0], true);
   else
      Con::printNormal("(TypeCaseString) Cannot set multiple args to a single string.");
}

//-----------------------------------------------------------------------------
// Numbers

ConsoleType(TypeS8, sizeof(U8), "char")

ConsoleGetType(TypeS8)
{
   return Con::intToScratchString(*static_cast<U8 *>(data));
}

// The field is an unsigned byte, so -1 reads back as 255 and 256 as 0.
ConsoleSetType(TypeS8)
{
   if (argc == 1)
      *static_cast<U8 *>(data) = U8(strToInt(argv[0]));
   else
      Con::printNormal("(TypeU8) Cannot set multiple args to a single S32.");
}

ConsoleType(TypeS32, sizeof(S32), "int")

ConsoleGetType(TypeS32)
{
   return Con::intToScratchString(*static_cast<S32 *>(data));
}

ConsoleSetType(TypeS32)
{
   if (argc == 1)
      *static_cast<S32 *>(data) = strToInt(argv[0]);
   else
      Con::printNormal("(TypeS32) Cannot set multiple args to a single S32.");
}

ConsoleType(TypeF32, sizeof(F32), "float")

ConsoleGetType(TypeF32)
{
   return Con::floatToScratchString(*static_cast<F32 *>(data));
}

ConsoleSetType(TypeF32)
{
   if (argc == 1)
      *static_cast<F32 *>(data) = strToFloat(argv[0]);
   else
      Con::printNormal("(TypeF32) Cannot set multiple args to a single F32.");
}

ConsoleType(TypeBool, sizeof(bool), "bool")

ConsoleGetType(TypeBool)
{
   return *static_cast<bool *>(data) ? "1" : "0";
}

ConsoleSetType(TypeBool)
{
   if (argc == 1)
      *static_cast<bool *>(data) = strToBool(argv[0]);
   else
      Con::printNormal("(TypeBool) Cannot set multiple args to a single bool.");
}

//-----------------------------------------------------------------------------
// Enumerations and flags

ConsoleType(TypeEnum, sizeof(S32), "enumval")

ConsoleGetType(TypeEnum)
{
   // The first entry wins when several labels share a value. A value without an entry, or a
   // missing table, gives an empty text.
   S32 value = *static_cast<S32 *>(data);
   if (table)
      for (S32 i = 0; i < table->size; i++)
         if (table->table[i].index == value)
            return table->table[i].label;
   return "";
}

ConsoleSetType(TypeEnum)
{
   if (argc != 1)
      return;
   // Stays 0 when there is no table or no label matches, so an unknown label overwrites the field
   // with 0. Labels match without regard to case.
   S32 value = 0;
   if (table)
      for (S32 i = 0; i < table->size; i++)
         if (strCompareNoCase(table->table[i].label, argv[0]) == 0)
         {
            value = table->table[i].index;
            break;
         }
   *static_cast<S32 *>(data) = value;
}

ConsoleType(TypeFlag, sizeof(S32), "flag")

ConsoleGetType(TypeFlag)
{
   return (*static_cast<S32 *>(data) & S32(flag)) ? "true" : "false";
}

ConsoleSetType(TypeFlag)
{
   bool value = true;
   if (argc == 1)
      value = strToBool(argv[0]);
   else
      Con::printNormal("flag must be true or false");
   // Other flags may share the word, so just the bits of the mask change: in a word of 5, clearing
   // mask 4 leaves 1 and setting mask 2 gives 7.
   S32 &word = *static_cast<S32 *>(data);
   if (value)
      word |= S32(flag);
   else
      word &= ~S32(flag);
}

//-----------------------------------------------------------------------------
// Colours: four F32 (red, green, blue, alpha) or four bytes.

ConsoleType(TypeColorF, sizeof(ColorF), "ColorF")

ConsoleGetType(TypeColorF)
{
   const ColorF *color = static_cast<const ColorF *>(data);
   // An F32 printed with %g takes at most 12 characters, as in -1.17549e-38, so four of them with
   // three spaces and the terminator need 52 bytes.
   char *buffer = Con::allocScratchBuffer(64);
   strFormat(buffer, 64, "%g %g %g %g", F64(color->red), F64(color->green), F64(color->blue), F64(color->alpha));
   return buffer;
}

ConsoleSetType(TypeColorF)
{
   ColorF *color = static_cast<ColorF *>(data);
   if (argc == 1)
   {
      // Channels the text has no number for are left untouched by the scan, so opaque black goes
      // in first: "1 0.5" becomes 1, 0.5, 0, 1.
      color->set(0.0f, 0.0f, 0.0f, 1.0f);
      strScan(argv[0], "%g %g %g %g", &color->red, &color->green, &color->blue, &color->alpha);
   }
   else if (argc == 3 || argc == 4)
      color->set(strToFloat(argv[0]), strToFloat(argv[1]), strToFloat(argv[2]),
                 argc == 4 ? strToFloat(argv[3]) : 1.0f);
   else
      Con::printNormal("Color must be set as { r, g, b [,a] }");
}

ConsoleType(TypeColorI, sizeof(ColorI), "ColorI")

ConsoleGetType(TypeColorI)
{
   const ColorI *color = static_cast<const ColorI *>(data);
   char *buffer = Con::allocScratchBuffer(64);
   strFormat(buffer, 64, "%d %d %d %d", color->red, color->green, color->blue, color->alpha);
   return buffer;
}

ConsoleSetType(TypeColorI)
{
   ColorI *color = static_cast<ColorI *>(data);
   if (argc == 1)
   {
      // %d writes a whole S32, so the byte channels are filled through temporaries. Missing
      // channels keep these defaults, and the cast keeps the low 8 bits, turning 300 into 44.
      S32 value[4] = {0, 0, 0, 255};
      strScan(argv[0], "%d %d %d %d", &value[0], &value[1], &value[2], &value[3]);
      color->set(U8(value[0]), U8(value[1]), U8(value[2]), U8(value[3]));
   }
   else if (argc == 3 || argc == 4)
      color->set(U8(strToInt(argv[0])), U8(strToInt(argv[1])), U8(strToInt(argv[2])),
                 argc == 4 ? U8(strToInt(argv[3])) : U8(255));
   else
      Con::printNormal("Color must be set as { r, g, b [,a] }");
}

//-----------------------------------------------------------------------------
// Lists

ConsoleType(TypeS32Vector, sizeof(Vector<S32>), "intList")

ConsoleGetType(TypeS32Vector)
{
   const Vector<S32> &vector = *static_cast<const Vector<S32> *>(data);
   // The longest element, "-2147483648 ", takes 12 characters, so 15 for each is enough; the 16
   // more hold the terminator even for an empty vector.
   return formatList(vector, 15 * vector.size() + 16, [](char *out, U32 room, S32 value) {
      return strFormat(out, room, "%d ", value);
   });
}

ConsoleSetType(TypeS32Vector)
{
   Vector<S32> &vector = *static_cast<Vector<S32> *>(data);
   // Cleared before the arguments are counted, so a call with none leaves an empty list, not the
   // old one.
   vector.clear();
   if (argc == 1)
      readNumberList(vector, argv[0], parseInt);
   else if (argc > 1)
      for (S32 i = 0; i < argc; i++)
         vector.pushBack(strToInt(argv[i]));
   else
      Con::printNormal("Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\"");
}

ConsoleType(TypeF32Vector, sizeof(Vector<F32>), "floatList")

ConsoleGetType(TypeF32Vector)
{
   const Vector<F32> &vector = *static_cast<const Vector<F32> *>(data);
   // %g keeps six significant digits: 1234567 appears as 1.23457e+06, and reading that text back
   // gives 1234570.
   return formatList(vector, 15 * vector.size() + 16, [](char *out, U32 room, F32 value) {
      return strFormat(out, room, "%g ", F64(value));
   });
}

ConsoleSetType(TypeF32Vector)
{
   Vector<F32> &vector = *static_cast<Vector<F32> *>(data);
   vector.clear();
   if (argc == 1)
      readNumberList(vector, argv[0], parseFloat);
   else if (argc > 1)
      for (S32 i = 0; i < argc; i++)
         vector.pushBack(strToFloat(argv[i]));
   else
      Con::printNormal("Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\"");
}

ConsoleType(TypeBoolVector, sizeof(Vector<bool>), "boolList")

ConsoleGetType(TypeBoolVector)
{
   const Vector<bool> &vector = *static_cast<const Vector<bool> *>(data);
   // Each value takes two characters, so the fixed 1024 bytes hold about 512 values.
   return formatList(vector, 1024, [](char *out, U32 room, bool value) {
      return strFormat(out, room, "%d ", value ? 1 : 0);
   });
}

ConsoleSetType(TypeBoolVector)
{
   Vector<bool> &vector = *static_cast<Vector<bool> *>(data);
   vector.clear();
   if (argc == 1)
   {
      // A single text is read as integers and compared with 0, so "1 0 2" gives true, false, true.
      // A word such as true ends the reading here, while separate arguments go through strToBool.
      Vector<S32> numbers;
      readNumberList(numbers, argv[0], parseInt);
      for (U32 i = 0; i < numbers.size(); i++)
         vector.pushBack(numbers[i] != 0);
   }
   else if (argc > 1)
      for (S32 i = 0; i < argc; i++)
         vector.pushBack(strToBool(argv[i]));
   else
      Con::printNormal("Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\"");
}
