/*
 * Enters an effect into the client's world, leaving an existing container or scene graph
 * membership alone.
 */
#include "game/fx/fxClientWorld.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"

void fxJoinClientWorld(GameBase *effect)
{
   // Comes first so that the container and scene graph receive a current box.
   effect->recomputeWorldBox();
   if (!effect->getContainer())
      gClientContainer.addObject(effect);
   if (gClientSceneGraph && !effect->getSceneGraph())
      gClientSceneGraph->insertObject(effect);
   effect->unlinkFromProcessList();
   clientProcessList.addObject(effect);
   if (GameConnection *connection = GameConnection::getServerConnection())
      connection->addObject(effect);
}
