// Class representatives: the class list, field declaration and the network
// class tables.
#include "console/consoleObject.h"

#include "console/console.h"
#include "console/namespace.h"
#include "console/typeValidators.h"
#include "core/bitStream.h"
#include "platform/platformString.h"

// A constant initialiser sets this before any constructor runs, so representatives in other source
// files can register themselves whatever the order of static initialisation.
AbstractClassRep *AbstractClassRep::smClassList = nullptr;
// Scratch list shared by all classes: the field declaration calls append here, and initialize
// copies the result into the class being set up, then clears it for the next.
AbstractClassRep::FieldList AbstractClassRep::smDeclaredFields;
// Indexed by group, then type, then class id. An entry stays null, with count and bit size 0,
// while no class belongs to that pair.
AbstractClassRep **AbstractClassRep::smClassTable[NetClassGroupCount][NetClassTypeCount];
U32 AbstractClassRep::smClassCount[NetClassGroupCount][NetClassTypeCount];
U32 AbstractClassRep::smClassBitSize[NetClassGroupCount][NetClassTypeCount];
bool AbstractClassRep::smInitialized = false;

namespace
{
   // The sorted elements are pointers, so each argument is a pointer to a pointer. Ordering by
   // name makes class ids independent of the order in which static constructors ran.
   S32 compareClassNames(const void *a, const void *b)
   {
      const AbstractClassRep *repA = *static_cast<AbstractClassRep *const *>(a);
      const AbstractClassRep *repB = *static_cast<AbstractClassRep *const *>(b);
      return strCompare(repA->getClassName(), repB->getClassName());
   }

   InternedString internOrNull(const char *text)
   {
      return text ? StringTable->insert(text) : nullptr;
   }

   // Starting point for each declaration. The hooks are never left null, and the type is a
   // negative one until the caller sets a real type.
   AbstractClassRep::FieldInfo blankField()
   {
      AbstractClassRep::FieldInfo field;
      field.fieldName = nullptr;
      field.groupName = nullptr;
      field.documentation = nullptr;
      field.groupExpanded = false;
      field.type = AbstractClassRep::DeprecatedFieldType;
      field.offset = 0;
      field.elementCount = 1;
      field.table = nullptr;
      field.flag = 0;
      field.validator = nullptr;
      field.writeHook = &ConsoleObject::defaultWriteHook;
      field.readHook = &ConsoleObject::defaultReadHook;
      return field;
   }

   // "<group with '_' for ' '><suffix>", interned.
   InternedString groupMarkerName(const char *groupName, const char *suffix)
   {
      // A growing buffer puts no limit on the group name. For example, "Key Bindings" with
      // "_begingroup" becomes "Key_Bindings_begingroup"; spaces in the suffix would be kept.
      Vector<char> name;
      for (const char *c = groupName; *c; c++)
         name.pushBack(*c == ' ' ? '_' : *c);
      for (const char *c = suffix; *c; c++)
         name.pushBack(*c);
      name.pushBack('\0');
      return StringTable->insert(name.address());
   }
}

//-----------------------------------------------------------------------------
// AbstractClassRep

AbstractClassRep::AbstractClassRep(const char *className, U32 groupMask, S32 classType, S32 eventDirection)
   : mParentClass(nullptr),
     mClassGroupMask(groupMask),
     mClassType(classType),
     mEventDirection(eventDirection),
     mClassName(className),
     mNextClass(nullptr),
     mNamespace(nullptr),
     mFieldNameMask(~U64(0))
{
   // 0 is a valid id, so -1 marks a class that has no place in a group's table.
   for (U32 group = 0; group < NetClassGroupCount; group++)
      mClassId[group] = -1;
   // Only the address is stored here. The derived part is not built yet, so nothing virtual may be
   // called on the representative at this point.
   registerRep(this);
}

AbstractClassRep::~AbstractClassRep()
{
}

// Pushes onto the head of the list without looking for duplicates. Registering the head a second
// time would make it point to itself, and every walk to the end of the list would loop forever.
void AbstractClassRep::registerRep(AbstractClassRep *rep)
{
   rep->mNextClass = smClassList;
   smClassList = rep;
}

void AbstractClassRep::init()
{
   // A class whose parent has no representative, such as one directly below ConsoleObject, stays
   // unlinked. Both namespaces must exist already, which is why initialize assigns all of them in
   // an earlier pass.
   if (mParentClass && mParentClass->mNamespace && mNamespace)
      Con::linkNamespaces(mParentClass->mNamespace, mNamespace);
}

namespace
{
   // Lists up to this long are searched in order.
   const U32 ShortFieldList = 8;

   // Drops the low three address bits and folds higher ones in. The mask must be a power of two
   // minus one, so that the result is a slot of the table.
   U32 fieldSlot(InternedString name, U32 mask)
   {
      uintptr_t address = reinterpret_cast<uintptr_t>(name);
      return U32((address >> 3) ^ (address >> 11)) & mask;
   }
}

