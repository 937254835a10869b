#include "game/shapeBase.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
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

   /// One default-constructed datablock, kept for the program's life.
   const ShapeBaseData &classDefaults()
   {
      static const ShapeBaseData defaults;
      return defaults;
   }
}

//-----------------------------------------------------------------------------
// ShapeBaseData

ShapeBaseData::ShapeBaseData()
   : shapeName(StringTable->insert("")), cloakTexName(StringTable->insert("")),
     debrisShapeName(StringTable->insert("")), computeCRC(false), computedCRC(0), shadowEnable(false),
     shadowCanMove(false), shadowCanAnimate(false), emap(false), isInvincible(false), renderWhenDestroyed(true),
     inheritEnergyFromMount(false), mass(1), drag(0), density(1), maxEnergy(0), cameraMaxDist(0),
     cameraMinDist(0.2f), cameraDefaultFov(90), cameraMinFov(5), cameraMaxFov(120), firstPersonOnly(false),
     useEyePoint(false), observeThroughObject(false), debrisId(0), explosionId(0), underwaterExplosionId(0)
{
}

void ShapeBaseData::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Shadows");
   addField("shadowEnable", TypeBool, FieldOffset(shadowEnable, ShapeBaseData));
   addField("shadowCanMove", TypeBool, FieldOffset(shadowCanMove, ShapeBaseData));
   addField("shadowCanAnimate", TypeBool, FieldOffset(shadowCanAnimate, ShapeBaseData));
   endFieldGroup("Shadows");
   beginFieldGroup("Render");
   addField("shapeFile", TypeFilename, FieldOffset(shapeName, ShapeBaseData));
   addField("cloakTexture", TypeFilename, FieldOffset(cloakTexName, ShapeBaseData));
   addField("emap", TypeBool, FieldOffset(emap, ShapeBaseData));
   endFieldGroup("Render");
   beginFieldGroup("Destruction");
   addField("renderWhenDestroyed", TypeBool, FieldOffset(renderWhenDestroyed, ShapeBaseData));
   addField("debrisShapeName", TypeFilename, FieldOffset(debrisShapeName, ShapeBaseData));
   endFieldGroup("Destruction");
   beginFieldGroup("Physics");
   addField("mass", TypeF32, FieldOffset(mass, ShapeBaseData));
   addField("drag", TypeF32, FieldOffset(drag, ShapeBaseData));
   addField("density", TypeF32, FieldOffset(density, ShapeBaseData));
   endFieldGroup("Physics");
   beginFieldGroup("Damage/Energy");
   addField("maxEnergy", TypeF32, FieldOffset(maxEnergy, ShapeBaseData));
   addField("inheritEnergyFromMount", TypeBool, FieldOffset(inheritEnergyFromMount, ShapeBaseData));
   addField("isInvincible", TypeBool, FieldOffset(isInvincible, ShapeBaseData));
   endFieldGroup("Damage/Energy");
   beginFieldGroup("Camera");
   addField("cameraMaxDist", TypeF32, FieldOffset(cameraMaxDist, ShapeBaseData));
   addField("cameraMinDist", TypeF32, FieldOffset(cameraMinDist, ShapeBaseData));
   addField("cameraDefaultFov", TypeF32, FieldOffset(cameraDefaultFov, ShapeBaseData));
   addField("cameraMinFov", TypeF32, FieldOffset(cameraMinFov, ShapeBaseData));
   addField("cameraMaxFov", TypeF32, FieldOffset(cameraMaxFov, ShapeBaseData));
   addField("firstPersonOnly", TypeBool, FieldOffset(firstPersonOnly, ShapeBaseData));
   addField("useEyePoint", TypeBool, FieldOffset(useEyePoint, ShapeBaseData));
   addField("observeThroughObject", TypeBool, FieldOffset(observeThroughObject, ShapeBaseData));
   endFieldGroup("Camera");
   beginFieldGroup("Misc");
   addField("computeCRC", TypeBool, FieldOffset(computeCRC, ShapeBaseData));
   endFieldGroup("Misc");
}

namespace
{
   /// The members of the network form sent as "differs from the class
   /// default" flags, in their order.
   F32 ShapeBaseData::*const DefaultedFloats[] = {
      &ShapeBaseData::mass,          &ShapeBaseData::drag,          &ShapeBaseData::density,
      &ShapeBaseData::maxEnergy,     &ShapeBaseData::cameraMaxDist, &ShapeBaseData::cameraMinDist,
      &ShapeBaseData::cameraDefaultFov, &ShapeBaseData::cameraMinFov, &ShapeBaseData::cameraMaxFov,
   };

