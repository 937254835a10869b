// The four image slots of a shape-based object as script meets them: which
// image each holds, in which state, with which flags and skin, where its
// muzzle is; and the script methods. Every operation refuses a slot outside
// 0..3.
#include "game/shapeBase.h"

#include "console/console.h"
#include "console/simManager.h"
#include "game/shapeImage.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>

namespace
{
   bool validSlot(U32 slot)
   {
      return slot < U32(ShapeBase::MaxMountedImages);
   }

   ShapeBaseImageData *findImage(const char *text)
   {
      ShapeBaseImageData *image = nullptr;
      Sim::findObject(text, image);
      return image;
   }
}

bool ShapeBase::mountImage(ShapeBaseImageData *image, U32 slot, bool loaded, const TaggedStringHandle &skin)
{
   if (!validSlot(slot) || !image)
      return false;
   MountedImage &mounted = mMountedImageList[slot];
   mounted.dataBlock = image;
   mounted.nextImage = nullptr;
   mounted.skinNameHandle = skin;
   mounted.state = 0;
   mounted.loaded = loaded;
   mounted.triggerDown = false;
   markDirty(ImageBit << slot);
   return true;
}

bool ShapeBase::unmountImage(U32 slot)
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return false;
   mMountedImageList[slot] = MountedImage();
   markDirty(ImageBit << slot);
   return true;
}

ShapeBaseImageData *ShapeBase::getMountedImage(U32 slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].dataBlock : nullptr;
}

ShapeBaseImageData *ShapeBase::getPendingImage(U32 slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].nextImage : nullptr;
}

S32 ShapeBase::getMountSlot(const ShapeBaseImageData *image) const
{
   for (S32 slot = 0; slot < MaxMountedImages; slot++)
      if (image && mMountedImageList[slot].dataBlock == image)
         return slot;
   return -1;
}

bool ShapeBase::isImageFiring(U32 slot) const
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return false;
   const MountedImage &mounted = mMountedImageList[slot];
   return mounted.dataBlock->state[mounted.state].fire;
}

const char *ShapeBase::getImageState(U32 slot) const
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return "";
   const MountedImage &mounted = mMountedImageList[slot];
   const char *name = mounted.dataBlock->state[mounted.state].name;
   return name ? name : "";
}

void ShapeBase::setImageTriggerState(U32 slot, bool trigger)
{
   if (validSlot(slot) && isServerObject() && mMountedImageList[slot].dataBlock)
      mMountedImageList[slot].triggerDown = trigger;
}

bool ShapeBase::getImageTriggerState(U32 slot) const
{
   return validSlot(slot) && isServerObject() && mMountedImageList[slot].triggerDown;
}

void ShapeBase::setImageAmmoState(U32 slot, bool ammo)
{
   if (validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].ammo != ammo)
   {
      mMountedImageList[slot].ammo = ammo;
      markDirty(ImageBit << slot);
   }
}

bool ShapeBase::getImageAmmoState(U32 slot) const
{
   return validSlot(slot) && mMountedImageList[slot].ammo;
}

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

U32 ShapeBase::getImageSkinTag(U32 slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].skinNameHandle.getId() : 0;
}

void ShapeBase::getMuzzleVector(U32 slot, Point3F *vector)
{
   MatrixF transform;
   const ShapeBaseImageData *image = getMountedImage(slot);
   getMountTransform(image ? U32(image->mountPoint) : slot, &transform);
   *vector = transform.getColumn(1);
}

void ShapeBase::getMuzzlePoint(U32 slot, Point3F *point)
{
   MatrixF transform;
   const ShapeBaseImageData *image = getMountedImage(slot);
   getMountTransform(image ? U32(image->mountPoint) : slot, &transform);
   *point = transform.getPosition();
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBase, mountImage, bool, 4, 6,
              "(ShapeBaseImageData image, int slot, bool loaded=true, string skinTag=NULL)")
{
   ShapeBaseImageData *image = findImage(argv[2]);
   if (!image)
      return false;
   const U32 slot = U32(atoi(argv[3]));
   // Only a call of exactly five arguments says whether it is loaded.
   const bool loaded = argc == 5 ? strToBool(argv[4]) : true;
   TaggedStringHandle skin;
   if (argc == 6 && argv[5][0] == 1)
      skin = TaggedStringHandle(U32(strtoul(argv[5] + 1, nullptr, 10)));
   return validSlot(slot) && object->mountImage(image, slot, loaded, skin);
}

ConsoleMethod(ShapeBase, unmountImage, bool, 3, 3, "(int slot)")
{
   return object->unmountImage(U32(atoi(argv[2])));
}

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

ConsoleMethod(ShapeBase, getMountSlot, S32, 3, 3, "(ShapeBaseImageData db)")
{
   return object->getMountSlot(findImage(argv[2]));
}

ConsoleMethod(ShapeBase, getImageSkinTag, S32, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   return validSlot(slot) ? S32(object->getImageSkinTag(slot)) : -1;
}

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
   return object->getImageTriggerState(slot);
}

ConsoleMethod(ShapeBase, getImageAmmo, bool, 3, 3, "(int slot)")
{
   return object->getImageAmmoState(U32(atoi(argv[2])));
}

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

ConsoleMethod(ShapeBase, setImageLoaded, bool, 4, 4, "(int slot, bool loaded)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   const bool loaded = strToBool(argv[3]);
   object->setImageLoadedState(slot, loaded);
   return loaded;
}

ConsoleMethod(ShapeBase, getMuzzleVector, const char *, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return "0 1 0";
   Point3F vector;
   object->getMuzzleVector(slot, &vector);
   return scriptPointText(vector);
}

ConsoleMethod(ShapeBase, getMuzzlePoint, const char *, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return "0 0 0";
   Point3F point;
   object->getMuzzlePoint(slot, &point);
   return scriptPointText(point);
}
