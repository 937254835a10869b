// The texture cache, its handles, zombify and resurrect, and the texture
// script functions. The GL upload itself is in textureUpload.cpp.
#include "dgl/textureManager.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/bitmapResources.h"
#include "dgl/gBitmap.h"
#include "math/mathBits.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

#include <initializer_list>

// Caches textures under their name, kind and clamp flag, and counts the handles that use each
// entry. A handle loads through loadTexture, which searches the cache, the files and the parent
// directories; registerTexture then prepares the bitmap and creates the GL texture. Releasing the
// last handle frees an entry unless it is held, and clearHolds ends the holds. zombify drops the
// GL names and resurrect rebuilds them in the same entries, so handles survive. create must come
// before any load.
bool TextureManager::smallTexturesActive = false;
bool TextureManager::smForce16BitTexture = false;
bool TextureManager::smForcePalettedTexture = false;
bool TextureManager::smAllowCompression = false;
bool TextureManager::smDisableSubImage = false;
bool TextureManager::smTextureTrilinear = false;
F32 TextureManager::smTextureAnisotropy = 0.0f;
GLenum TextureManager::smCompressionHint = GL_FASTEST;

bool TextureManager::smActive = false;
// Raised by each create(). A handle stamped with an older number reads as empty, because destroy()
// has freed the entry it points to.
U32 TextureManager::smGeneration = 0;
bool TextureManager::smZombie = false;
bool TextureManager::smResurrecting = false;
CachedTexture **TextureManager::smBuckets = nullptr;
// Links all entries, named or not; the buckets hold named entries only.
CachedTexture *TextureManager::smList = nullptr;
S32 TextureManager::smMipReduction = 0;
S32 TextureManager::smSkyMipReduction = 0;
S32 TextureManager::smInteriorMipReduction = 0;

namespace
{
   enum
   {
      NameBytes = 1024,
   };

   struct Listener
   {
      TextureManager::EventCallback callback;
      void *userData;
      U32 id;
   };

   Vector<Listener> gListeners;
   // Ids count up and are independent of list positions, which shift when a listener is erased.
   U32 gNextListenerId = 0;

   U32 kindIndex(TextureKind kind) { return U32(kind); }

   bool keepsOneLevel(TextureKind kind)
   {
      // registerTexture builds no mip levels for these kinds and applies no mip reduction to them.
      return kind == TextureKind::OneLevel || kind == TextureKind::OneLevelKeep || kind == TextureKind::BitmapOnly;
   }

   U32 bucketOf(InternedString name)
   {
      // Only the name is hashed, so entries that differ in kind or clamp share a bucket and find()
      // tells them apart.
      return Con::hashInternedString(name) % TextureManager::BucketCount;
   }

   S32 clampReduction(S32 reduction)
   {
      return reduction < 0 ? 0 : (reduction > TextureManager::MaxMipReduction ? S32(TextureManager::MaxMipReduction) : reduction);
   }

   // Kinds 8 and 9 halve every byte of level 0 (kind 9 inverts it first).
   void preprocessBytes(GBitmap *bitmap, TextureKind kind)
   {
      if (kind != TextureKind::TerrainHalved && kind != TextureKind::TerrainInvertedHalved)
         return;
      // Works in place on the caller's bitmap. A byte of 200 becomes 100, or 27 when inverted
      // first: 255 - 200 is 55, halved and rounded down.
      U8 *bits = bitmap->getBits(0);
      const U32 count = bitmap->getMipWidth(0) * bitmap->getMipHeight(0) * bitmap->getBytesPerPixel();
      for (U32 i = 0; i < count; i++)
      {
         U8 value = bits[i];
         if (kind == TextureKind::TerrainInvertedHalved)
            value = U8(~value);
         bits[i] = U8(value >> 1);
      }
   }

