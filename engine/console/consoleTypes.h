// Console types: conversion between the text form that scripts see and the
// stored form of a persistent field, a bound engine variable or a datablock
// reference.
//
// Each type is one static object built during static initialisation; its id
// (0, 1, 2 ... in order of construction) is written into a global S32 named
// after the type (TypeString, TypeS32 ...), through which fields and
// variables name their type. Con::init builds the table from id to type.
//
// getData returns text valid for the current script statement (most types
// write it into a fresh scratch buffer); setData with a wrong argument count
// prints the type's message and leaves the storage unchanged unless the type
// says otherwise.
//
// A new type is declared in a header with DeclareConsoleType(TypeName) and
// defined in one source file:
//
//    ConsoleType(TypeS32, sizeof(S32), "int")
//    ConsoleGetType(TypeS32) { ... return text; }
//    ConsoleSetType(TypeS32) { ... }
#pragma once
#include "console/console.h"

// An enumeration of named values, used by TypeEnum and field declarations.
struct EnumTable
{
   struct Enums
   {
      S32 index;
      const char *label;
   };

   S32 size;
   const Enums *table;

   EnumTable(S32 count, const Enums *entries) : size(count), table(entries) {}
};

class ConsoleBaseType
{
public:
   ConsoleBaseType(S32 elementSize, S32 *idGlobal, const char *typeName);
   virtual ~ConsoleBaseType() {}

   virtual void setData(void *data, S32 argc, const char **argv, const EnumTable *table, U32 flag) = 0;
   virtual const char *getData(void *data, const EnumTable *table, U32 flag) = 0;
   virtual const char *getTypeClassName() = 0;
   virtual bool isDatablock() { return false; }
   // Pre-processing of a text before setData; the text itself by default.
   virtual const char *prepData(const char *data, char *buffer, U32 bufferSize);

   S32 getTypeId() const { return mTypeId; }
   S32 getElementSize() const { return mElementSize; }
   const char *getTypeName() const { return mTypeName; }
   const char *getInspectorFieldType() const { return mInspectorFieldType; }
   void setInspectorFieldType(const char *className) { mInspectorFieldType = className; }
   ConsoleBaseType *getNext() const { return mNext; }

   // The text that a type storing one text pointer holds; "" for none.
   static const char *storedText(const void *data)
   {
      const char *text = *static_cast<const char *const *>(data);
      return text ? text : "";
   }

   static ConsoleBaseType *getListHead() { return smListHead; }
   static S32 getTypeCount() { return smTypeCount; }
   static void buildTypeTable();
   // No range check: ids come from the type globals.
   static ConsoleBaseType *getType(S32 id) { return smTypeTable[id]; }
   // The type of an id, or null when the id names none.
   static ConsoleBaseType *findType(S32 id);

private:
   ConsoleBaseType *mNext;
   S32 mTypeId;
   S32 mElementSize;
   const char *mTypeName;
   const char *mInspectorFieldType;

   static ConsoleBaseType *smListHead;
   static S32 smTypeCount;
   static ConsoleBaseType **smTypeTable;
};

#define DeclareConsoleType(typeName) extern S32 typeName;

// The class of one type; extraMembers adds declarations (prepData) to it.
#define ConsoleTypeClass(typeName, elementSize, typeClassName, extraMembers) \
   S32 typeName = -1; \
   class ConsoleType_##typeName : public ConsoleBaseType \
   { \
   public: \
      ConsoleType_##typeName() : ConsoleBaseType(elementSize, &typeName, #typeName) {} \
      void setData(void *data, S32 argc, const char **argv, const EnumTable *table, U32 flag) override; \
      const char *getData(void *data, const EnumTable *table, U32 flag) override; \
      const char *getTypeClassName() override { return typeClassName; } \
      extraMembers \
   }; \
   static ConsoleType_##typeName gConsoleType_##typeName;

#define ConsoleType(typeName, elementSize, typeClassName) \
   ConsoleTypeClass(typeName, elementSize, typeClassName, )

// A type whose text must be pre-processed (prepData) before setData.
#define ConsolePrepType(typeName, elementSize, typeClassName) \
   ConsoleTypeClass(typeName, elementSize, typeClassName, \
                    const char *prepData(const char *data, char *buffer, U32 bufferSize) override;)

#define ConsoleGetType(typeName) \
   const char *ConsoleType_##typeName::getData([[maybe_unused]] void *data, \
                                               [[maybe_unused]] const EnumTable *table, \
                                               [[maybe_unused]] U32 flag)

#define ConsoleSetType(typeName) \
   void ConsoleType_##typeName::setData([[maybe_unused]] void *data, \
                                        [[maybe_unused]] S32 argc, \
                                        [[maybe_unused]] const char **argv, \
                                        [[maybe_unused]] const EnumTable *table, \
                                        [[maybe_unused]] U32 flag)

#define ConsolePrepData(typeName) \
   const char *ConsoleType_##typeName::prepData([[maybe_unused]] const char *data, \
                                                [[maybe_unused]] char *buffer, \
                                                [[maybe_unused]] U32 bufferSize)

// The basic types.
DeclareConsoleType(TypeString)
DeclareConsoleType(TypeCaseString)
DeclareConsoleType(TypeFilename)
DeclareConsoleType(TypeS8)
DeclareConsoleType(TypeS32)
DeclareConsoleType(TypeF32)
DeclareConsoleType(TypeBool)
DeclareConsoleType(TypeEnum)
DeclareConsoleType(TypeFlag)
DeclareConsoleType(TypeColorF)
DeclareConsoleType(TypeColorI)
DeclareConsoleType(TypeSimObjectPtr)
DeclareConsoleType(TypeSimObjectName)
DeclareConsoleType(TypeS32Vector)
DeclareConsoleType(TypeF32Vector)
DeclareConsoleType(TypeBoolVector)

// Datablock pointer types: a pointer to a datablock of one class (or a class
// derived from it). Declared by the subsystem of the class with
// ConsoleDatablockType(TypeDebrisDataPtr, DebrisData).
class ConsoleDatablockPtrType : public ConsoleBaseType
{
public:
   ConsoleDatablockPtrType(S32 *idGlobal, const char *typeName, const char *className)
      : ConsoleBaseType(sizeof(void *), idGlobal, typeName), mClassName(className)
   {
   }
   void setData(void *data, S32 argc, const char **argv, const EnumTable *table, U32 flag) override;
   const char *getData(void *data, const EnumTable *table, U32 flag) override;
   const char *getTypeClassName() override { return mClassName; }
   bool isDatablock() override { return true; }

private:
   const char *mClassName;
};

#define ConsoleDatablockType(typeName, className) \
   S32 typeName = -1; \
   static ConsoleDatablockPtrType gConsoleType_##typeName(&typeName, #typeName, #className);
