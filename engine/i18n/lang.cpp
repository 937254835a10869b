/*
 * Loads numbered strings per language and looks them up with a fallback from the current language
 * to the default one. LangFile owns the strings of one language and can drop and reload them when
 * it has a file name. LangTable owns its LangFile objects and decides through activate and
 * deactivate which of them hold strings in memory, loading a new choice before releasing the old
 * one. The Con functions find a mod's table through a console variable, and the script functions
 * wrap the same calls.
 */
#include "i18n/lang.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

ImplementConsoleClass(LangTable);

namespace
{
   // Keeps null apart from an empty string, so an unset name stays unset. The copy belongs to the
   // caller and is released with memoryFree.
   char *copyOrNull(const char *text)
   {
      return text ? strDuplicate(text) : nullptr;
   }

   // A reference that becomes null when the core table is deleted.
   SimObjectRef<LangTable> &coreTable()
   {
      // A function-local static is constructed on first use, so it does not depend on the order in
      // which other static objects are initialised.
      static SimObjectRef<LangTable> table;
      return table;
   }
}

//-----------------------------------------------------------------------------
// LangFile

LangFile::LangFile(const char *languageName) : mLanguageName(copyOrNull(languageName)), mFileName(nullptr)
{
}

LangFile::~LangFile()
{
   freeStrings();
   memoryFree(mLanguageName);
   memoryFree(mFileName);
}

// Pointers obtained from getString are invalid after this. The file then counts as not loaded, and
// new ids start from 0 again.
void LangFile::freeStrings()
{
   for (U32 i = 0; i < mStrings.size(); i++)
      memoryFree(mStrings[i]);
   mStrings.clear();
}

S32 LangFile::addString(const char *text)
{
   // Null is stored as an empty string, so it still takes an id and later strings keep their
   // numbers.
   mStrings.pushBack(strDuplicate(text ? text : ""));
   return S32(mStrings.size() - 1);
}

const char *LangFile::getString(S32 id) const
{
   if (id < 0 || id >= S32(mStrings.size()))
      return nullptr;
   return mStrings[id];
}

bool LangFile::load(Stream &stream)
{
   freeStrings();
   const U32 size = stream.getSize();
   const U32 position = stream.getPosition();
   // A position at or past the end gives 0 instead of wrapping around.
   const U32 bytes = position < size ? size - position : 0;
   const char *name = mFileName ? mFileName : "<stream>";
   if (bytes > MaxFileBytes)
   {
      Con::printError("LangFile::load - '%s' is too large to be a language file.", name);
      return false;
   }
   // An empty file is a success without strings, so isLoaded stays false and the next activate
   // reads it again.
   if (bytes == 0)
      return true;

   U8 *data = static_cast<U8 *>(memoryAlloc(bytes, true));
   const bool read = stream.readBytes(bytes, data) && stream.getStatus() != Stream::IOError;
   bool whole = read;
   // A length byte is at most 255, which leaves room for the terminator in the last element.
   char text[256];
   for (U32 at = 0; whole && at < bytes;)
   {
      const U32 length = data[at++];
      // The length byte has been consumed, so at is at most bytes and the subtraction cannot wrap.
      // The bytes 2 'H' 'i' 0 give string 0 "Hi" and an empty string 1; a length of 5 with 3 bytes
      // left marks the file as damaged.
      if (length > bytes - at)
      {
         whole = false;
         break;
      }
      memCopy(text, data + at, length);
      text[length] = 0;
      at += length;
      addString(text);
   }
   memoryFree(data);
   if (!whole)
   {
      // Strings decoded before the damage are dropped too, so a failed load does not leave a
      // partial language that looks loaded.
      freeStrings();
      Con::printError("LangFile::load - '%s' is truncated or unreadable.", name);
   }
   return whole;
}

bool LangFile::load(const char *fileName)
{
   Stream *stream = ::ResourceManager ? ::ResourceManager->openStream(fileName) : nullptr;
   if (!stream)
      return false;
   const bool loaded = load(*stream);
   ::ResourceManager->closeStream(stream);
   return loaded;
}