   // An RGB bitmap and its ".alpha.jpg" companion as one RGBA bitmap.
   GBitmap *joinAlpha(const GBitmap &color, const GBitmap &alpha)
   {
      // Both bitmaps must have the same size and the alpha one byte a pixel; loadBitmap checks
      // this first. The caller owns the result and still owns both inputs.
      const U32 width = color.getMipWidth(0), height = color.getMipHeight(0);
      GBitmap *joined = new GBitmap(width, height, false, GBitmap::RGBA);
      const U8 *rgb = color.getBits(0);
      const U8 *a = alpha.getBits(0);
      U8 *out = joined->getBits(0);
      for (U32 i = 0; i < width * height; i++, rgb += 3, out += 4)
      {
         out[0] = rgb[0];
         out[1] = rgb[1];
         out[2] = rgb[2];
         out[3] = a[i];
      }
      return joined;
   }

   GBitmap *loadUnmanagedBitmap(const char *name)
   {
      if (!::ResourceManager)
         return nullptr;
      ResourceInstance *instance = ::ResourceManager->loadUnmanaged(name);
      GBitmap *bitmap = dynamic_cast<GBitmap *>(instance);
      // A resource that is not a bitmap is deleted here, because nothing else would hold it once
      // null is returned.
      if (instance && !bitmap)
         delete instance;
      return bitmap;
   }

   bool palettedTexturesUsable()
   {
      return gGLState.palettedTexture && !Con::getVariableBool("$pref::OpenGL::disableEXTPalettedTexture");
   }
}

//------------------------------------------------------------------------------
// Handles

TextureRef::TextureRef(const char *name, TextureKind kind, bool clamp) : mEntry(nullptr), mGeneration(0)
{
   take(TextureManager::loadTexture(name, kind, clamp));
}

TextureRef::TextureRef(const char *name, GBitmap *bitmap, TextureKind kind, bool clamp)
   : mEntry(nullptr), mGeneration(0)
{
   take(TextureManager::registerTexture(name, bitmap, kind, clamp));
}

TextureRef::TextureRef(const TextureRef &other) : mEntry(nullptr), mGeneration(0)
{
   // Copying a handle from an earlier generation gives an empty one instead of a pointer to a
   // freed entry.
   take(other.mGeneration == TextureManager::getGeneration() ? other.mEntry : nullptr);
}

TextureRef::~TextureRef()
{
   release();
}

TextureRef &TextureRef::operator=(const TextureRef &other)
{
   if (&other == this)
      return *this;
   CachedTexture *entry = other.mGeneration == TextureManager::getGeneration() ? other.mEntry : nullptr;
   // The new entry is counted before the old one is released, so that the count cannot touch zero
   // in between when both handles share an entry.
   if (entry)
      entry->refCount++;
   release();
   mEntry = entry;
   mGeneration = TextureManager::getGeneration();
   return *this;
}

// For a handle that holds nothing yet, as in the constructors: an entry already in mEntry would be
// overwritten without giving its reference back.
void TextureRef::take(CachedTexture *entry)
{
   mEntry = entry;
   mGeneration = TextureManager::getGeneration();
   if (entry)
      entry->refCount++;
}

CachedTexture *TextureRef::getEntry() const
{
   return mGeneration == TextureManager::getGeneration() ? mEntry : nullptr;
}

void TextureRef::dropStale()
{
   // The pointer is forgotten without lowering a count, since the entry it names no longer exists.
   if (mGeneration != TextureManager::getGeneration())
      mEntry = nullptr;
}

bool TextureRef::set(const char *name, TextureKind kind, bool clamp)
{
   dropStale();
   CachedTexture *entry = TextureManager::loadTexture(name, kind, clamp);
   // Loading the same texture again leaves the count alone. If the load fails, the handle gives up
   // its old texture and ends empty.
   if (entry != mEntry)
   {
      if (entry)
         entry->refCount++;
      release();
      mEntry = entry;
      mGeneration = TextureManager::getGeneration();
   }
   return mEntry != nullptr;
}

void TextureRef::release()
{
   dropStale();
   // After destroy() the generation still matches until the next create(), so the active check is
   // what keeps a late release away from a freed entry.
   if (!TextureManager::isActive() || !mEntry)
      return;
   CachedTexture *entry = mEntry;
   mEntry = nullptr;
   entry->refCount--;
   // A held entry may fall to a count of zero and stay cached, ready for the next load, until
   // clearHolds frees it.
   if (entry->holding)
   {
      AssertFatal(entry->refCount >= 0, formatTempString("Texture holding out of balance: %d (0x%x)", entry->refCount,
                                                         entry->refCount));
   }
   else if (entry->refCount <= 0)
      TextureManager::freeTexture(entry);
}

