// The interior renderer's batches: surfaces of one material (and lightmap)
// gathered into shared vertex and index buffers and drawn as indexed
// triangles. One set of buffers serves every interior (main thread only).
//
// A batch holds at most MaxVertices - 1 vertices and MaxIndices - 1 indices:
// a surface that would reach either limit starts a new batch, and a surface
// whose winding alone reaches MaxVertices is drawn by itself straight from
// the interior's lists.
#pragma once
#include "core/tVector.h"
#include "math/mathColor.h"
#include "platform/types.h"

class Interior;
class MaterialList;

namespace InteriorBatch
{
   enum
   {
      MaxVertices = 512,
      MaxIndices = 2048,
   };

   enum Layout
   {
      Lightmapped, // material on unit 1, lightmap on unit 0
      Coloured,    // material on unit 0, vertex colours
      LitOnly,     // the lightmapped layout's material coordinates on unit 0, no lightmap
   };

   // 32 bytes: the lightmapped layout uses word as the fog amount and u, v
   // as lightmap coordinates; the coloured one word as the colour and u as
   // the fog amount.
   struct Vertex
   {
      F32 x, y, z;
      U32 word;
      F32 s, t;
      F32 u, v;
   };

   struct Setup
   {
      Interior *interior = nullptr;
      MaterialList *materials = nullptr;
      const Vector<U32> *lightmapOf = nullptr; // per surface; null binds no lightmaps
      S32 instanceLightmapHandle = -1;
      const Vector<ColorI> *colours = nullptr; // per winding entry, coloured layout
      bool fogCoords = false;                  // the fog-coordinate array is on
      bool lockArrays = false;
   };

   // The indices of a triangle strip of count vertices from base as
   // count - 2 triangles that keep the strip's winding: (b, b+1, b+2),
   // (b+2, b+1, b+3), (b+2, b+3, b+4), ... Answers the indices written.
   U32 stripToTriangles(U32 base, U32 count, U32 *out);

   // Starts a path: the layout, the inputs and no texture bound.
   void begin(const Setup &setup, Layout layout, bool fogCoordPath);
   void enableArrays(Layout layout, bool fogCoords);
   void disableArrays(Layout layout, bool fogCoords);
   // Every surface of the frame's active list, then the last flush.
   void emitActiveSurfaces();
   // One surface into the batch (binding its textures first unless
   // bindTextures is false).
   void emitSurface(U16 surface, bool bindTextures);
   // Draws what the batch holds; nothing when it holds no index.
   void flush();

   // Called with every batch drawn and every oversized surface (indices
   // null): what a test watches. Null for none.
   typedef void (*DrawObserver)(const Vertex *vertices, U32 vertexCount, const U32 *indices, U32 indexCount,
                                U32 surface);
   void setDrawObserver(DrawObserver observer);
}
