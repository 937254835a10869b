/*
 * Indexes the files of the mod directories and their zip archives by interned directory and name,
 * and loads, shares and frees the instances built from them. Each ResourceObject sits in a hash
 * chain, where order decides which object of a name wins, and in a list of all resources; one with
 * an unlocked instance also waits in the purge list. load goes through find, construct and
 * loadStream, then holds a lock that unlock gives back. setModPaths flags the known objects as
 * unconfirmed, lets the scan clear the flag on what it meets again, and sweeps out the rest.
 */
#include "core/resManager.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/resizeFilterStream.h"
#include "core/resourceLoaders.h"
#include "core/zipAggregate.h"
#include "core/zipHeaders.h"
#include "core/zipSubStream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

// The variable hides the class of the same name, which is why code at this scope has to write
// "class ResourceManager" to mean the type.
class ResourceManager *ResourceManager = nullptr;

namespace
{
   const char *const ExcludedDirectoriesVariable = "Pref::ResourceManager::excludedDirectories";
   const char *const DefaultExcludedDirectories = ".svn;CVS";

   enum
   {
      PathNameBufferSize = 1024,
      MatchBufferSize = 16 * 1024,
      // The match walk stops before a name would pass this many bytes.
      MatchBufferLimit = 16379,
      ScriptModPathsLength = 511,
      CrcPieceSize = 4096,
   };

   // Extensions whose loads always compute the file's CRC-32.
   bool alwaysComputesCrc(const char *name)
   {
      const char *extension = strFindLastChar(name, '.');
      return extension && (strCompare(extension, ".ter") == 0 || strCompare(extension, ".dif") == 0 ||
                           strCompare(extension, ".dts") == 0);
   }

   bool hasExtensionNoCase(const char *name, const char *extension)
   {
      const char *dot = strFindLastChar(name, '.');
      return dot && strCompareNoCase(dot, extension) == 0;
   }

   // The directory part of a path has no terminator of its own, so it is copied before interning.
   // Anything beyond 1023 bytes is cut off.
   InternedString internPath(const char *path, U32 length)
   {
      char buffer[PathNameBufferSize];
      if (length >= U32(PathNameBufferSize))
         length = PathNameBufferSize - 1;
      memCopy(buffer, path, length);
      buffer[length] = 0;
      return StringTable->insert(buffer);
   }
}

//-----------------------------------------------------------------------------
// Names

const char *buildPathName(const char *name, const char *dir)
{
   // One buffer serves all callers: a result holds until the next call, so use or copy it before
   // building another name.
   static char buffer[PathNameBufferSize];
   if (dir)
      strFormat(buffer, sizeof(buffer), "%s/%s", dir, name ? name : "");
   else
      strFormat(buffer, sizeof(buffer), "%s", name ? name : "");
   return buffer;
}

// "a/b/c.cs" splits into "a/b" and "c.cs"; "c.cs" alone gets a null directory. Both parts are
// interned because the dictionary compares pointers, not text.
void splitPathName(const char *path, InternedString &dir, InternedString &name)
{
   const char *slash = strFindLastChar(path, '/');
   if (!slash)
   {
      dir = nullptr;
      name = StringTable->insert(path);
      return;
   }
   dir = internPath(path, U32(slash - path));
   name = StringTable->insert(slash + 1);
}

//-----------------------------------------------------------------------------
// ResourceObject

ResourceObject::ResourceObject()
   : prev(nullptr), next(nullptr), nextEntry(nullptr), nextResource(nullptr), prevResource(nullptr),
     flags(UnconfirmedFlag), path(nullptr), name(nullptr), zipPath(nullptr), zipName(nullptr), fileOffset(0),
     fileSize(0), compressedSize(0), zipCrc(0), zipCompression(0), instance(nullptr), lockCount(0), crc(InitialCrc)
{
}

bool ResourceObject::fileTimes(FileTime *createTime, FileTime *modifyTime) const
{
   // Resource names are relative to the working directory.
   char buffer[PathNameBufferSize * 2];
   if (path)
      strFormat(buffer, sizeof(buffer), "%s/%s", path, name);
   else
      strFormat(buffer, sizeof(buffer), "%s", name);
   return Platform::getFileTimes(buffer, createTime, modifyTime);
}

void ResourceObject::destroyInstance()
{
   delete instance;
   instance = nullptr;
}

// A null prev means the object is not in the purge list, so calling this twice does no harm. The
// list is a ring through its sentinel, so a linked object has a neighbour on both sides.
void ResourceObject::unlinkPurge()
{
   if (!prev)
      return;
   prev->next = next;
   next->prev = prev;
   prev = next = nullptr;
}

void ResourceObject::linkPurgeAfter(ResourceObject *sentinel)
{
   // Unlinking first lets an object already in the list move to the front without leaving its old
   // neighbours pointing at it.
   unlinkPurge();
   next = sentinel->next;
   prev = sentinel;
   sentinel->next->prev = this;
   sentinel->next = this;
}

void ResourceObject::unlinkResource()
{
   if (!prevResource)
      return;
   prevResource->nextResource = nextResource;
   nextResource->prevResource = prevResource;
   prevResource = nextResource = nullptr;
}

