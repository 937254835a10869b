// Texture units of a detail level: the modes setupTexturing hands out for
// the cards a binding can report, and the in-unit and second-pass forms of
// fog, detail maps and second maps reading back alike; skins; the override
// texture of a billboard level.
#include "shapeRenderTestSupport.h"

#include "sim/netStringTable.h"
#include "testing/printCapture.h"
#include "ts/tsMesh.h"

using namespace shapeRender;

namespace
{
   // A quad whose material 0 has the detail map 1 and the second map 2.
   shapeWriter::Shape mappedShape(const std::string &base, const std::string &detail, const std::string &second)
   {
      ShapeBuilder b;
      b.object("quad", {quad(0.5f, 0.0f, 0)});
      b.detail("detail64", 0, 64.0f);
      shapeWriter::Material m = material(base, 3, 0);
      m.detailMap = 1;
      m.secondMap = 2;
      // The map numbers set above are positions in this list, so the order has to stay base,
      // detail, second.
      b.shape.materials = {m, material(detail, 3, 1), material(second, 3, 2)};
      return b.shape;
   }
}

class ShapeTexturingTest : public ShapeRenderTest
{
protected:
   // Overwrites what the program recorded about the card, not the card itself. setupTexturing
   // decides from these values, so a test can draw once with units and again with one unit to
   // force the separate passes.
   void setCard(bool multitexture, bool combine, S32 units)
   {
      gGLState.ARBMultitexture = multitexture;
      gGLState.EXTTextureEnvCombine = combine;
      gGLState.maxTextureUnits = units;
   }
};

