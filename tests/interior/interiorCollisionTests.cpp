/*
 * Checks the building's collision queries: rays, zones, hulls, polygons, surfaces and convex
 * pieces. Small hand-made BSP trees pin down the order in which a ray descends, while boxes from
 * the test builder supply the faces, grid and hull strings that the other queries read. Most
 * queries run in the building's own space; the last test goes through an instance's transform into
 * the world. Expected face and hull numbers depend on the order in which boxes are added.
 */
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexFeatureSet.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/interiorInstance.h"
#include "interior/solidInterior.h"
#include "interiorTestSupport.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A node's child is a 16-bit link: with LeafBit it is a leaf, and with SolidLeafBit as well the
// low bits number a solid leaf.
const U16 Solid0 = Interior::LeafBit | Interior::SolidLeafBit | 0;
const U16 Solid1 = Interior::LeafBit | Interior::SolidLeafBit | 1;
U16 emptyZone(U16 zone)
{
   // Without the solid bit the low bits hold a zone number. The cast is needed because the bitwise
   // or yields an int.
   return U16(Interior::LeafBit | zone);
}

// Planes and nodes only, with empty solid leaves.
std::unique_ptr<Interior> bspOnly(std::initializer_list<Plane3F> planes,
                                  std::initializer_list<Interior::BspNode> nodes, U32 solidLeaves = 2)
{
   std::unique_ptr<Interior> interior(new Interior);
   for (const Plane3F &plane : planes)
      interior->planes.pushBack(plane);
   // In these lists a node starts with its plane, its front child and its back child, so {0, 2, 1,
   // 0} splits on plane 0 with node 2 in front and node 1 behind.
   for (const Interior::BspNode &node : nodes)
      interior->bspNodes.pushBack(node);
   // Solid0 and Solid1 need leaves to refer to; {0, 0} is a leaf with no surfaces.
   for (U32 i = 0; i < solidLeaves; i++)
      interior->solidLeaves.pushBack({0, 0});
   return interior;
}

// Solid boxes through the test builder.
std::unique_ptr<Interior> solids(std::initializer_list<Box3F> boxes)
{
   std::unique_ptr<Interior> interior(new Interior);
   solidInterior::Builder builder(*interior);
   // Box i becomes hull i with surfaces 6i to 6i + 5, of which -x comes first, +x second and +z
   // last. The tests below name faces by these numbers.
   for (const Box3F &box : boxes)
      builder.addBox(box);
   // Comes after the last box and before any query.
   builder.finish();
   return interior;
}

