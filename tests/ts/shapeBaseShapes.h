// Writer shapes for shape-based objects and shape collision.
//
// standardShape has two sub-shapes:
//   0: nodes root, eye (0, 0, 1.5), cam (0, -3, 2), mount0 (0, 1, 0),
//      AIRepairNode (2, 0, 0); object "body", a unit cube on root
//   1: nodes colA at (0, -1, 0) and colB at (0, 0, 5) turned half round x;
//      objects "ColA" and "ColB", unit cubes (0..1) on them, so that ColA
//      fills x 0..1, y -1..0, z 0..1 and ColB x 0..1, y -1..0, z 4..5
// Details: "detail2" (sub-shape 0), "Collision-1" and "LOS-10" (sub-shape
// 1), "Debris-17" (sub-shape 0), in that order; with collisionFirst the
// collision detail comes first and "LOS-9" stands in for "LOS-10".
// Sequences "Damage" and "Visibility" (two keyframes each, turning mount0)
// unless plain; withScriptSequences adds "wave" (not cyclic, 0.5 s) and
// "spin" (cyclic, 1 s), both turning mount0. The shape's bounds are (-2, -4, -1) to (3, 2, 6).
#pragma once
#include "ts/sampleShapes.h"
#include "ts/writer/shapeWriter.h"

#include <string>
#include <vector>

namespace shapeBaseShapes
{
   struct Options
   {
      bool collisionFirst = false;
      bool withEye = true;
      bool withCam = true;
      bool withSequences = true;
      bool withScriptSequences = false;
      // Bounds that the collision detail's box exceeds.
      bool smallBounds = false;
   };

   inline shapeWriter::Shape standardShape(const Options &options = Options())
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = 24;
      auto name = [&](const std::string &text) {
         shape.names.push_back(text);
         return int32_t(shape.names.size() - 1);
      };
      auto node = [&](const std::string &text, int32_t parent, Point at, Quat16 rotation = Quat16()) {
         Node n;
         n.name = name(text);
         n.parent = parent;
         n.translation = at;
         n.rotation = rotation;
         shape.nodes.push_back(n);
      };
      node("root", -1, {0, 0, 0});
      node(options.withEye ? "eye" : "noEye", 0, {0, 0, 1.5f});
      node(options.withCam ? "cam" : "noCam", 0, {0, -3, 2});
      node("mount0", 0, {0, 1, 0});
      node("AIRepairNode", 0, {2, 0, 0});
      node("colA", -1, {0, -1, 0});
      Quat16 halfTurn;
      halfTurn.x = 32767;
      halfTurn.w = 0;
      node("colB", -1, {0, 0, 5}, halfTurn);

      auto object = [&](const std::string &text, int32_t onNode) {
         Object o;
         o.name = name(text);
         o.node = onNode;
         o.firstMesh = int32_t(shape.meshes.size());
         o.meshCount = 1;
         shape.meshes.push_back(sampleShapes::cube());
         shape.objects.push_back(o);
         shape.objectStates.push_back(ObjectState());
      };
      object("body", 0);
      object("ColA", 5);
      object("ColB", 6);
      SubShape visible;
      visible.nodeCount = 5;
      visible.objectCount = 1;
      SubShape collision;
      collision.firstNode = 5;
      collision.nodeCount = 2;
      collision.firstObject = 1;
      collision.objectCount = 2;
      shape.subShapes = {visible, collision};

      auto detail = [&](const std::string &text, int32_t subShape, float size) {
         Detail d;
         d.name = name(text);
         d.subShape = subShape;
         d.size = size;
         shape.details.push_back(d);
      };
      if (options.collisionFirst)
      {
         detail("Collision-1", 1, -1);
         detail("detail2", 0, 2);
         detail("LOS-9", 1, -1);
      }
      else
      {
         detail("detail2", 0, 2);
         detail("Collision-1", 1, -1);
         detail("LOS-10", 1, -1);
      }
      detail("Debris-17", 0, -1);

      if (options.withSequences)
         for (const char *sequenceName : {"Damage", "Visibility"})
         {
            Sequence s;
            s.name = name(sequenceName);
            s.keyframeCount = 2;
            s.duration = 1.0f;
            s.rotationNodes = {3};
            s.rotations = {{0, 0, 0, 32767}, {0, 0, 23170, 23170}};
            shape.sequences.push_back(s);
         }
      if (options.withScriptSequences)
         for (const char *sequenceName : {"wave", "spin"})
         {
            Sequence s;
            s.name = name(sequenceName);
            const bool cyclic = sequenceName[0] == 's';
            s.flags = cyclic ? 0x10 : 0;
            s.keyframeCount = 2;
            s.duration = cyclic ? 1.0f : 0.5f;
            s.rotationNodes = {3};
            s.rotations = {{0, 0, 0, 32767}, {0, 0, 23170, 23170}};
            shape.sequences.push_back(s);
         }
      sampleShapes::addMaterials(shape, 3);
      shape.smallestVisibleSize = -1;
      shape.radius = 6;
      shape.center = {0.5f, -1, 2.5f};
      const float bounds[6] = {-2, -4, -1, 3, 2, 6};
      const float small[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = options.smallBounds ? small[i] : bounds[i];
      return shape;
   }
}
