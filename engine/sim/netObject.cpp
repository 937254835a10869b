#include "sim/netObject.h"

ImplementConsoleClassFull(NetObject, 0, AbstractClassRep::NotNetworked, 0);

NetObject::NetObject() : mNetFlags(0), mDirtyMaskBits(0)
{
}

bool NetObject::onAdd()
{
   return Parent::onAdd();
}

void NetObject::onRemove()
{
   Parent::onRemove();
}

void NetObject::setScopeAlways()
{
   mNetFlags |= ScopeAlways;
}

void NetObject::clearScopeAlways()
{
   mNetFlags &= ~U32(ScopeAlways);
}

U32 NetObject::packUpdate(NetConnection *, U32, BitStream *)
{
   return 0;
}