// New objects go to the front, so walks from firstResource meet the newest first, and an object
// created during a walk is not reached by it.
void ResourceObject::linkResourceAfter(ResourceObject *sentinel)
{
   unlinkResource();
   nextResource = sentinel->nextResource;
   prevResource = sentinel;
   sentinel->nextResource->prevResource = this;
   sentinel->nextResource = this;
}

//-----------------------------------------------------------------------------
// ResDictionary

ResDictionary::ResDictionary() : mBucketCount(InitialBucketCount), mEntryCount(0)
{
   mBuckets = static_cast<ResourceObject **>(memoryAlloc(sizeof(ResourceObject *) * mBucketCount, true));
   memSet(mBuckets, 0, sizeof(ResourceObject *) * mBucketCount);
}

ResDictionary::~ResDictionary()
{
   // Frees just the bucket array; the objects belong to ResourceManager, whose destructor body
   // frees them while this table still exists.
   memoryFree(mBuckets);
}

U32 ResDictionary::bucketOf(InternedString path, InternedString name) const
{
   // Works on the addresses of interned strings, so equal names give equal keys, and a null path
   // adds 0. The result depends on mBucketCount and is stale after a rehash.
   const uintptr_t key = reinterpret_cast<uintptr_t>(path) / 4 + reinterpret_cast<uintptr_t>(name) / 4;
   return U32(key % mBucketCount);
}

void ResDictionary::insert(ResourceObject *object, InternedString path, InternedString name)
{
   object->path = path;
   object->name = name;
   // The new object becomes the head and hides others of its name until reinsertAfter gives it its
   // proper place.
   ResourceObject *&head = mBuckets[bucketOf(path, name)];
   object->nextEntry = head;
   head = object;
   // Keeps the average chain at one object or less: a table of 100 buckets grows to 199 when the
   // 101st object arrives. The new count is odd, whatever the old one was.
   if (++mEntryCount > mBucketCount)
      rehash(2 * mBucketCount - 1);
}

void ResDictionary::rehash(U32 newCount)
{
   ResourceObject **buckets = static_cast<ResourceObject **>(memoryAlloc(sizeof(ResourceObject *) * newCount, true));
   ResourceObject **tails = static_cast<ResourceObject **>(memoryAlloc(sizeof(ResourceObject *) * newCount, true));
   memSet(buckets, 0, sizeof(ResourceObject *) * newCount);
   memSet(tails, 0, sizeof(ResourceObject *) * newCount);

   const U32 oldCount = mBucketCount;
   ResourceObject **old = mBuckets;
   // The new array and count must be in place before the loop, because bucketOf divides by
   // mBucketCount.
   mBuckets = buckets;
   mBucketCount = newCount;

   // Appending at the tails keeps the order of the objects of one name.
   for (U32 i = 0; i < oldCount; i++)
   {
      ResourceObject *object = old[i];
      while (object)
      {
         // Saved first, since the object's own link is cleared before it joins its new chain.
         ResourceObject *following = object->nextEntry;
         const U32 bucket = bucketOf(object->path, object->name);
         object->nextEntry = nullptr;
         if (tails[bucket])
            tails[bucket]->nextEntry = object;
         else
            buckets[bucket] = object;
         tails[bucket] = object;
         object = following;
      }
   }
   memoryFree(tails);
   memoryFree(old);
}

ResourceObject *ResDictionary::find(InternedString path, InternedString name) const
{
   for (ResourceObject *object = mBuckets[bucketOf(path, name)]; object; object = object->nextEntry)
      if (object->path == path && object->name == name)
         return object;
   return nullptr;
}

// Tells apart entries of the same name that come from different archives, where the shorter find
// returns whichever stands first.
ResourceObject *ResDictionary::find(InternedString path, InternedString name, InternedString zipPath,
                                    InternedString zipName) const
{
   for (ResourceObject *object = mBuckets[bucketOf(path, name)]; object; object = object->nextEntry)
      if (object->path == path && object->name == name && object->zipPath == zipPath &&
          object->zipName == zipName)
         return object;
   return nullptr;
}

void ResDictionary::remove(ResourceObject *object)
{
   // The chain is chosen from the object's stored path and name, so these must not change while it
   // is in the table. An object that is not found leaves the count alone.
   for (ResourceObject **link = &mBuckets[bucketOf(object->path, object->name)]; *link; link = &(*link)->nextEntry)
   {
      if (*link == object)
      {
         *link = object->nextEntry;
         object->nextEntry = nullptr;
         mEntryCount--;
         return;
      }
   }
}

// Moves an object behind the leading run of bucket members that carry a flag in mask. With
// PlainFileFlag, a chain of plain A, zip B becomes A, object, B: a newly placed zip entry hides
// those of its name placed before it, but not a plain file in that run. The entry count does not
// change.
void ResDictionary::reinsertAfter(ResourceObject *object, U32 mask)
{
   ResourceObject **link = &mBuckets[bucketOf(object->path, object->name)];
   for (ResourceObject **at = link; *at; at = &(*at)->nextEntry)
   {
      if (*at == object)
      {
         *at = object->nextEntry;
         break;
      }
   }
   while (*link && ((*link)->flags & mask) != 0)
      link = &(*link)->nextEntry;
   object->nextEntry = *link;
   *link = object;
}

