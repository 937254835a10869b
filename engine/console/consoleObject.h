// Class representatives and persistent fields of script-visible classes.
//
// Every class that script can create, every datablock class and every network
// event class has one static representative (a ConcreteClassRep) that knows
// the class's name, how to make an instance, the class's place in the network
// class tables, and its persistent fields: the fields that script reads and
// writes by name and that objects save.
//
//    class Foo : public SimObject
//    {
//       DeclareConsoleClass(Foo, SimObject);
//    public:
//       static void declareFields();   // calls Parent::declareFields() first
//       S32 mCount;
//    };
//    ImplementConsoleClass(Foo);
//
//    void Foo::declareFields()
//    {
//       Parent::declareFields();
//       addField("count", TypeS32, FieldOffset(mCount, Foo), "How many.");
//    }
//
// Invariants a caller must know:
// - Representatives are built during static initialisation and chained into
//   one list, newest first. Their namespaces, field lists and network class
//   ids exist only after AbstractClassRep::initialize (the last step of
//   Con::init); until then every class id is -1.
// - Field names, group names and documentation are interned, so findField
//   compares names by address: pass an interned name.
// - The add*Field operations may be called only from a declareFields that
//   AbstractClassRep::initialize runs.
#pragma once
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/types.h"

#include <cstddef>

class ConsoleObject;
class Namespace;
class TypeValidator;
struct EnumTable;

class AbstractClassRep
{
public:
   // A field's write hook: false keeps the new value from being stored. The
   // object is the one whose field is set; the text is the prepared value.
   typedef bool (*WriteHook)(void *object, const char *value);
   // A field's read hook: the text to report for the stored value.
   typedef const char *(*ReadHook)(void *object, const char *value);

   enum
   {
      NetClassGroupCount = 4,
      NetClassTypeCount  = 3,
   };

   enum NetClassType
   {
      NotNetworked  = -1,
      NetObjectType = 0,
      DataBlockType = 1,
      NetEventType  = 2,
   };

   enum NetEventDirection
   {
      EventEitherWay      = 0,
      EventServerToClient = 1,
      EventClientToServer = 2,
   };

   // The type of a field that is no value of a console type.
   enum SpecialFieldType
   {
      DeprecatedFieldType = -1,
      EndGroupFieldType   = -2,
      BeginGroupFieldType = -3,
   };

   // One declared field, or a group marker.
   struct FieldInfo
   {
      InternedString   fieldName;     // for markers: "<group>_begingroup"/"_endgroup"
      InternedString   groupName;     // markers only
      InternedString   documentation; // or null
      bool             groupExpanded;
      S32              type;          // console type id or a SpecialFieldType
      S32              offset;        // bytes from the start of the object
      S32              elementCount;  // n for a fixed array of n elements
      const EnumTable *table;         // for TypeEnum fields, or null
      U32              flag;
      TypeValidator   *validator;     // or null
      WriteHook        writeHook;
      ReadHook         readHook;

      bool isMarkerOrDeprecated() const { return type < 0; }
   };
   typedef Vector<FieldInfo> FieldList;

   AbstractClassRep(const char *className, U32 groupMask, S32 classType, S32 eventDirection);
   virtual ~AbstractClassRep();

   // A new instance of the class.
   virtual ConsoleObject *create() const = 0;
   // Links the class's namespace below the parent class's, then declares the
   // class's fields (runs while initialize runs).
   virtual void init();

   const char *getClassName() const { return mClassName; }
   AbstractClassRep *getParentClass() const { return mParentClass; }
   Namespace *getNamespace() const { return mNamespace; }
   const FieldList &getFieldList() const { return mFieldList; }
   U32 getClassGroupMask() const { return mClassGroupMask; }
   S32 getClassType() const { return mClassType; }
   S32 getEventDirection() const { return mEventDirection; }
   // The class's id in a network class group; -1 when it is not in it.
   S32 getClassId(U32 group) const { return group < NetClassGroupCount ? mClassId[group] : -1; }
   AbstractClassRep *getNextClass() const { return mNextClass; }

   // The field of that interned name in this class's own list, or null.
   // Most names asked for are dynamic fields: a mask of the list's names
   // turns nearly all of them away before any search.
   const FieldInfo *findField(InternedString name) const
   {
      if (!(mFieldNameMask & fieldNameBit(name)))
         return nullptr;
      return searchField(name);
   }
   // True when this class is the other class or derives from it.
   bool isClass(const AbstractClassRep *other) const;

   static void registerRep(AbstractClassRep *rep);
   static void initialize();
   static AbstractClassRep *getClassList() { return smClassList; }
   // The representative of that class name (case-sensitive), or null.
   static AbstractClassRep *findClassRep(const char *className);

   // Bits of a class id for a table of count classes:
   // floorLog2(nextPowerOfTwo(count + 1)), 0 for no classes.
   static U32 idBitSizeFor(U32 count);
   static U32 getClassCount(U32 group, U32 type);
   static U32 getClassBitSize(U32 group, U32 type);
   // The class check value of a class group that connect requests compare:
   // all bits set for group 0, 0 for the others (never recomputed).
   static U32 getClassCheck(U32 group) { return group == 0 ? 0xFFFFFFFFu : 0; }
   // The representative at that id of the class table of (group, type), or
   // null for an id outside the table.
   static AbstractClassRep *getClassById(U32 group, U32 type, U32 id);

protected:
   // Set by ConcreteClassRep to the base class's representative.
   AbstractClassRep *mParentClass;

private:
   friend class ConsoleObject;

