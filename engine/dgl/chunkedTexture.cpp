// Chunked textures: the records, their handles and the texture manager's
// list of them.
#include "dgl/chunkedTexture.h"

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/gPalette.h"
#include "platform/platformMemory.h"

ChunkedTexture *TextureManager::smChunkedList = nullptr;

namespace
{
   // Rounds up: a side one pixel longer than ChunkSide gives 2 chunks. A side of 0 counts as 1,
   // matching the 1 that setSize stores for it.
   U32 chunksAlong(U32 side)
   {
      return side == 0 ? 1 : (side + ChunkedTexture::ChunkSide - 1) / ChunkedTexture::ChunkSide;
   }

   U32 minimum(U32 a, U32 b) { return a < b ? a : b; }

   // The piece of the source at (left, top): one level in the source's
   // format, with a copy of its palette.
   GBitmap *cutPiece(const GBitmap &source, U32 left, U32 top, U32 width, U32 height)
   {
      GBitmap *piece = new GBitmap(width, height, false, source.getFormat());
      piece->copyRect(source, RectI(S32(left), S32(top), S32(width), S32(height)), Point2I(0, 0));
      // The piece gets a palette of its own, since the source bitmap may be deleted right after
      // the cut.
      if (const GPalette *palette = source.getPalette())
      {
         GPalette *copy = new GPalette;
         copy->setPaletteType(palette->getPaletteType());
         memCopy(copy->getColors(), palette->getColors(), sizeof(ColorI) * GPalette::ColorCount);
         piece->setPalette(copy);
      }
      return piece;
   }
}

//------------------------------------------------------------------------------
// Records

void ChunkedTexture::setSize(U32 bitmapWidth, U32 bitmapHeight)
{
   // The counts come from the same sides as width and height, so a chunk's left and top stay below
   // them and the subtractions in buildChunks cannot wrap.
   columns = chunksAlong(bitmapWidth);
   rows = chunksAlong(bitmapHeight);
   width = bitmapWidth ? bitmapWidth : 1;
   height = bitmapHeight ? bitmapHeight : 1;
}

void ChunkedTexture::buildChunks(const GBitmap *source)
{
   // Without an argument the kept bitmap is cut; with neither, the current pieces stay. The source
   // must have the size last given to setSize, as the loops go by the record's fields.
   if (!source)
      source = bitmap;
   if (!source)
      return;
   releaseChunks();
   pieces = new TextureRef[columns * rows];
   for (U32 row = 0; row < rows; row++)
      for (U32 column = 0; column < columns; column++)
      {
         const U32 left = ChunkSide * column, top = ChunkSide * row;
         // The last column and row take what is left: a width of ChunkSide + 10 gives a second
         // column 10 pixels wide.
         GBitmap *piece = cutPiece(*source, left, top, minimum(ChunkSide, width - left), minimum(ChunkSide, height - top));
         pieces[column + row * columns] =
            TextureRef(TextureManager::registerTexture(nullptr, piece, TextureKind::OneLevel, true));
      }
}

void ChunkedTexture::releaseChunks()
{
   // Destroying the array drops its texture references. The null makes a repeated call harmless
   // and lets getChunk answer with an empty reference.
   delete[] pieces;
   pieces = nullptr;
}

//------------------------------------------------------------------------------
// Handles

ChunkedTextureRef::ChunkedTextureRef(ChunkedTexture *texture) : mTexture(texture)
{
   addRef();
}

ChunkedTextureRef::ChunkedTextureRef(const ChunkedTextureRef &other) : mTexture(other.mTexture)
{
   addRef();
}

ChunkedTextureRef &ChunkedTextureRef::operator=(const ChunkedTextureRef &other)
{
   if (other.mTexture == mTexture)
      return *this;
   // The new record is read from other and counted before release, which may free the old one.
   ChunkedTexture *texture = other.mTexture;
   if (texture)
      texture->refCount++;
   release();
   mTexture = texture;
   return *this;
}

void ChunkedTextureRef::addRef()
{
   if (mTexture)
      mTexture->refCount++;
}

void ChunkedTextureRef::release()
{
   ChunkedTexture *texture = mTexture;
   mTexture = nullptr;
   // After the manager's destruction its records are gone already.
   if (!texture || !TextureManager::isActive())
      return;
   if (--texture->refCount <= 0)
      TextureManager::freeChunkedTexture(texture);
}