TEST_F(ShapeTexturingTest, UnitsAreHandedOutByWhatTheCardHas)
{
   colourTexture("shapes/map/base.png", ColorI(255, 255, 255, 255));
   colourTexture("shapes/map/detail.png", ColorI(128, 128, 128, 255));
   colourTexture("shapes/map/second.png", ColorI(0, 255, 0, 255));
   colourTexture("shapes/map/env.png", ColorI(0, 0, 255, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/map/map.dts", mappedShape("base.png", "detail.png", "second.png")));
   // Level 0 must count as having both maps, or the modes below would not be asked for at all.
   ASSERT_EQ(shape->getMaxDetailMapDetail(), 0);
   ASSERT_EQ(shape->getMaxSecondMapDetail(), 0);
   shape->setEnvironmentMap(TextureRef("shapes/map/env.png"));
   // The environment map, the fog, the detail map and the second map are all wanted at once, so
   // they compete for the units and the table shows who gets one first.
   shape->setEnvironmentMapOn(true, 0.5f);
   const ColorF grey(0.5f, 0.5f, 0.5f, 1.0f);
   TSShapeInstance::prepareFogTexture(0.5f, &grey);

   // Expected modes and units for one card; a unit of -1 means the mode has none to compare. Units
   // go to the environment map, the detail map, the fog and the second map in that order. With 4
   // units the base takes 0 and the first three take 1, 2 and 3, so the second map falls back to a
   // pass. In the last row the detail map takes unit 0 and the base texture moves to 1.
   struct Case
   {
      bool multitexture, combine;
      S32 units;
      F32 intra;
      bool envPass;
      S32 env, envUnit, detail, detailUnit, fog, fogUnit, second, secondUnit, base;
   } cases[] = {
      // No multi-texturing: every extra map in a pass of its own.
      {false, false, 1, 1.0f, false, 0, -1, 7, -1, 11, -1, 15, -1, 0},
      // Units without combining: the same, the environment map a pass when allowed.
      {true, false, 4, 1.0f, false, 0, -1, 7, -1, 11, -1, 15, -1, 0},
      {true, false, 4, 1.0f, true, 3, -1, 7, -1, 11, -1, 15, -1, 0},
      // One unit: no room beyond the base texture.
      {true, true, 1, 1.0f, false, 0, -1, 7, -1, 11, -1, 15, -1, 0},
      {true, true, 2, 1.0f, false, 1, 1, 7, -1, 11, -1, 15, -1, 0},
      {true, true, 4, 1.0f, false, 1, 1, 5, 2, 9, 3, 15, -1, 0},
      {true, true, 8, 1.0f, false, 1, 1, 5, 2, 9, 3, 14, 4, 0},
      // A faded detail map goes before the base texture, which moves up.
      {true, true, 8, 0.3f, false, 1, 2, 6, 0, 9, 4, 14, 5, 1},
   };
   for (const Case &c : cases)
   {
      // Has to come before setupTexturing, which reads the card's values when it is called.
      setCard(c.multitexture, c.combine, c.units);
      // Matters when the map gets no unit: without permission its mode is 0 and it is not drawn,
      // with permission it becomes the pass, mode 3.
      shape->setAllowEnvironmentMapPass(c.envPass);
      shape->setupTexturing(0, c.intra);
      const ShapeRenderState &rs = gShapeRenderState;
      const std::string what = std::to_string(c.units) + " units" + (c.combine ? " combine" : "") +
                               (c.multitexture ? "" : " no multitexture") + " intra " + std::to_string(c.intra);
      EXPECT_EQ(rs.envMapMode, c.env) << what;
      EXPECT_EQ(rs.detailMapMode, c.detail) << what;
      EXPECT_EQ(rs.fogMode, c.fog) << what;
      EXPECT_EQ(rs.secondMapMode, c.second) << what;
      EXPECT_EQ(rs.baseUnit, c.base) << what;
      // Units of the modes drawn in a unit (-1: the mode has none).
      const S32 units[4][2] = {{c.envUnit, rs.envMapUnit}, {c.detailUnit, rs.detailMapUnit},
                               {c.fogUnit, rs.fogUnit}, {c.secondUnit, rs.secondMapUnit}};
      for (const auto &unit : units)
      {
         // A mode drawn in a pass uses no unit, so whatever its unit field holds is not compared.
         if (unit[0] >= 0)
         {
            EXPECT_EQ(unit[1], unit[0]) << what;
         }
      }
      // The strength of 0.5 set on the instance counts only while the map is drawn. With mode 0
      // the alpha must be back at 1, even though the map is still switched on.
      EXPECT_FLOAT_EQ(rs.envMapAlpha, c.env == 0 ? 1.0f : 0.5f) << what;
   }
}

TEST_F(ShapeTexturingTest, FogInItsUnitAndInItsPassReadBackAlike)
{
   colourTexture("shapes/fog/red.png", ColorI(255, 0, 0, 255));
   ShapeBuilder b;
   b.object("quad", {quad(0.5f, 0.0f, 0)});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("red.png", 3, 0)};
   TSShapeInstance *shape = instance(writeShape("shapes/fog/fog.dts", b.shape));
   const ColorF blue(0, 0, 1, 1);
   // Half blue fog over a red quad: each of the two channels ends near 255 x 0.5 = 127.5, which is
   // why 128 and 127 are expected below.
   TSShapeInstance::prepareFogTexture(0.5f, &blue);
   ASSERT_TRUE(TSShapeInstance::isFogOn());

   drawChecked(shape, "fog in a unit");
   EXPECT_EQ(gShapeRenderState.fogMode, 9);
   // Kept as the reference that the other two ways of drawing the same fog are compared with, so a
   // difference between them shows even within the tolerance for the ideal colour.
   const U32 inUnit = centre();
   expectNear(inUnit, 128, 0, 127, "half fogged");

   // The amount in the fog texture's alpha, the preference switched on
   // after the amount was set: the same fog.
   Con::setVariableBool("$pref::TS::fogTexture", true);
   // The arguments are the same as before, so the call must take up the changed preference and not
   // stop because the fog has not changed.
   TSShapeInstance::prepareFogTexture(0.5f, &blue);
   drawChecked(shape, "fog from the texture's alpha");
   EXPECT_TRUE(gShapeRenderState.useFogTexture);
   // The pixel is packed as 0xRRGGBB with nothing above red, so red needs a shift but no mask.
   // 0x80007F, for example, unpacks to 128, 0 and 127.
   expectNear(centre(), S32(inUnit >> 16), S32((inUnit >> 8) & 0xFF), S32(inUnit & 0xFF), "texture alpha");
   // The preference is a console variable shared by the whole program, so it is put back here.
   Con::setVariableBool("$pref::TS::fogTexture", false);

   // One unit is taken by the base texture, which leaves the fog no place but a pass of its own.
   setCard(true, true, 1);
   drawChecked(shape, "fog pass");
   EXPECT_EQ(gShapeRenderState.fogMode, 11);
   expectNear(centre(), S32(inUnit >> 16), S32((inUnit >> 8) & 0xFF), S32(inUnit & 0xFF), "pass like unit");
   // This corner lies outside the quad. A pass that covered the whole screen would leave the fog
   // colour here.
   EXPECT_EQ(at(10, 10), 0u) << "the pass draws only over the shape";
}

TEST_F(ShapeTexturingTest, DetailMapsInTheirUnitAndInTheirPassReadBackAlike)
{
   colourTexture("shapes/detail/base.png", ColorI(200, 100, 50, 255));
   // Chosen to give a different factor in each channel: 200 x 64 / 255 x 2 is about 100, 100 x 128
   // / 255 x 2 about 100, and 50 x 192 / 255 x 2 about 75. Swapped channels or a missing doubling
   // would show.
   colourTexture("shapes/detail/detail.png", ColorI(64, 128, 192, 255));
   colourTexture("shapes/detail/none.png", ColorI(255, 255, 255, 255));
   shapeWriter::Shape described = mappedShape("base.png", "detail.png", "none.png");
   // Material 0 no longer points to the third material, but that one is still in the list, so its
   // texture is supplied above.
   described.materials[0].secondMap = -1;
   TSShapeInstance *shape = instance(writeShape("shapes/detail/detail.dts", described));

   drawChecked(shape, "detail in a unit");
   EXPECT_EQ(gShapeRenderState.detailMapMode, 5);
   const U32 inUnit = centre();
   // Base x detail x 2.
   expectNear(inUnit, 100, 100, 75, "detailed", 3);

   setCard(true, true, 1);
   drawChecked(shape, "detail pass");
   EXPECT_EQ(gShapeRenderState.detailMapMode, 7);
   expectNear(centre(), S32(inUnit >> 16), S32((inUnit >> 8) & 0xFF), S32(inUnit & 0xFF), "pass like unit");
}

TEST_F(ShapeTexturingTest, ASecondMapWithoutASecondCoordinateSetUsesTheFirst)
{
   colourTexture("shapes/second/white.png", ColorI(255, 255, 255, 255));
   colourTexture("shapes/second/none.png", ColorI(255, 255, 255, 255));
   // Green on the left half of the texture, black on the right.
   putBitmap("shapes/second/half.png", 8, 8, [](U32 x, U32) { return x < 4 ? ColorI(0, 255, 0, 255) : ColorI(0, 0, 0, 255); });
   // The base is white, so that the colours read back are those of the second map alone.
   shapeWriter::Shape described = mappedShape("white.png", "none.png", "half.png");
   described.materials[0].detailMap = -1;
   TSShapeInstance *shape = instance(writeShape("shapes/second/second.dts", described));

   // Both samples lie 100 pixels from the centre column at 400, well away from the line between
   // green and black where filtering could blend the two.
   drawChecked(shape, "second map in a unit");
   EXPECT_EQ(gShapeRenderState.secondMapMode, 14);
   // The quad's set-1 coordinates run 0 to 1 from left to right.
   expectNear(at(400 - 100, 300), 0, 255, 0, "left");
   expectNear(at(400 + 100, 300), 0, 0, 0, "right");

   // The pass must choose the texture coordinates in the same way as the unit does, so the same
   // two points are read again.
   setCard(true, true, 1);
   drawChecked(shape, "second map pass");
   EXPECT_EQ(gShapeRenderState.secondMapMode, 15);
   expectNear(at(400 - 100, 300), 0, 255, 0, "pass left");
   expectNear(at(400 + 100, 300), 0, 0, 0, "pass right");
}

TEST_F(ShapeTexturingTest, SelfIlluminationUnderABeforeBaseDetailMapSwitchesThePrimaryColourUnit)
{
   colourTexture("shapes/lit/base.png", ColorI(255, 255, 255, 255));
   colourTexture("shapes/lit/detail.png", ColorI(128, 128, 128, 255));
   colourTexture("shapes/lit/none.png", ColorI(255, 255, 255, 255));
   shapeWriter::Shape described = mappedShape("base.png", "detail.png", "none.png");
   described.materials[0].secondMap = -1;
   described.materials[0].flags |= 0x20;   // self-illuminating
   TSShapeInstance *shape = instance(writeShape("shapes/lit/lit.dts", described));
   // From here to clearStatics the test takes the steps of a draw by hand, in order, so that it
   // can look at the texture units between setMaterial and endMaterials. An intra-detail value of
   // 0.3 fades the detail map, which puts it before the base.
   shape->setStatics(0, 0.3f, nullptr);
   shape->setupTexturing(0, 0.3f);
   // The rest depends on this layout: detail map in unit 0, base texture in unit 1 and the primary
   // colour in unit 2.
   ASSERT_EQ(gShapeRenderState.detailMapMode, 6);
   ASSERT_EQ(gShapeRenderState.baseUnit, 1);
   TSMesh::beginMaterials();
   TSMesh::setMaterial(0, shape->getMaterialList());
   GLint baseMode = 0, primaryMode = 0;
   // glGetTexEnviv answers for the active unit, so each unit is selected before it is asked.
   glActiveTextureARB(GL_TEXTURE0_ARB + 1);
   glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &baseMode);
   glActiveTextureARB(GL_TEXTURE0_ARB + 2);
   glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &primaryMode);
   // Unit 0 is made active again so that the calls that follow do not work on unit 2.
   glActiveTextureARB(GL_TEXTURE0_ARB);
   TSMesh::endMaterials();
   shape->clearStatics();
   EXPECT_EQ(baseMode, GLint(GL_COMBINE_EXT)) << "the base texture's unit keeps its combine";
   EXPECT_EQ(primaryMode, GLint(GL_MODULATE)) << "the primary-colour unit drops the lighting colour";
   // Also shows that the two queries above were valid; after a failed query the modes would still
   // hold their initial 0.
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShapeTexturingTest, ABillboardLevelKeepsNoOverrideTexture)
{
   colourTexture("shapes/board/red.png", ColorI(255, 0, 0, 255));
   colourTexture("shapes/board/over.png", ColorI(0, 255, 0, 255));
   ShapeBuilder b;
   b.object("quad", {quad(0.5f, 0.0f, 0)});
   b.detail("detail64", 0, 64.0f);
   b.detail("bb_detail", 0, 16.0f, -1);   // a billboard level
   b.shape.materials = {material("red.png", 3, 0)};
   TSShapeInstance *shape = instance(writeShape("shapes/board/board.dts", b.shape));
   TextureRef over("shapes/board/over.png");
   // The lines below reach through getEntry(), which needs a texture that was found.
   ASSERT_FALSE(over.isNull());
   // Taken while the local handle already holds its reference, so it is the count to return to
   // once the instance lets go.
   const S32 references = over.getEntry()->refCount;
   shape->setOverrideTexture(over);
   // The billboard level was added second, so it is detail 1.
   drawFrame([&] { shape->renderDetail(1, 1.0f); });
   EXPECT_TRUE(gShapeRenderState.overrideTexture.isNull());
   // The instance adds one reference when it is given the override. A second extra one would mean
   // that the global render state still held the texture after the frame.
   EXPECT_EQ(over.getEntry()->refCount, references + 1) << "only the instance's own reference is left";

   // The override shows on opaque materials of a mesh level.
   drawChecked(shape, "override");
   expectNear(centre(), 0, 255, 0, "override texture");
   shape->clearOverrideTexture();
   EXPECT_EQ(over.getEntry()->refCount, references);
}

