// GameConnection: establishment, disconnection, the control object and the
// control-state section of its packets. The move queue is in
// gameConnectionMoves.cpp.
#include "game/gameConnection.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "game/gameCamera.h"
#include "game/gameProcess.h"
#include "game/shapeBase.h"
#include "math/mathBits.h"
#include "platform/memoryManager.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "sim/netInterface.h"
#include "sim/netObject.h"
#include <cmath>
#include <cstring>

ImplementConsoleClass(GameConnection);

// Compared character for character in readConnectRequest, so client and server must hold the same
// text.
const char *const GameConnection::GameString = "Crelix Game Engine Demo";

GameConnection::GameConnection()
   : mAIControlled(false), mFirstPerson(true), mFirstPersonDirty(false), mCameraFov(90), mCameraFovDirty(false),
     mCameraPos(0), mCameraSpeed(10), mDamageFlash(0), mWhiteOut(0), mClientControlChecksum(0), mMissionCRC(-1),
     mLastDeliveredTime(0), mLagIconShown(false), mFadeToBlack(false), mBlackOutStart(0), mBlackOutDuration(0),
     mBlackOutAmount(0), mConnectArgc(0), mJoinPassword(nullptr), mDataBlockSequence(0),
     mDataBlockModifyKey(0), mMaxDataBlockModifyKey(0), mLastControlStateWrite(0), mFirstMoveId(0), mMoveAckId(0), mRunMoveId(0), mMoveCredit(MaxMoveCredit)
{
   mSavedDownloadError[0] = 0;
   for (U32 i = 0; i < MaxConnectArgs; i++)
      mConnectArgv[i] = nullptr;
   mDisconnectReason[0] = 0;
   mConnectError[0] = 0;
}

GameConnection::~GameConnection()
{
   clearConnectArgs();
   setJoinPassword(nullptr);
   clearPreloadQueue();
}

bool GameConnection::onAdd()
{
   return Parent::onAdd();
}

void GameConnection::onRemove()
{
   // The packet carries the reason as it stands now, so setDisconnectReason has to run before the
   // connection is removed.
   if (isNetworkConnection() && GNet)
      GNet->sendDisconnectPacket(this, mDisconnectReason);
   if (!isConnectionToServer())
      Con::callMethod(this, 2, "onDrop", mDisconnectReason);
   // The object keeps its controlling client as a plain pointer, which would dangle if it were not
   // cleared here.
   if (GameBase *control = mControlObject)
      control->setControllingClient(nullptr);
   Parent::onRemove();
}

GameConnection *GameConnection::getServerConnection()
{
   NetConnection *connection = NetConnection::getServerConnection();
   return connection ? dynamic_cast<GameConnection *>(connection) : nullptr;
}

void GameConnection::setDisconnectReason(const char *reason)
{
   // A null reason counts as empty, and a longer one is cut to 255 characters.
   strCopyN(mDisconnectReason, reason ? reason : "", sizeof(mDisconnectReason) - 1);
   mDisconnectReason[sizeof(mDisconnectReason) - 1] = 0;
}

//------------------------------------------------------------------------------
// The connect request

void GameConnection::clearConnectArgs()
{
   // Frees only the first mConnectArgc slots, so the count must match the copies held in
   // mConnectArgv.
   for (U32 i = 0; i < mConnectArgc; i++)
   {
      memoryFree(mConnectArgv[i]);
      mConnectArgv[i] = nullptr;
   }
   mConnectArgc = 0;
}

void GameConnection::setConnectArgs(U32 argc, const char **argv)
{
   clearConnectArgs();
   if (argc > MaxConnectArgs)
      argc = MaxConnectArgs;
   for (U32 i = 0; i < argc; i++)
      mConnectArgv[i] = strDuplicate(argv[i] ? argv[i] : "");
   mConnectArgc = argc;
}

void GameConnection::setJoinPassword(const char *password)
{
   if (mJoinPassword)
   {
      // Wiped before it is freed: the password is not left in the heap.
      memset(mJoinPassword, 0, strlen(mJoinPassword));
      memoryFree(mJoinPassword);
      mJoinPassword = nullptr;
   }
   if (password)
      mJoinPassword = strDuplicate(password);
}

