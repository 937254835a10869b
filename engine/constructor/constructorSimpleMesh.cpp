// One static mesh in the interior file, little-endian, "list" = U32 count
// then the elements:
//   | field            | layout                                                   |
//   |------------------|----------------------------------------------------------|
//   | primitives       | list of 73 bytes: U8 translucent, U32 wrapS, wrapT,       |
//   |                  | material, lightmap, firstIndex, indexCount, 2 x 4 F32     |
//   |                  | lightmap planes, U32 lightmap x, y, width, height         |
//   | indices          | list of U16                                              |
//   | vertices         | list of 3 F32                                            |
//   | normals          | list of 3 F32                                            |
//   | diffuse coords   | list of 2 F32                                            |
//   | lightmap coords  | list of 2 F32                                            |
//   | material flag    | U8; non-zero: a shape material list (TSMaterialList)     |
//   | textures         | U32 count; per index U8 present, then a PNG when set     |
//   | flags            | U8 first, U8 second                                      |
//   | bounds           | 6 F32 (replaced by the vertices' bounds)                 |
//   | transform        | 16 F32, row-major                                        |
//   | scale            | 3 F32                                                    |
#include "constructor/constructorSimpleMesh.h"

#include "console/console.h"
#include "core/stream.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "interior/countedRead.h"
#include "interior/interiorLMManager.h"
#include "platform/platformGL.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"

using namespace CountedRead;

namespace
{
   const char *const Reader = "ConstructorSimpleMesh::read";

}

ConstructorSimpleMesh::ConstructorSimpleMesh() : materialList(nullptr)
{
   // The initializer has already set the list to null, so nothing needs freeing here, and the
   // later deletes can run without a test.
   reset(false);
}

ConstructorSimpleMesh::~ConstructorSimpleMesh()
{
   delete materialList;
}

// Empties the geometry and puts the placement back to identity and scale 1. With freeMaterials
// false the material list stays, still owned by the mesh; render draws nothing in that state
// because there are no vertices.
void ConstructorSimpleMesh::reset(bool freeMaterials)
{
   firstFlag = secondFlag = false;
   bounds = Box3F(-1, -1, -1, 1, 1, 1);
   transform.identity();
   scale.set(1, 1, 1);
   primitives.clear();
   indices.clear();
   vertices.clear();
   normals.clear();
   diffuseCoords.clear();
   lightmapCoords.clear();
   if (freeMaterials)
   {
      delete materialList;
      materialList = nullptr;
   }
}

// The box starts inside out, so the first vertex sets both corners. Vertices (1, 5, 0) and (3, 2,
// 0) give min (1, 2, 0) and max (3, 5, 0). With no vertices the box stays inside out.
void ConstructorSimpleMesh::computeBounds()
{
   bounds.min.set(F32_MAX, F32_MAX, F32_MAX);
   bounds.max.set(-F32_MAX, -F32_MAX, -F32_MAX);
   for (const Point3F &p : vertices)
   {
      bounds.min.set(p.x < bounds.min.x ? p.x : bounds.min.x, p.y < bounds.min.y ? p.y : bounds.min.y,
                     p.z < bounds.min.z ? p.z : bounds.min.z);
      bounds.max.set(p.x > bounds.max.x ? p.x : bounds.max.x, p.y > bounds.max.y ? p.y : bounds.max.y,
                     p.z > bounds.max.z ? p.z : bounds.max.z);
   }
}