// A shape with two objects: a body whose texture name has a part that a skin can replace, and a
// badge to its right whose name has none. Tests make several instances from the one shared handle.
class ShapeSkinTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      // Must exist before a test interns a skin name or applies a skin by its tag.
      NetStringTable::create();
      colourTexture("shapes/men/soldier_base.png", ColorI(255, 0, 0, 255));
      colourTexture("shapes/men/soldier_blue.png", ColorI(0, 0, 255, 255));
      colourTexture("shapes/men/plain.png", ColorI(0, 255, 0, 255));
      ShapeBuilder b;
      b.object("body", {quad(0.25f, 0.0f, 0)});
      // Moved right by 0.5, which the tests read back 150 pixels right of the centre. The body
      // stays at the centre, so the two do not overlap.
      shapeWriter::Mesh right = quad(0.25f, 0.0f, 1);
      for (shapeWriter::Point &p : right.verts)
         p.x += 0.5f;
      b.object("badge", {right});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("soldier_base.png", 3, 0), material("plain.png", 3, 1)};
      mShape = writeShape("shapes/men/soldier.dts", b.shape);
   }

   void TearDown() override
   {
      // Dropped before the base class tears down, so that this fixture holds no handle to the
      // shape past that point. The string table goes last, in the reverse of the order of set-up.
      mShape = ResourceHandle<TSShape>();
      ShapeRenderTest::TearDown();
      NetStringTable::destroy();
   }

   ResourceHandle<TSShape> mShape;
};

