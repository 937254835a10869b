// The four image slots of a shape-based object as callers meet them: which
// image each holds, in which state, with which flags and skin; where the
// image, its nodes and its muzzle sit (muzzle aim corrected toward what a
// first-person eye sees); and the script methods. Every operation refuses a slot outside
// 0..3.
#include "game/shapeBase.h"

#include "console/console.h"
#include "console/simManager.h"
#include "collision/collision.h"
#include "game/fx/debris.h"
#include "game/gameConnection.h"
#include "game/shapeImage.h"
#include "platform/platformString.h"
#include "math/mathDirections.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
   // The slot is unsigned, so one test covers both ends: a script's -1 arrives as 4294967295 and
   // fails just as 4 does.
   bool validSlot(U32 slot)
   {
      return slot < U32(ShapeBase::MaxMountedImages);
   }

   // The pointer starts null and is returned as the lookup leaves it, so callers must test it
   // before use.
   ShapeBaseImageData *findImage(const char *text)
   {
      ShapeBaseImageData *image = nullptr;
      Sim::findObject(text, image);
      return image;
   }
}

// Mounts image in the slot, replacing what is there through setImage. False only for a bad slot or
// a null image; true means the request was passed on or already met, not that the change has
// finished.
bool ShapeBase::mountImage(ShapeBaseImageData *image, U32 slot, bool loaded, const TaggedStringHandle &skin)
{
   if (!validSlot(slot) || !image)
      return false;
   MountedImage &mounted = mMountedImageList[slot];
   if (mounted.dataBlock == image && mounted.skinNameHandle == skin)
   {
      // The wanted image and skin are already there, so a change still waiting is cancelled
      // instead of being carried out later. The image is not mounted afresh and the loaded
      // argument is ignored. The same image with another skin does not come this way.
      mounted.pending = false;
      mounted.nextImage = nullptr;
      return true;
   }
   setImage(slot, image, skin, loaded, false, false, false);
   return true;
}

// Empties the slot by setting a null image with no skin. A slot that is already empty gives false,
// so the result tells whether there was something to remove.
bool ShapeBase::unmountImage(U32 slot)
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return false;
   setImage(slot, nullptr, TaggedStringHandle(), true, false, false, false);
   return true;
}

ShapeBaseImageData *ShapeBase::getMountedImage(U32 slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].dataBlock : nullptr;
}

// Gives nextImage only while pending is set. Null therefore covers a bad slot, no waiting change
// and a waiting change without an image.
ShapeBaseImageData *ShapeBase::getPendingImage(U32 slot) const
{
   return validSlot(slot) && mMountedImageList[slot].pending ? mMountedImageList[slot].nextImage : nullptr;
}

// Finds the lowest slot holding the image; mounted in slots 1 and 3, it gives 1. A null image
// gives -1 instead of matching the first empty slot.
S32 ShapeBase::getMountSlot(const ShapeBaseImageData *image) const
{
   for (S32 slot = 0; slot < MaxMountedImages; slot++)
      if (image && mMountedImageList[slot].dataBlock == image)
         return slot;
   return -1;
}

// Firing is a property of the current state, not of the trigger: a held trigger counts only once
// the state machine has reached a state whose fire flag is set.
bool ShapeBase::isImageFiring(U32 slot) const
{
   const MountedImage *mounted = getImageSlot(slot);
   return mounted && mounted->dataBlock && mounted->state && mounted->state->fire;
}

// Never returns null: a bad slot, an empty slot, a missing state and an unnamed state all give the
// empty text.
const char *ShapeBase::getImageState(U32 slot) const
{
   const MountedImage *mounted = getImageSlot(slot);
   if (!mounted || !mounted->dataBlock || !mounted->state)
      return "";
   return mounted->state->name ? mounted->state->name : "";
}

// Works on the server object only; on a client the call does nothing. An unchanged value returns
// early, so repeating it neither marks the slot dirty nor runs the state logic again.
void ShapeBase::setImageTriggerState(U32 slot, bool trigger)
{
   if (!validSlot(slot) || !isServerObject() || !mMountedImageList[slot].dataBlock)
      return;
   MountedImage &mounted = mMountedImageList[slot];
   if (mounted.triggerDown == trigger)
      return;
   mounted.triggerDown = trigger;
   // Each slot has its own dirty bit, ImageBit shifted by the slot number, so slot 2 uses ImageBit
   // << 2 and leaves the other slots unmarked.
   markDirty(ImageBit << slot);
   // Must follow the assignment, so that the state logic sees the new trigger within this call.
   tickImageState(slot, 0);
}

