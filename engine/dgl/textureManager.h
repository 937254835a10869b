// The texture manager: the process-wide cache of GL textures, reached
// through counted handles (TextureRef).
//
// Textures are found by (name, kind, clamp); a miss loads a bitmap file
// (bitmap extensions, a ".alpha.jpg" companion, parent directories),
// prepares it as its kind says and uploads it. Zombify drops every GL
// texture and resurrect rebuilds them from kept bitmaps or their files;
// listeners hear event 0 before and 1 after.
//
// Invariants a caller must know:
// - GL is touched only while the GL binding is loaded and the main window is
//   active, or during a resurrect; otherwise entries are made without GL
//   names.
// - Entries of kind Mipped are held: they stay cached at a count of 0 until
//   clearHolds. Other entries go when their last handle does.
// - A bitmap given to registerTexture belongs to the entry (or is deleted)
//   as its kind says; kind CallerOwned leaves it with the caller.
// - Chunked textures (chunkedTexture.h) are records of their own, listed
//   here: their pieces go at zombify and come back at resurrect.
// - Main thread only.
#pragma once
#include "core/stringTable.h"
#include "platform/platformGL.h"
#include "platform/types.h"

class GBitmap;
struct ChunkedTexture;

enum class TextureKind : U32
{
   OneLevel = 0,
   OneLevelKeep = 1,
   BitmapOnly = 2,
   Registered = 3,
   Mipped = 4,
   CallerOwned = 5,
   Sky = 6,
   Interior = 7,
   TerrainHalved = 8,
   TerrainInvertedHalved = 9,
   TerrainPlain = 10,
};

struct CachedTexture
{
   CachedTexture *next = nullptr;       // all-textures list
   CachedTexture *previous = nullptr;
   CachedTexture *hashNext = nullptr;   // hash chain
   U32 texGLName = 0;
   U32 smallTexGLName = 0;              // mip levels 4 and beyond of kinds 4 and 7
   InternedString name = nullptr;       // null for unnamed textures
   GBitmap *bitmap = nullptr;
   U32 texWidth = 0, texHeight = 0;     // next powers of two of the bitmap's sides
   U32 bitmapWidth = 0, bitmapHeight = 0;
   U32 downloadedWidth = 0, downloadedHeight = 0;
   TextureKind kind = TextureKind::OneLevel;
   bool filterNearest = false;
   bool clamp = false;
   bool holding = false;
   S32 refCount = 0;
};

// A handle holds its entry only within the manager that made it: once that
// manager is destroyed (and perhaps another created) the handle is empty,
// and releasing it touches nothing.
class TextureRef
{
public:
   TextureRef() : mEntry(nullptr), mGeneration(0) {}
   TextureRef(const char *name, TextureKind kind = TextureKind::OneLevel, bool clamp = false);
   TextureRef(const char *name, GBitmap *bitmap, TextureKind kind = TextureKind::OneLevel, bool clamp = false);
   // Takes a reference on an entry the manager made (registerBitmap).
   explicit TextureRef(CachedTexture *entry) : mEntry(nullptr), mGeneration(0) { take(entry); }
   TextureRef(const TextureRef &other);
   ~TextureRef();
   TextureRef &operator=(const TextureRef &other);

   // Loads and holds the texture; true when the handle then holds one.
   bool set(const char *name, TextureKind kind = TextureKind::OneLevel, bool clamp = false);
   // Drops the reference (only while the manager is active).
   void release();

   bool isNull() const { return getEntry() == nullptr; }
   explicit operator bool() const { return getEntry() != nullptr; }
   CachedTexture *getEntry() const;
   U32 getGLTexture() const;
   const char *getName() const;
   U32 getWidth() const;            // the bitmap's natural size
   U32 getHeight() const;
   U32 getTextureWidth() const;     // the power-of-two texture size
   U32 getTextureHeight() const;
   U32 getDownloadedWidth() const;
   U32 getDownloadedHeight() const;
   GBitmap *getBitmap() const;      // kept bitmaps (kinds 1, 2, 3)

   void setClamp(bool clamp);
   void setFilterNearest();

private:
   void take(CachedTexture *entry);
   // Forgets an entry of a manager that is gone.
   void dropStale();
   CachedTexture *mEntry;
   U32 mGeneration;   ///< the manager's generation when the entry was taken
};

