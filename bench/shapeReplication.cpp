// Replication and convex figures of shape-based objects, printed as text:
//  1. 128 server objects, each with one mounted image, packing the update
//     a client gets when an image changes (its image bit and damage):
//     microseconds per update and bits per update per client, beside the
//     same number of bits written one at a time (the anchor);
//  2. the support point and features of a 64-vertex hull (a piece of a
//     collision detail): microseconds per call, beside a plain loop over
//     the 64 vertices for the support point (the anchor).
#include "collision/boxConvex.h"
#include "collision/convexFeatureSet.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "game/shapeBaseConvex.h"
#include "game/shapeImage.h"
#include "math/mathRoutineTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/sampleShapes.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Builds 128 objects that share one data block and one image, times packUpdate over all of
   // them, then times writing about as many single bits. Both loops make the same number of passes
   // and build a fresh stream in each, so the two averages divide by the same count and can be
   // compared.
   void packFigure()
   {
      ShapeBaseData *data = new ShapeBaseData;
      data->assignId();
      data->registerObject();
      ShapeBaseImageData *image = new ShapeBaseImageData;
      image->stateName[0] = "Ready";
      image->assignId();
      image->registerObject();
      std::vector<ShapeBase *> objects;
      for (int i = 0; i < 128; i++)
      {
         ShapeBase *object = new ShapeBase;
         object->setDataBlock(data);
         object->registerObject();
         object->mountImage(image, 0, true, TaggedStringHandle());
         objects.push_back(object);
      }
      GameConnection *connection = new GameConnection;
      connection->registerObject();
      const U32 mask = ShapeBase::ImageBit | ShapeBase::DamageBit;
      // One buffer serves every update. Each stream starts over at its beginning, so packed data
      // is overwritten and only the bit count is kept.
      U8 buffer[1500];
      const int rounds = 2000;
      S64 bits = 0;
      auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < rounds; round++)
         for (ShapeBase *object : objects)
         {
            BitStream stream(buffer, sizeof(buffer));
            // The ammo state follows the round's parity, false in round 0 and true in round 1, so
            // from the second round on each object is packed just after its image state was
            // flipped. This call is inside the timed loop and is part of the reported
            // microseconds.
            object->setImageAmmoState(0, (round & 1) != 0);
            object->packUpdate(connection, mask, &stream);
            // The stream is new for each update, so its position is the size of this update alone.
            bits += stream.getBitPosition();
         }
      // 2000 rounds of 128 objects make 256,000 updates, the divisor for both the times and the
      // bits.
      const double updates = double(rounds) * objects.size();
      const double packUs = secondsSince(start) / updates * 1e6;
      const double bitsEach = double(bits) / updates;

      start = std::chrono::steady_clock::now();
      for (int round = 0; round < rounds; round++)
         for (size_t i = 0; i < objects.size(); i++)
         {
            BitStream stream(buffer, sizeof(buffer));
            // The average is cut to a whole number: at 37.6 bits per update the anchor writes 37.
            // The printed anchor size uses floor so that it names the same count.
            for (int bit = 0; bit < int(bitsEach); bit++)
               stream.writeBit(((round + bit) & 1) != 0);
         }
      const double anchorUs = secondsSince(start) / updates * 1e6;
      printf("128 ghosts, one image each: packUpdate %.3f us and %.1f bits per update per client "
             "(anchor: %.0f single bits written, %.3f us)\n",
             packUs, bitsEach, std::floor(bitsEach), anchorUs);
      for (ShapeBase *object : objects)
         object->deleteObject();
      connection->deleteObject();
   }

   /// A shape whose collision detail is one mesh of 64 vertices on a sphere
   /// (8 rings of 8), as a convex hull.
   std::vector<uint8_t> hullShape()
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = 24;
      // Objects and details refer to these names by position: index 2 below gives the object
      // "Col1", and index 1 gives the detail "Collision-1".
      shape.names = {"root", "Collision-1", "Col1"};
      Node root;
      shape.nodes = {root};
      Object object;
      object.name = 2;
      object.node = 0;
      object.firstMesh = 0;
      object.meshCount = 1;
      shape.objects = {object};
      shape.objectStates.push_back(ObjectState());
      Mesh mesh;
      const int rings = 8, around = 8;
      for (int r = 0; r < rings; r++)
         for (int a = 0; a < around; a++)
         {
            // The half step keeps rings off the poles: ring 0 lies at 11.25 degrees and ring 7 at
            // 168.75. A ring on a pole would collapse to one point and leave fewer than 64
            // distinct vertices. Around a ring the vertices are 45 degrees apart.
            const float phi = 3.14159265f * (r + 0.5f) / rings, theta = 6.2831853f * a / around;
            mesh.verts.push_back({std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)});
            // On a unit sphere about the origin the position is also the outward normal.
            mesh.norms.push_back(mesh.verts.back());
            mesh.texCoords.push_back(0);
            mesh.texCoords.push_back(0);
         }
      for (int r = 0; r + 1 < rings; r++)
         for (int a = 0; a < around; a++)
         {
            // The modulo closes the ring. With r = 0 and a = 7, p is 7 and q wraps to 0, so the
            // corners are 7, 15, 0 and 0, 15, 8: two triangles joining this ring to the next.
            const int p = r * around + a, q = r * around + (a + 1) % around;
            for (int corner : {p, p + around, q, q, p + around, q + around})
               mesh.indices.push_back(uint16_t(corner));
         }
      // One primitive covers the whole index list: 7 bands of 8 quads with 6 indices each, 336 in
      // all, which fits the 16-bit count.
      mesh.primitives = {Primitive{0, uint16_t(mesh.indices.size()), 0}};
      mesh.vertsPerFrame = int32_t(mesh.verts.size());
      const float meshBounds[6] = {-1, -1, -1, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         mesh.bounds[i] = meshBounds[i];
      shape.meshes = {mesh};
      sampleShapes::addMaterials(shape, 1);
      SubShape sub;
      sub.nodeCount = 1;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      Detail detail;
      detail.name = 1;
      detail.size = -1;
      shape.details = {detail};
      const float bounds[6] = {-1, -1, -1, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      return write(shape);
   }

   // Writes the shape to disk, loads it through a data block, and lets a registered object hand
   // over its convex piece, which is then timed. Each stage needs the one before it, so a failure
   // prints a message and ends the figure there; main still goes on to shut down.
   void hullFigure()
   {
      // The shape goes through the resource manager like a game's, from a
      // directory of the bench's own.
      char directory[] = "/tmp/benchHullXXXXXX";
      // mkdtemp fills in the X's in place, which is why the path is a writable array. The change
      // of directory makes the relative paths "game" and "game/hull.dts" below resolve inside the
      // new directory.
      if (!mkdtemp(directory) || chdir(directory) != 0 || mkdir("game", 0700) != 0)
      {
         printf("no directory for the hull shape\n");
         return;
      }
      const std::vector<uint8_t> bytes = hullShape();
      FILE *file = fopen("game/hull.dts", "wb");
      if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      {
         printf("the hull shape could not be written\n");
         return;
      }
      // Closing flushes the buffered bytes, so the file is complete before the loader opens it.
      fclose(file);
      ResourceManager::createGlobal();
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
      ShapeBaseData *data = new ShapeBaseData;
      data->shapeName = StringTable->insert("game/hull.dts");
      data->assignId();
      data->registerObject();
      char error[256] = "";
      // A shape that loads without a collision detail is also refused, because the first entry of
      // collisionDetails is used below to find the hull.
      if (!data->preload(true, error, sizeof(error)) || data->collisionDetails.size() == 0)
      {
         printf("the hull shape did not load: %s\n", error);
         return;
      }
      ShapeBase *object = new ShapeBase;
      object->setDataBlock(data);
      object->registerObject();
      BoxConvex querying;
      // The query box is the object's own world box, so the object's piece is bound to lie in
      // reach. The BoxConvex only serves as the holder of the working list.
      object->collectConvexes(object->getWorldBox(), &querying);
      if (querying.workingList.isWorkEmpty())
      {
         printf("the hull gave no convex piece\n");
         return;
      }
      // The first entry is taken without a type check. The cast holds because this one object
      // alone was asked to fill the list.
      ShapeBaseConvex &piece = *static_cast<ShapeBaseConvex *>(querying.workingList.workNext->convex);
      const TSShape::DetailHull &hull = *object->getShapeInstance()->getShape()->getDetailHull(data->collisionDetails[0]);

      const int rounds = 200000;
      // The direction is not quite unit length (about 0.99). That does not matter for a support
      // point, since scaling it scales all the dot products alike and leaves the same vertex
      // ahead.
      const VectorF direction(0.3f, -0.5f, 0.8f);
      // The plain loop over the hull's vertices: the anchor.
      Point3F best;
      F32 sum = 0;
      auto start = std::chrono::steady_clock::now();
      for (int round = 0; round < rounds; round++)
      {
         // Starting far below any dot product on a unit sphere makes the first vertex win its
         // comparison, so best is set in each round.
         F32 bestDot = -1e30f;
         for (S32 i = 0; i < hull.vertexCount; i++)
         {
            const F32 dot = mathDot(hull.vertices[U32(i)], direction);
            if (dot > bestDot)
            {
               bestDot = dot;
               best = hull.vertices[U32(i)];
            }
         }
         // Adding each result to sum, which the final printf tests, keeps the optimizer from
         // dropping the loops as dead work.
         sum += best.x;
      }
      const double loopUs = secondsSince(start) / rounds * 1e6;
      start = std::chrono::steady_clock::now();
      for (int round = 0; round < rounds; round++)
         sum += piece.getSupportPoint(direction).x;
      const double supportUs = secondsSince(start) / rounds * 1e6;
      start = std::chrono::steady_clock::now();
      // Features get a tenth of the rounds, 20,000, and the time below is divided by that same
      // number.
      for (int round = 0; round < rounds / 10; round++)
      {
         // A new set for each call keeps faces from piling up across rounds. Its construction and
         // destruction count in the measured time.
         ConvexFeatureSet features;
         piece.getFeatures(MatrixF(), direction, &features);
         sum += F32(features.faces.size());
      }
      const double featuresUs = secondsSince(start) / (rounds / 10) * 1e6;
      printf("%d-vertex hull: support %.3f us, features %.3f us (anchor: a plain support loop %.3f us)%s\n",
             hull.vertexCount, supportUs, featuresUs, loopUs, sum == 12345.0f ? " " : "");
      // The list still refers to the object's piece, so it is emptied before the object is
      // deleted.
      querying.clearWorkingList();
      object->deleteObject();
      ResourceManager::destroyGlobal();
   }
}

// The string table, console and simulation must be up before either figure registers objects. The
// resource manager is not created here: hullFigure makes its own and destroys it after a full run.
int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   packFigure();
   hullFigure();
   Sim::shutdown();
   Con::shutdown();
   return 0;
}
