#include "game/net/tcpObject.h"

void TCPObject::processAcceptEvent(const ConnectedAcceptEvent *)
{
}

void TCPObject::processReceiveEvent(const ConnectedReceiveEvent *)
{
}

void TCPObject::processNotifyEvent(const ConnectedNotifyEvent *)
{
}
