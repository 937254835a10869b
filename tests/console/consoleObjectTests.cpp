// Class representatives: the class list, field lists, creation by name and
// the network class tables.
#include "consoleTestEnvironment.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "console/typeValidators.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
   // Gives the tests one single field and one array field, and is the parent whose field list
   // RepTestDerived starts from.
   class RepTestBase : public ConsoleObject
   {
      DeclareConsoleClass(RepTestBase, ConsoleObject);

   public:
      static void declareFields()
      {
         addField("alpha", TypeS32, FieldOffset(mAlpha, RepTestBase), "The first.");
         // No documentation is passed here; the declaration order test expects a null
         // documentation pointer for this entry.
         addFieldArray("beta", TypeF32, FieldOffset(mBeta, RepTestBase), 3);
      }
      S32 mAlpha = 0;
      F32 mBeta[3] = {};
   };
   ImplementConsoleClass(RepTestBase);

   // The field entry keeps this object's address instead of a copy, so it has to live as long as
   // the class's field list. Declaring gamma also leaves that field's position in its fieldIndex.
   FRangeValidator gGammaValidator(0.0f, 1.0f);

   class RepTestDerived : public RepTestBase
   {
      DeclareConsoleClass(RepTestDerived, RepTestBase);

   public:
      static void declareFields()
      {
         // The inherited fields must be in the list first, or removeField below would find no
         // alpha to take out.
         Parent::declareFields();
         // Spelled in upper case on purpose: field names match without regard to case, so this
         // removes the field declared as "alpha".
         removeField("ALPHA");
         beginFieldGroup("Misc Stuff", "Grouped.");
         addValidatedField("gamma", TypeF32, FieldOffset(mGamma, RepTestDerived), &gGammaValidator);
         addDeprecatedField("oldThing");
         endFieldGroup("Misc Stuff");
      }
      F32 mGamma = 0.0f;
   };
   ImplementConsoleClass(RepTestDerived);

   // A class with more fields than are searched in order, and one name
   // declared twice.
   class RepTestWide : public ConsoleObject
   {
      DeclareConsoleClass(RepTestWide, ConsoleObject);

   public:
      static void declareFields()
      {
         char name[16];
         for (int i = 0; i < 40; i++)
         {
            // The buffer is overwritten on each pass and gone after the function returns, so the
            // field list must hold names of its own. The longest name, "wide39", takes 7 of the 16
            // bytes.
            snprintf(name, sizeof(name), "wide%d", i);
            // An S32 takes 4 bytes, so field i lies over mValues[i]; wide39 starts 156 bytes into
            // the 160-byte array.
            addField(name, TypeS32, FieldOffset(mValues, RepTestWide) + i * 4);
         }
         // Becomes entry 40 of the list, with another type than the wide3 at entry 3, so a lookup
         // that returns the wrong one of the two can be noticed.
         addField("wide3", TypeF32, FieldOffset(mValues, RepTestWide));
      }
      S32 mValues[40] = {};
   };
   ImplementConsoleClass(RepTestWide);

   // Two network object classes whose names sort upper case first.
   class Zeta : public ConsoleObject
   {
      DeclareConsoleClass(Zeta, ConsoleObject);
   };
   ImplementNetObjectClass(Zeta);

   // Byte order puts 'Z' (90) before 'a' (97), so Zeta must get the smaller id. An order that
   // ignores case would put alpha first.
   class alpha : public ConsoleObject
   {
      DeclareConsoleClass(alpha, ConsoleObject);
   };
   ImplementNetObjectClass(alpha);

   class RepTestEvent : public ConsoleObject
   {
      DeclareConsoleClass(RepTestEvent, ConsoleObject);
   };
   ImplementNetEventClass(RepTestEvent, AbstractClassRep::EventServerToClient);

   class ClassRepTest : public ::testing::Test
   {
   protected:
      void SetUp() override { consoleTest::start(); }
      // Field names are interned, so the tests compare pointers. A name must go through the same
      // table before it is compared or passed to findField.
      static InternedString intern(const char *text) { return StringTable->insert(text); }
   };
}

