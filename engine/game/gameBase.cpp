/*
 * Ties a game object to its datablock, its place in a tick list and its network updates. A server
 * object has its datablock stored first and bound in onAdd, while a ghost binds it in unpackUpdate
 * and must have it before onAdd. Each then joins the process list of its own side. Later changes
 * go through setDataBlock and onNewDataBlock, which mark the bits that packUpdate turns into data.
 */
#include "game/gameBase.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "terrain/waterBlock.h"

#include <cmath>

ImplementDataBlockClass(GameBaseData);
ImplementNetObjectClass(GameBase);
ConsoleDatablockType(TypeGameBaseDataPtr, GameBaseData)

namespace
{
   bool isSet(InternedString text)
   {
      return text && *text;
   }
}

//-----------------------------------------------------------------------------
// ProcessLink

void ProcessLink::unlink()
{
   // The links form a ring, and a lone link points at itself. Unlinking it again therefore only
   // rewrites its own pointers.
   prev->next = next;
   next->prev = prev;
   next = prev = this;
}

void ProcessLink::linkBefore(ProcessLink *other)
{
   // This link must be alone, or its old neighbours would still point at it. In a ring A, B,
   // linking X before B gives A, X, B.
   next = other;
   prev = other->prev;
   prev->next = this;
   other->prev = this;
}

void ProcessLink::linkChainBefore(ProcessLink *other)
{
   // In a ring, prev of the first link is the last one; it is saved here because prev is
   // overwritten below. Splicing the ring X, Y before B in A, B gives A, X, Y, B.
   ProcessLink *last = prev;
   last->next = other;
   prev = other->prev;
   prev->next = this;
   other->prev = last;
}

//-----------------------------------------------------------------------------
// GameBaseData

GameBaseData::GameBaseData()
   : mPacked(false), mCategory(StringTable->insert("")), mScriptClassName(StringTable->insert(""))
{
}

void GameBaseData::declareFields()
{
   Parent::declareFields();
   addField("category", TypeCaseString, FieldOffset(mCategory, GameBaseData));
   addField("className", TypeString, FieldOffset(mScriptClassName, GameBaseData));
}

bool GameBaseData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   AbstractClassRep *rep = getClassRep();
   Namespace *classSpace = rep ? rep->getNamespace() : nullptr;
   // Script calls on the datablock resolve its name, then className, then
   // the engine class and its parents.
   if (getName() && classSpace)
   {
      InternedString engineName = classSpace->mName;
      bool linked;
      // A className equal to the engine class, apart from case, would link a namespace to itself,
      // so the name is then linked directly. The second link is tried only if the first succeeds.
      if (isSet(mScriptClassName) && strCompareNoCase(mScriptClassName, engineName) != 0)
         linked = Con::linkNamespacesByName(engineName, mScriptClassName) &&
                  Con::linkNamespacesByName(mScriptClassName, getName());
      else
         linked = Con::linkNamespacesByName(engineName, getName());
      if (linked)
         setNamespace(Con::lookupNamespace(getName()));
   }
   if (!isSet(mScriptClassName) && rep)
      mScriptClassName = StringTable->insert(rep->getClassName());
   return true;
}

bool GameBaseData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // Ends the state that unpackData begins; if the parent's preload fails, the flag stays set.
   mPacked = false;
   return true;
}

void GameBaseData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   mPacked = true;
}

//-----------------------------------------------------------------------------
// GameBase

GameBase::GameBase()
   : mDataBlock(nullptr), mNameTag(StringTable->insert("")), mProcessTag(0), mProcessLink(this),
     mControllingClient(nullptr), mTickEnabled(true), mLastInterpDelta(0)
{
   mTypeMask |= GameBaseObjectType;
   mNetFlags |= Ghostable;
}

GameBase::~GameBase()
{
   // Covers an object destroyed without onRemove, whose link would otherwise stay in the list.
   unlinkFromProcessList();
}

void GameBase::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("nameTag", TypeCaseString, FieldOffset(mNameTag, GameBase));
   addField("dataBlock", TypeGameBaseDataPtr, FieldOffset(mDataBlock, GameBase));
   endFieldGroup("Misc");
}

ProcessList *GameBase::getProcessList() const
{
   return isGhost() ? &clientProcessList : &serverProcessList;
}

bool GameBase::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Holds for ghosts too: one whose first update brought no datablock is not added.
   if (!mDataBlock)
      return false;
   // A ghost's datablock was bound while its first update was read.
   if (isGhost())
   {
      clientProcessList.addObject(this);
      return true;
   }
   // Until now the datablock was only stored. This virtual call lets subclasses take it up, and
   // the object joins the list afterwards, so no tick from the list comes before it.
   if (!onNewDataBlock(mDataBlock))
      return false;
   serverProcessList.addObject(this);
   return true;
}