   /// A datablock id that is sent: 1 bit, then id - 3 in 10 bits.
   void writeDataBlockId(BitStream *stream, S32 id)
   {
      if (stream->writeBit(id != 0))
         SimDataBlock::writeId(stream, SimObjectId(id));
   }

   S32 readDataBlockId(BitStream *stream)
   {
      return stream->readBit() ? S32(SimDataBlock::readId(stream)) : 0;
   }

   InternedString readName(BitStream *stream)
   {
      char text[256];
      stream->readText(text);
      return StringTable->insert(text);
   }
}

void ShapeBaseData::packData(BitStream *stream)
{
   Parent::packData(stream);
   if (stream->writeBit(computeCRC))
      stream->write(computedCRC);
   stream->writeBit(shadowEnable);
   stream->writeBit(shadowCanMove);
   stream->writeBit(shadowCanAnimate);
   stream->writeText(shapeName ? shapeName : "");
   stream->writeText(cloakTexName ? cloakTexName : "");
   if (cameraDefaultFov < cameraMinFov)
      cameraDefaultFov = cameraMinFov;
   else if (cameraDefaultFov > cameraMaxFov)
      cameraDefaultFov = cameraMaxFov;
   for (F32 ShapeBaseData::*member : DefaultedFloats)
      if (stream->writeBit(this->*member != classDefaults().*member))
         stream->write(this->*member);
   stream->writeText(debrisShapeName ? debrisShapeName : "");
   stream->writeBit(observeThroughObject);
   writeDataBlockId(stream, debrisId);
   stream->writeBit(emap);
   stream->writeBit(isInvincible);
   stream->writeBit(renderWhenDestroyed);
   writeDataBlockId(stream, explosionId);
   writeDataBlockId(stream, underwaterExplosionId);
   stream->writeBit(inheritEnergyFromMount);
   stream->writeBit(firstPersonOnly);
   stream->writeBit(useEyePoint);
}

void ShapeBaseData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readBit();
   if (computeCRC)
      stream->read(&computedCRC);
   shadowEnable = stream->readBit();
   shadowCanMove = stream->readBit();
   shadowCanAnimate = stream->readBit();
   shapeName = readName(stream);
   cloakTexName = readName(stream);
   for (F32 ShapeBaseData::*member : DefaultedFloats)
   {
      F32 value = classDefaults().*member;
      if (stream->readBit())
         stream->read(&value);
      // A value that is no number would poison every comparison with it.
      this->*member = std::isfinite(value) ? value : classDefaults().*member;
   }
   debrisShapeName = readName(stream);
   observeThroughObject = stream->readBit();
   debrisId = readDataBlockId(stream);
   emap = stream->readBit();
   isInvincible = stream->readBit();
   renderWhenDestroyed = stream->readBit();
   explosionId = readDataBlockId(stream);
   underwaterExplosionId = readDataBlockId(stream);
   inheritEnergyFromMount = stream->readBit();
   firstPersonOnly = stream->readBit();
   useEyePoint = stream->readBit();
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
   const ShapeBaseData *limits = data ? data : &classDefaults();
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

void ShapeBase::queryCameraScope(NetConnection *connection, CameraScopeQuery *query)
{
   MatrixF eye;
   getEyeTransform(&eye);
   query->camera = this;
   query->pos = eye.getPosition();
   query->orientation = eye.getColumn(1);
   F32 fov = 0;
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   if (game && game->getControlCameraFov(&fov))
   {
      query->fov = F32(fov * 3.14159265358979323846 / 360.0);
      query->sinFov = std::sin(query->fov);
      query->cosFov = std::cos(query->fov);
   }
   query->visibleDistance =
      gServerSceneGraph && gServerSceneGraph->getCurrentSky() ? gServerSceneGraph->getVisibleDistance() : 1000.0f;
   connection->markInScope(this);
   if (SceneGraph *graph = getSceneGraph())
   {
      graph->scopeScene(query->pos, query->visibleDistance, connection);
      return;
   }
   gServerContainer.forEachObject(
      [](SceneObject *object, void *key) {
         if (object->isGhostable() && !object->isScopeAlways())
            static_cast<NetConnection *>(key)->markInScope(object);
      },
      connection);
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
