// Foliage and the spinning quad as they are seen, on a private X server: the
// client's scene drawn from a camera at the origin looking along +y, over a
// black background. A white billboard 55 units away with ViewDistance 50 and
// FadeInRegion 10 reads half white and at 61 units is gone; with GroundAlpha
// 0.3 a near billboard fades from white at its top edge to 0.3 at its
// bottom; the quad turns a quarter turn a second of virtual time; while the
// editor is active both replicators show their placement rings unless
// ShowPlacementArea is off.
#include "gui/guiRenderTestSupport.h"

#include "core/bitStream.h"
#include "game/fx/fxFoliageReplicator.h"
#include "game/fx/fxRenderObject.h"
#include "game/fx/fxShapeReplicator.h"
#include "game/gameConnection.h"
#include "gameTestObjects.h"
#include "placementGround.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"

#include <memory>
#include <vector>

namespace
{
   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }

   class FoliageGhost : public fxFoliageReplicator
   {
   public:
      FoliageGhost() { mNetFlags |= IsGhost; }
   };

   class QuadGhost : public fxRenderObject
   {
   public:
      QuadGhost() { mNetFlags |= IsGhost; }
   };

   class ShapeGhost : public fxShapeReplicator
   {
   public:
      ShapeGhost() { mNetFlags |= IsGhost; }
   };

   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   /// The quad as a server would send it.
   class QuadSource : public fxRenderObject
   {
   public:
      QuadSource(const char *texture, F32 size, const Point3F &position)
      {
         mTextureName = StringTable->insert(texture);
         mQuadSize = size;
         MatrixF place;
         place.setPosition(position);
         mObjToWorld = place;
      }
   };
}

class FxReplicatorViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      gClientSceneGraph->setVisibleDistance(500.0f);
      editorActive = false;
      putPlain("game/grass.png", ColorI(255, 255, 255, 255));
      putPlain("game/logo.png", ColorI(255, 0, 0, 255));
      GameConnection *connection = makeConnection();
      mViewer = new RecordingObject;
      mViewer->makeGhost();
      Sim::getRootGroup()->addObject(mViewer);
      connection->setControlObject(mViewer);
      NetConnection::setServerConnection(connection);
   }

   void TearDown() override
   {
      grounds.clear();
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   static void putPlain(const std::string &path, const ColorI &colour)
   {
      std::unique_ptr<GBitmap> bitmap(new GBitmap(16, 16, false, GBitmap::RGBA));
      for (U32 y = 0; y < 16; y++)
         for (U32 x = 0; x < 16; x++)
            bitmap->setColor(x, y, colour);
      put(path, bitmapTest::writeBitmap([&](Stream &s) { return bitmap->writePNG(s); }));
   }

   /// One white billboard 4 units tall standing at z -2 on a patch of
   /// ground around (0, distance), placed by a ring of that radius.
   FoliageGhost *billboardAt(S32 distance, F32 groundAlpha = 1.0f)
   {
      grounds.emplace_back(new PlacementGround(true, 0x4, -2, 0, -1, F32(distance) - 1, 1, F32(distance) + 1));
      FoliageGhost *grass = new FoliageGhost;
      fxFoliageReplicator::Fields &f = grass->fields();
      f.foliageFile = StringTable->insert("game/grass.png");
      f.seed = 7;
      f.foliageCount = 1;
      f.foliageRetries = 20000;
      f.innerRadiusX = f.innerRadiusY = f.outerRadiusX = f.outerRadiusY = distance;
      f.cullResolution = 8;
      f.fixSizeToMax = true;
      f.maxHeight = 4;
      f.groundAlpha = groundAlpha;
      // Send the fields as a server would: the fades' reciprocals follow.
      fxFoliageReplicator source;
      source.fields() = f;
      NetConnection connection;
      std::vector<U8> buffer(1024);
      BitStream out(buffer.data(), S32(buffer.size()));
      source.packUpdate(&connection, fxFoliageReplicator::FoliageMask, &out);
      BitStream in(buffer.data(), S32(buffer.size()));
      grass->unpackUpdate(&connection, &in);
      EXPECT_TRUE(grass->registerObject());
      Sim::getRootGroup()->addObject(grass);
      grass->startClientReplication();
      EXPECT_EQ(grass->getItems().size(), 1u);
      return grass;
   }

   /// The scene from the origin along +y, ms of virtual time after the last.
   void sceneAfter(U32 ms)
   {
      Platform::advanceTime(ms);
      frame([&] {
         glClear(GL_DEPTH_BUFFER_BIT);
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 500.0);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         gClientSceneGraph->renderScene();
      });
   }

   RecordingObject *mViewer = nullptr;
   std::vector<std::unique_ptr<PlacementGround>> grounds;
};

TEST_F(FxReplicatorViewTest, ABillboardFiftyFiveUnitsAwayReadsHalfItsColourAndAtSixtyOneIsGone)
{
   FoliageGhost *near = billboardAt(55);
   const F32 x = near->getItems()[0].transform.getPosition().x;
   sceneAfter(16);
   // 55.04 units from the eye: alpha 1 - 5.04 / 10.
   const S32 column = mWidth / 2 + S32(x / 55.0f * F32(mWidth / 2));
   EXPECT_NEAR(green(at(column, mHeight / 2)), 128, 4);
   near->deleteObject();
   grounds.clear();

   billboardAt(61);
   sceneAfter(16);
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0u);
}

