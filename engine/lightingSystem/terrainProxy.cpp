// The terrain proxy: the sweep of directional lights with self-shadowing
// and shadow volumes, the static lights, the texels and the terrain cache
// chunk.
//
// Sweep coordinates: the block has M = 512 << level samples a side, N =
// 2 << level a square and S = 1 << level a buffer cell. Sample (gx, gy)
// stands at (gx / N, gy / N) squares. The sweep walks lines along the
// light's major axis (line L is major sample L when the light's major
// component is positive, M - 1 - L otherwise); each line holds the M
// samples along the minor axis in ascending order.
#include "lightingSystem/terrainProxy.h"

#include "collision/concretePolyList.h"
#include "console/console.h"
#include "dgl/gBitmap.h"
#include "game/staticShape.h"
#include "game/tsStatic.h"
#include "lightingSystem/interiorProxy.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnTerrainLightMap.h"
#include "math/mathSphere.h"
#include "sceneGraph/shadowBspTree.h"
#include "sim/container.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstring>

namespace
{
   // A NaN fails both comparisons and comes out as 0, so a bad sum darkens a texel instead of
   // spreading further.
   F32 clamp01(F32 value)
   {
      return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
   }

   void addScaled(ColorF &sum, const ColorF &colour, F32 scale)
   {
      sum.red += colour.red * scale;
      sum.green += colour.green * scale;
      sum.blue += colour.blue * scale;
      sum.alpha += colour.alpha * scale;
   }

   bool isFinite(const Point3F &p)
   {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
   }

   /// The ground of one square: its corner heights (world units) and which
   /// diagonal splits it.
   struct SquareGround
   {
      // Heights are named by corner, x first: z10 is the corner one square along x, z01 the one
      // along y.
      F32 z00, z10, z01, z11;
      bool mainDiagonal; ///< split along (0, 0)-(1, 1)

      /// Height and slopes (per square) at the fraction (xf, yf).
      F32 at(F32 xf, F32 yf, F32 *slopeX = nullptr, F32 *slopeY = nullptr) const
      {
         // Each half of the square is a plane through three of its corners, so the slopes are
         // plain corner differences. With z00 = 0, z10 = 8, z01 = 0, z11 = 4 at (0.5, 0.25), the
         // main diagonal gives dx = 8, dy = -4 and h = 3; the other diagonal gives dx = 8, dy = 0
         // and h = 4.
         F32 dx, dy, h;
         if (mainDiagonal)
         {
            if (xf >= yf)
            {
               dx = z10 - z00;
               dy = z11 - z10;
            }
            else
            {
               dx = z11 - z01;
               dy = z01 - z00;
            }
            h = z00 + xf * dx + yf * dy;
         }
         else if (xf + yf <= 1.0f)
         {
            dx = z10 - z00;
            dy = z01 - z00;
            h = z00 + xf * dx + yf * dy;
         }
         else
         {
            dx = z11 - z01;
            dy = z11 - z10;
            // This triangle does not touch corner (0, 0), so the height is measured back from z11.
            h = z11 - (1.0f - xf) * dx - (1.0f - yf) * dy;
         }
         if (slopeX)
            *slopeX = dx;
         if (slopeY)
            *slopeY = dy;
         return h;
      }
   };

   /// The block's heights and corner normals as the sweep reads them.
   class Ground
   {
   public:
      // Fetches every corner normal once up front, because the sweep reads four of them for each
      // sample. The positions handed to getNormal are relative to the block, without its world
      // origin.
      Ground(TerrainBlock *block, bool firstCornerMain) : mFile(block->getFile()), mFirstCornerMain(firstCornerMain)
      {
         mNormals.resize(TerrainBlock::BlockSize * TerrainBlock::BlockSize);
         const F32 s = F32(block->getSquareSize());
         for (S32 y = 0; y < TerrainBlock::BlockSize; y++)
            for (S32 x = 0; x < TerrainBlock::BlockSize; x++)
            {
               Point3F normal(0, 0, 1);
               if (!block->getNormal(Point2F(F32(x) * s, F32(y) * s), &normal, true) || !isFinite(normal))
                  normal.set(0, 0, 1); // an empty square has no slope of its own
               mNormals[size_t(y * TerrainBlock::BlockSize + x)] = normal;
            }
      }

      SquareGround square(S32 x, S32 y) const
      {
         SquareGround ground;
         // The file keeps heights in steps of 1/32 world unit, so a stored 320 is a height of 10.
         ground.z00 = mFile->getHeight(x, y) / 32.0f;
         ground.z10 = mFile->getHeight(x + 1, y) / 32.0f;
         ground.z01 = mFile->getHeight(x, y + 1) / 32.0f;
         ground.z11 = mFile->getHeight(x + 1, y + 1) / 32.0f;
         // Even squares run their diagonal from the first corner the sweep
         // meets, odd squares the other way.
         ground.mainDiagonal = (((x + y) & 1) == 0) == mFirstCornerMain;
         return ground;
      }

