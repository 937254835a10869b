/*
 * Writes small interior files, loads them back and checks either the resource that results or the
 * errors printed on the way. Files start from room() or from text given to parse(), and are then
 * altered through the writer's model, a Breakage or the raw bytes. Failing cases check the message
 * as well as the missing resource, so a refusal for another reason does not count. PrintCapture
 * objects are made before the load they watch.
 */
#include "interiorTestSupport.h"

#include "interior/forceField.h"
#include "interior/mirrorSubObject.h"

using namespace interiorTest;

namespace
{
   // parse() returns the file model and fills the Breakage beside it; both go to load(), or damage
   // asked for by the text would be lost.
   std::unique_ptr<InteriorResource> loadText(const std::string &text)
   {
      difWriter::Breakage breakage;
      difWriter::Dif dif = parse(text, &breakage);
      return load(dif, breakage);
   }
}

TEST(InteriorFile, RoomReadsAtEveryDetailVersion)
{
   for (int version = 0; version <= 13; version++)
   {
      // A fresh capture for each version keeps one version's errors out of the next count. A load
      // that succeeds but prints an error fails the test too.
      PrintCapture capture;
      std::unique_ptr<InteriorResource> resource = load(room(version));
      ASSERT_TRUE(resource) << version;
      ASSERT_EQ(resource->detailLevels.size(), 1u);
      const Interior &interior = *resource->detailLevels[0];
      EXPECT_EQ(interior.fileVersion, U32(version));
      EXPECT_EQ(interior.vertices.size(), 8u);
      EXPECT_EQ(interior.surfaces.size(), 6u);
      EXPECT_EQ(interior.lightmaps.size(), 1u);
      EXPECT_EQ(interior.lightmaps[0]->getWidth(), 4u);
      EXPECT_EQ(capture.errorCount(), 0u) << version;
   }
}

TEST(InteriorFile, ResourceVersionsOtherThan44AreRefused)
{
   // The values on either side of 44 show that the check is for equality, with neither older nor
   // newer files let in. This is the version of the whole file, separate from that of a detail
   // block.
   for (U32 version : {43u, 45u})
   {
      difWriter::Dif dif = room(13);
      dif.version = version;
      PrintCapture capture;
      EXPECT_FALSE(load(dif)) << version;
      EXPECT_TRUE(capture.hasError("InteriorResource::read: incompatible file version found.")) << version;
   }
}

TEST(InteriorFile, DetailBlockVersion14IsRefused)
{
   PrintCapture capture;
   EXPECT_FALSE(load(room(14)));
   // The failure is reported twice: by the detail block that refuses its version, then by the
   // resource, which adds the index of the level.
   EXPECT_TRUE(capture.hasError("Interior::read: incompatible file version found."));
   EXPECT_TRUE(capture.hasError("Unable to read detail level 0 in interior resource"));
}

TEST(InteriorFile, APreviewImageLiesBeforeTheLevels)
{
   difWriter::Dif dif = room(13);
   dif.preview = true;
   dif.previewImage.width = 8;
   ASSERT_TRUE(load(dif));
   // Without the flag the bytes of the image would be read as the levels.
   std::vector<uint8_t> bytes = difWriter::write(dif);
   // Byte 4 follows the four-byte file version and holds the preview flag. Clearing it leaves the
   // image bytes in place, so everything after them is read from the wrong offset.
   bytes[4] = 0;
   PrintCapture capture;
   EXPECT_FALSE(load(bytes));
}

