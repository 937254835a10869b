// The GL upload of the texture manager: formats, power-of-two padding, the
// level chain from a reduced first level, filters, anisotropy and wrap, the
// small texture of kinds 4 and 7, and re-uploads of changed bitmaps.
//
// Palettized bitmaps go up as colour tables where the paletted-texture
// extension exists, and are expanded to RGB or RGBA (by the palette's type)
// where it does not. Uploads read rows packed to 1 byte.
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "dgl/textureManager.h"
#include "math/mathBits.h"
#include "platform/platformMemory.h"

#include <vector>

namespace
{
   // The small texture starts four levels down the chain, so each side is a sixteenth of the main
   // texture's: a 256-wide main texture gets a 16-wide small one.
   enum
   {
      SmallTextureFirstLevel = 4,
   };

   // The preference is read at each call, so a change takes effect with the next format choice and
   // leaves textures already uploaded as they are.
   bool compressionUsable()
   {
      return gGLState.ARBTextureCompression && !Con::getVariableBool("$pref::OpenGL::disableARBTextureCompression");
   }

   // Kinds listed here upload a single level and never get a mip-mapping filter, even if their
   // bitmap carries a chain. Other kinds use whatever chain the bitmap has.
   bool oneLevelKind(TextureKind kind)
   {
      return kind == TextureKind::OneLevel || kind == TextureKind::OneLevelKeep || kind == TextureKind::BitmapOnly;
   }

   bool hasSmallTexture(TextureKind kind)
   {
      return kind == TextureKind::Mipped || kind == TextureKind::Interior;
   }

   // A palettized bitmap's levels as RGB or RGBA colours, for drivers
   // without paletted textures; null when none is needed.
   GBitmap *expandPalette(const GBitmap *bitmap)
   {
      // Null tells the caller to go on with its own bitmap. A non-null result is a new bitmap that
      // the caller must delete.
      if (bitmap->getFormat() != GBitmap::Palettized || gGLState.palettedTexture)
         return nullptr;
      const GPalette *palette = bitmap->getPalette();
      const bool alpha = palette && palette->getPaletteType() == GPalette::RGBA;
      GBitmap *expanded = new GBitmap(bitmap->getWidth(), bitmap->getHeight(), bitmap->getNumMipLevels() > 1,
                                      alpha ? GBitmap::RGBA : GBitmap::RGB);
      // The new bitmap's chain and the source's may differ in length. The shorter one bounds the
      // loop so that getBits is not asked for a level either side lacks.
      const U32 levels = expanded->getNumMipLevels() < bitmap->getNumMipLevels() ? expanded->getNumMipLevels()
                                                                                 : bitmap->getNumMipLevels();
      const U32 bytes = expanded->getBytesPerPixel();
      for (U32 level = 0; level < levels; level++)
      {
         const U8 *source = bitmap->getBits(level);
         U8 *out = expanded->getBits(level);
         const U32 count = bitmap->getMipWidth(level) * bitmap->getMipHeight(level);
         for (U32 i = 0; i < count; i++, out += bytes)
         {
            // Without a palette the index itself becomes a grey level: index 200 gives (200, 200,
            // 200).
            const ColorI color = palette ? palette->getColor(source[i]) : ColorI(source[i], source[i], source[i]);
            out[0] = color.red;
            out[1] = color.green;
            out[2] = color.blue;
            if (alpha)
               out[3] = color.alpha;
         }
      }
      return expanded;
   }

   // The colour table belongs to the texture bound at the time, so this runs after glBindTexture
   // and again for the small texture. Expanded bitmaps are no longer palettized and return at
   // once.
   void uploadPalette(const GBitmap *bitmap)
   {
      if (bitmap->getFormat() != GBitmap::Palettized || !bitmap->getPalette())
         return;
      const GPalette *palette = bitmap->getPalette();
      // The palette's colours are read as four bytes each in both cases. Only the table's internal
      // format follows the palette type, so an RGB palette drops its alpha.
      glColorTableEXT(GL_TEXTURE_2D, palette->getPaletteType() == GPalette::RGBA ? GL_RGBA : GL_RGB, 256, GL_RGBA,
                      GL_UNSIGNED_BYTE, palette->getColors());
   }