      const Point3F &normal(S32 x, S32 y) const
      {
         // Callers ask for x + 1 and y + 1, which at the far edge lie one past the last square.
         // The lookup relies on indexOf to bring them back into the table.
         return mNormals[size_t(TerrainFile::indexOf(x, y))];
      }

      /// The corner normals of square (x, y) weighted for the fraction.
      Point3F normalAt(S32 x, S32 y, F32 xf, F32 yf) const
      {
         // A corner weighs 1 minus its distance, and nothing from distance 1 on. At (0.25, 0.25)
         // the near corner weighs about 0.65, its two neighbours about 0.21 each and the opposite
         // corner 0. The weights need not add up to 1, hence the normalization at the end.
         const F32 cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
         Point3F sum(0, 0, 0);
         for (U32 c = 0; c < 4; c++)
         {
            const F32 dx = xf - cx[c], dy = yf - cy[c];
            const F32 distance = std::sqrt(dx * dx + dy * dy);
            sum.addInPlace(normal(x + S32(cx[c]), y + S32(cy[c])).times(1.0f - (distance < 1.0f ? distance : 1.0f)));
         }
         sum.normalizeIfNonZero();
         return sum;
      }

   private:
      // Borrowed from the block. A Ground lives for one sweep only, so the pointer is not kept
      // beyond it.
      const TerrainFile *mFile;
      bool mFirstCornerMain;
      std::vector<Point3F> mNormals;
   };
}

SceneLighting::TerrainProxy::TerrainProxy(TerrainBlock *block) : ObjectProxy(block)
{
}

SceneLighting::TerrainProxy::~TerrainProxy() = default;

// Null when there is no object or it is not a terrain block. The entry points test for that;
// lightStatic, gatherShadowCasters and markBlock use the result untested and rely on their callers
// having checked.
TerrainBlock *SceneLighting::TerrainProxy::getBlock() const
{
   return dynamic_cast<TerrainBlock *>(getObject());
}

// Without a block the CRC is 0, which calcValidation reports as a failure.
U32 SceneLighting::TerrainProxy::getResourceCRC()
{
   TerrainBlock *block = getBlock();
   return block ? block->getCrc() : 0;
}

// Directional and static light are summed in separate buffers that meet only in writeTexels. Both
// light and sweep call this when the directional buffer is still empty, so lighting can't run on
// unsized buffers.
void SceneLighting::TerrainProxy::processLightingStart()
{
   mDirectional.assign(BufferSide * BufferSide, ColorF(0, 0, 0, 0));
   mStatic.assign(BufferSide * BufferSide, ColorF(0, 0, 0, 0));
   mMarks.assign(SquareSide * SquareSide, false);
}

// Static lights are queued here for lightStatic, while a directional light is accepted without
// being stored because light sweeps it straight away. Any other type is refused.
bool SceneLighting::TerrainProxy::qnAddLight(qnLightRecord *light)
{
   if (!getBlock() || !light)
      return false;
   if (light->type == qnLightRecord::StaticPoint || light->type == qnLightRecord::StaticSpot)
      mStaticLights.push_back(light);
   else if (light->type != qnLightRecord::Directional)
      return false;
   // Marks belong to a single light. Those left from an earlier one are dropped here, and
   // gatherShadowCasters sets new ones when a directional light is lit.
   mMarks.assign(SquareSide * SquareSide, false);
   return true;
}

void SceneLighting::TerrainProxy::markAll()
{
   mMarks.assign(SquareSide * SquareSide, true);
}

void SceneLighting::TerrainProxy::light(qnLightRecord *light)
{
   TerrainBlock *block = getBlock();
   if (!block || !light)
      return;
   if (mDirectional.empty())
      processLightingStart();
   if (light->type == qnLightRecord::StaticPoint || light->type == qnLightRecord::StaticSpot)
   {
      // The first queued static light does the work for the whole queue, and calls for the others
      // return at once. With three lights queued, the first call lights all three; running
      // lightStatic on each call would add every light three times.
      if (!mStaticLights.empty() && mStaticLights.front() == light)
         lightStatic();
      return;
   }
   // The tree holds the shadow volumes of this one light, so it is made anew for each call and
   // goes away with it.
   ShadowBspTree tree;
   if (light->type == qnLightRecord::Directional &&
       Con::getVariableBool("$pref::LightManager::qnLightingProfileAllowShadows", true))
      gatherShadowCasters(*light, tree);
   sweep(*light, &tree);
}