// Versions 9 and 10 end their block with three and two zero words, 11-13
// with none; a word that is not zero fails the level.
TEST(InteriorFile, EndWordsByVersion)
{
   struct Case
   {
      int version;
      int words;
   } cases[] = {{9, 3}, {10, 2}, {11, 0}, {12, 0}, {13, 0}};
   for (const Case &c : cases)
   {
      // The size without an endwords line is the reference. An equal size below shows that the
      // line changes the values of the words and not how many are written, which the version
      // decides.
      const size_t plain = difWriter::write(room(c.version)).size();
      difWriter::Dif withTrailer = room(c.version, "endwords 7 7 7\n");
      EXPECT_EQ(difWriter::write(withTrailer).size(), plain) << c.version;
      PrintCapture capture;
      // With 7 in each word, versions 9 and 10 must fail, while 11 to 13 write none of them and
      // load.
      EXPECT_EQ(bool(load(withTrailer)), c.words == 0) << c.version;
      for (int word = 0; word < 3; word++)
      {
         std::string words = "endwords 0 0 0\n";
         // The first digit stands at index 9 of the text and the others two characters apart, so
         // this sets one word to 5 and leaves the rest zero.
         words[9 + 2 * word] = '5';
         // Version 10 writes the last two of the three words, so a 5 in word 0 never reaches its
         // file and the load succeeds. Version 9 writes all three and fails in each case.
         EXPECT_EQ(bool(load(room(c.version, words))), c.words == 0 || (c.words == 2 && word == 0))
            << c.version << " word " << word;
      }
   }
}

TEST(InteriorFile, Version12StoresOneByteCountsAndVersion13FullWords)
{
   const std::string surface = "surface 0 4 0 0 0 x=1 y=2 w=3 h=2\n";
   // The added surface is the room's seventh, index 6. Its counts are small enough for one byte,
   // so both versions can hold the same values and differ in size alone.
   const size_t size12 = difWriter::write(room(12, surface)).size();
   const size_t size13 = difWriter::write(room(13, surface)).size();
   // Seven surfaces: window count and rectangle (5 fields) grow by 3 bytes
   // each; seven lightmap indices of each kind, six hidden-free.
   EXPECT_EQ(size13 - size12, 7u * 5u * 3u + 2u * 7u * 3u);
   for (int version : {12, 13})
   {
      std::unique_ptr<InteriorResource> resource = load(room(version, surface));
      ASSERT_TRUE(resource) << version;
      const Interior::Surface &s = resource->detailLevels[0]->surfaces[6];
      // Four different rectangle values would show a field read at the wrong width or out of
      // order; width 3 from x = 1 just fits the lightmap, which is 4 wide.
      EXPECT_EQ(s.windingCount, 4u);
      EXPECT_EQ(s.lightmapX, 1u);
      EXPECT_EQ(s.lightmapY, 2u);
      EXPECT_EQ(s.lightmapWidth, 3u);
      EXPECT_EQ(s.lightmapHeight, 2u);
   }
}

TEST(InteriorFile, SecondPngAndExtraByteOnlyInVersions1And12To13)
{
   for (int version = 0; version <= 13; version++)
   {
      // The versions in between do not store the extra byte, so the surface's flag has to read as
      // false there although the text asks for it.
      const bool carries = version == 1 || version >= 12;
      std::unique_ptr<InteriorResource> resource = load(room(version, "surface 0 4 0 0 0 extra=1\n"));
      ASSERT_TRUE(resource) << version;
      const Interior &interior = *resource->detailLevels[0];
      EXPECT_EQ(interior.surfaces[6].extraFlag, carries) << version;
      // A direction map is expected at every version, whether or not the file carries a second
      // image, and the same texel must have the same red and blue in both cases.
      ASSERT_EQ(interior.lightDirectionMaps.size(), 1u);
      ColorI direction;
      ASSERT_TRUE(interior.lightDirectionMaps[0]->getColor(3, 3, direction));
      EXPECT_EQ(direction.red, 127);
      EXPECT_EQ(direction.blue, 255);
   }
}

