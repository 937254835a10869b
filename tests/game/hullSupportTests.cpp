// The support vertex of a shape's collision hull: a convex hull is climbed
// from a start vertex and must give what a scan of every vertex gives (the
// first of the farthest), from any start, ties included; a hull that is not
// convex is scanned.
#include "game/shapeBaseConvex.h"

#include "console/consoleTestEnvironment.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "ts/sampleShapes.h"
#include "ts/shapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
   std::unique_ptr<TSShape> shapeWith(const shapeWriter::Mesh &mesh)
   {
      shapeWriter::Shape description = sampleShapes::sampleShape(25);
      sampleShapes::addMaterials(description, 4);
      description.objects[0].meshCount = 1;
      description.meshes = {mesh};
      return shapeTest::load(shapeWriter::write(description));
   }

   S32 scanned(const TSShape::DetailHull &hull, const VectorF &direction)
   {
      S32 best = 0;
      for (S32 i = 1; i < hull.vertexCount; i++)
         if (mathDot(hull.vertices[U32(i)], direction) > mathDot(hull.vertices[U32(best)], direction))
            best = i;
      return best;
   }

   /// The cube from -1 to 1 with its sides cut in four: 26 vertices, nine on
   /// each side, so that a direction along an axis ties nine of them.
   shapeWriter::Mesh quarteredCube()
   {
      shapeWriter::Mesh mesh = sampleShapes::cube();
      mesh.verts.clear();
      mesh.indices.clear();
      auto index = [&](int x, int y, int z) {
         for (size_t i = 0; i < mesh.verts.size(); i++)
            if (mesh.verts[i].x == float(x) && mesh.verts[i].y == float(y) && mesh.verts[i].z == float(z))
               return uint16_t(i);
         mesh.verts.push_back({float(x), float(y), float(z)});
         return uint16_t(mesh.verts.size() - 1);
      };
      for (int axis = 0; axis < 3; axis++)
         for (int side : {-1, 1})
            for (int u = -1; u < 1; u++)
               for (int v = -1; v < 1; v++)
               {
                  // The corner (a, b) of the side's quarter at (u, v).
                  auto corner = [&](int a, int b) {
                     int p[3];
                     p[axis] = side;
                     p[(axis + 1) % 3] = a;
                     p[(axis + 2) % 3] = b;
                     return index(p[0], p[1], p[2]);
                  };
                  // Both triangles turn the same way on a side, so a side's
                  // faces share one normal.
                  const uint16_t q[4] = {corner(u, v), corner(u + 1, v), corner(u + 1, v + 1), corner(u, v + 1)};
                  const bool flip = side < 0;
                  mesh.indices.insert(mesh.indices.end(), {q[0], flip ? q[2] : q[1], flip ? q[1] : q[2]});
                  mesh.indices.insert(mesh.indices.end(), {q[0], flip ? q[3] : q[2], flip ? q[2] : q[3]});
               }
      mesh.vertsPerFrame = int32_t(mesh.verts.size());
      mesh.norms.assign(mesh.verts.size(), {0, 0, 1});
      mesh.texCoords.assign(2 * mesh.verts.size(), 0.0f);
      mesh.primitives = {shapeWriter::Primitive{0, uint16_t(mesh.indices.size()), 2}};
      const float bounds[6] = {-1, -1, -1, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.center = {0, 0, 0};
      return mesh;
   }

   std::vector<shapeWriter::Point> sphere(int count)
   {
      MRandomLCG random(11);
      std::vector<shapeWriter::Point> points;
      while (int(points.size()) < count)
      {
         Point3F p(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1));
         if (p.lengthSquared() < 0.01f)
            continue;
         mathNormalize3F(p);
         points.push_back({p.x, p.y, p.z});
      }
      return points;
   }
}

TEST(HullSupport, ClimbingAConvexHullFindsTheScansVertexFromAnyStart)
{
   consoleTest::start();
   struct Case
   {
      const char *name;
      shapeWriter::Mesh mesh;
      S32 vertices;
   };
   const Case cases[] = {
      {"64 points on a sphere", sampleShapes::convexHullMesh(sphere(64)), 64},
      {"a cube whose sides tie nine vertices", quarteredCube(), 26},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<TSShape> shape = shapeWith(c.mesh);
      ASSERT_TRUE(shape) << c.name;
      const TSShape::DetailHull *hull = shape->getDetailHull(0);
      ASSERT_TRUE(hull) << c.name;
      ASSERT_EQ(hull->vertexCount, c.vertices) << c.name;
      EXPECT_TRUE(hull->convex) << c.name;
      MRandomLCG random(3);
      std::vector<VectorF> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                                         {1, 1, 0}, {1, -1, 1}, {0, 0, 0}};
      for (int i = 0; i < 400; i++)
         directions.push_back(VectorF(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1),
                                      random.nextFloatInRange(-1, 1)));
      S32 last = 0;
      for (const VectorF &d : directions)
      {
         const S32 expected = scanned(*hull, d);
         for (S32 start : {0, last, hull->vertexCount - 1, -1, hull->vertexCount})
            ASSERT_EQ(hullSupportVertex(*hull, d, start), expected)
               << c.name << ": direction " << d.x << " " << d.y << " " << d.z << " from " << start;
         last = expected;
      }
   }
}

TEST(HullSupport, AHullThatIsNotConvexIsScanned)
{
   // A cube with one corner pushed inwards past its neighbours' faces:
   // climbing could stop at a vertex that is only locally farthest.
   consoleTest::start();
   shapeWriter::Mesh dented = sampleShapes::cube();
   dented.verts[6] = {0.2f, 0.2f, 0.2f};
   std::unique_ptr<TSShape> shape = shapeWith(dented);
   ASSERT_TRUE(shape);
   const TSShape::DetailHull *hull = shape->getDetailHull(0);
   ASSERT_TRUE(hull);
   EXPECT_FALSE(hull->convex);
   MRandomLCG random(5);
   for (int i = 0; i < 200; i++)
   {
      const VectorF d(random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1), random.nextFloatInRange(-1, 1));
      EXPECT_EQ(hullSupportVertex(*hull, d, 6), scanned(*hull, d));
   }
}
