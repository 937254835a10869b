/*
 * Takes a text description of a building through the writer and the engine's loader, and checks
 * that what comes back equals what was described. The text is filled in with a format version,
 * parsed into a difWriter::Dif and loaded as an InteriorResource, once for each version from 0 to
 * 13. A shared comparison checks the detail level and the sub-object interior list by list,
 * expecting empty lists or zeros where a version does not store the data. The remaining records
 * are checked against literal values from the text. A last test covers the parser's error
 * messages.
 */
#include "interiorTestSupport.h"

#include "constructor/constructorSimpleMesh.h"
#include "dgl/materialList.h"
#include "interior/forceField.h"
#include "interior/mirrorSubObject.h"
#include "ts/tsMaterialList.h"

using namespace interiorTest;

namespace
{
   // Two rooms joined by a portal, with every list the format has.
   const char *const Building = R"(
level VERSION
   detail 0
   minpixels 300
   box 0 0 0 8 4 3
   sphere 4 2 1.5 5
   alarm 1
   lightstates 4
   room 0 0 0 4 4 3 0 0 0
   room 4 0 0 8 4 3 1 1 1
   plane 1 0 0 -4
   texgen 0.5 0 0 0  0 0.5 0 0
   texgen 0 0.25 0 1  0 0 0.25 2
   material wall
   material floor
   vertexflags 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
   winding 1 3 5 7
   run 48 4
   edge 1 -2 3 -4
   node 12 1 z0
   node 12 z1 z2
   leaf 0 2
   leafsurfaces 3 0x80000000
   zone 0 0 0 0 0 0 9
   zone 0 1 0 6 0 1 3
   zone 0 1 6 6
   zonesurfaces 0 1 2 3 4 5 6 7 8 9 10 11
   zonemeshes 0
   zoneportals 0
   portal -12 1 0 1 2
   surface 12 4 1 1 1 flags=16 mask=0x15 code=0x2042 s=0.5 t=-0.25 lights=2 info=2 x=1 y=2 w=3 h=1 extra=1 normal=1 alarm=0
   hidden 48 12 3 4
   lightmap 8 8 200 100 50 1
   lightmap 4 4 10 20 30 0
   lightname lamp
   lightname flicker
   light 0 0 2 2 1000
   light 5 2 1 5 250
   keyframe 255 200 100 0 0 2
   keyframe 10 20 30 500 2 0
   keyframe 0 0 0 0 2 0
   keysurface 12 0 1
   keysurface 0 0xFFFFFFFF 0
   intensity 1 2 3 4 5
   mirror 0 1 0.5 2 3 2 2 1.5
   hull 0 4 0 4 0 4 0 3 0 2 0 0 0 0 1
   featurestrings 1 2 3 4 5
   hullpoints 0 1 2 3
   hullplanes 0 -1
   featureoffsets 0 1 2 4
   hullsurfaces 0 0x80000000
   polyplanes 2 3
   polypoints 4 5
   polystrings 9 8 7
   gridcell 0 0 1
   gridcell 255 0 1
   gridrefs 0
   gridmode 3
   ambient 10 20 30 255 255 0 0 128
   mesh
      primitive 0 1 0 3
      indices 0 1 2
      mvertex 0 0 0
      mvertex 1 0 0
      mvertex 0 1 0
      mnormal 0 0 1
      mnormal 0 0 1
      mnormal 0 0 1
      diffuse 0 0
      diffuse 1 0
      diffuse 0 1
      lmcoord 0.5 0.5
      lmcoord 1 0.5
      lmcoord 0.5 1
      mmaterial crate
      mflags 1 1
      scale 1 2 3
   end
   framenormal 1 0 0
   framenormal 0 1 0
   tangentframe 0 1 0
   tangentrefs 0 0
   trailer 77
end
subinterior VERSION
   room 0 0 0 1 2 1 0 0
   texgen 1 0 0 0  0 1 0 0
   material door
   lightmap 2 2 9 9 9
end
trigger Doorway TriggerData 1 2 3
   property speed 5
   point 0 0 0
   point 1 0 0
   tplane 0 0 1 0
   tplane 0 1 0 0
   tedge 0 1 0 1
end
child Door DoorData 0 4 0 0 3000
   property locked 0
   triggerid 0
   waypoint 4 0 0 0 0 0 1 1500 1
   waypoint 4 0 3 0 0 0.7071 0.7071 1500 0
end
forcefield Barrier 255 0 0 128
   fftrigger Doorway
   plane 1 0 0 -2
   point 2 0 0
   point 2 1 0
   point 2 0 1
   node 0 s0 nozone
   leaf 0 1
   winding 0 1 2
   ffsurface 0 3 0 1 7
   leafsurfaces 0
end
specnode Spawn 1 1 0
vehicle 13
   vertex 0 0 0
   vertex 1 0 0
   vertex 0 1 0
   plane 0 0 1 0
   winding 0 1 2
   run 0 3
   hidden 0 0 2 3
   hull 0 3 0 1 0 1 0 0 0 1 0 0 0 0
   hullpoints 0 1 2
   featureoffsets 0 0 1
   featurestrings 4 4
   hullplanes 0
   hullsurfaces 0x80000000
   polyplanes 0
   polypoints 2
   polystrings 1
end
entity LampData StaticShape 2 2 2
   property shape lamp.dts
end
)";

   // Fills the version into both the level and the sub-interior header, so the two always agree.
   // The version on the vehicle line is fixed and stays as it is.
   std::string building(int version)
   {
      std::string text = Building;
      // Each pass searches from the start again; the loop ends because digits can never form the
      // placeholder anew. 7 is the length of that word.
      for (size_t at; (at = text.find("VERSION")) != std::string::npos;)
         text.replace(at, 7, std::to_string(version));
      return text;
   }

   // Compares without tolerance: a value changed in the least by writing or reading fails. The
   // test values must therefore be ones that survive the trip exactly.
   bool same(const Plane3F &a, const difWriter::Plane &b)
   {
      return a.x == b.x && a.y == b.y && a.z == b.z && a.d == b.d;
   }

   bool same(const Point3F &a, const difWriter::Vec3 &b)
   {
      return a.x == b.x && a.y == b.y && a.z == b.z;
   }

   // The level as read against the description it was written from.
   void expectLevel(const Interior &in, const difWriter::Level &d)
   {
      // The version decides below which lists are expected at all. A failed ASSERT leaves only
      // this function, so the calling test carries on with its own checks.
      const U32 V = d.version;
      EXPECT_EQ(in.fileVersion, V);
      EXPECT_EQ(in.detailLevel, d.detailLevel);
      EXPECT_EQ(in.minPixelSize, d.minPixels);
      // The box is six numbers, minimum corner first, so index 3 is the maximum x. For the sphere,
      // index 3 is the radius after the three centre coordinates.
      EXPECT_EQ(in.boundingBox.max.x, d.box[3]);
      EXPECT_EQ(in.boundingSphereRadius, d.sphere[3]);
      EXPECT_EQ(in.alarmCapable, d.alarmCapable != 0);
      EXPECT_EQ(in.lightStateEntryCount, d.lightStateEntries);
      // Sizes are asserted before each loop over elements, since the loops index both sides with
      // the same counter and would otherwise run past the shorter list.
      ASSERT_EQ(in.planes.size(), d.planes.size());
      for (U32 i = 0; i < in.planes.size(); i++)
         EXPECT_TRUE(same(in.planes[i], d.planes[i])) << "plane " << i;
      ASSERT_EQ(in.vertices.size(), d.vertices.size());
      for (U32 i = 0; i < in.vertices.size(); i++)
         EXPECT_TRUE(same(in.vertices[i].point, d.vertices[i])) << "vertex " << i;
      // A description without flags still yields one flag per vertex, all zero; the sub-interior
      // takes this path. Copying into a std::vector lets one comparison check length and contents
      // together.
      EXPECT_EQ(std::vector<uint8_t>(in.vertexFlags.begin(), in.vertexFlags.end()),
                d.vertexFlagsGiven ? d.vertexFlags : std::vector<uint8_t>(d.vertices.size(), 0));
      // The description keeps its planes in one flat list, S and T in turn, while the loaded side
      // pairs them. Texgen 1 is therefore made of planes 2 and 3.
      ASSERT_EQ(in.texGens.size() * 2, d.texGens.size());
      for (U32 i = 0; i < in.texGens.size(); i++)
         EXPECT_TRUE(same(in.texGens[i].planeS, d.texGens[2 * i]) && same(in.texGens[i].planeT, d.texGens[2 * i + 1]));
      ASSERT_EQ(in.bspNodes.size(), d.nodes.size());
      for (U32 i = 0; i < in.bspNodes.size(); i++)
      {
         EXPECT_EQ(in.bspNodes[i].planeRef, d.nodes[i].planeRef);
         EXPECT_EQ(in.bspNodes[i].front, d.nodes[i].front);
         EXPECT_EQ(in.bspNodes[i].back, d.nodes[i].back);
      }
      ASSERT_EQ(in.solidLeaves.size(), d.leaves.size());
      for (U32 i = 0; i < in.solidLeaves.size(); i++)
         EXPECT_TRUE(in.solidLeaves[i].surfaceStart == d.leaves[i].start &&
                     in.solidLeaves[i].surfaceCount == d.leaves[i].count);
      ASSERT_EQ(in.materialList->size(), d.materials.size());
      // Counts on the description's list; the sizes have just been found equal.
      for (U32 i = 0; i < d.materials.size(); i++)
         EXPECT_STREQ(in.materialList->getMaterialName(i), d.materials[i].c_str());
      EXPECT_EQ(std::vector<uint32_t>(in.windings.begin(), in.windings.end()), d.windings);
      ASSERT_EQ(in.windingRuns.size(), d.runs.size());
      for (U32 i = 0; i < in.windingRuns.size(); i++)
         EXPECT_TRUE(in.windingRuns[i].start == d.runs[i].start && in.windingRuns[i].count == d.runs[i].count);
      // Edges are stored from version 12 on; before that the list must be empty although the
      // description has one.
      ASSERT_EQ(in.edges.size(), V >= 12 ? d.edges.size() : 0u);
      for (U32 i = 0; i < in.edges.size(); i++)
         for (U32 k = 0; k < 4; k++)
            EXPECT_EQ(in.edges[i].value[k], d.edges[i][k]);
      ASSERT_EQ(in.zones.size(), d.zones.size());
      for (U32 i = 0; i < in.zones.size(); i++)
      {
         const Interior::Zone &z = in.zones[i];
         // The spare field has no counterpart in the description and must read as zero. The fields
         // share one condition, so a failure names the zone but not the field.
         EXPECT_TRUE(z.portalStart == d.zones[i].portalStart && z.portalCount == d.zones[i].portalCount &&
                     z.surfaceStart == d.zones[i].surfaceStart && z.surfaceCount == d.zones[i].surfaceCount &&
                     z.flags == d.zones[i].flags && z.spare == 0)
            << "zone " << i;
         // The mesh range of a zone exists from version 12 on and reads as zero before, in step
         // with the mesh reference list below.
         EXPECT_EQ(z.staticMeshStart, V >= 12 ? d.zones[i].meshStart : 0u);
         EXPECT_EQ(z.staticMeshCount, V >= 12 ? d.zones[i].meshCount : 0u);
      }
      EXPECT_EQ(std::vector<uint16_t>(in.zoneSurfaceRefs.begin(), in.zoneSurfaceRefs.end()), d.zoneSurfaces);
      EXPECT_EQ(std::vector<uint16_t>(in.zonePortalRefs.begin(), in.zonePortalRefs.end()), d.zonePortals);
      EXPECT_EQ(std::vector<uint32_t>(in.zoneStaticMeshRefs.begin(), in.zoneStaticMeshRefs.end()),
                V >= 12 ? d.zoneMeshes : std::vector<uint32_t>());
      ASSERT_EQ(in.portals.size(), d.portals.size());
      for (U32 i = 0; i < in.portals.size(); i++)
         EXPECT_TRUE(in.portals[i].planeRef == d.portals[i].planeRef &&
                     in.portals[i].shapeCount == d.portals[i].shapeCount &&
                     in.portals[i].shapeStart == d.portals[i].shapeStart &&
                     in.portals[i].frontZone == d.portals[i].frontZone &&
                     in.portals[i].backZone == d.portals[i].backZone);
      ASSERT_EQ(in.surfaces.size(), d.surfaces.size());
      for (U32 i = 0; i < in.surfaces.size(); i++)
      {
         const Interior::Surface &s = in.surfaces[i];
         const difWriter::Surface &w = d.surfaces[i];
         // These fields are expected in every version; the one that depends on the version is
         // checked on its own below.
         EXPECT_TRUE(s.windingStart == w.windingStart && s.windingCount == w.windingCount &&
                     s.planeRef == w.planeRef && s.textureIndex == w.texture && s.texGenIndex == w.texGen &&
                     s.flags == w.flags && s.outlineMask == w.outlineMask && s.lightCount == w.lightCount &&
                     s.lightInfoStart == w.lightInfoStart && s.lightmapX == w.lightmapX &&
                     s.lightmapY == w.lightmapY && s.lightmapWidth == w.lightmapWidth &&
                     s.lightmapHeight == w.lightmapHeight)
            << "surface " << i;
         // Stored in version 1 and again from version 12, but not in between. A surface described
         // with extra=1 thus reads true in 1, 12 and 13 and false in 0 and 2 to 11.
         EXPECT_EQ(s.extraFlag, (V == 1 || V >= 12) && w.extra != 0);
         // The loader keeps lightmap numbers and lightmap texgens outside the surface, in lists of
         // their own that run parallel to the surfaces and share their index.
         EXPECT_EQ(in.normalLightmapOf[i], w.normalLightmap);
         EXPECT_EQ(in.alarmLightmapOf[i], w.alarmLightmap);
         // Only the offsets are compared, which the loaded texgen carries as the d of its two
         // planes.
         EXPECT_EQ(in.lightmapTexGens[i].planeS.d, w.offsetS);
         EXPECT_EQ(in.lightmapTexGens[i].planeT.d, w.offsetT);
      }
      ASSERT_EQ(in.hiddenSurfaces.size(), d.hidden.size());
      for (U32 i = 0; i < in.hiddenSurfaces.size(); i++)
         EXPECT_TRUE(in.hiddenSurfaces[i].windingStart == d.hidden[i].windingStart &&
                     in.hiddenSurfaces[i].planeRef == d.hidden[i].planeRef &&
                     in.hiddenSurfaces[i].flags == d.hidden[i].flags &&
                     in.hiddenSurfaces[i].windingCount == d.hidden[i].windingCount);
      ASSERT_EQ(in.lightmaps.size(), d.lightmaps.size());
      for (U32 i = 0; i < in.lightmaps.size(); i++)
      {
         ColorI colour;
         // The description gives one colour for a whole lightmap, so a single pixel stands for the
         // image. The read is asserted because the colour means nothing if it fails.
         ASSERT_TRUE(in.lightmaps[i]->getColor(0, 0, colour));
         EXPECT_EQ(in.lightmaps[i]->getWidth(), d.lightmaps[i].image.width);
         EXPECT_EQ(colour.red, d.lightmaps[i].image.red);
         EXPECT_EQ(colour.blue, d.lightmaps[i].image.blue);
         EXPECT_EQ(in.keepLightmapBitmap[i], d.lightmaps[i].keep != 0);
      }
      EXPECT_EQ(std::vector<uint32_t>(in.solidLeafSurfaceRefs.begin(), in.solidLeafSurfaceRefs.end()),
                d.leafSurfaces);
      ASSERT_EQ(in.animatedLights.size(), d.lights.size());
      // The loaded interior holds this count as a value of its own, so it is worked out here from
      // the flags. A light counts when bit 0 is clear: flags 2 and 5 give 1, since only 2 is even.
      U32 triggerable = 0;
      for (U32 i = 0; i < in.animatedLights.size(); i++)
      {
         const Interior::AnimatedLight &a = in.animatedLights[i];
         EXPECT_TRUE(a.nameOffset == d.lights[i].nameOffset && a.firstKeyFrame == d.lights[i].firstKeyFrame &&
                     a.keyFrameCount == d.lights[i].keyFrameCount && a.flags == d.lights[i].flags &&
                     a.cycleTime == d.lights[i].cycleTime);
         triggerable += (d.lights[i].flags & 1) ? 0 : 1;
      }
      EXPECT_EQ(in.triggerableLightCount, triggerable);
      ASSERT_EQ(in.lightKeyFrames.size(), d.keyFrames.size());
      for (U32 i = 0; i < in.lightKeyFrames.size(); i++)
         EXPECT_TRUE(in.lightKeyFrames[i].red == d.keyFrames[i].red &&
                     in.lightKeyFrames[i].blue == d.keyFrames[i].blue &&
                     in.lightKeyFrames[i].keyTime == d.keyFrames[i].time &&
                     in.lightKeyFrames[i].firstSurface == d.keyFrames[i].firstSurface &&
                     in.lightKeyFrames[i].surfaceCount == d.keyFrames[i].surfaceCount);
      ASSERT_EQ(in.keyFrameSurfaces.size(), d.keySurfaces.size());
      for (U32 i = 0; i < in.keyFrameSurfaces.size(); i++)
         EXPECT_TRUE(in.keyFrameSurfaces[i].surfaceIndex == d.keySurfaces[i].surface &&
                     in.keyFrameSurfaces[i].mapOffset == d.keySurfaces[i].mapOffset &&
                     in.keyFrameSurfaces[i].entryIndex == d.keySurfaces[i].entry);
      // Intensity maps and light names are plain byte lists. Lights refer to their names by an
      // offset into the second, so its bytes must match exactly, terminators included.
      EXPECT_EQ(std::vector<uint8_t>(in.intensityMaps.begin(), in.intensityMaps.end()), d.intensity);
      EXPECT_EQ(std::vector<uint8_t>(in.lightNames.begin(), in.lightNames.end()), d.lightNames);
      ASSERT_EQ(in.subObjects.size(), d.subObjects.size());
      for (U32 i = 0; i < in.subObjects.size(); i++)
      {
         // The list holds the sub-objects through a base type, and mirrors are the only kind the
         // description makes. The cast is asserted, since the next lines read through the pointer.
         const MirrorSubObject *mirror = dynamic_cast<const MirrorSubObject *>(in.subObjects[i]);
         ASSERT_TRUE(mirror);
         EXPECT_TRUE(mirror->detailLevel == d.subObjects[i].detailLevel && mirror->zone == d.subObjects[i].zone &&
                     mirror->opacity == d.subObjects[i].opacity &&
                     mirror->surfaceCount == d.subObjects[i].surfaceCount &&
                     mirror->surfaceStart == d.subObjects[i].surfaceStart &&
                     same(mirror->centroid, d.subObjects[i].centroid));
      }
      ASSERT_EQ(in.convexHulls.size(), d.hulls.size());
      for (U32 i = 0; i < in.convexHulls.size(); i++)
      {
         const Interior::ConvexHull &h = in.convexHulls[i];
         const difWriter::Hull &w = d.hulls[i];
         // Start fields are positions in the shared lists compared further down, so hulls and
         // lists must both match for a hull to be right.
         EXPECT_TRUE(h.pointStart == w.pointStart && h.pointCount == w.pointCount && h.minX == w.minX &&
                     h.maxX == w.maxX && h.minY == w.minY && h.maxY == w.maxY && h.minZ == w.minZ &&
                     h.maxZ == w.maxZ && h.surfaceStart == w.surfaceStart && h.surfaceCount == w.surfaceCount &&
                     h.planeStart == w.planeStart && h.polyPlaneStart == w.polyPlaneStart &&
                     h.polyPointStart == w.polyPointStart && h.polyStringStart == w.polyStringStart);
         // The flag is stored from version 12 on and must read false before, whatever the
         // description says.
         EXPECT_EQ(h.meshFlag, V >= 12 && w.meshFlag != 0);
      }
      // The element type of each temporary vector follows the description's list, 8, 16 or 32 bits
      // wide; the comparison does not compile if the two differ.
      EXPECT_EQ(std::vector<uint8_t>(in.hullFeatureStrings.begin(), in.hullFeatureStrings.end()), d.featureStrings);
      EXPECT_EQ(std::vector<uint32_t>(in.hullPoints.begin(), in.hullPoints.end()), d.hullPoints);
      EXPECT_EQ(std::vector<uint16_t>(in.hullPlaneRefs.begin(), in.hullPlaneRefs.end()), d.hullPlanes);
      EXPECT_EQ(std::vector<uint32_t>(in.hullFeatureOffsets.begin(), in.hullFeatureOffsets.end()), d.featureOffsets);
      EXPECT_EQ(std::vector<uint32_t>(in.hullSurfaceRefs.begin(), in.hullSurfaceRefs.end()), d.hullSurfaces);
      EXPECT_EQ(std::vector<uint16_t>(in.polyPlaneRefs.begin(), in.polyPlaneRefs.end()), d.polyPlanes);
      EXPECT_EQ(std::vector<uint32_t>(in.polyPointRefs.begin(), in.polyPointRefs.end()), d.polyPoints);
      EXPECT_EQ(std::vector<uint8_t>(in.polyStrings.begin(), in.polyStrings.end()), d.polyStrings);
      // The grid always has 256 cells, so no size is checked. The description fills cells 0 and
      // 255, the first and the last, which would show a grid shifted by one.
      for (U32 i = 0; i < 256; i++)
         EXPECT_TRUE(in.hullGrid[i].start == d.grid[i][0] && in.hullGrid[i].count == d.grid[i][1]) << "cell " << i;
      EXPECT_EQ(std::vector<uint16_t>(in.hullGridRefs.begin(), in.hullGridRefs.end()), d.gridRefs);
      EXPECT_EQ(in.hullGridMode, d.gridMode);
      // The eight ambient bytes are two colours of four, normal first and alarm second. Loaded
      // colours run from 0 to 1, so the green byte 20 becomes about 0.078 and the last byte, 128,
      // about 0.502.
      EXPECT_FLOAT_EQ(in.normalAmbient.green, d.ambient[1] / 255.0f);
      EXPECT_FLOAT_EQ(in.alarmAmbient.alpha, d.ambient[7] / 255.0f);
      // Meshes appear in version 10, two versions before the zones can refer to them, so 10 and 11
      // load meshes but no mesh references.
      ASSERT_EQ(in.staticMeshes.size(), V >= 10 ? d.meshes.size() : 0u);
      for (U32 i = 0; i < in.staticMeshes.size(); i++)
      {
         const ConstructorSimpleMesh &m = *in.staticMeshes[i];
         EXPECT_EQ(m.primitives.size(), d.meshes[i].primitives.size());
         EXPECT_EQ(m.indices.size(), d.meshes[i].indices.size());
         EXPECT_EQ(m.vertices.size(), d.meshes[i].vertices.size());
         // Indexing the first coordinate needs a mesh that has some. The sub-interior describes no
         // mesh, so it never gets here.
         EXPECT_EQ(m.lightmapCoords[0].x, d.meshes[i].lightmapCoords[0].first);
         EXPECT_EQ(m.firstFlag, d.meshes[i].firstFlag != 0);
         EXPECT_EQ(m.scale.y, d.meshes[i].scale.y);
         EXPECT_STREQ(m.materialList->getMaterialName(0), d.meshes[i].materials[0].c_str());
      }
      // Normals and tangent frames arrive with version 11. Only their number is compared.
      EXPECT_EQ(in.frameNormals.size(), V >= 11 ? d.frameNormals.size() : 0u);
      EXPECT_EQ(in.tangentFrames.size(), V >= 11 ? d.tangentFrames.size() : 0u);
      EXPECT_EQ(in.tangentFrameRefs.size(), V >= 11 ? d.tangentRefs.size() : 0u);
      // The trailer is not tied to a version: a description with one must give its value back in
      // all of them, and one without must read as zero.
      EXPECT_EQ(in.trailerValue, d.trailer ? d.trailerValue : 0u);
   }
}