TEST(InteriorFile, VehicleMarkerWithoutLevelsReadsNoBlock)
{
   // The marker announces a vehicle block, but there is no level to receive it. A reader that went
   // on to the block would run past the end of this file.
   std::unique_ptr<InteriorResource> resource = loadText("vehiclemarker 1\n");
   ASSERT_TRUE(resource);
   EXPECT_TRUE(resource->detailLevels.empty());
   // With a level the block follows and belongs to level 0.
   resource = loadText(roomLevel(13) + "vehicle 13\n"
                                       "   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
                                       "   plane 0 0 1 0\n   winding 0 1 2\n   run 0 3\n"
                                       "   hidden 0 0 0 3\n"
                                       "   hull 0 3 0 1 0 1 0 0 0 1 0 0 0 0\n   hullpoints 0 1 2\n"
                                       "   featureoffsets 0 0 0\n   featurestrings 0\n   hullsurfaces 0x80000000\n"
                                       "end\n");
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   // The vehicle's lists are kept in fields of their own on level 0, so these counts come from the
   // block alone and not from the room's geometry.
   EXPECT_EQ(interior.vehicleVertices.size(), 3u);
   EXPECT_EQ(interior.vehicleConvexHulls.size(), 1u);
   EXPECT_EQ(interior.vehicleHiddenSurfaces[0].windingCount, 3u);
}

TEST(InteriorFile, EntityMarkersOtherThan2EndTheFile)
{
   for (U32 marker : {0u, 1u, 3u})
   {
      difWriter::Dif dif = room(13);
      dif.entityMarker = marker;
      std::unique_ptr<InteriorResource> resource = load(dif);
      // Another marker is not an error: the load succeeds and leaves the entity list empty.
      ASSERT_TRUE(resource) << marker;
      EXPECT_TRUE(resource->entities.empty());
   }
   // The entity block is read here, so its marker is 2 without being set by hand.
   std::unique_ptr<InteriorResource> resource =
      loadText(roomLevel(13) + "entity LampData Item 1 2 3\n   property color red\nend\n");
   ASSERT_TRUE(resource);
   ASSERT_EQ(resource->entities.size(), 1u);
   EXPECT_STREQ(resource->entities[0]->gameClass, "Item");
   EXPECT_STREQ(resource->entities[0]->properties[0].value, "red");
}

TEST(InteriorFile, AFailingLevelIsNamedByItsIndex)
{
   difWriter::Dif dif = room(13);
   // The copy makes a second level that is good until its version is changed below. Level 0 still
   // reads, so the index in the message must be 1, and one bad level is enough to refuse the whole
   // resource.
   dif.levels.push_back(dif.levels[0]);
   dif.levels[1].version = 20;
   PrintCapture capture;
   EXPECT_FALSE(load(dif));
   EXPECT_TRUE(capture.hasError("Unable to read detail level 1 in interior resource"));
}

TEST(InteriorFile, PropertyTextsAreCutTo31Characters)
{
   // Both texts are longer than 31 characters. The rest of each still has to be taken from the
   // stream, or the trigger's point would be read from leftover letters.
   const std::string longName(40, 'n'), longValue(200, 'v');
   std::unique_ptr<InteriorResource> resource =
      loadText(roomLevel(13) + "trigger Door TriggerData 0 0 0\n   property " + longName + " " + longValue +
               "\n   point 0 0 0\nend\n");
   ASSERT_TRUE(resource);
   const PropertyPair &pair = resource->triggers[0]->properties[0];
   EXPECT_EQ(std::string(pair.name), std::string(31, 'n'));
   EXPECT_EQ(std::string(pair.value), std::string(31, 'v'));
}

// A count beyond what the file holds fails before anything is allocated
// for it (a sanitizer run would report a huge allocation otherwise).
TEST(InteriorFile, ACountPastTheBytesLeftFailsUnallocated)
{
   for (const char *list : {"vertex", "surface", "lightmap", "winding", "hull", "mesh", "normal", "level"})
   {
      difWriter::Breakage breakage;
      // One list's count is written as 2^31 - 1 while the data behind it stays that of the plain
      // room. The reader must compare the count with the bytes left before it reserves memory.
      breakage.counts.push_back({list, 0, 0x7FFFFFFFu});
      PrintCapture capture;
      EXPECT_FALSE(load(room(13), breakage)) << list;
      EXPECT_TRUE(capture.has("is more than the file holds")) << list;
   }
}

