/*
 * Collects surfaces in shared vertex and index buffers and draws them together until a texture
 * changes or the room runs out. A caller runs begin, enableArrays, the emit calls, a flush and
 * then disableArrays. All of them work on one global state, so two batches cannot be open at once.
 * emitSurface binds textures, which flushes what was collected under the old ones, then turns the
 * strip into triangles and writes its vertices in the current layout.
 */
#include "interior/interiorRenderBatch.h"

#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorLMManager.h"
#include "platform/platformGL.h"

#include <cstring>

static_assert(sizeof(InteriorBatch::Vertex) == 32, "batched interior vertices are 32 bytes");

namespace
{
   // Means that nothing is bound yet. 0 cannot mean this, because it is the name used for a
   // missing material.
   const GLuint NoTexture = 0xFFFFFFFFu;

   struct BatchState
   {
      InteriorBatch::Setup setup;
      InteriorBatch::Layout layout = InteriorBatch::Lightmapped;
      bool fogCoordPath = false;
      InteriorBatch::Vertex vertices[InteriorBatch::MaxVertices];
      U32 indices[InteriorBatch::MaxIndices];
      U32 vertexCount = 0;
      U32 indexCount = 0;
      U32 firstSurface = 0;
      GLuint boundMaterial = NoTexture;
      // Signed and 64 bits wide, so that -1 lies outside the range of a U32 index and can mean
      // none yet.
      S64 lastLightmapIndex = -1;
      S64 lastTexGen = -1;
      Interior::TexGenPair materialPlanes;
      Interior::TexGenPair lightmapPlanes;
   };

   BatchState gState;
   InteriorBatch::DrawObserver gObserver = nullptr;

   F32 planeCoordinate(const Plane3F &plane, const Point3F &p)
   {
      return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
   }

   // The material texture goes on unit 1 beside a lightmap, else on unit 0.
   GLenum materialUnit()
   {
      return gState.layout == InteriorBatch::Lightmapped ? GL_TEXTURE1_ARB : GL_TEXTURE0_ARB;
   }

   void bindOnUnit(GLenum unit, GLuint name)
   {
      if (gGLState.ARBMultitexture)
         glActiveTextureARB(unit);
      glBindTexture(GL_TEXTURE_2D, name);
   }

   void bindTextures(const Interior &interior, U16 index)
   {
      const Interior::Surface &surface = interior.surfaces[index];
      MaterialList *materials = gState.setup.materials;
      const GLuint material = materials && surface.textureIndex < materials->size()
                                 ? materials->getMaterial(surface.textureIndex).getGLTexture()
                                 : 0;
      if (material != gState.boundMaterial)
      {
         // The collected surfaces belong to the old texture, so they are drawn before the new one
         // is bound.
         InteriorBatch::flush();
         bindOnUnit(materialUnit(), material);
         gState.boundMaterial = material;
         if (gState.layout == InteriorBatch::Lightmapped && gState.setup.interior)
         {
            gState.setup.interior->detailMapping.bindDetailTextures(surface.textureIndex);
            // Selected again so that the detail binding cannot leave another unit active.
            glActiveTextureARB(materialUnit());
         }
      }
      if (gState.layout != InteriorBatch::Lightmapped || !gState.setup.lightmapOf ||
          index >= gState.setup.lightmapOf->size())
         return;
      const U32 lightmapIndex = (*gState.setup.lightmapOf)[index];
      if (S64(lightmapIndex) == gState.lastLightmapIndex)
         return;
      InteriorBatch::flush();
      gState.lastLightmapIndex = lightmapIndex;
      const TextureRef *lightmap =
         gInteriorLMManager.getHandle(interior.lightmapHandle, gState.setup.instanceLightmapHandle, lightmapIndex);
      GLuint name = lightmap ? lightmap->getGLTexture() : 0;
      if (name == 0 && gState.fogCoordPath)
      {
         // The fog-coordinate path lights a surface without a lightmap
         // texture in white, or leaves the previous binding.
         name = interior.whiteTexture.getGLTexture();
         if (name == 0)
            return;
      }
      bindOnUnit(GL_TEXTURE0_ARB, name);
   }

   // The texture planes of the surface, copied as the emit loops read them.
   void copyPlanes(const Interior &interior, U16 index)
   {
      const Interior::Surface &surface = interior.surfaces[index];
      // The copy is skipped while the index stays the same. begin resets it, since another
      // interior has other planes under the same number.
      if (S64(surface.texGenIndex) != gState.lastTexGen)
      {
         gState.materialPlanes = interior.texGens[surface.texGenIndex];
         gState.lastTexGen = surface.texGenIndex;
      }
      // Lightmap planes are indexed by surface, not by texGenIndex, so the check above cannot
      // cover them.
      if (gState.layout == InteriorBatch::Lightmapped && index < interior.lightmapTexGens.size())
         gState.lightmapPlanes = interior.lightmapTexGens[index];
   }

