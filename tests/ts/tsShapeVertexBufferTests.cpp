// The shape's vertex buffer (through the stand-in over buffer objects) reads
// back like the vertex arrays: one buffer per shape shared by its instances,
// refused or unavailable buffers drawing through the objects, zombify
// freeing it, and the detail-merge refill morphing and restoring vertices.
#include "shapeRenderTestSupport.h"
#include "vertexBufferStandIn.h"

#include "ts/tsMesh.h"

using namespace shapeRender;

namespace
{
   // An opaque quad and a translucent one in front of it, two levels; the
   // second level shares the first's vertices and merges its lower right
   // corner toward the lower left.
   shapeWriter::Shape bufferShape()
   {
      ShapeBuilder b;
      shapeWriter::Mesh merged = quad(0.5f, 0.0f, 0);
      merged.parent = 0;
      // This level is a child of mesh 0, and its one merge index sends a vertex toward vertex 0 as
      // the level's intra value falls: 1.0 leaves it in place, 0.5 moves it half way and 0.0
      // merges it fully.
      merged.mergeIndices = {0};
      b.object("solid", {quad(0.5f, 0.0f, 0), merged});
      b.object("glass", {quad(0.25f, 0.5f, 1), quad(0.25f, 0.5f, 1)});
      b.detail("detail64", 0, 64.0f);
      b.detail("detail32", 1, 32.0f);
      b.shape.materials = {material("red.png", 3, 0), material("glass.png", 3 | 0x4, 1)};
      return b.shape;
   }
}

class ShapeVertexBufferTest : public ShapeRenderTest
{
protected:
   void SetUp() override
   {
      ShapeRenderTest::SetUp();
      colourTexture("shapes/vb/red.png", ColorI(220, 30, 20, 255));
      colourTexture("shapes/vb/glass.png", ColorI(20, 40, 240, 128));
      mShape = writeShape("shapes/vb/vb.dts", bufferShape());
   }

   void TearDown() override
   {
      vertexBufferStandIn::uninstall();
      mShape = ResourceHandle<TSShape>();
      ShapeRenderTest::TearDown();
   }

   // Every 10th pixel of the frame.
   std::vector<U32> sample() const
   {
      std::vector<U32> pixels;
      for (S32 y = 0; y < mHeight; y += 10)
         for (S32 x = 0; x < mWidth; x += 10)
            pixels.push_back(at(x, y));
      return pixels;
   }

   // Counts the sampled pixels that do not match. A channel may be off by 2 to allow for rounding,
   // so red 220 against 222 passes and 220 against 223 counts.
   static size_t differing(const std::vector<U32> &a, const std::vector<U32> &b)
   {
      size_t count = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); i++)
      {
         const S32 dr = S32(a[i] >> 16) - S32(b[i] >> 16);
         const S32 dg = S32((a[i] >> 8) & 0xFF) - S32((b[i] >> 8) & 0xFF);
         const S32 db = S32(a[i] & 0xFF) - S32(b[i] & 0xFF);
         // The comparison adds one at most, so a pixel off in all three channels still counts
         // once.
         count += std::abs(dr) > 2 || std::abs(dg) > 2 || std::abs(db) > 2;
      }
      // Samples without a partner count as different, so an empty sample cannot pass for a match.
      return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
   }

   std::vector<U32> drawnWith(TSShapeInstance *shape, const char *what)
   {
      drawChecked(shape, what);
      return sample();
   }

   ResourceHandle<TSShape> mShape;
};

TEST_F(ShapeVertexBufferTest, TheBufferReadsBackLikeTheArraysAndIsSharedByInstances)
{
   TSShapeInstance *shape = instance(mShape);
   const std::vector<U32> arrays = drawnWith(shape, "arrays");
   // This point lies on the solid quad but outside the smaller glass one, so it shows the red
   // texture's colour unblended.
   expectNear(at(400 + 120, 300 + 120), 220, 30, 20, "the solid quad");

   ASSERT_TRUE(vertexBufferStandIn::install());
   EXPECT_EQ(differing(drawnWith(shape, "buffer"), arrays), 0u);
   // A reference, not a copy: the counts checked after the second instance has drawn are the
   // current ones.
   const vertexBufferStandIn::State &standIn = vertexBufferStandIn::state();
   EXPECT_EQ(standIn.allocations, 1);
   EXPECT_GE(standIn.sets, 2) << "both objects drew from the buffer";
   EXPECT_GE(mShape->vertexBufferHandle, 0);

   TSShapeInstance *second = instance(mShape);
   EXPECT_EQ(differing(drawnWith(second, "second instance"), arrays), 0u);
   EXPECT_EQ(standIn.allocations, 1) << "one buffer per shape";
}