void SceneLighting::TerrainProxy::lightStatic()
{
   TerrainBlock *block = getBlock();
   // The map spans the whole block, centred on zero. With squares of 8 units, w is 8 * 256 = 2048,
   // so the map starts at -1024 and one texel is 2048 / 512 = 4 units wide.
   const F64 w = F64(block->getSquareSize()) * SquareSide;
   qnTerrainLightMap map(BufferSide, BufferSide, block);
   map.setPlacement(Point3D(-w / 2, -w / 2, 0), Point3D(w / BufferSide, 0, 0), Point3D(0, w / BufferSide, 0));
   for (qnLightRecord *light : mStaticLights)
      if (light)
         map.light(light);
   // Added unclamped into the static buffer; packTexel limits the sum once the directional light
   // has joined it.
   map.addIntoBuffer(mStatic.data());
}

//-----------------------------------------------------------------------------
// Shadow casters

void SceneLighting::TerrainProxy::gatherShadowCasters(const qnLightRecord &light, ShadowBspTree &tree)
{
   // Interiors come from the run's current objects, not from the container, so only those taking
   // part in the present pass cast shadows here. A proxy whose object is gone is passed over.
   if (SceneLighting *run = SceneLighting::getCurrent())
      for (ObjectProxy *proxy : run->getCurrentObjects())
         if (InteriorProxy *interior = dynamic_cast<InteriorProxy *>(proxy))
            if (interior->getObject())
            {
               // No set of squares is worked out for an interior's shadow, so every square has to
               // be tested against the tree.
               markAll();
               interior->addShadowVolumes(tree, light);
            }

   Container *container = getBlock()->getContainer();
   if (!container)
      return;
   // The shapes are collected first and handled after the walk, which keeps the polygon collection
   // out of the container's iteration.
   Vector<SceneObject *> shapes;
   container->forEachObject(
      [](SceneObject *object, void *key) {
         if ((object->getTypeMask() & LightManager::StaticOccluderMask) &&
             (dynamic_cast<TSStatic *>(object) || dynamic_cast<StaticShape *>(object)))
            static_cast<Vector<SceneObject *> *>(key)->pushBack(object);
      },
      &shapes);
   for (SceneObject *shape : shapes)
      addStaticShape(shape, light, tree);
}

