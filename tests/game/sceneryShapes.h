// Writer shapes for scenery and items: one node, one object whose k-th mesh
// is a box for the k-th detail, so each detail (drawn, collision or line of
// sight) has a box of its own that tests can aim rays at. The object is
// named as collision meshes must be ("Col..."), as all its meshes serve.
//
// Two windings: poly lists (what moving boxes sweep against) take a
// triangle's plane as facing out when it runs clockwise seen from outside,
// a mesh's ray planes when it runs counter-clockwise. Sight details ("LOS-")
// are wound for rays, every other detail for poly lists, unless the box
// asks otherwise.
#pragma once
#include "ts/sampleShapes.h"
#include "ts/writer/shapeWriter.h"
#include "testing/tempDirectory.h"

#include <string>
#include <utility>
#include <vector>

namespace sceneryShapes
{
   struct DetailBox
   {
      std::string name;
      float box[6];         ///< min x, y, z, max x, y, z
      float size = -1;      ///< pixel size; -1 for collision and sight levels
      enum Winding
      {
         ByName,
         ForRays,
         ForPolyLists,
      } winding = ByName;
   };

   /// A box mesh over the given corners (the unit cube stretched).
   inline shapeWriter::Mesh boxMesh(const float box[6], bool forRays)
   {
      shapeWriter::Mesh mesh = sampleShapes::cube();   // wound for rays
      if (!forRays)
         for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
      for (shapeWriter::Point &v : mesh.verts)
         v = {box[0] + v.x * (box[3] - box[0]), box[1] + v.y * (box[4] - box[1]), box[2] + v.z * (box[5] - box[2])};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = box[i];
      mesh.center = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
      return mesh;
   }

   inline shapeWriter::Shape shape(const std::vector<DetailBox> &details)
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = 24;
      shape.names = {"root", "ColBox"};
      Node root;
      shape.nodes.push_back(root);
      Object object;
      object.name = 1;
      object.node = 0;
      object.meshCount = int32_t(details.size());
      shape.objects.push_back(object);
      shape.objectStates.push_back(ObjectState());
      SubShape sub;
      sub.nodeCount = 1;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      float bounds[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
      for (size_t k = 0; k < details.size(); k++)
      {
         shape.names.push_back(details[k].name);
         Detail d;
         d.name = int32_t(shape.names.size() - 1);
         d.subShape = 0;
         d.objectDetail = int32_t(k);
         d.size = details[k].size;
         shape.details.push_back(d);
         const std::string &name = details[k].name;
         const bool sight = name.size() >= 4 && (name.compare(0, 4, "LOS-") == 0 || name.compare(0, 4, "los-") == 0);
         const bool forRays = details[k].winding == DetailBox::ForRays ||
                              (details[k].winding == DetailBox::ByName && sight);
         shape.meshes.push_back(boxMesh(details[k].box, forRays));
         for (int i = 0; i < 3; i++)
         {
            bounds[i] = std::min(bounds[i], details[k].box[i]);
            bounds[i + 3] = std::max(bounds[i + 3], details[k].box[i + 3]);
         }
      }
      sampleShapes::addMaterials(shape, 3);
      shape.smallestVisibleSize = -1;
      shape.radius = 10;
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      shape.center = {(bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2};
      return shape;
   }

   /// Writes the shape to <directory>/<name>.dts; returns that path.
   inline std::string put(const char *name, const std::vector<DetailBox> &details,
                          const std::string &directory = "game/shapes")
   {
      const std::string path = directory + "/" + name + ".dts";
      const std::vector<uint8_t> bytes = shapeWriter::write(shape(details));
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      return path;
   }
}
