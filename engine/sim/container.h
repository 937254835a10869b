// A container: the set of scene objects that spatial searches run over. The
// client and the server each have one.
//
// An object is in at most one container; searches visit each matching object
// once per call.
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "platform/types.h"

class SceneObject;

class Container
{
public:
   typedef void (*FindCallback)(SceneObject *object, void *user);

   ~Container();

   void addObject(SceneObject *object);
   void removeObject(SceneObject *object);
   U32 getObjectCount() const { return mObjects.size(); }

   /// Calls callback for every object whose world box overlaps box (touching
   /// counts), whose type mask shares a bit with mask and whose collision is
   /// not disabled.
   static void forEachObjectInBox(Container *container, const Box3F &box, U32 mask, FindCallback callback,
                                  void *user);

private:
   Vector<SceneObject *> mObjects;
};

extern Container gClientContainer;
extern Container gServerContainer;
