// The resource manager: every file the engine may load, found below the mod
// paths on disk, inside zip archives, on disk later by name, or added in
// memory. It hands out streams on them and loads each one once through the
// create function registered for its extension, keeping the instance while
// handles hold locks on it.
//
// Invariants a caller must know:
// - Resource names are '/'-separated paths relative to the working directory,
//   interned case-insensitively: names compare without regard to case. A
//   name is used exactly as passed; nothing else is normalised.
// - A plain file hides an archive entry of the same name; among archive
//   entries of one name the one registered last wins.
// - An instance lives from load until a purge after its last unlock.
// - Main thread only: buildPathName and the match walk use shared buffers.
// - Writing goes through openWritableFile, which refuses absolute paths,
//   drive names, names without a directory and any ".." component.
#pragma once
#include "core/crc.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/file.h"
#include "platform/fileSystem.h"
#include "platform/types.h"

class Stream;
class FileStream;
class FindMatch;
class ResourceObject;

// Base of every loadable resource.
class ResourceInstance
{
public:
   ResourceInstance() : mSourceResource(nullptr) {}
   virtual ~ResourceInstance() {}

   ResourceObject *mSourceResource;
};

// Makes a resource from a stream positioned at the file's first byte; null
// when the bytes cannot be read as one.
typedef ResourceInstance *(*ResourceCreateFunction)(Stream &stream);

class ResourceObject
{
public:
   enum Flags
   {
      ZipEntryFlag = 1 << 0,
      PlainFileFlag = 1 << 1,
      UnconfirmedFlag = 1 << 2,
   };

   ResourceObject();

   bool isZipEntry() const { return (flags & ZipEntryFlag) != 0; }
   bool isPlainFile() const { return (flags & PlainFileFlag) != 0; }

   // The platform's times of the file "<working directory>/<path>/<name>";
   // false when it is missing.
   bool fileTimes(FileTime *createTime, FileTime *modifyTime) const;

   // A new instance read through the create function of the name's
   // extension (the CRC-32 computed first when asked, and always for ".ter",
   // ".dif" and ".dts"); null when there is none or it fails.
   ResourceInstance *construct(bool computeCrc);

   // Deletes the instance, if any.
   void destroyInstance();

   void unlinkPurge();
   void linkPurgeAfter(ResourceObject *sentinel);
   void unlinkResource();
   void linkResourceAfter(ResourceObject *sentinel);

   ResourceObject *prev, *next;                   // purge list
   ResourceObject *nextEntry;                     // dictionary bucket chain
   ResourceObject *nextResource, *prevResource;   // list of all objects

   U32 flags;
   InternedString path;      // directory part of the name; null without one
   InternedString name;      // file name part
   InternedString zipPath;   // directory of the archive holding the entry
   InternedString zipName;   // file name of that archive
   U32 fileOffset;           // the entry's local header in the archive
   U32 fileSize;             // uncompressed size for a zip entry
   U32 compressedSize;
   U32 zipCrc;               // the CRC-32 the archive stores for the entry
   U32 zipCompression;       // ZipEntry::Compression, as the central directory gives it
   ResourceInstance *instance;
   S32 lockCount;
   U32 crc;                  // CRC-32 of the file, or InitialCrc when not computed
};

// Hash of objects by their interned (path, name) pair. Within a bucket plain
// files stand first, then zip entries, then everything else, and a lookup
// returns the first match.
class ResDictionary
{
public:
   enum
   {
      InitialBucketCount = 1023,
   };

   ResDictionary();
   ~ResDictionary();

   // Enters the object at the front of its bucket.
   void insert(ResourceObject *object, InternedString path, InternedString name);
   ResourceObject *find(InternedString path, InternedString name) const;
   ResourceObject *find(InternedString path, InternedString name, InternedString zipPath,
                        InternedString zipName) const;
   void remove(ResourceObject *object);
   // Re-inserts the object in front of the first entry of its bucket whose
   // flags share no bit with mask (or at the end).
   void reinsertAfter(ResourceObject *object, U32 mask);