TEST_F(ClassRepTest, CreateByClassNameIsCaseSensitive)
{
   ConsoleObject *object = ConsoleObject::createByClassName("RepTestDerived");
   ASSERT_NE(object, nullptr);
   EXPECT_NE(dynamic_cast<RepTestDerived *>(object), nullptr);
   EXPECT_STREQ(object->getClassName(), "RepTestDerived");
   // The caller owns an object made by name and has to delete it.
   delete object;

   // Class names, unlike field names, must match in case. A wrong spelling, an unknown name and a
   // null name each give null.
   EXPECT_EQ(ConsoleObject::createByClassName("reptestderived"), nullptr);
   EXPECT_EQ(ConsoleObject::createByClassName("NoSuchClass"), nullptr);
   EXPECT_EQ(ConsoleObject::createByClassName(nullptr), nullptr);
}

TEST_F(ClassRepTest, RootClassHasNoRepresentative)
{
   ConsoleObject root;
   EXPECT_EQ(root.getClassRep(), nullptr);
   EXPECT_STREQ(root.getClassName(), "");
   // The parent here is ConsoleObject, which has no representative, so the chain of parents ends
   // with null at the first declared class.
   EXPECT_EQ(RepTestBase::smClassRep.getParentClass(), nullptr);
   EXPECT_EQ(RepTestDerived::smClassRep.getParentClass(), &RepTestBase::smClassRep);
}

TEST_F(ClassRepTest, FieldsOfTheBaseClassInDeclarationOrder)
{
   const AbstractClassRep::FieldList &fields = RepTestBase::smClassRep.getFieldList();
   // Stops the test on a wrong size, because the lines below index the list.
   ASSERT_EQ(fields.size(), 2u);
   EXPECT_EQ(fields[0].fieldName, intern("alpha"));
   EXPECT_EQ(fields[0].type, TypeS32);
   EXPECT_EQ(fields[0].elementCount, 1);
   EXPECT_EQ(fields[0].documentation, intern("The first."));
   // Taken apart from the assertion macro, whose argument would hide the
   // offset macro's own warning control from clang.
   const S32 alphaOffset = FieldOffset(mAlpha, RepTestBase);
   EXPECT_EQ(fields[0].offset, alphaOffset);
   EXPECT_GT(fields[1].offset, fields[0].offset);
   EXPECT_EQ(fields[1].fieldName, intern("beta"));
   EXPECT_EQ(fields[1].elementCount, 3);
   EXPECT_EQ(fields[1].documentation, nullptr);
   // A field declared without hooks still has callable ones: the write hook accepts the value and
   // the read hook hands the text back unchanged. Neither needs an object here.
   EXPECT_TRUE(fields[1].writeHook(nullptr, "x"));
   EXPECT_STREQ(fields[1].readHook(nullptr, "x"), "x");
}

TEST_F(ClassRepTest, RemovedInheritedFieldStaysInTheBaseClass)
{
   // Each class has a field list of its own, so removing alpha while RepTestDerived declares its
   // fields must not reach into the list of RepTestBase.
   EXPECT_NE(RepTestBase::smClassRep.findField(intern("alpha")), nullptr);
   EXPECT_EQ(RepTestDerived::smClassRep.findField(intern("alpha")), nullptr);
   EXPECT_NE(RepTestDerived::smClassRep.findField(intern("beta")), nullptr);
}

TEST_F(ClassRepTest, FindFieldInALongListFindsTheFirstOfEqualNames)
{
   const AbstractClassRep::FieldList &fields = RepTestWide::smClassRep.getFieldList();
   ASSERT_EQ(fields.size(), 41u);
   for (int i = 0; i < 40; i++)
   {
      std::string name = "wide" + std::to_string(i);
      const AbstractClassRep::FieldInfo *field = RepTestWide::smClassRep.findField(intern(name.c_str()));
      ASSERT_NE(field, nullptr) << name;
      // Compares addresses, not names: for i = 3 the result must be entry 3 and not entry 40,
      // which has the same name.
      EXPECT_EQ(field, &fields[U32(i)]) << name;
   }
   // The list does have an entry 40, but its name is wide3, so wide40 must not be found.
   EXPECT_EQ(RepTestWide::smClassRep.findField(intern("wide40")), nullptr);
   EXPECT_EQ(RepTestWide::smClassRep.findField(intern("alpha")), nullptr);
}

