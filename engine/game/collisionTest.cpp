#include "game/collisionTest.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/gameTSCtrl.h"

CollisionTest gCollisionTest;

void CollisionTest::consoleInit()
{
   Con::bindVariable("Collision::boxSize", TypeF32, &gCollisionTest.boxSize);
   Con::bindVariable("Collision::testPolytope", TypeBool, &gCollisionTest.testPolytope);
   Con::bindVariable("Collision::testClippedPolyList", TypeBool, &gCollisionTest.testClippedPolyList);
   Con::bindVariable("Collision::testExtrudedPolyList", TypeBool, &gCollisionTest.testExtrudedPolyList);
   Con::bindVariable("Collision::testDepthSortList", TypeBool, &gCollisionTest.testDepthSortList);
   Con::bindVariable("Collision::depthSort", TypeBool, &gCollisionTest.depthSort);
   Con::bindVariable("Collision::depthRender", TypeBool, &gCollisionTest.depthRender);
   Con::bindVariable("Collision::renderAlways", TypeBool, &gCollisionTest.renderAlways);
}

void CollisionTest::collide(const MatrixF &camera)
{
   // The query box follows the camera; no query gathers polygons yet.
   mCameraPosition = camera.getPosition();
}

void CollisionTest::render()
{
   // The clipped and extruded lists hold no polygons until their queries
   // exist, so only renderAlways shows the box.
   if (renderAlways)
      drawWireCube(boxSize, mCameraPosition.x, mCameraPosition.y, mCameraPosition.z);
}
