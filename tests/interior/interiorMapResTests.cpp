/*
 * Parses map text held in memory and checks the resource that results. Small helpers put the text
 * together: a box in either texture form, wrapped in an entity, goes through parseMap. The tests
 * then look at entities, brush types and ids, texture planes and materials. The remaining ones
 * feed in zero scales, patches, collinear points, an unsupported brush form and text that breaks
 * off, and expect a usable map plus a printed error where one is due.
 */
#include "interiorTestSupport.h"

#include "collision/convexBrush.h"
#include "interior/interiorMapRes.h"

using namespace interiorTest;

namespace
{
   std::unique_ptr<InteriorMapResource> parseMap(const std::string &text)
   {
      // The shared start-up has to run before anything is parsed. The byte copy stays alive until
      // the parse is over, and the caller owns the returned map.
      start();
      std::vector<uint8_t> bytes(text.begin(), text.end());
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return std::unique_ptr<InteriorMapResource>(
         static_cast<InteriorMapResource *>(constructInteriorMapResource(stream)));
   }

   // A 2 x 2 x 2 box around the origin, one face a line, in the classic form.
   std::string classicBox(const std::string &texture = "stone", const std::string &tail = "0 0 0 1 1")
   {
      // The order of the three points decides which way a face looks: the outward normal is (p3 -
      // p1) x (p2 - p1). For the first line that is (2, 0, 0) x (0, 2, 0), which points along +z,
      // so the top face comes first. Swapping two points would turn the face inward.
      return "{\n"
             "( -1 -1 1 ) ( -1 1 1 ) ( 1 -1 1 ) " + texture + " " + tail + "\n"
             "( -1 -1 -1 ) ( 1 -1 -1 ) ( -1 1 -1 ) " + texture + " " + tail + "\n"
             "( 1 -1 -1 ) ( 1 -1 1 ) ( 1 1 -1 ) " + texture + " " + tail + "\n"
             "( -1 -1 -1 ) ( -1 1 -1 ) ( -1 -1 1 ) " + texture + " " + tail + "\n"
             "( -1 1 -1 ) ( 1 1 -1 ) ( -1 1 1 ) " + texture + " " + tail + "\n"
             "( -1 -1 -1 ) ( -1 -1 1 ) ( 1 -1 -1 ) " + texture + " " + tail + "\n"
             "}\n";
   }

   // The same box in the axis form.
   std::string axisBox()
   {
      // Only the tail differs from the classic form: two bracketed axes, each with its offset,
      // then the rotation and the two scales.
      std::string box = classicBox("brick", "[ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1");
      return box;
   }

   std::string entity(const std::string &classname, const std::string &body, const std::string &extra = "")
   {
      // The extra lines sit between the classname and the brushes, and each must bring its own
      // newline.
      return "{\n\"classname\" \"" + classname + "\"\n" + extra + body + "}\n";
   }

   // The face of the brush whose plane normal is nearest the direction.
   U32 faceFacing(const ConvexBrush &brush, const Point3F &direction)
   {
      U32 best = 0;
      // A dot product of unit vectors is at least -1, so face 0 always replaces this start value.
      // On a tie the earlier face stays, and a brush without planes gives 0.
      F32 bestDot = -2;
      for (U32 i = 0; i < brush.faces.planes.size(); i++)
      {
         const F32 dot = mathDot(brush.faces.planes[i].getNormal(), direction);
         if (dot > bestDot)
         {
            bestDot = dot;
            best = i;
         }
      }
      return best;
   }
}

TEST(InteriorMapFile, NoWorldspawnGetsTheDefaultOne)
{
   // The file holds only a detail entity, so the worldspawn and its values have to come from the
   // parser itself. The brush is still kept, with ids starting at 0.
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("detail", classicBox()));
   ASSERT_TRUE(map);
   ASSERT_NE(map->worldspawn, nullptr);
   EXPECT_STREQ(map->worldspawn->getValue("min_pixels"), "250");
   EXPECT_STREQ(map->worldspawn->getValue("GEOMETRY_SCALE"), "1.0");
   EXPECT_STREQ(map->worldspawn->getValue("mapversion"), "220");
   EXPECT_FLOAT_EQ(map->geometryScale, 1.0f);
   ASSERT_EQ(map->brushes.size(), 1u);
   EXPECT_EQ(map->brushes[0]->type, InteriorMapResource::DetailBrush);
   EXPECT_EQ(map->brushes[0]->status, ConvexBrush::Good);
   EXPECT_EQ(map->brushes[0]->id, 0);
}