const char *GameConnection::callWithConnectArgs(const char *method, const char *first)
{
   // Room for the method name, the object's slot, the optional first argument and the 16 connect
   // arguments. With an address and two connect arguments, argc ends at 5.
   const char *argv[3 + MaxConnectArgs];
   S32 argc = 0;
   argv[argc++] = method;
   argv[argc++] = "";
   if (first)
      argv[argc++] = first;
   for (U32 i = 0; i < mConnectArgc; i++)
      argv[argc++] = mConnectArgv[i];
   return Con::execute(this, argc, argv);
}

// The fields and their order must match readConnectRequest; a change on one side needs the same
// change on the other, and a new protocol version.
void GameConnection::writeConnectRequest(BitStream &stream)
{
   Parent::writeConnectRequest(stream);
   stream.writeText(GameString);
   stream.write(U32(CurrentProtocolVersion));
   stream.write(U32(MinRequiredProtocolVersion));
   stream.writeText(mJoinPassword ? mJoinPassword : "");
   stream.write(mConnectArgc);
   for (U32 i = 0; i < mConnectArgc; i++)
      stream.writeText(mConnectArgv[i]);
}

// Reads the request in the order it was written and stops at the first test that fails, leaving in
// *errorString the code or text of the refusal. The game string and versions come first, because
// the rest is only meaningful from a client that speaks the same protocol. The script has the last
// word, once the arguments are stored and can be passed to it.
bool GameConnection::readConnectRequest(BitStream &stream, const char **errorString)
{
   if (!Parent::readConnectRequest(stream, errorString))
      return false;
   char text[256];
   stream.readText(text);
   U32 currentProtocol = 0, minProtocol = 0;
   stream.read(&currentProtocol);
   stream.read(&minProtocol);
   if (!stream.isValid() || strcmp(text, GameString) != 0)
   {
      *errorString = "CHR_GAME";
      return false;
   }
   // The two version tests check that the ranges overlap. With 12 as both limits here, a client at
   // 13 that still accepts 12 passes, one at 11 gets CHR_PROTOCOL_LESS, and one that needs at
   // least 13 gets CHR_PROTOCOL_GREATER.
   if (currentProtocol < MinRequiredProtocolVersion)
   {
      *errorString = "CHR_PROTOCOL_LESS";
      return false;
   }
   if (minProtocol > CurrentProtocolVersion)
   {
      *errorString = "CHR_PROTOCOL_GREATER";
      return false;
   }
   mProtocolVersion = CurrentProtocolVersion;

   stream.readText(text);
   const char *serverPassword = Con::getVariableString("Pref::Server::Password");
   // Without a server password the text sent is not compared, but it must still have been read
   // whole.
   if (!stream.isValid() || (serverPassword[0] && strcmp(text, serverPassword) != 0))
   {
      memset(text, 0, sizeof(text));
      *errorString = "CHR_PASSWORD";
      return false;
   }
   // The buffer is reused for the arguments, so the password is cleared first and does not linger
   // behind a shorter text.
   memset(text, 0, sizeof(text));

   U32 argc = 0;
   stream.read(&argc);
   // Checked before the loop, since mConnectArgv has just 16 slots and the count comes from the
   // network.
   if (!stream.isValid() || argc > MaxConnectArgs)
   {
      *errorString = "CR_INVALID_ARGS";
      return false;
   }
   clearConnectArgs();
   for (U32 i = 0; i < argc; i++)
   {
      stream.readText(text);
      mConnectArgv[i] = strDuplicate(text);
      // The count rises with each copy, so clearConnectArgs finds exactly the slots that are
      // filled.
      mConnectArgc = i + 1;
   }
   if (!stream.isValid())
   {
      *errorString = "CR_INVALID_ARGS";
      return false;
   }

   char address[256];
   Net::addressToString(&getNetAddress(), address);
   const char *result = callWithConnectArgs("onConnectRequest", address);
   // An empty result from the script admits the client; other text refuses it and becomes the
   // reason sent back.
   if (result && result[0])
   {
      // The caller reads *errorString after this method returns, so it has to point at a copy the
      // connection owns, not at the script's result.
      strCopyN(mConnectError, result, sizeof(mConnectError) - 1);
      mConnectError[sizeof(mConnectError) - 1] = 0;
      *errorString = mConnectError;
      return false;
   }
   return true;
}

void GameConnection::writeConnectAccept(BitStream &stream)
{
   Parent::writeConnectAccept(stream);
   stream.write(mProtocolVersion);
}