// Reads the fields strictly in file order, as each one starts where the last ended. A false return
// leaves the members as far as they were filled. References between the lists are not tested here
// but in checkReferences.
bool ConstructorSimpleMesh::read(Stream &s)
{
   auto decodePoint2 = [](RecordBytes &b, Point2F &p) {
      p.x = b.f32();
      p.y = b.f32();
   };
   auto decodePoint3 = [](RecordBytes &b, Point3F &p) { p = b.point(); };
   if (!readList(s, PrimitiveFileBytes, Reader, "primitive", primitives,
                 [](RecordBytes &b, MeshPrimitive &p) {
                    // The calls must follow the file's field order and together consume the whole
                    // record: 1 + 6 x 4 + 2 x 16 + 4 x 4 = 73 bytes.
                    p.translucent = b.boolean();
                    p.wrapS = b.u32();
                    p.wrapT = b.u32();
                    p.materialIndex = b.u32();
                    p.lightmapIndex = b.u32();
                    p.firstIndex = b.u32();
                    p.indexCount = b.u32();
                    p.lightmapPlaneS = b.plane();
                    p.lightmapPlaneT = b.plane();
                    p.lightmapX = b.u32();
                    p.lightmapY = b.u32();
                    p.lightmapWidth = b.u32();
                    p.lightmapHeight = b.u32();
                 }) ||
       !readNumbers(s, Reader, "index", indices) ||
       !readList(s, 12, Reader, "vertex", vertices, decodePoint3) ||
       !readList(s, 12, Reader, "normal", normals, decodePoint3) ||
       !readList(s, 8, Reader, "diffuse coordinate", diffuseCoords, decodePoint2) ||
       !readList(s, 8, Reader, "lightmap coordinate", lightmapCoords, decodePoint2))
      return false;

   U8 hasMaterials = 0;
   if (s.read(&hasMaterials) && hasMaterials)
   {
      // This version is a static of TSShape, so it has to be set before the list is read, and it
      // keeps this value afterwards.
      TSShape::shapeReadVersion = TSShape::currentShapeVersion;
      delete materialList;
      materialList = new TSMaterialList;
      // If this fails, the partly read list still belongs to the mesh and goes with the
      // destructor, reset(true) or the next list read.
      if (!materialList->read(s))
         return false;
   }
   if (!readEmbeddedTextures(s))
      return false;

   U8 flag = 0;
   if (s.read(&flag))
      firstFlag = flag != 0;
   if (s.read(&flag))
      secondFlag = flag != 0;
   // The stored box is read only to move the stream past its 24 bytes; computeBounds overwrites it
   // below.
   s.readPoint3F(&bounds.min);
   s.readPoint3F(&bounds.max);
   for (F32 &value : transform.m)
      s.read(&value);
   s.readPoint3F(&scale);
   computeBounds();
   // The fixed-size reads since the textures are not checked one by one; the stream's status
   // decides for them here.
   return s.getStatus() == Stream::Ok;
}

// Embedded textures replace their material's texture. One whose index has
// no material (beyond the list, or no list at all) is read and dropped.
bool ConstructorSimpleMesh::readEmbeddedTextures(Stream &s)
{
   U32 count = 0;
   // The 1 is the least a texture takes in the file: its present byte.
   if (!readCount(s, 1, Reader, "embedded texture", count))
      return false;
   for (U32 i = 0; i < count; i++)
   {
      U8 present = 0;
      if (!s.read(&present) || s.getStatus() != Stream::Ok)
         return false;
      // The material of this index keeps the texture it has.
      if (!present)
         continue;
      // The bitmap belongs to this function until registerTexture returns an entry for it; every
      // other way out of this pass deletes it.
      GBitmap *bitmap = new GBitmap;
      if (!bitmap->readPNG(s))
      {
         delete bitmap;
         return false;
      }
      // Tested only after the PNG has been read, because the stream must stand at the next present
      // byte. With 3 materials, index 3 is dropped and the loop goes on with index 4.
      if (!materialList || i >= materialList->size())
      {
         Con::printError("ConstructorSimpleMesh::read: embedded texture %u has no material of its own (%u "
                         "materials); it is dropped.",
                         i, materialList ? materialList->size() : 0);
         delete bitmap;
         continue;
      }
      CachedTexture *entry =
         TextureManager::registerTexture(materialList->getMaterialName(i), bitmap, TextureKind::OneLevelKeep, false);
      if (!entry)
      {
         delete bitmap;
         continue;
      }
      // A reference into the list, so the assignment changes the material itself. A handle that
      // already holds the entry is left alone.
      TextureRef &handle = materialList->getMaterial(i);
      if (handle.getEntry() != entry)
         handle = TextureRef(entry);
   }
   return true;
}