TEST_F(ShapeVertexBufferTest, WithoutABufferTheLevelDrawsThroughItsObjects)
{
   TSShapeInstance *shape = instance(mShape);
   const std::vector<U32> arrays = drawnWith(shape, "arrays");
   ASSERT_TRUE(vertexBufferStandIn::install());
   struct Case
   {
      bool refuse;
      GLint available;
      // Each case closes one way to a buffer and leaves the other open: a refusal with 4
      // available, then no refusal with 0 available.
      const char *what;
   } cases[] = {{true, 4, "allocation refused"}, {false, 0, "none available"}};
   for (const Case &c : cases)
   {
      vertexBufferStandIn::state().refuseAllocation = c.refuse;
      vertexBufferStandIn::state().available = c.available;
      EXPECT_EQ(differing(drawnWith(shape, c.what), arrays), 0u) << c.what;
      EXPECT_EQ(mShape->vertexBufferHandle, -1) << c.what;
      // Nothing resets the count between the cases, so 0 after the second one covers both draws.
      EXPECT_EQ(vertexBufferStandIn::state().sets, 0) << c.what;
   }
}

TEST_F(ShapeVertexBufferTest, ZombifyFreesTheBufferAndTheNextDrawRefillsIt)
{
   TSShapeInstance *shape = instance(mShape);
   const std::vector<U32> arrays = drawnWith(shape, "arrays");
   ASSERT_TRUE(vertexBufferStandIn::install());
   drawnWith(shape, "buffer");
   // One buffer must exist here, or finding none after zombify would prove nothing.
   ASSERT_EQ(vertexBufferStandIn::state().buffers.size(), 1u);
   TextureManager::zombify();
   EXPECT_EQ(mShape->vertexBufferHandle, -1);
   EXPECT_TRUE(vertexBufferStandIn::state().buffers.empty());
   for (S32 offset : mShape->objectVertexBufferOffsets)
      EXPECT_EQ(offset, -1);
   TextureManager::resurrect();
   EXPECT_EQ(differing(drawnWith(shape, "after resurrect"), arrays), 0u);
   // Freeing does not lower this count, so 2 is the first fill plus the refill.
   EXPECT_EQ(vertexBufferStandIn::state().allocations, 2);
}

TEST_F(ShapeVertexBufferTest, TheMergeRefillMorphsAndRestoresTheBuffersVertices)
{
   TSShapeInstance *shape = instance(mShape);
   // The last 1.0 follows a full merge, so it matches its reference only if the refill puts back
   // the vertices that 0.0 moved.
   const F32 intras[] = {0.5f, 1.0f, 0.0f, 1.0f};
   std::vector<std::vector<U32>> arrays;
   for (F32 intra : intras)
   {
      shape->setDetailLevel(1, intra);
      arrays.push_back(drawnWith(shape, "arrays"));
   }
   // Half merged, the lower right corner is gone.
   shape->setDetailLevel(1, 0.5f);
   drawChecked(shape, "merged arrays");
   // A pixel of 0 was not drawn on, so the quad no longer reaches this far.
   EXPECT_EQ(at(400 + 140, 300 + 140), 0u);

   ASSERT_TRUE(vertexBufferStandIn::install());
   for (size_t i = 0; i < 4; i++)
   {
      shape->setDetailLevel(1, intras[i]);
      EXPECT_EQ(differing(drawnWith(shape, "buffer"), arrays[i]), 0u) << "intra " << intras[i];
   }
   EXPECT_TRUE(mShape->hasMorphingMeshes);
   // The finest level after a merge draws the vertices as read.
   shape->setDetailLevel(1, 0.0f);
   // This leaves merged vertices behind in the shared buffer, so the finest level drawn next shows
   // whether they are restored.
   drawnWith(shape, "fully merged");
   shape->setDetailLevel(0, 1.0f);
   drawChecked(shape, "finest level");
   expectNear(at(400 + 140, 300 + 140), 220, 30, 20, "the corner is back");
}
