/*
 * Checks the values an Interior derives from its BSP nodes, planes, zones and materials, and the
 * behaviour of PlaneSet. Some tests fill a bare Interior by hand and call the one function of
 * interest. Others edit the lists of a generated room and send it through load(), so that the
 * derived lists come from the reading itself. Detail level 0 of the loaded resource is then
 * inspected.
 */
#include "interiorTestSupport.h"

#include "dgl/materialList.h"
#include "interior/planeSet.h"

using namespace interiorTest;

namespace
{
   // A child is either the index of another node or, with LeafBit set, a leaf: a zone number, or a
   // solid leaf if SolidLeafBit is set too. Callers put these bits together themselves.
   Interior::BspNode node(U16 planeRef, U16 front, U16 back)
   {
      return Interior::BspNode{planeRef, front, back, 0};
   }
}

TEST(InteriorDataModel, NoBspGivesNoZone)
{
   // With an empty node list there is no root to start from, so the answer has to be -1 before
   // node 0 is read.
   Interior interior;
   EXPECT_EQ(interior.findZone(Point3F(0, 0, 0)), -1);
   EXPECT_EQ(interior.findZone(Point3F(1e6f, -3, 2)), -1);
}

TEST(InteriorDataModel, ZoneLookupFollowsThePlanes)
{
   Interior interior;
   interior.planes.pushBack(Plane3F(1, 0, 0, 0));  // x >= 0 in front
   interior.planes.pushBack(Plane3F(0, 1, 0, -2)); // y >= 2 in front
   // Root on x = 0: front to node 1, back to zone 0. Node 1 on y = 2,
   // flipped: y <= 2 is its front (zone 3), beyond it no zone.
   interior.bspNodes.pushBack(node(0, 1, Interior::LeafBit | 0));
   interior.bspNodes.pushBack(node(Interior::PlaneFlipBit | 1, Interior::LeafBit | 3, Interior::LeafBit | 0x0FFF));
   struct Case
   {
      Point3F p;
      S32 zone;
   } cases[] = {
      {Point3F(-1, 0, 0), 0},
      {Point3F(0, 0, 0), 3},  // on the root plane: front
      {Point3F(1, 2, 0), 3},  // on the flipped plane: its front
      {Point3F(1, 5, 0), -1}, // leaf 0x0FFF
   };
   // For (1, 5) the root gives 1, which leads to node 1; its flipped plane gives -5 + 2 = -3, so
   // the back leaf is taken. For (1, 2) the same plane gives 0, which counts as front and ends in
   // zone 3.
   for (const Case &c : cases)
      EXPECT_EQ(interior.findZone(c.p), c.zone) << c.p.x << " " << c.p.y;
   // The low bits are 0 here, so a lookup that ignored SolidLeafBit would answer zone 0 instead of
   // -1.
   interior.bspNodes[1].back = Interior::LeafBit | Interior::SolidLeafBit | 0;
   EXPECT_EQ(interior.findZone(Point3F(1, 5, 0)), -1);
}

TEST(InteriorDataModel, FlipBitNegatesNormalAndDistance)
{
   Interior interior;
   interior.planes.pushBack(Plane3F(0, 0.6f, 0.8f, -3));
   // Both references name stored plane 0. The normal and d have to change sign together: negating
   // the normal alone would describe another plane, on the far side of the origin.
   const Plane3F plain = interior.resolvePlane(0), flipped = interior.resolvePlane(Interior::PlaneFlipBit | 0);
   EXPECT_FLOAT_EQ(plain.d, -3);
   EXPECT_FLOAT_EQ(flipped.y, -0.6f);
   EXPECT_FLOAT_EQ(flipped.z, -0.8f);
   EXPECT_FLOAT_EQ(flipped.d, 3);
}

TEST(InteriorDataModel, SubtreeZones)
{
   Interior interior;
   interior.planes.pushBack(Plane3F(1, 0, 0, 0));
   const U16 solid = Interior::LeafBit | Interior::SolidLeafBit, zone3 = Interior::LeafBit | 3;
   // 0: {1, 2}; 1: all solid; 2: {3, zone 3} -> zone 3; 3: zone 3 and zone 3.
   interior.bspNodes.pushBack(node(0, 1, 2));
   // The two solid leaves have different numbers, which must not keep the node from counting as
   // wholly solid.
   interior.bspNodes.pushBack(node(0, solid, solid | 1));
   interior.bspNodes.pushBack(node(0, 3, zone3));
   interior.bspNodes.pushBack(node(0, zone3, zone3));
   interior.computeSubtreeZones();
   // One side of the root is solid and the other is zone 3, so no single value fits and it keeps
   // 0. Node 2 has zone 3 on both sides and carries 0x8003.
   EXPECT_EQ(interior.bspNodes[0].subtreeZone, 0);
   EXPECT_EQ(interior.bspNodes[1].subtreeZone, 0xFFFF);
   EXPECT_EQ(interior.bspNodes[2].subtreeZone, 0x8000 | 3);
   EXPECT_EQ(interior.bspNodes[3].subtreeZone, 0); // below a node that carries it
   // A root over two zones keeps 0; each side carries its own.
   interior.bspNodes.clear();
   interior.bspNodes.pushBack(node(0, Interior::LeafBit | 1, Interior::LeafBit | 2));
   interior.computeSubtreeZones();
   EXPECT_EQ(interior.bspNodes[0].subtreeZone, 0);
}

