// SimSet and SimGroup: membership, ordering, lookup by path and writing.
#include "console/simSet.h"

#include "console/console.h"
#include "console/simManager.h"
#include "core/stream.h"
#include "platform/platformString.h"

ImplementConsoleClass(SimSet);
ImplementConsoleClass(SimGroup);

namespace
{
   // The ids are compared, not subtracted: they are unsigned, and 0xFFFFFFFF (RootGroupId) minus 3
   // read as a signed number is -4, which would sort the root group before object 3.
   S32 compareIds(const void *a, const void *b)
   {
      SimObjectId idA = (*static_cast<SimObject *const *>(a))->getId();
      SimObjectId idB = (*static_cast<SimObject *const *>(b))->getId();
      return idA < idB ? -1 : (idA > idB ? 1 : 0);
   }

   // The position of an object in a list, searched from the end: objects
   // are most often removed in the reverse order of their addition.
   S32 lastIndexOf(const Vector<SimObject *> &list, SimObject *object)
   {
      // The test comes before the decrement, so a list of three is searched at 2, 1, 0 and an
      // empty one ends at once without the unsigned index wrapping.
      for (U32 i = list.size(); i-- > 0;)
      {
         if (list[i] == object)
            return S32(i);
      }
      return -1;
   }

   // Sets may hold each other in a cycle, so a path can name the same sets
   // over and over: deeper paths than this are refused rather than followed
   // until the stack runs out.
   const S32 MaxPathDepth = 1024;
   // Each thread counts its own nesting, so the counter needs no lock.
   thread_local S32 tPathDepth = 0;

   // Counts one level for as long as it is in scope, so each return path of a search gives the
   // level back. The 1024th nested level is still followed, the next one refused.
   struct PathDepth
   {
      PathDepth() { tPathDepth++; }
      ~PathDepth() { tPathDepth--; }
      bool tooDeep() const { return tPathDepth > MaxPathDepth; }
   };

   // The first component of a path (up to '/' or the end), interned already
   // (ignoring case), and the rest after the '/' (null when none).
   bool splitPath(const char *path, InternedString &component, const char *&rest)
   {
      // "a/b/c" gives the component "a" and the rest "b/c". The text is only looked up, never
      // added: a component that is not interned cannot be the name of any object, so the search
      // ends there.
      const char *slash = strFindChar(path, '/');
      rest = slash ? slash + 1 : nullptr;
      if (!slash)
         component = StringTable->lookup(path);
      else if (slash - path <= S32(StringTable::MaxPrefixLength))
         component = StringTable->lookupPrefix(path, S32(slash - path));
      else
         return false;
      return component != nullptr;
   }
}

//-----------------------------------------------------------------------------
// SimSet

SimSet::SimSet()
   : mWriting(false)
{
}

SimSet::~SimSet()
{
}

// Adding a member again leaves it at its place; pushObject moves it to the end instead.
void SimSet::addObject(SimObject *object)
{
   if (!object)
      return;
   SimLockHandle lock(mMutex);
   if (lastIndexOf(mObjectList, object) < 0)
      mObjectList.pushBack(object);
   // The set does not own its members. The watch brings a call to onDeleteNotify when the object
   // is unregistered, which takes the pointer off the list before it goes stale.
   deleteNotify(object);
}

void SimSet::removeObject(SimObject *object)
{
   SimLockHandle lock(mMutex);
   S32 index = lastIndexOf(mObjectList, object);
   if (index >= 0)
      mObjectList.erase(U32(index));
   clearNotify(object);
}

void SimSet::pushObject(SimObject *object)
{
   if (!object)
      return;
   SimLockHandle lock(mMutex);
   S32 index = lastIndexOf(mObjectList, object);
   if (index >= 0)
      mObjectList.erase(U32(index));
   mObjectList.pushBack(object);
   deleteNotify(object);
}

void SimSet::popObject()
{
   SimLockHandle lock(mMutex);
   if (mObjectList.empty())
      return;
   SimObject *object = mObjectList.last();
   mObjectList.popBack();
   clearNotify(object);
}

