// Script-defined classes: ScriptObject, ScriptGroup and ScriptClass.
//
// A ScriptObject (or, for a group that owns members, a ScriptGroup) takes
// the namespaces named by its superClass field, its class field and its name
// into its chain, most derived first: name -> class -> superClass ->
// "ScriptObject" -> "SimObject". A link that fails (the namespace already has
// another parent) is skipped and the chain goes on from the previous name.
// The script methods "onAdd" and "onRemove" run at registration and removal.
// A ScriptClass records a script class in "ScriptClassGroup", in a subgroup
// per class library.
#pragma once
#include "console/simSet.h"

// The namespace links that a script object or group made when it was added,
// so that its removal undoes exactly those. An object that made none keeps
// only a null pointer; the links of one that made some live in a small
// record of their own.
class ScriptClassLinks
{
public:
   enum
   {
      MaxLinks = 3,
   };

   ScriptClassLinks() = default;
   ~ScriptClassLinks();

   // Links superClass, class and name below the namespace of the class rep
   // (or of the base name), each below the most derived name linked so far;
   // returns the namespace of that most derived name.
   Namespace *link(AbstractClassRep *rep, const char *baseName, InternedString superClassName,
                   InternedString className, InternedString objectName);
   void unlink();

private:
   // Each link's child is linked below the previous link's child, the first
   // below base; the links made are a prefix of child (the rest null).
   struct Record
   {
      InternedString base;
      InternedString child[MaxLinks];
   };
   Record *mRecord = nullptr;

   ScriptClassLinks(const ScriptClassLinks &) = delete;
   ScriptClassLinks &operator=(const ScriptClassLinks &) = delete;
};

class ScriptObject : public SimObject
{
   DeclareConsoleClass(ScriptObject, SimObject);

public:
   ScriptObject();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;

   InternedString getScriptClassName() const { return mClassName; }
   InternedString getSuperClassName() const { return mSuperClassName; }

private:
   InternedString mClassName;
   InternedString mSuperClassName;
   ScriptClassLinks mLinks;
};

class ScriptGroup : public SimGroup
{
   DeclareConsoleClass(ScriptGroup, SimGroup);

public:
   ScriptGroup();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;

private:
   InternedString mClassName;
   InternedString mSuperClassName;
   ScriptClassLinks mLinks;
};

class ScriptClass : public SimObject
{
   DeclareConsoleClass(ScriptClass, SimObject);

public:
   ScriptClass();
   static void declareFields();

   bool onAdd() override;

private:
   InternedString mLibraryName;
   InternedString mClassName;
};