void expectPoint(const Point3F &actual, const Point3F &expected)
{
   EXPECT_NEAR(actual.x, expected.x, 1e-4f);
   EXPECT_NEAR(actual.y, expected.y, 1e-4f);
   EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

//-----------------------------------------------------------------------------
// Rays.

TEST(InteriorCollision, RayAlongABspPlaneExploresTheBackSubtreeFirst)
{
   // Node 0 is z = 0, the ray lies in it. Behind it solid starts at x = 8,
   // in front of it already at x = 2: the back subtree answers.
   std::unique_ptr<Interior> interior =
      bspOnly({Plane3F(0, 0, 1, 0), Plane3F(1, 0, 0, -8), Plane3F(1, 0, 0, -2)},
              {{0, 2, 1, 0}, {1, Solid0, emptyZone(0), 0}, {2, Solid1, emptyZone(0), 0}});
   RayHit hit;
   // Solid at x = 2 is nearer than the answer at x = 8, so the first subtree to report a hit wins
   // and distances are not compared between the two.
   ASSERT_TRUE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   expectPoint(hit.point, Point3F(8, 0, 0));
   // 8 along a ray of length 10.
   EXPECT_NEAR(hit.t, 0.8f, 1e-5f);
   // The plane's normal is +x with the solid in front of it; the hit's normal is turned to face
   // the ray.
   expectPoint(hit.normal, Point3F(-1, 0, 0));

   // Behind it nothing: the front subtree answers.
   interior->bspNodes[1].front = emptyZone(0);
   ASSERT_TRUE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   expectPoint(hit.point, Point3F(2, 0, 0));
}

TEST(InteriorCollision, RayAlongABspPlaneDoesNotTestLeavesBelowIt)
{
   // A solid leaf straight behind node 0 is not tested; an inner node in
   // front is.
   std::unique_ptr<Interior> interior =
      bspOnly({Plane3F(0, 0, 1, 0), Plane3F(1, 0, 0, -2)}, {{0, 1, Solid0, 0}, {1, Solid1, emptyZone(0), 0}});
   RayHit hit;
   ASSERT_TRUE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   expectPoint(hit.point, Point3F(2, 0, 0));

   // Now both children of node 0 are solid leaves, and a ray lying in the plane passes between
   // them without a hit.
   interior->bspNodes[0].front = Solid1;
   EXPECT_FALSE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
}

TEST(InteriorCollision, RayFromInsideSolidHitsAtOnceFacingBackAlongTheRay)
{
   // Everything with x above 5 is solid, so each start point below is already inside.
   std::unique_ptr<Interior> interior = bspOnly({Plane3F(1, 0, 0, -5)}, {{0, Solid0, emptyZone(0), 0}});
   struct Case
   {
      // The normal is the reversed direction of the ray. The last case has no direction, as start
      // and end are equal, and gets +z.
      Point3F start, end, normal;
   } cases[] = {
      {Point3F(6, 0, 0), Point3F(10, 0, 0), Point3F(-1, 0, 0)},
      {Point3F(6, 0, 0), Point3F(6, 0, 3), Point3F(0, 0, -1)},
      {Point3F(7, 1, 1), Point3F(7, 1, 1), Point3F(0, 0, 1)},
   };
   for (const Case &c : cases)
   {
      RayHit hit;
      // A mark to show that the material is left alone: no surface was crossed, so there is none
      // to take it from, and the face is -1.
      hit.material = 77;
      ASSERT_TRUE(interior->castRay(c.start, c.end, &hit));
      EXPECT_EQ(hit.t, 0.0f);
      expectPoint(hit.point, c.start);
      expectPoint(hit.normal, c.normal);
      EXPECT_EQ(hit.face, U32(-1));
      EXPECT_EQ(hit.material, 77u);
   }
}

TEST(InteriorCollision, RayIntoABoxFindsTheFaceItEntersThrough)
{
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2), Box3F(5, 0, 0, 7, 2, 2)});
   struct Case
   {
      // The third ray goes through the gap: it sinks to z = 2 at x = 4.75, still short of the
      // second box, and meets that box's side x = 5 at z = 1. It has to report face 6 and not the
      // top, face 11.
      Point3F start, end;
      bool hits;
      Point3F point, normal;
      U32 face;
   } cases[] = {
      {Point3F(-4, 1, 1), Point3F(4, 1, 1), true, Point3F(0, 1, 1), Point3F(-1, 0, 0), 0},
      {Point3F(1, 1, 5), Point3F(1, 1, -5), true, Point3F(1, 1, 2), Point3F(0, 0, 1), 5},
      // Through the gap between the boxes, then into the second.
      {Point3F(3, 1, 9), Point3F(6, 1, -3), true, Point3F(5, 1, 1), Point3F(-1, 0, 0), 6},
      {Point3F(10, 1, 1), Point3F(3, 1, 1), true, Point3F(7, 1, 1), Point3F(1, 0, 0), 7},
      {Point3F(-4, 5, 1), Point3F(9, 5, 1), false, Point3F(), Point3F(), 0},
   };
   for (const Case &c : cases)
   {
      RayHit hit;
      ASSERT_EQ(interior->castRay(c.start, c.end, &hit), c.hits) << c.start.x;
      // After a miss the fields of hit mean nothing here.
      if (!c.hits)
         continue;
      expectPoint(hit.point, c.point);
      expectPoint(hit.normal, c.normal);
      EXPECT_EQ(hit.face, c.face) << c.start.x;
      const Point3F d = c.end.minus(c.start);
      // The fraction is the hit's offset projected on the ray. For the third case that is 102 /
      // 153, or two thirds.
      EXPECT_NEAR(hit.t, mathDot(c.point.minus(c.start), d) / mathDot(d, d), 1e-5f);
   }
}

