// Writer meshes of the sorted and decal kinds shared by their read and
// draw tests.
//
// The sorted pair is two square quads of side 2 x half, one near (z = +0.5,
// vertices 0-3, drawn by primitives 2 and 3) and one far (z = -0.5,
// vertices 4-7, primitives 0 and 1), each a strip wound for either side.
// Cluster 0 splits on the plane z = 0: with the eye in front (z > 0) it
// goes to 1 (far) then 2 (near), else to 3 (near) then 4 (far), so either
// side draws the farther quad first.
#pragma once
#include "ts/tsMesh.h"
#include "ts/writer/shapeWriter.h"

namespace sortedDecalShapes
{
   inline shapeWriter::Primitive stripOf(uint16_t start, uint16_t count, uint32_t material)
   {
      return shapeWriter::Primitive{start, count, material | TSDrawPrimitive::Strip};
   }

   inline shapeWriter::Cluster cluster(int32_t start, int32_t end, float nz, int32_t front, int32_t back)
   {
      shapeWriter::Cluster c;
      c.startPrimitive = start;
      c.endPrimitive = end;
      c.normal = {0, 0, nz};
      c.k = 0;
      c.frontCluster = front;
      c.backCluster = back;
      return c;
   }

   // Materials: near quad nearMaterial, far quad farMaterial.
   inline shapeWriter::Mesh sortedPair(float half, uint32_t nearMaterial, uint32_t farMaterial)
   {
      shapeWriter::Mesh mesh;
      mesh.type = TSMesh::SortedMeshType;
      for (float z : {0.5f, -0.5f})
      {
         const std::vector<shapeWriter::Point> quad = {{-half, -half, z}, {-half, half, z}, {half, half, z}, {half, -half, z}};
         mesh.verts.insert(mesh.verts.end(), quad.begin(), quad.end());
         for (int i = 0; i < 4; i++)
            mesh.norms.push_back({0, 0, 1});
         const float coords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
         mesh.texCoords.insert(mesh.texCoords.end(), coords, coords + 8);
      }
      // Per quad: a strip seen from +z, then one seen from -z.
      mesh.indices = {4, 5, 7, 6, 4, 7, 5, 6, 0, 1, 3, 2, 0, 3, 1, 2};
      mesh.primitives = {stripOf(0, 4, farMaterial), stripOf(4, 4, farMaterial), stripOf(8, 4, nearMaterial),
                         stripOf(12, 4, nearMaterial)};
      mesh.vertsPerFrame = 8;
      mesh.clusters = {cluster(0, 0, 1, 1, 3), cluster(0, 2, 1, 2, 2), cluster(2, 4, 1, -1, -1),
                       cluster(2, 4, 1, 4, 4), cluster(0, 2, 1, -1, -1)};
      mesh.startCluster = {0};
      mesh.firstVerts = {0};
      mesh.numVerts = {8};
      mesh.firstTVerts = {0};
      const float bounds[6] = {-half, -half, -0.5f, half, half, 0.5f};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = bounds[i];
      mesh.radius = 1;
      return mesh;
   }

   // A decal over a quad mesh of four vertices (the target's two triangles,
   // indices 0 1 2 and 0 2 3) with one frame per pair of planes given
   // (4 values each: x, y, z, w).
   inline shapeWriter::Mesh decalOver(std::vector<std::vector<float>> sPlanes, std::vector<std::vector<float>> tPlanes,
                                      int32_t material)
   {
      shapeWriter::Mesh mesh;
      mesh.type = TSMesh::DecalMeshType;
      mesh.indices = {0, 1, 2, 0, 2, 3};
      for (size_t f = 0; f < sPlanes.size(); f++)
      {
         mesh.primitives.push_back(shapeWriter::Primitive{0, 6, 0});
         mesh.startPrimitive.push_back(int32_t(f));
         mesh.texGenS.insert(mesh.texGenS.end(), sPlanes[f].begin(), sPlanes[f].end());
         mesh.texGenT.insert(mesh.texGenT.end(), tPlanes[f].begin(), tPlanes[f].end());
      }
      mesh.materialIndex = material;
      return mesh;
   }
}
