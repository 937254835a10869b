// Script TCP objects: the platform's TCP events reach the object whose socket
// they name (by the event's tag), which runs its script callbacks. Events for
// sockets that no object holds are dropped.
#pragma once
#include "platform/event.h"

class TCPObject
{
public:
   static void processAcceptEvent(const ConnectedAcceptEvent *event);
   static void processReceiveEvent(const ConnectedReceiveEvent *event);
   static void processNotifyEvent(const ConnectedNotifyEvent *event);
};
