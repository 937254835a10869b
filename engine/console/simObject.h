// SimObject: the base of every object that script creates by class name,
// names, groups, finds, calls methods on and deletes.
//
// An object has an id (0 until registered), an optional name and internal
// name, at most one owning group, a flag word, the namespace through which
// script methods called on it are found, its dynamic fields and its list of
// delete notifications. Persistent fields are read and set by name through
// the class representative's field list, dynamic fields by name as text.
//
// Invariants a caller must know:
// - Only registered objects are found by id or name; registration does not
//   put the object into a group, its creator does.
// - Delete objects with deleteObject, never with delete: unregistering tells
//   watchers, sets and references (SimObjectRef becomes null) and cancels
//   the object's timed events.
// - Objects are made, changed and deleted on the main thread.
#pragma once
#include <atomic>

#include "console/consoleObject.h"
#include "console/simDynamicFieldTable.h"
#include "core/stringTable.h"
#include "platform/types.h"

class LightManager;
class Namespace;
class SimGroup;
class Stream;

typedef U32 SimObjectId;
typedef U32 SimTime;

enum SimObjectIds
{
   DataBlockObjectIdFirst = 3,
   DataBlockObjectIdLast  = 1026,
   DynamicObjectIdFirst   = 1027,
   RootGroupId            = 0xFFFFFFFF,
};

// One node of an object's notify list (pooled; never returned to the heap).
// The target's address and the kind share one word: targets (objects and
// pointers) are aligned to at least four bytes, so the kind takes the two
// low bits.
struct SimObjectNotify
{
   enum Kind
   {
      // The node's object is watched by the list's owner.
      IsWatched = 0,
      // The node's object watches the owner: told through onDeleteNotify.
      WatchesOwner = 1,
      // The node holds the address of a pointer that becomes null.
      Reference = 2,
      Free = 3,
   };

   U32 kind() const { return U32(targetAndKind & 3); }
   // A SimObject, or the address of a SimObject pointer.
   void *target() const { return reinterpret_cast<void *>(targetAndKind & ~uintptr_t(3)); }
   void set(U32 kind, void *target) { targetAndKind = reinterpret_cast<uintptr_t>(target) | kind; }

   uintptr_t targetAndKind;
   SimObjectNotify *next;
};

class SimObject : public ConsoleObject
{
   DeclareConsoleClass(SimObject, ConsoleObject);

public:
   enum Flags
   {
      Deleted          = 0x1,
      Removed          = 0x2,
      Added            = 0x8,
      Selected         = 0x10,
      // Shown expanded in tree views that show the object.
      Expanded         = 0x20,
      ModStaticFields  = 0x40,
      ModDynamicFields = 0x80,
      // Told of every engine method script calls on it (onEngineMethodCall).
      WatchesMethodCalls = 0x100,
   };

   // Flag of write: only selected objects write themselves.
   enum WriteFlags
   {
      SelectedOnly = 0x1,
   };

   SimObject();
   ~SimObject() override;

   static void declareFields();