U32 TextureRef::getGLTexture() const
{
   const CachedTexture *entry = getEntry();
   if (!entry)
      return 0;
   // An entry without a small texture falls back to its full one.
   if (TextureManager::smallTexturesActive && entry->smallTexGLName)
      return entry->smallTexGLName;
   return entry->texGLName;
}

const char *TextureRef::getName() const { return getEntry() ? getEntry()->name : nullptr; }
// These getters answer 0 or null for an empty or outdated handle, so callers need no check of
// their own.
U32 TextureRef::getWidth() const { return getEntry() ? getEntry()->bitmapWidth : 0; }
U32 TextureRef::getHeight() const { return getEntry() ? getEntry()->bitmapHeight : 0; }
U32 TextureRef::getTextureWidth() const { return getEntry() ? getEntry()->texWidth : 0; }
U32 TextureRef::getTextureHeight() const { return getEntry() ? getEntry()->texHeight : 0; }
U32 TextureRef::getDownloadedWidth() const { return getEntry() ? getEntry()->downloadedWidth : 0; }
U32 TextureRef::getDownloadedHeight() const { return getEntry() ? getEntry()->downloadedHeight : 0; }
GBitmap *TextureRef::getBitmap() const { return getEntry() ? getEntry()->bitmap : nullptr; }

