// SimObject: registration, names, delete notification, fields and writing.
#include "console/simObject.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/escapeSequences.h"
#include "console/namespace.h"
#include "console/scriptNumbers.h"
#include "console/simDynamicFieldTable.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "console/typeValidators.h"
#include "core/dataChunker.h"
#include "core/stream.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

// Gives simulation objects their identity, lifetime, fields and text form. Registration puts an
// object into the id and name tables and then runs onAdd; unregistering runs onRemove first, and
// then undoes watches, group membership, references, table entries and pending events in a fixed
// order. State flags tie these steps together, so that an object deleted from inside its own
// callbacks is freed by exactly one party. Field access by name tries the fields declared by the
// class first and the per-object dynamic table second, and the script writer and the console
// methods at the end build on that access.
ImplementConsoleClass(SimObject);

// A marker with all address bits set, distinct from null, which both name links hold until a table
// links the object. It points at no object and must not be dereferenced.
SimObject *const SimObject::UnlinkedName = reinterpret_cast<SimObject *>(~uintptr_t(0));

namespace
{
   // The pool of notify nodes shared by every object.
   struct NotifyPool
   {
      NotifyPool() : chunker(128000), freeList(nullptr) {}
      DataChunker chunker;
      // Singly linked through the nodes' next pointers. Freed nodes collect here and are handed
      // out again before the chunker is asked for more.
      SimObjectNotify *freeList;
   };

   // Never destroyed: nodes of objects alive at exit stay valid.
   NotifyPool &notifyPool()
   {
      // Built on first use, so an object created during static initialisation can already take
      // nodes, whatever order the program's files are initialised in.
      static NotifyPool *pool = new NotifyPool;
      return *pool;
   }

   // Pops a recycled node or carves a new one from the chunker. No constructor runs on chunk
   // memory, so the node is set to Free with null links here; the caller then gives it a kind and
   // target and links it into a list.
   SimObjectNotify *allocNotify()
   {
      NotifyPool &pool = notifyPool();
      SimObjectNotify *node = pool.freeList;
      if (node)
         pool.freeList = node->next;
      else
         node = static_cast<SimObjectNotify *>(pool.chunker.alloc(sizeof(SimObjectNotify)));
      node->set(SimObjectNotify::Free, nullptr);
      node->next = nullptr;
      return node;
   }

   // The node must already be out of its object's list, because its next pointer is reused here
   // for the free list and the rest of that list would be lost.
   void freeNotify(SimObjectNotify *node)
   {
      NotifyPool &pool = notifyPool();
      node->set(SimObjectNotify::Free, nullptr);
      node->next = pool.freeList;
      pool.freeList = node;
   }

   void writeText(Stream &stream, const char *text)
   {
      stream.writeBytes(U32(strLength(text)), text);
   }

   template <class T>
   void sortVector(Vector<T> &items, S32 (*compare)(const void *, const void *))
   {
      // The comparers get pointers to elements, and the elements are themselves pointers, which is
      // why each comparer below dereferences once before it reads a name.
      if (items.size() > 1)
         sortArray(items.address(), items.size(), sizeof(T), compare);
   }

   // A text escaped for a quoted literal, in a buffer that holds any text.
   class EscapedText
   {
   public:
      explicit EscapedText(const char *text)
      {
         // Reserves four output characters for each source character, plus the terminator. A text
         // of 255 characters needs 1021 bytes and stays in the local buffer; one of 256 needs 1025
         // and goes to the heap.
         U32 size = U32(strLength(text)) * 4 + 1;
         mBuffer = size <= sizeof(mLocal) ? mLocal : static_cast<char *>(memoryAlloc(size, true));
         Con::expandEscapeSequences(mBuffer, text, size);
      }
      ~EscapedText()
      {
         if (mBuffer != mLocal)
            memoryFree(mBuffer);
      }
      // Valid only as long as this object lives, since the destructor releases a heap buffer and
      // the local one goes with the object.
      const char *text() const { return mBuffer; }

   private:
      char mLocal[1024];
      char *mBuffer;
   };

   // Whether the name reads back as a script field name.
   bool isIdentifierName(const char *name)
   {
      // The cast to U8 keeps characters above 127 from reaching the character tests as negative
      // numbers. "speed2" and "_x" pass, while "2speed", "a b" and the empty string fail.
      if (!name || !(charIsAlpha(U8(name[0])) || name[0] == '_'))
         return false;
      for (const char *c = name + 1; *c; c++)
         if (!(charIsAlnum(U8(*c)) || *c == '_'))
            return false;
      return true;
   }

   S32 compareFieldNames(const void *a, const void *b)
   {
      const AbstractClassRep::FieldInfo *fieldA = *static_cast<const AbstractClassRep::FieldInfo *const *>(a);
      const AbstractClassRep::FieldInfo *fieldB = *static_cast<const AbstractClassRep::FieldInfo *const *>(b);
      return strCompareNoCase(fieldA->fieldName, fieldB->fieldName);
   }

   S32 compareDynamicNames(const void *a, const void *b)
   {
      const SimDynamicFieldTable::Entry *entryA = *static_cast<SimDynamicFieldTable::Entry *const *>(a);
      const SimDynamicFieldTable::Entry *entryB = *static_cast<SimDynamicFieldTable::Entry *const *>(b);
      return strCompareNoCase(entryA->name, entryB->name);
   }

