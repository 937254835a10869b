// GameConnection: establishment, disconnection, the control object and the
// control-state section of its packets. The move queue is in
// gameConnectionMoves.cpp.
#include "game/gameConnection.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/gameBase.h"
#include "platform/platformString.h"
#include "sim/netInterface.h"

ImplementConsoleClass(GameConnection);

GameConnection::GameConnection()
   : mFirstMoveId(0), mMoveAckId(0), mRunMoveId(0), mMoveCredit(MaxMoveCredit)
{
   mDisconnectReason[0] = 0;
}

GameConnection::~GameConnection()
{
}

bool GameConnection::onAdd()
{
   return Parent::onAdd();
}

void GameConnection::onRemove()
{
   if (isNetworkConnection() && GNet)
      GNet->sendDisconnectPacket(this, mDisconnectReason);
   if (!isConnectionToServer())
      Con::callMethod(this, 2, "onDrop", mDisconnectReason);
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
   strCopyN(mDisconnectReason, reason ? reason : "", sizeof(mDisconnectReason) - 1);
   mDisconnectReason[sizeof(mDisconnectReason) - 1] = 0;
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
      setIsConnectionToServer();
      NetConnection::setServerConnection(this);
      Con::printNormal("Connection established %d", S32(getId()));
      Con::callMethod(this, 1, "onConnectionAccepted");
   }
   else
   {
      if (Sim::gClientGroup)
         Sim::gClientGroup->addObject(this);
      Con::callMethod(this, 1, "onConnect");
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
   if (old)
      old->setControllingClient(nullptr);
   if (object)
   {
      // An object has one controlling client: another one lets go of it.
      GameConnection *other = object->getControllingClient();
      if (other && other != this && other->getControlObject() == object)
         other->setControlObject(nullptr);
      object->setControllingClient(this);
   }
   mControlObject = object;
}

//------------------------------------------------------------------------------
// Packets

void GameConnection::writePacketBody(BitStream &stream, PacketNote *note)
{
   if (isConnectionToServer())
      writeMoves(stream);
   else
      stream.writeUInt(mMoveAckId - mMoveList.size(), 32);
   Parent::writePacketBody(stream, note);
}

void GameConnection::readPacketBody(BitStream &stream)
{
   if (isConnectionToServer())
      applyMoveAck(stream.readUInt(32));
   else
      readMoves(stream);
   if (!stream.isValid())
   {
      setPacketError("Invalid packet.");
      return;
   }
   Parent::readPacketBody(stream);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameConnection, setControlObject, bool, 3, 3, "(GameBase object)")
{
   GameBase *control = dynamic_cast<GameBase *>(Sim::findObject(argv[2]));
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