void TextureRef::setClamp(bool clamp)
{
   dropStale();
   if (!mEntry)
      return;
   // The change reaches all handles of the entry. The flag is also part of the cache key, so from
   // now on lookups find the entry under the new value.
   mEntry->clamp = clamp;
   // Without usable GL the flag alone is stored; resurrect passes it on when it creates the
   // texture again.
   if (!TextureManager::isGLUsable())
      return;
   // GL_CLAMP can blend the border colour into the edge texels, so edge clamping is preferred
   // where the driver offers it.
   const GLint wrap = clamp ? GLint(gGLState.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GLint(GL_REPEAT);
   for (U32 name : {mEntry->texGLName, mEntry->smallTexGLName})
      if (name)
      {
         glBindTexture(GL_TEXTURE_2D, name);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      }
}

void TextureRef::setFilterNearest()
{
   dropStale();
   if (!mEntry)
      return;
   // Recorded on the shared entry even when GL cannot be called now.
   mEntry->filterNearest = true;
   if (mEntry->texGLName && TextureManager::isGLUsable())
   {
      glBindTexture(GL_TEXTURE_2D, mEntry->texGLName);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
   }
}

//------------------------------------------------------------------------------
// Life cycle

void TextureManager::create()
{
   AssertFatal(!smActive, "TextureManager::create - already created!");
   if (smActive)
      return;
   smGeneration++;
   // new leaves the pointers unset, so each bucket must be cleared before the first lookup walks
   // it.
   smBuckets = new CachedTexture *[BucketCount];
   for (U32 i = 0; i < BucketCount; i++)
      smBuckets[i] = nullptr;
   smList = nullptr;
   smZombie = false;
   Con::bindVariable("$pref::OpenGL::force16BitTexture", TypeBool, &smForce16BitTexture);
   Con::bindVariable("$pref::OpenGL::forcePalettedTexture", TypeBool, &smForcePalettedTexture);
   Con::bindVariable("$pref::OpenGL::allowCompression", TypeBool, &smAllowCompression);
   Con::bindVariable("$pref::OpenGL::disableSubImage", TypeBool, &smDisableSubImage);
   Con::bindVariable("$pref::OpenGL::textureTrilinear", TypeBool, &smTextureTrilinear);
   Con::bindVariable("$pref::OpenGL::textureAnisotropy", TypeF32, &smTextureAnisotropy);
   smActive = true;
}

void TextureManager::preDestroy()
{
   AssertFatal(smActive, "TextureManager::preDestroy - nothing to destroy!");
   // Drops the GL names but keeps the entries, so handles can still be released before destroy().
   // The names are zeroed, so destroy() does not delete them a second time.
   for (CachedTexture *entry = smList; entry; entry = entry->next)
      deleteGLNames(entry);
}

void TextureManager::destroy()
{
   AssertFatal(smActive, "TextureManager::destroy - nothing to destroy!");
   if (!smActive)
      return;
   while (smChunkedList)
      freeChunkedTexture(smChunkedList);
   // freeTexture unlinks its entry, so freeing the head again and again empties the list.
   // Reference counts are ignored here; the active flag and the generation protect handles that
   // outlive the cache.
   while (smList)
      freeTexture(smList);
   delete[] smBuckets;
   smBuckets = nullptr;
   smZombie = false;
   smActive = false;
}

bool TextureManager::isGLUsable()
{
   // GL counts as usable only while the window is active, except during resurrect.
   return GLBinding::isLoaded() && (smResurrecting || Platform::isWindowActive());
}

//------------------------------------------------------------------------------
// The cache

CachedTexture *TextureManager::find(InternedString name, TextureKind kind, bool clamp)
{
   // An unnamed entry is never found, so each registration without a name makes a new entry.
   if (!name || !smBuckets)
      return nullptr;
   for (CachedTexture *entry = smBuckets[bucketOf(name)]; entry; entry = entry->hashNext)
      if (entry->name == name && entry->kind == kind && entry->clamp == clamp)
         return entry;
   return nullptr;
}

void TextureManager::link(CachedTexture *entry)
{
   entry->next = smList;
   entry->previous = nullptr;
   if (smList)
      smList->previous = entry;
   smList = entry;
   // Unnamed entries stay out of the buckets and are reached through the list or a handle.
   if (entry->name && smBuckets)
   {
      CachedTexture *&head = smBuckets[bucketOf(entry->name)];
      entry->hashNext = head;
      head = entry;
   }
}

void TextureManager::unlink(CachedTexture *entry)
{
   if (entry->previous)
      entry->previous->next = entry->next;
   else if (smList == entry)
      smList = entry->next;
   if (entry->next)
      entry->next->previous = entry->previous;
   // The bucket is worked out from the name again, so a name must not change while its entry is
   // linked. Walking the links rather than the entries lets the head and later entries be removed
   // the same way.
   if (entry->name && smBuckets)
      for (CachedTexture **link = &smBuckets[bucketOf(entry->name)]; *link; link = &(*link)->hashNext)
         if (*link == entry)
         {
            *link = entry->hashNext;
            break;
         }
   entry->next = entry->previous = entry->hashNext = nullptr;
}

void TextureManager::deleteGLNames(CachedTexture *entry)
{
   // Without usable GL the names are forgotten and no GL call is made. They are zeroed in both
   // cases, so the entry never refers to a deleted texture.
   if (isGLUsable())
   {
      if (entry->texGLName)
         glDeleteTextures(1, &entry->texGLName);
      if (entry->smallTexGLName)
         glDeleteTextures(1, &entry->smallTexGLName);
   }
   entry->texGLName = 0;
   entry->smallTexGLName = 0;
}

void TextureManager::freeTexture(CachedTexture *entry)
{
   if (!entry)
      return;
   deleteGLNames(entry);
   // A CallerOwned bitmap belongs to whoever registered it.
   if (entry->kind != TextureKind::CallerOwned)
      delete entry->bitmap;
   entry->bitmap = nullptr;
   // Must come before the delete, since unlinking reads the entry's name and neighbours.
   unlink(entry);
   delete entry;
}

CachedTexture *TextureManager::loadTexture(const char *name, TextureKind kind, bool clamp)
{
   // The length limit guarantees that the name and its terminator fit the buffer in searchTexture.
   if (!name || !*name || !smActive || strLength(name) >= NameBytes)
      return nullptr;
   return searchTexture(StringTable->insert(name), kind, clamp, true);
}

CachedTexture *TextureManager::searchTexture(InternedString name, TextureKind kind, bool clamp, bool outer)
{
   // Each step tries the cache and then the files before it moves to the parent. A texture found
   // there is registered under the parent's name, so requests from several directories can share
   // one entry.
   if (CachedTexture *entry = find(name, kind, clamp))
      return entry;
   if (GBitmap *bitmap = loadBitmap(name, false))
      return registerTexture(name, bitmap, kind, clamp);

   char parent[NameBytes];
   strCopy(parent, name);
   if (removeLastDirectory(parent))
      if (CachedTexture *entry = searchTexture(StringTable->insert(parent), kind, clamp, false))
         return entry;
   // Inner steps end silently, so a miss is reported once and under the name that was asked for.
   if (!outer)
      return nullptr;

   GBitmap *bitmap = loadBitmap(name, true);
   if (!bitmap)
   {
      Con::printWarning("Could not locate texture: %s", name);
      return nullptr;
   }
   return registerTexture(name, bitmap, kind, clamp);
}

GBitmap *TextureManager::loadBitmap(const char *name, bool searchParents)
{
   // The empty extension comes first, so a name that already carries its extension is tried as it
   // stands.
   static const char *const plainOrder[] = {"", ".jpg", ".png", ".gif", ".bmp"};
   static const char *const palettedOrder[] = {"", ".bm8", ".bmp", ".jpg", ".png", ".gif"};
   // The 16 spare bytes hold the longest suffix, ".alpha.jpg", and the terminator.
   if (!name || strLength(name) + 16 >= NameBytes)
      return nullptr;
   const bool paletted = smForcePalettedTexture && palettedTexturesUsable();
   const char *const *extensions = paletted ? palettedOrder : plainOrder;
   const U32 count = paletted ? 6 : 5;

   char fileName[NameBytes];
   for (U32 i = 0; i < count; i++)
   {
      strFormat(fileName, sizeof(fileName), "%s%s", name, extensions[i]);
      GBitmap *bitmap = loadUnmanagedBitmap(fileName);
      if (!bitmap)
         continue;
      // The companion is looked for only when ".jpg" was added here. A name that already ends in
      // ".jpg" matches the empty extension and loads without it.
      if (!paletted && strCompare(extensions[i], ".jpg") == 0 && bitmap->getFormat() == GBitmap::RGB)
      {
         strFormat(fileName, sizeof(fileName), "%s.alpha.jpg", name);
         if (GBitmap *alpha = loadUnmanagedBitmap(fileName))
         {
            // A companion of another size or pixel width is dropped and the colour bitmap is used
            // alone.
            const bool fits = alpha->getWidth() == bitmap->getWidth() && alpha->getHeight() == bitmap->getHeight() &&
                              alpha->getBytesPerPixel() == 1;
            GBitmap *joined = fits ? joinAlpha(*bitmap, *alpha) : nullptr;
            delete alpha;
            if (joined)
            {
               delete bitmap;
               bitmap = joined;
            }
         }
      }
      return bitmap;
   }

   if (!searchParents)
      return nullptr;
   char parent[NameBytes];
   strCopy(parent, name);
   // The recursion ends when no directory is left to remove; null then means that no candidate
   // loaded.
   return removeLastDirectory(parent) ? loadBitmap(parent, true) : nullptr;
}

// On success the bitmap passes to the manager, except for CallerOwned. Unless the kind keeps its
// bitmap, it is deleted before the return, so callers must not use the pointer afterwards.
CachedTexture *TextureManager::registerTexture(const char *name, GBitmap *bitmap, TextureKind kind, bool clamp)
{
   if (!bitmap || !smActive)
      return nullptr;
   preprocessBytes(bitmap, kind);

   const InternedString interned = name ? StringTable->insert(name) : nullptr;
   CachedTexture *entry = find(interned, kind, clamp);
   // An existing entry is refilled in place with its reference count untouched, so handles that
   // point to it see the new texture.
   if (entry)
   {
      // The same bitmap may be registered again, so it must not be deleted as the old one.
      if (entry->bitmap && entry->bitmap != bitmap && entry->kind != TextureKind::CallerOwned)
         delete entry->bitmap;
      deleteGLNames(entry);
   }
   else
   {
      entry = new CachedTexture;
      entry->name = interned;
      entry->kind = kind;
      link(entry);
   }

   entry->bitmap = bitmap;
   entry->bitmapWidth = bitmap->getMipWidth(0);
   entry->bitmapHeight = bitmap->getMipHeight(0);
   // A 200 x 100 bitmap gives a texture size of 256 x 128.
   entry->texWidth = nextPowerOfTwo(entry->bitmapWidth);
   entry->texHeight = nextPowerOfTwo(entry->bitmapHeight);
   // Mipped entries stay cached without a handle until clearHolds.
   entry->holding = kind == TextureKind::Mipped;
   entry->clamp = clamp;

   const bool palettized = bitmap->getFormat() == GBitmap::Palettized;
   // Palette indices cannot be averaged like colours, so a palettized bitmap keeps the levels it
   // came with.
   if (!keepsOneLevel(kind) && kind != TextureKind::CallerOwned && !palettized)
      bitmap->buildMips();

   S32 reduction = 0;
   const S32 lastLevel = S32(bitmap->getNumMipLevels()) - 1;
   // A bitmap with a single level has nothing to skip, and kinds from 8 up are uploaded in full.
   if (lastLevel >= 1 && !keepsOneLevel(kind) && kind != TextureKind::CallerOwned && kindIndex(kind) < 8)
   {
      S32 wanted = smMipReduction;
      if (kind == TextureKind::Sky)
         wanted = smSkyMipReduction;
      else if (kind == TextureKind::Interior)
         wanted = smInteriorMipReduction;
      // At least the smallest level remains: with 3 levels the last is 2, so a wanted reduction of
      // 5 becomes 2.
      reduction = wanted < lastLevel ? wanted : lastLevel;
   }
   // A side shifted down to 0 counts as 1: 256 x 2 reduced by 3 gives 32 x 1.
   entry->downloadedWidth = entry->bitmapWidth >> reduction ? entry->bitmapWidth >> reduction : 1;
   entry->downloadedHeight = entry->bitmapHeight >> reduction ? entry->bitmapHeight >> reduction : 1;

   if (kind != TextureKind::BitmapOnly)
      createGLName(bitmap, clamp, U32(reduction), kind, entry);

   // The bitmap is let go only after the upload above has read it. Kinds that keep none are read
   // from their files again by resurrect.
   if (kind == TextureKind::CallerOwned)
      entry->bitmap = nullptr;
   else if (kind != TextureKind::OneLevelKeep && kind != TextureKind::BitmapOnly && kind != TextureKind::Registered)
   {
      delete bitmap;
      entry->bitmap = nullptr;
   }
   return entry;
}

// Registers a bitmap at full size, with no byte changes, built mips or reduction. The entry keeps
// the bitmap, so resurrect can upload it without a file.
CachedTexture *TextureManager::registerBitmap(const char *name, GBitmap *bitmap, bool clamp)
{
   if (!bitmap || !smActive)
      return nullptr;
   const InternedString interned = name ? StringTable->insert(name) : nullptr;
   CachedTexture *entry = find(interned, TextureKind::Registered, clamp);
   if (entry)
   {
      if (entry->bitmap && entry->bitmap != bitmap)
         delete entry->bitmap;
      // The old GL texture goes before createGLName fills the entry again.
      deleteGLNames(entry);
   }
   else
   {
      entry = new CachedTexture;
      entry->name = interned;
      entry->kind = TextureKind::Registered;
      link(entry);
   }
   entry->bitmap = bitmap;
   entry->bitmapWidth = bitmap->getMipWidth(0);
   entry->bitmapHeight = bitmap->getMipHeight(0);
   entry->texWidth = entry->downloadedWidth = nextPowerOfTwo(entry->bitmapWidth);
   entry->texHeight = entry->downloadedHeight = nextPowerOfTwo(entry->bitmapHeight);
   entry->clamp = clamp;
   createGLName(bitmap, clamp, 0, TextureKind::Registered, entry);
   return entry;
}

//------------------------------------------------------------------------------
// Listeners, zombify and resurrect

U32 TextureManager::registerEventCallback(EventCallback callback, void *userData)
{
   // The returned id is what unregisterEventCallback needs; the same callback may be registered
   // more than once under different ids.
   gListeners.pushBack(Listener{callback, userData, gNextListenerId});
   return gNextListenerId++;
}

void TextureManager::unregisterEventCallback(U32 id)
{
   // An unknown id is ignored.
   for (U32 i = 0; i < gListeners.size(); i++)
      if (gListeners[i].id == id)
      {
         gListeners.erase(i);
         return;
      }
}

void TextureManager::notify(U32 eventCode)
{
   // A listener may unregister itself: walk a copy.
   Vector<Listener> listeners = gListeners;
   // A listener removed during this round is still called in it, so its user data must live until
   // the round ends. One added now waits for the next event.
   for (U32 i = 0; i < listeners.size(); i++)
      listeners[i].callback(eventCode, listeners[i].userData);
}

void TextureManager::zombify()
{
   if (smZombie || !smActive)
      return;
   smZombie = true;
   // Listeners are told first, while the GL names still exist.
   notify(Zombified);
   releaseChunks();
   Vector<GLuint> names;
   // The entries stay in the cache and lose only their GL names, so handles remain valid and
   // answer 0 as their texture until resurrect. The names are gathered to be deleted in one call.
   for (CachedTexture *entry = smList; entry; entry = entry->next)
   {
      if (entry->kind == TextureKind::BitmapOnly)
         continue;
      if (entry->texGLName)
         names.pushBack(entry->texGLName);
      if (entry->smallTexGLName)
         names.pushBack(entry->smallTexGLName);
      entry->texGLName = entry->smallTexGLName = 0;
   }
   if (!names.empty() && isGLUsable())
      glDeleteTextures(GLsizei(names.size()), &names[0]);
}

void TextureManager::resurrect()
{
   if (!smZombie)
      return;
   smZombie = false;
   // Makes isGLUsable ignore whether the window is active, so textures can be rebuilt before it
   // is.
   smResurrecting = true;
   bool missing = false;
   for (CachedTexture *entry = smList; entry;)
   {
      CachedTexture *next = entry->next;
      if (entry->kind == TextureKind::BitmapOnly)
      {
         entry = next;
         continue;
      }
      // The kept bitmap is the source here, since a registered bitmap need not have a file behind
      // its name.
      if (entry->bitmap && entry->kind == TextureKind::Registered)
      {
         createGLName(entry->bitmap, entry->clamp, 0, TextureKind::Registered, entry);
         entry = next;
         continue;
      }
      if (entry->bitmap && entry->kind == TextureKind::OneLevelKeep)
      {
         // The kept bitmap is dropped so that the file is read afresh below.
         delete entry->bitmap;
         entry->bitmap = nullptr;
      }
      GBitmap *bitmap = entry->bitmap;
      // Unnamed entries without a bitmap belong to owners that rebuild them.
      if (!bitmap && entry->name)
      {
         bitmap = loadBitmap(entry->name, true);
         // One failure does not stop the walk; the message comes once, after the remaining entries
         // have been rebuilt.
         missing = missing || !bitmap;
      }
      if (bitmap)
      {
         // Cleared first, because registerTexture takes over the bitmap and sets the field itself.
         // It finds this same entry by name, kind and clamp, which keeps existing handles valid.
         entry->bitmap = nullptr;
         registerTexture(entry->name, bitmap, entry->kind, entry->clamp);
      }
      entry = next;
   }
   if (missing)
      Con::printError("Error resurrecting the texture cache.\nPossible cause: a bitmap was deleted during the course of "
                      "gameplay.");
   // Chunks come back before the listeners are told, and the flag falls last, so listeners can
   // still make GL calls.
   rebuildChunks();
   notify(Resurrected);
   smResurrecting = false;
}

void TextureManager::flush()
{
   // Loads the named textures again, which applies settings such as a changed mip reduction. If
   // the cache is already zombified, the first call does nothing and the second rebuilds it.
   zombify();
   resurrect();
}

U32 TextureManager::clearHolds()
{
   Vector<CachedTexture *> unused;
   for (CachedTexture *entry = smList; entry; entry = entry->next)
   {
      if (!entry->holding)
         continue;
      // An entry in use loses just its hold, and its last handle then frees it.
      if (entry->refCount != 0)
         entry->holding = false;
      else
         unused.pushBack(entry);
   }
   // Freed after the walk, because freeTexture unlinks and deletes the entry the walk would step
   // from.
   for (U32 i = 0; i < unused.size(); i++)
      freeTexture(unused[i]);
   return unused.size();
}

// These setters store the clamped value only; loaded textures keep their size until they are
// registered again, for example by flush().
void TextureManager::setMipReduction(S32 reduction) { smMipReduction = clampReduction(reduction); }
void TextureManager::setSkyMipReduction(S32 reduction) { smSkyMipReduction = clampReduction(reduction); }
void TextureManager::setInteriorMipReduction(S32 reduction) { smInteriorMipReduction = clampReduction(reduction); }

//------------------------------------------------------------------------------
// Script functions

ConsoleFunctionGroupBegin(OpenGLTex, "Functions controlling OpenGL parameters.");

ConsoleFunction(setOpenGLMipReduction, void, 2, 2, "( n ) Sets mipmap reduction level, n ranges from 0-5.")
{
   TextureManager::setMipReduction(strToInt(argv[1]));
}

ConsoleFunction(setOpenGLSkyMipReduction, void, 2, 2, "setOpenGLSkyMipReduction(0-5);")
{
   TextureManager::setSkyMipReduction(strToInt(argv[1]));
}

ConsoleFunction(setOpenGLInteriorMipReduction, void, 2, 2, "setOpenGLInteriorMipReduction(0-5);")
{
   TextureManager::setInteriorMipReduction(strToInt(argv[1]));
}

ConsoleFunction(setOpenGLTextureCompressionHint, void, 2, 2,
                "setTextureCompressionHint(GL_DONT_CARE|GL_FASTEST|GL_NICEST);")
{
   // Any word other than the two below, including a misspelt one, means GL_DONT_CARE.
   GLenum hint = GL_DONT_CARE;
   if (strCompareNoCase(argv[1], "GL_FASTEST") == 0)
      hint = GL_FASTEST;
   else if (strCompareNoCase(argv[1], "GL_NICEST") == 0)
      hint = GL_NICEST;
   // Stored even when GL cannot take the hint now.
   TextureManager::smCompressionHint = hint;
   if (gGLState.ARBTextureCompression && !Con::getVariableBool("$pref::OpenGL::disableARBTextureCompression") &&
       TextureManager::isGLUsable())
      glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, hint);
}