//-----------------------------------------------------------------------------
// ResourceManager: life

ResourceManager::ResourceManager()
   : mModPaths(nullptr), mLoggingFileAccess(false), mLoggingMissingFiles(false), mExtensions(nullptr),
     mRemovalCount(0)
{
   // Both lists start as rings of one sentinel pointing at itself, which is what the emptiness
   // tests compare against.
   mPurgeList.prev = mPurgeList.next = &mPurgeList;
   mResourceList.prevResource = mResourceList.nextResource = &mResourceList;
}

ResourceManager::~ResourceManager()
{
   // Idle instances go first; the loop below then frees the remaining objects, locked or not.
   purge();
   memoryFree(mModPaths);
   mModPaths = nullptr;

   while (mResourceList.nextResource != &mResourceList)
      freeObject(mResourceList.nextResource);

   while (mExtensions)
   {
      ResourceTypeEntry *entry = mExtensions;
      mExtensions = entry->next;
      delete entry;
   }
   clearMissingFileLog();
}

void ResourceManager::createGlobal()
{
   // A second call changes nothing, so it does not reset the excluded directories to their
   // default.
   if (::ResourceManager)
      return;
   ::ResourceManager = new class ResourceManager;
   Con::setVariableString(ExcludedDirectoriesVariable, DefaultExcludedDirectories);
   Platform::setExcludedDirectoryRefresher(refreshExcludedDirectories);
   ResourceLoaders::registerAll();
}

void ResourceManager::destroyGlobal()
{
   Platform::setExcludedDirectoryRefresher(nullptr);
   // The global pointer is cleared after the delete, so an instance destructor that uses it still
   // finds the manager.
   delete ::ResourceManager;
   ::ResourceManager = nullptr;
}

// The object starts out with UnconfirmedFlag. A caller that has a real file behind it must set the
// flags, or the next sweep may free it.
ResourceObject *ResourceManager::createObject(InternedString path, InternedString name)
{
   ResourceObject *object = new ResourceObject;
   object->linkResourceAfter(&mResourceList);
   mDictionary.insert(object, path, name);
   return object;
}

ResourceObject *ResourceManager::findOrCreate(InternedString path, InternedString name)
{
   ResourceObject *object = mDictionary.find(path, name);
   return object ? object : createObject(path, name);
}

void ResourceManager::freeObject(ResourceObject *object)
{
   // The object leaves both lists and the dictionary before its instance is destroyed, so code run
   // by the instance's destructor cannot look it up again.
   object->unlinkPurge();
   object->unlinkResource();
   mDictionary.remove(object);
   object->destroyInstance();
   delete object;
   mRemovalCount++;
}

bool ResourceManager::forgetResource(ResourceObject *object)
{
   // A locked resource is still in use by someone, so it stays and the call reports false.
   if (!object || object->lockCount > 0)
      return false;
   freeObject(object);
   return true;
}

ResourceObject *ResourceManager::firstResource() const
{
   return mResourceList.nextResource == &mResourceList ? nullptr : mResourceList.nextResource;
}

ResourceObject *ResourceManager::nextResourceOf(ResourceObject *object) const
{
   if (!object || object->nextResource == &mResourceList)
      return nullptr;
   return object->nextResource;
}

//-----------------------------------------------------------------------------
// Finding and loading

ResourceObject *ResourceManager::find(const char *path)
{
   if (!path)
      return nullptr;

   InternedString dir, name;
   splitPathName(path, dir, name);
   // A known name is answered from the index without asking the disk whether the file is still
   // there.
   if (ResourceObject *object = mDictionary.find(dir, name))
      return object;

   // Picks up a file that appeared after the last scan and registers it, so a lookup can add to
   // the index.
   if (Platform::isFile(path))
   {
      ResourceObject *object = createObject(dir, name);
      object->flags = ResourceObject::PlainFileFlag;
      object->fileOffset = 0;
      // A negative size stands for failure and is stored as 0, since the cast would turn it into a
      // huge unsigned number.
      const S32 size = Platform::getFileSize(path);
      object->fileSize = object->compressedSize = size < 0 ? 0 : U32(size);
      mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag);
      return object;
   }

   // A name is logged for each failed lookup, repeats included; takeMissingFileList drops the
   // repeats.
   if (mLoggingMissingFiles)
      mMissingFileLog.pushBack(strDuplicate(path));
   return nullptr;
}