TEST(InteriorMapFile, WorldspawnSetsTheGeometryScale)
{
   std::unique_ptr<InteriorMapResource> map =
      parseMap(entity("worldspawn", classicBox(), "\"geometry_scale\" \"2\"\n"));
   ASSERT_TRUE(map);
   EXPECT_FLOAT_EQ(map->geometryScale, 2.0f);
   // One entity only: a worldspawn in the file keeps the default from being added.
   EXPECT_EQ(map->entities.size(), 1u);
   EXPECT_EQ(map->brushes[0]->type, InteriorMapResource::StructuralBrush);
   EXPECT_EQ(map->brushes[0]->owner, map->worldspawn);
}

TEST(InteriorMapFile, ClassicFaceOnTheUpPlaneGetsTheTableAxes)
{
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("worldspawn", classicBox()));
   ASSERT_TRUE(map);
   EXPECT_EQ(map->brushFormat, InteriorMapResource::ClassicFormat);
   const ConvexBrush &brush = *map->brushes[0];
   ASSERT_EQ(brush.status, ConvexBrush::Good);
   // The face is found by its direction, so the check does not depend on the order in which the
   // brush stores its faces.
   const U32 top = faceFacing(brush, Point3F(0, 0, 1));
   const ConvexBrush::FaceTexture &texture = brush.faceTextures[top];
   // An upward face maps S along +x and T along -y. With no shift or rotation and scales of 1, the
   // axes come through unchanged.
   const F32 s[4] = {1, 0, 0, 0}, t[4] = {0, -1, 0, 0};
   for (U32 i = 0; i < 4; i++)
   {
      EXPECT_FLOAT_EQ(texture.planeS[i], s[i]) << i;
      EXPECT_FLOAT_EQ(texture.planeT[i], t[i]) << i;
   }
   // Six faces name the same texture, but the list holds it once.
   EXPECT_EQ(map->materials.size(), 1u);
   EXPECT_STREQ(map->materials[0], "stone");
}

TEST(InteriorMapFile, EachFaceReadsItsOwnTextureForm)
{
   // An axis-form brush first, then a classic-form one: both read right.
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("worldspawn", axisBox() + classicBox()));
   ASSERT_TRUE(map);
   // The format still reads as the axis form after the classic brush, so it cannot be used to tell
   // how a particular brush was written.
   EXPECT_EQ(map->brushFormat, InteriorMapResource::AxisFormat);
   ASSERT_EQ(map->brushes.size(), 2u);
   for (const ConvexBrush *brush : map->brushes)
      EXPECT_EQ(brush->status, ConvexBrush::Good);
   const ConvexBrush &classic = *map->brushes[1];
   const ConvexBrush::FaceTexture &top = classic.faceTextures[faceFacing(classic, Point3F(0, 0, 1))];
   // The axis-form brush gives T a y of +1 and the classic table gives -1, so this value proves
   // the second brush was read in its own form.
   EXPECT_FLOAT_EQ(top.planeT[1], -1.0f);
   // Materials are numbered by first use, and the lookup ignores case.
   EXPECT_EQ(map->findMaterial("BRICK"), 0);
   EXPECT_EQ(map->findMaterial("stone"), 1);
}

TEST(InteriorMapFile, AxisFormDividesByTheScales)
{
   std::unique_ptr<InteriorMapResource> map =
      parseMap(entity("worldspawn", classicBox("brick", "[ 1 0 0 8 ] [ 0 1 0 4 ] 0 2 0.5")));
   ASSERT_TRUE(map);
   const ConvexBrush::FaceTexture &face = map->brushes[0]->faceTextures[0];
   EXPECT_FLOAT_EQ(face.planeS[0], 0.5f);
   EXPECT_FLOAT_EQ(face.planeS[3], 8.0f);
   EXPECT_FLOAT_EQ(face.planeT[1], 2.0f);
   EXPECT_FLOAT_EQ(face.scaleS, 2.0f);
}

TEST(InteriorMapFile, ZeroScalesAreUsedAsOneWithAnError)
{
   PrintCapture capture;
   std::unique_ptr<InteriorMapResource> map =
      parseMap(entity("worldspawn", classicBox("stone", "0 0 0 0 1"), "\"geometry_scale\" \"0\"\n"));
   ASSERT_TRUE(map);
   EXPECT_FLOAT_EQ(map->geometryScale, 1.0f);
   EXPECT_TRUE(capture.hasError("geometry_scale of 0 at line"));
   EXPECT_TRUE(capture.hasError("A texture scale of 0 at line")) << "the line is named";
   const ConvexBrush::FaceTexture &face = map->brushes[0]->faceTextures[0];
   // Dividing by the zero scale would leave an infinity or a NaN here.
   EXPECT_TRUE(std::isfinite(face.planeS[0]));
   EXPECT_FLOAT_EQ(face.scaleS, 1.0f);
}