   U32  mClassGroupMask;
   S32  mClassType;
   S32  mEventDirection;
   S32  mClassId[NetClassGroupCount];
   const char *mClassName;
   AbstractClassRep *mNextClass;
   Namespace *mNamespace;
   FieldList mFieldList;
   // Open-addressed table of field indices by name (-1 empty), for classes
   // with many fields; its size is a power of two, or 0 for a short list.
   Vector<S32> mFieldIndex;
   // One bit per name of the list (fieldNameBit); all bits until the list
   // is indexed, so that nothing is turned away before.
   U64 mFieldNameMask;

   void buildFieldIndex();
   const FieldInfo *searchField(InternedString name) const;
   static U64 fieldNameBit(InternedString name)
   {
      uintptr_t address = reinterpret_cast<uintptr_t>(name);
      return U64(1) << (((address >> 3) ^ (address >> 9)) & 63);
   }

   static AbstractClassRep *smClassList;
   static FieldList smDeclaredFields;
   static AbstractClassRep **smClassTable[NetClassGroupCount][NetClassTypeCount];
   static U32 smClassCount[NetClassGroupCount][NetClassTypeCount];
   static U32 smClassBitSize[NetClassGroupCount][NetClassTypeCount];
   static bool smInitialized;

   AbstractClassRep(const AbstractClassRep &) = delete;
   AbstractClassRep &operator=(const AbstractClassRep &) = delete;
};

// The root of every script-visible class. It has no representative itself.
class ConsoleObject
{
public:
   ConsoleObject() {}
   virtual ~ConsoleObject() {}

   virtual AbstractClassRep *getClassRep() const { return nullptr; }
   static AbstractClassRep *getStaticClassRep() { return nullptr; }
   static void declareFields() {}

   // The class name, or the empty text for an object without representative.
   const char *getClassName() const;
   // The fields of the object's class, or null without representative.
   const AbstractClassRep::FieldList *getFieldList() const;

   static ConsoleObject *createByClassName(const char *className);
   static ConsoleObject *createByClassId(U32 group, U32 type, U32 id);

   // Field declaration (inside declareFields only).
   static void addField(const char *name, S32 type, S32 offset, const char *documentation = nullptr);
   static void addFieldArray(const char *name, S32 type, S32 offset, S32 elementCount,
                             const EnumTable *table = nullptr, const char *documentation = nullptr);
   static void addGuardedField(const char *name, S32 type, S32 offset,
                               AbstractClassRep::WriteHook writeHook, AbstractClassRep::ReadHook readHook,
                               const char *documentation = nullptr);
   static void addGuardedFieldArray(const char *name, S32 type, S32 offset,
                                    AbstractClassRep::WriteHook writeHook, AbstractClassRep::ReadHook readHook,
                                    S32 elementCount, const EnumTable *table = nullptr,
                                    const char *documentation = nullptr);
   static void addValidatedField(const char *name, S32 type, S32 offset, TypeValidator *validator,
                                 const char *documentation = nullptr);
   static void addDeprecatedField(const char *name);
   static void beginFieldGroup(const char *groupName, const char *documentation = nullptr);
   static void endFieldGroup(const char *groupName);
   static bool removeField(const char *name);

   // The default hooks: store everything, report the stored text.
   static bool defaultWriteHook(void *object, const char *value);
   static const char *defaultReadHook(void *object, const char *value);

private:
   ConsoleObject(const ConsoleObject &) = delete;
   ConsoleObject &operator=(const ConsoleObject &) = delete;
};

// The one representative of class T, which must offer a default constructor,
// a typedef Parent naming its base class, and a static declareFields.
template <class T>
class ConcreteClassRep : public AbstractClassRep
{
public:
   ConcreteClassRep(const char *className, U32 groupMask, S32 classType, S32 eventDirection)
      : AbstractClassRep(className, groupMask, classType, eventDirection)
   {
      mParentClass = T::Parent::getStaticClassRep();
   }

   ConsoleObject *create() const override { return new T; }

   void init() override
   {
      AbstractClassRep::init();
      T::declareFields();
   }
};

// Inside the class body: the Parent typedef and the representative.
#define DeclareConsoleClass(className, parentName)                                    \
public:                                                                                \
   typedef parentName Parent;                                                          \
   static ConcreteClassRep<className> smClassRep;                                      \
   static AbstractClassRep *getStaticClassRep() { return &smClassRep; }                \
   AbstractClassRep *getClassRep() const override { return &className::smClassRep; } \
private:

// At file scope, in the class's source file: the representative itself.
#define ImplementConsoleClassFull(className, groupMask, classType, eventDirection) \
   ConcreteClassRep<className> className::smClassRep(#className, groupMask, classType, eventDirection)

// A class that script creates and that does not travel over the network.
#define ImplementConsoleClass(className) \
   ImplementConsoleClassFull(className, 0, AbstractClassRep::NotNetworked, 0)
// A network object class (network class group 0).
#define ImplementNetObjectClass(className) \
   ImplementConsoleClassFull(className, 1, AbstractClassRep::NetObjectType, 0)
// A datablock class (network class group 0).
#define ImplementDataBlockClass(className) \
   ImplementConsoleClassFull(className, 1, AbstractClassRep::DataBlockType, 0)
// A network event class with its direction (AbstractClassRep::NetEventDirection).
#define ImplementNetEventClass(className, direction) \
   ImplementConsoleClassFull(className, 1, AbstractClassRep::NetEventType, direction)

// The byte offset of a member within its class, for field declarations.
#define FieldOffset(member, className)                                 \
   ([]() -> S32 {                                                      \
      _Pragma("GCC diagnostic push")                                   \
      _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")         \
      return S32(offsetof(className, member));                         \
      _Pragma("GCC diagnostic pop")                                    \
   }())