TEST_F(FxReplicatorViewTest, GroundAlphaSoftensTheBottomEdgeOnly)
{
   FoliageGhost *grass = billboardAt(10, 0.3f);
   const F32 x = grass->getItems()[0].transform.getPosition().x;
   sceneAfter(16);
   // At 10 units the billboard's top (z 2) lies on row 220 and its bottom
   // (z -2) on row 380.
   const S32 column = mWidth / 2 + S32(x / 10.0f * F32(mWidth / 2));
   EXPECT_NEAR(green(at(column, 224)), 255 - 7, 5);
   EXPECT_NEAR(green(at(column, 376)), 77 + 7, 5);
   EXPECT_NEAR(green(at(column, 300)), 166, 5);
}

TEST_F(FxReplicatorViewTest, TheQuadTurnsAQuarterTurnASecondOfVirtualTime)
{
   QuadSource source("game/logo.png", 4, Point3F(0, 10, 0));
   QuadGhost *logo = new QuadGhost;
   NetConnection connection;
   std::vector<U8> buffer(512);
   BitStream out(buffer.data(), S32(buffer.size()));
   source.packUpdate(&connection, fxRenderObject::UpdateMask, &out);
   BitStream in(buffer.data(), S32(buffer.size()));
   logo->unpackUpdate(&connection, &in);
   ASSERT_FALSE(logo->getTexture().isNull());
   ASSERT_TRUE(logo->registerObject());
   Sim::getRootGroup()->addObject(logo);

   // Face on: 4 units wide at 10 units spans 80 pixels each side of centre.
   // The server's own object, with the texture on disk, loads none.
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->insertObject(gServerSceneRoot);
   QuadSource *onServer = new QuadSource("game/logo.png", 4, Point3F(0, 10, 0));
   ASSERT_TRUE(onServer->registerObject());
   EXPECT_TRUE(onServer->getTexture().isNull());
   onServer->deleteObject();
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   gServerSceneRoot = nullptr;
   delete gServerSceneGraph;
   gServerSceneGraph = nullptr;

   // It starts turning when it is added.
   sceneAfter(0);
   EXPECT_EQ(logo->getAngle(), 0.0f);
   EXPECT_NEAR(red(at(mWidth / 2 + 40, mHeight / 2)), 255, 3);
   // A second later it stands edge on.
   sceneAfter(1000);
   EXPECT_NEAR(logo->getAngle(), 90.0f, 0.01f);
   EXPECT_EQ(red(at(mWidth / 2 + 40, mHeight / 2)), 0);
   sceneAfter(1000);
   EXPECT_NEAR(logo->getAngle(), 180.0f, 0.01f);
   EXPECT_NEAR(red(at(mWidth / 2 + 40, mHeight / 2)), 255, 3);
}

TEST_F(FxReplicatorViewTest, ThePlacementRingsShowWhileEditingUnlessShowPlacementAreaIsOff)
{
   // Rings of radius 10 about (0, 30): the view's centre looks through the
   // near and far walls.
   MatrixF place;
   place.setPosition(Point3F(0, 30, 0));
   for (bool shown : {true, false})
      for (int kind = 0; kind < 2; kind++)
      {
         editorActive = false;
         SceneObject *replicator = nullptr;
         if (kind == 0)
         {
            ShapeGhost *rocks = new ShapeGhost;
            rocks->fields().outerRadiusX = rocks->fields().outerRadiusY = 10;
            rocks->fields().showPlacementArea = shown;
            replicator = rocks;
         }
         else
         {
            grounds.emplace_back(new PlacementGround(true, 0x4, -2));
            FoliageGhost *grass = new FoliageGhost;
            grass->fields().foliageFile = StringTable->insert("game/grass.png");
            grass->fields().outerRadiusX = grass->fields().outerRadiusY = 10;
            grass->fields().cullResolution = 8;
            grass->fields().showPlacementArea = shown;
            grass->fields().hideFoliage = true;
            replicator = grass;
         }
         replicator->setTransform(place);
         ASSERT_TRUE(replicator->registerObject());
         Sim::getRootGroup()->addObject(replicator);
         if (kind == 1)
            static_cast<FoliageGhost *>(replicator)->startClientReplication();
         sceneAfter(16);
         EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0u) << "not editing: kind " << kind;
         editorActive = true;
         replicator->onEditorEnable();
         sceneAfter(16);
         const U32 centre = at(mWidth / 2, mHeight / 2);
         if (shown)
         {
            EXPECT_GT(blue(centre), 20) << "kind " << kind;
            EXPECT_GT(blue(centre), red(centre)) << "kind " << kind;
            EXPECT_EQ(green(centre), 0) << "kind " << kind;
         }
         else
         {
            EXPECT_EQ(centre, 0u) << "kind " << kind;
         }
         editorActive = false;
         replicator->deleteObject();
         grounds.clear();
      }
}