// Moves object directly before target, or to the end when target is null. In A B C D, reorder(D,
// B) gives A D B C. The result is false when either one is not a member.
bool SimSet::reorder(SimObject *object, SimObject *target)
{
   SimLockHandle lock(mMutex);
   S32 index = lastIndexOf(mObjectList, object);
   if (index < 0)
      return false;
   if (target == object)
      return true;
   if (target)
   {
      // Checked before the erase, so a refused call leaves the list as it was.
      if (!mObjectList.contains(target))
         return false;
      mObjectList.erase(U32(index));
      // The target's index is looked up after the erase, which may have shifted it: moving A
      // before D in A B C D leaves B C D, where D is now at 2, and the result is B C A D.
      mObjectList.insertPtr(U32(mObjectList.indexOf(target)), object);
      return true;
   }
   // The object was found, so the list is not empty and size() - 1 cannot wrap.
   if (U32(index) != mObjectList.size() - 1)
   {
      mObjectList.erase(U32(index));
      mObjectList.pushBack(object);
   }
   return true;
}

void SimSet::sortById()
{
   SimLockHandle lock(mMutex);
   if (mObjectList.size() > 1)
      sortArray(mObjectList.address(), mObjectList.size(), sizeof(SimObject *), compareIds);
}

void SimSet::onRemove()
{
   {
      SimLockHandle lock(mMutex);
      // sortById locks mMutex again while it is held here, so the lock has to be recursive.
      sortById();
      // Ends the watch on each member, so that members deleted later do not notify a set that is
      // gone. The list itself keeps its entries.
      for (S32 i = S32(mObjectList.size()) - 1; i >= 0; i--)
         clearNotify(mObjectList[U32(i)]);
   }
   Parent::onRemove();
}

void SimSet::onDeleteNotify(SimObject *object)
{
   removeObject(object);
   // A group keeps entries it does not own (pushed onto its list) through
   // its own removeObject: a deleted object must leave the list all the same.
   if (lastIndexOf(mObjectList, object) >= 0)
      SimSet::removeObject(object);
   Parent::onDeleteNotify(object);
}

// A set has no name table, so its direct members are searched in list order and the first one with
// the name wins. The rest of the path is handed to that member.
SimObject *SimSet::findObject(const char *path)
{
   if (!path)
      return nullptr;
   InternedString component;
   const char *rest;
   if (!splitPath(path, component, rest))
      return nullptr;

   SimObject *member = nullptr;
   {
      // The lock covers only the search of this list and is released before the member searches
      // its own, so a long path does not hold the locks of all sets along it.
      SimLockHandle lock(mMutex);
      for (U32 i = 0; i < mObjectList.size(); i++)
      {
         if (mObjectList[i]->getName() == component)
         {
            member = mObjectList[i];
            break;
         }
      }
   }
   if (!member || !rest)
      return member;
   PathDepth depth;
   return depth.tooDeep() ? nullptr : member->findObject(rest);
}

void SimSet::write(Stream &stream, U32 tabStop, U32 flags)
{
   SimLockHandle lock(mMutex);
   // A set that holds itself, directly or through other sets, is written
   // once: the inner occurrence is left out.
   if (mWriting)
      return;
   // Set and cleared under the lock. Another thread waits for the lock, so only a nested call on
   // the same thread can find the flag on.
   mWriting = true;
   writeMembers(stream, tabStop, flags);
   mWriting = false;
}

void SimSet::writeMembers(Stream &stream, U32 tabStop, U32 flags)
{
   // A set that is not selected leaves out its own header, fields and closing line but still
   // passes the call on, at the same tab level, so selected objects inside it are written.
   if ((flags & SelectedOnly) && !isSelected())
   {
      for (U32 i = 0; i < mObjectList.size(); i++)
         mObjectList[i]->write(stream, tabStop, flags);
      return;
   }

   writeTabs(stream, tabStop);
   writeObjectHeader(stream, getClassName(), getName());
   writeFields(stream, tabStop + 1);
   if (!mObjectList.empty())
   {
      // An empty line separates the set's fields from its members.
      stream.writeBytes(2, "\r\n");
      for (U32 i = 0; i < mObjectList.size(); i++)
         mObjectList[i]->write(stream, tabStop + 1, flags);
   }
   writeTabs(stream, tabStop);
   stream.writeBytes(4, "};\r\n");
}