// Works in two stages. The object box, stretched along the light, gives a convex volume that marks
// the terrain squares the shadow may touch; only if there are some do the shape's polygons go into
// the tree. The volume decides which cells get tested, the polygons decide how much of each cell
// is dark.
void SceneLighting::TerrainProxy::addStaticShape(SceneObject *shape, const qnLightRecord &light, ShadowBspTree &tree)
{
   Point3F d = light.direction;
   d.normalizeIfNonZero();
   if (!isFinite(d) || d.isNearlyZero())
      return;

   // The box's faces that face the light (at most three), in world space.
   const Box3F &box = shape->getObjBox();
   const Point3F &scale = shape->getScale();
   auto corner = [&](U32 bits) {
      // Bits 0, 1 and 2 choose the maximum on x, y and z, so 5 is (max, min, max). Scale is
      // applied before the transform because the box is in unscaled object space.
      Point3F p((bits & 1) ? box.max.x : box.min.x, (bits & 2) ? box.max.y : box.min.y,
                (bits & 4) ? box.max.z : box.min.z);
      p.set(p.x * scale.x, p.y * scale.y, p.z * scale.z);
      shape->getTransform().transformPoint(p);
      return p;
   };
   struct Face
   {
      Point3F corners[4];
      Point3F normal;
   };
   std::vector<Face> faces;
   for (U32 axis = 0; axis < 3 && faces.size() < 3; axis++)
      for (U32 side = 0; side < 2 && faces.size() < 3; side++)
      {
         // The face lies across the given axis, and u and v are the bits of the other two. For
         // axis 0 on the maximum side, fixed is 1, u is 2 and v is 4, which gives corners 1, 3, 7,
         // 5.
         const U32 u = 1u << ((axis + 1) % 3), v = 1u << ((axis + 2) % 3), fixed = side ? (1u << axis) : 0;
         Face face;
         // Counter-clockwise seen from outside.
         const U32 order[4] = {0, u, u | v, v};
         // The minimum side is filled in reverse. Without that its normal would point into the box
         // and the test against the light would choose the wrong faces.
         for (U32 k = 0; k < 4; k++)
            face.corners[side ? k : 3 - k] = corner(fixed | order[k]);
         face.normal = mathCross(face.corners[1].minus(face.corners[0]), face.corners[2].minus(face.corners[0]));
         face.normal.normalizeIfNonZero();
         if (mathDot(face.normal, d) < 0.01f)
            faces.push_back(face);
      }
   if (faces.empty())
      return;

   // The convex set: side planes through the silhouette edges along the
   // light, then the faces themselves; its inside is the positive side.
   auto sharedEdge = [&](const Point3F &a, const Point3F &b, size_t self) {
      // An edge belonging to two lit faces lies inside the silhouette and must not get a side
      // plane, which would cut the volume in two. Both directions are compared, since neighbouring
      // faces run along a common edge in opposite order. The tolerance is on squared length, so
      // 1e-8 means 0.0001 units.
      for (size_t f = 0; f < faces.size(); f++)
         if (f != self)
            for (U32 k = 0; k < 4; k++)
            {
               const Point3F &c = faces[f].corners[k], &e = faces[f].corners[(k + 1) & 3];
               if ((c.minus(a).lengthSquared() < 1e-8f && e.minus(b).lengthSquared() < 1e-8f) ||
                   (c.minus(b).lengthSquared() < 1e-8f && e.minus(a).lengthSquared() < 1e-8f))
                  return true;
            }
      return false;
   };
   std::vector<Plane3F> planes;
   auto addPlane = [&](const Plane3F &plane) {
      // Near-equal planes add nothing to the volume but would use up places in the limited plane
      // set.
      for (const Plane3F &other : planes)
         if (mathDot(Point3F(plane.x, plane.y, plane.z), Point3F(other.x, other.y, other.z)) > 0.999f &&
             std::fabs(plane.d - other.d) < 0.001f)
            return;
      planes.push_back(plane);
   };
   for (size_t f = 0; f < faces.size(); f++)
   {
      Point3F centre(0, 0, 0);
      for (const Point3F &c : faces[f].corners)
         centre.addInPlace(c.times(0.25f));
      for (U32 k = 0; k < 4; k++)
      {
         const Point3F &a = faces[f].corners[k], &b = faces[f].corners[(k + 1) & 3];
         if (sharedEdge(a, b, f))
            continue;
         // The plane holds both the edge and the light direction. An edge parallel to the light
         // gives a zero normal, and such a plane excludes nothing in markBlock.
         Point3F normal = mathCross(b.minus(a), d);
         normal.normalizeIfNonZero();
         Plane3F plane(normal.x, normal.y, normal.z, -mathDot(normal, a));
         // The cross product may point either way, so the face's centre decides. For an edge from
         // (0, 0, 0) to (1, 0, 0) and light (0, 0, -1) the normal is (0, 1, 0); a centre at (0.5,
         // -0.5, 0) is at distance -0.5, so the plane is turned round.
         if (plane.distanceTo(centre) < 0.0f)
            plane = Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
         addPlane(plane);
      }
   }
   // Reversed so that the positive side lies behind the lit face. Nothing closes the far end, so
   // the volume runs on without limit along the light.
   for (const Face &face : faces)
      addPlane(Plane3F(-face.normal.x, -face.normal.y, -face.normal.z, mathDot(face.normal, face.corners[0])));
   // Dropping planes can only make the volume larger, so squares may be marked needlessly but none
   // is missed.
   if (planes.size() > MaxVolumePlanes)
      planes.resize(MaxVolumePlanes);

   // A shape whose volume meets no square of this block adds nothing to the tree.
   if (!markSquares(planes))
      return;

   // The shape's own polygons facing the light cast the shadow.
   ConcretePolyList polys;
   const Box3F &world = shape->getWorldBox();
   SphereF sphere;
   sphere.center = world.getCenter();
   sphere.radius = world.max.minus(sphere.center).length();
   shape->collectPolys(&polys, world, sphere);
   for (const ConcretePolyList::Poly &poly : polys.polygons)
   {
      // The sum is made in 64 bits so that a large start index can't wrap round and pass the
      // check.
      if (poly.vertexCount < 3 || U64(poly.vertexStart) + 3 > polys.indices.size())
         continue;
      Point3F p[3];
      bool valid = true;
      for (U32 k = 0; k < 3; k++)
      {
         const U32 index = polys.indices[poly.vertexStart + k];
         // One bad index makes the whole triangle invalid, and the point table is not read from
         // then on.
         valid = valid && index < polys.points.size();
         if (valid)
            p[k] = polys.points[index];
      }
      if (!valid)
         continue;
      Plane3F plane;
      plane.setFromPoints(p[0], p[1], p[2]);
      // Written as a negated comparison so that a plane with NaN in it is skipped too.
      if (!(mathDot(Point3F(plane.x, plane.y, plane.z), d) < 0.01f))
         continue;
      ShadowBspTree::ShadowPoly *shadow = tree.allocPoly();
      shadow->numPoints = 3;
      for (U32 k = 0; k < 3; k++)
         shadow->points[k] = p[k];
      // The plane is stored reversed, like the face planes of the volume, with its positive side
      // on the shadowed side of the polygon.
      shadow->plane = Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
      tree.addShadowVolume(shadow, light);
      tree.pushPoly(tree.rootSlot(), shadow);
   }
}