// Builds a new instance from the resource's stream and closes the stream on each path out. It does
// not store the result: load caches it, while loadUnmanaged hands it to the caller. The object's
// crc is overwritten either way, with InitialCrc when no sum was asked for or required.
ResourceInstance *ResourceObject::construct(bool computeCrc)
{
   Stream *stream = ::ResourceManager->loadStream(this);
   if (!stream)
      return nullptr;

   if (computeCrc || alwaysComputesCrc(name))
      crc = crc32OfStream(*stream, InitialCrc);
   else
      crc = InitialCrc;

   ResourceCreateFunction create = ::ResourceManager->createFunctionFor(name);
   if (!create)
   {
      Con::printError("ResourceObject::construct: NULL resource create function for '%s'.", name);
      ::ResourceManager->closeStream(stream);
      return nullptr;
   }

   // This local hides the member of the same name, so the object's cached instance is untouched
   // here.
   ResourceInstance *instance = create(*stream);
   if (instance)
      instance->mSourceResource = this;
   ::ResourceManager->closeStream(stream);
   return instance;
}

ResourceObject *ResourceManager::load(const char *path, bool computeCrc)
{
   ResourceObject *object = find(path);
   if (!object)
      return nullptr;

   // A cached instance would skip construct and with it the checksum, so an idle one is dropped
   // and rebuilt. A locked one is in use and stays, and then no new sum is computed.
   if (object->lockCount == 0 && computeCrc && object->instance)
   {
      object->unlinkPurge();
      object->destroyInstance();
   }

   // The lock is taken before construct, so a forgetResource or dropInstance call made while the
   // instance is being created leaves this object alone.
   object->lockCount++;
   object->unlinkPurge();
   if (object->instance)
      return object;

   ResourceInstance *instance = object->construct(computeCrc);
   if (!instance)
   {
      // Gives back the lock taken above. The object stays indexed, so a later load can try again.
      object->lockCount--;
      return nullptr;
   }
   object->instance = instance;
   return object;
}

// Creates a fresh instance on each call, even when a cached one exists. It belongs to the caller,
// takes no lock, and has its link to the resource cleared because the manager does not track it.
ResourceInstance *ResourceManager::loadUnmanaged(const char *path, bool computeCrc)
{
   ResourceObject *object = find(path);
   if (!object)
      return nullptr;
   ResourceInstance *instance = object->construct(computeCrc);
   if (instance)
      instance->mSourceResource = nullptr;
   return instance;
}

// Going from 2 locks to 1 changes nothing else; going from 1 to 0 puts the instance at the front
// of the purge list, where it stays available to load until purged. An extra unlock at 0 is
// ignored.
ResourceObject *ResourceManager::unlock(ResourceObject *object)
{
   if (!object)
      return nullptr;
   if (object->lockCount > 0 && --object->lockCount == 0 && object->instance)
      object->linkPurgeAfter(&mPurgeList);
   return object;
}

void ResourceManager::purge()
{
   // Takes the head afresh each time, so resources that an instance's destructor unlocks are
   // purged in the same call.
   while (mPurgeList.next != &mPurgeList)
   {
      ResourceObject *object = mPurgeList.next;
      object->unlinkPurge();
      object->destroyInstance();
      // Such an object has no file confirmed by a scan, so without its instance there is nothing
      // to keep it for.
      if (object->flags & ResourceObject::UnconfirmedFlag)
         freeObject(object);
   }
}

// Unlike forgetResource, this keeps the object in the index, so the next load builds the instance
// again.
void ResourceManager::dropInstance(ResourceObject *object)
{
   if (!object || object->lockCount > 0)
      return;
   object->unlinkPurge();
   object->destroyInstance();
}

//-----------------------------------------------------------------------------
// Streams

Stream *ResourceManager::openStream(const char *path)
{
   // An unknown path gives null. The caller must end with closeStream, because the result may be a
   // filter on top of an archive stream.
   return loadStream(find(path));
}

Stream *ResourceManager::loadStream(ResourceObject *object)
{
   if (!object)
      return nullptr;
   if (mLoggingFileAccess)
      Con::printNormal("FILE ACCESS: %s/%s", object->path ? object->path : "", object->name);

   // Tested before the zip case, because an archive's own object is a plain file that also carries
   // zipPath and zipName.
   if (object->isPlainFile())
   {
      FileStream *file = new FileStream;
      if (!file->open(buildPathName(object->name, object->path), File::Read))
      {
         delete file;
         return nullptr;
      }
      // Replaces the indexed size with the real one, which matters after recordWrittenFile has
      // stored 0.
      object->fileSize = file->getSize();
      return file;
   }

   if (!object->isZipEntry())
      return nullptr;

   FileStream *archive = new FileStream;
   ZipLocalFileHeader header;
   // fileOffset points at the entry's local header, not its data; reading the header leaves the
   // archive positioned where the data begins.
   if (!archive->open(buildPathName(object->zipName, object->zipPath), File::Read) ||
       !archive->setPosition(object->fileOffset) || !header.read(*archive))
   {
      Con::printError("ResourceManager::loadStream: '%s' Not in the zip! (%s/%s)", object->name,
                      object->zipPath ? object->zipPath : "", object->zipName ? object->zipName : "");
      delete archive;
      return nullptr;
   }

   // The central directory's sizes were checked against its method; a local
   // header naming another method would have them read the wrong way.
   const bool deflated = object->zipCompression == ZipEntry::Deflate;
   if (header.compressionMethod != (deflated ? ZipMethodDeflate : ZipMethodStored))
   {
      Con::printError("ResourceManager::loadStream: '%s' has a local header that disagrees with its zip's "
                      "directory (%s/%s)",
                      object->name, object->zipPath ? object->zipPath : "", object->zipName ? object->zipName : "");
      delete archive;
      return nullptr;
   }

   // Stored entries are read through a window on the archive. An empty deflated entry takes the
   // same way with a window of 0 bytes, and gets no entry check since nothing is inflated.
   if (!deflated || object->fileSize == 0)
   {
      ZipStoredRStream *window = new ZipStoredRStream;
      window->attach(archive);
      if (!window->setWindow(archive->getPosition(), object->fileSize))
      {
         Con::printError("ResourceManager::loadStream: '%s' runs past the end of its zip (%s/%s)", object->name,
                         object->zipPath ? object->zipPath : "", object->zipName ? object->zipName : "");
         // The window already holds the archive, so closing it deletes both. In the inflater case
         // below, a failed attach means the two have to be deleted one by one.
         closeStream(window);
         return nullptr;
      }
      if (!deflated)
         window->setEntryCheck(object->zipCrc, object->name);
      return window;
   }

   ZipSubRStream *inflater = new ZipSubRStream;
   if (!inflater->attach(archive))
   {
      delete inflater;
      delete archive;
      return nullptr;
   }
   inflater->setUncompressedSize(object->fileSize);
   inflater->setEntryCheck(object->zipCrc, object->name);
   return inflater;
}

