// Object creation and field access on behalf of the interpreter: the rules of
// a script's new-expression and datablock statement.
#include "console/codeInterpreterObjects.h"

#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "console/simBase.h"
#include "console/simObjectTables.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

namespace
{
   // Frees an object that is not registered (never was, or its registration
   // failed and undid itself).
   void destroyUnregistered(ConsoleObject* object)
   {
      delete object;
   }
}

namespace ScriptObjects
{

SimObject* find(const char* text)
{
   return Sim::findObject(text);
}

LastFound gLastFound = { -1, nullptr, 0 };

// Slow path of findById. Only a hit is remembered, so an id that finds nothing is looked up in the
// table again on each call.
SimObject* findByIdInTable(S32 id)
{
   // Read before the lookup: if an object left a table while the lookup ran, the stored count
   // would already be out of date and findById would not trust the entry.
   const U32 removals = SimObjectIdTable::getRemovalCount();
   SimObject* object = Sim::findObjectById(SimObjectId(id));
   if (object)
   {
      gLastFound.id = id;
      gLastFound.object = object;
      gLastFound.removals = removals;
   }
   return object;
}

const char* getField(SimObject* object, InternedString field, const char* index)
{
   // The index may be empty but not null, since its first character is read; empty text is passed
   // on as a null index.
   return object->getDataField(field, index[0] ? index : nullptr);
}

F64 getFieldFloat(SimObject* object, InternedString field, const char* index)
{
   return object->getDataFieldFloat(field, index[0] ? index : nullptr);
}

S32 getFieldInt(SimObject* object, InternedString field, const char* index)
{
   return object->getDataFieldInt(field, index[0] ? index : nullptr);
}

void setField(SimObject* object, InternedString field, const char* index, const char* value)
{
   object->setDataField(field, index[0] ? index : nullptr, value);
}

FieldSite gFieldSites[FieldSiteLines];
MethodSite gMethodSites[MethodSiteLines];

// Refills a call site after findMethod saw a different namespace, name or sequence. A null entry
// is stored too, so a name that was not found stays answered from the site until the sequence
// moves.
NamespaceEntry* findMethodForSite(MethodSite& site, Namespace* ns, InternedString name)
{
   NamespaceEntry* entry = ns->lookup(name);
   site.ns = ns;
   site.name = name;
   site.entry = entry;
   site.sequence = Namespace::getCacheSequence();
   return entry;
}

bool fillSite(FieldSite& site, SimObject* object, InternedString field)
{
   SimDynamicFieldTable* table = object->dynamicFieldsFor(field);
   if (!table)
   {
      // Clearing the object alone is enough to empty the site, because siteHolds compares it first
      // and no real object equals null.
      site.object = nullptr;
      return false;
   }
   site.object = object;
   site.field = field;
   // May be null when the field is not set; the site then remembers the absence for as long as the
   // epoch stays.
   site.entry = table->findEntry(field);
   site.epoch = SimDynamicFieldTable::getEpoch();
   return true;
}

const char* getName(SimObject* object)
{
   return object ? object->getName() : nullptr;
}

S32 getId(SimObject* object)
{
   return object ? S32(object->getId()) : 0;
}

bool create(CodeBlock* block, U32 ip, InternedString parentName, bool isDatablock,
            U32 argc, const char** argv, SimObject*& created)
{
   // Cleared first so that every failing return below leaves the caller with null.
   created = nullptr;
   const char* className = argc > 1 ? argv[1] : "";
   const char* objectName = argc > 2 ? argv[2] : "";

   // Re-declaring a named datablock hands back the existing object, ignoring the parent and the
   // constructor arguments. Class names are compared without regard to case. An unnamed datablock
   // always makes a new instance.
   if (isDatablock && objectName[0])
   {
      SimObject* existing = Sim::getDataBlockGroup()->findObject(objectName);
      if (existing)
      {
         if (strCompareNoCase(existing->getClassName(), className) != 0)
         {
            Con::printError("Cannot re-declare data block %s with a different class.", objectName);
            return false;
         }
         created = existing;
         return true;
      }
   }

   ConsoleObject* instance = ConsoleObject::createByClassName(className);
   if (!instance)
   {
      Con::printError("%s: Unable to instantiate non-conobject class %s.", block->describePosition(ip), className);
      return false;
   }
   if (isDatablock)
   {
      SimDataBlock* datablock = dynamic_cast<SimDataBlock*>(instance);
      if (!datablock)
      {
         Con::printError("%s: Unable to instantiate non-datablock class %s.", block->describePosition(ip), className);
         destroyUnregistered(instance);
         return false;
      }
      datablock->assignId();
   }
   SimObject* object = dynamic_cast<SimObject*>(instance);
   if (!object)
   {
      Con::printError("%s: Unable to instantiate non-SimObject class %s.", block->describePosition(ip), className);
      destroyUnregistered(instance);
      return false;
   }

   // A parent that cannot be found only prints an error; creation goes on without the copied
   // fields.
   if (parentName && parentName[0])
   {
      SimObject* parent = Sim::findObject(parentName);
      if (parent)
         object->assignFieldsFrom(parent);
      else
         Con::printError("%s: Unable to find parent object %s for %s.", block->describePosition(ip), parentName,
                         className);
   }
   if (objectName[0])
      object->assignName(objectName);

   // With argc 5 this gives 2 extra arguments, argv[3] and argv[4]. The test comes before the
   // subtraction because argc is unsigned and would wrap below 3.
   const S32 extra = argc > 3 ? S32(argc - 3) : 0;
   if (!object->processArguments(extra, argv + 3))
   {
      destroyUnregistered(object);
      return false;
   }
   if (!isDatablock)
   {
      object->setModStaticFields(true);
      object->setModDynamicFields(true);
   }
   created = object;
   return true;
}

bool isRegistered(SimObject* object)
{
   return object && object->isProperlyAdded();
}

void discard(SimObject* object)
{
   // A registered object is left alone, so a re-declared datablock survives when the expression
   // that named it is abandoned.
   if (object && !object->isProperlyAdded())
      destroyUnregistered(object);
}

// Works in a fixed order: register, preload if it is a datablock, then place in a group. A
// re-declared datablock skips the first step but is preloaded again.
S32 add(CodeBlock* block, U32 ip, SimObject* object, bool atRoot, S32 enclosingId)
{
   if (!object)
      return 0;
   if (!object->isProperlyAdded())
   {
      if (!object->registerObject())
      {
         const char* name = object->getName();
         Con::printWarning("%s: Register object failed for object %s of class %s.", block->describePosition(ip),
                           name ? name : "", object->getClassName());
         // A failed registration has already unregistered the object.
         destroyUnregistered(object);
         return 0;
      }
   }

   SimDataBlock* datablock = dynamic_cast<SimDataBlock*>(object);
   if (datablock)
   {
      // Starts as empty text so the message below stays printable if preload writes no reason.
      char preloadError[256] = "";
      if (!datablock->preload(true, preloadError, sizeof(preloadError)))
      {
         const char* name = object->getName();
         Con::printError("%s: preload failed for %s: %s.", block->describePosition(ip), name ? name : "",
                         preloadError);
         // The object is registered by now, so it goes through deleteObject instead of
         // destroyUnregistered.
         object->deleteObject();
         return 0;
      }
   }

   if (atRoot)
   {
      // An object that already has a group keeps it. Otherwise the group named by instantGroup is
      // used, or the root group when that finds nothing or something that is not a SimGroup.
      if (!object->getGroup())
      {
         SimGroup* group = dynamic_cast<SimGroup*>(Sim::findObject(Con::getVariableString("instantGroup")));
         (group ? group : Sim::getRootGroup())->addObject(object);
      }
   }
   else
   {
      SimObject* enclosing = Sim::findObject(SimObjectId(enclosingId));
      if (SimGroup* group = dynamic_cast<SimGroup*>(enclosing))
         group->addObject(object);
      else
      {
         // Inside a plain set the object joins both the root group and the set. If the enclosing
         // id finds nothing, both casts give null and only the root group receives it.
         Sim::getRootGroup()->addObject(object);
         if (SimSet* set = dynamic_cast<SimSet*>(enclosing))
            set->addObject(object);
      }
   }
   return S32(object->getId());
}

}