   void emitLightmapped(const Interior &interior, const Interior::Surface &surface, InteriorBatch::Vertex *out)
   {
      const Interior::TexGenPair &material = gState.materialPlanes;
      const Interior::TexGenPair &lightmap = gState.lightmapPlanes;
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         const Interior::InteriorVertex &source = interior.vertices[interior.windings[surface.windingStart + k]];
         // These 16 bytes are the position and the fog amount, which lands in word and is read
         // from there as an F32.
         std::memcpy(&out[k], &source, 16);
         out[k].s = planeCoordinate(material.planeS, source.point);
         out[k].t = planeCoordinate(material.planeT, source.point);
         out[k].u = planeCoordinate(lightmap.planeS, source.point);
         out[k].v = planeCoordinate(lightmap.planeT, source.point);
      }
   }

   void emitColoured(const Interior &interior, const Interior::Surface &surface, InteriorBatch::Vertex *out)
   {
      const Interior::TexGenPair &material = gState.materialPlanes;
      // Colours are stored per winding entry, so two surfaces that share a vertex can colour it
      // differently.
      const ColorI *colours = gState.setup.colours ? gState.setup.colours->address() + surface.windingStart : nullptr;
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         const Interior::InteriorVertex &source = interior.vertices[interior.windings[surface.windingStart + k]];
         out[k].x = source.point.x;
         out[k].y = source.point.y;
         out[k].z = source.point.z;
         const U8 rgba[4] = {colours ? colours[k].red : U8(255), colours ? colours[k].green : U8(255),
                             colours ? colours[k].blue : U8(255), colours ? colours[k].alpha : U8(255)};
         // Copied as bytes, so memory holds R, G, B, A in the order glColorPointer reads, whatever
         // the machine's byte order.
         std::memcpy(&out[k].word, rgba, 4);
         out[k].s = planeCoordinate(material.planeS, source.point);
         out[k].t = planeCoordinate(material.planeT, source.point);
         // word holds the colour in this layout, so the fog amount moves to u, where enableArrays
         // points the fog coordinates.
         out[k].u = source.spare;
         out[k].v = 0.0f;
      }
   }

   // A surface too long for the buffers, drawn by itself.
   void drawOversized(const Interior &interior, U16 index)
   {
      const Interior::Surface &surface = interior.surfaces[index];
      // Null buffers and an index count of 0 mark a draw that did not come from the batch.
      if (gObserver)
         gObserver(nullptr, surface.windingCount, nullptr, 0, index);
      static InteriorBatch::Vertex one;
      glBegin(GL_TRIANGLE_STRIP);
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         // A copy with one winding entry lets the batch's emit functions compute a single vertex.
         // windingStart moves with k, so emitColoured picks the matching colour too.
         Interior::Surface single = surface;
         single.windingStart = surface.windingStart + k;
         single.windingCount = 1;
         if (gState.layout == InteriorBatch::Coloured)
         {
            emitColoured(interior, single, &one);
            U8 rgba[4];
            std::memcpy(rgba, &one.word, 4);
            glColor4ub(rgba[0], rgba[1], rgba[2], rgba[3]);
            glTexCoord2f(one.s, one.t);
            if (gState.setup.fogCoords)
               glFogCoordfEXT(one.u);
         }
         else
         {
            emitLightmapped(interior, single, &one);
            if (gState.layout == InteriorBatch::Lightmapped)
            {
               glMultiTexCoord2fARB(GL_TEXTURE1_ARB, one.s, one.t);
               glMultiTexCoord2fARB(GL_TEXTURE0_ARB, one.u, one.v);
            }
            else
               glTexCoord2f(one.s, one.t);
            if (gState.setup.fogCoords)
            {
               F32 fog;
               std::memcpy(&fog, &one.word, 4);
               glFogCoordfEXT(fog);
            }
         }
         // This call issues the vertex with the current attributes, so it comes after the colour,
         // texture and fog calls.
         glVertex3f(one.x, one.y, one.z);
      }
      glEnd();
   }
}

namespace InteriorBatch
{
   // Writes 3 * (count - 2) indices, for which out must have room. Swapping two corners in the odd
   // triangles keeps them all facing the same way. A strip of 5 from base 10 gives 10 11 12, 12 11
   // 13 and 12 13 14.
   U32 stripToTriangles(U32 base, U32 count, U32 *out)
   {
      if (count < 3)
         return 0;
      U32 written = 0;
      for (U32 i = 0; i + 2 < count; i++)
      {
         const U32 b = base + i;
         if (i & 1)
         {
            out[written++] = b + 1;
            out[written++] = b;
            out[written++] = b + 2;
         }
         else
         {
            out[written++] = b;
            out[written++] = b + 1;
            out[written++] = b + 2;
         }
      }
      return written;
   }

