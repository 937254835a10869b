// Mounting of shape-based objects on the nodes of others: the carrier's list
// of what it carries (newest first), the carried object's link to it, the
// callbacks, the mount node's place in the world and the script methods.
#include "game/shapeBase.h"

#include "console/console.h"
#include "console/simManager.h"
#include "math/mathQuaternion.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <cstdlib>

// Links objects into chains of carrier and carried: each carrier heads a singly linked list
// threaded through its passengers' mMountLink, and each passenger points back through
// mMountObject. Mounting and unmounting change both sides together, along with the processing
// order, the delete notification and the ghost bit, before the script callback runs. The transform
// methods combine the carrier's transform with a shape node, falling back to the carrier's own.
// The script methods turn ids and text into these calls and answer 0, -1 or false when nothing
// fits.
bool ShapeBase::mountObject(ShapeBase *object, U32 node)
{
   if (!object)
      return false;
   // A loop of mounts would leave every walk up a mount chain running.
   for (ShapeBase *carrier = this; carrier; carrier = carrier->mMountObject)
      if (carrier == object)
         return false;
   // Leaves the former carrier first, including its onUnmount callback; the single mMountLink
   // cannot be part of two lists.
   if (object->mMountObject)
      object->unmount();
   object->mMountObject = this;
   // A node past the table is stored as node 0.
   object->mMountNode = node < U32(ShapeBaseData::MaxMountNodes) ? S32(node) : 0;
   object->mMountLink = mMountList;
   mMountList = object;
   // The carried object is processed after its carrier, so it can follow the carrier's new
   // position in the same tick. The object controlling the carrier is left out, and unmountObject
   // makes the same exception.
   if (object != getControllingObject())
      object->setProcessAfter(this);
   // Has onDeleteNotify called on the carried object when the carrier is deleted, so mMountObject
   // does not outlive its target.
   object->deleteNotify(this);
   object->markDirty(MountBit);
   object->onMount(this, S32(node));
   return true;
}

// Undoes mountObject step by step; false when the object is null or hangs on some other carrier.
bool ShapeBase::unmountObject(ShapeBase *object)
{
   if (!object || object->mMountObject != this)
      return false;
   // Walks the links themselves rather than the objects, so the head needs no case of its own.
   // Taking B out of C, B, A writes A into C's link; taking out C writes B into mMountList.
   for (ShapeBase **link = &mMountList; *link; link = &(*link)->mMountLink)
      if (*link == object)
      {
         *link = object->mMountLink;
         break;
      }
   if (object != getControllingObject())
      object->clearProcessAfter();
   object->clearNotify(this);
   object->mMountObject = nullptr;
   object->mMountLink = nullptr;
   object->markDirty(MountBit);
   // The links are already cut, so a script asking isMounted here gets false. mMountNode is still
   // intact and tells the callback which node was left.
   object->onUnmount(this, object->mMountNode);
   return true;
}

void ShapeBase::unmount()
{
   if (mMountObject)
      mMountObject->unmountObject(this);
}

// Runs on the carried object, whose datablock gets the call with its own id, the carrier's id and
// the node. The 4 counts the method name too.
void ShapeBase::onMount(ShapeBase *object, S32 node)
{
   if (isServerObject() && mDataBlock)
   {
      // Ids as text of their own: getIdText shares one buffer.
      char self[16], mount[16], text[16];
      snprintf(self, sizeof(self), "%u", U32(getId()));
      snprintf(mount, sizeof(mount), "%u", U32(object->getId()));
      snprintf(text, sizeof(text), "%d", node);
      Con::callMethod(mDataBlock, 4, "onMount", self, mount, text);
   }
}

void ShapeBase::onUnmount(ShapeBase *object, S32 node)
{
   if (isServerObject() && mDataBlock)
   {
      // Ids as text of their own: getIdText shares one buffer.
      char self[16], mount[16], text[16];
      snprintf(self, sizeof(self), "%u", U32(getId()));
      snprintf(mount, sizeof(mount), "%u", U32(object->getId()));
      snprintf(text, sizeof(text), "%d", node);
      Con::callMethod(mDataBlock, 4, "onUnmount", self, mount, text);
   }
}

// A carrier being deleted drops this object through the normal unmount, callback included, before
// the base class handles the notice.
void ShapeBase::onDeleteNotify(SimObject *object)
{
   if (object == mMountObject)
      unmount();
   Parent::onDeleteNotify(object);
}

S32 ShapeBase::getMountedObjectCount() const
{
   S32 count = 0;
   for (ShapeBase *object = mMountList; object; object = object->mMountLink)
      count++;
   return count;
}

// Index 0 is the newest passenger: after mounting A and then B, 0 is B, 1 is A and 2 is null.
// Indices therefore shift with each mount and should not be stored.
ShapeBase *ShapeBase::getMountedObject(S32 index) const
{
   if (index < 0)
      return nullptr;
   ShapeBase *object = mMountList;
   for (; object && index > 0; index--)
      object = object->mMountLink;
   return object;
}

S32 ShapeBase::getMountedObjectNode(S32 index) const
{
   ShapeBase *object = getMountedObject(index);
   return object ? object->mMountNode : -1;
}

// Nodes are not exclusive; if several objects share one, the newest is found, because the list
// begins with it.
ShapeBase *ShapeBase::getMountNodeObject(S32 node) const
{
   for (ShapeBase *object = mMountList; object; object = object->mMountLink)
      if (object->mMountNode == node)
         return object;
   return nullptr;
}

