// SimSet and SimGroup: ordered lists of objects.
//
// A SimSet does not own its members: an object may be in any number of sets,
// and a set learns of a member's deletion through delete notification and
// drops it. A SimGroup owns its members: an object is in at most one group
// (SimObject::getGroup), the group finds members by name and path,
// unregistering a group unregisters its members and destroying it destroys
// them. Each set locks its own recursive lock (SimLock) around its list.
//
// Iterators walk a set depth-first, a nested set before its members.
#pragma once
#include "console/simObject.h"
#include "console/simObjectTables.h"
#include "core/tVector.h"

class SimSet : public SimObject
{
   DeclareConsoleClass(SimSet, SimObject);

public:
   typedef Vector<SimObject *> ObjectList;
   typedef SimObject *const *iterator;

   SimSet();
   ~SimSet() override;

   static void declareFields() { Parent::declareFields(); }

   virtual bool reorder(SimObject *object, SimObject *target);
   virtual void addObject(SimObject *object);
   virtual void removeObject(SimObject *object);
   virtual void pushObject(SimObject *object);
   virtual void popObject();

   void onRemove() override;
   void onDeleteNotify(SimObject *object) override;
   SimObject *findObject(const char *path) override;
   void write(Stream &stream, U32 tabStop, U32 flags = 0) override;

   void sortById();

   U32 size() const { return mObjectList.size(); }
   bool empty() const { return mObjectList.empty(); }
   SimObject *at(U32 index) const { return mObjectList[index]; }
   SimObject *first() const { return mObjectList.first(); }
   SimObject *last() const { return mObjectList.last(); }
   bool contains(SimObject *object) const { return mObjectList.contains(object); }
   iterator begin() const { return mObjectList.begin(); }
   iterator end() const { return mObjectList.end(); }

   SimLock &getMutex() const { return mMutex; }

protected:
   ObjectList mObjectList;
   mutable SimLock mMutex;

private:
   void writeMembers(Stream &stream, U32 tabStop, U32 flags);
   bool mWriting;
};

class SimGroup : public SimSet
{
   DeclareConsoleClass(SimGroup, SimSet);

public:
   SimGroup();
   ~SimGroup() override;

   static void declareFields() { Parent::declareFields(); }

   bool processArguments(S32 argc, const char **argv) override;
   void onRemove() override;
   SimObject *findObject(const char *path) override;
   void addObject(SimObject *object) override;
   void removeObject(SimObject *object) override;

   // The first member with that internal name, in list order; with
   // searchChildren a member group is searched right after it is tested.
   SimObject *findObjectByInternalName(InternedString name, bool searchChildren);

   SimObjectNameTable &nameTable() { return mNameTable; }

private:
   SimObjectNameTable mNameTable;
};

// Depth-first iteration over a set and the sets nested in it; a set that
// is already being walked (sets may hold each other) is not entered again.
class SimSetIterator
{
public:
   explicit SimSetIterator(SimSet *set);
   virtual ~SimSetIterator() {}
   SimObject *current() const;
   SimObject *advance();

protected:
   // Whether the iterator descends into this member.
   virtual SimSet *asDescendable(SimObject *object) const;

private:
   bool isOnStack(SimSet *set) const;

   struct Frame
   {
      SimSet *set;
      U32 position;
   };
   Vector<Frame> mStack;
};

// The same, descending only into groups.
class SimGroupIterator : public SimSetIterator
{
public:
   explicit SimGroupIterator(SimGroup *group) : SimSetIterator(group) {}

protected:
   SimSet *asDescendable(SimObject *object) const override;
};