bool SceneLighting::TerrainProxy::markSquares(const std::vector<Plane3F> &planes)
{
   if (mMarks.size() != SquareSide * SquareSide)
      mMarks.assign(SquareSide * SquareSide, false);
   if (!getBlock() || planes.empty() || planes.size() > MaxVolumePlanes)
      return false;
   // Starts at the coarsest grid level with one active bit per plane, so five planes give the mask
   // 31. MaxVolumePlanes must stay below 32 for the shift to be valid.
   return markBlock(TerrainFile::GridLevels - 1, 0, 0, planes, (1u << planes.size()) - 1);
}

// Walks down the terrain's grid levels, testing the bounding box of each grid square against the
// volume. A box wholly outside one plane ends its branch, and level 0 squares that survive are
// marked. Returns whether anything was marked. The test is conservative: a box near an edge of the
// volume may pass without touching it.
bool SceneLighting::TerrainProxy::markBlock(U32 level, S32 x, S32 y, const std::vector<Plane3F> &planes, U32 active)
{
   TerrainBlock *block = getBlock();
   const TerrainFile *file = block->getFile();
   const GridSquare *square = file->findSquare(level, x, y);
   const F32 s = F32(block->getSquareSize());
   const Point3F origin = block->getPosition();
   const S32 size = 1 << level;
   // The stored height range of the grid square gives the box its bottom and top, so a whole
   // branch can be refused without looking at single squares.
   const Point3F low(origin.x + F32(x) * s, origin.y + F32(y) * s, origin.z + square->minHeight / 32.0f);
   const Point3F high(origin.x + F32(x + size) * s, origin.y + F32(y + size) * s,
                      origin.z + square->maxHeight / 32.0f);
   for (U32 i = 0; i < planes.size(); i++)
   {
      if (!(active & (1u << i)))
         continue;
      const Plane3F &plane = planes[i];
      // The box corners nearest to and farthest along the normal.
      const Point3F nearest(plane.x >= 0 ? low.x : high.x, plane.y >= 0 ? low.y : high.y,
                            plane.z >= 0 ? low.z : high.z);
      const Point3F farthest(plane.x >= 0 ? high.x : low.x, plane.y >= 0 ? high.y : low.y,
                             plane.z >= 0 ? high.z : low.z);
      // If even the farthest corner is behind the plane, the whole box is.
      if (plane.distanceTo(farthest) < 0.0f)
         return false;
      // The box lies entirely inside this plane, and so do all its children, which therefore skip
      // the test.
      if (plane.distanceTo(nearest) >= 0.0f)
         active &= ~(1u << i);
   }
   if (level == 0)
   {
      mMarks[size_t(TerrainFile::indexOf(x, y))] = true;
      return true;
   }
   const S32 half = size >> 1;
   bool any = false;
   // The recursive call stands before "|| any" on purpose. The other way round, the first hit
   // would short-circuit the rest and leave their squares unmarked.
   for (S32 k = 0; k < 4; k++)
      any = markBlock(level - 1, x + (k & 1) * half, y + (k >> 1) * half, planes, active) || any;
   return any;
}

//-----------------------------------------------------------------------------
// The sweep