TEST(InteriorDataModel, SurfaceZonesAreTheZoneMinusOne)
{
   // Zone 0 lists surface 0, zone 1 surfaces 1 and 2, zone 2 surface 2
   // again (the later zone wins); surfaces 3-5 are listed by no zone.
   difWriter::Dif dif = room(13, "zone 0 0 3 1\n");
   // Zones are slices of this flat list: start 0 for zone 0, start 1 for zone 1 and, from the text
   // above, start 3 for zone 2.
   dif.levels[0].zoneSurfaces = {0, 1, 2, 2};
   dif.levels[0].zones[0].surfaceCount = 1;
   dif.levels[0].zones[1].surfaceStart = 1;
   dif.levels[0].zones[1].surfaceCount = 2;
   std::unique_ptr<InteriorResource> resource = load(dif);
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   // Surface 2 is in zones 1 and 2, so it gets 2 - 1 = 1. Surface 0 gets 0 - 1 = -1, the same
   // value as a surface that no zone lists.
   const S32 expected[6] = {-1, 0, 1, -1, -1, -1};
   ASSERT_EQ(interior.surfaceZones.size(), 6u);
   for (U32 i = 0; i < 6; i++)
      EXPECT_EQ(interior.surfaceZones[i], expected[i]) << i;
}

TEST(InteriorDataModel, ZonePlaneListsHoldEachZonesPlanesAscending)
{
   difWriter::Dif dif = room(13);
   // Surface 5 is listed by both zones, so its plane has to appear in both plane lists; duplicates
   // are not merged across zones.
   dif.levels[0].zoneSurfaces = {5, 0, 5, 3, 1};
   dif.levels[0].zones[0].surfaceCount = 2; // surfaces 5, 0
   dif.levels[0].zones[1].surfaceStart = 2;
   dif.levels[0].zones[1].surfaceCount = 3; // surfaces 5, 3, 1
   std::unique_ptr<InteriorResource> resource = load(dif);
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   ASSERT_EQ(interior.zonePlaneRefs.size(), 5u);
   const U16 expected[5] = {0, 5, 1, 3, 5};
   for (U32 i = 0; i < 5; i++)
      EXPECT_EQ(interior.zonePlaneRefs[i], expected[i]) << i;
   // Zone 0 contributes two planes, so zone 1's slice begins at 2 and holds {1, 3, 5}.
   EXPECT_EQ(interior.zones[1].planeStart, 2u);
   EXPECT_EQ(interior.zones[1].planeCount, 3u);
}

TEST(InteriorDataModel, LoadedRoomFindsItsZones)
{
   std::unique_ptr<InteriorResource> resource = load(room(13));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   EXPECT_EQ(interior.findZone(Point3F(2, 2, 1)), 1);
   EXPECT_EQ(interior.findZone(Point3F(-1, 2, 1)), -1); // solid behind the wall
   // Both zone 1 and solid lie below the root, so it has no single zone to carry.
   EXPECT_EQ(interior.bspNodes[0].subtreeZone, 0);
}

TEST(InteriorDataModel, TriggerMaterialKeepsItsNameAndGetsNoTexture)
{
   std::unique_ptr<InteriorResource> resource = load(parse(
      "level 13\n room 0 0 0 4 4 3 0 0\n texgen 1 0 0 0 0 1 0 0\n material TRIGGER\n lightmap 4 4 1 2 3\n end\n"));
   ASSERT_TRUE(resource);
   Interior &interior = *resource->detailLevels[0];
   // No texture can be found under this path, so success shows that the TRIGGER material does
   // without one. The call at the end repeats it on a level already prepared, which must succeed
   // as well.
   EXPECT_TRUE(interior.prepareForRendering("nowhere"));
   EXPECT_STREQ(interior.materialList->getMaterialName(0), "TRIGGER");
   EXPECT_TRUE(interior.materialList->getMaterial(0).isNull());
   EXPECT_TRUE(interior.preparedForRender);
   EXPECT_EQ(interior.environmentMaps.size(), 1u);
   EXPECT_FLOAT_EQ(interior.environmentMapFactors[0], 1.0f);
   EXPECT_TRUE(interior.prepareForRendering("nowhere"));
}

TEST(InteriorDataModel, AMissingTextureFailsThePreparation)
{
   std::unique_ptr<InteriorResource> resource = load(room(13));
   ASSERT_TRUE(resource);
   // Unlike the TRIGGER level, this room's material needs its texture; the failure must leave the
   // level marked as not prepared.
   EXPECT_FALSE(resource->detailLevels[0]->prepareForRendering("nowhere"));
   EXPECT_FALSE(resource->detailLevels[0]->preparedForRender);
}

TEST(InteriorDataModel, PlaneSetKeepsFirstInsertionsUpTo4096)
{
   std::unique_ptr<PlaneSet> set(new PlaneSet);
   for (U32 i = 0; i < 4096; i++)
      set->insert(i * 4096 + 7); // every value in one home slot
   // 7 is already there as the value for i = 0, so a full set takes the repeat without a change.
   set->insert(7);
   EXPECT_EQ(set->size(), 4096u);
   // The set is full, so a new value is dropped. The search for it must also end although no slot
   // is free.
   set->insert(5);
   EXPECT_EQ(set->size(), 4096u);
   EXPECT_FALSE(set->contains(5));
   // Indexing follows the order of insertion, so the last index gives the last value accepted.
   EXPECT_EQ((*set)[4095], 4095u * 4096 + 7);

   set->clear();
   // The largest U32 has to work as an ordinary value: a set that used it to mark free slots would
   // lose it or count it twice.
   set->insert(0xFFFFFFFFu);
   set->insert(0xFFFFFFFFu);
   set->insert(3);
   EXPECT_EQ(set->size(), 2u);
   EXPECT_TRUE(set->contains(0xFFFFFFFFu));
}
