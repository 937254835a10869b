/*
 * Stores mission rectangles on the server and copies them to client ghosts. A change goes through
 * setArea, which marks the object dirty; packUpdate then writes the values behind a flag bit and
 * unpackUpdate reads them back in the same order. The two classes work alike, but MissionArea adds
 * the flight ceiling values, a shared current area and a check in onAdd against a second server
 * object.
 */
#include "game/missionArea.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "math/mathIO.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"

ImplementNetObjectClass(MissionRegion);
ImplementNetObjectClass(MissionArea);

// Starts as the same rectangle the constructors use, so a reader gets a usable area before any
// MissionArea has been added.
RectI MissionArea::smCurrentArea(768, 768, 512, 512);

//----------------------------------------------------------------------------
// MissionRegion

MissionRegion::MissionRegion() : mArea(768, 768, 512, 512)
{
   mNetFlags |= Ghostable | ScopeAlways;
}

void MissionRegion::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Dimensions");
   addField("area", TypeRectI, FieldOffset(mArea, MissionRegion));
   endFieldGroup("Dimensions");
}

bool MissionRegion::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Passing the object its own area changes no value; it is done for the dirty mark, so that an
   // area given through the fields is sent.
   setArea(mArea);
   return true;
}

void MissionRegion::setArea(const RectI &area)
{
   mArea = area;
   // Only the server's object has clients to update; on a ghost the call just changes the local
   // value.
   if (isServerObject())
      markDirty(UpdateMask);
}

U32 MissionRegion::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   // The flag bit is written even when no area follows, because the reader takes one bit in every
   // case. Skipping it would shift everything read after it.
   if (stream->writeBit((mask & UpdateMask) != 0))
      writeRectI(*stream, mArea);
   return 0;
}

void MissionRegion::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Writes the member directly instead of calling setArea, so receiving an update has no further
   // effects.
   if (stream->readBit())
      readRectI(*stream, &mArea);
}

ConsoleMethod(MissionRegion, getArea, const char *, 2, 2, "()Returns 4 fields: starting x, starting y, extent x, extent y")
{
   const RectI &area = object->getArea();
   // 48 is the exact worst case: four numbers of 11 characters such as -2147483648, three spaces
   // and the terminator.
   char *text = Con::allocReturnBuffer(48);
   strFormat(text, 48, "%d %d %d %d", area.point.x, area.point.y, area.extent.x, area.extent.y);
   return text;
}

ConsoleMethod(MissionRegion, setArea, void, 6, 6, "(int x, int y, int width, int length)")
{
   if (object->isClientObject())
   {
      Con::printError("MissionRegion::cSetArea - cannot alter client object!");
      return;
   }
   // argv[0] and argv[1] hold the method name and the object, so the four numbers start at argv[2]
   // and argc must be 6.
   object->setArea(RectI(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]), strToInt(argv[5])));
}

//----------------------------------------------------------------------------
// MissionArea

MissionArea::MissionArea() : mArea(768, 768, 512, 512), mFlightCeiling(2000), mFlightCeilingRange(50)
{
   mNetFlags |= Ghostable | ScopeAlways;
}

void MissionArea::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Dimensions");
   addField("area", TypeRectI, FieldOffset(mArea, MissionArea));
   addField("flightCeiling", TypeF32, FieldOffset(mFlightCeiling, MissionArea));
   addField("flightCeilingRange", TypeF32, FieldOffset(mFlightCeilingRange, MissionArea));
   endFieldGroup("Dimensions");
}

bool MissionArea::onAdd()
{
   // Checked before Parent::onAdd, so a refused duplicate returns before any base class
   // registration has begun. Client ghosts skip the check.
   if (isServerObject() && getServerObject())
   {
      Con::printError("MissionArea::onAdd - MissionArea already instantiated!");
      return false;
   }
   if (!Parent::onAdd())
      return false;
   setArea(mArea);
   return true;
}

MissionArea *MissionArea::getServerObject()
{
   SimSet *set = Sim::gGhostAlwaysSet;
   if (!set)
      return nullptr;
   // The set holds objects of many classes, so each is tested by cast and the first match wins. A
   // missing set counts as no area, which lets onAdd proceed.
   for (U32 i = 0; i < set->size(); i++)
      if (MissionArea *area = dynamic_cast<MissionArea *>(set->at(i)))
         return area;
   return nullptr;
}

void MissionArea::setArea(const RectI &area)
{
   mArea = area;
   // One value serves the whole process, so the latest call on any MissionArea, server object or
   // ghost, decides it.
   smCurrentArea = area;
   if (isServerObject())
      markDirty(UpdateMask);
}

U32 MissionArea::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & UpdateMask) != 0))
   {
      // The ceiling values travel under the same bit as the area, so marking UpdateMask resends
      // all three; unpackUpdate must read them in this order.
      writeRectI(*stream, mArea);
      stream->write(mFlightCeiling);
      stream->write(mFlightCeilingRange);
   }
   return 0;
}

void MissionArea::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      readRectI(*stream, &mArea);
      stream->read(&mFlightCeiling);
      stream->read(&mFlightCeilingRange);
   }
}

ConsoleMethod(MissionArea, getArea, const char *, 2, 2, "()Returns 4 fields: starting x, starting y, extents x, extents y")
{
   const RectI &area = object->getArea();
   char *text = Con::allocReturnBuffer(48);
   strFormat(text, 48, "%d %d %d %d", area.point.x, area.point.y, area.extent.x, area.extent.y);
   return text;
}

ConsoleMethod(MissionArea, setArea, void, 6, 6, "(int x, int y, int width, int height)")
{
   if (object->isClientObject())
   {
      Con::printError("MissionArea::cSetArea - cannot alter client object!");
      return;
   }
   object->setArea(RectI(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]), strToInt(argv[5])));
}