void ResourceManager::closeStream(Stream *stream)
{
   // Peels filters from the outside in. The source is fetched before detach and deletion, as
   // afterwards it could not be reached through the filter; the innermost stream is deleted last.
   // A null stream passes straight through.
   while (FilterStream *filter = dynamic_cast<FilterStream *>(stream))
   {
      Stream *source = filter->getSource();
      filter->detach();
      delete filter;
      stream = source;
   }
   delete stream;
}

//-----------------------------------------------------------------------------
// Loaders

InternedString ResourceManager::addCreateFunction(const char *extension, ResourceCreateFunction function)
{
   ResourceTypeEntry *entry = new ResourceTypeEntry;
   entry->extension = StringTable->insert(extension);
   entry->createFunction = function;
   // Added at the front, so a later registration for the same extension takes precedence over an
   // earlier one.
   entry->next = mExtensions;
   mExtensions = entry;
   return entry->extension;
}

ResourceCreateFunction ResourceManager::createFunctionFor(const char *name) const
{
   const char *dot = name ? strFindLastChar(name, '.') : nullptr;
   if (!dot)
      return nullptr;
   // Registered extensions are interned, so one that the string table does not know cannot have a
   // loader. The text is taken from the last dot: "a.b.dts" looks up ".dts".
   InternedString extension = StringTable->lookup(dot);
   if (!extension)
      return nullptr;
   for (ResourceTypeEntry *entry = mExtensions; entry; entry = entry->next)
      if (entry->extension == extension)
         return entry->createFunction;
   return nullptr;
}

bool ResourceManager::addInstance(const char *path, ResourceInstance *instance, bool keepLocked)
{
   InternedString dir, name;
   splitPathName(path, dir, name);
   ResourceObject *object = findOrCreate(dir, name);
   // A name that already has an instance is refused, and the caller keeps the one it passed in.
   if (object->instance)
      return false;

   mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag | ResourceObject::ZipEntryFlag);
   object->instance = instance;
   instance->mSourceResource = object;
   // Starts one lock too high so that unlock can settle the state: 2 becomes 1 and stays locked, 1
   // becomes 0 and enters the purge list.
   object->lockCount = keepLocked ? 2 : 1;
   unlock(object);
   return true;
}

//-----------------------------------------------------------------------------
// Mod paths

void ResourceManager::refreshExcludedDirectories()
{
   Platform::clearExcludedDirectories();
   const char *list = Con::isActive() ? Con::getVariableString(ExcludedDirectoriesVariable) : nullptr;
   if (!list)
      list = DefaultExcludedDirectories;

   // Works on a copy because the split writes terminators over the semicolons. ".svn;CVS" yields
   // two names, and empty pieces are skipped.
   char buffer[PathNameBufferSize];
   strCopyN(buffer, list, sizeof(buffer) - 1)[sizeof(buffer) - 1] = 0;
   char *piece = buffer;
   while (piece)
   {
      char *end = strFindChar(piece, ';');
      if (end)
         *end = 0;
      if (*piece)
         Platform::addExcludedDirectory(piece);
      piece = end ? end + 1 : nullptr;
   }
}

