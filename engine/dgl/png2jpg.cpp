// The script function png2jpg: a PNG file becomes a JPEG of its colour and,
// for RGBA input, a second JPEG of its alpha, "<name>.jpg" and
// "<name>.alpha.jpg", which the texture loader joins again into one RGBA
// texture.
#include "console/consoleRegistration.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      NameBytes = 1024,
      // The alpha file is written at this quality whatever the script asks for.
      AlphaQuality = 60,
      DefaultQuality = 90,
   };

   // Takes no quality argument: the caller sets GBitmap::smJpegQuality first. The failure text is
   // printed through "%s", so a percent sign in it is harmless.
   bool writeJpegFile(const GBitmap &bitmap, const char *name, const char *failure)
   {
      FileStream file;
      if (!::ResourceManager || !::ResourceManager->openWritableFile(file, name, File::Write))
      {
         Con::printError("Error: unable to open file: %s for writing\n", name);
         return false;
      }
      // The result is kept so that the file is closed on both outcomes.
      const bool written = bitmap.writeJPEG(file);
      file.close();
      if (!written)
      {
         Con::printError("%s", failure);
         return false;
      }
      return true;
   }

   // Level 0 of an RGBA bitmap split into its colour and its alpha.
   void splitAlpha(const GBitmap &source, GBitmap &color, GBitmap &alpha)
   {
      // The source must have four bytes a pixel, which the caller ensures by its format checks.
      // Each level is treated as one run of pixels without padding between rows; the source moves
      // on by 4 bytes, the colour by 3 and the alpha by 1.
      const U32 width = source.getMipWidth(0), height = source.getMipHeight(0);
      color.allocate(width, height, false, GBitmap::RGB);
      alpha.allocate(width, height, false, GBitmap::Alpha);
      const U8 *pixel = source.getBits(0);
      U8 *rgb = color.getBits(0);
      U8 *a = alpha.getBits(0);
      for (U32 i = 0; i < width * height; i++, pixel += 4, rgb += 3)
      {
         rgb[0] = pixel[0];
         rgb[1] = pixel[1];
         rgb[2] = pixel[2];
         a[i] = pixel[3];
      }
   }
}

ConsoleFunction(png2jpg, S32, 2, 3, "png2jpg(pngName,[quality=0-100])")
{
   const char *pngName = argv[1];
   const S32 quality = argc > 2 ? strToInt(argv[2]) : S32(DefaultQuality);
   // Out-of-range values move to the nearest end, so 150 becomes 100.
   GBitmap::smJpegQuality = U32(quality < 0 ? 0 : (quality > 100 ? 100 : quality));
   Con::printNormal("Converting file: %s", pngName);

   // The 16 spare bytes cover the longest suffix, ".alpha.jpg" with its 10 characters, and the
   // terminator.
   if (strLength(pngName) + 16 >= NameBytes)
   {
      Con::printError("Error: unable to open file: %s for reading\n", pngName);
      return -1;
   }
   char baseName[NameBytes];
   strCopy(baseName, pngName);
   // "rock.png" leads to "rock.jpg" and "rock.alpha.jpg". A name without ".png" is kept whole and
   // gets the suffixes added.
   if (char *extension = strFind(baseName, ".png"))
      *extension = 0;
   char jpgName[NameBytes], alphaName[NameBytes];
   strFormat(jpgName, sizeof(jpgName), "%s.jpg", baseName);
   strFormat(alphaName, sizeof(alphaName), "%s.alpha.jpg", baseName);

   Stream *stream = ::ResourceManager ? ::ResourceManager->openStream(pngName) : nullptr;
   if (!stream)
   {
      Con::printError("Error: unable to open file: %s for reading\n", pngName);
      return -1;
   }
   GBitmap image;
   // The result is kept so that the stream is closed before a failure returns.
   const bool read = image.readPNG(*stream);
   ::ResourceManager->closeStream(stream);
   if (!read)
   {
      Con::printError("Error: unable to read %s as a .PNG\n", pngName);
      return -1;
   }
   // Other formats are refused here, since the code below handles three or four bytes a pixel.
   if (image.getFormat() != GBitmap::RGB && image.getFormat() != GBitmap::RGBA)
   {
      Con::printError("Error: %s is not a 24 or 32-bit .PNG\n", pngName);
      return -1;
   }

   // RGB input has no alpha to split off, so a single file is the complete result.
   if (image.getFormat() == GBitmap::RGB)
      return writeJpegFile(image, jpgName, "Error: couldn't write RGB as a jpg\n") ? 0 : -1;

   GBitmap color, alpha;
   splitAlpha(image, color, alpha);
   Con::printNormal("texture: width=%i, height=%i\n", S32(image.getWidth()), S32(image.getHeight()));
   if (!writeJpegFile(color, jpgName, "Error: couldn't write RGB as a jpg\n"))
      return -1;
   // Changed only after the colour file is written, so that file gets the requested quality.
   GBitmap::smJpegQuality = AlphaQuality;
   return writeJpegFile(alpha, alphaName, "Error: couldn't write alpha as a jpg\n") ? 0 : -1;
}
