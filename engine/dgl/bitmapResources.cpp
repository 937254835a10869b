// The bitmap create functions and the bitmap searches.
#include "dgl/bitmapResources.h"

#include "core/resourceLoaders.h"
#include "dgl/gBitmap.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // Runs one GBitmap reader on a new bitmap. On success the caller gets the bitmap to own; on
   // failure it is deleted and null returned.
   ResourceInstance *construct(Stream &stream, bool (GBitmap::*reader)(Stream &))
   {
      GBitmap *bitmap = new GBitmap;
      if ((bitmap->*reader)(stream))
         return bitmap;
      delete bitmap;
      return nullptr;
   }

   enum
   {
      NameBytes = 1024,
   };
}

ResourceInstance *constructBitmapJPEG(Stream &stream)
{
   return construct(stream, &GBitmap::readJPEG);
}

ResourceInstance *constructBitmapPNG(Stream &stream)
{
   return construct(stream, &GBitmap::readPNG);
}

ResourceInstance *constructBitmapGIF(Stream &stream)
{
   return construct(stream, &GBitmap::readGIF);
}

ResourceInstance *constructBitmapDBM(Stream &stream)
{
   return construct(stream, &GBitmap::readDBM);
}

ResourceInstance *constructBitmapBMP(Stream &stream)
{
   return construct(stream, &GBitmap::readBMP);
}

ResourceInstance *constructBitmapBM8(Stream &stream)
{
   return construct(stream, &GBitmap::readBM8);
}

static ResourceLoaderRegistration gJpegLoader(".jpg", constructBitmapJPEG);
static ResourceLoaderRegistration gPngLoader(".png", constructBitmapPNG);
static ResourceLoaderRegistration gGifLoader(".gif", constructBitmapGIF);
static ResourceLoaderRegistration gDbmLoader(".dbm", constructBitmapDBM);
static ResourceLoaderRegistration gBmpLoader(".bmp", constructBitmapBMP);
static ResourceLoaderRegistration gBm8Loader(".bm8", constructBitmapBM8);

ResourceObject *findBitmapResource(const char *baseName)
{
   // The name as given comes first. ".dbm" and ".bm8" are not tried, so such files are found here
   // just by their full name.
   static const char *const extensions[] = {"", ".jpg", ".png", ".gif", ".bmp"};
   if (!baseName || !::ResourceManager)
      return nullptr;
   char name[NameBytes];
   for (const char *extension : extensions)
   {
      // Leaves room for the terminator: a name of 1019 characters fits with ".jpg", while one of
      // 1020 is tried bare and then ends the search.
      if (strLength(baseName) + strLength(extension) >= sizeof(name))
         return nullptr;
      strCopy(name, baseName);
      strCat(name, extension);
      if (ResourceObject *object = ::ResourceManager->find(name))
         return object;
   }
   return nullptr;
}

ResourceObject *loadBitmapResourceUpward(const char *baseName)
{
   if (!baseName || !::ResourceManager || strLength(baseName) >= NameBytes)
      return nullptr;
   char name[NameBytes];
   strCopy(name, baseName);
   // From a/b/d/x the search tries a/b/d/x, a/b/x and a/x. With one '/' left removeLastDirectory
   // refuses, so a bare x is not tried.
   for (;;)
   {
      if (ResourceObject *found = findBitmapResource(name))
      {
         char full[NameBytes];
         // The found name can carry an added extension, so load gets the object's own path and
         // name: "a/b" and "x.png" give "a/b/x.png". The first find decides; if load returns null,
         // no higher directory is tried.
         strFormat(full, sizeof(full), "%s%s%s", found->path ? found->path : "", found->path ? "/" : "",
                   found->name);
         return ::ResourceManager->load(full);
      }
      if (!removeLastDirectory(name))
         return nullptr;
   }
}

bool removeLastDirectory(char *name)
{
   char *last = strFindLastChar(name, '/');
   if (!last)
      return false;
   *last = 0;
   // The string is cut at the last '/' for a moment so that the same search finds the one before
   // it. The '/' is put back before the test below, which keeps the name unchanged on failure.
   char *previous = strFindLastChar(name, '/');
   *last = '/';
   if (!previous)
      return false;
   // Source and target can overlap, and the final + 1 brings the terminator along.
   memMove(previous + 1, last + 1, strLength(last + 1) + 1);
   return true;
}
