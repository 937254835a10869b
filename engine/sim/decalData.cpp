/*
 * Exposes a decal's sizes, texture, glow flag and life to script, checks them in preload and
 * carries them over the network as a datablock. packData and unpackData must handle the same
 * fields in the same order and widths, since the stream holds no field names. preload sets
 * negative numbers to zero but refuses an empty texture name.
 */
#include "sim/decalData.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "platform/platformString.h"
#include "sim/decalManager.h"

ImplementDataBlockClass(DecalData);
ConsoleDatablockType(TypeDecalDataPtr, DecalData)

DecalData::DecalData()
   : sizeX(1.0f), sizeY(1.0f), textureName(StringTable->insert("")), selfIlluminated(false),
     lifeSpan(DecalManager::smDecalTimeout)
{
}

DecalData::~DecalData()
{
   // Placed decals keep a raw pointer to their datablock, and aging and drawing read through it,
   // so they must leave the manager before this memory goes.
   if (gDecalManager)
      gDecalManager->removeDataDecals(this);
}

void DecalData::declareFields()
{
   // Only the decal's own fields, with no group heading.
   addField("sizeX", TypeF32, FieldOffset(sizeX, DecalData));
   addField("sizeY", TypeF32, FieldOffset(sizeY, DecalData));
   addField("textureName", TypeFilename, FieldOffset(textureName, DecalData));
   addField("SelfIlluminated", TypeBool, FieldOffset(selfIlluminated, DecalData));
   addField("LifeSpan", TypeS32, FieldOffset(lifeSpan, DecalData));
}

bool DecalData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (sizeX < 0.0f)
   {
      Con::printWarning("DecalData::preload: sizeX < 0");
      sizeX = 0.0f;
   }
   if (sizeY < 0.0f)
      sizeY = 0.0f;
   // A negative life would read as some 49 days where it is taken unsigned.
   if (lifeSpan < 0)
   {
      Con::printWarning("DecalData::preload: LifeSpan < 0");
      lifeSpan = 0;
   }
   if (!textureName || !textureName[0])
   {
      strFormat(errorText, errorSize, "No texture name for decal!");
      return false;
   }
   // The server stops after checking the values; only the client goes on to load the texture.
   if (server)
      return true;
   textureHandle.set(textureName, TextureKind::Mipped, false);
   if (textureHandle.isNull())
   {
      // A texture that cannot be loaded fails the whole preload, so drawing can bind the handle
      // without testing it.
      strFormat(errorText, errorSize, "Unable to load texture: %s for decal!", textureName);
      return false;
   }
   return true;
}

void DecalData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(sizeX);
   stream->write(sizeY);
   stream->writeText(textureName, 255);
   stream->write(U8(selfIlluminated ? 1 : 0));
   stream->write(lifeSpan);
}

void DecalData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&sizeX);
   stream->read(&sizeY);
   textureName = stream->readInternedString();
   // A bit stream's reads answer true even past the end: its error flag
   // tells whether the byte was there.
   U8 illuminated = 0;
   stream->read(&illuminated);
   if (stream->isValid())
      selfIlluminated = illuminated != 0;
   stream->read(&lifeSpan);
}