TextureRef ChunkedTextureRef::getChunk(U32 column, U32 row) const
{
   // A missing record, released pieces or a position outside the grid give an empty reference.
   // Pieces are stored row by row: with 3 columns, column 2 of row 1 is piece 5.
   if (!mTexture || !mTexture->pieces || column >= mTexture->columns || row >= mTexture->rows)
      return TextureRef();
   return mTexture->pieces[column + row * mTexture->columns];
}

//------------------------------------------------------------------------------
// The manager's list

ChunkedTexture *TextureManager::loadChunkedTexture(const char *name)
{
   if (!name || !*name || !smActive)
      return nullptr;
   // Names are interned, so comparing pointers is enough to compare them.
   const InternedString interned = StringTable->insert(name);
   for (ChunkedTexture *texture = smChunkedList; texture; texture = texture->next)
      if (texture->name == interned)
         return texture;
   GBitmap *bitmap = loadBitmap(interned, true);
   // The bitmap is not kept, so rebuildChunks has to load the file again by its name.
   return bitmap ? registerChunkedTexture(interned, bitmap, false) : nullptr;
}

ChunkedTexture *TextureManager::registerChunkedTexture(const char *name, GBitmap *bitmap, bool keep)
{
   if (!bitmap || !smActive)
      return nullptr;
   const InternedString interned = name ? StringTable->insert(name) : nullptr;
   if (bitmap->getWidth() == 0 || bitmap->getHeight() == 0)
   {
      Con::printError("TextureManager::registerChunkedTexture - %s has a side of 0 pixels", interned ? interned : "a bitmap");
      delete bitmap;
      return nullptr;
   }

   ChunkedTexture *texture = nullptr;
   // A named record is reused if it kept its bitmap, so existing handles see the new pieces. A
   // record of that name without a bitmap is left alone, and the new one goes in front of it,
   // where loadChunkedTexture finds it first.
   if (interned)
      for (ChunkedTexture *walk = smChunkedList; walk && !texture; walk = walk->next)
         if (walk->name == interned && walk->bitmap)
            texture = walk;
   if (texture)
   {
      // Registering the bitmap that the record already holds must not delete it.
      if (texture->bitmap != bitmap)
         delete texture->bitmap;
   }
   else
   {
      texture = new ChunkedTexture;
      texture->name = interned;
      texture->next = smChunkedList;
      smChunkedList = texture;
   }
   texture->bitmap = bitmap;
   texture->setSize(bitmap->getWidth(), bitmap->getHeight());
   texture->buildChunks();
   if (!keep)
   {
      delete bitmap;
      texture->bitmap = nullptr;
   }
   return texture;
}

void TextureManager::freeChunkedTexture(ChunkedTexture *texture)
{
   if (!texture)
      return;
   // Walks the addresses of the links, so a record at the head needs no case of its own.
   for (ChunkedTexture **link = &smChunkedList; *link; link = &(*link)->next)
      if (*link == texture)
      {
         *link = texture->next;
         break;
      }
   texture->releaseChunks();
   delete texture->bitmap;
   delete texture;
}

void TextureManager::releaseChunks()
{
   // Records, sizes and handles stay, so rebuildChunks can fill them again; until then getChunk
   // gives empty references.
   for (ChunkedTexture *texture = smChunkedList; texture; texture = texture->next)
      texture->releaseChunks();
}

void TextureManager::rebuildChunks()
{
   for (ChunkedTexture *texture = smChunkedList; texture; texture = texture->next)
   {
      if (texture->bitmap)
      {
         texture->buildChunks();
         continue;
      }
      // A record with neither bitmap nor name has no source and keeps its pieces as they are, as
      // does one whose file fails to load.
      GBitmap *bitmap = texture->name ? loadBitmap(texture->name, true) : nullptr;
      // The file may have changed size since the record was made.
      if (bitmap && bitmap->getWidth() && bitmap->getHeight())
      {
         texture->setSize(bitmap->getWidth(), bitmap->getHeight());
         texture->buildChunks(bitmap);
      }
      // Runs whether or not the bitmap was used; the pieces hold copies of its pixels.
      delete bitmap;
   }
}