//-----------------------------------------------------------------------------
// SimGroup

SimGroup::SimGroup()
   : mNameTable(false)
{
}

SimGroup::~SimGroup()
{
   SimLockHandle lock(mMutex);
   // The name table chains through link fields inside the members, so they are unlinked while all
   // of them still exist, before the first one is deleted.
   for (U32 i = 0; i < mObjectList.size(); i++)
      mNameTable.remove(mObjectList[i]);
   sortById();
   // Members are destroyed in descending id order; they are not
   // unregistered again.
   while (!mObjectList.empty())
   {
      // Taken off the list before it is deleted, so the list never holds a freed member while a
      // destructor runs.
      SimObject *member = mObjectList.last();
      mObjectList.popBack();
      // A member still inside its own registration is freed by its creator.
      if (member->mRegistering)
      {
         // The member outlives this group and must not keep a pointer to it.
         member->mGroup = nullptr;
         continue;
      }
      delete member;
   }
}

bool SimGroup::processArguments(S32, const char **)
{
   // Extra arguments of the new-expression are accepted and ignored, where the base class accepts
   // none.
   return true;
}

void SimGroup::addObject(SimObject *object)
{
   if (!object)
      return;
   SimLockHandle lock(mMutex);
   if (object == this)
   {
      Con::printError("SimGroup::addObject - (%d) can't add self!", S32(getId()));
      return;
   }
   // A group that holds this one would own itself: its parent chain, the
   // searches through it and its destruction would go round forever.
   SimGroup *group = dynamic_cast<SimGroup *>(object);
   // With A holding B, adding A to B is refused here, however many groups lie between them.
   if (group && isChildOfGroup(group))
   {
      Con::printError("SimGroup::addObject - (%d) can't add a group that holds it!", S32(getId()));
      return;
   }
   // Adding a member again changes nothing and does not call onGroupAdd a second time.
   if (object->mGroup == this)
      return;
   // The object must leave its old group first. It has a single link for group name tables, and
   // inserting it here would overwrite the link the old table's chain runs through. The old
   // group's removeObject also acts only while mGroup still points to it.
   if (object->mGroup)
      object->mGroup->removeObject(object);
   object->mGroup = this;
   mNameTable.insert(object);
   mObjectList.pushBack(object);
   // Called last, so the callback sees the object with its group, name entry and list place
   // complete.
   object->onGroupAdd();
}

void SimGroup::removeObject(SimObject *object)
{
   if (!object)
      return;
   SimLockHandle lock(mMutex);
   // Entries on the list that belong to another group or to none are left alone;
   // SimSet::removeObject takes those off.
   if (object->mGroup != this)
      return;
   // Called first, while the object can still reach the group and be found in it.
   object->onGroupRemove();
   mNameTable.remove(object);
   S32 index = lastIndexOf(mObjectList, object);
   if (index >= 0)
      mObjectList.erase(U32(index));
   // The object is not deleted: after this call no group owns it.
   object->mGroup = nullptr;
}

void SimGroup::onRemove()
{
   {
      SimLockHandle lock(mMutex);
      sortById();
      // A member's callbacks may delete other members: the members are
      // taken from a copy, each only while it is still in the list.
      Vector<SimObject *> members(mObjectList);
      // Highest id first, so objects with later ids are unregistered before those with earlier
      // ones.
      for (U32 i = members.size(); i-- > 0;)
      {
         SimObject *member = members[i];
         // Tries the member's old position first and searches the list only when earlier callbacks
         // moved things. Both checks compare addresses only, because a member that has left the
         // list may already be freed.
         bool inPlace = i < mObjectList.size() && mObjectList[i] == member;
         if (!inPlace && lastIndexOf(mObjectList, member) < 0)
            continue;
         member->onGroupRemove();
         // The member has no group while it unregisters. It stays on the list and gets its group
         // back afterwards, since the group's destructor is what frees it.
         member->mGroup = nullptr;
         member->unregisterObject();
         member->mGroup = this;
      }
   }
   // Passes over SimSet::onRemove, whose work is to end delete watches: the group's addObject sets
   // none.
   SimObject::onRemove();
}