TEST(InteriorCollision, LightingRaysPassLeavesOfCountedHiddenSurfacesOnly)
{
   std::unique_ptr<Interior> interior = bspOnly({Plane3F(1, 0, 0, -5)}, {{0, Solid0, emptyZone(0), 0}}, 1);
   // The hidden surface carries flag 0x20, the one that lets lighting rays through.
   interior->hiddenSurfaces.pushBack({0, 0, 0x20, 0});
   interior->solidLeafSurfaceRefs.pushBack(Interior::HiddenSurfaceBit | 0);
   // One reference starting at 0, which leads through HiddenSurfaceBit to hidden surface 0.
   interior->solidLeaves[0] = {0, 1};
   RayHit hit;
   EXPECT_TRUE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   // The switch is static and so holds for every building, not just this one.
   Interior::lightingRays = true;
   EXPECT_FALSE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   // Without the flag the same leaf stops lighting rays again, so being a hidden surface is not
   // enough.
   interior->hiddenSurfaces[0].flags = 0;
   EXPECT_TRUE(interior->castRay(Point3F(0, 0, 0), Point3F(10, 0, 0), &hit));
   // Must be put back for the tests that follow. The checks above are EXPECT and not ASSERT, so a
   // failure still gets here.
   Interior::lightingRays = false;
}

//-----------------------------------------------------------------------------
// Zones.

TEST(InteriorCollision, ZonesOfABox)
{
   // x >= 0 is zone 2, behind it zone 0; y >= 10 is solid.
   std::unique_ptr<Interior> interior = bspOnly({Plane3F(0, 1, 0, -10), Plane3F(1, 0, 0, 0)},
                                                {{0, Solid0, 1, 0}, {1, emptyZone(2), emptyZone(0), 0}});
   MatrixF identity;
   struct Case
   {
      // The first box spans x = 0 and touches zones 2 and 0. Zone 0 never enters the list; it
      // shows only in the return value.
      Box3F box;
      bool outside;
      std::vector<U16> zones;
   } cases[] = {
      {Box3F(-1, 0, 0, 1, 1, 1), true, {2}},
      {Box3F(1, 0, 0, 2, 1, 1), false, {2}},
      {Box3F(-3, 0, 0, -2, 1, 1), true, {}},
      {Box3F(1, 11, 0, 2, 12, 1), true, {}}, // in no zone at all
   };
   for (const Case &c : cases)
   {
      Vector<U16> zones;
      // True means the box touches zone 0 or no zone at all. It does not say that zones were
      // found: the third box returns true with an empty list.
      EXPECT_EQ(interior->getZonesOfBox(c.box, identity, zones), c.outside) << c.box.min.x;
      EXPECT_EQ(std::vector<U16>(zones.begin(), zones.end()), c.zones) << c.box.min.x;
   }
}

//-----------------------------------------------------------------------------
// Hulls and polygons.

TEST(InteriorCollision, HullInTwoGridCellsIsListedOnce)
{
   // The building is 16 wide with 16 cells to a side, so a cell is 1 wide and 7 to 9 covers cells
   // 7 and 8 on both axes.
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 16, 16, 1), Box3F(7, 7, 1, 9, 9, 2)});
   // The small box sits in four cells.
   Vector<U16> hulls;
   // The query starts at z = 1.5, above the flat box's top at 1, so sharing a grid cell is not
   // enough to be listed.
   ASSERT_TRUE(interior->getIntersectingHulls(Box3F(6, 6, 1.5f, 10, 10, 3), hulls));
   EXPECT_EQ(std::vector<U16>(hulls.begin(), hulls.end()), std::vector<U16>({1}));
   // The same vector is used again: the query starts the list over, or the size below would be 3.
   ASSERT_TRUE(interior->getIntersectingHulls(Box3F(0, 0, 0, 16, 16, 3), hulls));
   EXPECT_EQ(hulls.size(), 2u);
   EXPECT_FALSE(interior->getIntersectingHulls(Box3F(20, 20, 0, 21, 21, 1), hulls));
}

