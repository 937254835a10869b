/*
 * Builds the stack of groups for one inspected object and keeps mGroups, a list kept beside the
 * child list. Script calls resolve an object and hand it to showObject, which refills the present
 * groups when the target is unchanged and otherwise drops them and builds new ones through
 * addGroup. Code here that removes a group also clears its delete notice first, so onDeleteNotify
 * acts on groups that go by other means.
 */
#include "gui/editor/guiInspector.h"

#include "console/console.h"
#include "console/simBase.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiInspectorGroup.h"
#include "platform/platformString.h"

#include <cstdlib>

ImplementConsoleClass(GuiInspector);

GuiInspector::GuiInspector() { mPadding = 1; }

void GuiInspector::onDeleteNotify(SimObject *object)
{
   // A group is a child: its own group removes it, and freeing it is the
   // group's job, so the set's notice (which would drop it unfreed) is not
   // passed on.
   for (U32 i = 0; i < mGroups.size(); i++)
      if (static_cast<SimObject *>(mGroups[i]) == object)
      {
         mGroups.erase(i);
         return;
      }
   Parent::onDeleteNotify(object);
}

// Takes over the group: one that fails to register is deleted here, so the caller's pointer may
// dangle afterwards and has to be looked up in mGroups before use, as showObject does with
// general.
void GuiInspector::addGroup(GuiInspectorGroup *group)
{
   if (!group->registerObject())
   {
      delete group;
      return;
   }
   mGroups.pushBack(group);
   deleteNotify(group);
   addObject(group);
}

void GuiInspector::dropGroups()
{
   // The list is emptied first and a copy walked, so anything that looks at mGroups while the
   // groups are being freed finds no dying group in it.
   Vector<GuiInspectorGroup *> groups = mGroups;
   mGroups.clear();
   for (GuiInspectorGroup *group : groups)
   {
      clearNotify(group);
      if (group->isProperlyAdded())
         group->deleteObject();
   }
}

void GuiInspector::showObject(SimObject *object)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!canvas)
      return;
   // The focus goes back where it was, if that control is still there.
   SimObjectRef<GuiControl> focus(canvas->getFirstResponder());

   if (object && object == mTarget)
   {
      object->inspectPreApply();
      object->inspectPostApply();
      // Should a refill change mGroups, the copy keeps the loop valid and the contains test skips
      // groups that have left.
      Vector<GuiInspectorGroup *> groups = mGroups;
      for (GuiInspectorGroup *group : groups)
         if (mGroups.contains(group))
            group->fillGroup();
   }
   else
   {
      dropGroups();
      mTarget = object;
      if (object)
      {
         GuiInspectorGroup *general = new GuiInspectorGroup(object, "General", this);
         addGroup(general);
         if (AbstractClassRep *rep = object->getClassRep())
            for (const AbstractClassRep::FieldInfo &field : rep->getFieldList())
            {
               if (field.type != AbstractClassRep::BeginGroupFieldType || !field.groupName)
                  continue;
               // Captions compare without case, so a class that opens "Media" and later "media"
               // gets one group.
               bool known = false;
               for (GuiInspectorGroup *group : mGroups)
                  known = known || strCompareNoCase(group->getCaption(), field.groupName) == 0;
               if (!known)
                  addGroup(new GuiInspectorGroup(object, field.groupName, this));
            }
         addGroup(new GuiInspectorDynamicGroup(object, "Dynamic Fields", this));

         // Membership is tested before general is touched, because a failed registration has
         // already freed it.
         if (mGroups.contains(general) && general->getFields().empty())
         {
            mGroups.erase(U32(mGroups.indexOf(general)));
            clearNotify(general);
            general->deleteObject();
            updateStack();
         }
      }
   }

   if (focus)
      canvas->setFirstResponder(focus);
}

void GuiInspector::setTargetName(const char *name)
{
   if (mTarget)
      mTarget->assignName(name);
}

void GuiInspector::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   if (GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent()))
   {
      // Only the width follows the scroll control: a new extent 300 wide with a bar 16 thick gives
      // 300 - 16 - 4 = 280.
      resize(getPosition(), Point2I(newParentExtent.x - scroll->getBarThickness() - 4, getExtent().y));
      return;
   }
   Parent::onParentResized(oldParentExtent, newParentExtent);
}

//------------------------------------------------------------------------------
// Console methods

ConsoleMethod(GuiInspector, inspect, void, 3, 3, "Inspect(Object)")
{
   SimObject *target = Sim::findObject(argv[2]);
   if (!target)
   {
      // Text that does not start with a positive number, such as "0" or "", clears the groups
      // without a warning.
      if (std::atoi(argv[2]) > 0)
         Con::printWarning("%s::inspect(): invalid object: %s", argv[0], argv[2]);
      object->dropGroups();
      return;
   }
   object->showObject(target);
}

ConsoleMethod(GuiInspector, uninspect, void, 2, 2,
              "Uninspect(): tells the GuiInspector to clear all of the current fields")
{
   // The target goes too: if it stayed, inspecting the same object again would take the refresh
   // branch and find no groups to refill.
   object->dropGroups();
   object->clearTarget();
}

ConsoleMethod(GuiInspector, getInspectObject, const char *, 2, 2,
              "getInspectObject() - Returns currently inspected object")
{
   SimObject *target = object->getTarget();
   return target ? Con::intToScratchString(S32(target->getId())) : "";
}

ConsoleMethod(GuiInspector, setName, void, 3, 3, "setName(NewObjectName)") { object->setTargetName(argv[2]); }
