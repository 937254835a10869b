/*
 * Works in two halves: one resets the enabled queries around the camera and walks the client
 * container, whose callback feeds an object's geometry to each enabled query; the other draws what
 * the queries hold. A query that is switched off keeps its last results, and renderAlways draws
 * those.
 */
#include "game/collisionTest.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/gameTSCtrl.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

CollisionTest gCollisionTest;

namespace
{
   // The view volume of the depth-sort test: across, deep, high.
   const Point3F DepthSortExtent(5, 20, 5);
   // How far ahead of the camera the extruded test sweeps its box.
   const F32 SweepLength = 3.0f;
}

void CollisionTest::consoleInit()
{
   // The variables are bound to the global instance, so another CollisionTest would not follow
   // them.
   Con::bindVariable("Collision::boxSize", TypeF32, &gCollisionTest.boxSize);
   Con::bindVariable("Collision::testPolytope", TypeBool, &gCollisionTest.testPolytope);
   Con::bindVariable("Collision::testClippedPolyList", TypeBool, &gCollisionTest.testClippedPolyList);
   Con::bindVariable("Collision::testExtrudedPolyList", TypeBool, &gCollisionTest.testExtrudedPolyList);
   Con::bindVariable("Collision::testDepthSortList", TypeBool, &gCollisionTest.testDepthSortList);
   Con::bindVariable("Collision::depthSort", TypeBool, &gCollisionTest.depthSort);
   Con::bindVariable("Collision::depthRender", TypeBool, &gCollisionTest.depthRender);
   Con::bindVariable("Collision::renderAlways", TypeBool, &gCollisionTest.renderAlways);
}

void CollisionTest::setDepthSortVolume(const MatrixF &camera)
{
   MatrixF worldToCamera = camera;
   mathMatrixInverse(worldToCamera);
   mDepthSortList.clear();
   mDepthSortList.setViewVolume(worldToCamera, DepthSortExtent);

   // The world box around the volume's eight corners, and its sphere.
   const Point3F half = DepthSortExtent.times(0.5f);
   // Starts inside out, so the first corner replaces both ends.
   mDepthBox = Box3F(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f);
   for (U32 c = 0; c < 8; c++)
   {
      // The bits of c pick the side: c = 6 gives (2.5, 20, -2.5). Depth runs from 0 because the
      // volume starts at the camera and extends along its forward axis, y.
      Point3F corner(c & 4 ? half.x : -half.x, c & 2 ? DepthSortExtent.y : 0.0f, c & 1 ? half.z : -half.z);
      camera.transformPoint(corner);
      mDepthBox.min.componentMin(corner);
      mDepthBox.max.componentMax(corner);
   }
   mDepthSphere.center = mDepthBox.getCenter();
   mDepthSphere.radius = mDepthBox.max.minus(mDepthSphere.center).length();
}

void CollisionTest::collide(const MatrixF &camera)
{
   const Point3F p = camera.getPosition();
   mCameraPosition = p;
   mBox = Box3F(p.x - boxSize, p.y - boxSize, p.z - boxSize, p.x + boxSize, p.y + boxSize, p.z + boxSize);
   mSphere = SphereF(p, 1.5f * boxSize);

   if (testPolytope)
   {
      mPolytope.buildBox(MatrixF(), mBox);
      // The chunker is handed to each buildCollisionBsp call of the walk, so without this it would
      // grow with every frame.
      mBspChunker.releaseAll();
   }
   if (testClippedPolyList)
   {
      mClippedList.clear();
      mClippedList.setClipBox(mBox);
   }
   if (testDepthSortList)
      setDepthSortVolume(camera);
   if (testExtrudedPolyList)
   {
      // Taken before mBox is widened, so that the swept shape keeps the real box size.
      mPolyhedron.setFromBox(MatrixF(), mBox);
      mSweep = camera.getColumn(1).times(SweepLength);
      mExtrudedList.extrude(mPolyhedron, mSweep);
      mExtrudedList.setVelocity(mSweep);
      mExtrudedList.setContactList(&mContacts);
      // The query box holds the box at both ends of the sweep, with room.
      Box3F moved(mBox.min.plus(mSweep), mBox.max.plus(mSweep));
      // With boxSize 2 at the origin facing +y, y grows from [-2, 2] to [-2, 5] and then to [-4,
      // 7]. The polytope and the clip box already hold the small box, though their objects are now
      // queried with the wide one.
      mBox.min.componentMin(moved.min);
      mBox.max.componentMax(moved.max);
      mBox.min.subtractInPlace(Point3F(boxSize, boxSize, boxSize));
      mBox.max.addInPlace(Point3F(boxSize, boxSize, boxSize));
      mSphere.radius += mSweep.length();
   }
   if (!testPolytope && !testClippedPolyList && !testExtrudedPolyList && !testDepthSortList)
      return;
   gClientContainer.forEachObject(gatherObject, this);
   if (testExtrudedPolyList)
      mExtrudedList.clampContactTime();
}

void CollisionTest::gatherObject(SceneObject *object, void *test)
{
   CollisionTest &self = *static_cast<CollisionTest *>(test);
   // Objects without type bits, or with collision disabled at least once, add nothing to any
   // query.
   if (!object->getTypeMask() || object->getCollisionDisableCount())
      return;
   if (self.testPolytope)
      self.mPolytope.carve(object, object->buildCollisionBsp(&self.mBspChunker, self.mBox, self.mSphere));
   if (self.testClippedPolyList)
      object->collectPolys(&self.mClippedList, self.mBox, self.mSphere);
   if (self.testExtrudedPolyList)
      object->collectPolys(&self.mExtrudedList, self.mBox, self.mSphere);
   // This volume lies ahead of the camera and can reach past mBox, so it is queried with its own
   // bounds.
   if (self.testDepthSortList)
      object->collectPolys(&self.mDepthSortList, self.mDepthBox, self.mDepthSphere);
}

void CollisionTest::render()
{
   if ((testPolytope || renderAlways) && mPolytope.volumes.size() > 1)
      mPolytope.render();
   bool heldPolygons = false;
   if (testClippedPolyList || renderAlways)
   {
      heldPolygons = !mClippedList.isEmpty();
      mClippedList.render();
   }
   if (testExtrudedPolyList || renderAlways)
   {
      mExtrudedList.render();
      // Only these outlines need the depth test switched on here; it is off again for the drawing
      // that follows.
      glEnable(GL_DEPTH_TEST);
      mPolyhedron.render();
      mPolyhedron.renderSweep(mSweep, mContacts.t);
      glDisable(GL_DEPTH_TEST);
      // The contact list is attached in collide, and renderAlways can lead here before that has
      // happened, hence the pointer test.
      heldPolygons = heldPolygons || (mExtrudedList.contactList && !mExtrudedList.isEmpty());
   }
   if (testDepthSortList || renderAlways)
   {
      // Sorted only while its test is on; renderAlways alone draws the list in the order it was
      // left.
      if (depthSort && testDepthSortList)
         mDepthSortList.sortAll();
      DepthSortList::renderDepthWrite = depthRender;
      mDepthSortList.render();
   }
   if (heldPolygons || renderAlways)
      drawWireCube(boxSize, mCameraPosition.x, mCameraPosition.y, mCameraPosition.z);
}