   S32 compareEntryNames(const void *a, const void *b)
   {
      const NamespaceEntry *entryA = *static_cast<NamespaceEntry *const *>(a);
      const NamespaceEntry *entryB = *static_cast<NamespaceEntry *const *>(b);
      return strCompareNoCase(entryA->mFunctionName, entryB->mFunctionName);
   }

   bool isClassFieldName(const AbstractClassRep *rep, InternedString name)
   {
      return rep && rep->findField(name) != nullptr;
   }
}

//-----------------------------------------------------------------------------
// Construction and the class's fields

SimObject::SimObject()
   : mNextGroupName(UnlinkedName),
     mNextGlobalName(UnlinkedName),
     mNextId(nullptr),
     mGroup(nullptr),
     mObjectName(nullptr),
     mNotifyList(nullptr),
     mNamespace(nullptr),
     mInternalName(nullptr),
     mQueuedEvents(0),
     mFlags(ModStaticFields | ModDynamicFields),
     mId(0),
     mTypeMask(0),
     mCanSaveDynamicFields(true),
     mHasDynamicFields(false),
     mUnregistering(false),
     mRegistering(false)
{
}

// Unlinks nothing: tables, group, watchers and references are let go by unregisterObject, which
// therefore has to run before a registered object is destroyed.
SimObject::~SimObject()
{
}

void SimObject::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("SimBase");
   // Fields are described by their offset in the object, which the field functions add to the
   // address of whichever object they work on.
   addField("canSaveDynamicFields", TypeBool, FieldOffset(mCanSaveDynamicFields, SimObject));
   addField("internalName", TypeString, FieldOffset(mInternalName, SimObject));
   endFieldGroup("SimBase");
}

//-----------------------------------------------------------------------------
// Registration and identity

bool SimObject::registerObject()
{
   // Entering a registered object into the tables a second time would link
   // it to itself.
   if (mFlags & Added)
      return true;
   // Lets an object that was unregistered earlier be registered again. With an old Removed flag
   // left in place, the test after onAdd would report failure for a healthy object.
   mFlags &= ~(Removed | Deleted);
   // An id that is already set, by setId or an earlier registration, is kept; zero means that none
   // has been chosen yet.
   if (mId == 0)
      mId = Sim::takeNextObjectId();

   // The tables are filled before onAdd so that code run from there can already find the object by
   // id and by name.
   Sim::gIdTable->insert(this);
   if (mObjectName)
      Sim::gNameTable->insert(this);

   // While this is set, deleteObject unregisters the object but doesn't free it, because this
   // function still reads its flags after onAdd returns.
   mRegistering = true;
   bool added = onAdd();
   mRegistering = false;
   // Unregistered by its own onAdd (deleted, or its group deleted): the
   // registration fails, and the caller frees the object as after any
   // failed registration.
   if (mFlags & Removed)
      return false;
   // A refusal by onAdd takes the object out of the tables again but doesn't destroy it; the
   // memory stays with the caller.
   if (!added)
      unregisterObject();
   return added;
}

bool SimObject::registerObjectWithId(SimObjectId id)
{
   // The object is normally not added yet, so setId just stores the number and registerObject
   // enters it under that id. Passing 0 leaves the choice to registerObject.
   setId(id);
   return registerObject();
}

bool SimObject::registerObjectWithName(const char *name)
{
   // Naming comes first so that registerObject makes the entry in the global name table and onAdd
   // already sees the name.
   assignName(name);
   return registerObject();
}

void SimObject::unregisterObject()
{
   // onRemove and the delete notifications can call back into this object; a nested call ends here
   // and leaves the outer one to finish the sequence.
   if (mUnregistering)
      return;
   mUnregistering = true;
   // Set before any callback, because a registerObject that is still waiting in onAdd recognises
   // by this flag that its object has been taken out.
   mFlags |= Removed;
   onRemove();
   // Stops watching others before any watcher is told, so that objects deleted in the course of
   // those callbacks no longer notify this one.
   clearAllWatches();
   if (mGroup)
      mGroup->removeObject(this);
   processDeleteNotifies();
   // The tables come late, so the object can still be found by id while onRemove and its watchers
   // run. The null tests allow for an object that outlives the tables.
   if (Sim::gNameTable)
      Sim::gNameTable->remove(this);
   if (Sim::gIdTable)
      Sim::gIdTable->remove(this);
   // Done after all callbacks, so that events they posted to this object are cancelled as well.
   Sim::cancelPendingEvents(this);
   mUnregistering = false;
}

void SimObject::deleteObject()
{
   // Marked before anything else, so that whoever ends up responsible for the memory can tell that
   // deletion was asked for. The last releaseDeletion acts on this flag.
   mFlags |= Deleted;
   // Deleted from inside its own unregistering (by its onRemove, say): the
   // caller of that unregistering destroys it next (deleteObject, a group
   // going away, a creator whose registration failed), so it is left to it.
   if (mUnregistering)
      return;
   unregisterObject();
   // Deleted by its own onAdd: the failing registration hands it back to
   // its creator, which frees it.
   if (mRegistering || mDeletionHolds)
      return;
   // The object is gone after this line, so callers must not touch it once deleteObject returns.
   delete this;
}

void SimObject::releaseDeletion()
{
   // Frees the object only when the last hold goes and deletion was requested meanwhile. With two
   // holds and a deleteObject in between, the first release takes the count from 2 to 1 and the
   // second to 0, which destroys the object. A count already at zero is left alone and doesn't
   // wrap around.
   if (mDeletionHolds && --mDeletionHolds == 0 && (mFlags & Deleted))
      delete this;
}