bool GameConnection::readConnectAccept(BitStream &stream, const char **errorString)
{
   if (!Parent::readConnectAccept(stream, errorString))
      return false;
   U32 version = 0;
   stream.read(&version);
   // Stricter than the server's range test: the client goes on only with exactly its own version.
   if (!stream.isValid() || version != CurrentProtocolVersion)
   {
      *errorString = "CHR_PROTOCOL";
      return false;
   }
   mProtocolVersion = version;
   return true;
}

void GameConnection::onConnectTimedOut()
{
   // The password is dropped on each of the four outcomes handled here: time-out, rejection,
   // failed accept and establishment. A new attempt needs it set again.
   setJoinPassword(nullptr);
   Con::callMethod(this, 1, "onConnectRequestTimedOut");
}

void GameConnection::onConnectionRejected(const char *reason)
{
   setJoinPassword(nullptr);
   Con::callMethod(this, 2, "onConnectRequestRejected", reason);
}

void GameConnection::onConnectAcceptFailed(const char *error)
{
   setJoinPassword(nullptr);
   // Raises the same script callback as a rejection, so scripts handle both in one place.
   Con::callMethod(this, 2, "onConnectRequestRejected", error);
}

//------------------------------------------------------------------------------
// Establishment and disconnection

void GameConnection::onConnectionEstablished(bool isInitiator)
{
   setSendingEvents(true);
   setTranslatesStrings(true);
   // The client receives ghosts and sends none; the server the reverse.
   setGhostFrom(!isInitiator);
   setGhostTo(isInitiator);
   if (isInitiator)
   {
      // The request is answered: the password is not needed again.
      setJoinPassword(nullptr);
      // Marked and registered before the callback, so that a script reacting to
      // onConnectionAccepted already finds this as the server connection.
      setIsConnectionToServer();
      NetConnection::setServerConnection(this);
      Con::printNormal("Connection established %d", S32(getId()));
      Con::callMethod(this, 1, "onConnectionAccepted");
   }
   else
   {
      // Joins the client group before onConnect runs, so the script can already find the new
      // client there.
      if (Sim::gClientGroup)
         Sim::gClientGroup->addObject(this);
      callWithConnectArgs("onConnect", nullptr);
   }
}

void GameConnection::onConnectionTimedOut()
{
   if (isConnectionToServer())
   {
      Con::printNormal("Connection to server timed out");
      Con::callMethod(this, 1, "onConnectionTimedOut");
   }
   else
   {
      Con::printNormal("Client %d timed out.", S32(getId()));
      // On the server the reason is only recorded; onRemove later sends it to the client and gives
      // it to the script's onDrop.
      setDisconnectReason("TimedOut");
   }
}

void GameConnection::onDisconnect(const char *reason)
{
   if (isConnectionToServer())
   {
      Con::printNormal("Connection with server lost.");
      Con::callMethod(this, 2, "onConnectionDropped", reason);
   }
   else
   {
      Con::printNormal("Client %d disconnected.", S32(getId()));
      setDisconnectReason(reason);
   }
}

void GameConnection::onConnectionError(const char *error)
{
   if (isConnectionToServer())
   {
      Con::printError("Connection error: %s.", error);
      Con::callMethod(this, 2, "onConnectionError", error);
   }
   else
   {
      Con::printError("Client %d packet error: %s.", S32(getId()), error);
      // Has to be set before deleteObject, because onRemove uses the reason.
      setDisconnectReason("Packet Error.");
   }
   deleteObject();
}

//------------------------------------------------------------------------------
// The control object

void GameConnection::setControlObject(GameBase *object)
{
   GameBase *old = mControlObject;
   if (object == old)
      return;
   // An old control object that is still the camera object stays under this connection's control,
   // so it is not released.
   if (old && old != mCameraObject)
      old->setControllingClient(nullptr);
   if (object)
   {
      // An object has one controller: whatever drives it lets go.
      if (ShapeBase *shape = dynamic_cast<ShapeBase *>(object))
         if (ShapeBase *controller = shape->getControllingObject())
            controller->setControlObject(nullptr);
      // The other connection may hold the object as its control object or as its camera, and the
      // matching setter is used so that its own pointer is cleared too.
      GameConnection *other = object->getControllingClient();
      if (other && other != this)
      {
         if (other->getControlObject() == object)
            other->setControlObject(nullptr);
         else
            other->setCameraObject(nullptr);
      }
      // Comes after the other connection has let go, because that release sets the object's
      // controlling client to null and would undo this.
      object->setControllingClient(this);
   }
   mControlObject = object;
   // With a separate camera object, that one stays the scope object and a change of control does
   // not move it.
   if (!mCameraObject)
      setScopeObject(object);
}