// Must run again whenever mFieldList changes, since both the name mask and the stored positions
// describe the list as it is now. An empty list leaves the mask at 0, so findField turns every
// name away.
void AbstractClassRep::buildFieldIndex()
{
   mFieldIndex.clear();
   mFieldNameMask = 0;
   for (U32 i = 0; i < mFieldList.size(); i++)
      mFieldNameMask |= fieldNameBit(mFieldList[i].fieldName);
   // The index stays empty for a short list, and searchField takes that as the sign to scan the
   // list itself.
   if (mFieldList.size() <= ShortFieldList)
      return;
   // At least twice as many slots as fields: 9 fields need 18, so 16 doubles to 32; 20 fields need
   // 40 and get 64. With half the slots or more left free, probing always meets an empty one and
   // stops.
   U32 size = 16;
   while (size < mFieldList.size() * 2)
      size <<= 1;
   mFieldIndex.resize(size);
   for (U32 i = 0; i < size; i++)
      mFieldIndex[i] = -1;
   // In list order, so that the first of equal names is the one found.
   for (U32 i = 0; i < mFieldList.size(); i++)
   {
      U32 slot = fieldSlot(mFieldList[i].fieldName, size - 1);
      // Steps to the next slot, wrapping at the end, until one is free or already holds this name.
      // In the second case the earlier index is kept.
      while (mFieldIndex[slot] >= 0 && mFieldList[U32(mFieldIndex[slot])].fieldName != mFieldList[i].fieldName)
         slot = (slot + 1) & (size - 1);
      if (mFieldIndex[slot] < 0)
         mFieldIndex[slot] = S32(i);
   }
}

// Compares addresses, not characters, so text that is equal but not interned is not found. The
// mask test in findField can let a wrong name through, and this search settles it.
const AbstractClassRep::FieldInfo *AbstractClassRep::searchField(InternedString name) const
{
   if (mFieldIndex.empty())
   {
      for (U32 i = 0; i < mFieldList.size(); i++)
      {
         if (mFieldList[i].fieldName == name)
            return &mFieldList[i];
      }
      return nullptr;
   }
   U32 mask = mFieldIndex.size() - 1;
   // Follows the same probe sequence as buildFieldIndex, so an empty slot proves that the name is
   // absent.
   for (U32 slot = fieldSlot(name, mask);; slot = (slot + 1) & mask)
   {
      S32 index = mFieldIndex[slot];
      if (index < 0)
         return nullptr;
      if (mFieldList[U32(index)].fieldName == name)
         return &mFieldList[U32(index)];
   }
}

bool AbstractClassRep::isClass(const AbstractClassRep *other) const
{
   // Starts with the class itself, so a class counts as its own kind. A null argument matches
   // nothing, because the loop ends before comparing null.
   for (const AbstractClassRep *rep = this; rep; rep = rep->mParentClass)
   {
      if (rep == other)
         return true;
   }
   return false;
}

AbstractClassRep *AbstractClassRep::findClassRep(const char *className)
{
   if (!className)
      return nullptr;
   // Walks the whole list comparing text, and works before initialize because registration alone
   // fills the list.
   for (AbstractClassRep *rep = smClassList; rep; rep = rep->mNextClass)
   {
      if (strCompare(rep->mClassName, className) == 0)
         return rep;
   }
   return nullptr;
}

U32 AbstractClassRep::idBitSizeFor(U32 count)
{
   if (count == 0)
      return 0;
   // Finds the smallest power of two that is not below count + 1: 3 classes reach 4 and take 2
   // bits, while 4 classes need 5, reach 8 and take 3. The 64-bit sum keeps the largest count from
   // wrapping to 0.
   U64 power = 1;
   U32 bits = 0;
   while (power < U64(count) + 1)
   {
      power <<= 1;
      bits++;
   }
   return bits;
}

U32 AbstractClassRep::getClassCount(U32 group, U32 type)
{
   if (group >= NetClassGroupCount || type >= NetClassTypeCount)
      return 0;
   return smClassCount[group][type];
}

U32 AbstractClassRep::getClassBitSize(U32 group, U32 type)
{
   if (group >= NetClassGroupCount || type >= NetClassTypeCount)
      return 0;
   return smClassBitSize[group][type];
}

AbstractClassRep *AbstractClassRep::getClassById(U32 group, U32 type, U32 id)
{
   if (group >= NetClassGroupCount || type >= NetClassTypeCount)
      return nullptr;
   // A group and type without classes has no table, and an id equal to the count is already
   // outside it.
   if (!smClassTable[group][type] || id >= smClassCount[group][type])
      return nullptr;
   return smClassTable[group][type][id];
}