const char *SimObject::getIdText() const
{
   // One buffer serves all objects, so the next call overwrites the text and it must be used or
   // copied at once. Twelve bytes hold the longest result, the 11 characters of "-2147483648", and
   // the terminator.
   static char idText[12];
   strFormat(idText, sizeof(idText), "%d", S32(mId));
   return idText;
}

void SimObject::setId(SimObjectId id)
{
   if (mFlags & Added)
   {
      // The entry is removed under the old id and made again under the new one; changing mId while
      // the object is in the table would leave it filed under the wrong key. For an added object 0
      // means a fresh id, whereas otherwise 0 is stored and registerObject replaces it.
      Sim::gIdTable->remove(this);
      mId = id ? id : Sim::takeNextObjectId();
      Sim::gIdTable->insert(this);
   }
   else
      mId = id;
}

void SimObject::assignName(const char *name)
{
   // Null and empty text both mean no name, which is stored as null, so a test of the pointer is
   // enough elsewhere.
   InternedString newName = (name && *name) ? StringTable->insert(name) : nullptr;

   if (mGroup)
      mGroup->nameTable().remove(this);
   if ((mFlags & Added) && Sim::gNameTable)
      Sim::gNameTable->remove(this);

   // Changed only after the removals above and before the insertions below, since the group's
   // table and the global one both file the object by its name.
   mObjectName = newName;

   if (mGroup)
      mGroup->nameTable().insert(this);
   if ((mFlags & Added) && Sim::gNameTable)
      Sim::gNameTable->insert(this);
}

void SimObject::setInternalName(const char *name)
{
   // Null leaves the present internal name alone; an empty string does replace it.
   if (name)
      mInternalName = StringTable->insert(name);
}

void SimObject::setSelected(bool selected)
{
   if (selected)
      mFlags |= Selected;
   else
      mFlags &= ~Selected;
}

void SimObject::setModStaticFields(bool on)
{
   // Which entry a field name finds may change (see the interpreter's sites).
   SimDynamicFieldTable::noteFieldRulesChanged();
   // With the flag off, class fields are passed over by name, and the same name then reads and
   // writes an entry in the dynamic table instead.
   if (on)
      mFlags |= ModStaticFields;
   else
      mFlags &= ~ModStaticFields;
}

void SimObject::setModDynamicFields(bool on)
{
   SimDynamicFieldTable::noteFieldRulesChanged();
   // With the flag off, writes to names that are no class field are dropped and reads of them give
   // an empty string. Values stored before stay in the table.
   if (on)
      mFlags |= ModDynamicFields;
   else
      mFlags &= ~ModDynamicFields;
}

bool SimObject::isChildOfGroup(SimGroup *group) const
{
   if (!group)
      return false;
   // An object counts as a child of itself, so a group asked about itself answers true. Otherwise
   // the chain of parent groups is climbed until the group is met or the chain ends.
   if (static_cast<const SimObject *>(group) == this)
      return true;
   for (SimGroup *parent = mGroup; parent; parent = parent->getGroup())
   {
      if (parent == group)
         return true;
   }
   return false;
}

bool SimObject::isMethod(const char *methodName)
{
   // The base onAdd fills in mNamespace from the class; while it is null, no name counts as a
   // method.
   if (!methodName || !*methodName || !mNamespace)
      return false;
   // A name that was never interned names no method.
   InternedString name = StringTable->lookup(methodName);
   return name && mNamespace->lookup(name) != nullptr;
}

const char *SimObject::tabCompleteMethod(const char *previousText, U32 baseLength, bool forward)
{
   if (!mNamespace)
      return nullptr;
   return mNamespace->completeName(previousText, baseLength, forward);
}

//-----------------------------------------------------------------------------
// The base behaviour of the virtual operations

void SimObject::dumpClassHierarchy()
{
   for (AbstractClassRep *rep = getClassRep(); rep; rep = rep->getParentClass())
      Con::printWarning("%s ->", rep->getClassName());
}

bool SimObject::processArguments(S32 argc, const char **)
{
   // The base class takes no creation arguments, so a class that accepts some has to override this
   // or its objects are refused.
   return argc == 0;
}

// Overrides need to reach this version: the Added flag set here is what setId, assignName and a
// repeated registerObject go by, and method lookup needs the namespace.
bool SimObject::onAdd()
{
   mFlags |= Added;
   if (AbstractClassRep *rep = getClassRep())
      mNamespace = rep->getNamespace();
   return true;
}

void SimObject::onRemove()
{
   // Only the flag goes here; the table entries stay until unregisterObject takes them out after
   // the notifications.
   mFlags &= ~Added;
}

void SimObject::onStaticModified(const char *)
{
}

void SimObject::onDeleteNotify(SimObject *)
{
}

SimObject *SimObject::findObject(const char *)
{
   return nullptr;
}

bool SimObject::writeField(InternedString, const char *value)
{
   // Decides what is written as script, for class and dynamic fields alike. Empty values are left
   // out, so reading the script back leaves such a field at whatever the new object starts with.
   return value && *value;
}

void SimObject::registerLights(LightManager *, bool)
{
}

//-----------------------------------------------------------------------------
// Delete notification