//------------------------------------------------------------------------------
// Packets

U32 GameConnection::computeControlChecksum()
{
   GameBase *control = mControlObject;
   // Before the first control object arrives the client reports 0. This normally differs from the
   // server's checksum, and so brings the first full control state.
   if (!control)
      return 0;
   // At the last tick boundary, as the server computes it; the shown state
   // is put back after.
   control->interpolateTick(0);
   U32 checksum = control->getPacketDataChecksum(this);
   // Turns the time since the tick back into a fraction: with 32 ms ticks, a last delta of 8 shows
   // the object at 0.25 again.
   control->interpolateTick(F32(clientProcessList.getLastDelta()) / F32(ProcessList::TickMs));
   return checksum;
}

S32 GameConnection::clientGhostIndex(NetObject *object)
{
   // A ghost-always object sent as an event has its index before the client
   // has the ghost; only a ghost the client is known to hold is named.
   if (!object || !isGhosting())
      return -1;
   GhostRecord *record = findGhostRecord(object);
   if (!record || (record->flags & GhostRecord::SentAsEvent))
      return -1;
   return findGhostIndex(object);
}

// Writes one of two layouts, chosen by the side of the connection, and readControlState must
// consume the same bits in the same order. The client sends its view, checksum and moves; the
// server answers with the move acknowledgement, screen effects, and control and camera state. Both
// end with the bits that readViewState reads. Dirty flags are cleared as their values are written.
void GameConnection::writeControlState(BitStream &stream, GamePacketNote *note)
{
   if (isConnectionToServer())
   {
      stream.writeBit(mCameraPos == 0);
      // While recording, a zero now and then makes the server send the
      // full control state, which the recording then holds.
      stream.writeUInt(demoWantsControlState() ? 0 : computeControlChecksum(), 32);
      writeMoves(stream);
      if (stream.writeBit(mFirstPersonDirty))
      {
         stream.writeBit(mFirstPerson);
         mFirstPersonDirty = false;
      }
      if (stream.writeBit(mCameraFovDirty))
      {
         stream.writeUInt(fovToSend(mCameraFov), 8);
         mCameraFovDirty = false;
      }
      return;
   }

   // Names the oldest move still queued: if the newest move received is 41, mMoveAckId is 42, and
   // with three moves waiting 39 is sent. The client may then forget the moves below 39.
   stream.writeUInt(mMoveAckId - mMoveList.size(), 32);
   // Only shape-based objects travel as control and camera objects.
   ShapeBase *control = dynamic_cast<ShapeBase *>(mControlObject.get());
   if (control)
   {
      F32 flash = control->getDamageFlash(), whiteOut = control->getWhiteOut();
      if (stream.writeBit(flash != 0 || whiteOut != 0))
      {
         if (stream.writeBit(flash != 0))
            stream.writeUnitFloat(flash, 7);
         // White-out is scaled from 0..1.5 into the 0..1 a unit float holds: 0.75 travels as about
         // 0.5, and the reader multiplies by 1.5.
         if (stream.writeBit(whiteOut != 0))
            stream.writeUnitFloat(whiteOut / 1.5f, 7);
      }
   }
   else
      stream.writeBit(false);

   // A control object that is null or not shape-based gives -1 here, which keeps the block below
   // from touching a null pointer.
   S32 controlIndex = clientGhostIndex(control);
   if (stream.writeBit(controlIndex != -1))
   {
      // Equal checksums mean the client's prediction holds, so a position is enough. A difference
      // sends the full state, which makes the client run its unacknowledged moves again from
      // there.
      if (stream.writeBit(control->getPacketDataChecksum(this) != mClientControlChecksum))
      {
         stream.writeUInt(U32(controlIndex), NetConnection::GhostIndexBitSize);
         control->writePacketData(this, &stream);
      }
      else
      {
         Point3F position = control->getPosition();
         stream.write(position.x);
         stream.write(position.y);
         stream.write(position.z);
         // The reader sets the same reference point at this place in the stream; positions written
         // relative to it later would decode wrongly if the two ends differed.
         stream.setReferencePoint(position);
      }
   }

   ShapeBase *camera = dynamic_cast<ShapeBase *>(mCameraObject.get());
   // A camera that is also the control object is not sent twice. The false bit makes the client
   // clear its camera object, and its view falls back to the control object.
   if (camera && camera != control)
   {
      S32 cameraIndex = clientGhostIndex(camera);
      if (stream.writeBit(cameraIndex != -1))
      {
         stream.writeUInt(U32(cameraIndex), NetConnection::GhostIndexBitSize);
         camera->writePacketData(this, &stream);
      }
   }
   else
      stream.writeBit(false);

   if (stream.writeBit(mFirstPersonDirty))
   {
      stream.writeBit(mFirstPerson);
      mFirstPersonDirty = false;
   }
   // Written explicitly because a new note starts at 0, while -1 is the value for a packet without
   // a field of view.
   if (note)
      note->sentFov = -1;
   if (stream.writeBit(mCameraFovDirty))
   {
      U32 fov = fovToSend(mCameraFov);
      stream.writeUInt(fov, 8);
      if (note)
         note->sentFov = S32(fov);
      mCameraFovDirty = false;
   }
}