// Every reference the file stores is checked against its list: a bad one
// fails the level with the list named.
TEST(InteriorFile, BadReferencesFailTheLevel)
{
   // Each extra line is appended to what the room already has, and the messages number it
   // accordingly: after six surfaces it is surface 6, after 24 winding entries it is entry 24. In
   // a node line z1 is zone 1, s0 is solid leaf 0 and a bare number is a node. The rectangle with
   // x = 2 and w = 3 reaches 5 on a lightmap 4 wide.
   struct Case
   {
      const char *extra;
      const char *message;
   } cases[] = {
      {"surface 0 4 9 0 0\n", "surface 6 names plane 9"},
      {"surface 0 4 0 3 0\n", "surface 6 names material 3"},
      {"surface 0 4 0 0 5\n", "surface 6 names texGen 5"},
      {"surface 40 4 0 0 0\n", "surface 6 names winding"},
      {"surface 0 4 0 0 0 normal=2\n", "surface 6 names lightmap 2"},
      {"surface 0 4 0 0 0 x=2 w=3\n", "lightmap rectangle"},
      {"surface 0 4 0 0 0 lights=2\n", "light state entry"},
      {"winding 8\n", "winding 24 names vertex 8"},
      {"node 9 z1 s0\n", "BSP node 1 names plane 9"},
      {"node 0 5 s0\n", "BSP node 1 names BSP node 5"},
      {"node 0 z7 s0\n", "names zone 7"},
      {"node 0 z1 s4\n", "names solid leaf 4"},
      {"leaf 0 9\n", "solid leaf 1 names solid leaf surface"},
      {"leafsurfaces 0x80000003\n", "names hidden surface 3"},
      {"zonesurfaces 6\n", "zone surface 6 names surface 6"},
      {"zone 0 2 0 0\n", "zone 2 names zone portal"},
      {"portal 0 1 0 0 5\n", "portal 0 names winding run"},
      {"lightname lamp\nlight 7 0 0 0 100\n", "animated light 0 names light name byte 7"},
      {"keyframe 1 2 3 0 0 1\n", "light key frame 0 names key frame surface"},
      {"keysurface 9 0xFFFFFFFF 0\n", "key frame surface 0 names surface 9"},
      {"lightstates 1\nintensity 1 2 3\nkeysurface 0 3 0\n", "names intensity map byte 4 beyond its 3"},
      {"hull 0 9 0 0 0 0 0 0 0 0 0 0 0 0\n", "convex hull 0 names hull point"},
      {"hullpoints 8\n", "hull point 0 names vertex 8"},
      {"gridrefs 0\n", "hull grid 0 names convex hull 0"},
      {"gridcell 17 0 3\n", "hull grid cell 17 names hull grid"},
      {"polyplanes 40\n", "poly plane 0 names plane 40"},
      {"framenormal 0 0 1\ntangentframe 0 0 1\n", "tangent frame 0 names frame normal 1"},
      {"mirror 1 0 1 1 0 0 0 0\n", "mirror 0 names surfaces 0-1 of detail level 1"},
      {"mirror 0 0 1 2 5 0 0 0\n", "mirror 0 names surfaces 5-7"},
      {"mesh\n   mvertex 0 0 0\n   mnormal 0 0 1\n   diffuse 0 0\n   lmcoord 0 0\n   indices 0 1\nend\n",
       "static mesh 0's index 1 names vertex 1"},
      {"mesh\n   mvertex 0 0 0\nend\n", "static mesh 0 has 1 vertices but 0 normals"},
      {"mesh\n   primitive 0 0 0 3\nend\n", "static mesh 0's primitive 0 runs past its 0 indices"},
   };
   for (const Case &c : cases)
   {
      PrintCapture capture;
      EXPECT_FALSE(load(room(13, c.extra))) << c.extra;
      // Checking the text proves that the intended check refused the file, not some other one that
      // happened to fail first.
      EXPECT_TRUE(capture.hasError(c.message)) << c.extra;
   }
}