void SimObject::deleteNotify(SimObject *other)
{
   if (!other)
      return;
   // A watch is a pair of nodes, one in each object's list, so that either side can find and undo
   // the other. Calling this twice makes two pairs: the watcher is then notified twice, and
   // clearNotify removes one pair per call.
   SimObjectNotify *watcher = allocNotify();
   watcher->set(SimObjectNotify::WatchesOwner, this);
   watcher->next = other->mNotifyList;
   other->mNotifyList = watcher;

   SimObjectNotify *watched = allocNotify();
   watched->set(SimObjectNotify::IsWatched, other);
   watched->next = mNotifyList;
   mNotifyList = watched;
}

void SimObject::clearNotify(SimObject *other)
{
   if (!other)
      return;
   // The kind is matched as well as the target, because two objects that watch each other have
   // nodes of both kinds for the same partner, and only this direction may be undone.
   if (SimObjectNotify *node = other->removeFromNotifyList(this, SimObjectNotify::WatchesOwner))
      freeNotify(node);
   if (SimObjectNotify *node = removeFromNotifyList(other, SimObjectNotify::IsWatched))
      freeNotify(node);
}

void SimObject::addReference(SimObject **pointer)
{
   // Records the address of the caller's variable, which is set to null when this object is
   // unregistered. The variable must stay in place until then or be withdrawn with
   // removeReference; otherwise the null would be written to memory that no longer belongs to it.
   SimObjectNotify *node = allocNotify();
   node->set(SimObjectNotify::Reference, pointer);
   node->next = mNotifyList;
   mNotifyList = node;
}

void SimObject::removeReference(SimObject **pointer)
{
   if (SimObjectNotify *node = removeFromNotifyList(pointer, SimObjectNotify::Reference))
      freeNotify(node);
}

SimObjectNotify *SimObject::removeFromNotifyList(void *target, U32 kind)
{
   // Walks the addresses of the links, so unlinking the first node needs no special case. The
   // newest match is found first, and the caller becomes responsible for freeing it.
   for (SimObjectNotify **link = &mNotifyList; *link; link = &(*link)->next)
   {
      SimObjectNotify *node = *link;
      if (node->kind() == kind && node->target() == target)
      {
         *link = node->next;
         node->next = nullptr;
         return node;
      }
   }
   return nullptr;
}

void SimObject::clearAllWatches()
{
   SimObjectNotify **link = &mNotifyList;
   while (*link)
   {
      SimObjectNotify *node = *link;
      if (node->kind() != SimObjectNotify::IsWatched)
      {
         // The link advances only past nodes that stay. After a removal it already leads to the
         // next node, and advancing again would skip one.
         link = &node->next;
         continue;
      }
      *link = node->next;
      SimObject *watched = static_cast<SimObject *>(node->target());
      if (SimObjectNotify *partner = watched->removeFromNotifyList(this, SimObjectNotify::WatchesOwner))
         freeNotify(partner);
      freeNotify(node);
   }
}

void SimObject::processDeleteNotifies()
{
   // Takes the head afresh on each round, because onDeleteNotify can add or remove nodes in this
   // very list and a saved next pointer could go stale.
   while (SimObjectNotify *node = mNotifyList)
   {
      mNotifyList = node->next;
      if (node->kind() == SimObjectNotify::WatchesOwner)
      {
         SimObject *watcher = static_cast<SimObject *>(node->target());
         // The watcher's half is removed before the callback, since the watcher may delete itself
         // there. After the call nothing touches the watcher again.
         if (SimObjectNotify *partner = watcher->removeFromNotifyList(this, SimObjectNotify::IsWatched))
            freeNotify(partner);
         watcher->onDeleteNotify(this);
      }
      else if (node->kind() == SimObjectNotify::Reference)
         *static_cast<SimObject **>(node->target()) = nullptr;
      freeNotify(node);
   }
}

//-----------------------------------------------------------------------------
// Fields

InternedString SimObject::dynamicFieldName(InternedString slotName, const char *arrayText)
{
   // Without array text the slot name serves unchanged. With it the two are joined, so "items" and
   // "3" give "items3", in 5 + 1 + 1 = 7 bytes; an indexed dynamic field is therefore the same
   // entry as the plain field "items3".
   if (!arrayText)
      return slotName;
   // Slot name and array text joined; no limit on the length.
   dsize_t slotLength = strLength(slotName);
   dsize_t arrayLength = strLength(arrayText);
   dsize_t size = slotLength + arrayLength + 1;
   char local[256];
   char *buffer = size <= sizeof(local) ? local : static_cast<char *>(memoryAlloc(U32(size), true));
   memCopy(buffer, slotName, slotLength);
   memCopy(buffer + slotLength, arrayText, arrayLength + 1);
   InternedString name = StringTable->insert(buffer);
   if (buffer != local)
      memoryFree(buffer);
   return name;
}