namespace
{
   /// The shape's transform of mount node (a node below 32 that the shape
   /// has), or null.
   const MatrixF *mountNode(ShapeBaseData *data, TSShapeInstance *instance, U32 node)
   {
      if (node >= U32(ShapeBaseData::MaxMountNodes) || !data || !instance)
         return nullptr;
      const S32 index = data->mountPointNode[node];
      // A negative index marks a node the shape lacks; the upper test guards against an instance
      // with fewer nodes than the datablock's table expects.
      if (index < 0 || U32(index) >= instance->nodeTransforms.size())
         return nullptr;
      return &instance->nodeTransforms[U32(index)];
   }

   Point3F scaled(const Point3F &point, const Point3F &scale)
   {
      return Point3F(point.x * scale.x, point.y * scale.y, point.z * scale.z);
   }
}

// Gives the place in the world from the simulation transform. Without a usable node the result is
// the object's own transform, so callers get a valid matrix either way.
void ShapeBase::getMountTransform(U32 node, MatrixF *transform)
{
   *transform = getTransform();
   if (const MatrixF *nodeTransform = mountNode(getShapeDataBlock(), mShapeInstance, node))
   {
      MatrixF local = *nodeTransform;
      // Node positions are in unscaled shape units. With a scale of 1.5 in z, a node 2 units up is
      // moved to 3. The rotation is left unscaled here.
      local.setPosition(scaled(local.getPosition(), getScale()));
      transform->postMultiply(local);
   }
}

// The counterpart for drawing: it starts from the render transform and also scales the axes, so
// what is drawn at the node grows with the carrier.
void ShapeBase::getRenderMountTransform(U32 node, MatrixF *transform)
{
   *transform = getRenderTransform();
   if (const MatrixF *nodeTransform = mountNode(getShapeDataBlock(), mShapeInstance, node))
   {
      MatrixF local = *nodeTransform;
      local.setPosition(scaled(local.getPosition(), getScale()));
      const Point3F &scale = getScale();
      // Scaled as a whole: each column by its axis's scale.
      local.setColumn(0, local.getColumn(0).times(scale.x));
      local.setColumn(1, local.getColumn(1).times(scale.y));
      local.setColumn(2, local.getColumn(2).times(scale.z));
      transform->postMultiply(local);
   }
}

Point3F ShapeBase::getAIRepairPoint()
{
   ShapeBaseData *data = getShapeDataBlock();
   // A shape without the repair node answers with the world's origin, which a caller cannot tell
   // from a real point there.
   if (!data || data->mountPointNode[ShapeBaseData::AIRepairNode] < 0)
      return Point3F(0, 0, 0);
   MatrixF transform;
   getMountTransform(ShapeBaseData::AIRepairNode, &transform);
   return transform.getPosition();
}

//-----------------------------------------------------------------------------
// Script methods

namespace
{
   // Null when the text names no object or one that is not a ShapeBase.
   ShapeBase *findShape(const char *text)
   {
      ShapeBase *object = nullptr;
      Sim::findObject(text, object);
      return object;
   }
}

ConsoleMethod(ShapeBase, mountObject, bool, 4, 4,
              "( ShapeBase object, int slot )Mount ourselves on an object in the specified slot.")
{
   ShapeBase *carried = findShape(argv[2]);
   if (!carried)
      return false;
   // Text that is not a number leaves the -1 in place, which the range test below turns away.
   S32 node = -1;
   sscanf(argv[3], "%d", &node);
   // A node outside the 32 mounts nothing, and says so.
   if (node < 0 || node >= ShapeBaseData::MaxMountNodes)
      return false;
   return object->mountObject(carried, U32(node));
}

ConsoleMethod(ShapeBase, unmountObject, bool, 3, 3, "(ShapeBase obj)Unmount an object from ourselves.")
{
   ShapeBase *carried = findShape(argv[2]);
   if (!carried)
      return false;
   // The result is not passed on: true tells the script that the named object exists, not that it
   // was mounted here.
   object->unmountObject(carried);
   return true;
}

ConsoleMethod(ShapeBase, unmount, void, 2, 2, "Unmount from the currently mounted object if any.")
{
   object->unmount();
}

ConsoleMethod(ShapeBase, isMounted, bool, 2, 2, "Are we mounted?")
{
   return object->getObjectMount() != nullptr;
}

ConsoleMethod(ShapeBase, getObjectMount, S32, 2, 2, "Returns the ShapeBase we're mounted on.")
{
   ShapeBase *mount = object->getObjectMount();
   // Scripts get 0 for no object, here and in the other methods that return an id.
   return mount ? S32(mount->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectCount, S32, 2, 2, "")
{
   return object->getMountedObjectCount();
}

ConsoleMethod(ShapeBase, getMountedObject, S32, 3, 3, "(int slot)")
{
   // atoi turns text that is not a number into 0, which picks the newest passenger.
   ShapeBase *carried = object->getMountedObject(atoi(argv[2]));
   return carried ? S32(carried->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectNode, S32, 3, 3, "(int node)")
{
   return object->getMountedObjectNode(atoi(argv[2]));
}

ConsoleMethod(ShapeBase, getMountNodeObject, S32, 3, 3, "(int node)")
{
   ShapeBase *carried = object->getMountNodeObject(atoi(argv[2]));
   return carried ? S32(carried->getId()) : 0;
}

ConsoleMethod(ShapeBase, getAIRepairPoint, const char *, 2, 2,
              "Get the position at which the AI should stand to repair things.")
{
   return scriptPointText(object->getAIRepairPoint());
}

ConsoleMethod(ShapeBase, getSlotTransform, const char *, 3, 3, "(int slot)")
{
   const S32 slot = atoi(argv[2]);
   MatrixF transform;
   // The slot number is used directly as the mount node. For any other number the matrix is
   // returned as it was constructed.
   if (slot >= 0 && slot < 4)
      object->getMountTransform(U32(slot), &transform);
   return scriptTransformText(transform);
}