SimObject *SimGroup::findObject(const char *path)
{
   if (!path)
      return nullptr;
   InternedString component;
   const char *rest;
   if (!splitPath(path, component, rest))
      return nullptr;
   // Uses the hashed name table instead of walking the list, under the table's own lock. Only
   // objects entered through addObject are in it.
   SimObject *member = mNameTable.find(component);
   if (!member || !rest)
      return member;
   PathDepth depth;
   return depth.tooDeep() ? nullptr : member->findObject(rest);
}

// Searches depth first: each member is tested, then everything below it, before the next member.
// Names are compared by address, so the name must be interned.
SimObject *SimGroup::findObjectByInternalName(InternedString name, bool searchChildren)
{
   SimLockHandle lock(mMutex);
   for (U32 i = 0; i < mObjectList.size(); i++)
   {
      SimObject *member = mObjectList[i];
      if (member->getInternalName() == name)
         return member;
      if (searchChildren)
      {
         // Only groups are entered, not plain sets. Groups cannot hold each other in a cycle,
         // because addObject refuses it, so the recursion ends without a depth check.
         if (SimGroup *group = dynamic_cast<SimGroup *>(member))
         {
            if (SimObject *found = group->findObjectByInternalName(name, true))
               return found;
         }
      }
   }
   return nullptr;
}

//-----------------------------------------------------------------------------
// Iterators

SimSetIterator::SimSetIterator(SimSet *set)
{
   // For a null or empty set the stack stays empty, and current() and advance() return null from
   // the start.
   if (set && !set->empty())
   {
      Frame frame = { set, 0 };
      mStack.pushBack(frame);
   }
}

SimObject *SimSetIterator::current() const
{
   if (mStack.empty())
      return nullptr;
   const Frame &top = mStack.last();
   // The size is read anew on each call, so a set that has shrunk below the position gives null
   // instead of a read past its end.
   return top.position < top.set->size() ? top.set->at(top.position) : nullptr;
}

bool SimSetIterator::isOnStack(SimSet *set) const
{
   for (U32 i = 0; i < mStack.size(); i++)
   {
      if (mStack[i].set == set)
         return true;
   }
   return false;
}

// Decides which members advance() goes into. This is what separates the two iterators:
// SimGroupIterator enters groups only and returns a plain set as an ordinary member.
SimSet *SimSetIterator::asDescendable(SimObject *object) const
{
   return dynamic_cast<SimSet *>(object);
}

SimSet *SimGroupIterator::asDescendable(SimObject *object) const
{
   return dynamic_cast<SimGroup *>(object);
}