// Mirrors writeControlState: the server branch reads what a client wrote, the rest what a server
// wrote. A false result makes readPacketBody reject the packet, but values read before the bad
// field have already been applied.
bool GameConnection::readControlState(BitStream &stream)
{
   if (!isConnectionToServer())
   {
      mCameraPos = stream.readBit() ? 0.0f : 1.0f;
      // Kept until the next packet to this client is written, when writeControlState compares it
      // with the server's own checksum.
      mClientControlChecksum = stream.readUInt(32);
      readMoves(stream);
      // A null fov, because the zoom state in gameCamera belongs to the client and the server has
      // nothing to update there.
      return readViewState(stream, nullptr);
   }

   // Runs before the control state is read, since the replay below starts from mMoveAckId.
   applyMoveAck(stream.readUInt(32));
   // A cleared bit means zero, so levels from the previous packet must not survive.
   mDamageFlash = mWhiteOut = 0;
   if (stream.readBit())
   {
      if (stream.readBit())
         mDamageFlash = stream.readUnitFloat(7);
      if (stream.readBit())
         mWhiteOut = stream.readUnitFloat(7) * 1.5f;
   }

   if (stream.readBit())
   {
      if (stream.readBit())
      {
         mRunMoveId = mMoveAckId;   // every move not yet acknowledged runs again
         S32 index = S32(stream.readUInt(NetConnection::GhostIndexBitSize));
         ShapeBase *control = dynamic_cast<ShapeBase *>(ghostForIndex(index));
         if (!stream.isValid() || !control)
            return false;   // names no shape ghost
         // Noted before setControlObject fills the pointer; the script callback waits until the
         // object has its first state.
         bool first = !mControlObject;
         if (control != mControlObject)
            setControlObject(control);
         control->readPacketData(this, &stream);
         if (!stream.isValid())
            return false;
         mControlStateCount++;
         if (first)
            Con::callMethod(this, 1, "initialControlSet");
      }
      else
      {
         Point3F position;
         stream.read(&position.x);
         stream.read(&position.y);
         stream.read(&position.z);
         // A NaN or infinite reference point would spoil the positions decoded against it, so the
         // packet is refused instead.
         if (!stream.isValid() || !std::isfinite(position.x) || !std::isfinite(position.y) ||
             !std::isfinite(position.z))
            return false;
         stream.setReferencePoint(position);
      }
   }

   if (stream.readBit())
   {
      S32 index = S32(stream.readUInt(NetConnection::GhostIndexBitSize));
      ShapeBase *camera = dynamic_cast<ShapeBase *>(ghostForIndex(index));
      if (!stream.isValid() || !camera)
         return false;
      setCameraObject(camera);
      camera->readPacketData(this, &stream);
   }
   else
      setCameraObject(nullptr);

   F32 fov = 0;
   if (!readViewState(stream, &fov))
      return false;
   // fovToSend yields at least 1, so 0 can only mean that none was sent. Current and target are
   // set together, which makes the view jump to the server's value instead of zooming to it.
   if (fov > 0)
      updateCameraFov(fov);
   return true;
}

