// Test shapes described for the shape writer.
//
// sampleShape is a two-node arm with one object, one sub-shape, one detail,
// one cyclic sequence of two keyframes (rotation, translation, visibility,
// a ground frame and a trigger), five names and one material; every version
// from 19 to 25 can hold all of it except the ground frame in 22 and 23.
#pragma once
#include "ts/writer/shapeWriter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sampleShapes
{
   inline shapeWriter::Shape sampleShape(int32_t version)
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = version;
      shape.exporterVersion = 7;
      shape.names = {"root", "arm", "box", "detail2", "wave"};

      Node root;
      root.name = 0;
      Node arm;
      arm.name = 1;
      arm.parent = 0;
      arm.rotation = {1, 2, 3, 4};
      arm.translation = {1, 2, 3};
      shape.nodes = {root, arm};

      Object box;
      box.name = 2;
      box.node = 1;
      shape.objects = {box};

      SubShape sub;
      sub.nodeCount = 2;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      shape.objectStates = {ObjectState()};

      Detail detail;
      detail.name = 3;
      detail.size = 2.0f;
      shape.details = {detail};

      Sequence wave;
      wave.name = 4;
      wave.flags = 0x10;
      wave.keyframeCount = 2;
      wave.duration = 1.5f;
      wave.rotationNodes = {1};
      wave.rotations = {{0, 0, 0, 32767}, {0, 0, 23170, 23170}};
      wave.translationNodes = {1};
      wave.translations = {{0.5f, 0, 0}, {1, 0, 0}};
      wave.visibilityObjects = {0};
      ObjectState hidden;
      hidden.visibility = 0.0f;
      wave.objectStates = {ObjectState(), hidden};
      if (version < 22 || version >= 24)
         wave.groundFrames = {GroundFrame{{0, 0, 0, 32767}, {0, 0, 2}}};
      wave.triggers = {Trigger{0x80000001u, 0.5f}};
      shape.sequences = {wave};

      Material skin;
      skin.name = "skin.png";
      shape.materials = {skin};

      shape.smallestVisibleSize = 2;
      shape.radius = 1.5f;
      shape.tubeRadius = 0.5f;
      shape.center = {0, 0, 0.5f};
      const float bounds[6] = {-1, -1, 0, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      return shape;
   }

   // The unit cube from (0, 0, 0) to (1, 1, 1) as one list of twelve
   // triangles of material 2, each wound counter-clockwise seen from
   // outside; normals straight up, texture coordinates (i, 0.5).
   inline shapeWriter::Mesh cube()
   {
      shapeWriter::Mesh mesh;
      mesh.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
      mesh.vertsPerFrame = 8;
      for (size_t i = 0; i < mesh.verts.size(); i++)
      {
         mesh.norms.push_back({0, 0, 1});
         mesh.texCoords.push_back(float(i));
         mesh.texCoords.push_back(0.5f);
      }
      mesh.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                      2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
      mesh.primitives = {shapeWriter::Primitive{0, 36, 2}};
      const float bounds[6] = {0, 0, 0, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.center = {0.5f, 0.5f, 0.5f};
      return mesh;
   }

   // Materials up to count, named "material<i>.png", for meshes that name them.
   inline void addMaterials(shapeWriter::Shape &shape, size_t count)
   {
      while (shape.materials.size() < count)
      {
         shapeWriter::Material material;
         material.name = "material" + std::to_string(shape.materials.size()) + ".png";
         material.reflectanceMap = int32_t(shape.materials.size());
         shape.materials.push_back(material);
      }
   }

   // The convex hull of points (in general position, each on the hull, as
   // points on a sphere are) as one triangle list of material 0, each
   // triangle wound counter-clockwise seen from outside; found by testing
   // every triple, so meant for a few dozen points.
   inline shapeWriter::Mesh convexHullMesh(const std::vector<shapeWriter::Point> &points)
   {
      shapeWriter::Mesh mesh;
      mesh.verts = points;
      mesh.vertsPerFrame = int32_t(points.size());
      const size_t n = points.size();
      auto sub = [](const shapeWriter::Point &a, const shapeWriter::Point &b) {
         return shapeWriter::Point{a.x - b.x, a.y - b.y, a.z - b.z};
      };
      for (size_t a = 0; a < n; a++)
         for (size_t b = a + 1; b < n; b++)
            for (size_t c = b + 1; c < n; c++)
            {
               const shapeWriter::Point u = sub(points[b], points[a]), v = sub(points[c], points[a]);
               const shapeWriter::Point normal = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
               int above = 0, below = 0;
               for (size_t k = 0; k < n; k++)
               {
                  const shapeWriter::Point w = sub(points[k], points[a]);
                  const float side = normal.x * w.x + normal.y * w.y + normal.z * w.z;
                  above += side > 1e-6f;
                  below += side < -1e-6f;
               }
               if (above && below)
                  continue;
               // All on one side: a hull face, wound so its normal points out.
               const bool flip = above > 0;
               mesh.indices.push_back(uint16_t(a));
               mesh.indices.push_back(uint16_t(flip ? c : b));
               mesh.indices.push_back(uint16_t(flip ? b : c));
            }
      for (size_t i = 0; i < n; i++)
      {
         mesh.norms.push_back({0, 0, 1});
         mesh.texCoords.push_back(0.0f);
         mesh.texCoords.push_back(0.0f);
      }
      mesh.primitives = {shapeWriter::Primitive{0, uint16_t(mesh.indices.size()), 0}};
      float bounds[6] = {points[0].x, points[0].y, points[0].z, points[0].x, points[0].y, points[0].z};
      for (const shapeWriter::Point &p : points)
      {
         bounds[0] = std::min(bounds[0], p.x), bounds[1] = std::min(bounds[1], p.y), bounds[2] = std::min(bounds[2], p.z);
         bounds[3] = std::max(bounds[3], p.x), bounds[4] = std::max(bounds[4], p.y), bounds[5] = std::max(bounds[5], p.z);
      }
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.center = {(bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2};
      mesh.radius = 2;
      return mesh;
   }
}