   // Writes the object into the file between the object-write markers,
   // keeping the file's other lines; false when the file cannot be written.
   virtual bool save(const char *fileName, bool selectedOnly = false);
   // Prints "<class> ->" for the class and each parent class.
   virtual void dumpClassHierarchy();
   // Extra arguments of a script new-expression; the base accepts none.
   virtual bool processArguments(S32 argc, const char **argv);
   // Registration: the object takes its class's namespace. A false result
   // unregisters it again.
   virtual bool onAdd();
   virtual void onRemove();
   // After joining and before leaving a group.
   virtual void onGroupAdd() {}
   virtual void onGroupRemove() {}
   // After a persistent field was set by name.
   virtual void onStaticModified(const char *slotName);
   /// Script is about to call one of the object's engine methods (only for
   /// an object flagged WatchesMethodCalls).
   virtual void onEngineMethodCall() {}
   bool watchesMethodCalls() const { return (mFlags & WatchesMethodCalls) != 0; }
   void setWatchesMethodCalls() { mFlags |= WatchesMethodCalls; }
   virtual void inspectPreApply() {}
   virtual void inspectPostApply() {}
   // A watched object (deleteNotify) is being unregistered.
   virtual void onDeleteNotify(SimObject *object);
   virtual void onEditorEnable() {}
   virtual void onEditorDisable() {}
   // A child below this object by path; null in the base.
   virtual SimObject *findObject(const char *path);
   // Whether a field is written when the object writes itself: a non-empty
   // value in the base.
   virtual bool writeField(InternedString fieldName, const char *value);
   // "new Class(Name) {", the fields one level deeper, "};" (CR LF lines).
   virtual void write(Stream &stream, U32 tabStop, U32 flags = 0);
   virtual void writeFields(Stream &stream, U32 tabStop);
   // The lighting system asks objects to add their lights; none in the base.
   virtual void registerLights(LightManager *lightManager, bool lightingScene);

   // Registration and identity.
   bool registerObject();
   bool registerObjectWithId(SimObjectId id);
   bool registerObjectWithName(const char *name);
   void unregisterObject();
   void deleteObject();
   // While a hold is on (a connection inside its own receive), deleteObject
   // unregisters the object at once but frees it only when the last hold
   // is released.
   void holdDeletion() { mDeletionHolds++; }
   void releaseDeletion();

   SimObjectId getId() const { return mId; }
   const char *getIdText() const;
   void setId(SimObjectId id);
   InternedString getName() const { return mObjectName; }
   void assignName(const char *name);
   InternedString getInternalName() const { return mInternalName; }
   void setInternalName(const char *name);

   bool isProperlyAdded() const { return (mFlags & Added) != 0; }
   bool isDeleted() const { return (mFlags & Deleted) != 0; }
   bool isRemoved() const { return (mFlags & (Deleted | Removed)) != 0; }
   bool isSelected() const { return (mFlags & Selected) != 0; }
   void setSelected(bool selected);
   bool isExpanded() const { return (mFlags & Expanded) != 0; }
   void setExpanded(bool expanded) { mFlags = expanded ? mFlags | Expanded : mFlags & ~U32(Expanded); }
   U32 getFlags() const { return mFlags; }
   void setModStaticFields(bool on);
   void setModDynamicFields(bool on);

   SimGroup *getGroup() const { return mGroup; }
   bool isChildOfGroup(SimGroup *group) const;
   Namespace *getNamespace() const { return mNamespace; }
   void setNamespace(Namespace *ns) { mNamespace = ns; }
   U32 getTypeMask() const { return mTypeMask; }
   bool isMethod(const char *methodName);
   const char *tabCompleteMethod(const char *previousText, U32 baseLength, bool forward);

   // Delete notification.
   void deleteNotify(SimObject *other);
   void clearNotify(SimObject *other);
   void addReference(SimObject **pointer);
   void removeReference(SimObject **pointer);
   SimObjectNotify *removeFromNotifyList(void *target, U32 kind);

   // Fields.
   void setDataField(InternedString slotName, const char *arrayText, const char *value);
   const char *getDataField(InternedString slotName, const char *arrayText);
   // getDataField read as a number (ScriptNumbers::textToFloat, textToInt);
   // a dynamic field parses its text once until the text changes.
   F64 getDataFieldFloat(InternedString slotName, const char *arrayText);
   S32 getDataFieldInt(InternedString slotName, const char *arrayText);
   // The dynamic field table that getDataField and setDataField of this name
   // without an index use, or null when they use a persistent field, the
   // object has no dynamic fields or they are turned off. The answer holds
   // while the object's ModStaticFields and ModDynamicFields flags stay.
   SimDynamicFieldTable *dynamicFieldsFor(InternedString slotName)
   {
      return readsDynamicField(slotName) ? &mDynamicFields : nullptr;
   }
   void assignFieldsFrom(SimObject *parent);
   // Null until the first dynamic field is set.
   SimDynamicFieldTable *getDynamicFields() const
   {
      return mHasDynamicFields ? const_cast<SimDynamicFieldTable *>(&mDynamicFields) : nullptr;
   }
   bool getCanSaveDynamicFields() const { return mCanSaveDynamicFields; }
   void setCanSaveDynamicFields(bool on) { mCanSaveDynamicFields = on; }
   bool isLocked();
   bool isHidden();
   void setLocked(bool locked);
   void setHidden(bool hidden);