void SimObject::setDataField(InternedString slotName, const char *arrayText, const char *value)
{
   if (!slotName)
      return;
   if (!value)
      value = "";
   AbstractClassRep *rep = getClassRep();
   if ((mFlags & ModStaticFields) && rep)
   {
      // Once the name matches a class field the call ends inside this block, so a bad index or a
      // refused value never creates a dynamic field of the same name.
      if (const AbstractClassRep::FieldInfo *field = rep->findField(slotName))
      {
         if (field->type < 0)
            return;
         // A missing index means element 0, even for an array, whereas getDataField answers such a
         // request with an empty string. For a field of 4 elements, indexes 0 to 3 are stored and
         // 4 is ignored.
         S32 index = arrayText ? strToInt(arrayText) : 0;
         if (index >= 0 && index < field->elementCount)
         {
            enum { PrepSize = 2048 };
            char prepBuffer[PrepSize];
            prepBuffer[0] = '\0';
            const char *prepared = value;
            if (ConsoleBaseType *type = ConsoleBaseType::findType(field->type))
               prepared = type->prepData(value, prepBuffer, PrepSize);
            // A hook of the class sees a bounded, zero-filled copy of the
            // prepared text; the default hook accepts everything unseen.
            bool accepted = true;
            if (field->writeHook != &ConsoleObject::defaultWriteHook)
            {
               char hookCopy[PrepSize];
               memSet(hookCopy, 0, PrepSize);
               if (prepared)
                  strCopyN(hookCopy, prepared, PrepSize - 1);
               accepted = field->writeHook(this, hookCopy);
            }
            if (accepted)
            {
               // The value is handed over as it came in; the prepared text serves only the write
               // hook's decision.
               const char *argv[1] = { value };
               Con::setData(field->type, reinterpret_cast<char *>(this) + field->offset, index, 1, argv,
                            field->table, field->flag);
            }
         }
         // The validator and onStaticModified run even when the index was out of range or the hook
         // refused the value, so neither may take the call as proof of a change.
         if (field->validator)
            field->validator->validateType(this, reinterpret_cast<char *>(this) + field->offset);
         onStaticModified(slotName);
         return;
      }
   }

   if (mFlags & ModDynamicFields)
   {
      // The readers test this flag before they look into the table, so a write that didn't set it
      // would stay invisible to them.
      mHasDynamicFields = true;
      mDynamicFields.setFieldValue(dynamicFieldName(slotName, arrayText), value);
   }
}

const char *SimObject::getDataField(InternedString slotName, const char *arrayText)
{
   if (!slotName)
      return "";
   AbstractClassRep *rep = getClassRep();
   if ((mFlags & ModStaticFields) && rep)
   {
      if (const AbstractClassRep::FieldInfo *field = rep->findField(slotName))
      {
         if (field->type < 0)
            return "";
         S32 index;
         if (!arrayText)
         {
            // An array field read without an index has no single value to return, so the result is
            // empty rather than element 0.
            if (field->elementCount != 1)
               return "";
            index = 0;
         }
         else
         {
            index = strToInt(arrayText);
            if (index < 0 || index >= field->elementCount)
               return "";
         }
         const char *text = Con::getData(field->type, reinterpret_cast<char *>(this) + field->offset, index,
                                         field->table, field->flag);
         // The class's read hook has the last word on the text and gets an empty string in place
         // of null. Callers in turn never receive null from this function.
         const char *reported = field->readHook(this, text ? text : "");
         return reported ? reported : "";
      }
   }

   if ((mFlags & ModDynamicFields) && mHasDynamicFields)
   {
      const char *value = mDynamicFields.getFieldValue(dynamicFieldName(slotName, arrayText));
      return value ? value : "";
   }
   return "";
}

bool SimObject::readsDynamicField(InternedString slotName)
{
   // Repeats the tests by which getDataField ends up in the dynamic table, so that the number
   // readers below can go straight there. The two must be kept in step, or a field would read
   // differently as a number and as text.
   if (!slotName || !(mFlags & ModDynamicFields) || !mHasDynamicFields)
      return false;
   AbstractClassRep *rep = (mFlags & ModStaticFields) ? getClassRep() : nullptr;
   return !rep || !rep->findField(slotName);
}

F64 SimObject::getDataFieldFloat(InternedString slotName, const char *arrayText)
{
   if (readsDynamicField(slotName))
      return mDynamicFields.getFieldFloat(dynamicFieldName(slotName, arrayText));
   return ScriptNumbers::textToFloat(getDataField(slotName, arrayText));
}

S32 SimObject::getDataFieldInt(InternedString slotName, const char *arrayText)
{
   if (readsDynamicField(slotName))
      return mDynamicFields.getFieldInt(dynamicFieldName(slotName, arrayText));
   return ScriptNumbers::textToInt(getDataField(slotName, arrayText));
}

void SimObject::assignFieldsFrom(SimObject *parent)
{
   if (!parent || parent == this)
      return;
   AbstractClassRep *rep = getClassRep();
   // Class fields are copied only between objects of exactly the same class, where offsets and
   // element counts agree. For a parent of another class just the dynamic fields below are taken
   // over.
   if (rep && parent->getClassRep() == rep)
   {
      const AbstractClassRep::FieldList &fields = rep->getFieldList();
      for (U32 i = 0; i < fields.size(); i++)
      {
         const AbstractClassRep::FieldInfo &field = fields[i];
         if (field.type < 0)
            continue;
         for (S32 j = 0; j < field.elementCount; j++)
         {
            // Goes straight to the stored data: hooks, validators, onStaticModified and the
            // ModStaticFields flag play no part in this copy. Id and object name are no declared
            // fields here and stay as they are.
            const char *text = Con::getData(field.type, reinterpret_cast<char *>(parent) + field.offset, j,
                                            field.table, field.flag);
            if (text)
            {
               const char *argv[1] = { text };
               Con::setData(field.type, reinterpret_cast<char *>(this) + field.offset, j, 1, argv,
                            field.table, field.flag);
            }
         }
      }
   }

   if (parent->mHasDynamicFields)
   {
      mHasDynamicFields = true;
      mDynamicFields.assignFrom(parent->getDynamicFields());
   }
}