// A client object reports false whatever its slot holds, matching the setter's server-only rule.
bool ShapeBase::getImageTriggerState(U32 slot) const
{
   return validSlot(slot) && isServerObject() && mMountedImageList[slot].dataBlock &&
          mMountedImageList[slot].triggerDown;
}

// Has no effect on an image that uses energy, whose ammo flag is not set from here. Unlike the
// trigger setter it does not run the state logic itself, and it has no server test.
void ShapeBase::setImageAmmoState(U32 slot, bool ammo)
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return;
   MountedImage &mounted = mMountedImageList[slot];
   if (!mounted.dataBlock->usesEnergy && mounted.ammo != ammo)
   {
      mounted.ammo = ammo;
      markDirty(ImageBit << slot);
   }
}

bool ShapeBase::getImageAmmoState(U32 slot) const
{
   return validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].ammo;
}

// Marks the slot dirty only on a real change, so it can be called repeatedly at no network cost.
void ShapeBase::setImageLoadedState(U32 slot, bool loaded)
{
   if (validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].loaded != loaded)
   {
      mMountedImageList[slot].loaded = loaded;
      markDirty(ImageBit << slot);
   }
}

bool ShapeBase::getImageLoadedState(U32 slot) const
{
   return validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].loaded;
}

void ShapeBase::setImageWetState(U32 slot, bool wet)
{
   if (validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].wet != wet)
   {
      mMountedImageList[slot].wet = wet;
      markDirty(ImageBit << slot);
   }
}

// Gives the index of the datablock's fire state. A result of 0 is ambiguous: it may be state 0, or
// mean that there is no image or no fire state.
S32 ShapeBase::getImageFireState(U32 slot) const
{
   const MountedImage *mounted = getImageSlot(slot);
   if (!mounted || !mounted->dataBlock || mounted->dataBlock->fireState < 0)
      return 0;
   return mounted->dataBlock->fireState;
}

// Points into the object's own array, so it is not for the caller to free. A non-null result may
// still be an empty slot; callers test dataBlock as well.
const ShapeBase::MountedImage *ShapeBase::getImageSlot(U32 slot) const
{
   return validSlot(slot) ? &mMountedImageList[slot] : nullptr;
}

// A bad slot gives 0 here, while the script method of the same name gives -1 for it.
U32 ShapeBase::getImageSkinTag(U32 slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].skinNameHandle.getId() : 0;
}

//-----------------------------------------------------------------------------
// Where images sit

void ShapeBase::getImageTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
   {
      *transform = getTransform();
      return;
   }
   // In first person an image with an eye offset hangs from the eye and its mount point is
   // ignored. The offset is multiplied on the right, so it is measured along the eye's own axes
   // and turns with the view.
   if (image->useEyeOffset && isFirstPerson())
   {
      getEyeTransform(transform);
      transform->postMultiply(image->eyeOffset);
      return;
   }
   getMountTransform(U32(image->mountPoint), transform);
   transform->postMultiply(image->mountTransform);
}

// Takes the same choices as getImageTransform but starts from the render transforms. Keep the two
// in step, or the drawn image will part from the simulated one.
void ShapeBase::getRenderImageTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
   {
      *transform = getRenderTransform();
      return;
   }
   if (image->useEyeOffset && isFirstPerson())
   {
      getRenderEyeTransform(transform);
      transform->postMultiply(image->eyeOffset);
      return;
   }
   getRenderMountTransform(U32(image->mountPoint), transform);
   transform->postMultiply(image->mountTransform);
}

namespace
{
   /// The image instance's transform of node, or null for a node it lacks.
   const MatrixF *imageNode(const ShapeBase::MountedImage *mounted, S32 node)
   {
      // The negative test comes before the cast, so the -1 of a missing node is never used as an
      // index. The size test also covers an instance with fewer transforms than the node number
      // asks for.
      if (!mounted || !mounted->shapeInstance || node < 0 ||
          U32(node) >= mounted->shapeInstance->nodeTransforms.size())
         return nullptr;
      return &mounted->shapeInstance->nodeTransforms[U32(node)];
   }
}