// Tests after a read that every index stays inside the list it points into. meshIndex serves the
// messages only. The lightmap index is not tested.
bool ConstructorSimpleMesh::checkReferences(U32 meshIndex) const
{
   const U32 vertexCount = vertices.size();
   // One index picks the position, normal and both coordinates of a vertex, so the four lists must
   // be equally long.
   if (normals.size() != vertexCount || diffuseCoords.size() != vertexCount || lightmapCoords.size() != vertexCount)
   {
      Con::printError("Interior::read: static mesh %u has %u vertices but %u normals, %u diffuse and %u lightmap "
                      "coordinates.",
                      meshIndex, vertexCount, normals.size(), diffuseCoords.size(), lightmapCoords.size());
      return false;
   }
   for (U32 i = 0; i < indices.size(); i++)
      if (indices[i] >= vertexCount)
      {
         Con::printError("Interior::read: static mesh %u's index %u names vertex %u beyond its %u.", meshIndex, i,
                         indices[i], vertexCount);
         return false;
      }
   for (U32 i = 0; i < primitives.size(); i++)
   {
      const MeshPrimitive &p = primitives[i];
      // Added in 64 bits: first index 4294967295 with count 2 would wrap to 1 in 32 bits and pass.
      // A run ending exactly at the list's end, such as 6 + 4 of 10, is allowed.
      if (U64(p.firstIndex) + p.indexCount > indices.size())
      {
         Con::printError("Interior::read: static mesh %u's primitive %u runs past its %u indices.", meshIndex, i,
                         indices.size());
         return false;
      }
      // Without a list the material numbers go unchecked, as render then draws nothing.
      if (materialList && p.materialIndex >= materialList->size())
      {
         Con::printError("Interior::read: static mesh %u's primitive %u names material %u beyond its %u.",
                         meshIndex, i, p.materialIndex, materialList->size());
         return false;
      }
   }
   return true;
}

//-----------------------------------------------------------------------------
// Drawing.

void ConstructorSimpleMesh::render(bool translucentPass, bool textured, bool lightmapped, S32 interiorLightmapHandle,
                                   S32 instanceLightmapHandle) const
{
   if (!materialList || vertices.empty())
      return;
   const U32 count = vertices.size();
   // Arrays shorter than the positions would be read past their ends.
   if (normals.size() < count || diffuseCoords.size() < count || lightmapCoords.size() < count)
      return;
   glEnableClientState(GL_VERTEX_ARRAY);
   // GL keeps only the addresses and reads the arrays at each glDrawElements, so the lists must
   // not change before the loop ends.
   glVertexPointer(3, GL_FLOAT, sizeof(Point3F), vertices.address());
   glEnableClientState(GL_NORMAL_ARRAY);
   glNormalPointer(GL_FLOAT, sizeof(Point3F), normals.address());
   glClientActiveTextureARB(GL_TEXTURE0_ARB);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glTexCoordPointer(2, GL_FLOAT, sizeof(Point2F), diffuseCoords.address());
   // Each texture unit has its own coordinate array: unit 0 takes the diffuse coordinates, unit 1
   // the lightmap ones.
   glClientActiveTextureARB(GL_TEXTURE1_ARB);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glTexCoordPointer(2, GL_FLOAT, sizeof(Point2F), lightmapCoords.address());
   glClientActiveTextureARB(GL_TEXTURE0_ARB);

   for (const MeshPrimitive &primitive : primitives)
   {
      // One call draws one kind only; a mesh with both kinds needs a call for each.
      if (primitive.translucent != translucentPass)
         continue;
      if (U64(primitive.firstIndex) + primitive.indexCount > indices.size())
         continue;
      if (textured)
      {
         const GLuint name = primitive.materialIndex < materialList->size()
                                ? materialList->getMaterial(primitive.materialIndex).getGLTexture()
                                : 0;
         glBindTexture(GL_TEXTURE_2D, name);
         // Wrap modes belong to the bound texture object, so they are set after the bind and for
         // each primitive: two primitives may share a texture but wrap it differently.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(primitive.wrapS));
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(primitive.wrapT));
      }
      if (lightmapped)
      {
         // This selects the unit for binding, separately from the client unit used for the arrays
         // above. It returns to unit 0 so that the next diffuse texture binds there.
         glActiveTextureARB(GL_TEXTURE1_ARB);
         const TextureRef *lightmap =
            gInteriorLMManager.getHandle(interiorLightmapHandle, instanceLightmapHandle, primitive.lightmapIndex);
         glBindTexture(GL_TEXTURE_2D, lightmap ? lightmap->getGLTexture() : 0);
         glActiveTextureARB(GL_TEXTURE0_ARB);
      }
      // A strip of n indices gives n - 2 triangles. The offset counts 16-bit indices, not bytes:
      // first index 6 starts at byte 12.
      glDrawElements(GL_TRIANGLE_STRIP, GLsizei(primitive.indexCount), GL_UNSIGNED_SHORT,
                     indices.address() + primitive.firstIndex);
   }

   // Switches the arrays off on both units, so later draws don't read this mesh's memory, and
   // leaves unit 0 selected. The texture bindings stay.
   glClientActiveTextureARB(GL_TEXTURE1_ARB);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glClientActiveTextureARB(GL_TEXTURE0_ARB);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glDisableClientState(GL_VERTEX_ARRAY);
}