// Runs three passes whose order matters: namespaces for every class, then links and fields, then
// network tables. The list is not sorted parents first, so a single pass could reach a class
// before its parent has a namespace. Later calls return at once.
void AbstractClassRep::initialize()
{
   if (smInitialized)
      return;
   smInitialized = true;

   // Every class gets the namespace named after it.
   for (AbstractClassRep *rep = smClassList; rep; rep = rep->mNextClass)
   {
      rep->mNamespace = Con::lookupNamespace(StringTable->insert(rep->mClassName));
      // Gives the way back from a namespace to its class.
      rep->mNamespace->mClassRep = rep;
   }

   // Namespace links and field lists.
   for (AbstractClassRep *rep = smClassList; rep; rep = rep->mNextClass)
   {
      smDeclaredFields.clear();
      // The virtual call reaches ConcreteClassRep, which links the namespace and runs the class's
      // declareFields. As that calls the parent's first, each list also holds the inherited
      // fields, ahead of the class's own.
      rep->init();
      rep->mFieldList.clear();
      rep->mFieldList.reserve(smDeclaredFields.size());
      for (U32 i = 0; i < smDeclaredFields.size(); i++)
         rep->mFieldList.pushBack(smDeclaredFields[i]);
      rep->mFieldList.compact();
      // Comes after the copy is complete, because the index stores positions in mFieldList.
      rep->buildFieldIndex();
      smDeclaredFields.clear();
   }
   smDeclaredFields.compact();

   // Network class tables: per group and type, sorted by class name.
   Vector<AbstractClassRep *> members;
   for (U32 group = 0; group < NetClassGroupCount; group++)
   {
      for (U32 type = 0; type < NetClassTypeCount; type++)
      {
         members.clear();
         for (AbstractClassRep *rep = smClassList; rep; rep = rep->mNextClass)
         {
            // Bit n of the mask means membership of group n: a mask of 1 joins group 0 only, a
            // mask of 5 joins groups 0 and 2. NotNetworked is -1 and equals no type in this loop.
            if (rep->mClassType == S32(type) && (rep->mClassGroupMask & (1u << group)))
               members.pushBack(rep);
         }
         smClassCount[group][type] = members.size();
         if (members.empty())
            continue;
         sortArray(members.address(), members.size(), sizeof(AbstractClassRep *), compareClassNames);
         AbstractClassRep **table = new AbstractClassRep *[members.size()];
         for (U32 i = 0; i < members.size(); i++)
         {
            table[i] = members[i];
            // The id is the position in the sorted table, so getClassById with this group and type
            // returns the same class. One id per group is enough, since a class has a single type.
            // Adding or renaming a class can shift the ids of others.
            members[i]->mClassId[group] = S32(i);
         }
         smClassTable[group][type] = table;
         smClassBitSize[group][type] = idBitSizeFor(members.size());
      }
   }
}

//-----------------------------------------------------------------------------
// ConsoleObject

const char *ConsoleObject::getClassName() const
{
   AbstractClassRep *rep = getClassRep();
   return rep ? rep->getClassName() : "";
}

const AbstractClassRep::FieldList *ConsoleObject::getFieldList() const
{
   AbstractClassRep *rep = getClassRep();
   // Points into the representative, so nothing is copied. The list is empty until initialize has
   // run.
   return rep ? &rep->getFieldList() : nullptr;
}

ConsoleObject *ConsoleObject::createByClassName(const char *className)
{
   AbstractClassRep *rep = AbstractClassRep::findClassRep(className);
   // The instance comes from new, and the caller receives the plain pointer. An unknown name gives
   // null.
   return rep ? rep->create() : nullptr;
}

ConsoleObject *ConsoleObject::createByClassId(U32 group, U32 type, U32 id)
{
   AbstractClassRep *rep = AbstractClassRep::getClassById(group, type, id);
   return rep ? rep->create() : nullptr;
}

bool ConsoleObject::defaultWriteHook(void *, const char *)
{
   return true;
}

const char *ConsoleObject::defaultReadHook(void *, const char *value)
{
   return value;
}

void ConsoleObject::addField(const char *name, S32 type, S32 offset, const char *documentation)
{
   addGuardedFieldArray(name, type, offset, &defaultWriteHook, &defaultReadHook, 1, nullptr, documentation);
}

void ConsoleObject::addFieldArray(const char *name, S32 type, S32 offset, S32 elementCount,
                                  const EnumTable *table, const char *documentation)
{
   addGuardedFieldArray(name, type, offset, &defaultWriteHook, &defaultReadHook, elementCount, table, documentation);
}

void ConsoleObject::addGuardedField(const char *name, S32 type, S32 offset,
                                    AbstractClassRep::WriteHook writeHook, AbstractClassRep::ReadHook readHook,
                                    const char *documentation)
{
   addGuardedFieldArray(name, type, offset, writeHook, readHook, 1, nullptr, documentation);
}