// For "mods/base" this looks in "mods" for "base.zip", so "Base.ZIP" matches as well. Returns
// false both when there is no such archive and when it cannot be opened.
bool ResourceManager::addZipNamedAfter(const char *path)
{
   char wanted[PathNameBufferSize];
   strFormat(wanted, sizeof(wanted), "%s.zip", path);

   // The archive lies beside the mod directory: list that directory and
   // compare names without regard to case.
   InternedString dir, name;
   splitPathName(wanted, dir, name);
   Vector<FileInfo> files;
   Platform::dumpPath(dir ? dir : ".", files, 0);
   for (U32 i = 0; i < files.size(); i++)
   {
      if (strCompareNoCase(files[i].fileName, name) != 0)
         continue;

      InternedString archiveName = files[i].fileName;
      // Stored under dir, which is null for the working directory, rather than the "." used for
      // listing, so that lookups through splitPathName find it.
      ResourceObject *object = findOrCreate(dir, archiveName);
      object->flags = ResourceObject::PlainFileFlag;
      object->fileOffset = 0;
      object->fileSize = object->compressedSize = files[i].fileSize;
      object->zipName = archiveName;
      object->zipPath = dir;
      mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag);
      return registerZipEntries(object);
   }
   return false;
}

void ResourceManager::registerDirectoryTree(const char *path)
{
   Vector<FileInfo> files;
   Platform::dumpPath(path, files, -1);
   for (U32 i = 0; i < files.size(); i++)
   {
      const FileInfo &file = files[i];
      // Reusing a known object keeps its instance and locks across a rescan; assigning the flags
      // below clears UnconfirmedFlag.
      ResourceObject *object = findOrCreate(file.directory, file.fileName);
      object->flags = ResourceObject::PlainFileFlag;
      object->fileOffset = 0;
      object->fileSize = object->compressedSize = file.fileSize;
      mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag);

      if (hasExtensionNoCase(file.fileName, ".zip"))
      {
         // registerZipEntries opens the archive by these two fields and copies them to each entry
         // it creates.
         object->zipPath = file.directory;
         object->zipName = file.fileName;
         registerZipEntries(object);
      }
   }
}

bool ResourceManager::registerZipEntries(ResourceObject *archive)
{
   ZipAggregate zip;
   if (!zip.open(buildPathName(archive->zipName, archive->zipPath)))
   {
      Con::printError("Error opening zip (%s/%s), need to handle this better...",
                      archive->zipPath ? archive->zipPath : "", archive->zipName ? archive->zipName : "");
      return false;
   }

   const Vector<ZipEntry> &entries = zip.entries();
   for (U32 i = 0; i < entries.size(); i++)
   {
      const ZipEntry &entry = entries[i];
      // Matching on the archive too means a rescan updates this archive's own entry rather than
      // one of the same name from another archive.
      ResourceObject *object = mDictionary.find(entry.path, entry.name, archive->zipPath, archive->zipName);
      if (!object)
      {
         object = createObject(entry.path, entry.name);
         object->zipPath = archive->zipPath;
         object->zipName = archive->zipName;
      }
      object->flags = ResourceObject::ZipEntryFlag;
      object->fileSize = entry.uncompressedSize;
      object->compressedSize = entry.compressedSize;
      object->fileOffset = entry.localHeaderOffset;
      object->zipCrc = entry.crc32;
      object->zipCompression = entry.compression;
      mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag);
   }
   return true;
}

void ResourceManager::removeUnconfirmed()
{
   ResourceObject *object = mResourceList.nextResource;
   while (object != &mResourceList)
   {
      // Read before the object may be freed. The object after it stays valid, because an object
      // without an instance runs no resource destructor when freed.
      ResourceObject *following = object->nextResource;
      // Objects still locked or holding an instance survive the sweep with the flag set; purge
      // frees them once their instance is idle.
      if ((object->flags & ResourceObject::UnconfirmedFlag) && !object->instance && object->lockCount == 0)
         freeObject(object);
      object = following;
   }
}

void ResourceManager::setModPaths(U32 count, const char **paths)
{
   // Remember what this scan flags, so that a scan that finds no valid path
   // can put everything back as it was.
   Vector<ResourceObject *> flagged;
   for (ResourceObject *object = firstResource(); object; object = nextResourceOf(object))
   {
      // Objects that were unconfirmed before this scan are not recorded, so putting things back
      // leaves them unconfirmed.
      if (object->flags & ResourceObject::UnconfirmedFlag)
         continue;
      object->flags |= ResourceObject::UnconfirmedFlag;
      flagged.pushBack(object);
   }

   refreshExcludedDirectories();

   Vector<const char *> valid;
   for (U32 i = 0; i < count; i++)
   {
      const char *path = paths[i];
      const bool isDirectory =
         Platform::isSubDirectory(".", path) && !Platform::isExcludedDirectory(path);
      bool zipDone = false;
      // A path counts as valid if it is a directory or has an archive beside it. zipDone keeps the
      // archive from being registered twice; for a real directory the archive is optional and its
      // result is ignored.
      if (!isDirectory && !(zipDone = addZipNamedAfter(path)))
      {
         Con::printError("setModPaths: invalid mod path directory name: '%s'", path);
         continue;
      }
      if (!zipDone)
         addZipNamedAfter(path);
      registerDirectoryTree(path);
      valid.pushBack(path);
   }

   Platform::clearExcludedDirectories();

   // mModPaths keeps its former value here as well, and nothing is swept.
   if (valid.empty())
   {
      for (U32 i = 0; i < flagged.size(); i++)
         flagged[i]->flags &= ~U32(ResourceObject::UnconfirmedFlag);
      return;
   }

   // One extra byte per path covers the separators and the terminator: "base" and "mods/x" need 5
   // + 7 = 12 bytes for "base;mods/x".
   U32 length = 0;
   for (U32 i = 0; i < valid.size(); i++)
      length += strLength(valid[i]) + 1;
   memoryFree(mModPaths);
   mModPaths = static_cast<char *>(memoryAlloc(length, true));
   mModPaths[0] = 0;
   for (U32 i = 0; i < valid.size(); i++)
   {
      if (i > 0)
         strCat(mModPaths, ";");
      strCat(mModPaths, valid[i]);
   }
   // Has to come after all paths are registered, or objects of paths not yet scanned would be
   // freed.
   removeUnconfirmed();
}