bool LangFile::activate()
{
   // Strings added with addString count as loaded, so a language built in memory activates without
   // a file name.
   if (isLoaded())
      return true;
   if (!mFileName)
      return false;
   return load(mFileName);
}

void LangFile::deactivate()
{
   // Without a file name the strings could not be brought back, so they are kept.
   if (mFileName && isLoaded())
      freeStrings();
}

void LangFile::setLanguageName(const char *name)
{
   memoryFree(mLanguageName);
   mLanguageName = copyOrNull(name);
}

void LangFile::setFileName(const char *name)
{
   memoryFree(mFileName);
   mFileName = copyOrNull(name);
}

//-----------------------------------------------------------------------------
// LangTable

LangTable::LangTable() : mDefaultLanguage(-1), mCurrentLanguage(-1)
{
}

LangTable::~LangTable()
{
   for (U32 i = 0; i < mLangs.size(); i++)
      delete mLangs[i];
}

S32 LangTable::addLanguage(LangFile *file, const char *languageName)
{
   if (languageName)
      file->setLanguageName(languageName);
   mLangs.pushBack(file);
   const S32 index = S32(mLangs.size() - 1);
   // Tests for -1 rather than for the first index, so a language that fails to activate leaves the
   // place to the next one. If language 0 cannot load and language 1 can, 1 becomes default and
   // current. The index is returned either way.
   if (mDefaultLanguage == -1)
      setDefaultLanguage(index);
   if (mCurrentLanguage == -1)
      setCurrentLanguage(index);
   return index;
}

S32 LangTable::addLanguage(const char *fileName, const char *languageName)
{
   // Only the file's existence is checked here; its contents are read when the language is
   // activated.
   if (!fileName || !::ResourceManager || !::ResourceManager->find(fileName))
      return -1;
   LangFile *file = new LangFile(languageName);
   file->setFileName(fileName);
   return addLanguage(file);
}

const char *LangTable::getString(S32 id) const
{
   // An empty string counts as found and does not fall back. If the current language has 10
   // strings and the default has 12, id 11 comes from the default.
   if (isIndex(mCurrentLanguage))
      if (const char *text = mLangs[mCurrentLanguage]->getString(id))
         return text;
   if (isIndex(mDefaultLanguage) && mDefaultLanguage != mCurrentLanguage)
      return mLangs[mDefaultLanguage]->getString(id);
   return nullptr;
}

void LangTable::setDefaultLanguage(S32 index)
{
   // Activation comes first, so a bad index or a failed load leaves the previous default in place
   // with its strings.
   if (!isIndex(index) || !mLangs[index]->activate())
      return;
   // The old default is released only if it is not also the current language. With default 0 and
   // current 1, choosing 2 releases 0; with current 0 it stays loaded.
   if (isIndex(mDefaultLanguage) && mDefaultLanguage != index && mDefaultLanguage != mCurrentLanguage)
      mLangs[mDefaultLanguage]->deactivate();
   mDefaultLanguage = index;
}

void LangTable::setCurrentLanguage(S32 index)
{
   if (!isIndex(index) || !mLangs[index]->activate())
      return;
   LangFile *file = mLangs[index];
   Con::printNormal("Language %s [%s] activated.", file->getLanguageName() ? file->getLanguageName() : "",
                    file->getFileName() ? file->getFileName() : "");
   // Mirrors the rule in setDefaultLanguage: a language that is still the default keeps its
   // strings for the fallback.
   if (isIndex(mCurrentLanguage) && mCurrentLanguage != index && mCurrentLanguage != mDefaultLanguage)
   {
      LangFile *previous = mLangs[mCurrentLanguage];
      previous->deactivate();
      Con::printNormal("Language %s [%s] deactivated.", previous->getLanguageName() ? previous->getLanguageName() : "",
                       previous->getFileName() ? previous->getFileName() : "");
   }
   mCurrentLanguage = index;
}

