// Chunked textures: a bitmap larger than one GL texture should be (a
// full-screen backdrop) cut into pieces of at most 256 x 256 pixels, each an
// unnamed clamped texture of the texture manager, drawn one by one.
//
// Invariants a caller must know:
// - The texture manager owns the records (TextureManager::loadChunkedTexture,
//   registerChunkedTexture); a ChunkedTextureRef holds one reference and the
//   record goes with its last reference.
// - Zombify drops every record's pieces and resurrect rebuilds them, from the
//   kept bitmap or the file of the record's name. A record whose bitmap can
//   no longer be loaded has no pieces: getChunk then answers null handles.
// - Pieces are row-major (column + row * columns); the last column and row
//   hold the remainders of the width and height.
// - Main thread only.
#pragma once
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "platform/types.h"

class GBitmap;

struct ChunkedTexture
{
   enum
   {
      ChunkSide = 256,
   };

   ChunkedTexture *next = nullptr;
   InternedString name = nullptr;   // null for bitmaps registered without one
   U32 columns = 1, rows = 1;
   U32 width = 1, height = 1;
   TextureRef *pieces = nullptr;    // columns * rows handles, or none
   S32 refCount = 0;
   GBitmap *bitmap = nullptr;       // kept bitmap, or none

   /// Takes the sizes and the chunk grid of a bitmap.
   void setSize(U32 bitmapWidth, U32 bitmapHeight);
   /// Cuts the kept bitmap (or the one given) into new pieces.
   void buildChunks(const GBitmap *source = nullptr);
   /// Releases and frees the pieces.
   void releaseChunks();
};

class ChunkedTextureRef
{
public:
   ChunkedTextureRef() : mTexture(nullptr) {}
   /// Takes a reference on the record (none for null).
   explicit ChunkedTextureRef(ChunkedTexture *texture);
   ChunkedTextureRef(const ChunkedTextureRef &other);
   ChunkedTextureRef &operator=(const ChunkedTextureRef &other);
   ~ChunkedTextureRef() { release(); }

   /// One more reference on the record (nothing for a null handle).
   void addRef();
   /// Drops this handle's reference; at the last the record is freed.
   void release();

   bool isNull() const { return mTexture == nullptr; }
   explicit operator bool() const { return mTexture != nullptr; }
   ChunkedTexture *getRecord() const { return mTexture; }

   /// A new handle on a piece; null for a null handle, a record without
   /// pieces or a place outside the grid.
   TextureRef getChunk(U32 column, U32 row) const;
   U32 getColumns() const { return mTexture ? mTexture->columns : 0; }
   U32 getRows() const { return mTexture ? mTexture->rows : 0; }
   U32 getWidth() const { return mTexture ? mTexture->width : 0; }
   U32 getHeight() const { return mTexture ? mTexture->height : 0; }

private:
   ChunkedTexture *mTexture;
};
