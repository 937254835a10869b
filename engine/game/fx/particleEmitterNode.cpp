/*
 * Places an emitter in the world as a networked object and feeds it time. The server side only
 * holds the settings and sends transform, scale and the emitter block's id; the client side
 * resolves that id in onAdd and creates the actual ParticleEmitter. Each advanceTime then emits
 * from the node's position along its own up axis, with the time scaled by the node's data block.
 * When the node is removed or given another block, the old emitter is told to delete itself when
 * empty, so its live particles can finish.
 */
#include "game/fx/particleEmitterNode.h"
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdlib>

ImplementDataBlockClass(ParticleEmitterNodeData);
ImplementNetObjectClass(ParticleEmitterNode);

//------------------------------------------------------------------------------
// ParticleEmitterNodeData

ParticleEmitterNodeData::ParticleEmitterNodeData() : timeMultiple(1.0f)
{
}

void ParticleEmitterNodeData::declareFields()
{
   Parent::declareFields();
   addField("timeMultiple", TypeF32, FieldOffset(timeMultiple, ParticleEmitterNodeData));
}

bool ParticleEmitterNodeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The negated range test also catches NaN, which fails both comparisons and, not being above
   // 100, becomes 0.01.
   if (!(timeMultiple >= 0.01f && timeMultiple <= 100.0f))
   {
      Con::printWarning("ParticleEmitterNodeData::onAdd(%s): timeMultiple must be between 0.01 and 100",
                        getName() ? getName() : "");
      timeMultiple = timeMultiple > 100.0f ? 100.0f : 0.01f;
   }
   return true;
}

bool ParticleEmitterNodeData::preload(bool server, char *errorText, U32 errorSize)
{
   return Parent::preload(server, errorText, errorSize);
}

void ParticleEmitterNodeData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(timeMultiple);
}

void ParticleEmitterNodeData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&timeMultiple);
   // Emission time per frame must stay a sane number on a client too.
   if (!(timeMultiple >= 0.01f && timeMultiple <= 100.0f))
      stream->setError();
}

//------------------------------------------------------------------------------
// ParticleEmitterNode

ParticleEmitterNode::ParticleEmitterNode()
   : mNodeData(nullptr), mEmitterDatablock(nullptr), mEmitterDatablockId(0), mEmitter(nullptr), mVelocity(1.0f)
{
   mTypeMask |= 0x2; // EnvironmentObjectType
   mNetFlags |= Ghostable;
}

ParticleEmitterNode::~ParticleEmitterNode()
{
}

void ParticleEmitterNode::declareFields()
{
   Parent::declareFields();
   addField("emitter", TypeParticleEmitterDataPtr, FieldOffset(mEmitterDatablock, ParticleEmitterNode));
   addField("velocity", TypeF32, FieldOffset(mVelocity, ParticleEmitterNode));
}

namespace
{
   // The data block is set before registration because the emitter's onAdd reads its lifetime from
   // it. Returns null after deleting an emitter that could not register; nodeData serves only the
   // warning and may be null.
   ParticleEmitter *makeEmitter(ParticleEmitterData *data, ParticleEmitterNodeData *nodeData)
   {
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data);
      if (emitter->registerObject())
         return emitter;
      Con::printWarning("Could not register base emitter for particle of class: %s",
                        nodeData && nodeData->getName() ? nodeData->getName() : "");
      delete emitter;
      return nullptr;
   }
}

bool ParticleEmitterNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // On a client the pointer is usually still null and only the id from unpackUpdate is known. A
   // pointer that is already set wins over the id.
   if (!mEmitterDatablock && mEmitterDatablockId != 0)
   {
      mEmitterDatablock = ParticleEmitterData::findById(SimObjectId(mEmitterDatablockId));
      if (!mEmitterDatablock)
         Con::printError("ParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): %d",
                         mEmitterDatablockId);
   }
   if (!mEmitterDatablock)
      return false;
   // Server objects keep mEmitter null, and the other methods take that as the sign to do nothing.
   if (isClientObject())
   {
      mEmitter = makeEmitter(mEmitterDatablock, mNodeData);
      if (!mEmitter)
         return false;
   }
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
   recomputeWorldBox();
   enterScene();
   return true;
}