bool GameConnection::readViewState(BitStream &stream, F32 *fov)
{
   if (stream.readBit())
   {
      setFirstPerson(stream.readBit());
      // The value came from the other side, so it is not marked to be sent back.
      mFirstPersonDirty = false;
   }
   if (stream.readBit())
   {
      // Eight bits can hold 0..255, so the value is limited again on arrival: 200 becomes 179 and
      // 0 becomes 1.
      U32 sent = fovToSend(F32(stream.readUInt(8)));
      if (!stream.isValid())
         return false;
      setControlCameraFov(F32(sent));
      F32 now = 0;
      // Only a camera that really took the value clears the flag. If 120 arrives and the object
      // holds itself to 90, a pending correction stays marked for the next packet.
      if (getControlCameraFov(&now) && U32(truncateToS32(now)) == sent)
         mCameraFovDirty = false;
      if (fov)
         *fov = F32(sent);
   }
   return stream.isValid();
}

void GameConnection::writePacketBody(BitStream &stream, PacketNote *note)
{
   char history[256];
   // Both ends begin a packet with an empty string history, so a text coded against an earlier one
   // can only refer to this same packet, and the loss of another packet cannot break it.
   memset(history, 0, sizeof(history));
   stream.clearReferencePoint();
   stream.setStringHistory(history);
   writeControlState(stream, static_cast<GamePacketNote *>(note));
   Parent::writePacketBody(stream, note);
   stream.clearReferencePoint();
   // The history lives on this call's stack, so the stream must let go of it before returning.
   stream.setStringHistory(nullptr);
}

void GameConnection::readPacketBody(BitStream &stream)
{
   char history[256];
   memset(history, 0, sizeof(history));
   stream.clearReferencePoint();
   stream.setStringHistory(history);
   // After a bad control section the position in the stream means nothing, so the parent's part is
   // not read at all.
   if (!readControlState(stream))
      setPacketError("Invalid packet.");
   else
      Parent::readPacketBody(stream);
   stream.clearReferencePoint();
   stream.setStringHistory(nullptr);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameConnection, setControlObject, bool, 3, 3, "(ShapeBase object)")
{
   ShapeBase *control = dynamic_cast<ShapeBase *>(Sim::findObject(argv[2]));
   // Text that names no ShapeBase leaves the control object as it was, so this method cannot be
   // used to release it.
   if (!control)
      return false;
   object->setControlObject(control);
   return true;
}

ConsoleMethod(GameConnection, getControlObject, S32, 2, 2, "")
{
   GameBase *control = object->getControlObject();
   return control ? S32(control->getId()) : 0;
}

ConsoleMethod(GameConnection, activateGhosting, void, 2, 2, "")
{
   object->activateGhosting();
}

ConsoleMethod(GameConnection, resetGhosting, void, 2, 2, "")
{
   object->resetGhosting();
}

ConsoleMethod(GameConnection, setJoinPassword, void, 3, 3, "")
{
   object->setJoinPassword(argv[2]);
}

ConsoleMethod(GameConnection, setConnectArgs, void, 3, 17, "")
{
   // argc counts the method name and the object too, so a script passes 1 to 15 texts, within the
   // limit of 16.
   object->setConnectArgs(U32(argc - 2), argv + 2);
}

ConsoleMethod(GameConnection, delete, void, 2, 3,
              "(string reason=NULL) Disconnect a client; reason is sent as part of the disconnect packet.")
{
   // The reason is stored first because deleting the connection is what sends it; without one, any
   // reason set earlier stands.
   if (argc == 3)
      object->setDisconnectReason(argv[2]);
   object->deleteObject();
}

// The object may be left out of the call, hence the minimum of 1, and it is ignored when given.
ConsoleMethod(GameConnection, getServerConnection, S32, 1, 2, "() Get the server connection if any.")
{
   (void)object;
   if (GameConnection *connection = GameConnection::getServerConnection())
      return S32(connection->getId());
   Con::printError("GameConnection::getServerConnection - no connection available.");
   return -1;
}

ConsoleMethod(GameConnection, listClassIDs, void, 2, 2,
              "() List all of the classes that this connection knows about, and what their IDs are. Useful for "
              "debugging network problems.")
{
   // The ids are the representatives' own: no instance of each class is
   // made to read them.
   Con::printNormal("--------------- Class ID Listing ----------------");
   Con::printNormal(" id    |   name");
   const U32 group = object->getNetClassGroup();
   for (AbstractClassRep *rep = AbstractClassRep::getClassList(); rep; rep = rep->getNextClass())
   {
      const S32 id = rep->getClassId(group);
      // A negative id marks a class without an id in this connection's group, and it is left out
      // of the list.
      if (id >= 0)
         Con::printNormal("%7.7d| %s", id, rep->getClassName());
   }
}
