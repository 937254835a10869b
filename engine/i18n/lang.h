// Language tables: translated texts kept as numbered strings, one file per
// language.
//
// Language file layout (no header), up to the end of the file:
//   U8       length n of string k (k counted from 0: the string's id)
//   n bytes  the string
// A file whose last string runs past its end, or that is larger than
// LangFile::MaxFileBytes, is refused with a console error and yields no
// strings.
//
// A LangTable holds the files of one set of texts, a default and a current
// language; a string is looked up in the current language and, when missing
// there, in the default one. Files added by name load when they first become
// default or current and are released when they stop being either. The core
// table is one process-wide table; a mod's table is the object whose id the
// variable "I18N::<mod>" holds (the mod name with every run of characters
// other than letters and digits turned into one '_').
#pragma once
#include "console/simObject.h"
#include "core/tVector.h"

class Stream;

class LangFile
{
public:
   explicit LangFile(const char *languageName = nullptr);
   virtual ~LangFile();

   enum
   {
      MaxFileBytes = 16 * 1024 * 1024,
   };

   // Appends a copy; returns its id.
   S32 addString(const char *text);
   // The text, or null when there is no string of that id.
   const char *getString(S32 id) const;
   U32 getNumStrings() const { return mStrings.size(); }

   // Replaces the strings with those of the stream, from its position to its
   // end; false (after an error, with no strings) for a damaged file.
   bool load(Stream &stream);
   // Through the resource manager; false when it cannot be opened or read.
   bool load(const char *fileName);

   // True when strings are present or load from the file name.
   bool activate();
   // Frees the strings of a file that can load them again.
   void deactivate();
   bool isLoaded() const { return mStrings.size() != 0; }

   void setLanguageName(const char *name);
   void setFileName(const char *name);
   const char *getLanguageName() const { return mLanguageName; }
   const char *getFileName() const { return mFileName; }

private:
   void freeStrings();

   Vector<char *> mStrings;
   char *mLanguageName;
   char *mFileName;
};

class LangTable : public SimObject
{
   DeclareConsoleClass(LangTable, SimObject);

public:
   LangTable();
   ~LangTable() override;

   // Takes the file; the first one added becomes default and current.
   S32 addLanguage(LangFile *file, const char *languageName = nullptr);
   // -1 when the resource manager does not know the file.
   S32 addLanguage(const char *fileName, const char *languageName = nullptr);

   // From the current language, else from the default one; null when absent.
   const char *getString(S32 id) const;

   void setDefaultLanguage(S32 index);
   void setCurrentLanguage(S32 index);
   S32 getDefaultLanguage() const { return mDefaultLanguage; }
   S32 getCurrentLanguage() const { return mCurrentLanguage; }
   S32 getNumLang() const { return S32(mLangs.size()); }
   // Null for an index out of range or a language without a name.
   const char *getLangName(S32 index) const;

   // The core table (null when none, or once it is deleted).
   static LangTable *getCoreTable();
   static void setCoreTable(LangTable *table);

private:
   bool isIndex(S32 index) const { return index >= 0 && index < S32(mLangs.size()); }

   Vector<LangFile *> mLangs;
   S32 mDefaultLanguage;
   S32 mCurrentLanguage;
};

namespace Con
{
   // The table registered for a mod, or null.
   LangTable *getModLangTable(const char *modName);
   // Writes "I18N::" and the mangled mod name (at most size - 1 characters).
   void getModLangVariable(char *buffer, U32 size, const char *modName);
}
