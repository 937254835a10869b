// Shape mesh figures, printed as text:
//  1. reading a shape of 8 standard meshes of 50,000 vertices each (one frame,
//     strips over every vertex) from memory, against a memcpy of the bytes;
//  2. castRay and getSupportVertex per second on a convex mesh of 1,000
//     triangles (a sphere of 20 rings of 25 segments).
// The files are made by the test shape writer.
#include "console/console.h"
#include "collision/collision.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
   // Returns fractional seconds, from which main derives milliseconds per read as well as queries
   // per second.
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Wraps the meshes as a shape of one node and one object, where mesh i is what the object shows
   // at detail i. The same wrapper serves the eight big meshes and the single sphere.
   shapeWriter::Shape oneObject(std::vector<shapeWriter::Mesh> meshes)
   {
      shapeWriter::Shape shape;
      shapeWriter::Node root;
      root.name = shapeWriter::nameIndex(shape, "root");
      shape.nodes = {root};
      shapeWriter::Object object;
      object.name = shapeWriter::nameIndex(shape, "body");
      object.node = 0;
      object.meshCount = int32_t(meshes.size());
      shape.objects = {object};
      shape.objectStates.resize(1);
      shapeWriter::SubShape sub;
      sub.nodeCount = 1;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      for (size_t i = 0; i < meshes.size(); i++)
      {
         shapeWriter::Detail detail;
         detail.name = shapeWriter::nameIndex(shape, "detail" + std::to_string(i));
         detail.objectDetail = int32_t(i);
         // Sizes halve from level to level and so stay in falling order: 64, 32, 16 and so on,
         // with 1 for the seventh mesh and 0 for the eighth.
         detail.size = float(64 >> i);
         shape.details.push_back(detail);
      }
      shape.meshes = meshes;
      shapeWriter::Material material;
      material.name = "skin.png";
      shape.materials = {material};
      return shape;
   }

   // Winds the vertices round a unit cylinder in steps of 0.001 radians. The seed shifts the
   // starting angle, so the eight meshes do not hold identical bytes.
   shapeWriter::Mesh bigMesh(int seed)
   {
      // Indices are 16 bits wide, so the count must stay within 65,536.
      const int count = 50000;
      shapeWriter::Mesh mesh;
      mesh.vertsPerFrame = count;
      for (int i = 0; i < count; i++)
      {
         const float a = float(i + seed) * 0.001f;
         mesh.verts.push_back({std::cos(a), std::sin(a), float(i % 100) * 0.01f});
         mesh.norms.push_back({std::cos(a), std::sin(a), 0});
         mesh.texCoords.push_back(a);
         mesh.texCoords.push_back(float(i % 100) * 0.01f);
         mesh.indices.push_back(uint16_t(i));
      }
      // Cuts the index list into 50 strips of 1000, starting at 0, 1000 and so on up to 49,000.
      // The condition admits only whole strips, so a count that is no multiple of 1000 would leave
      // its tail undrawn.
      for (int start = 0; start + 1000 <= count; start += 1000)
         mesh.primitives.push_back({uint16_t(start), 1000, 0x40000000u});
      return mesh;
   }

   // Builds 21 rows of 25 points, 525 vertices, joined by 20 x 25 quads of two triangles. The
   // first and last rows each collapse to a pole, so one triangle of every quad touching a pole
   // has practically no area.
   shapeWriter::Mesh sphere()
   {
      const int rings = 20, segments = 25;
      shapeWriter::Mesh mesh;
      for (int r = 0; r <= rings; r++)
         for (int s = 0; s < segments; s++)
         {
            const float polar = 3.14159265f * float(r) / rings;
            const float around = 6.2831853f * float(s) / segments;
            const shapeWriter::Point p{std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                                       std::cos(polar)};
            mesh.verts.push_back(p);
            // On a unit sphere about the origin the position is also the outward normal.
            mesh.norms.push_back(p);
            mesh.texCoords.push_back(0);
            mesh.texCoords.push_back(0);
         }
      for (int r = 0; r < rings; r++)
         for (int s = 0; s < segments; s++)
         {
            // The modulo closes each ring without a duplicate column of vertices: for r = 0 and s
            // = 24, a is 24, b is 0, c is 49 and d is 25.
            const uint16_t a = uint16_t(r * segments + s), b = uint16_t(r * segments + (s + 1) % segments);
            const uint16_t c = uint16_t(a + segments), d = uint16_t(b + segments);
            for (uint16_t index : {a, c, b, b, c, d})
               mesh.indices.push_back(index);
         }
      // One primitive covers all 3000 indices, a count that still fits its 16-bit field.
      mesh.primitives.push_back({0, uint16_t(mesh.indices.size()), 0});
      mesh.vertsPerFrame = int32_t(mesh.verts.size());
      return mesh;
   }

   // Returns a shape that the caller must delete, or null when the read fails. The stream uses the
   // caller's bytes directly.
   TSShape *load(std::vector<uint8_t> &bytes)
   {
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return static_cast<TSShape *>(TSShape::createFromStream(stream));
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();

   std::vector<shapeWriter::Mesh> meshes;
   for (int i = 0; i < 8; i++)
      meshes.push_back(bigMesh(i));
   std::vector<uint8_t> bytes = shapeWriter::write(oneObject(meshes));
   std::vector<uint8_t> copy(bytes.size());
   const int rounds = 20;
   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < rounds; i++)
   {
      TSShape *shape = load(bytes);
      if (!shape)
      {
         std::printf("the mesh shape did not read\n");
         return 1;
      }
      // The deletion is inside the timed loop, so the read figure covers freeing the shape too.
      delete shape;
   }
   const double readSeconds = secondsSince(start) / rounds;
   start = std::chrono::steady_clock::now();
   // The copy is far quicker than a read, so it runs ten times as often, 200 rounds, for a
   // steadier average.
   for (int i = 0; i < rounds * 10; i++)
   {
      std::memcpy(copy.data(), bytes.data(), bytes.size());
      // The empty assembly statement tells the compiler that the copied memory may be read here.
      // Without it the memcpy could be dropped, since nothing else uses the result.
      asm volatile("" : : "r"(copy.data()) : "memory");
   }
   const double copySeconds = secondsSince(start) / (rounds * 10);
   std::printf("8 meshes of 50,000 vertices: %.1f MB file\n", bytes.size() / 1e6);
   std::printf("read:   %.3f ms; memcpy: %.3f ms; read / memcpy: %.1f\n", readSeconds * 1e3, copySeconds * 1e3,
               readSeconds / copySeconds);

   std::vector<uint8_t> ball = shapeWriter::write(oneObject({sphere()}));
   std::unique_ptr<TSShape> shape(load(ball));
   if (!shape || !shape->meshes[0])
   {
      std::printf("the sphere did not read\n");
      return 1;
   }
   TSMesh &mesh = *shape->meshes[0];
   // Done once ahead of the clock, so that the cast figure leaves out building the planes. The
   // count printed at the end also comes from here.
   mesh.buildConvexPlanes();
   const int rays = 200000;
   int hits = 0;
   start = std::chrono::steady_clock::now();
   for (int i = 0; i < rays; i++)
   {
      // The step of 0.0137 radians gives about 459 directions to a turn, spreading the rays over
      // many faces.
      const float a = float(i) * 0.0137f;
      RayHit hit;
      // Each ray starts about 3 units out and ends inside the sphere, so it has to cross the
      // surface. The printed hit count can be checked against the 200,000 rays.
      hits += mesh.castRay(0, Point3F(3 * std::cos(a), 3 * std::sin(a), 0.3f), Point3F(0, 0, 0.1f), &hit);
   }
   const double raySeconds = secondsSince(start);
   const int supports = 200000;
   F32 total = 0;
   start = std::chrono::steady_clock::now();
   for (int i = 0; i < supports; i++)
   {
      const float a = float(i) * 0.0137f;
      // The best value is reset for each query, since one left from an earlier direction could
      // hide the right vertex. The lowest float lets any vertex win.
      F32 best = -F32_MAX;
      Point3F point;
      mesh.getSupportVertex(0, Point3F(std::cos(a), std::sin(a), 0.5f), best, point);
      // Summing and printing the results keeps the queries from being optimised away.
      total += best;
   }
   const double supportSeconds = secondsSince(start);
   std::printf("sphere of %d triangles, %d planes: castRay %.0f per second (%d hits); getSupportVertex %.0f per "
               "second (%.0f)\n",
               mesh.getPolyCount(), S32(mesh.planeNormals.size()), rays / raySeconds, hits,
               supports / supportSeconds, double(total));
   return 0;
}
