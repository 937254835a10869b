// Test shapes described for the shape writer.
//
// sampleShape is a two-node arm with one object, one sub-shape, one detail,
// one cyclic sequence of two keyframes (rotation, translation, visibility,
// a ground frame and a trigger), five names and one material; every version
// from 19 to 25 can hold all of it except the ground frame in 22 and 23.
#pragma once
#include "ts/writer/shapeWriter.h"

#include <string>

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
}