   void writeTabs(Stream &stream, U32 levels);
   // "new <class>(<name>) {" and CR LF; an unnamed object has empty brackets.
   static void writeObjectHeader(Stream &stream, const char *className, const char *name);
   void dump();

   // Used by the id and name tables and by groups.
   SimObject *mNextGroupName;   // UnlinkedName when in no group name table
   SimObject *mNextGlobalName;  // UnlinkedName when not in the global table
   SimObject *mNextId;
   static SimObject *const UnlinkedName;

   // The members are ordered by size, so that an object carries no padding.
protected:
   SimGroup *mGroup;
   InternedString mObjectName;
   SimObjectNotify *mNotifyList;
   Namespace *mNamespace;
   InternedString mInternalName;
   SimDynamicFieldTable mDynamicFields;   // in use once mHasDynamicFields

public:
   // Events in the queue for this object, counted by the event queue under
   // its mutex, so that unregistering an object without events does not
   // walk the queue.
   std::atomic<U32> mQueuedEvents;

protected:
   U32 mFlags;
   SimObjectId mId;
   U32 mTypeMask;

private:
   U32 mDeletionHolds = 0;

protected:
   bool mCanSaveDynamicFields;

private:
   bool mHasDynamicFields;
   // While unregisterObject runs: its callbacks may delete or unregister
   // the object again, which the running call then finishes.
   bool mUnregistering;
   // While registerObject runs onAdd: an object deleted by its own onAdd is
   // unregistered at once and freed by its creator, whose registration
   // fails, so that onAdd and the creator never run on freed memory.
   bool mRegistering;

   friend class SimGroup;

   void clearAllWatches();
   void processDeleteNotifies();
   void writeDynamicFields(Stream &stream, U32 tabStop);
   // The dynamic field's name for slot name and array text, interned.
   InternedString dynamicFieldName(InternedString slotName, const char *arrayText);
   // Whether getDataField of the name reads the dynamic fields.
   bool readsDynamicField(InternedString slotName);
};

// A pointer-sized reference to an object that becomes null when the object
// is unregistered. The object holds the reference's address, so a reference
// must not be moved as raw bytes: never keep one in a Vector (whose storage
// moves that way); keep it in a member or on the stack.
template <class T>
class SimObjectRef
{
public:
   SimObjectRef() : mObject(nullptr) {}
   SimObjectRef(T *object) : mObject(nullptr) { assign(object); }
   SimObjectRef(const SimObjectRef &other) : mObject(nullptr) { assign(other.get()); }
   ~SimObjectRef() { release(); }

   SimObjectRef &operator=(const SimObjectRef &other)
   {
      assign(other.get());
      return *this;
   }
   SimObjectRef &operator=(T *object)
   {
      assign(object);
      return *this;
   }

   void assign(T *object)
   {
      if (object == get())
         return;
      release();
      mObject = object;
      if (mObject)
         mObject->addReference(&mObject);
   }
   void release()
   {
      if (mObject)
         mObject->removeReference(&mObject);
      mObject = nullptr;
   }

   T *get() const { return static_cast<T *>(mObject); }
   T *operator->() const { return get(); }
   T &operator*() const { return *get(); }
   operator T *() const { return get(); }
   bool isNull() const { return mObject == nullptr; }

private:
   SimObject *mObject;
};