bool SimObject::isLocked()
{
   if (!mHasDynamicFields)
      return false;
   // Reads the table directly, whatever ModDynamicFields says, while setLocked goes through
   // setDataField and has no effect on the table when that flag is off. A missing entry counts as
   // not locked.
   const char *value = mDynamicFields.getFieldValue(StringTable->insert("locked"));
   return value && strToBool(value);
}

bool SimObject::isHidden()
{
   if (!mHasDynamicFields)
      return false;
   const char *value = mDynamicFields.getFieldValue(StringTable->insert("hidden"));
   return value && strToBool(value);
}

void SimObject::setLocked(bool locked)
{
   setDataField(StringTable->insert("locked"), nullptr, locked ? "true" : "false");
}

void SimObject::setHidden(bool hidden)
{
   setDataField(StringTable->insert("hidden"), nullptr, hidden ? "true" : "false");
}

//-----------------------------------------------------------------------------
// Writing as script

void SimObject::writeTabs(Stream &stream, U32 levels)
{
   for (U32 i = 0; i < levels; i++)
      writeText(stream, "   ");
}

// Leaves the block open: the caller writes the fields and then the closing "};". An unnamed object
// gets empty parentheses.
void SimObject::writeObjectHeader(Stream &stream, const char *className, const char *name)
{
   writeText(stream, "new ");
   writeText(stream, className);
   writeText(stream, "(");
   writeText(stream, name ? name : "");
   writeText(stream, ") {\r\n");
}

void SimObject::write(Stream &stream, U32 tabStop, U32 flags)
{
   if ((flags & SelectedOnly) && !isSelected())
      return;
   writeTabs(stream, tabStop);
   writeObjectHeader(stream, getClassName(), mObjectName);
   writeFields(stream, tabStop + 1);
   writeTabs(stream, tabStop);
   writeText(stream, "};\r\n");
}

void SimObject::writeFields(Stream &stream, U32 tabStop)
{
   // Copies: the variables may change while fields are formatted.
   Vector<char> docRoot, modRoot;
   const char *docText = Con::getVariableString("$DocRoot");
   const char *modText = Con::getVariableString("$ModRoot");
   docRoot.resize(U32(strLength(docText)) + 1);
   strCopy(docRoot.address(), docText);
   modRoot.resize(U32(strLength(modText)) + 1);
   strCopy(modRoot.address(), modText);
   // The size includes the terminator, so one less is the text length. An empty root gives 0 and
   // is skipped below, since comparing zero characters would match every file name.
   dsize_t docLength = docRoot.size() - 1;
   dsize_t modLength = modRoot.size() - 1;

   AbstractClassRep *rep = getClassRep();
   if (rep)
   {
      const AbstractClassRep::FieldList &fields = rep->getFieldList();
      for (U32 i = 0; i < fields.size(); i++)
      {
         const AbstractClassRep::FieldInfo &field = fields[i];
         if (field.type < 0)
            continue;
         for (S32 j = 0; j < field.elementCount; j++)
         {
            char indexText[16];
            strFormat(indexText, sizeof(indexText), "%d", j);
            // The index is passed even for single fields, because an array read without one would
            // come back empty. Going through getDataField also applies the read hook, so the
            // script holds what a script would read.
            const char *value = getDataField(field.fieldName, indexText);
            if (!writeField(field.fieldName, value))
               continue;

            // The value is copied: formatting the next one may reuse its buffer.
            Vector<char> text;
            const char *source = value;
            const char *prefix = "";
            if (field.type == TypeFilename)
            {
               // Swaps the root for a short prefix but keeps the root's last character, which has
               // to be the slash. With "game/data/" as the root, 10 characters long,
               // "game/data/a.png" continues from position 9 and becomes "./a.png". The document
               // root wins when both match; the mod root gives "~/" in the same way.
               if (docLength && strCompareNNoCase(value, docRoot.address(), docLength) == 0)
               {
                  prefix = ".";
                  source = value + docLength - 1;
               }
               else if (modLength && strCompareNNoCase(value, modRoot.address(), modLength) == 0)
               {
                  prefix = "~";
                  source = value + modLength - 1;
               }
            }
            dsize_t prefixLength = strLength(prefix);
            text.resize(U32(prefixLength + strLength(source) + 1));
            strCopy(text.address(), prefix);
            strCopy(text.address() + prefixLength, source);

            writeTabs(stream, tabStop);
            writeText(stream, field.fieldName);
            if (field.elementCount != 1)
            {
               writeText(stream, "[");
               writeText(stream, indexText);
               writeText(stream, "]");
            }
            writeText(stream, " = \"");
            // Escaping keeps a quote or line break inside the value from ending the literal early
            // when the script is read back.
            EscapedText escaped(text.address());
            writeText(stream, escaped.text());
            writeText(stream, "\";\r\n");
         }
      }
   }

   if (mHasDynamicFields && mCanSaveDynamicFields)
      writeDynamicFields(stream, tabStop);
}