// A node the image lacks leaves the image's own transform as the result, and an empty slot gives
// the object's. Callers can therefore pass -1 without testing it.
void ShapeBase::getImageNodeTransform(U32 slot, S32 node, MatrixF *transform)
{
   if (!getMountedImage(slot))
   {
      *transform = getTransform();
      return;
   }
   getImageTransform(slot, transform);
   if (const MatrixF *local = imageNode(getImageSlot(slot), node))
      transform->postMultiply(*local);
}

// Throws one casing from the image's eject node. The position comes from that node, but the
// direction is shellExitDir turned by the object's transform, so the node's own rotation does not
// steer the throw.
void ShapeBase::ejectShellCasing(U32 slot)
{
   ShapeBaseImageData *image = getMountedImage(slot);
   if (!image || !image->casing)
      return;
   MatrixF eject;
   getImageNodeTransform(slot, image->ejectNode, &eject);
   Point3F exit = image->shellExitDir;
   exit.normalizeIfNonZero();
   // Degrees to radians: a variance of 20 becomes about 0.349.
   const F32 variance = image->shellExitVariance * 3.1415927f / 180.0f;
   MatrixF basis;
   mathBasisAlongDirection(basis, exit);
   const F32 a = sharedRandom.nextFloatInRange(-variance, variance);
   const F32 b = sharedRandom.nextFloatInRange(-variance, variance);
   // A cone around the Y axis, which basis then turns onto the exit direction. With a variance of
   // 20 one angle at its limit gives (0.342, 1, 0), a tilt of about 18.9 degrees; both at their
   // limits give about 25.8. Two zeros give the exit direction itself.
   Point3F direction(std::sin(a), 1.0f, std::sin(b));
   direction.normalizeIfNonZero();
   // Order matters: first from the cone's space into the object's, then from the object's into the
   // world.
   basis.transformVector(direction);
   getTransform().transformVector(direction);

   Debris *casing = new Debris;
   casing->setDataBlock(image->casing);
   casing->setTransform(eject);
   if (!casing->registerObject())
   {
      // A casing that failed to register still belongs to this function and must be deleted here.
      // Once registered it is not deleted here, and only then is it launched.
      delete casing;
      return;
   }
   casing->init(eject.getPosition(), direction.times(image->shellVelocity));
}

void ShapeBase::getRenderImageNodeTransform(U32 slot, S32 node, MatrixF *transform)
{
   if (!getMountedImage(slot))
   {
      *transform = getRenderTransform();
      return;
   }
   getRenderImageTransform(slot, transform);
   if (const MatrixF *local = imageNode(getImageSlot(slot), node))
      transform->postMultiply(*local);
}

// Two steps: the name becomes a name index, and that becomes a node index. It gives -1 without an
// image, a loaded shape or a name.
S32 ShapeBase::getImageNodeIndex(U32 slot, const char *name) const
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image || !image->shape || !name)
      return -1;
   const TSShape &shape = *image->shape;
   return shape.findNode(shape.findName(name));
}

// An unknown name passes on as -1 and so ends at the image's own transform; the caller gets no
// sign that the node was missing.
void ShapeBase::getImageNamedNodeTransform(U32 slot, const char *name, MatrixF *transform)
{
   getImageNodeTransform(slot, getImageNodeIndex(slot, name), transform);
}

void ShapeBase::getRenderImageNamedNodeTransform(U32 slot, const char *name, MatrixF *transform)
{
   getRenderImageNodeTransform(slot, getImageNodeIndex(slot, name), transform);
}

void ShapeBase::getMuzzleTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
      *transform = getTransform();
   else
      getImageNodeTransform(slot, image->muzzleNode, transform);
}

void ShapeBase::getRenderMuzzleTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
      *transform = getRenderTransform();
   else
      getRenderImageNodeTransform(slot, image->muzzleNode, transform);
}

// An image without a retract node uses its muzzle node instead, and if that is missing too, the
// image's own transform.
void ShapeBase::getRetractionTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
      *transform = getTransform();
   else
      getImageNodeTransform(slot, image->retractNode != -1 ? image->retractNode : image->muzzleNode, transform);
}

void ShapeBase::getRenderRetractionTransform(U32 slot, MatrixF *transform)
{
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (!image)
      *transform = getRenderTransform();
   else
      getRenderImageNodeTransform(slot, image->retractNode != -1 ? image->retractNode : image->muzzleNode,
                                  transform);
}

