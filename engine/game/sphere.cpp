/*
 * Builds unit-sphere meshes out of constant corner and face tables. The constructor puts a shared
 * base mesh at index 0 of mMeshes, and getMesh grows that vector by subdividing its last entry
 * until the wanted level exists. Each level depends on the one before it, so levels are appended
 * in order with no gaps. The destructor leaves index 0 alone because other spheres may point to
 * the same mesh.
 */
#include "game/sphere.h"

#include "console/console.h"
#include "math/mathRoutineTable.h"

namespace
{
// 1/sqrt(3), so a corner such as (A, A, A) has length 1.
const F32 A = 0.57735f;
// P squared plus Q squared is 1 (0.2764 + 0.7236), which puts every icosahedron corner on the unit
// sphere.
const F32 P = 0.525731f;
const F32 Q = 0.850651f;

const Point3F TetraCorners[] = {{A, A, A}, {-A, -A, A}, {-A, A, -A}, {A, -A, -A}};
const U8 TetraFaces[][3] = {{0, 1, 2}, {0, 3, 1}, {2, 1, 3}, {3, 0, 2}};

// X+, X-, Y+, Y-, Z+, Z-.
const Point3F OctaCorners[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The order within a face decides the side its normal points to: {0, 4, 2} gives (-1, -1, -1).
const U8 OctaFaces[][3] = {{0, 4, 2}, {2, 4, 1}, {1, 4, 3}, {3, 4, 0},
                           {0, 2, 5}, {2, 1, 5}, {1, 3, 5}, {3, 0, 5}};

const Point3F IcosaCorners[] = {{P, 0, Q},  {0, Q, P},  {-P, 0, Q}, {0, -Q, P}, {P, 0, -Q},  {-P, 0, -Q},
                                {0, Q, -P}, {0, -Q, -P}, {Q, P, 0}, {Q, -P, 0}, {-Q, -P, 0}, {-Q, P, 0}};
const U8 IcosaFaces[][3] = {{0, 1, 2},  {0, 2, 3},  {4, 5, 6}, {4, 7, 5}, {8, 0, 9},  {8, 9, 4},  {10, 2, 11},
                            {10, 11, 5}, {1, 8, 6}, {1, 6, 11}, {3, 7, 9}, {3, 10, 7}, {1, 0, 8}, {6, 8, 4},
                            {0, 3, 9},  {4, 9, 7},  {2, 1, 11}, {5, 11, 6}, {2, 10, 3}, {5, 7, 10}};

// The shared base meshes, built on first use and kept until exit.
Sphere::TriangleMesh *buildBase(const Point3F *corners, const U8 (*faces)[3], U32 count)
{
   Sphere::TriangleMesh *mesh = new Sphere::TriangleMesh;
   mesh->numPoly = count;
   mesh->poly = new Sphere::Triangle[count];
   for (U32 i = 0; i < count; i++)
   {
      mesh->poly[i].a = corners[faces[i][0]];
      mesh->poly[i].b = corners[faces[i][1]];
      mesh->poly[i].c = corners[faces[i][2]];
   }
   return mesh;
}

Sphere::TriangleMesh *baseMesh(S32 baseType)
{
   static Sphere::TriangleMesh *tetra = nullptr;
   static Sphere::TriangleMesh *octa = nullptr;
   static Sphere::TriangleMesh *icosa = nullptr;
   switch (baseType)
   {
   case 4:
      if (!tetra)
         tetra = buildBase(TetraCorners, TetraFaces, 4);
      return tetra;
   case 8:
      if (!octa)
         octa = buildBase(OctaCorners, OctaFaces, 8);
      return octa;
   case 20:
      if (!icosa)
         icosa = buildBase(IcosaCorners, IcosaFaces, 20);
      return icosa;
   default:
      return nullptr;
   }
}

Point3F midpointOnSphere(const Point3F &a, const Point3F &b)
{
   // For (1, 0, 0) and (0, 1, 0) the middle is (0.5, 0.5, 0), which normalising pushes out to
   // about (0.707, 0.707, 0).
   Point3F m = a.plus(b).times(0.5f);
   mathNormalize3F(m);
   return m;
}
} // namespace

Sphere::Sphere(S32 baseType)
{
   TriangleMesh *base = baseMesh(baseType);
   if (!base)
   {
      Con::printError("Sphere: no solid with %d faces (4, 8 or 20); using the icosahedron.", baseType);
      base = baseMesh(20);
   }
   calcNormals(*base);
   mMeshes.push_back(base);
}

Sphere::~Sphere()
{
   for (size_t i = 1; i < mMeshes.size(); i++)
   {
      delete[] mMeshes[i]->poly;
      delete mMeshes[i];
   }
}

const Sphere::TriangleMesh *Sphere::getMesh(U32 level)
{
   if (level > MaxLevel)
      level = MaxLevel;
   // On a new sphere, level 3 builds levels 1, 2 and 3 here. The vector holds pointers, so meshes
   // handed out earlier stay valid when it grows.
   while (mMeshes.size() <= level)
      mMeshes.push_back(subdivideMesh(*mMeshes.back()));
   return mMeshes[level];
}

void Sphere::calcNormals(TriangleMesh &mesh)
{
   for (U32 i = 0; i < mesh.numPoly; i++)
   {
      Triangle &t = mesh.poly[i];
      t.normal = mathCross(t.b.minus(t.a), t.c.minus(t.a));
   }
}

Sphere::TriangleMesh *Sphere::subdivideMesh(const TriangleMesh &mesh)
{
   TriangleMesh *out = new TriangleMesh;
   out->numPoly = mesh.numPoly * 4;
   out->poly = new Triangle[out->numPoly];
   Triangle *next = out->poly;
   for (U32 i = 0; i < mesh.numPoly; i++)
   {
      const Point3F &p = mesh.poly[i].a;
      const Point3F &q = mesh.poly[i].b;
      const Point3F &r = mesh.poly[i].c;
      const Point3F m = midpointOnSphere(p, r);
      const Point3F k = midpointOnSphere(p, q);
      const Point3F t = midpointOnSphere(q, r);
      // Three corner triangles and the middle one {m, k, t}, all wound like the parent {p, q, r},
      // so normals stay on the parent's side at every level.
      const Point3F corners[4][3] = {{p, k, m}, {k, q, t}, {m, k, t}, {m, t, r}};
      for (const auto &c : corners)
      {
         next->a = c[0];
         next->b = c[1];
         next->c = c[2];
         next++;
      }
   }
   calcNormals(*out);
   return out;
}