   // The bitmap's level and GL's level are separate because a reduced or small texture starts
   // partway down the chain. Replacing needs storage already defined at glLevel and at least as
   // large as the image; otherwise GL reports an error and keeps the old texels.
   void uploadLevel(const GBitmap *bitmap, U32 level, GLint glLevel, GLenum internalFormat, GLenum format,
                    GLenum type, bool replace)
   {
      const GLsizei width = GLsizei(bitmap->getMipWidth(level)), height = GLsizei(bitmap->getMipHeight(level));
      if (replace)
         glTexSubImage2D(GL_TEXTURE_2D, glLevel, 0, 0, width, height, format, type, bitmap->getBits(level));
      else
         glTexImage2D(GL_TEXTURE_2D, glLevel, GLint(internalFormat), width, height, 0, format, type,
                      bitmap->getBits(level));
   }

   // A one-level image replaced in its texture without the padded copy: the
   // picture, then its last column once to the right and its last row (with
   // the corner) once below. That is all that linear filtering of the
   // picture's area reads; texels further out keep the first upload's
   // padding and are never sampled.
   void replaceUnpadded(const GBitmap *bitmap, GLenum format, GLenum type)
   {
      const U32 width = bitmap->getWidth(), height = bitmap->getHeight(), bytes = bitmap->getBytesPerPixel();
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), format, type, bitmap->getBits());
      // An empty side would make width - 1 or height - 1 wrap around to a huge unsigned value in
      // the reads below.
      if (width == 0 || height == 0)
         return;
      // A side that is a power of two has no padding, and a column written at x = width would fall
      // outside the texture. For a 100x60 picture in a 128x64 texture, the column goes to x = 100.
      if (!isPowerOfTwo(width))
      {
         std::vector<U8> column(size_t(height) * bytes);
         for (U32 y = 0; y < height; y++)
            memCopy(&column[size_t(y) * bytes], bitmap->getPixelAddress(width - 1, y), bytes);
         glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(width), 0, 1, GLsizei(height), format, type, column.data());
      }
      if (!isPowerOfTwo(height))
      {
         // The row includes the corner texel only where a padding column exists. The 100x60
         // picture sends 101 pixels to y = 60, the last repeating pixel (99, 59).
         const U32 rowPixels = isPowerOfTwo(width) ? width : width + 1;
         std::vector<U8> row(size_t(rowPixels) * bytes);
         memCopy(row.data(), bitmap->getPixelAddress(0, height - 1), width * bytes);
         if (rowPixels > width)
            memCopy(&row[size_t(width) * bytes], bitmap->getPixelAddress(width - 1, height - 1), bytes);
         glTexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(height), GLsizei(rowPixels), 1, format, type, row.data());
      }
   }

   // 1 + maximum x preference, kept where GL takes it: 1 to the maximum.
   void setAnisotropy()
   {
      if (!gGLState.anisotropicFiltering)
         return;
      const F32 maximum = gGLState.maxAnisotropy;
      F32 anisotropy = 1.0f + maximum * TextureManager::smTextureAnisotropy;
      // With a maximum of 16, a preference of 0.5 gives 9, while 1 gives 17 and is cut to 16. A
      // negative preference ends at 1, which is plain filtering.
      anisotropy = anisotropy < 1.0f ? 1.0f : (anisotropy > maximum ? maximum : anisotropy);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
   }

   void setWrap(bool clamp)
   {
      // With linear filtering GL_CLAMP can blend the border colour into the edge texels.
      // GL_CLAMP_TO_EDGE does not, so it is preferred where the driver has it.
      const GLint wrap = clamp ? GLint(gGLState.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GLint(GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
   }

   // Sets the state of the texture bound now, so the caller binds first. Nearest filtering wins
   // over everything else and reads level 0 alone, so it needs neither a chain nor anisotropy.
   void setFilters(const CachedTexture *entry, bool mipped, TextureKind kind)
   {
      if (entry->filterNearest)
      {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
         return;
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // A mip-mapping filter on a texture with only one level leaves it incomplete, and GL then
      // draws as if texturing were off.
      if (!mipped || oneLevelKind(kind))
      {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
         return;
      }
      // These two terrain kinds blend between levels whatever the trilinear preference says.
      const bool trilinear = TextureManager::smTextureTrilinear || kind == TextureKind::TerrainHalved ||
                             kind == TextureKind::TerrainInvertedHalved;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
      setAnisotropy();
   }
}

void TextureManager::chooseGLFormat(const GBitmap &bitmap, GLenum &format, GLenum &type, GLenum &internalFormat)
{
   type = GL_UNSIGNED_BYTE;
   switch (bitmap.getFormat())
   {
      case GBitmap::Palettized:
         format = GL_COLOR_INDEX;
         break;
      case GBitmap::Intensity:
         format = GL_INTENSITY;
         break;
      case GBitmap::RGBA:
         format = GL_RGBA;
         break;
      case GBitmap::Alpha:
         format = GL_ALPHA;
         break;
      case GBitmap::Luminance:
         format = GL_LUMINANCE;
         break;
      case GBitmap::RGB565:
      case GBitmap::RGB5551:
         format = GL_RGBA;
         type = GL_UNSIGNED_SHORT_5_5_5_1;
         internalFormat = GL_RGB5_A1;
         return;
      default:
         format = GL_RGB;
         break;
   }

   internalFormat = bitmap.getFormat() == GBitmap::Palettized ? GLenum(GL_COLOR_INDEX8_EXT) : format;
   // Compression is asked for only when the bitmap has a chain, so single-level images keep an
   // uncompressed format.
   if (bitmap.getNumMipLevels() > 1 && bitmap.getFormat() != GBitmap::Palettized && smAllowCompression &&
       compressionUsable())
   {
      if (internalFormat == GL_RGB)
         internalFormat = GL_COMPRESSED_RGB_ARB;
      else if (internalFormat == GL_RGBA)
         internalFormat = GL_COMPRESSED_RGBA_ARB;
   }
   // A compressed format chosen above no longer equals GL_RGB or GL_RGBA, so it passes through
   // both branches unchanged. An uncompressed RGB bitmap ends as GL_RGB5 when 16 bits are forced
   // and as GL_RGB8 otherwise.
   if (smForce16BitTexture)
   {
      if (internalFormat == GL_RGB)
         internalFormat = GL_RGB5;
      else if (internalFormat == GL_RGBA)
         internalFormat = GL_RGBA4;
   }
   else if (internalFormat == GL_RGB)
      internalFormat = GL_RGB8;
   else if (internalFormat == GL_RGBA)
      internalFormat = GL_RGBA8;
}

// Callers compare the returned pointer with the one they passed to learn whether there is a copy
// to delete.
const GBitmap *TextureManager::padToPow2(const GBitmap *bitmap)
{
   const U32 width = bitmap->getMipWidth(0), height = bitmap->getMipHeight(0);
   if (isPowerOfTwo(width) && isPowerOfTwo(height))
      return bitmap;
   const U32 paddedWidth = nextPowerOfTwo(width), paddedHeight = nextPowerOfTwo(height);
   GBitmap *padded = new GBitmap(paddedWidth, paddedHeight, false, bitmap->getFormat());
   const U32 bytes = bitmap->getBytesPerPixel();
   for (U32 y = 0; y < paddedHeight; y++)
   {
      // Rows below the picture repeat its last row: for 60 rows padded to 64, rows 60 to 63 all
      // read row 59.
      const U8 *source = bitmap->getPixelAddress(0, y < height ? y : height - 1);
      U8 *row = padded->getPixelAddress(0, y);
      memCopy(row, source, width * bytes);
      // The last pixel repeated to the right edge: one copy of it, then the
      // run copied onto its own end, doubling each time.
      U8 *fill = row + width * bytes;
      const U32 fillBytes = (paddedWidth - width) * bytes;
      if (fillBytes > 0)
         memCopy(fill, source + (width - 1) * bytes, bytes);
      // Padding 100 RGB pixels to 128 fills 84 bytes: done goes 3, 6, 12, 24, 48, then a last copy
      // of 36 ends it. The count never exceeds done, so source and target do not overlap.
      for (U32 done = bytes; done < fillBytes;)
      {
         const U32 count = done < fillBytes - done ? done : fillBytes - done;
         memCopy(fill + done, fill, count);
         done += count;
      }
   }
   // uploadPalette reads the palette from the padded bitmap. Without this copy it would return
   // early and the texture would have no colour table.
   if (const GPalette *palette = bitmap->getPalette())
   {
      GPalette *copy = new GPalette;
      copy->setPaletteType(palette->getPaletteType());
      memCopy(copy->getColors(), palette->getColors(), sizeof(ColorI) * GPalette::ColorCount);
      padded->setPalette(copy);
   }
   // A chained bitmap's padded copy gets its own chain: one level alone
   // would be an incomplete mip-mapped texture.
   if (bitmap->getNumMipLevels() > 1)
      padded->buildMips();
   return padded;
}

bool TextureManager::createGLName(const GBitmap *bitmap, bool clamp, U32 firstLevel, TextureKind kind,
                                  CachedTexture *entry)
{
   // On failure the entry is left untouched, without a new GL name.
   if (!bitmap || !entry || !isGLUsable())
      return false;
   GBitmap *expanded = expandPalette(bitmap);
   const GBitmap *source = expanded ? expanded : bitmap;

   // The entry's previous name is overwritten here, not deleted, so the caller must have dealt
   // with it already.
   glGenTextures(1, &entry->texGLName);
   glBindTexture(GL_TEXTURE_2D, entry->texGLName);
   // GL assumes rows aligned to 4 bytes by default. A 2-pixel RGB row has 6 bytes and would be
   // read as 8, skewing the image.
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   GLenum format, type, internalFormat;
   // The format comes from source, not bitmap, so that an expanded palette goes up as RGB or RGBA.
   chooseGLFormat(*source, format, type, internalFormat);
   const GBitmap *padded = padToPow2(source);

   const U32 levels = padded->getNumMipLevels();
   // With 9 levels and firstLevel 2, levels 2 to 8 become GL levels 0 to 6, while a one-level kind
   // sends level 2 alone. firstLevel must be below levels, or nothing is uploaded.
   const U32 end = oneLevelKind(kind) ? (firstLevel + 1 < levels ? firstLevel + 1 : levels) : levels;
   uploadPalette(padded);
   for (U32 level = firstLevel; level < end; level++)
      uploadLevel(padded, level, GLint(level - firstLevel), internalFormat, format, type, false);
   setFilters(entry, bitmap->getNumMipLevels() > 1, kind);
   setWrap(clamp);

   // A 256x256 chain has 9 levels, so with firstLevel 0 the small texture takes levels 4 to 8.
   // With firstLevel 5 none would remain and no small texture is made. When one is made, it is the
   // texture left bound on return.
   if (hasSmallTexture(kind) && levels > firstLevel + SmallTextureFirstLevel)
   {
      glGenTextures(1, &entry->smallTexGLName);
      glBindTexture(GL_TEXTURE_2D, entry->smallTexGLName);
      uploadPalette(padded);
      for (U32 level = firstLevel + SmallTextureFirstLevel; level < end; level++)
         uploadLevel(padded, level, GLint(level - firstLevel - SmallTextureFirstLevel), internalFormat, format, type,
                     false);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      smTextureTrilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
      setAnisotropy();
      setWrap(clamp);
   }

   // GL has copied the pixels by now, so the temporaries can go. The comparison keeps the caller's
   // own bitmap from being deleted when no padding was needed.
   if (padded != source)
      delete padded;
   delete expanded;
   return entry->texGLName != 0;
}

// Does nothing for an entry that kept no bitmap; refreshFromBitmap takes one from the caller
// instead.
void TextureManager::refresh(CachedTexture *entry)
{
   if (entry && entry->bitmap)
      refreshFromBitmap(entry, entry->bitmap);
}

void TextureManager::refreshFromBitmap(CachedTexture *entry, const GBitmap *bitmap)
{
   if (!entry || !bitmap || !isGLUsable())
      return;
   GBitmap *expanded = expandPalette(bitmap);
   const GBitmap *source = expanded ? expanded : bitmap;
   GLenum format, type, internalFormat;
   chooseGLFormat(*source, format, type, internalFormat);

   // A new name has no storage to replace: it is filled with whole images
   // and given its filters and wrap.
   const bool fresh = entry->texGLName == 0;
   if (fresh)
      glGenTextures(1, &entry->texGLName);
   glBindTexture(GL_TEXTURE_2D, entry->texGLName);
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   const bool oneLevel = oneLevelKind(entry->kind) || source->getNumMipLevels() == 1;
   // The shortcut needs existing storage, a single level and no small texture to update.
   // Palettized bitmaps are excluded because replaceUnpadded sends no colour table.
   if (!fresh && !smDisableSubImage && oneLevel && !hasSmallTexture(entry->kind) &&
       source->getFormat() != GBitmap::Palettized)
   {
      replaceUnpadded(source, format, type);
      delete expanded;
      return;
   }
   const GBitmap *padded = padToPow2(source);
   const U32 levels = oneLevelKind(entry->kind) ? 1 : padded->getNumMipLevels();
   uploadPalette(padded);
   // With sub-images disabled, each level is defined anew by glTexImage2D. Otherwise the pixels go
   // into the existing storage, so the bitmap must fit the size uploaded before.
   for (U32 level = 0; level < levels; level++)
      uploadLevel(padded, level, GLint(level), internalFormat, format, type, !fresh && !smDisableSubImage);
   if (fresh)
   {
      setFilters(entry, bitmap->getNumMipLevels() > 1, entry->kind);
      setWrap(entry->clamp);
   }

   if (hasSmallTexture(entry->kind) && padded->getNumMipLevels() > SmallTextureFirstLevel)
   {
      // Tracked apart from fresh, because the main texture may exist while the small one does not,
      // and a new name has no storage for a sub-image.
      const bool freshSmall = entry->smallTexGLName == 0;
      if (freshSmall)
         glGenTextures(1, &entry->smallTexGLName);
      glBindTexture(GL_TEXTURE_2D, entry->smallTexGLName);
      uploadPalette(padded);
      for (U32 level = SmallTextureFirstLevel; level < padded->getNumMipLevels(); level++)
         uploadLevel(padded, level, GLint(level - SmallTextureFirstLevel), internalFormat, format, type,
                     !freshSmall && !smDisableSubImage);
      if (freshSmall)
      {
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                         smTextureTrilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
         setWrap(entry->clamp);
      }
   }
   else if (entry->smallTexGLName)
   {
      // The new bitmap's chain is too short for a small texture, so the old one would show
      // outdated pixels. Zeroing the name makes a later refresh create it afresh.
      glDeleteTextures(1, &entry->smallTexGLName);
      entry->smallTexGLName = 0;
   }

   if (padded != source)
      delete padded;
   delete expanded;
}