void SceneLighting::TerrainProxy::sweep(const qnLightRecord &light, ShadowBspTree *tree)
{
   // Carries a shadow height from line to line along the light: where the carried height is above
   // the ground the sample is in terrain shadow, otherwise the ground becomes the new shadow
   // height. Shadows of interiors and shapes come in separately, as a lit fraction per buffer cell
   // taken from the tree. The result is added to what earlier directional lights left in the
   // buffer.
   TerrainBlock *block = getBlock();
   if (!block || block->getSquareSize() < 1)
      return;
   if (mDirectional.empty())
      processLightingStart();
   Point3F d = light.direction;
   if (!isFinite(d))
      return;
   d.normalizeIfNonZero();
   // A vertical light has no major axis to follow and would divide by zero below, so it adds
   // nothing, its ambient part included.
   if ((d.x == 0.0f && d.y == 0.0f) || !isFinite(d))
      return;

   // Each level quadruples the samples: level 0 has 512 a side, level 4 has 8192.
   S32 level = Con::getVariableInt("$pref::sceneLighting::terrainGenerateLevel", 0);
   level = level < 0 ? 0 : (level > 4 ? 4 : level);
   const bool splits = Con::getVariableBool("$pref::sceneLighting::terrainAllowLexelSplits", false);
   const S32 M = BufferSide << level, N = 2 << level, S = 1 << level;
   const F32 squareSize = F32(block->getSquareSize());

   const bool alongY = std::fabs(d.y) > std::fabs(d.x);
   const F32 major = alongY ? d.y : d.x, minor = alongY ? d.x : d.y;
   const bool upward = major > 0.0f;
   // The change in height of a light ray from one line to the next. With squares of 8 units at
   // level 0 the lines are 4 units apart, so a light falling as fast as it advances along the
   // major axis has a drop of -4.
   const F32 drop = (d.z / std::fabs(major)) * (squareSize * SquareSide / F32(M));
   // The sideways drift per line in samples. It lies between 0 and 1 because the major component
   // is the larger one, so two neighbouring samples are enough to interpolate.
   const F32 f = std::fabs(minor / major);
   const S32 offset = minor >= 0.0f ? -1 : 1;

   // The first corner in sweep order: the minor axis ascends, the major
   // one with the light.
   const bool firstCornerMain = upward;
   const Ground groundOf(block, firstCornerMain);

   auto sampleAt = [&](S32 line, S32 i, S32 &gx, S32 &gy) {
      const S32 j = upward ? line : M - 1 - line;
      gx = alongY ? i : j;
      gy = alongY ? j : i;
   };
   // These hold the shadow height of the current line, that of the line before, and the bare
   // ground of the current line.
   std::vector<F32> line(static_cast<size_t>(M)), previous(static_cast<size_t>(M)), heights(static_cast<size_t>(M));
   // The ground heights of one line, one square's corners at a time.
   auto lineHeights = [&](S32 index) {
      S32 gx, gy;
      sampleAt(index, 0, gx, gy);
      const S32 majorSample = alongY ? gy : gx;
      // At level 0, where N is 2, major sample 5 falls in square 2 at fraction 0.5.
      const S32 majorSquare = majorSample / N;
      const F32 majorFraction = F32(majorSample % N) / F32(N);
      for (S32 square = 0; square < SquareSide; square++)
      {
         const SquareGround ground = alongY ? groundOf.square(square, majorSquare) : groundOf.square(majorSquare, square);
         for (S32 k = 0; k < N; k++)
         {
            const F32 minorFraction = F32(k) / F32(N);
            heights[size_t(square * N + k)] =
               alongY ? ground.at(minorFraction, majorFraction) : ground.at(majorFraction, minorFraction);
         }
      }
   };
   auto carry = [&](S32 i) {
      // Reads previous, so line must have been swapped into it first. For f = 0.5, offset -1 and
      // drop -4, sample 10 gets the mean of samples 10 and 9 less 4. The modulo wraps sample 0 to
      // M - 1, as the terrain repeats.
      return previous[size_t(i)] * (1.0f - f) + previous[size_t((i + offset + M) % M)] * f + drop;
   };

   // Prime the shadow line over one whole turn of the wrapping heights.
   lineHeights(0);
   line = heights;
   for (S32 index = 1; index < M; index++)
   {
      lineHeights(index);
      // What swap leaves in line is stale, but the loop below overwrites every sample of it.
      previous.swap(line);
      for (S32 i = 0; i < M; i++)
      {
         const F32 s = carry(i);
         line[size_t(i)] = s > heights[size_t(i)] ? s : heights[size_t(i)];
      }
   }

   // The corner weights of the N x N sample positions of a square, for the
   // corners (0, 0), (1, 0), (1, 1), (0, 1).
   std::vector<F32> weights(size_t(N * N * 4));
   // The pattern repeats in every square, so it is tabulated once, with the same weighting as
   // normalAt. Position (0, 0) gets 1, 0, 0, 0, the corner's own normal; halfway along x it is
   // 0.5, 0.5, 0, 0.
   for (S32 t = 0; t < N; t++)
      for (S32 u = 0; u < N; u++)
      {
         const F32 cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
         for (U32 c = 0; c < 4; c++)
         {
            const F32 dx = F32(u) / F32(N) - cx[c], dy = F32(t) / F32(N) - cy[c];
            const F32 distance = std::sqrt(dx * dx + dy * dy);
            weights[size_t((t * N + u) * 4 + c)] = 1.0f - (distance < 1.0f ? distance : 1.0f);
         }
      }
   // A buffer cell collects S * S samples, so at level 2 each one counts for 1/16.
   const F32 perSample = 1.0f / F32(S * S);
   // The lit fraction of each cell in the current row of cells, indexed along the minor axis.
   std::vector<F32> factors(BufferSide, 1.0f);
   const Point3F origin = block->getPosition();
   const F32 cellWidth = squareSize / 2.0f;
   const ShadowBspTree::ShadowNode *root = tree ? tree->getRoot() : nullptr;

   for (S32 index = 0; index < M; index++)
   {
      lineHeights(index);
      previous.swap(line);
      // Factors are worked out on the first line of a row of cells and reused for its S lines, so
      // they are reset only here.
      if (index % S == 0)
         std::fill(factors.begin(), factors.end(), 1.0f);
      for (S32 i = 0; i < M; i++)
      {
         S32 gx, gy;
         sampleAt(index, i, gx, gy);
         const S32 cellX = gx / S, cellY = gy / S, column = i / S;
         if (index % S == 0 && i % S == 0 && isMarked(U32(gx / N), U32(gy / N)))
         {
            const Point3F centre =
               groundOf.normalAt(gx / N, gy / N, (F32(cellX % 2) + 0.5f) / 2.0f, (F32(cellY % 2) + 0.5f) / 2.0f);
            // A cell whose centre faces away from the light gets no direct light at all, which
            // also spares the tree test. Its ambient part is still added.
            if (-mathDot(centre, d) <= 0.0f)
               factors[size_t(column)] = 0.0f;
            else if (!splits && root)
            {
               // The cell's quadrilateral on the ground, from its corner.
               const S32 cornerX = cellX * S, cornerY = cellY * S;
               const SquareGround square = groundOf.square(cornerX / N, cornerY / N);
               F32 slopeX, slopeY;
               const F32 h = square.at(F32(cornerX % N) / F32(N), F32(cornerY % N) / F32(N), &slopeX, &slopeY) +
                             origin.z;
               // World coordinates, since the casters' polygons in the tree are in world space.
               const F32 x0 = origin.x + F32(cellX) * cellWidth, y0 = origin.y + F32(cellY) * cellWidth;
               // Slopes are per square and a cell is half a square wide, so a slope of 8 raises
               // the quadrilateral by 4 across the cell.
               const F32 a = slopeX / 2.0f, b = slopeY / 2.0f;
               ShadowBspTree::ShadowPoly *quad = tree->allocPoly();
               quad->numPoints = 4;
               quad->points[0].set(x0, y0, h);
               quad->points[1].set(x0 + cellWidth, y0, h + a);
               quad->points[2].set(x0 + cellWidth, y0 + cellWidth, h + a + b);
               quad->points[3].set(x0, y0 + cellWidth, h + b);
               Point3F normal = mathCross(quad->points[1].minus(quad->points[0]), quad->points[2].minus(quad->points[0]));
               normal.normalizeIfNonZero();
               quad->plane = Plane3F(normal.x, normal.y, normal.z, -mathDot(normal, quad->points[0]));
               const F32 area = tree->getPolyArea(quad);
               const F32 lit = tree->getLitArea(tree->getRoot(), quad);
               // An area of 16 with 12 lit gives 0.75. A quadrilateral without area counts as
               // fully lit, which avoids dividing by zero.
               factors[size_t(column)] = area > 0.0f ? clamp01(lit / area) : 1.0f;
            }
         }

         const F32 s = carry(i), terrain = heights[size_t(i)];
         // The comparison is strict, so ground exactly at the shadow height is lit.
         const bool shadowed = s > terrain;
         line[size_t(i)] = shadowed ? s : terrain;
         ColorF &cell = mDirectional[size_t((cellY & (BufferSide - 1)) * BufferSide + (cellX & (BufferSide - 1)))];
         const F32 *w = &weights[size_t(((gy % N) * N + gx % N) * 4)];
         const S32 squareX = gx / N, squareY = gy / N;
         Point3F normal = groundOf.normal(squareX, squareY).times(w[0]);
         normal.addInPlace(groundOf.normal(squareX + 1, squareY).times(w[1]));
         normal.addInPlace(groundOf.normal(squareX + 1, squareY + 1).times(w[2]));
         normal.addInPlace(groundOf.normal(squareX, squareY + 1).times(w[3]));
         normal.normalizeIfNonZero();
         // The direction points away from the light, hence the minus sign.
         const F32 nDotL = -mathDot(normal, d);
         if (!shadowed && nDotL > 0.0f)
            addScaled(cell, light.colour, factors[size_t(column)] * nDotL * perSample);
         // Ambient goes to shadowed samples as well, and over the S * S samples of a cell it adds
         // up to the full ambient colour once.
         addScaled(cell, light.ambient, perSample);
      }
   }
   // Clamped after every light, so the directional sum saturates: 0.6 from one light and 0.7 from
   // the next give 1.
   for (ColorF &cell : mDirectional)
      cell = ColorF(clamp01(cell.red), clamp01(cell.green), clamp01(cell.blue), clamp01(cell.alpha));
}