   U32 getEntryCount() const { return mEntryCount; }
   U32 getBucketCount() const { return mBucketCount; }

private:
   U32 bucketOf(InternedString path, InternedString name) const;
   void rehash(U32 newCount);

   ResourceObject **mBuckets;
   U32 mBucketCount;
   U32 mEntryCount;

   ResDictionary(const ResDictionary &) = delete;
   ResDictionary &operator=(const ResDictionary &) = delete;
};

struct ResourceTypeEntry
{
   InternedString extension;   // with its dot
   ResourceCreateFunction createFunction;
   ResourceTypeEntry *next;
};

class ResourceManager
{
public:
   ResourceManager();
   ~ResourceManager();

   // createGlobal also registers the start-up loaders (resourceLoaders.h).
   static void createGlobal();
   static void destroyGlobal();

   ResourceObject *find(const char *path);
   // The object, locked, with its instance; null when the name is unknown or
   // cannot be loaded.
   ResourceObject *load(const char *path, bool computeCrc = false);
   // A new instance that the caller owns: not cached, not locked.
   ResourceInstance *loadUnmanaged(const char *path, bool computeCrc = false);
   ResourceObject *unlock(ResourceObject *object);

   Stream *openStream(const char *path);
   Stream *loadStream(ResourceObject *object);
   // Closes and deletes a stream from loadStream with all its filter layers.
   void closeStream(Stream *stream);

   InternedString addCreateFunction(const char *extension, ResourceCreateFunction function);
   ResourceCreateFunction createFunctionFor(const char *name) const;

   // Enters an instance made in memory under a name; false when the name
   // already has an instance. With keepLocked the caller holds one lock.
   bool addInstance(const char *path, ResourceInstance *instance, bool keepLocked);

   void setModPaths(U32 count, const char **paths);
   const char *getModPathString() const;

   // Destroys every instance that no handle holds.
   void purge();
   // Destroys the instance of one object that no handle holds (taking it off
   // the purge list); a locked object keeps its instance.
   void dropInstance(ResourceObject *object);
   // Forgets an object that no handle holds, as for a file deleted from
   // disk; false (and nothing changes) while it is locked.
   bool forgetResource(ResourceObject *object);

   // Opens a file for writing (creating the directories along its path) and
   // records it as a plain file; refuses names that isWritableFileName does.
   bool openWritableFile(FileStream &stream, const char *path, File::AccessMode mode);
   // Records a file that was written (or moved into place) on disk as a
   // plain file of that name.
   void recordWrittenFile(const char *path);
   // False for an absolute path, a drive name or any ".." component.
   static bool isWritablePath(const char *path);
   // Whether the name lies below one of the mod paths (any name while none
   // is set): the test for names that arrive from elsewhere.
   static bool isUnderModPaths(const char *name);
   // A relative name (as isWritablePath) below one of the mod paths: what a
   // name sent by a server may open.
   static bool isBelowModPaths(const char *name) { return isWritablePath(name) && isUnderModPaths(name); }
   // Whether openWritableFile accepts the name: a writable path that also
   // names a directory, so nothing is written into the working directory
   // itself (where the entry script and the log live).
   static bool isWritableFileName(const char *path);

   // Bytes of the file (uncompressed for zip entries); 0 for an unknown name.
   U32 getFileSize(const char *path);
   // The path part under which the resource was found, or null.
   const char *directoryOf(const char *path);
   // CRC-32 of the whole file from start; false for an unknown, in-memory or
   // locked resource.
   bool computeFileCrc(const char *path, U32 &crc, U32 start = InitialCrc);

   // The next object after `after` (from the first when null) whose full name
   // matches the pattern case-insensitively; fullName receives that name in
   // the shared buffer of buildPathName.
   ResourceObject *findNextMatch(const char *pattern, const char **fullName, ResourceObject *after);
   // The same with a space- or tab-separated list of patterns.
   ResourceObject *findNextMatchMulti(const char *patterns, const char **fullName, ResourceObject *after);
   // Offers the full name of every object, in list order, while the match
   // has room; returns the number of matches. The names it keeps stay valid
   // until the next call.
   S32 collectMatches(FindMatch &match);