const char *ResourceManager::getModPathString() const
{
   return mModPaths;
}

//-----------------------------------------------------------------------------
// Writing

bool ResourceManager::isWritablePath(const char *path)
{
   if (!path || path[0] == '/' || strFindChar(path, ':'))
      return false;

   // No component may climb out of the game's tree.
   const char *component = path;
   for (;;)
   {
      const char *end = component;
      while (*end && *end != '/' && *end != '\\')
         end++;
      // The whole component must be two dots: "a/../b" is refused, while "a/..b" has a component
      // of three characters and passes.
      if (end - component == 2 && component[0] == '.' && component[1] == '.')
         return false;
      if (!*end)
         return true;
      component = end + 1;
   }
}

bool ResourceManager::isUnderModPaths(const char *name)
{
   const char *paths = ::ResourceManager ? ::ResourceManager->getModPathString() : nullptr;
   // Without any mod paths there is nothing to restrict to, so each name counts as inside.
   if (!paths || !paths[0])
      return true;
   for (const char *walk = paths;;)
   {
      const char *end = strFindChar(walk, ';');
      const dsize_t length = end ? dsize_t(end - walk) : strLength(walk);
      // The slash test makes the match end at a directory boundary: "base" covers "base/x.cs" but
      // not "baseball/x.cs". An equal prefix means name has at least length characters, so
      // name[length] is within the string.
      if (length > 0 && strCompareNNoCase(name, walk, length) == 0 && name[length] == '/')
         return true;
      if (!end)
         return false;
      walk = end + 1;
   }
}

bool ResourceManager::isWritableFileName(const char *path)
{
   // Also demands a directory part: "base/prefs.cs" passes, "prefs.cs" does not.
   return isWritablePath(path) && strFindChar(path, '/');
}

bool ResourceManager::openWritableFile(FileStream &stream, const char *path, File::AccessMode mode)
{
   if (!isWritableFileName(path))
      return false;
   if (!Platform::createPath(path) || !stream.open(path, mode))
      return false;
   // Recorded once the open has succeeded, so find knows the file without a rescan and a failed
   // open leaves no entry.
   recordWrittenFile(path);
   return true;
}

void ResourceManager::recordWrittenFile(const char *path)
{
   InternedString dir, name;
   splitPathName(path, dir, name);
   ResourceObject *object = findOrCreate(dir, name);
   object->flags = ResourceObject::PlainFileFlag;
   object->fileOffset = 0;
   // getFileSize reports this 0 until loadStream opens the file and stores its real size.
   object->fileSize = object->compressedSize = 0;
   mDictionary.reinsertAfter(object, ResourceObject::PlainFileFlag);
}

//-----------------------------------------------------------------------------
// Queries

U32 ResourceManager::getFileSize(const char *path)
{
   ResourceObject *object = find(path);
   // A missing file and an empty one both give 0. For a zip entry this is the uncompressed size.
   return object ? object->fileSize : 0;
}

const char *ResourceManager::directoryOf(const char *path)
{
   ResourceObject *object = find(path);
   return object ? object->path : nullptr;
}

bool ResourceManager::computeFileCrc(const char *path, U32 &crc, U32 start)
{
   ResourceObject *object = find(path);
   // Objects made by addInstance alone have no file to read, and a locked resource is in use, so
   // both are refused.
   if (!object || !(object->flags & (ResourceObject::PlainFileFlag | ResourceObject::ZipEntryFlag)) ||
       object->lockCount > 0)
      return false;

   // An idle instance is dropped here, so the next load builds a new one from the file.
   object->unlinkPurge();
   object->destroyInstance();

   Stream *stream = loadStream(object);
   if (!stream)
      return false;

   // Read piece by piece so that a damaged archive entry fails the sum.
   U8 piece[CrcPieceSize];
   // start lets a caller carry one sum across several files by passing in the previous result.
   U32 value = start;
   U32 remaining = stream->getSize();
   bool readWhole = true;
   while (remaining > 0 && readWhole)
   {
      const U32 count = remaining < U32(CrcPieceSize) ? remaining : U32(CrcPieceSize);
      const U32 before = stream->getPosition();
      // Success, bytes actually moved and stream status are checked together. A file of 10000
      // bytes is read as 4096, 4096 and 1808.
      readWhole = stream->readBytes(count, piece) && stream->getPosition() - before == count &&
                  (stream->getStatus() == Stream::Ok || stream->getStatus() == Stream::EndOfStream);
      value = crc32OfBuffer(piece, count, value);
      remaining -= count;
   }
   closeStream(stream);
   if (!readWhole)
      return false;
   // Written after a complete read and not before, so the caller's value is untouched on failure.
   crc = value;
   return true;
}