//-----------------------------------------------------------------------------
// Texels and the cache chunk

U16 SceneLighting::TerrainProxy::packTexel(const ColorF &colour)
{
   // Rounds to the nearest of 32 steps, so 0.5 becomes 16. Red sits in bits 1 to 5, green in 6 to
   // 10, blue in 11 to 15, and bit 0 is set in every texel; full red alone gives 63. Alpha is not
   // stored.
   auto five = [](F32 value) { return U32(clamp01(value) * 31.0f + 0.5f); };
   return U16(five(colour.blue) << 11 | five(colour.green) << 6 | five(colour.red) << 1 | 1);
}

namespace
{
   /// The block's light map when it is the 512 x 512 two-byte one.
   GBitmap *terrainLightMap(TerrainBlock *block)
   {
      GBitmap *bitmap = block ? block->getLightMap() : nullptr;
      if (!bitmap || bitmap->getWidth() != PersistInfo::TerrainSide || bitmap->getHeight() != PersistInfo::TerrainSide ||
          bitmap->getBytesPerPixel() != 2 || !bitmap->getBits(0))
         return nullptr;
      return bitmap;
   }
}

void SceneLighting::TerrainProxy::writeTexels()
{
   GBitmap *bitmap = terrainLightMap(getBlock());
   // After a cache load without a computed run the buffers are empty, and returning here keeps the
   // loaded light map from being overwritten. The loop also depends on BufferSide and TerrainSide
   // being equal.
   if (!bitmap || mDirectional.size() != BufferSide * BufferSide || mStatic.size() != BufferSide * BufferSide)
      return;
   U8 *bytes = bitmap->getBits(0);
   for (U32 i = 0; i < BufferSide * BufferSide; i++)
   {
      const ColorF &a = mDirectional[i], &b = mStatic[i];
      const U16 texel = packTexel(ColorF(a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha));
      // Low byte first, whatever the machine's byte order; getPersistInfo and setPersistInfo use
      // the same layout.
      bytes[i * 2] = U8(texel & 0xFF);
      bytes[i * 2 + 1] = U8(texel >> 8);
   }
}