// Aims from the muzzle at the point the eye looks at, so that shots meet the view's centre
// although the muzzle sits beside the eye. Writes a unit vector and returns true, or returns false
// and leaves *vector alone.
bool ShapeBase::correctMuzzleAim(const MatrixF &muzzle, Point3F *vector)
{
   MatrixF eye;
   getEyeTransform(&eye);
   const Point3F eyePoint = eye.getPosition();
   Point3F ahead(0, 500, 0);
   eye.transformVector(ahead);
   ahead = eyePoint.plus(ahead);

   // When the ray hits nothing, the target stays the point 500 units ahead of the eye.
   Point3F collide = ahead;
   Container &container = isClientObject() ? gClientContainer : gServerContainer;
   // The ray starts at the object's own eye and would otherwise be able to hit the object itself.
   // The suspend and resume calls must stay paired, so do not return between them.
   suspendCollision();
   RayHit hit;
   if (container.castRay(eyePoint, ahead, 0xFFFFFFFF, &hit))
      collide = hit.point;
   resumeCollision();
   Point3F toCollide = collide.minus(eyePoint);
   const F32 eyeDistance = mathDot(toCollide, toCollide);
   // These are squared distances: 0.04 is 0.2 units and 36 is 6 units. A hit 2 units away is moved
   // out to 6 on the same line of sight. With a muzzle 0.5 to the side and 1 ahead of the eye,
   // that cuts the aim's turn from about 27 degrees to about 6.
   if (eyeDistance > 0.04f && eyeDistance < 36.0f)
   {
      mathNormalize3F(toCollide);
      collide = eyePoint.plus(toCollide.times(6.0f));
   }
   Point3F aim = collide.minus(muzzle.getPosition());
   // A target within 0.2 units of the muzzle gives no dependable direction, so the caller's vector
   // is kept.
   if (mathDot(aim, aim) <= 0.04f)
      return false;
   mathNormalize3F(aim);
   *vector = aim;
   return true;
}

namespace
{
   /// Whether the object's own client sees through its eye (and is a
   /// player, not a computer).
   bool firstPersonClient(ShapeBase *object)
   {
      // An object without a controlling client gives false, so its aim stays uncorrected.
      GameConnection *client = object->getControllingClient();
      return client && !client->isAIControlled() && client->isFirstPerson();
   }
}

// Starts with the muzzle's Y axis, its forward direction, and lets the correction overwrite it.
// The correction's result can be ignored because a refusal leaves that axis in place.
void ShapeBase::getMuzzleVector(U32 slot, Point3F *vector)
{
   MatrixF muzzle;
   getMuzzleTransform(slot, &muzzle);
   *vector = muzzle.getColumn(1);
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (image && image->correctMuzzleVector && firstPersonClient(this))
      correctMuzzleAim(muzzle, vector);
}

void ShapeBase::getRenderMuzzleVector(U32 slot, Point3F *vector)
{
   MatrixF muzzle;
   getRenderMuzzleTransform(slot, &muzzle);
   *vector = muzzle.getColumn(1);
   const ShapeBaseImageData *image = getMountedImage(slot);
   if (image && image->correctMuzzleVector && firstPersonClient(this))
      correctMuzzleAim(muzzle, vector);
}

void ShapeBase::getMuzzlePoint(U32 slot, Point3F *point)
{
   MatrixF muzzle;
   getMuzzleTransform(slot, &muzzle);
   *point = muzzle.getPosition();
}

void ShapeBase::getRenderMuzzlePoint(U32 slot, Point3F *point)
{
   MatrixF muzzle;
   getRenderMuzzleTransform(slot, &muzzle);
   *point = muzzle.getPosition();
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBase, mountImage, bool, 4, 6,
              "(ShapeBaseImageData image, int slot, bool loaded=true, string skinTag=NULL)")
{
   // Script arguments begin at argv[2], after the method name and the object, so argc is two more
   // than the number of values passed.
   ShapeBaseImageData *image = findImage(argv[2]);
   if (!image)
      return false;
   const U32 slot = U32(atoi(argv[3]));
   // Only a call of exactly five arguments says whether it is loaded.
   const bool loaded = argc == 5 ? strToBool(argv[4]) : true;
   TaggedStringHandle skin;
   // A tagged string starts with the character of code 1, followed by its number in decimal: that
   // character and "42" give tag 42. Other text leaves the skin empty.
   if (argc == 6 && argv[5][0] == 1)
      skin = TaggedStringHandle(U32(strtoul(argv[5] + 1, nullptr, 10)));
   return validSlot(slot) && object->mountImage(image, slot, loaded, skin);
}