void ParticleEmitterNode::onRemove()
{
   leaveScene();
   if (mEmitter)
   {
      // The pointer is dropped but the emitter is not deleted here, as its particles may still be
      // alive. From now on it looks after itself.
      mEmitter->deleteWhenEmpty();
      mEmitter = nullptr;
   }
   Parent::onRemove();
}

void ParticleEmitterNode::onGroupAdd()
{
   if (getGroup() && mEmitter)
      getGroup()->addObject(mEmitter);
}

bool ParticleEmitterNode::onNewDataBlock(GameBaseData *db)
{
   ParticleEmitterNodeData *data = dynamic_cast<ParticleEmitterNodeData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mNodeData = data;
   scriptOnNewDataBlock();
   return true;
}

void ParticleEmitterNode::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   if (!mEmitter || !mNodeData)
      return;
   Point3F axis(0, 0, 1);
   getTransform().transformVector(axis);
   const Point3F position = getTransform().getPosition();
   // Start and end are the same point, so all births of the step happen at the node and only their
   // times differ. The time is cut to whole milliseconds: 0.03125 s at timeMultiple 2 is 62.5,
   // passed on as 62.
   mEmitter->emitAlongSegment(position, position, axis, axis.times(mVelocity),
                              U32(seconds * mNodeData->timeMultiple * 1000.0f));
}

void ParticleEmitterNode::setEmitterDataBlock(ParticleEmitterData *data)
{
   if (!mEmitter || !data)
      return;
   mEmitterDatablock = data;
   // The replacement is made before the old emitter is let go, so the node keeps its working
   // emitter if registration fails.
   ParticleEmitter *emitter = makeEmitter(data, mNodeData);
   if (!emitter)
      return;
   mEmitter->deleteWhenEmpty();
   mEmitter = emitter;
}

U32 ParticleEmitterNode::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   const MatrixF &transform = getTransform();
   for (S32 i = 0; i < 16; i++)
      stream->write(transform.m[i]);
   const Point3F &scale = getScale();
   stream->write(scale.x);
   stream->write(scale.y);
   stream->write(scale.z);
   // The leading bit tells the reader whether an id follows. Ids from 3 to 1026 fit the ten bits:
   // 1000 is sent as 997 and gets its 3 back in unpackUpdate.
   if (stream->writeBit(mEmitterDatablock != nullptr))
      stream->writeUInt((mEmitterDatablock->getId() - 3) & 0x3FF, 10);
   return result;
}

void ParticleEmitterNode::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   bool finite = true;
   for (S32 i = 0; i < 16; i++)
   {
      stream->read(&transform.m[i]);
      finite = finite && std::isfinite(transform.m[i]);
   }
   Point3F scale;
   stream->read(&scale.x);
   stream->read(&scale.y);
   stream->read(&scale.z);
   finite = finite && std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z);
   // Only stored here; onAdd turns it into a pointer. 0 can stand for no block because a
   // transmitted id is at least 3 after the addition.
   mEmitterDatablockId = stream->readBit() ? S32(stream->readUInt(10) + 3) : 0;
   // Checked only after all fields are read, and before any is applied, so a NaN or infinity does
   // not reach the node's transform or scale.
   if (!finite)
   {
      connection->setPacketError("Invalid packet ParticleEmitterNode::unpackUpdate()");
      return;
   }
   setScale(scale);
   setTransform(transform);
}

ConsoleMethod(ParticleEmitterNode, setEmitterDataBlock, void, 3, 3, "(data)")
{
   // atoi gives 0 for text that does not start with a number, so a name normally finds nothing
   // here and goes on to the lookup by name.
   ParticleEmitterData *data = ParticleEmitterData::findById(SimObjectId(atoi(argv[2])));
   if (!data)
      data = ParticleEmitterData::findByName(argv[2]);
   if (data)
      object->setEmitterDataBlock(data);
}

ConsoleMethod(ParticleEmitterNode, getParticleCount, S32, 2, 2,
              "()The particles of the node's emitter alive now; 0 on a server object.")
{
   ParticleEmitter *emitter = object->getEmitter();
   return emitter ? S32(emitter->getParticleCount()) : 0;
}