ConsoleFunction(setOpenGLAnisotropy, void, 2, 2, "setOpenGLAnisotropy(0-1);")
{
   F32 value = strToFloat(argv[1]);
   const F32 maximum = gGLState.maxAnisotropy;
   value = value < 0.0f ? 0.0f : (value > maximum ? maximum : value);
   // create() binds this variable to smTextureAnisotropy, so the member follows it.
   Con::setVariableFloat("$pref::OpenGL::textureAnisotropy", value);
   if (gGLState.anisotropicFiltering && TextureManager::isGLUsable())
   {
      // GL takes anisotropies of 1 up to the driver's maximum only.
      F32 anisotropy = maximum * value;
      // With a driver maximum of 16, a value of 0.5 gives 8, and 0 is raised to 1, which turns the
      // effect off.
      anisotropy = anisotropy < 1.0f ? 1.0f : (anisotropy > maximum ? maximum : anisotropy);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
   }
}

ConsoleFunction(clearTextureHolds, S32, 1, 1, "clearTextureHolds();")
{
   // The script gets the number of entries freed; entries that merely lost their hold are not
   // counted.
   return S32(TextureManager::clearHolds());
}

ConsoleFunction(flushTextureCache, void, 1, 1, "Flush the texture cache.")
{
   TextureManager::flush();
}

ConsoleFunctionGroupEnd(OpenGLTex);