TEST(InteriorMapFile, PatchesAreSkipped)
{
   // The patch nests braces and brackets of its own. One good brush after it shows that the parser
   // skipped exactly to the patch's end.
   const std::string patch = "{\npatchDef2\n{\nstone\n( 3 3 0 0 0 )\n(\n( ( 0 0 0 0 0 ) )\n)\n}\n}\n";
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("worldspawn", patch + classicBox()));
   ASSERT_TRUE(map);
   ASSERT_EQ(map->brushes.size(), 1u);
   EXPECT_EQ(map->brushes[0]->status, ConvexBrush::Good);
}

TEST(InteriorMapFile, BrushesOfOtherEntitiesAreNotKept)
{
   PrintCapture capture;
   std::unique_ptr<InteriorMapResource> map =
      parseMap(entity("worldspawn", classicBox()) + entity("light", classicBox(), "\"light\" \"300\"\n") +
               entity("portal", classicBox()) + entity("trigger", classicBox()));
   ASSERT_TRUE(map);
   EXPECT_TRUE(capture.hasError("InteriorMapResource::parseEntity() unknown entity light with brushes"));
   ASSERT_EQ(map->brushes.size(), 3u);
   EXPECT_EQ(map->brushes[1]->type, InteriorMapResource::PortalBrush);
   EXPECT_EQ(map->brushes[2]->type, InteriorMapResource::TriggerBrush);
   // Ids count the brushes kept, not those in the file: the trigger is the fourth brush written
   // but gets id 2, since the light's brush was dropped.
   EXPECT_EQ(map->brushes[2]->id, 2);
   // The light entity loses its brush but stays in the list with its values.
   ASSERT_EQ(map->entities.size(), 4u);
   EXPECT_STREQ(map->entities[1]->getValue("light"), "300");
}

TEST(InteriorMapFile, CollinearPointsGiveStatus5)
{
   std::string box = classicBox();
   // The 33 characters replaced are the three points of the top face. The new ones lie on one
   // line, so their cross product is zero and no plane can be made.
   box.replace(box.find("( -1 -1 1 ) ( -1 1 1 ) ( 1 -1 1 )"), 33, "( 0 0 1 ) ( 1 0 1 ) ( 2 0 1 )");
   PrintCapture capture;
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("worldspawn", box));
   ASSERT_TRUE(map);
   // The brush stays in the list with a bad status, so code that walks the brushes has to check
   // the status first.
   EXPECT_EQ(map->brushes[0]->status, ConvexBrush::BadPlanePoints);
   EXPECT_TRUE(capture.hasError("exported improperly with badly formed plane points"));
}

TEST(InteriorMapFile, TheNewerBrushFormatIsRefused)
{
   // The brushDef keyword and the texture matrix in front of the material name mark this form.
   const std::string newer = "{\nbrushDef\n{\n( 0 0 1 ) ( 1 0 1 ) ( 0 1 1 ) ( ( 1 0 0 ) ( 0 1 0 ) ) stone 0 0 0\n}\n}\n";
   PrintCapture capture;
   std::unique_ptr<InteriorMapResource> map = parseMap(entity("worldspawn", newer) + entity("detail", classicBox()));
   ASSERT_TRUE(map);
   EXPECT_EQ(map->brushFormat, InteriorMapResource::Quake3Format);
   EXPECT_TRUE(capture.hasError("The latest Quake 3 format is incompatible"));
   EXPECT_EQ(map->entities.size(), 2u); // the worldspawn it stopped in, and the default one
}

TEST(InteriorMapFile, DamagedTextKeepsWhatWasParsed)
{
   // The texts break off at different depths: before any key, after a key without a value, inside
   // a point list, inside a patch, or with stray closing braces. Each must still give a map with a
   // worldspawn, the default one if none was read.
   for (const char *text : {"", "{", "{ \"classname\"", "{ { ( 1 2", "} } {", "{ \"classname\" \"worldspawn\" { ( ( (",
                            "{ { patchDef2 {"})
   {
      PrintCapture capture;
      std::unique_ptr<InteriorMapResource> map = parseMap(text);
      ASSERT_TRUE(map) << text;
      EXPECT_NE(map->worldspawn, nullptr) << text;
   }
}