TEST(InteriorCollision, QueryStampWrapRestartsTheHullStamps)
{
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2)});
   // The next stamp after 0xFFFF wraps in 16 bits and ends up as 1. The hull already carries a 1
   // from long ago, so unless its stamp is cleared at the wrap it would look visited and be left
   // out.
   interior->queryStamp = 0xFFFF;
   interior->convexHulls[0].queryStamp = 1;
   Vector<U16> hulls;
   EXPECT_TRUE(interior->getIntersectingHulls(Box3F(0, 0, 0, 1, 1, 1), hulls));
   EXPECT_EQ(interior->queryStamp, 1);
}

TEST(InteriorCollision, FlatBuildingSearchesEveryGridCell)
{
   // A building of no width in x: the cell size is 0, so every cell is
   // searched and the hull stored in cell (5, 9) is found.
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2)});
   // The width in x is 4 - 4 = 0, so a position cannot be divided by the cell size to find its
   // cell.
   interior->boundingBox = Box3F(4, 0, 0, 4, 2, 2);
   for (Interior::GridCell &cell : interior->hullGrid)
      cell = {0, 0};
   interior->hullGridRefs.clear();
   interior->hullGridRefs.pushBack(0);
   // Cell 89 is the only one with an entry, a run of 1 reference from 0. It is far from where the
   // query box would fall, so only a full search gets there.
   interior->hullGrid[5 * 16 + 9] = {0, 1};
   Vector<U16> hulls;
   EXPECT_TRUE(interior->getIntersectingHulls(Box3F(1, 1, 1, 1.5f, 1.5f, 1.5f), hulls));
   EXPECT_EQ(hulls.size(), 1u);
}

TEST(InteriorCollision, BoxPolyListHoldsTheFacesOfTheHullsItMeets)
{
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2), Box3F(10, 0, 0, 12, 2, 2)});
   ConcretePolyList list;
   MatrixF identity;
   ASSERT_TRUE(interior->buildPolyList(&list, Box3F(1.5f, 1, 1, 3, 1.5f, 1.5f), identity, Point3F(1, 1, 1)));
   // Whole faces are taken, not cut to the query box: all six quads come, though the box only
   // crosses the side at x = 2.
   ASSERT_EQ(list.polygons.size(), 6u);
   for (const ConcretePolyList::Poly &poly : list.polygons)
   {
      EXPECT_EQ(poly.vertexCount, 4u);
      for (U32 k = 0; k < poly.vertexCount; k++)
         EXPECT_LE(list.points[list.indices[poly.vertexStart + k]].x, 2.0f);
   }
   // This list serves a miss and then the scaled query, where 5 to 7 divided by 4 is 1.25 to 1.75,
   // inside the first hull.
   ConcretePolyList none;
   EXPECT_FALSE(interior->buildPolyList(&none, Box3F(4, 0, 0, 5, 1, 1), identity, Point3F(1, 1, 1)));
   // A scale of 4 carries the box at 5 onto the first hull.
   EXPECT_TRUE(interior->buildPolyList(&none, Box3F(5, 1, 1, 7, 2, 2), identity, Point3F(4, 4, 4)));
}

//-----------------------------------------------------------------------------
// Outlines and surfaces of a box.

TEST(InteriorCollision, StripOutlineVisitsOddThenEvenPositionsDown)
{
   Interior interior;
   // Values start at 100 so that a winding's content cannot be mistaken for its position.
   for (U32 i = 0; i < 40; i++)
      interior.windings.pushBack(100 + i);
   Interior::Surface surface = {};
   surface.windingStart = 0;
   surface.windingCount = 5;
   surface.outlineMask = 0xFFFFFFFFu;
   Vector<U32> outline;
   // The five positions come in the order 0, 1, 3, then 4, 2, which walks round the edge of the
   // strip instead of zigzagging across it.
   interior.surfaceOutline(surface, outline);
   EXPECT_EQ(std::vector<U32>(outline.begin(), outline.end()), std::vector<U32>({100, 101, 103, 104, 102}));

   // Bit k keeps the k-th position of that order.
   surface.outlineMask = 0x1A;
   // 0x1A has bits 1, 3 and 4 set, so the second, fourth and fifth of 100, 101, 103, 104, 102
   // stay. Bits count places in the outline, not in the strip. The vector is started over on each
   // call.
   interior.surfaceOutline(surface, outline);
   EXPECT_EQ(std::vector<U32>(outline.begin(), outline.end()), std::vector<U32>({101, 104, 102}));

   // A strip longer than the mask's 32 bits: the outline holds every
   // position past them.
   surface.windingCount = 40;
   surface.outlineMask = 0xFFFFFFFFu;
   interior.surfaceOutline(surface, outline);
   ASSERT_EQ(outline.size(), 40u);
   // Position 0 and the 20 odd ones fill places 0 to 20, ending with 39. The even ones then run
   // down from 38 to 2 in places 21 to 39.
   EXPECT_EQ(outline[20], 139u);
   EXPECT_EQ(outline[39], 102u);
}

