/*
 * Gives sub-objects without an owner neutral values (unit scale, identity transform) and reads one
 * from its keyed stream, where the single key accepted is the mirror's.
 */
#include "interior/interiorSubObject.h"

#include "console/console.h"
#include "core/stream.h"
#include "interior/interiorInstance.h"
#include "interior/mirrorSubObject.h"

InteriorSubObject::InteriorSubObject() : owner(nullptr)
{
}

bool InteriorSubObject::readSubObject(Stream &stream)
{
   return stream.getStatus() == Stream::Ok;
}

bool InteriorSubObject::writeSubObject(Stream &stream) const
{
   return stream.getStatus() == Stream::Ok;
}

Point3F InteriorSubObject::getOwnerScale() const
{
   return owner ? owner->getScale() : Point3F(1, 1, 1);
}

const MatrixF &InteriorSubObject::getOwnerTransform() const
{
   // The function answers a reference, so the fallback has to outlive the call; a local matrix
   // would dangle.
   static const MatrixF identity;
   return owner ? owner->getTransform() : identity;
}

InteriorSubObject *readSubObjectFromStream(Stream &stream)
{
   U32 key = 0;
   if (!stream.read(&key))
      return nullptr;
   if (key != MirrorSubObject::StreamKey)
   {
      Con::printError("Bad key in subObject stream!");
      return nullptr;
   }
   // The caller owns the mirror it gets back; one whose body fails to read is deleted here.
   MirrorSubObject *mirror = new MirrorSubObject;
   if (mirror->readSubObject(stream))
      return mirror;
   delete mirror;
   return nullptr;
}