ConsoleMethod(ShapeBase, unmountImage, bool, 3, 3, "(int slot)")
{
   return object->unmountImage(U32(atoi(argv[2])));
}

// Scripts get the datablock's id, with 0 for an empty or bad slot. Text that is not a number reads
// as slot 0 here and in the other slot methods.
ConsoleMethod(ShapeBase, getMountedImage, S32, 3, 3, "(int slot)")
{
   ShapeBaseImageData *image = object->getMountedImage(U32(atoi(argv[2])));
   return image ? S32(image->getId()) : 0;
}

ConsoleMethod(ShapeBase, getPendingImage, S32, 3, 3, "(int slot)")
{
   ShapeBaseImageData *image = object->getPendingImage(U32(atoi(argv[2])));
   return image ? S32(image->getId()) : 0;
}

ConsoleMethod(ShapeBase, isImageFiring, bool, 3, 3, "(int slot)")
{
   return object->isImageFiring(U32(atoi(argv[2])));
}

ConsoleMethod(ShapeBase, isImageMounted, bool, 3, 3, "(ShapeBaseImageData db)")
{
   ShapeBaseImageData *image = findImage(argv[2]);
   return image && object->getMountSlot(image) != -1;
}

// An unknown datablock becomes null and so gives -1, the same as one that is not mounted.
ConsoleMethod(ShapeBase, getMountSlot, S32, 3, 3, "(ShapeBaseImageData db)")
{
   return object->getMountSlot(findImage(argv[2]));
}

// Tells a bad slot (-1) from a slot without a skin (0).
ConsoleMethod(ShapeBase, getImageSkinTag, S32, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   return validSlot(slot) ? S32(object->getImageSkinTag(slot)) : -1;
}

// A bad slot gives "Error", while an empty one gives the empty text.
ConsoleMethod(ShapeBase, getImageState, const char *, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   return validSlot(slot) ? object->getImageState(slot) : "Error";
}

ConsoleMethod(ShapeBase, getImageTrigger, bool, 3, 3, "(int slot)")
{
   return object->getImageTriggerState(U32(atoi(argv[2])));
}

ConsoleMethod(ShapeBase, setImageTrigger, bool, 4, 4, "(int slot, bool isTriggered)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   object->setImageTriggerState(slot, strToBool(argv[3]));
   // Reads the flag back instead of echoing the argument, so asking for true on a client object or
   // an empty slot gives false.
   return object->getImageTriggerState(slot);
}

ConsoleMethod(ShapeBase, getImageAmmo, bool, 3, 3, "(int slot)")
{
   return object->getImageAmmoState(U32(atoi(argv[2])));
}

// Returns the requested value, not the stored one: true for an image that uses energy, although
// its flag was not touched.
ConsoleMethod(ShapeBase, setImageAmmo, bool, 4, 4, "(int slot, bool hasAmmo)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   const bool ammo = strToBool(argv[3]);
   object->setImageAmmoState(slot, ammo);
   return ammo;
}

ConsoleMethod(ShapeBase, getImageLoaded, bool, 3, 3, "(int slot)")
{
   return object->getImageLoadedState(U32(atoi(argv[2])));
}

// Also echoes the request, so an empty slot still gives true when asked to be loaded.
ConsoleMethod(ShapeBase, setImageLoaded, bool, 4, 4, "(int slot, bool loaded)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   const bool loaded = strToBool(argv[3]);
   object->setImageLoadedState(slot, loaded);
   return loaded;
}

// A bad slot gives plain Y, the forward axis of an unturned object; a valid but empty slot gives
// the object's real forward direction.
ConsoleMethod(ShapeBase, getMuzzleVector, const char *, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return "0 1 0";
   Point3F vector;
   object->getMuzzleVector(slot, &vector);
   return scriptPointText(vector);
}

// A bad slot gives the world's origin, while a valid but empty one gives the object's position.
ConsoleMethod(ShapeBase, getMuzzlePoint, const char *, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return "0 0 0";
   Point3F point;
   object->getMuzzlePoint(slot, &point);
   return scriptPointText(point);
}