TEST(InteriorCollision, SurfacesOfABoxAreThoseOnPlanesThatSplitIt)
{
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2), Box3F(5, 0, 0, 7, 2, 2)});
   Vector<U32> surfaces;
   // Across the +x face of the first box.
   ASSERT_TRUE(interior->getSurfacesInBox(Box3F(1.5f, 0.5f, 0.5f, 3, 1, 1), surfaces));
   EXPECT_EQ(std::vector<U32>(surfaces.begin(), surfaces.end()), std::vector<U32>({1}));
   // Over the top of the second box, across its +z face only.
   ASSERT_TRUE(interior->getSurfacesInBox(Box3F(5.5f, 0.5f, 1.5f, 6, 1, 4), surfaces));
   EXPECT_EQ(std::vector<U32>(surfaces.begin(), surfaces.end()), std::vector<U32>({11}));
   // This box stands in the gap and only touches the planes y = 0 and z = 0 with its sides.
   EXPECT_FALSE(interior->getSurfacesInBox(Box3F(3, 0, 0, 4, 1, 1), surfaces));
   // Around the whole first box: all six of its faces.
   ASSERT_TRUE(interior->getSurfacesInBox(Box3F(-1, -1, -1, 3, 3, 3), surfaces));
   EXPECT_EQ(surfaces.size(), 6u);
}

//-----------------------------------------------------------------------------
// Convex pieces.

class Asker : public SceneObject
{
public:
   // The type mask is what makes a building offer its main hulls or its vehicle hulls to whoever
   // asks.
   explicit Asker(U32 mask) { setTypeMask(mask); }
};

// Main hull 0 the box (0..2)^3; vehicle hull 0 a box (0..4)^3 of its own.
InteriorInstance *buildingWithVehicleHulls()
{
   std::unique_ptr<Interior> interior = solids({Box3F(0, 0, 0, 2, 2, 2)});
   // Built as a building of its own, so that its lists number from 0. The lists index one another
   // and have to be copied together; one left out would send offsets into the wrong data.
   Interior vehicle;
   solidInterior::Builder vehicleBuilder(vehicle);
   vehicleBuilder.addBox(Box3F(0, 0, 0, 4, 4, 4));
   interior->vehicleConvexHulls = vehicle.convexHulls;
   interior->vehicleHullFeatureStrings = vehicle.hullFeatureStrings;
   interior->vehicleHullPoints = vehicle.hullPoints;
   interior->vehicleHullFeatureOffsets = vehicle.hullFeatureOffsets;
   interior->vehicleVertices = vehicle.vertices;
   interior->vehiclePolyPlaneRefs = vehicle.polyPlaneRefs;
   interior->vehiclePolyPointRefs = vehicle.polyPointRefs;
   interior->vehiclePolyStrings = vehicle.polyStrings;
   InteriorInstance *instance = new InteriorInstance;
   // release gives up this pointer's ownership, so the interior belongs to the instance from here
   // on. The null means no vertex colours.
   instance->addDetailLevel(interior.release(), nullptr);
   return instance;
}