// A set is returned before its members: for a, S holding b and c, then d, the order is a, S, b, c,
// d. No lock is taken, so the caller must keep the sets from changing during the walk.
SimObject *SimSetIterator::advance()
{
   if (mStack.empty())
      return nullptr;
   SimSet *nested = asDescendable(current());
   // A set already on the stack is not entered again, which ends cycles. A set reached along two
   // separate branches is still walked twice.
   if (nested && !nested->empty() && !isOnStack(nested))
   {
      Frame frame = { nested, 0 };
      mStack.pushBack(frame);
      return current();
   }
   mStack.last().position++;
   // Leaves each set that is finished and steps its parent past it. After c in the example, S is
   // at 2 of 2 and is popped, and the outer position goes from 1 to 2, which is d.
   while (mStack.last().position >= mStack.last().set->size())
   {
      if (mStack.size() == 1)
      {
         // With the stack empty, further calls keep returning null.
         mStack.clear();
         return nullptr;
      }
      mStack.popBack();
      mStack.last().position++;
   }
   return current();
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(SimSet, listObjects, void, 2, 2, "set.listObjects();")
{
   SimLockHandle lock(object->getMutex());
   for (SimSet::iterator it = object->begin(); it != object->end(); ++it)
   {
      SimObject *member = *it;
      const char *kind = dynamic_cast<SimSet *>(member) ? "(g)" : "";
      if (member->getName())
         Con::printNormal("   %d,\"%s\": %s %s", S32(member->getId()), member->getName(), member->getClassName(), kind);
      else
         Con::printNormal("   %d: %s %s", S32(member->getId()), member->getClassName(), kind);
   }
}

ConsoleMethod(SimSet, add, void, 3, 0, "set.add(obj1,...)")
{
   // Script arguments start at index 2. An unknown name is reported and the remaining ones are
   // still added.
   for (S32 i = 2; i < argc; i++)
   {
      if (SimObject *member = Sim::findObject(argv[i]))
         object->addObject(member);
      else
         Con::printNormal("Set::add: Object \"%s\" doesn't exist", argv[i]);
   }
}

ConsoleMethod(SimSet, remove, void, 3, 0, "set.remove(obj1,...)")
{
   for (S32 i = 2; i < argc; i++)
   {
      // Held over both the membership test and the removal, so the member cannot leave the set in
      // between.
      SimLockHandle lock(object->getMutex());
      SimObject *member = Sim::findObject(argv[i]);
      if (member && object->contains(member))
         object->removeObject(member);
      else
         Con::printNormal("Set::remove: Object \"%s\" does not exist in set", argv[i]);
   }
}

ConsoleMethod(SimSet, clear, void, 2, 2, "set.clear()")
{
   SimLockHandle lock(object->getMutex());
   // Takes the first member each time instead of using an iterator, because each removal changes
   // the list.
   while (!object->empty())
   {
      U32 before = object->size();
      object->removeObject(object->first());
      // A group leaves entries it does not own (pushed onto its list)
      // where they are: those leave the list as they would leave a set.
      if (object->size() == before)
         object->SimSet::removeObject(object->first());
   }
}

ConsoleMethod(SimSet, reorderChild, void, 4, 4,
              " (child1, child2) uses simset reorder to push child 1 before child 2 - both must already be child controls of this control")
{
   SimObject *child1 = Sim::findObject(argv[2]);
   SimObject *child2 = Sim::findObject(argv[3]);
   if (child1 && child2)
      object->reorder(child1, child2);
}

ConsoleMethod(SimSet, getCount, S32, 2, 2, "set.getCount()")
{
   return S32(object->size());
}

ConsoleMethod(SimSet, getObject, S32, 3, 3, "set.getObject(objIndex)")
{
   S32 index = strToInt(argv[2]);
   // The signed index lets a negative argument be caught here, before the cast to unsigned.
   if (index < 0 || index >= S32(object->size()))
   {
      Con::printNormal("Set::getObject index out of range.");
      return -1;
   }
   return S32(object->at(U32(index))->getId());
}

ConsoleMethod(SimSet, isMember, bool, 3, 3, "set.isMember(object)")
{
   SimObject *member = Sim::findObject(argv[2]);
   if (!member)
   {
      Con::printNormal("SimSet::isMember: %s is not an object.", argv[2]);
      return false;
   }
   SimLockHandle lock(object->getMutex());
   return object->contains(member);
}

ConsoleMethod(SimSet, bringToFront, void, 3, 3, "set.bringToFront(object)")
{
   SimObject *member = Sim::findObject(argv[2]);
   // first() needs a member, so an empty set is ruled out before it is called.
   if (member && !object->empty())
      object->reorder(member, object->first());
}

ConsoleMethod(SimSet, pushToBack, void, 3, 3, "set.pushToBack(object)")
{
   if (SimObject *member = Sim::findObject(argv[2]))
      object->reorder(member, nullptr);
}

ConsoleMethod(SimSet, reorder, void, 4, 4, "set.reorder(obj1, obj2)")
{
   SimObject *first = Sim::findObject(argv[2]);
   SimObject *second = Sim::findObject(argv[3]);
   if (first && second)
      object->reorder(first, second);
}

ConsoleMethod(SimGroup, findObjectByInternalName, S32, 3, 4, "string InternalName")
{
   bool searchChildren = argc > 3 ? strToBool(argv[3]) : false;
   // The text is interned because the search compares names by address. The optional second
   // argument makes it search nested groups too; without it only direct members are tested.
   SimObject *found = object->findObjectByInternalName(StringTable->insert(argv[2]), searchChildren);
   // No registered object has the id 0, so it stands for nothing found.
   return found ? S32(found->getId()) : 0;
}