TEST(InteriorFile, ALightNameWithoutItsTerminatorFailsTheLevel)
{
   difWriter::Dif dif = room(13, "light 0 0 0 0 100\n");
   // The name bytes are set directly so that they end without a zero. The light's offset 0 is
   // within the list, so the offset check passes and the search for the terminator is what has to
   // fail.
   dif.levels[0].lightNames = {'l', 'a', 'm', 'p'};
   PrintCapture capture;
   EXPECT_FALSE(load(dif));
   EXPECT_TRUE(capture.hasError("animated light 0's name runs past the light names"));
}

TEST(InteriorFile, ABspCycleFailsTheLevel)
{
   // Node 0 leads to node 1, which leads back to node 0.
   PrintCapture capture;
   difWriter::Dif dif = room(13, "node 0 z1 0\n");
   // Both child indices are in range, so a range check alone would let them pass. A point behind
   // both planes would then be sent round the two nodes without end.
   dif.levels[0].nodes[0].back = 1;
   EXPECT_FALSE(load(dif));
   EXPECT_TRUE(capture.hasError("leads back to node 0"));
}

TEST(InteriorFile, BadSubObjectKeyFailsTheLevel)
{
   PrintCapture capture;
   // The unknown key is reported where the sub-object is read and again with the level's index, so
   // the error has to travel up through the level.
   EXPECT_FALSE(load(room(13, "subobject 2\n")));
   EXPECT_TRUE(capture.hasError("Bad key in subObject stream!"));
   EXPECT_TRUE(capture.hasError("Unable to read detail level 0 in interior resource"));
}

TEST(InteriorFile, ForceFieldVersionOtherThan0FailsTheFile)
{
   PrintCapture capture;
   // A force field has a version of its own: here the file and its level are good, and the field's
   // 1 alone refuses the resource.
   EXPECT_FALSE(loadText(roomLevel(13) + "forcefield Barrier 10 20 30 255\n   ffversion 1\nend\n"));
   EXPECT_TRUE(capture.hasError("ForceField::read: incompatible file version found."));
   EXPECT_TRUE(capture.hasError("Unable to read field 0 in interior resource"));
}

TEST(InteriorFile, AnEmptyForceFieldKeepsItsColour)
{
   std::unique_ptr<InteriorResource> resource =
      loadText(roomLevel(13) + "forcefield Barrier 255 0 51 255\nend\n");
   ASSERT_TRUE(resource);
   ASSERT_EQ(resource->forceFields.size(), 1u);
   const ForceField &field = *resource->forceFields[0];
   EXPECT_STREQ(field.name, "Barrier");
   EXPECT_TRUE(field.triggerNames.empty());
   EXPECT_TRUE(field.surfaces.empty());
   EXPECT_FLOAT_EQ(field.color.red, 1.0f);
   // Colour bytes become fractions of 255: 255 gives 1 and 51 / 255 gives 0.2.
   EXPECT_FLOAT_EQ(field.color.blue, 0.2f);
}

TEST(InteriorFile, TruncatedFilesFailEverywhere)
{
   // The extra light and mirror give the file more kinds of records for a cut to fall in.
   difWriter::Dif dif = room(13, "lightname lamp\nlight 0 0 0 0 100\nmirror 0 1 0.5 1 0 1 2 3\n");
   const std::vector<uint8_t> whole = difWriter::write(dif);
   // The whole file must load first, otherwise the failures below would prove nothing about
   // truncation.
   ASSERT_TRUE(load(whole));
   // The cut is taken off the end, starting with a single byte. Steps of 7 keep the number of
   // loads low and still reach each position within a four-byte word: 1, 8, 15 and 22 leave 1, 0,
   // 3 and 2 modulo 4.
   for (size_t cut = 1; cut < whole.size(); cut += 7)
   {
      PrintCapture capture;
      EXPECT_FALSE(load(std::vector<uint8_t>(whole.begin(), whole.end() - long(cut)))) << cut;
   }
}
