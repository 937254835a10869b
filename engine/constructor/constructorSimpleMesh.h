// ConstructorSimpleMesh: a static triangle-strip mesh placed inside an
// interior, read from the interior's detail-level block and owned by its
// Interior.
//
// Each primitive is one strip of one material with a lightmap of its own.
// The mesh's embedded textures belong to the texture manager and are held
// through the material list's handles. After a read that succeeds and a
// checkReferences that passes, every primitive's strip lies inside
// `indices`, every index names a vertex, normals and both coordinate sets
// have one entry per vertex, and each primitive's material exists when the
// mesh has a material list.
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class Stream;
class TSMaterialList;

struct MeshPrimitive
{
   bool translucent;
   U32 wrapS, wrapT; // GL wrap modes
   U32 materialIndex;
   U32 lightmapIndex;
   U32 firstIndex;
   U32 indexCount;
   Plane3F lightmapPlaneS, lightmapPlaneT;
   U32 lightmapX, lightmapY;
   U32 lightmapWidth, lightmapHeight;
};

class ConstructorSimpleMesh
{
public:
   enum
   {
      PrimitiveFileBytes = 73,
      // Six counts, the material flag, the texture count, two flags and
      // the 25 floats of bounds, transform and scale.
      SmallestFileBytes = 6 * 4 + 1 + 4 + 2 + 25 * 4,
   };

   ConstructorSimpleMesh();
   ~ConstructorSimpleMesh();

   // Back to the values after construction; the lists keep their storage.
   void reset(bool freeMaterials);
   // The layout is beside the reader; the result is the stream's status.
   bool read(Stream &stream);
   // Bounds from the vertices; with none, min F32_MAX and max -F32_MAX.
   void computeBounds();
   // The internal references (see the header comment); false with an error
   // naming the mesh (its index in the interior) and the list.
   bool checkReferences(U32 meshIndex) const;
   // Draws the primitives of one pass (translucent or opaque) as strips,
   // each with its material texture (textured) and its lightmap on unit 1
   // (lightmapped, through the interior lightmap manager). The caller has
   // placed the mesh in the modelview and set texturing and blending up.
   // Nothing without a material list.
   void render(bool translucentPass, bool textured, bool lightmapped, S32 interiorLightmapHandle,
               S32 instanceLightmapHandle) const;

   bool firstFlag, secondFlag;
   Box3F bounds;
   MatrixF transform;
   Point3F scale;
   Vector<MeshPrimitive> primitives;
   Vector<U16> indices;
   Vector<Point3F> vertices;
   Vector<Point3F> normals;
   Vector<Point2F> diffuseCoords;
   Vector<Point2F> lightmapCoords;
   TSMaterialList *materialList;

private:
   bool readEmbeddedTextures(Stream &stream);

   ConstructorSimpleMesh(const ConstructorSimpleMesh &) = delete;
   ConstructorSimpleMesh &operator=(const ConstructorSimpleMesh &) = delete;
};