TEST(DifWriter, DescriptionsLoadBackEqual)
{
   // Covers the versions on both sides of each change expected above: 1, 10, 11 and 12.
   for (int version = 0; version <= 13; version++)
   {
      difWriter::Breakage breakage;
      const difWriter::Dif dif = parse(building(version), &breakage);
      PrintCapture capture;
      std::unique_ptr<InteriorResource> resource = load(dif, breakage);
      ASSERT_TRUE(resource) << version;
      // A level can load and still complain, so the log must be free of errors as well.
      EXPECT_EQ(capture.errorCount(), 0u);
      ASSERT_EQ(resource->detailLevels.size(), 1u);
      {
         // Adds the version to any failure inside expectLevel, which does not print it itself. The
         // braces end the trace before the next part begins.
         SCOPED_TRACE("detail level, version " + std::to_string(version));
         expectLevel(*resource->detailLevels[0], dif.levels[0]);
      }
      ASSERT_EQ(resource->subObjectInteriors.size(), 1u);
      {
         SCOPED_TRACE("sub-object interior");
         expectLevel(*resource->subObjectInteriors[0], dif.subInteriors[0]);
      }

      // From here on the expected values are the same for all versions, and are literals from the
      // description instead of comparisons with the parsed form.
      ASSERT_EQ(resource->triggers.size(), 1u);
      const InteriorTriggerRecord &trigger = *resource->triggers[0];
      EXPECT_STREQ(trigger.name, "Doorway");
      EXPECT_STREQ(trigger.dataBlock, "TriggerData");
      EXPECT_STREQ(trigger.properties[0].name, "speed");
      EXPECT_EQ(trigger.volume.points.size(), 2u);
      EXPECT_EQ(trigger.volume.planes.size(), 2u);
      // The description's edge line is 0 1 0 1, so the second vertex of the edge is 1.
      EXPECT_EQ(trigger.volume.edges[0].vertex[1], 1u);
      // The three numbers at the end of the trigger's header are its offset; 3 is z.
      EXPECT_FLOAT_EQ(trigger.offset.z, 3);

      ASSERT_EQ(resource->children.size(), 1u);
      const InteriorChildRecord &child = *resource->children[0];
      EXPECT_STREQ(child.name, "Door");
      EXPECT_EQ(child.subObjectIndex, 0u);
      EXPECT_EQ(child.pathIndex, 0u);
      // The total comes from the child's header and matches its two waypoints of 1500 each.
      EXPECT_EQ(child.totalTime, 3000u);
      EXPECT_EQ(child.triggerIds.size(), 1u);
      ASSERT_EQ(child.waypoints.size(), 2u);
      // The rotation is written with w last. With z and w both 0.7071, the second waypoint is a
      // quarter turn about z.
      EXPECT_FLOAT_EQ(child.waypoints[1].rotation.w, 0.7071f);
      EXPECT_EQ(child.waypoints[0].smoothingType, 1u);
      EXPECT_STREQ(child.properties[0].name, "locked");

      ASSERT_EQ(resource->forceFields.size(), 1u);
      const ForceField &field = *resource->forceFields[0];
      EXPECT_STREQ(field.triggerNames[0], "Doorway");
      EXPECT_EQ(field.points.size(), 3u);
      EXPECT_EQ(field.surfaces[0].windingCount, 3u);
      EXPECT_EQ(field.surfaces[0].outlineMask, 7u);
      // The word nozone in the description's node line must come back as 0x8FFF.
      EXPECT_EQ(field.bspNodes[0].back, 0x8FFF);
      EXPECT_FLOAT_EQ(field.planes[0].d, -2);
      // The colour is described in bytes and loaded as fractions, so alpha 128 is expected as 128
      // / 255.
      EXPECT_FLOAT_EQ(field.color.alpha, 128 / 255.0f);

      ASSERT_EQ(resource->specNodes.size(), 1u);
      EXPECT_STREQ(resource->specNodes[0]->name, "Spawn");
      // The vehicle section stands outside the level in the description, but its lists are loaded
      // into the first detail level and not into the resource.
      const Interior &level = *resource->detailLevels[0];
      EXPECT_EQ(level.vehicleConvexHulls.size(), 1u);
      EXPECT_EQ(level.vehiclePolyStrings.size(), 1u);
      EXPECT_EQ(level.vehicleWindingRuns.size(), 1u);
      EXPECT_FLOAT_EQ(level.vehiclePlanes[0].z, 1);
      ASSERT_EQ(resource->entities.size(), 1u);
      EXPECT_STREQ(resource->entities[0]->dataBlock, "LampData");
      EXPECT_STREQ(resource->entities[0]->properties[0].value, "lamp.dts");
   }
}

TEST(DifWriter, TextErrorsNameTheLine)
{
   difWriter::Dif dif;
   difWriter::Breakage breakage;
   std::string error;
   EXPECT_FALSE(difWriter::parseDifText("level 13\n  vertex 1 2\nend\n", &dif, &breakage, &error));
   EXPECT_NE(error.find("line 2"), std::string::npos) << error;
   // Here the number of values is right but one is not a number; the message must quote the
   // offending word.
   EXPECT_FALSE(difWriter::parseDifText("level 13\n  vertex 1 2 x\nend\n", &dif, &breakage, &error));
   EXPECT_NE(error.find("\"x\" is not a number"), std::string::npos) << error;
   // The text stops inside a section. The parser has to report the absent end instead of accepting
   // what it has read so far.
   EXPECT_FALSE(difWriter::parseDifText("level 13\n", &dif, &breakage, &error));
   EXPECT_NE(error.find("no \"end\""), std::string::npos) << error;
   // A section word the parser does not know is refused too; only the refusal is checked, not its
   // wording.
   EXPECT_FALSE(difWriter::parseDifText("castle 3\n", &dif, &breakage, &error));
}
