#include "game/collisionTest.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/gameConnection.h"
#include "game/gameTSCtrl.h"
#include "platform/platformGL.h"
#include "sim/container.h"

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
   // The query box follows the camera; the ground under the control object
   // is gathered for renderAlways.
   mCameraPosition = camera.getPosition();
   mGround.clear();
   if (!renderAlways)
      return;
   GameConnection *connection = GameConnection::getServerConnection();
   SceneObject *control = connection ? connection->getControlObject() : nullptr;
   const Point3F centre = control ? control->getPosition() : mCameraPosition;
   const Box3F box(centre.x - boxSize, centre.y - boxSize, centre.z - 50.0f, centre.x + boxSize,
                   centre.y + boxSize, centre.z + boxSize);
   gClientContainer.gatherPolys(box, GameBase::TerrainObjectType, &mGround, nullptr, nullptr);
}

void CollisionTest::render()
{
   // The clipped and extruded lists hold no polygons until their queries
   // exist, so only renderAlways shows anything.
   if (!renderAlways)
      return;
   drawWireCube(boxSize, mCameraPosition.x, mCameraPosition.y, mCameraPosition.z);
   glColor3f(1, 1, 1);
   for (const ConcretePolyList::Poly &poly : mGround.polygons)
   {
      glBegin(GL_LINE_LOOP);
      for (U32 i = 0; i < poly.vertexCount; i++)
      {
         const U32 index = mGround.indices[poly.vertexStart + i];
         if (index < mGround.points.size())
            glVertex3f(mGround.points[index].x, mGround.points[index].y, mGround.points[index].z);
      }
      glEnd();
   }
}