// What is searched for is "base" together with its dot, so "basement.png" does not match, and in
// "base.base.png" just the first match is replaced. The result is false when nothing matched, but
// the buffer still receives the full path with the name unchanged.
TEST(ShapeSkinName, TheFirstBaseDotIsReplacedBySkinAndDot)
{
   struct Case
   {
      const char *name, *skin, *result;
      bool substituted;
   } cases[] = {
      {"soldier_base.png", "blue", "shapes/men/soldier_blue.png", true},
      {"base.png", "red", "shapes/men/red.png", true},
      {"base.base.png", "x", "shapes/men/x.base.png", true},
      {"soldier.png", "blue", "shapes/men/soldier.png", false},
      {"basement.png", "blue", "shapes/men/basement.png", false},
   };
   for (const Case &c : cases)
   {
      char out[256];
      EXPECT_EQ(TSShapeInstance::substituteSkinName("shapes/men", c.name, c.skin, out, sizeof(out)), c.substituted)
         << c.name;
      EXPECT_STREQ(out, c.result) << c.name;
   }
}

TEST_F(ShapeSkinTest, ASkinSwapsItsInstancesBaseTexturesOnly)
{
   TSShapeInstance *skinned = instance(mShape);
   TSShapeInstance *other = instance(mShape);
   skinned->applySkin(NetStringTable::internGlobal("blue"));
   // Applying a skin must give the instance a material list of its own; changing a shared one
   // would reskin the other instance too.
   EXPECT_NE(skinned->getMaterialList(), other->getMaterialList());
   drawChecked(skinned, "blue skin");
   expectNear(at(400, 300), 0, 0, 255, "soldier_blue.png");
   expectNear(at(400 + 150, 300), 0, 255, 0, "a name without base. is reloaded unchanged");
   drawChecked(other, "other instance");
   expectNear(at(400, 300), 255, 0, 0, "the other instance keeps soldier_base.png");

   // Tag 0 is the base skin; a tag without a string changes nothing.
   skinned->applySkin(0);
   drawChecked(skinned, "base again");
   expectNear(at(400, 300), 255, 0, 0, "base");
   // The blue skin is put back first, so that leaving the skin alone can be told apart from
   // falling back to the red base texture.
   skinned->applySkin(NetStringTable::internGlobal("blue"));
   skinned->applySkin(4000);
   drawChecked(skinned, "unknown tag");
   expectNear(at(400, 300), 0, 0, 255, "unchanged by an unknown tag");
}

