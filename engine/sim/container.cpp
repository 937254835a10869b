#include "sim/container.h"
#include "sim/sceneObject.h"

Container gClientContainer;
Container gServerContainer;

Container::~Container()
{
   for (SceneObject *object : mObjects)
      object->mContainer = nullptr;
}

void Container::addObject(SceneObject *object)
{
   if (object->mContainer == this)
      return;
   if (object->mContainer)
      object->mContainer->removeObject(object);
   mObjects.pushBack(object);
   object->mContainer = this;
}

void Container::removeObject(SceneObject *object)
{
   S32 index = mObjects.indexOf(object);
   if (index < 0)
      return;
   mObjects.erase(U32(index));
   object->mContainer = nullptr;
}

void Container::forEachObjectInBox(Container *container, const Box3F &box, U32 mask, FindCallback callback,
                                   void *user)
{
   if (!container)
      return;
   // Copied first: a callback may add or remove objects.
   Vector<SceneObject *> found;
   for (SceneObject *object : container->mObjects)
      if ((object->getTypeMask() & mask) && object->getCollisionDisableCount() == 0 &&
          object->getWorldBox().overlaps(box))
         found.pushBack(object);
   for (SceneObject *object : found)
      callback(object, user);
}