void GameBase::onRemove()
{
   unlinkFromProcessList();
   Parent::onRemove();
}

void GameBase::inspectPostApply()
{
   Parent::inspectPostApply();
   // GameBase's own packUpdate writes nothing for this bit; it is for subclasses such as
   // WeatherLightning, which send their placement on it.
   markDirty(ExtendedInfoMask);
}

bool GameBase::onNewDataBlock(GameBaseData *db)
{
   // Stored before the test: after a call with null the object has no datablock, and nothing is
   // marked for sending.
   mDataBlock = db;
   if (!db)
      return false;
   markDirty(DataBlockMask);
   return true;
}

void GameBase::processTick(const Move *)
{
   // A full tick puts the object at a whole step, so the fraction kept by interpolateTick starts
   // over.
   mLastInterpDelta = 0;
}

void GameBase::interpolateTick(F32 delta)
{
   mLastInterpDelta = delta;
}

void GameBase::advanceTime(F32)
{
}

void GameBase::writePacketData(GameConnection *, BitStream *)
{
}

void GameBase::readPacketData(GameConnection *, BitStream *)
{
}

U32 GameBase::getPacketDataChecksum(GameConnection *)
{
   return 0;
}

void GameBase::setControllingClient(GameConnection *connection)
{
   // Only a ghost tells its scripts, losing the old control before gaining the new. Passing the
   // same connection again makes both calls.
   if (isGhost())
   {
      if (mControllingClient)
         Con::callMethod(this, 2, "setControl", "0");
      if (connection)
         Con::callMethod(this, 2, "setControl", "1");
   }
   mControllingClient = connection;
   markDirty(ControlMask);
}

bool GameBase::setDataBlock(GameBaseData *db)
{
   // Before a server object is added, storing is enough because onAdd binds it later. A ghost goes
   // on to bind at once, as its onAdd does not.
   if (!isProperlyAdded() && !isGhost())
   {
      mDataBlock = db;
      return true;
   }
   if (db == mDataBlock)
      return true;
   return onNewDataBlock(db);
}

GameBaseData *GameBase::findDataBlock(const char *text)
{
   return dynamic_cast<GameBaseData *>(Sim::findObject(text));
}

void GameBase::scriptOnAdd()
{
   if (!isGhost() && mDataBlock)
      Con::callMethod(mDataBlock, 2, "onAdd", getIdText());
}

void GameBase::scriptOnNewDataBlock()
{
   if (!isGhost() && mDataBlock)
      Con::callMethod(mDataBlock, 2, "onNewDataBlock", getIdText());
}

void GameBase::scriptOnRemove()
{
   if (!isGhost() && mDataBlock)
      Con::callMethod(mDataBlock, 2, "onRemove", getIdText());
}

bool GameBase::setProcessAfter(GameBase *target)
{
   // The target must not be null. The latest request wins: if A runs after B and B is then set
   // after A, A's own request is dropped.
   mProcessAfter = target;
   // A two-object cycle is never kept.
   if (target->mProcessAfter.get() == this)
      target->clearProcessAfter();
   getProcessList()->markDirty();
   return true;
}

void GameBase::clearProcessAfter()
{
   mProcessAfter = nullptr;
}

//-----------------------------------------------------------------------------
// Updates