TEST_F(ShapeSkinTest, AMissingSkinTextureKeepsTheBaseTexture)
{
   TSShapeInstance *skinned = instance(mShape);
   // There is no soldier_green.png, so the substituted name leads nowhere and the red texture must
   // stay.
   skinned->reSkin("green");
   drawChecked(skinned, "missing skin");
   expectNear(at(400, 300), 255, 0, 0, "soldier_base.png kept");
}

TEST_F(ShapeSkinTest, ASkinNameThatIsNotAPlainNameIsRefused)
{
   // A texture the path would reach if the name steered it.
   colourTexture("shapes/men/soldier_../men/soldier_blue.png", ColorI(255, 255, 0, 255));
   TSShapeInstance *skinned = instance(mShape);
   // With the first name, soldier_base.png would become the yellow texture's path. Yellow and red
   // differ in green alone, 255 against 0, so the colour check would catch it. The other names
   // each contain a character that is not allowed or have none at all.
   for (const char *name : {"../men/soldier_blue", "a/b", "blue.png", "", "blue skin"})
   {
      // Made anew for each name, so a message printed for an earlier name cannot satisfy this
      // check.
      PrintCapture capture;
      skinned->reSkin(name);
      EXPECT_TRUE(capture.has("is not a plain name")) << name;
      drawChecked(skinned, name);
      expectNear(at(400, 300), 255, 0, 0, name);
   }
   skinned->reSkin("blue-2_x");   // letters, digits, '_' and '-' pass (no such file: base kept)
   drawChecked(skinned, "plain name");
   expectNear(at(400, 300), 255, 0, 0, "plain name without a file");
}