   void setFileAccessLogging(bool on) { mLoggingFileAccess = on; }
   void enableMissingFileLog(bool on);
   // Whether lookups of missing files are being logged (a client adding the
   // server's datablocks, which then reports what it lacks).
   bool isLoggingMissingFiles() const { return mLoggingMissingFiles; }
   // Moves the logged names into list (which then owns them), dropping names
   // it already holds; true when the log held anything.
   bool takeMissingFileList(Vector<char *> &list);

   // Fills the platform's excluded-directory list from the preference
   // "Pref::ResourceManager::excludedDirectories".
   static void refreshExcludedDirectories();

   bool addZipNamedAfter(const char *path);
   void registerDirectoryTree(const char *path);
   bool registerZipEntries(ResourceObject *archive);

   // The first object of the list of all objects (then nextResource; the
   // list ends at null).
   ResourceObject *firstResource() const;
   ResourceObject *nextResourceOf(ResourceObject *object) const;

   // Counts objects freed so far: a caller that keeps an object pointer
   // across calls (a file search) knows it may be stale once this changes.
   U32 getRemovalCount() const { return mRemovalCount; }

private:
   ResourceObject *createObject(InternedString path, InternedString name);
   ResourceObject *findOrCreate(InternedString path, InternedString name);
   void freeObject(ResourceObject *object);
   void removeUnconfirmed();
   void clearMissingFileLog();

   char *mModPaths;
   ResourceObject mPurgeList;
   ResourceObject mResourceList;
   ResDictionary mDictionary;
   bool mLoggingFileAccess;
   Vector<char *> mMissingFileLog;
   bool mLoggingMissingFiles;
   ResourceTypeEntry *mExtensions;
   U32 mRemovalCount;

   ResourceManager(const ResourceManager &) = delete;
   ResourceManager &operator=(const ResourceManager &) = delete;
};

extern class ResourceManager *ResourceManager;

// "%s/%s" of dir and name (the name alone when dir is null) in one shared
// 1024-byte buffer that the next call overwrites.
const char *buildPathName(const char *name, const char *dir);
// Splits at the last '/' into the interned directory (null without a '/')
// and the interned file name.
void splitPathName(const char *path, InternedString &dir, InternedString &name);

// Holds one lock on a resource and gives typed access to its instance.
template <class T>
class ResourceHandle
{
public:
   ResourceHandle() : mObject(nullptr) {}
   explicit ResourceHandle(const char *name, bool computeCrc = false) : mObject(nullptr)
   {
      assign(::ResourceManager->load(name, computeCrc));
   }
   ResourceHandle(const ResourceHandle &other) : mObject(other.mObject)
   {
      if (mObject)
         mObject->lockCount++;
   }
   ~ResourceHandle() { unlock(); }

   ResourceHandle &operator=(const ResourceHandle &other)
   {
      if (other.mObject)
         other.mObject->lockCount++;
      unlock();
      mObject = other.mObject;
      return *this;
   }

   // Takes over an object that is already locked (the result of load).
   void assign(ResourceObject *object)
   {
      unlock();
      mObject = object;
   }

   void unlock()
   {
      if (mObject && ::ResourceManager)
         ::ResourceManager->unlock(mObject);
      mObject = nullptr;
   }

   bool isNull() const { return mObject == nullptr; }
   bool isLoaded() const { return mObject && mObject->instance; }
   ResourceObject *getObject() const { return mObject; }
   U32 getCrc() const { return mObject ? mObject->crc : U32(InitialCrc); }

   T *operator->() const { return static_cast<T *>(mObject ? mObject->instance : nullptr); }
   T &operator*() const { return *static_cast<T *>(mObject->instance); }
   operator bool() const { return isLoaded(); }

private:
   ResourceObject *mObject;
};