TEST(InteriorCollision, PlayerAndVehicleGetDifferentPieces)
{
   std::unique_ptr<InteriorInstance> instance(buildingWithVehicleHulls());
   Asker player(0x4000), vehicle(0x10000);
   Convex playerConvex, vehicleConvex;
   playerConvex.object = &player;
   vehicleConvex.object = &vehicle;
   const Box3F near(1, 1, 1, 3, 3, 3);
   // Found pieces are hung on the asker's working list, one list per asker.
   instance->collectConvexes(near, &playerConvex);
   instance->collectConvexes(near, &vehicleConvex);
   ASSERT_FALSE(playerConvex.workingList.isWorkEmpty());
   ASSERT_FALSE(vehicleConvex.workingList.isWorkEmpty());
   // The cast is valid only for pieces of this kind, which the next check confirms.
   InteriorConvex *forPlayer = static_cast<InteriorConvex *>(playerConvex.workingList.workNext->convex);
   InteriorConvex *forVehicle = static_cast<InteriorConvex *>(vehicleConvex.workingList.workNext->convex);
   EXPECT_EQ(forPlayer->kind, U32(InteriorConvexKind));
   EXPECT_EQ(forPlayer->hullIndex, 0);
   // Vehicle hull n is stored as ~n. A minus sign could not tell vehicle hull 0 from main hull 0,
   // while ~0 is -1.
   EXPECT_EQ(forVehicle->hullIndex, ~0);
   // The far corner tells which points were read: (2, 2, 2) from the main hull, (4, 4, 4) from the
   // vehicle hull.
   expectPoint(forPlayer->getSupportPoint(Point3F(1, 1, 1)), Point3F(2, 2, 2));
   expectPoint(forVehicle->getSupportPoint(Point3F(1, 1, 1)), Point3F(4, 4, 4));

   // Asking again adds nothing new.
   instance->collectConvexes(near, &playerConvex);
   U32 count = 0;
   // The list is a ring: it ends where it comes back to its own head, not at null.
   for (ConvexWorkingLink *link = playerConvex.workingList.workNext; link != &playerConvex.workingList;
        link = link->workNext)
      count++;
   EXPECT_EQ(count, 1u);
   // Both lists are emptied while the instance they took their pieces from is still alive.
   playerConvex.clearWorkingList();
   vehicleConvex.clearWorkingList();
}

TEST(InteriorCollision, FeatureNormalsComeFromTheTransformedTriangleForEveryHull)
{
   std::unique_ptr<InteriorInstance> instance(buildingWithVehicleHulls());
   MatrixF turn;
   // A quarter turn about z: +x goes to +y.
   turn.m[0] = 0;
   // The matrix is stored by rows and starts as the identity, so these four entries give x' = -y
   // and y' = x.
   turn.m[1] = -1;
   turn.m[4] = 1;
   turn.m[5] = 0;
   // The two hulls differ in size but not in shape, so the same counts and normals hold for both.
   for (S32 hull : {0, ~0})
   {
      InteriorConvex convex;
      convex.interior = instance->getDetailLevel(0);
      convex.hullIndex = hull;
      convex.object = instance.get();
      ConvexFeatureSet set;
      convex.getFeatures(turn, Point3F(1, 0, 0), &set);
      ASSERT_EQ(set.vertices.size(), 8u);
      EXPECT_EQ(set.edges.size(), 12u);
      // Each of the six quads is split in two triangles, so face k gives entries 2k and 2k + 1.
      // Face 1 is found at 2 and 3.
      ASSERT_EQ(set.faces.size(), 12u);
      EXPECT_EQ(set.object, instance.get());
      // Face 1 (+x) turned faces +y.
      expectPoint(set.faces[2].normal, Point3F(0, 1, 0));
      expectPoint(set.faces[3].normal, Point3F(0, 1, 0));
   }
}