F32 GameBase::computeUpdatePriority(CameraScopeQuery *query, U32, S32 updateSkips)
{
   Point3F offset = getWorldBox().getCenter().minus(query->pos);
   F32 distance = offset.length();
   // Written as a negated test so that a NaN distance is caught as well as 0.
   if (!(distance > 0))
      distance = 0.001f;   // at the camera: no direction, so out of view
   Point3F toObject = offset.dividedBy(distance);
   F32 visible = query->visibleDistance;

   // Falls linearly from 1 at the camera to 0 at the visible distance and beyond: at 250 of 1000
   // it is 0.75.
   F32 distanceTerm = visible > 0 && distance < visible ? 1.0f - distance / visible : 0.0f;
   // Both are directions, so a larger dot product means a smaller angle from the view's centre.
   bool inView = mathDot(toObject, query->orientation) > query->cosFov;
   F32 speedTerm = 0;
   if (inView && visible > 0)
   {
      // How fast the object crosses the view, against the visible distance.
      F32 across = mathCross(query->orientation, getVelocity()).length() / visible;
      speedTerm = across < 1.0f ? across : 1.0f;
   }
   F32 interest = 0;
   U32 type = getTypeMask();
   if (type & PlayerObjectType)
      interest = 0.75f;
   else if (type & ProjectileObjectType)
   {
      // toObject points away from the camera, so the negated product is the closing speed. A
      // projectile closing at 2 units a second gets 0.3 + 0.4 = 0.7, and the term has no upper
      // limit.
      F32 approach = -mathDot(getVelocity(), toObject);
      interest = approach > 0 ? 0.3f + 0.2f * approach : 0.3f;
   }
   else if (type & ItemObjectType)
      interest = 0.25f;

   // Each skipped update adds 0.1, so after ten an object out of view has gained as much as being
   // in view gives. A player standing still in view at a quarter of the visible distance, with no
   // skips, scores 1 + 0.3 + 0.15 = 1.45.
   F32 priority = (inView ? 1.0f : 0.0f) + 0.4f * distanceTerm + 0.4f * speedTerm +
                  0.2f * (F32(updateSkips) / 2.0f) + 0.2f * interest;
   // A NaN would break the ordering of the ghost updates.
   return std::isfinite(priority) ? priority : 0.0f;
}

U32 GameBase::packUpdate(NetConnection *, U32 mask, BitStream *stream)
{
   // The bit tells the reader whether three floats follow; unpackUpdate must test and read in this
   // same order.
   if (stream->writeBit((mask & ScaleMask) != 0))
   {
      const Point3F &scale = getScale();
      stream->write(scale.x);
      stream->write(scale.y);
      stream->write(scale.z);
   }
   // Only shared datablocks (ids 3..1026) have a number a client knows.
   bool sendDataBlock = (mask & DataBlockMask) && mDataBlock && SimDataBlock::isDataBlockId(mDataBlock->getId());
   if (stream->writeBit(sendDataBlock))
      SimDataBlock::writeId(stream, mDataBlock->getId());
   return 0;
}

void GameBase::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   if (stream->readBit())
   {
      Point3F scale;
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
      // Values from a stream that ran out are neither judged nor applied.
      if (!stream->isValid())
         return;
      // A scale beyond a million is no object's: its boxes and sweeps would
      // leave the range of floats within a few ticks.
      const F32 Reach = 1.0e6f;
      // The comparisons are negated as a whole because a NaN fails each of them, so it is refused
      // along with infinities. Negative scales down to minus a million pass.
      if (!(std::fabs(scale.x) <= Reach && std::fabs(scale.y) <= Reach && std::fabs(scale.z) <= Reach))
      {
         connection->setPacketError("Invalid packet GameBase::unpackUpdate()");
         return;
      }
      setScale(scale);
   }
   if (stream->readBit())
   {
      SimObjectId id = SimDataBlock::readId(stream);
      if (!stream->isValid())
         return;
      GameBaseData *db = dynamic_cast<GameBaseData *>(Sim::findObject(id));
      // An unknown id and an object of another class both give null here. On a ghost a new
      // datablock is bound at once, so a subclass that refuses it makes the packet invalid too.
      if (!db || !setDataBlock(db))
      {
         connection->setPacketError("Invalid packet GameBase::unpackUpdate()");
         return;
      }
   }
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameBase, getDataBlock, S32, 2, 2, "()Return the datablock this GameBase is using.")
{
   GameBaseData *db = object->getDataBlock();
   return db ? S32(db->getId()) : 0;
}

ConsoleMethod(GameBase, setDataBlock, bool, 3, 3, "(DataBlock db)Assign this GameBase to use the specified datablock.")
{
   GameBaseData *db = GameBase::findDataBlock(argv[2]);
   if (!db)
   {
      Con::printError("Could not find data block \"%s\"", argv[2]);
      return false;
   }
   return object->setDataBlock(db);
}

bool GameBase::isPointInWater(const Point3F &point) const
{
   struct Probe
   {
      Point3F point;
      bool inWater;
   } probe = {point, false};
   // Client and server objects live in separate containers, so the search stays on this object's
   // side.
   Container &container = isClientObject() ? gClientContainer : gServerContainer;
   container.forEachObjectInBox(
      Box3F(point, point), WaterObjectType,
      [](SceneObject *found, void *key) {
         Probe &p = *static_cast<Probe *>(key);
         if (WaterBlock *water = dynamic_cast<WaterBlock *>(found))
            p.inWater |= water->isUnderwater(p.point);
      },
      &probe);
   return probe.inWater;
}
