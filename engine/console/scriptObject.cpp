// Script objects, script groups and script classes.
#include "console/scriptObject.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "console/simManager.h"

ImplementConsoleClass(ScriptObject);
ImplementConsoleClass(ScriptGroup);
ImplementConsoleClass(ScriptClass);

namespace
{
   // A null name and an empty one both count as not given.
   bool isSet(InternedString text)
   {
      return text && *text;
   }

   // The namespace of the class that a script object's chain starts from
   // ("ScriptObject" or "ScriptGroup"): found without interning its name
   // again, which matters when thousands of objects are made.
   Namespace *baseNamespace(AbstractClassRep *rep, const char *className)
   {
      Namespace *base = rep->getNamespace();
      return base ? base : Con::lookupNamespace(className);
   }
}

//-----------------------------------------------------------------------------
// ScriptClassLinks

ScriptClassLinks::~ScriptClassLinks()
{
   // Frees the record only; the namespace links themselves stay in place unless unlink has run
   // before.
   delete mRecord;
}

Namespace *ScriptClassLinks::link(AbstractClassRep *rep, const char *baseName, InternedString superClassName,
                                  InternedString className, InternedString objectName)
{
   // A new call starts a fresh record without undoing the links of the old one, so unlink has to
   // come first when an object is linked again.
   delete mRecord;
   mRecord = nullptr;
   Namespace *base = baseNamespace(rep, baseName);
   InternedString parentName = base->mName;
   const InternedString names[MaxLinks] = { superClassName, className, objectName };
   U32 count = 0;
   for (U32 i = 0; i < MaxLinks; i++)
   {
      // A skipped name leaves parentName alone, so the next one attaches to the last success. With
      // superClass A, no class and the name C, A goes below the base and C below A, and child
      // holds A, C, null without a gap.
      if (!isSet(names[i]) || !Con::linkNamespacesByName(parentName, names[i]))
         continue;
      if (!mRecord)
         mRecord = new Record{ base->mName, { nullptr, nullptr, nullptr } };
      mRecord->child[count++] = names[i];
      parentName = names[i];
   }
   // Interned names can be compared by pointer. An unchanged parentName means that nothing was
   // linked, and the base is returned without a lookup.
   return parentName == base->mName ? base : Namespace::find(parentName);
}

void ScriptClassLinks::unlink()
{
   if (!mRecord)
      return;
   // Undoes the links from the most derived one back to the base, the reverse of how they were
   // made. Since child has no gaps, the entry before each child is its parent: for A, C, null this
   // removes C from A, then A from the base. The countdown tests before it decrements, so the
   // unsigned index ends after 0.
   for (U32 i = MaxLinks; i-- > 0;)
   {
      if (mRecord->child[i])
         Con::unlinkNamespacesByName(i ? mRecord->child[i - 1] : mRecord->base, mRecord->child[i]);
   }
   // Clearing the pointer makes a second call do nothing and keeps the destructor from freeing the
   // record twice.
   delete mRecord;
   mRecord = nullptr;
}

//-----------------------------------------------------------------------------
// ScriptObject

ScriptObject::ScriptObject()
   : mClassName(StringTable->insert("")), mSuperClassName(StringTable->insert(""))
{
}

// Both fields are read when onAdd builds the chain; a later change to them does not link the
// object anew.
void ScriptObject::declareFields()
{
   beginFieldGroup("Classes", "Script objects have the ability to inherit and have class information.");
   addField("class", TypeString, FieldOffset(mClassName, ScriptObject), "Class of object.");
   addField("superClass", TypeString, FieldOffset(mSuperClassName, ScriptObject), "Superclass of object.");
   endFieldGroup("Classes");
}

bool ScriptObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The chain is built before the script's onAdd is called, so that the callback runs with the
   // object's final namespace. A failed parent onAdd returns earlier and leaves no links behind.
   mNamespace = mLinks.link(&ScriptObject::smClassRep, "ScriptObject", mSuperClassName, mClassName, getName());
   Con::callMethod(this, 1, "onAdd");
   return true;
}

void ScriptObject::onRemove()
{
   // The script callback comes before unlink, while the class and name namespaces are still in the
   // chain.
   Con::callMethod(this, 1, "onRemove");
   mLinks.unlink();
   Parent::onRemove();
}

//-----------------------------------------------------------------------------
// ScriptGroup

ScriptGroup::ScriptGroup()
   : mClassName(StringTable->insert("")), mSuperClassName(StringTable->insert(""))
{
}

void ScriptGroup::declareFields()
{
   beginFieldGroup("Classes");
   addField("class", TypeString, FieldOffset(mClassName, ScriptGroup));
   addField("superClass", TypeString, FieldOffset(mSuperClassName, ScriptGroup));
   endFieldGroup("Classes");
}

bool ScriptGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mNamespace = mLinks.link(&ScriptGroup::smClassRep, "ScriptGroup", mSuperClassName, mClassName, getName());
   Con::callMethod(this, 1, "onAdd");
   return true;
}

void ScriptGroup::onRemove()
{
   // The links outlast both the script callback and the parent's removal work.
   Con::callMethod(this, 1, "onRemove");
   Parent::onRemove();
   // Undone like a script object's, so that a later group of the same name
   // or class can link its own chain.
   mLinks.unlink();
}

//-----------------------------------------------------------------------------
// ScriptClass

ScriptClass::ScriptClass()
   : mLibraryName(StringTable->insert("")), mClassName(StringTable->insert(""))
{
}

void ScriptClass::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("ClassLibrary", "Script objects have the ability to inherit and have class information.");
   addField("libraryName", TypeString, FieldOffset(mLibraryName, ScriptClass), "Class Library This Belongs to.");
   addField("className", TypeString, FieldOffset(mClassName, ScriptClass),
            "Script Class Namespace this object defines.");
   endFieldGroup("ClassLibrary");
}

// Files the object in a group and links no namespaces; className is merely stored. The group is
// looked up before the parent's onAdd, so a missing one fails before any registration work is
// done.
bool ScriptClass::onAdd()
{
   SimGroup *classGroup = nullptr;
   if (!Sim::findObject("ScriptClassGroup", classGroup))
   {
      Con::printError("ScriptClass::onAdd - No ScriptClassGroup found!");
      return false;
   }
   if (!Parent::onAdd())
      return false;

   if (!isSet(mLibraryName))
   {
      classGroup->addObject(this);
      return true;
   }

   // The cast also gives null when the object found is not a SimGroup, so a new library is made in
   // that case as well as when the name is unknown.
   SimGroup *library = dynamic_cast<SimGroup *>(classGroup->findObjectByInternalName(mLibraryName, false));
   if (!library)
   {
      library = new SimGroup;
      if (!library->registerObject())
      {
         // Registration failed, so the new group is still owned here and has to be freed by hand.
         delete library;
         Con::printError("ScriptClass::onAdd - Unable to create non-existent Script ClassLibrary %s!", mLibraryName);
         return false;
      }
      // The internal name is what the lookup above goes by, so the next ScriptClass with this
      // libraryName finds this group instead of making another.
      library->setInternalName(mLibraryName);
      classGroup->addObject(library);
   }
   library->addObject(this);
   return true;
}
