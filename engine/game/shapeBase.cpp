#include "game/shapeBase.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "math/mathMatrix.h"
#include <cmath>

ImplementDataBlockClass(ShapeBaseData);
ImplementNetObjectClass(ShapeBase);

namespace
{
   F32 clampLevel(F32 level, F32 most)
   {
      if (!(level > 0))   // NaN too
         return 0;
      return level < most ? level : most;
   }
}

//-----------------------------------------------------------------------------
// ShapeBaseData

ShapeBaseData::ShapeBaseData()
   : cameraDefaultFov(90), cameraMinFov(5), cameraMaxFov(120), firstPersonOnly(false), useEyePoint(false)
{
}

void ShapeBaseData::declareFields()
{
   Parent::declareFields();
   addField("cameraDefaultFov", TypeF32, FieldOffset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, FieldOffset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, FieldOffset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, FieldOffset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, FieldOffset(useEyePoint, ShapeBaseData));
}

bool ShapeBaseData::onAdd()
{
   return Parent::onAdd();
}

//-----------------------------------------------------------------------------
// ShapeBase

ShapeBase::ShapeBase()
   : mControlObject(nullptr), mControllingObject(nullptr), mCameraFov(90), mDamageFlash(0), mWhiteOut(0),
     mInvincibleEffect(0)
{
}

ShapeBase::~ShapeBase()
{
   setControlObject(nullptr);
   if (mControllingObject)
      mControllingObject->setControlObject(nullptr);
}

void ShapeBase::onRemove()
{
   setControlObject(nullptr);
   if (mControllingObject)
      mControllingObject->setControlObject(nullptr);
   Parent::onRemove();
}

bool ShapeBase::onNewDataBlock(GameBaseData *db)
{
   if (!Parent::onNewDataBlock(db) || !dynamic_cast<ShapeBaseData *>(db))
      return false;
   mCameraFov = getDefaultCameraFov();
   setCameraFov(mCameraFov);
   return true;
}

void ShapeBase::setControlObject(ShapeBase *object)
{
   if (object == mControlObject)
      return;
   for (ShapeBase *below = object; below; below = below->mControlObject)
      if (below == this)
         return;   // a cycle
   if (mControlObject)
      mControlObject->mControllingObject = nullptr;
   if (object && object->mControllingObject)
      object->mControllingObject->setControlObject(nullptr);
   mControlObject = object;
   if (object)
      object->mControllingObject = this;
}

void ShapeBase::getEyeTransform(MatrixF *transform)
{
   *transform = getTransform();
}

void ShapeBase::getCameraTransform(F32 *, MatrixF *transform)
{
   getEyeTransform(transform);
}

void ShapeBase::clampFovLimits(F32 *minFov, F32 *maxFov) const
{
   ShapeBaseData *data = getShapeDataBlock();
   static const ShapeBaseData defaults;
   const ShapeBaseData *limits = data ? data : &defaults;
   *minFov = limits->cameraMinFov;
   *maxFov = limits->cameraMaxFov;
}

F32 ShapeBase::getDefaultCameraFov() const
{
   ShapeBaseData *data = getShapeDataBlock();
   return data ? data->cameraDefaultFov : 90.0f;
}

void ShapeBase::setCameraFov(F32 fov)
{
   F32 minFov, maxFov;
   clampFovLimits(&minFov, &maxFov);
   if (!std::isfinite(fov))
      return;
   mCameraFov = fov < minFov ? minFov : (fov > maxFov ? maxFov : fov);
}

bool ShapeBase::isValidCameraFov(F32 fov) const
{
   F32 minFov, maxFov;
   clampFovLimits(&minFov, &maxFov);
   return fov >= minFov && fov <= maxFov;
}

U32 ShapeBase::getPacketDataChecksum(GameConnection *connection)
{
   U8 buffer[1500] = {};
   BitStream stream(buffer, sizeof(buffer));
   writePacketData(connection, &stream);
   U32 bits = U32(stream.getBitPosition());
   U32 bytes = (bits + 7) >> 3;
   // The last byte's unused bits are cleared so only written bits count.
   if (bits & 7)
      buffer[bytes - 1] &= U8((1u << (bits & 7)) - 1);
   const U8 length[4] = {U8(bits), U8(bits >> 8), U8(bits >> 16), U8(bits >> 24)};
   return crc32OfBuffer(buffer, bytes, crc32OfBuffer(length, sizeof(length)));
}

void ShapeBase::setDamageFlash(F32 level)
{
   mDamageFlash = clampLevel(level, 1);
}

void ShapeBase::setWhiteOut(F32 level)
{
   mWhiteOut = clampLevel(level, 1.5f);
}

void ShapeBase::setInvincibleEffect(F32 level)
{
   mInvincibleEffect = clampLevel(level, 1);
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBase, setDamageFlash, void, 3, 3, "(flash level)")
{
   object->setDamageFlash(F32(atof(argv[2])));
}

ConsoleMethod(ShapeBase, getDamageFlash, F32, 2, 2, "")
{
   return object->getDamageFlash();
}

ConsoleMethod(ShapeBase, setWhiteOut, void, 3, 3, "(flashLevel)")
{
   object->setWhiteOut(F32(atof(argv[2])));
}

ConsoleMethod(ShapeBase, getWhiteOut, F32, 2, 2, "")
{
   return object->getWhiteOut();
}

ConsoleMethod(ShapeBase, getCameraFov, F32, 2, 2, "")
{
   return object->isServerObject() ? object->getCameraFov() : 0.0f;
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "(float fov)")
{
   if (object->isServerObject())
      object->setCameraFov(F32(atof(argv[2])));
}