TEST_F(ClassRepTest, EveryClassFindsEachOfItsFieldsAndNoOtherName)
{
   // Names that no class declares, many enough to cover every bit of the
   // classes' name masks.
   std::vector<InternedString> strangers;
   for (int i = 0; i < 500; i++)
      strangers.push_back(intern(("noSuchField" + std::to_string(i)).c_str()));
   // Walks the representatives of all registered classes, the engine's own as well as those
   // declared above.
   for (AbstractClassRep *rep = AbstractClassRep::getClassList(); rep; rep = rep->getNextClass())
   {
      const AbstractClassRep::FieldList &fields = rep->getFieldList();
      for (U32 i = 0; i < fields.size(); i++)
      {
         const AbstractClassRep::FieldInfo *found = rep->findField(fields[i].fieldName);
         ASSERT_NE(found, nullptr) << rep->getClassName() << "." << fields[i].fieldName;
         // Compares names, not entries, because a name may be declared twice: looking up entry 40
         // of RepTestWide gives entry 3.
         EXPECT_EQ(found->fieldName, fields[i].fieldName);
      }
      for (InternedString name : strangers)
         EXPECT_EQ(rep->findField(name), nullptr) << rep->getClassName() << "." << name;
   }
}

TEST_F(ClassRepTest, GroupMarkersReplaceSpacesAndKeepTheGroupName)
{
   const AbstractClassRep::FieldList &fields = RepTestDerived::smClassRep.getFieldList();
   // beta, group begin, gamma, oldThing, group end.
   ASSERT_EQ(fields.size(), 5u);
   EXPECT_EQ(fields[0].fieldName, intern("beta"));

   // The marker's name is the group name with underscores for spaces and a suffix; groupName keeps
   // the text as it was passed.
   EXPECT_EQ(fields[1].fieldName, intern("Misc_Stuff_begingroup"));
   EXPECT_EQ(fields[1].groupName, intern("Misc Stuff"));
   EXPECT_EQ(fields[1].type, S32(AbstractClassRep::BeginGroupFieldType));
   EXPECT_EQ(fields[1].documentation, intern("Grouped."));

   EXPECT_EQ(fields[2].fieldName, intern("gamma"));
   EXPECT_EQ(fields[2].validator, &gGammaValidator);
   // With alpha removed, beta is entry 0 and the group's begin marker entry 1, so gamma is entry
   // 2. Markers count as positions too.
   EXPECT_EQ(gGammaValidator.fieldIndex, 2);

   EXPECT_EQ(fields[3].fieldName, intern("oldThing"));
   EXPECT_EQ(fields[3].type, S32(AbstractClassRep::DeprecatedFieldType));

   EXPECT_EQ(fields[4].fieldName, intern("Misc_Stuff_endgroup"));
   EXPECT_EQ(fields[4].groupName, intern("Misc Stuff"));
   EXPECT_EQ(fields[4].type, S32(AbstractClassRep::EndGroupFieldType));
}

TEST_F(ClassRepTest, ClassNamespaceIsLinkedBelowTheParentClass)
{
   Namespace *base = RepTestBase::smClassRep.getNamespace();
   Namespace *derived = RepTestDerived::smClassRep.getNamespace();
   ASSERT_NE(base, nullptr);
   ASSERT_NE(derived, nullptr);
   EXPECT_EQ(derived, Con::lookupNamespace(intern("RepTestDerived")));
   EXPECT_EQ(derived->mParent, base);
   EXPECT_EQ(derived->mClassRep, &RepTestDerived::smClassRep);
   // isClass accepts the class itself or one of its ancestors, so it holds from derived to base
   // and not the other way round.
   EXPECT_TRUE(RepTestDerived::smClassRep.isClass(&RepTestBase::smClassRep));
   EXPECT_FALSE(RepTestBase::smClassRep.isClass(&RepTestDerived::smClassRep));
}