TEST_F(ShapeTexturingTest, AnEnvironmentMapInItsUnitAndInItsPassReadBackAlike)
{
   colourTexture("shapes/env/red.png", ColorI(255, 0, 0, 255));
   // The map without alpha, so that the pass keeps the material's alpha.
   GBitmap map(8, 8, false, GBitmap::RGB);
   for (U32 y = 0; y < 8; y++)
      for (U32 x = 0; x < 8; x++)
         map.setColor(x, y, ColorI(0, 0, 255, 255));
   put("shapes/env/sky.png", bitmapTest::writeBitmap([&](Stream &s) { return map.writePNG(s); }));
   ShapeBuilder b;
   b.object("quad", {quad(0.5f, 0.0f, 0)});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("red.png", 3, 0)};
   TSShapeInstance *shape = instance(writeShape("shapes/env/env.dts", b.shape));
   shape->setEnvironmentMap(TextureRef("shapes/env/sky.png"));
   shape->setEnvironmentMapOn(true, 0.5f);
   // On the card without combining set up below, the map would not be drawn at all without this.
   shape->setAllowEnvironmentMapPass(true);

   drawChecked(shape, "environment map in a unit");
   EXPECT_EQ(gShapeRenderState.envMapMode, 1);
   const U32 inUnit = centre();
   // Half of the red stays and half of the blue is added: 255 x 0.5 = 127.5 in each channel. The
   // tolerance of 3 leaves room for rounding in the blend.
   expectNear(inUnit, 128, 0, 127, "half reflected", 3);

   // There is a second unit, but without combining it cannot be used for the map, so this reaches
   // the pass even though a unit is free.
   setCard(true, false, 2);
   drawChecked(shape, "environment pass");
   EXPECT_EQ(gShapeRenderState.envMapMode, 3);
   expectNear(centre(), S32(inUnit >> 16), S32((inUnit >> 8) & 0xFF), S32(inUnit & 0xFF), "pass like unit", 3);
}

TEST_F(ShapeTexturingTest, OpaqueAndTranslucentOnlyDrawTheirPartsOfTheShape)
{
   colourTexture("shapes/parts/red.png", ColorI(255, 0, 0, 255));
   colourTexture("shapes/parts/glass.png", ColorI(0, 0, 255, 255));
   ShapeBuilder b;
   // The two quads are moved apart by 0.5 each way, so each can be read at its own centre, 150
   // pixels from the middle of the screen.
   shapeWriter::Mesh left = quad(0.25f, 0.0f, 0), right = quad(0.25f, 0.0f, 1);
   for (shapeWriter::Point &p : left.verts)
      p.x -= 0.5f;
   for (shapeWriter::Point &p : right.verts)
      p.x += 0.5f;
   b.object("solid", {left});
   b.object("glass", {right});
   b.detail("detail64", 0, 64.0f);
   // The extra 0x4 is what puts the second material among the translucent ones. Its texture has
   // full alpha, so it still reads back as pure blue and can be compared exactly.
   b.shape.materials = {material("red.png", 3, 0), material("glass.png", 3 | 0x4, 1)};
   TSShapeInstance *shape = instance(writeShape("shapes/parts/parts.dts", b.shape));
   // Both switches off draws both parts; with one of them on, the place of the part left out must
   // show the untouched black background.
   struct Case
   {
      bool opaqueOnly, translucentOnly;
      U32 left, right;
   } cases[] = {{false, false, 0xFF0000u, 0x0000FFu}, {true, false, 0xFF0000u, 0u}, {false, true, 0u, 0x0000FFu}};
   for (const Case &c : cases)
   {
      TSShapeInstance::renderOpaqueOnly = c.opaqueOnly;
      TSShapeInstance::renderTranslucentOnly = c.translucentOnly;
      drawChecked(shape, "parts");
      EXPECT_EQ(at(400 - 150, 300), c.left) << c.opaqueOnly << c.translucentOnly;
      EXPECT_EQ(at(400 + 150, 300), c.right) << c.opaqueOnly << c.translucentOnly;
   }
   // The switches are static and act on all instances, so they are cleared for whatever is drawn
   // next.
   TSShapeInstance::renderOpaqueOnly = TSShapeInstance::renderTranslucentOnly = false;
}
