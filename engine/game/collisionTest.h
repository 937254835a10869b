// The collision test: a debugging aid of the game view that gathers the
// world's collision geometry around the control camera once per client
// frame and draws what each kind of collision query caught over the world.
// So far the queries themselves (polytope, clipped, extruded and depth-
// sorted polygon lists) are not gathered: their switches exist and stay
// idle. "Collision::renderAlways" draws the query box around the camera and
// the terrain's polygons under the control object (within boxSize of it
// across, down to 50 units below it), as white outlines.
//
// Console variables (bound by consoleInit): "Collision::boxSize" (F32, 2,
// the box's half size), "Collision::testPolytope", "testClippedPolyList",
// "testExtrudedPolyList", "testDepthSortList", "depthSort", "depthRender",
// "renderAlways" (bool, false).
//
// Invariants a caller must know:
// - collide runs with the control camera's transform each client frame;
//   render runs inside the world render with the camera loaded.
// - With every switch off nothing is visited and nothing is drawn.
// - Main thread only.
#pragma once
#include "collision/concretePolyList.h"
#include "math/mathMatrix.h"

class CollisionTest
{
public:
   static void consoleInit();

   void collide(const MatrixF &camera);
   void render();

   F32 boxSize = 2.0f;
   bool testPolytope = false;
   bool testClippedPolyList = false;
   bool testExtrudedPolyList = false;
   bool testDepthSortList = false;
   bool depthSort = false;
   bool depthRender = false;
   bool renderAlways = false;

private:
   Point3F mCameraPosition = Point3F(0, 0, 0);
   ConcretePolyList mGround;
};

/// The process's one collision test.
extern CollisionTest gCollisionTest;
