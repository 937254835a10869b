// Objects placed in the world: a transform, a scale, a box in object space
// and one in world space, a type mask, and the container and scene graph
// that hold the object.
//
// While the collision-disable count is not 0 the object takes no part in
// collision queries.
#pragma once
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class Container;
class SceneGraph;

class SceneObject
{
public:
   SceneObject();
   virtual ~SceneObject();

   const MatrixF &getTransform() const { return mObjToWorld; }
   const Point3F &getScale() const { return mObjScale; }
   const Box3F &getObjBox() const { return mObjBox; }
   const Box3F &getWorldBox() const { return mWorldBox; }
   U32 getTypeMask() const { return mTypeMask; }
   U32 getCollisionDisableCount() const { return mCollisionDisableCount; }
   Container *getContainer() const { return mContainer; }
   SceneGraph *getSceneGraph() const { return mSceneGraph; }

   void setTypeMask(U32 mask) { mTypeMask = mask; }
   void setWorldBox(const Box3F &box) { mWorldBox = box; }
   void disableCollision() { mCollisionDisableCount++; }
   void enableCollision() { mCollisionDisableCount--; }

protected:
   friend class Container;
   friend class SceneGraph;

   MatrixF mObjToWorld;
   Point3F mObjScale;
   Box3F mObjBox;
   Box3F mWorldBox;
   U32 mTypeMask;
   U32 mCollisionDisableCount;
   Container *mContainer;
   SceneGraph *mSceneGraph;
};