// The plain, array and guarded forms all end here, so a change to how a field is recorded belongs
// in this method; validated and deprecated fields and group markers build their own entry. Fields
// keep the order of declaration.
void ConsoleObject::addGuardedFieldArray(const char *name, S32 type, S32 offset,
                                         AbstractClassRep::WriteHook writeHook, AbstractClassRep::ReadHook readHook,
                                         S32 elementCount, const EnumTable *table, const char *documentation)
{
   AbstractClassRep::FieldInfo field = blankField();
   field.fieldName = StringTable->insert(name);
   field.documentation = internOrNull(documentation);
   field.type = type;
   field.offset = offset;
   field.elementCount = elementCount;
   field.table = table;
   // Null hooks are replaced, so a caller may guard only reading or only writing.
   field.writeHook = writeHook ? writeHook : &defaultWriteHook;
   field.readHook = readHook ? readHook : &defaultReadHook;
   AbstractClassRep::smDeclaredFields.pushBack(field);
}

void ConsoleObject::addValidatedField(const char *name, S32 type, S32 offset, TypeValidator *validator,
                                      const char *documentation)
{
   AbstractClassRep::FieldInfo field = blankField();
   field.fieldName = StringTable->insert(name);
   field.documentation = internOrNull(documentation);
   field.type = type;
   field.offset = offset;
   field.validator = validator;
   // The validator learns the position its field is about to take, so this must come before the
   // push: with 5 fields declared the index is 5, and the field lands there.
   if (validator)
      validator->fieldIndex = S32(AbstractClassRep::smDeclaredFields.size());
   AbstractClassRep::smDeclaredFields.pushBack(field);
}

// Keeps the name known to findField without any storage behind it: no elements, and the offset of
// 0 means nothing. Code that walks the fields must test isMarkerOrDeprecated before using the
// offset.
void ConsoleObject::addDeprecatedField(const char *name)
{
   AbstractClassRep::FieldInfo field = blankField();
   field.fieldName = StringTable->insert(name);
   field.type = AbstractClassRep::DeprecatedFieldType;
   field.elementCount = 0;
   AbstractClassRep::smDeclaredFields.pushBack(field);
}

// A group is not a container but a marker in the same flat list, so the fields declared between it
// and the end marker belong to it by position alone.
void ConsoleObject::beginFieldGroup(const char *groupName, const char *documentation)
{
   AbstractClassRep::FieldInfo field = blankField();
   field.fieldName = groupMarkerName(groupName, "_begingroup");
   field.groupName = StringTable->insert(groupName);
   field.documentation = internOrNull(documentation);
   field.type = AbstractClassRep::BeginGroupFieldType;
   field.elementCount = 0;
   AbstractClassRep::smDeclaredFields.pushBack(field);
}

void ConsoleObject::endFieldGroup(const char *groupName)
{
   AbstractClassRep::FieldInfo field = blankField();
   // Built from the same group name as the opening marker; nothing here checks that the two match.
   field.fieldName = groupMarkerName(groupName, "_endgroup");
   field.groupName = StringTable->insert(groupName);
   field.type = AbstractClassRep::EndGroupFieldType;
   field.elementCount = 0;
   AbstractClassRep::smDeclaredFields.pushBack(field);
}

// Works on the class now being declared, so a class can drop an inherited field after calling its
// parent's declareFields. The parent's own list is built separately and keeps the field. Case is
// ignored, and only the first match goes.
bool ConsoleObject::removeField(const char *name)
{
   AbstractClassRep::FieldList &fields = AbstractClassRep::smDeclaredFields;
   for (U32 i = 0; i < fields.size(); i++)
   {
      if (strCompareNoCase(fields[i].fieldName, name) == 0)
      {
         fields.erase(i);
         return true;
      }
   }
   return false;
}

namespace
{
   // The representatives are initialised as the last step of Con::init.
   struct ClassRepInitHook
   {
      // Static initialisation only registers the function; the work waits for Con::init, when the
      // representatives have registered.
      ClassRepInitHook() { Con::addInitHook(&AbstractClassRep::initialize); }
   };
   ClassRepInitHook gClassRepInitHook;
}

//-----------------------------------------------------------------------------
// Bit streams size network class ids from the class tables.

namespace
{
   // Holds functions, not numbers, because it is installed during static initialisation, when the
   // class tables are still empty. Static storage keeps the address passed below valid.
   const BitStream::ClassIndexWidths classIndexWidths = {&AbstractClassRep::getClassBitSize,
                                                         &AbstractClassRep::getClassCount};

   struct ClassIndexWidthsInstaller
   {
      ClassIndexWidthsInstaller() { BitStream::setClassIndexWidths(&classIndexWidths); }
   } classIndexWidthsInstaller;
}