void SceneLighting::TerrainProxy::processLightingCompleted(bool success)
{
   TerrainBlock *block = getBlock();
   if (!success || !block)
      return;
   // The texels must be in place before the texture is dropped and the materials are reloaded, or
   // the old lighting would be picked up again. A failed run leaves the light map as it was.
   writeTexels();
   block->freeLightmapTexture();
   block->reloadMaterials();
}

// Copies from the block's bitmap and not from the light buffers, so writeTexels must have run
// before for the chunk to hold the new lighting.
bool SceneLighting::TerrainProxy::getPersistInfo(PersistInfo::PersistChunk *chunk)
{
   ObjectProxy::getPersistInfo(chunk);
   GBitmap *bitmap = terrainLightMap(getBlock());
   if (!bitmap || chunk->chunkType != PersistInfo::PersistChunk::TerrainChunkType)
      return false;
   PersistInfo::TerrainChunk *info = static_cast<PersistInfo::TerrainChunk *>(chunk);
   const U8 *bytes = bitmap->getBits(0);
   info->lightmap.resize(PersistInfo::TerrainTexelCount);
   for (U32 i = 0; i < PersistInfo::TerrainTexelCount; i++)
      info->lightmap[i] = U16(bytes[i * 2] | bytes[i * 2 + 1] << 8);
   return true;
}

bool SceneLighting::TerrainProxy::setPersistInfo(PersistInfo::PersistChunk *chunk)
{
   ObjectProxy::setPersistInfo(chunk);
   TerrainBlock *block = getBlock();
   GBitmap *bitmap = terrainLightMap(block);
   if (!bitmap || chunk->chunkType != PersistInfo::PersistChunk::TerrainChunkType)
      return false;
   const PersistInfo::TerrainChunk *info = static_cast<PersistInfo::TerrainChunk *>(chunk);
   // All checks come before the texture is freed, so a refused chunk leaves the block's lighting
   // untouched.
   if (info->lightmap.size() != PersistInfo::TerrainTexelCount)
      return false;
   block->freeLightmapTexture();
   U8 *bytes = bitmap->getBits(0);
   for (U32 i = 0; i < PersistInfo::TerrainTexelCount; i++)
   {
      bytes[i * 2] = U8(info->lightmap[i] & 0xFF);
      bytes[i * 2 + 1] = U8(info->lightmap[i] >> 8);
   }
   block->reloadMaterials();
   return true;
}