// Pass null to start and the previous result to continue; that object must still exist, since the
// walk goes on from its link. The name points into buildPathName's buffer and is lost when another
// name is built.
ResourceObject *ResourceManager::findNextMatch(const char *pattern, const char **fullName, ResourceObject *after)
{
   ResourceObject *object = after ? nextResourceOf(after) : firstResource();
   for (; object; object = nextResourceOf(object))
   {
      const char *name = buildPathName(object->name, object->path);
      if (FindMatch::matchesPattern(pattern, name, false))
      {
         *fullName = name;
         return object;
      }
   }
   return nullptr;
}

// Walks like findNextMatch, with the same rules for after and fullName, but accepts a name that
// fits any pattern of the list.
ResourceObject *ResourceManager::findNextMatchMulti(const char *patterns, const char **fullName,
                                                    ResourceObject *after)
{
   ResourceObject *object = after ? nextResourceOf(after) : firstResource();
   for (; object; object = nextResourceOf(object))
   {
      const char *name = buildPathName(object->name, object->path);
      if (FindMatch::matchesAnyPattern(patterns, name, false))
      {
         *fullName = name;
         return object;
      }
   }
   return nullptr;
}

S32 ResourceManager::collectMatches(FindMatch &match)
{
   // Accepted names live in this shared buffer, so the next call overwrites them.
   static char buffer[MatchBufferSize];
   U32 used = 0;
   for (ResourceObject *object = firstResource(); object && !match.isFull(); object = nextResourceOf(object))
   {
      const char *name = buildPathName(object->name, object->path);
      const U32 length = strLength(name) + 1;
      // Ends the walk at the first name that does not fit, even if a shorter one further on would.
      if (used + length > U32(MatchBufferLimit))
         break;
      memCopy(buffer + used, name, length);
      // The space is claimed just for an accepted name; a rejected one is overwritten by the next
      // candidate.
      if (match.offerName(buffer + used, false))
         used += length;
   }
   return S32(match.numMatches());
}

//-----------------------------------------------------------------------------
// Missing-file log

void ResourceManager::clearMissingFileLog()
{
   for (U32 i = 0; i < mMissingFileLog.size(); i++)
      memoryFree(mMissingFileLog[i]);
   mMissingFileLog.clear();
}

void ResourceManager::enableMissingFileLog(bool on)
{
   mLoggingMissingFiles = on;
   // Switching the log off also discards names that nobody has collected.
   if (!on)
      clearMissingFileLog();
}

bool ResourceManager::takeMissingFileList(Vector<char *> &list)
{
   // Taken before the transfer, so the result is true even when the list already held each logged
   // name.
   const bool hadAny = !mMissingFileLog.empty();
   for (U32 i = 0; i < mMissingFileLog.size(); i++)
   {
      char *name = mMissingFileLog[i];
      bool known = false;
      // The list grows as names are added, so this catches repeats within the log as well as names
      // from earlier calls. Names that are added belong to the list from then on; repeats are
      // freed here.
      for (U32 j = 0; j < list.size() && !known; j++)
         known = strCompare(list[j], name) == 0;
      if (known)
         memoryFree(name);
      else
         list.pushBack(name);
   }
   mMissingFileLog.clear();
   return hadAny;
}

//-----------------------------------------------------------------------------
// Script functions

ConsoleFunction(setModPaths, void, 2, 2,
                "(string paths)Set the mod paths the resource manager is using. These are semicolon delimited.")
{
   if (!::ResourceManager)
      return;
   char buffer[ScriptModPathsLength + 1];
   // Text beyond 511 bytes is cut off, and the terminator is written explicitly for a source that
   // fills the buffer.
   strCopyN(buffer, argv[1], ScriptModPathsLength)[ScriptModPathsLength] = 0;

   Vector<const char *> paths;
   char *piece = buffer;
   while (piece)
   {
      char *end = strFindChar(piece, ';');
      if (end)
         *end = 0;
      // These pointers refer to the local buffer, which is enough because setModPaths joins the
      // paths into a string of its own.
      if (*piece)
         paths.pushBack(piece);
      piece = end ? end + 1 : nullptr;
   }
   ::ResourceManager->setModPaths(paths.size(), paths.address());
}

ConsoleFunction(getModPaths, const char *, 1, 1, "Return the mod paths the resource manager is using.")
{
   const char *paths = ::ResourceManager ? ::ResourceManager->getModPathString() : nullptr;
   // Before the first successful setModPaths there is no string, and the script gets an empty one.
   return paths ? paths : "";
}

ConsoleFunction(purgeResources, void, 1, 1, "Purge resources from the resource manager.")
{
   // Frees instances that are no longer locked; those in use stay loaded.
   if (::ResourceManager)
      ::ResourceManager->purge();
}