void SimObject::writeDynamicFields(Stream &stream, U32 tabStop)
{
   AbstractClassRep *rep = getClassRep();
   for (SimDynamicFieldTable::Iterator it(getDynamicFields()); it.current(); it.advance())
   {
      SimDynamicFieldTable::Entry *entry = it.current();
      // The table can hold a class field's name if it was written while static fields were off.
      // Writing that entry too would set the class field a second time on reading.
      if (isClassFieldName(rep, entry->name))
         continue;
      if (!writeField(entry->name, entry->value()))
         continue;
      // A name that is no identifier would not read back as script (and
      // could run as some): it is left out.
      if (!isIdentifierName(entry->name))
      {
         Con::printWarning("%s: the dynamic field '%s' is no identifier and is not written", getIdText(),
                           entry->name);
         continue;
      }
      // One level deeper than the class fields: for an object written at level 0, those start
      // after 3 spaces and dynamic fields after 6.
      writeTabs(stream, tabStop + 1);
      writeText(stream, entry->name);
      writeText(stream, " = \"");
      EscapedText escaped(entry->value());
      writeText(stream, escaped.text());
      writeText(stream, "\";\r\n");
   }
}

void SimObject::dump()
{
   AbstractClassRep *rep = getClassRep();

   Con::printNormal("Member Fields:");
   if (rep)
   {
      Vector<const AbstractClassRep::FieldInfo *> sorted;
      const AbstractClassRep::FieldList &fields = rep->getFieldList();
      for (U32 i = 0; i < fields.size(); i++)
      {
         // Entries of negative type hold no value to print. Pointers into the class's list are
         // collected, so sorting leaves the declared order untouched.
         if (fields[i].type >= 0)
            sorted.pushBack(&fields[i]);
      }
      sortVector(sorted, compareFieldNames);
      for (U32 i = 0; i < sorted.size(); i++)
      {
         const AbstractClassRep::FieldInfo &field = *sorted[i];
         for (S32 j = 0; j < field.elementCount; j++)
         {
            // Shows the stored data without the read hook, so a line here can differ from what
            // getFieldValue returns.
            const char *text = Con::getData(field.type, reinterpret_cast<char *>(this) + field.offset, j,
                                            field.table, field.flag);
            if (!text)
               continue;
            EscapedText escaped(text);
            if (field.elementCount == 1)
               Con::printNormal("  %s = \"%s\"", field.fieldName, escaped.text());
            else
               Con::printNormal("  %s[%d] = \"%s\"", field.fieldName, j, escaped.text());
         }
      }
   }

   Con::printNormal("Tagged Fields:");
   if (getDynamicFields())
   {
      Vector<SimDynamicFieldTable::Entry *> sorted;
      for (SimDynamicFieldTable::Iterator it(getDynamicFields()); it.current(); it.advance())
      {
         if (!isClassFieldName(rep, it.current()->name))
            sorted.pushBack(it.current());
      }
      sortVector(sorted, compareDynamicNames);
      for (U32 i = 0; i < sorted.size(); i++)
      {
         EscapedText escaped(sorted[i]->value());
         Con::printNormal("  %s = \"%s\"", sorted[i]->name, escaped.text());
      }
   }

   Con::printNormal("Methods:");
   if (mNamespace)
   {
      Vector<NamespaceEntry *> entries;
      mNamespace->sortedEntries(entries);
      sortVector(entries, compareEntryNames);
      for (U32 i = 0; i < entries.size(); i++)
         Con::printNormal("  %s() - %s", entries[i]->mFunctionName,
                          entries[i]->mUsage ? entries[i]->mUsage : "");
   }
}

//-----------------------------------------------------------------------------
// What a validator's report says of an object and its field.

namespace
{
   void describeForValidator(SimObject *object, S32 fieldIndex, ValidatorObjectInfo &info)
   {
      // A null object and an index outside the field list still give printable texts, so a report
      // can be made in either case. The list is the same one that the index refers to.
      info.className = object ? object->getClassName() : "";
      info.objectName = object && object->getName() ? object->getName() : "unnamed";
      info.objectId = object ? S32(object->getId()) : 0;
      info.fieldName = "";
      const AbstractClassRep::FieldList *fields = object ? object->getFieldList() : nullptr;
      if (fields && fieldIndex >= 0 && U32(fieldIndex) < fields->size())
         info.fieldName = (*fields)[U32(fieldIndex)].fieldName;
   }