TEST(InteriorCollision, FeatureStringPastItsListEndsWithAnError)
{
   std::unique_ptr<InteriorInstance> instance(buildingWithVehicleHulls());
   Interior *interior = instance->getDetailLevel(0);
   InteriorConvex convex;
   convex.interior = interior;
   convex.hullIndex = 0;
   struct Case
   {
      // One byte stands ahead of the points, so 5 bytes leave 4 of the 8 points. In the other case
      // the very first point is out of range, and nothing is added.
      U32 keep;     // bytes of the string kept
      U8 pointAt1;  // the first point's position
      U32 vertices; // vertices added before the error
   } cases[] = {
      {5, 0, 4},  // ends inside the points
      {40, 9, 0}, // names point 9 of an 8-point hull
   };
   // A copy, so that each round starts from the undamaged string.
   const Vector<U8> whole = interior->hullFeatureStrings;
   for (const Case &c : cases)
   {
      interior->hullFeatureStrings = whole;
      interior->hullFeatureStrings[1] = c.pointAt1;
      interior->hullFeatureStrings.resize(c.keep);
      // Made just before the call, so that the error found below can only come from it.
      PrintCapture capture;
      ConvexFeatureSet set;
      convex.getFeatures(MatrixF(), Point3F(1, 1, 1), &set);
      EXPECT_EQ(set.vertices.size(), c.vertices);
      // Points read before the error stay in the set, but no face is built on them.
      EXPECT_TRUE(set.faces.empty());
      EXPECT_TRUE(capture.hasError("feature string of main hull 0"));
   }
}

TEST(InteriorCollision, HullPolyListFromItsString)
{
   std::unique_ptr<InteriorInstance> instance(buildingWithVehicleHulls());
   InteriorConvex convex;
   convex.interior = instance->getDetailLevel(0);
   convex.object = instance.get();
   for (S32 hull : {0, ~0})
   {
      convex.hullIndex = hull;
      ConcretePolyList list;
      convex.getPolyList(&list);
      EXPECT_EQ(list.polygons.size(), 6u);
      // Corners are shared between polygons: 8 points, not 6 x 4 = 24.
      EXPECT_EQ(list.points.size(), 8u);
      EXPECT_EQ(list.currentObject, instance.get());
   }
   // Facing up, only the planes against it are taken: the bottom face.
   convex.hullIndex = 0;
   ConcretePolyList facing;
   // Only the bottom's normal has a negative product with +z. The four sides give 0 and are left
   // out, as is the top.
   facing.setFacingNormal(Point3F(0, 0, 1));
   convex.getPolyList(&facing);
   ASSERT_EQ(facing.polygons.size(), 1u);
   // Only points that a taken polygon uses are added.
   EXPECT_EQ(facing.points.size(), 4u);

   // A poly string cut short stops with an error.
   Interior *interior = instance->getDetailLevel(0);
   // Done last, because the building is damaged from here on. The error is printed and the list
   // stays without polygons.
   interior->polyStrings.resize(20);
   PrintCapture capture;
   ConcretePolyList cut;
   convex.getPolyList(&cut);
   EXPECT_TRUE(cut.polygons.empty());
   EXPECT_TRUE(capture.hasError("poly string of main hull 0 runs past its list"));
}

TEST(InteriorCollision, InstanceAnswersInWorldSpaceThroughItsTransform)
{
   std::unique_ptr<InteriorInstance> instance(buildingWithVehicleHulls());
   MatrixF place;
   place.setPosition(Point3F(100, 0, 0));
   instance->setTransform(place);
   RayHit hit;
   // The container hands over object-space ends.
   ASSERT_TRUE(instance->castRay(Point3F(-1, 1, 1), Point3F(3, 1, 1), &hit));
   EXPECT_EQ(hit.object, instance.get());
   EXPECT_NEAR(hit.t, 0.25f, 1e-5f);
   ConcretePolyList list;
   // This box, unlike the ray, is given in world space: 101 to 101.5 becomes 1 to 1.5 in the
   // building.
   ASSERT_TRUE(instance->collectPolys(&list, Box3F(101, 0.5f, 0.5f, 101.5f, 1, 1), SphereF()));
   // The points come back in world space: the hull's corner at x = 0 reads 100.
   EXPECT_NEAR(list.points[0].x, 100.0f, 1e-4f);
   ConcretePolyList none;
   // The same box in object coordinates must miss, which proves that the transform is applied to
   // it.
   EXPECT_FALSE(instance->collectPolys(&none, Box3F(1, 0.5f, 0.5f, 1.5f, 1, 1), SphereF()));
}

}
