// Test shapes described for the shape writer.
//
// sampleShape is a two-node arm with one object, one sub-shape, one detail,
// one cyclic sequence of two keyframes (rotation, translation, visibility,
// a ground frame and a trigger), five names and one material; every version
// from 19 to 25 can hold all of it except the ground frame in 22 and 23.
#pragma once
#include "ts/writer/shapeWriter.h"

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
}