   struct ValidatorDescriberInstaller
   {
      ValidatorDescriberInstaller() { Con::setValidatorObjectDescriber(describeForValidator); }
   };
   // Exists only for its constructor, which installs the describer during static initialisation,
   // before any object can be validated from main.
   ValidatorDescriberInstaller gValidatorDescriberInstaller;
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(SimObject, save, bool, 3, 4, "obj.save(fileName, <selectedOnly>)")
{
   // The argument counts include two leading entries, so the first argument given in script is
   // argv[2] and the optional flag is there only when argc is 4.
   bool selectedOnly = argc > 3 ? strToBool(argv[3]) : false;
   return object->save(argv[2], selectedOnly);
}

ConsoleMethod(SimObject, setName, void, 3, 3, "obj.setName(newName)")
{
   object->assignName(argv[2]);
}

ConsoleMethod(SimObject, getName, const char *, 2, 2, "obj.getName()")
{
   return object->getName() ? object->getName() : "";
}

ConsoleMethod(SimObject, getClassName, const char *, 2, 2, "obj.getClassName()")
{
   return object->getClassName();
}

ConsoleMethod(SimObject, getFieldValue, const char *, 3, 3, "obj.getFieldValue(fieldName);")
{
   // No index can be given here: a class array field answers with an empty string, while an
   // element of a dynamic array is reached by its joined name, such as "items3".
   return object->getDataField(StringTable->insert(argv[2]), nullptr);
}

ConsoleMethod(SimObject, setFieldValue, bool, 4, 4, "obj.setFieldValue(fieldName,value);")
{
   object->setDataField(StringTable->insert(argv[2]), nullptr, argv[3]);
   // Reports true whatever became of the value, even if the field refused it or dynamic fields are
   // off.
   return true;
}

ConsoleMethod(SimObject, setInternalName, void, 3, 3, "string InternalName")
{
   object->setInternalName(argv[2]);
}

ConsoleMethod(SimObject, getInternalName, const char *, 2, 2, "getInternalName returns the objects internal name")
{
   return object->getInternalName() ? object->getInternalName() : "";
}

ConsoleMethod(SimObject, dumpClassHierarchy, void, 2, 2, "obj.dumpClassHierarchy()")
{
   object->dumpClassHierarchy();
}

ConsoleMethod(SimObject, isMemberOfClass, bool, 3, 3,
              " isMemberOfClass(string classname) -- returns true if this object is a member of the specified class")
{
   // Starts at the object's own class and climbs to the root, so an object is a member of its own
   // class and of every ancestor. Letter case is ignored.
   for (AbstractClassRep *rep = object->getClassRep(); rep; rep = rep->getParentClass())
   {
      if (strCompareNoCase(rep->getClassName(), argv[2]) == 0)
         return true;
   }
   return false;
}

ConsoleMethod(SimObject, getId, S32, 2, 2, "obj.getId()")
{
   return S32(object->getId());
}

ConsoleMethod(SimObject, getGroup, S32, 2, 2, "obj.getGroup()")
{
   SimGroup *group = object->getGroup();
   // An object in no group answers -1 instead of an id.
   return group ? S32(group->getId()) : -1;
}

ConsoleMethod(SimObject, delete, void, 2, 2, "obj.delete()")
{
   // The engine keeps pointers to the root group and the start-up sets, so
   // script may not take them away.
   if (Sim::isStartupObject(object))
   {
      Con::printError("%s::delete - %s belongs to the simulation and can't be deleted.", object->getClassName(),
                      object->getName());
      return;
   }
   object->deleteObject();
}

ConsoleMethod(SimObject, schedule, S32, 4, 0, "object.schedule(time, command, <arg1...argN>);")
{
   // The method sees the object as its first parameter: (command, id, args).
   Vector<const char *> eventArgs;
   eventArgs.pushBack(argv[3]);
   // This points into the buffer that getIdText shares among all objects, so no other id text may
   // be asked for before the event has been built from the list.
   eventArgs.pushBack(object->getIdText());
   for (S32 i = 4; i < argc; i++)
      eventArgs.pushBack(argv[i]);
   // The time is a delay counted from now, with fractions cut off: "250.9" at time 5000 posts the
   // event for 5250.
   SimTime delay = SimTime(truncateToS32(strToFloat(argv[2])));
   SimConsoleEvent *event = new SimConsoleEvent(S32(eventArgs.size()), eventArgs.address(), true);
   return S32(Sim::postEvent(object, event, Sim::getCurrentTime() + delay));
}

ConsoleMethod(SimObject, getDynamicFieldCount, S32, 2, 2, "obj.getDynamicFieldCount()")
{
   SimDynamicFieldTable *fields = object->getDynamicFields();
   return fields ? S32(fields->getFieldCount()) : 0;
}

ConsoleMethod(SimObject, getDynamicField, const char *, 3, 3, "obj.getDynamicField(index)")
{
   S32 index = strToInt(argv[2]);
   if (SimDynamicFieldTable *fields = object->getDynamicFields())
   {
      S32 position = 0;
      // Counts along the table's own order, which is not sorted as in dump, so an index is only
      // meaningful while the set of fields stays the same. A negative index or one past the end
      // matches no position and ends in the warning.
      for (SimDynamicFieldTable::Iterator it(fields); it.current(); it.advance(), position++)
      {
         if (position != index)
            continue;
         enum { ResultSize = 256 };
         char *result = Con::allocReturnBuffer(ResultSize);
         // Name and value come back in one text with a tab between them, sharing 256 bytes with
         // the terminator.
         strFormat(result, ResultSize, "%s\t%s", it.current()->name, it.current()->value());
         return result;
      }
   }
   Con::printWarning("Invalid dynamic field index passed to SimObject::getDynamicField!");
   return "";
}

ConsoleMethod(SimObject, dump, void, 2, 2, "obj.dump()")
{
   object->dump();
}

ConsoleMethod(SimObject, getType, S32, 2, 2, "obj.getType()")
{
   return S32(object->getTypeMask());
}

ConsoleMethod(SimObject, isMethod, bool, 3, 3, "obj.isMethod(string method name)")
{
   return object->isMethod(argv[2]);
}

ConsoleMethod(SimObject, isChildOfGroup, bool, 3, 3,
              " returns true, if we are in the specified simgroup - or a subgroup thereof")
{
   // The cast gives null both for an unknown id and for an object that is no group, and either way
   // the answer is false.
   SimGroup *group = dynamic_cast<SimGroup *>(Sim::findObjectById(SimObjectId(strToInt(argv[2]))));
   return group ? object->isChildOfGroup(group) : false;
}
