#include "editor/editManager.h"

#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "game/gameConnection.h"
#include "platform/platformString.h"
#include "sim/editorActive.h"

#include <vector>

ImplementConsoleClass(EditManager);

S32 EditManager::smAwakeCount = 0;

void EditManager::tellObjects(bool editing)
{
   // The root group depth-first, nested groups entered. The walk is
   // gathered first: an object may add or delete others when it hears of
   // the editor.
   std::vector<SimObjectId> ids;
   for (SimGroupIterator it(Sim::getRootGroup()); it.current(); it.advance())
      ids.push_back(it.current()->getId());
   for (SimObjectId id : ids)
      if (SimObject *object = Sim::findObject(id))
      {
         if (editing)
            object->onEditorEnable();
         else
            object->onEditorDisable();
      }
}

bool EditManager::onWake()
{
   if (!Parent::onWake())
      return false;
   // The flag is set first, as objects that hear of the editor test it.
   const bool first = smAwakeCount++ == 0;
   editorActive = true;
   if (first)
      tellObjects(true);
   return true;
}

void EditManager::onSleep()
{
   if (smAwakeCount > 0 && --smAwakeCount == 0)
   {
      tellObjects(false);
      editorActive = false;
   }
   Parent::onSleep();
}

GameBase *EditManager::getControlObject()
{
   GameConnection *connection = dynamic_cast<GameConnection *>(NetConnection::getLocalClientConnection());
   return connection ? connection->getControlObject() : nullptr;
}

void EditManager::setBookmark(S32 slot)
{
   if (slot < 0 || slot >= BookmarkCount)
      return;
   if (GameBase *control = getControlObject())
      mBookmarks[slot] = control->getTransform();
}

void EditManager::gotoBookmark(S32 slot)
{
   if (slot < 0 || slot >= BookmarkCount)
      return;
   if (GameBase *control = getControlObject())
      control->setTransform(mBookmarks[slot]);
}

ConsoleMethod(EditManager, setBookmark, void, 3, 3, "(int slot)")
{
   object->setBookmark(strToInt(argv[2]));
}

ConsoleMethod(EditManager, gotoBookmark, void, 3, 3, "(int slot)")
{
   object->gotoBookmark(strToInt(argv[2]));
}