TEST_F(ClassRepTest, NetworkClassIdsFollowByteOrderOfNames)
{
   const U32 group = 0, type = AbstractClassRep::NetObjectType;
   // Ids are signed because -1 means that the class has no id in that group.
   S32 zetaId = Zeta::smClassRep.getClassId(group);
   S32 alphaId = alpha::smClassRep.getClassId(group);
   ASSERT_GE(zetaId, 0);
   ASSERT_GE(alphaId, 0);
   EXPECT_LT(zetaId, alphaId);
   EXPECT_EQ(AbstractClassRep::getClassById(group, type, U32(zetaId)), &Zeta::smClassRep);
   EXPECT_EQ(AbstractClassRep::getClassById(group, type, U32(alphaId)), &alpha::smClassRep);

   // Every id of the table names its own class, in byte order of names.
   U32 count = AbstractClassRep::getClassCount(group, type);
   for (U32 id = 0; id < count; id++)
   {
      AbstractClassRep *rep = AbstractClassRep::getClassById(group, type, id);
      ASSERT_NE(rep, nullptr);
      EXPECT_EQ(rep->getClassId(group), S32(id));
      // Id 0 has no predecessor to compare with.
      if (id > 0)
      {
         // Strictly less, so two classes of one table can't share a name either.
         EXPECT_LT(strcmp(AbstractClassRep::getClassById(group, type, id - 1)->getClassName(),
                          rep->getClassName()), 0);
      }
   }
   // Ids run from 0 to count - 1, so the count itself is the first one that must give null.
   EXPECT_EQ(AbstractClassRep::getClassById(group, type, count), nullptr);
   EXPECT_EQ(AbstractClassRep::getClassBitSize(group, type), AbstractClassRep::idBitSizeFor(count));

   // Not networked, and groups the class is not in: -1.
   EXPECT_EQ(RepTestBase::smClassRep.getClassId(0), -1);
   // Zeta is registered in group 0 only, and the table of group 1 is empty, so both its count and
   // its width are 0.
   EXPECT_EQ(Zeta::smClassRep.getClassId(1), -1);
   EXPECT_EQ(AbstractClassRep::getClassCount(1, type), 0u);
   EXPECT_EQ(AbstractClassRep::getClassBitSize(1, type), 0u);
}

TEST_F(ClassRepTest, CreateByClassIdMakesTheClassOfThatSlot)
{
   S32 id = RepTestEvent::smClassRep.getClassId(0);
   // Checked before the cast to U32 below, which would turn -1 into a huge id.
   ASSERT_GE(id, 0);
   EXPECT_EQ(RepTestEvent::smClassRep.getEventDirection(), S32(AbstractClassRep::EventServerToClient));
   ConsoleObject *object = ConsoleObject::createByClassId(0, AbstractClassRep::NetEventType, U32(id));
   ASSERT_NE(object, nullptr);
   EXPECT_EQ(object->getClassRep(), &RepTestEvent::smClassRep);
   delete object;

   // Ids past the end, a group without classes and an unknown type number must each give null.
   U32 count = AbstractClassRep::getClassCount(0, AbstractClassRep::NetEventType);
   EXPECT_EQ(ConsoleObject::createByClassId(0, AbstractClassRep::NetEventType, count), nullptr);
   EXPECT_EQ(ConsoleObject::createByClassId(7, AbstractClassRep::NetEventType, 0), nullptr);
   EXPECT_EQ(ConsoleObject::createByClassId(0, 9, 0), nullptr);
}

TEST(ClassIdBits, WidthForTableSizes)
{
   struct Case
   {
      U32 count;
      U32 bits;
   };
   // The width is that of the count itself, not of the highest id: 15 classes need 4 bits, but 16
   // need 5 although their ids 0 to 15 would fit in 4. An empty table needs none.
   const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 14, 4 }, { 15, 4 }, { 16, 5 },
                          { 39, 6 }, { 53, 6 }, { 62, 6 }, { 63, 6 }, { 64, 7 } };
   for (const Case &c : cases)
      EXPECT_EQ(AbstractClassRep::idBitSizeFor(c.count), c.bits) << "count " << c.count;
}
