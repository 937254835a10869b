// Test shapes and sequence files for the sequence import and the shape
// constructor: a base shape of four nodes and one sequence, and sequence
// files that turn and move named nodes.
#pragma once
#include "ts/writer/sequenceWriter.h"
#include "ts/writer/shapeWriter.h"

#include <string>
#include <vector>

namespace importShapes
{
   // Nodes root, a, b, c (a, b and c children of root), no objects, one
   // sequence "idle" turning a; two aligned scale keys from it.
   inline shapeWriter::Shape baseShape()
   {
      using namespace shapeWriter;
      Shape shape;
      shape.names = {"root", "a", "b", "c", "idle"};
      shape.nodes.resize(4);
      for (int i = 0; i < 4; i++)
      {
         shape.nodes[size_t(i)].name = i;
         shape.nodes[size_t(i)].parent = i ? 0 : -1;
      }
      SubShape sub;
      sub.nodeCount = 4;
      shape.subShapes = {sub};
      Sequence idle;
      idle.name = 4;
      idle.flags = 0x2;
      idle.keyframeCount = 2;
      idle.rotationNodes = {1};
      idle.rotations = {{0, 0, 0, 32767}, {0, 0, 100, 32767}};
      idle.translationNodes = {1};
      idle.translations = {{0, 0, 0}, {0, 0, 1}};
      idle.scaleNodes = {1};
      idle.alignedScales = {{1, 1, 1}, {2, 2, 2}};
      shape.sequences = {idle};
      return shape;
   }

   // A sequence "wave" of 2 keyframes turning and moving every named node
   // of the file, node k's keyframe i keyed (k, i) as below.
   inline shapeWriter::SequenceFile waveFile(int32_t version, const std::vector<std::string> &nodes)
   {
      using namespace shapeWriter;
      SequenceFile file;
      file.version = version;
      file.nodeNames = nodes;
      Sequence wave;
      wave.keyframeCount = 2;
      wave.flags = 0x10;
      for (int32_t k = 0; k < int32_t(nodes.size()); k++)
      {
         wave.rotationNodes.push_back(k);
         wave.translationNodes.push_back(k);
         for (int16_t i = 0; i < 2; i++)
         {
            wave.rotations.push_back({int16_t(10 * k + i), 0, 0, 32767});
            wave.translations.push_back({float(10 * k + i), 0, 0});
         }
      }
      Trigger trigger;
      trigger.state = 1 | Trigger().state;
      trigger.position = 0.5f;
      wave.triggers = {trigger};
      file.sequences = {wave};
      file.sequenceNames = {"wave"};
      return file;
   }

}
