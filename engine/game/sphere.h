// Sphere: triangle meshes approximating the unit sphere at levels of detail
// 0 to 5, from a regular solid (tetrahedron, octahedron or icosahedron) whose
// every edge is halved per level, the new corners pushed out onto the unit
// sphere. Level n holds base x 4^n triangles.
//
// Level 0 is the solid's base mesh, shared by every sphere of that kind;
// higher levels are built on first request, owned by the sphere and never
// recomputed. Callers read meshes through the pointer, without copying.
// Main thread only.
#pragma once
#include "math/mathPoint.h"

#include <vector>

class Sphere
{
public:
   // Three corners and the unnormalised normal (b - a) x (c - a): the
   // tetrahedron's and octahedron's normals point inward, the
   // icosahedron's outward.
   struct Triangle
   {
      Point3F a, b, c;
      Point3F normal;
   };

   struct TriangleMesh
   {
      U32 numPoly = 0;
      Triangle *poly = nullptr;
   };

   static const U32 MaxLevel = 5;

   // baseType 4, 8 or 20 picks the tetrahedron, octahedron or icosahedron;
   // any other value is reported on the console and gives the icosahedron.
   explicit Sphere(S32 baseType = 20);
   ~Sphere();
   Sphere(const Sphere &) = delete;
   Sphere &operator=(const Sphere &) = delete;

   // The mesh of a level, capped at MaxLevel; missing levels are built in turn.
   const TriangleMesh *getMesh(U32 level);
   // Levels built so far, the base included.
   U32 getLevelCount() const { return U32(mMeshes.size()); }

private:
   static void calcNormals(TriangleMesh &mesh);
   static TriangleMesh *subdivideMesh(const TriangleMesh &mesh);

   std::vector<TriangleMesh *> mMeshes;
};