   // Forgets the last bindings, because other code may have bound textures since; otherwise a
   // needed bind would be skipped. Vertices that were not flushed are dropped.
   void begin(const Setup &setup, Layout layout, bool fogCoordPath)
   {
      gState.setup = setup;
      gState.layout = layout;
      gState.fogCoordPath = fogCoordPath;
      gState.vertexCount = 0;
      gState.indexCount = 0;
      gState.boundMaterial = NoTexture;
      gState.lastLightmapIndex = -1;
      gState.lastTexGen = -1;
   }

   // Call after begin, whose interior it reads. The pointers go to the start of the shared buffer
   // and stay right over several flushes, since a new batch starts at vertex 0 again.
   void enableArrays(Layout layout, bool fogCoords)
   {
      Vertex *v = gState.vertices;
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
      if (layout == Lightmapped)
      {
         glClientActiveTextureARB(GL_TEXTURE1_ARB);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
         glClientActiveTextureARB(GL_TEXTURE0_ARB);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
         if (gState.setup.interior)
            gState.setup.interior->detailMapping.beginDetailPass(&v->s, sizeof(Vertex));
      }
      else
      {
         if (gGLState.ARBMultitexture)
            glClientActiveTextureARB(GL_TEXTURE0_ARB);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
      }
      if (layout == Coloured)
      {
         glEnableClientState(GL_COLOR_ARRAY);
         glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->word);
      }
      if (fogCoords)
      {
         glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
         glFogCoordPointerEXT(GL_FLOAT, sizeof(Vertex), layout == Coloured ? static_cast<void *>(&v->u) : &v->word);
      }
   }

   // Takes the same arguments as the matching enableArrays; otherwise an array could stay enabled
   // and later draws would read from this buffer.
   void disableArrays(Layout layout, bool fogCoords)
   {
      if (fogCoords)
         glDisableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
      if (layout == Coloured)
         glDisableClientState(GL_COLOR_ARRAY);
      if (layout == Lightmapped)
      {
         if (gState.setup.interior)
            gState.setup.interior->detailMapping.endDetailPass();
         glClientActiveTextureARB(GL_TEXTURE1_ARB);
         glDisableClientState(GL_TEXTURE_COORD_ARRAY);
         glClientActiveTextureARB(GL_TEXTURE0_ARB);
      }
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
   }

   void emitActiveSurfaces()
   {
      const InteriorActiveSurfaces &active = gInteriorActiveSurfaces;
      for (U32 i = 0; i < active.surfaceCount; i++)
         emitSurface(active.surfaces[i], true);
      // No further surface follows to push the last batch out, so it is drawn here.
      flush();
   }

   void emitSurface(U16 index, bool bind)
   {
      const Interior &interior = *gState.setup.interior;
      if (index >= interior.surfaces.size())
         return;
      const Interior::Surface &surface = interior.surfaces[index];
      // Binding comes before any vertex is written, because its flush would otherwise draw this
      // surface with the old texture.
      if (bind)
         bindTextures(interior, index);
      const U32 count = surface.windingCount;
      // The test also keeps count - 2 from wrapping around below zero.
      if (count < 3)
         return;
      const U32 triangleIndices = 3 * (count - 2);
      // With 500 vertices collected, a surface of 11 still fits and one of 12 reaches 512 and
      // forces a flush. An oversized surface meets this test too, so the batch before it is drawn
      // first.
      if (gState.vertexCount + count >= MaxVertices || gState.indexCount + triangleIndices >= MaxIndices)
         flush();
      copyPlanes(interior, index);
      if (count >= MaxVertices || triangleIndices >= MaxIndices)
      {
         drawOversized(interior, index);
         return;
      }
      if (gState.vertexCount == 0)
         gState.firstSurface = index;
      // The indices start at the vertex count from before this surface, so that count is raised
      // last.
      gState.indexCount += stripToTriangles(gState.vertexCount, count, gState.indices + gState.indexCount);
      Vertex *out = gState.vertices + gState.vertexCount;
      if (gState.layout == Coloured)
         emitColoured(interior, surface, out);
      else
         emitLightmapped(interior, surface, out);
      gState.vertexCount += count;
   }

   void flush()
   {
      if (gState.indexCount == 0)
      {
         gState.vertexCount = 0;
         return;
      }
      if (gObserver)
         gObserver(gState.vertices, gState.vertexCount, gState.indices, gState.indexCount, gState.firstSurface);
      // The lock covers the vertices written so far and ends before the buffer is refilled, as
      // locked arrays must not change.
      if (gState.setup.lockArrays)
         glLockArraysEXT(0, GLsizei(gState.vertexCount));
      glDrawElements(GL_TRIANGLES, GLsizei(gState.indexCount), GL_UNSIGNED_INT, gState.indices);
      if (gState.setup.lockArrays)
         glUnlockArraysEXT();
      gState.vertexCount = 0;
      gState.indexCount = 0;
   }

   // Holds one observer at a time; null stops the calls.
   void setDrawObserver(DrawObserver observer)
   {
      gObserver = observer;
   }
}