const char *LangTable::getLangName(S32 index) const
{
   return isIndex(index) ? mLangs[index]->getLanguageName() : nullptr;
}

LangTable *LangTable::getCoreTable()
{
   return coreTable().get();
}

void LangTable::setCoreTable(LangTable *table)
{
   coreTable() = table;
}

//-----------------------------------------------------------------------------
// Mod tables

void Con::getModLangVariable(char *buffer, U32 size, const char *modName)
{
   static const char Prefix[] = "I18N::";
   strFormat(buffer, size, "%s", Prefix);
   // Measured from the buffer, so a prefix cut short by a small size is handled as well.
   U32 length = U32(strLength(buffer));
   bool inRun = false;
   // Stops while one byte is left for the terminator: with size 10, three characters can follow
   // the six of the prefix. "My Mod--2" becomes "I18N::My_Mod_2".
   for (const char *c = modName ? modName : ""; *c && length + 1 < size; c++)
   {
      const bool alphaNumeric = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
      if (alphaNumeric)
      {
         buffer[length++] = *c;
         inRun = false;
      }
      else if (!inRun)
      {
         buffer[length++] = '_';
         inRun = true;
      }
   }
   buffer[length] = 0;
}

LangTable *Con::getModLangTable(const char *modName)
{
   char name[256];
   getModLangVariable(name, sizeof(name), modName);
   const S32 id = Con::getVariableInt(name, 0);
   // An unset variable reads as id 0. The cast gives null both when no object is found and when
   // the object is not a LangTable.
   return dynamic_cast<LangTable *>(Sim::findObject(SimObjectId(id)));
}

//-----------------------------------------------------------------------------
// Script functions

ConsoleFunction(getCoreLangTable, S32, 1, 1, "()")
{
   LangTable *table = LangTable::getCoreTable();
   return table ? S32(table->getId()) : 0;
}

ConsoleFunction(setCoreLangTable, void, 2, 2, "(LangTable)")
{
   // An unknown name or an object of another class leaves the present core table unchanged.
   LangTable *table = dynamic_cast<LangTable *>(Sim::findObject(argv[1]));
   if (table)
      LangTable::setCoreTable(table);
   else
      Con::printError("setCoreLangTable - Unable to find LanTable '%s'", argv[1]);
}

ConsoleMethod(LangTable, addLanguage, S32, 3, 4, "(string filename, [string languageName])")
{
   char fileName[1024];
   if (!Con::expandScriptFilename(fileName, sizeof(fileName), argv[2]))
      return -1;
   return object->addLanguage(fileName, argc == 4 ? argv[3] : nullptr);
}

ConsoleMethod(LangTable, getString, const char *, 3, 3, "(string filename)")
{
   // The argument is a numeric string id. A missing string gives the script an empty one.
   const char *text = object->getString(strToInt(argv[2]));
   if (!text)
      return "";
   // Copied because switching languages can free the table's own string.
   char *copy = Con::allocScratchBuffer(U32(strLength(text) + 1));
   strCopy(copy, text);
   return copy;
}

ConsoleMethod(LangTable, setDefaultLanguage, void, 3, 3, "(int language)")
{
   object->setDefaultLanguage(strToInt(argv[2]));
}

ConsoleMethod(LangTable, setCurrentLanguage, void, 3, 3, "(int language)")
{
   object->setCurrentLanguage(strToInt(argv[2]));
}

ConsoleMethod(LangTable, getCurrentLanguage, S32, 2, 2, "()")
{
   return object->getCurrentLanguage();
}

ConsoleMethod(LangTable, getLangName, const char *, 3, 3, "(int language)")
{
   const char *name = object->getLangName(strToInt(argv[2]));
   return name ? name : "";
}

ConsoleMethod(LangTable, getNumLang, S32, 2, 2, "()")
{
   return object->getNumLang();
}
