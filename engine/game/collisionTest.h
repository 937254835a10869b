// The collision test: a debugging aid of the game view that gathers the
// world's collision geometry around the control camera once per client
// frame into the engine's four collision queries and draws what each one
// caught over the world.
//
// - "Collision::testPolytope": a polytope of the query box carved by each
//   object's collision BSP; the box grey, the pieces white.
// - "Collision::testClippedPolyList": the polygons inside the query box,
//   translucent red with grey outlines.
// - "Collision::testExtrudedPolyList": the query box swept three units along
//   the camera's forward axis; its contacts as yellow normals, the box and
//   its sweep as outlines.
// - "Collision::testDepthSortList": the polygons facing the camera in a view
//   volume 5 wide, 20 deep and 5 high in front of it, translucent red
//   ("Collision::depthSort" sorts them first, "Collision::depthRender" writes
//   their depth), with the volume's outline.
// "Collision::renderAlways" draws every result whether its test is on or
// not; "Collision::boxSize" (F32, 2) is the query box's half size. The
// switches are bools, false at start.
//
// Invariants a caller must know:
// - collide runs with the control camera's transform each client frame;
//   render runs inside the world render with the camera loaded.
// - With every switch off no object is visited and nothing is drawn.
// - Main thread only.
#pragma once
#include "collision/clippedPolyList.h"
#include "collision/collision.h"
#include "collision/convexPolyhedron.h"
#include "collision/depthSortList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polytope.h"
#include "core/dataChunker.h"
#include "math/mathMatrix.h"
#include "math/mathSphere.h"

class SceneObject;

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

   // What the last collide gathered.
   const Polytope &getPolytope() const { return mPolytope; }
   const ClippedPolyList &getClippedPolyList() const { return mClippedList; }
   const DepthSortList &getDepthSortList() const { return mDepthSortList; }
   const CollisionContactList &getContacts() const { return mContacts; }
   const Box3F &getQueryBox() const { return mBox; }

private:
   Point3F mCameraPosition = Point3F(0, 0, 0);
   Box3F mBox;
   SphereF mSphere;
   Box3F mDepthBox;
   SphereF mDepthSphere;
   DataChunker mBspChunker;
   Polytope mPolytope;
   ClippedPolyList mClippedList;
   DepthSortList mDepthSortList;
   ConvexPolyhedron mPolyhedron;
   VectorF mSweep = VectorF(0, 0, 0);
   ExtrudedPolyList mExtrudedList;
   CollisionContactList mContacts;

   void setDepthSortVolume(const MatrixF &camera);
   static void gatherObject(SceneObject *object, void *test);
};

/// The process's one collision test.
extern CollisionTest gCollisionTest;