class TextureManager
{
public:
   enum
   {
      BucketCount = 1023,
      MaxMipReduction = 5,
   };

   enum EventCode
   {
      Zombified = 0,
      Resurrected = 1,
   };

   typedef void (*EventCallback)(U32 eventCode, void *userData);

   static void create();
   static void preDestroy();
   static void destroy();
   static bool isActive() { return smActive; }
   /// Goes up each time the manager is created.
   static U32 getGeneration() { return smGeneration; }
   static bool isZombie() { return smZombie; }
   // Whether GL may be called now (see the invariants).
   static bool isGLUsable();

   static CachedTexture *loadTexture(const char *name, TextureKind kind, bool clamp);
   // A new bitmap the caller owns, or null.
   static GBitmap *loadBitmap(const char *name, bool searchParents);
   static CachedTexture *registerTexture(const char *name, GBitmap *bitmap, TextureKind kind, bool clamp);
   static CachedTexture *registerBitmap(const char *name, GBitmap *bitmap, bool clamp);
   static void freeTexture(CachedTexture *entry);

   static U32 registerEventCallback(EventCallback callback, void *userData);
   static void unregisterEventCallback(U32 id);

   // Chunked textures (chunkedTexture.cpp). Loading finds a record by name
   // or makes one from the file (with the parent search); neither changes
   // the record's count, which its handles keep. Registering takes the
   // bitmap: a record of the same name that keeps its bitmap takes the new
   // one; without keep the bitmap is deleted once the pieces are cut.
   static ChunkedTexture *loadChunkedTexture(const char *name);
   static ChunkedTexture *registerChunkedTexture(const char *name, GBitmap *bitmap, bool keep);
   static void freeChunkedTexture(ChunkedTexture *texture);
   static void releaseChunks();
   static void rebuildChunks();
   static ChunkedTexture *firstChunkedTexture() { return smChunkedList; }

   static void zombify();
   static void resurrect();
   static void flush();
   static U32 clearHolds();

   // Upload (textureUpload.cpp).
   static void chooseGLFormat(const GBitmap &bitmap, GLenum &format, GLenum &type, GLenum &internalFormat);
   // The bitmap itself, or a padded copy the caller deletes.
   static const GBitmap *padToPow2(const GBitmap *bitmap);
   static bool createGLName(const GBitmap *bitmap, bool clamp, U32 firstLevel, TextureKind kind, CachedTexture *entry);
   static void refresh(CachedTexture *entry);
   static void refreshFromBitmap(CachedTexture *entry, const GBitmap *bitmap);

   static S32 getMipReduction() { return smMipReduction; }
   static S32 getSkyMipReduction() { return smSkyMipReduction; }
   static S32 getInteriorMipReduction() { return smInteriorMipReduction; }
   static void setMipReduction(S32 reduction);
   static void setSkyMipReduction(S32 reduction);
   static void setInteriorMipReduction(S32 reduction);

   // The first of the list of all entries (then CachedTexture::next).
   static CachedTexture *firstEntry() { return smList; }

   static bool smallTexturesActive;
   // Preferences ("$pref::OpenGL::...").
   static bool smForce16BitTexture;
   static bool smForcePalettedTexture;
   static bool smAllowCompression;
   static bool smDisableSubImage;
   static bool smTextureTrilinear;
   static F32 smTextureAnisotropy;
   static GLenum smCompressionHint;

private:
   static CachedTexture *find(InternedString name, TextureKind kind, bool clamp);
   static CachedTexture *searchTexture(InternedString name, TextureKind kind, bool clamp, bool outer);
   static void link(CachedTexture *entry);
   static void unlink(CachedTexture *entry);
   static void deleteGLNames(CachedTexture *entry);
   static void notify(U32 eventCode);

   static bool smActive;
   static U32 smGeneration;
   static bool smZombie;
   static bool smResurrecting;
   static CachedTexture **smBuckets;
   static CachedTexture *smList;
   static ChunkedTexture *smChunkedList;
   static S32 smMipReduction;
   static S32 smSkyMipReduction;
   static S32 smInteriorMipReduction;
};
