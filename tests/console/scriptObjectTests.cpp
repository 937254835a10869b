// Script objects, script groups and script classes: namespace chains,
// "onAdd"/"onRemove" callbacks and the class library groups.
#include "simTestFixture.h"
#include "console/namespace.h"
#include "console/scriptObject.h"

#include <string>
#include <vector>

namespace
{
   // Shared by the tests through recordCall and emptied in SetUp, so each test sees only its own
   // callbacks, in the order they ran.
   std::vector<std::string> gCalls;

   // Writes down the called name and the object's id, for example "onAdd 1234", with id 0 when
   // there is no object. The id lets a test prove which object a callback ran for.
   void recordCall(SimObject *object, S32, const char **argv)
   {
      gCalls.push_back(std::string(argv[0]) + " " + std::to_string(object ? object->getId() : 0));
   }

   const char *answerBaz(SimObject *, S32, const char **)
   {
      return "from Baz";
   }

   // The names of a namespace and its parents, most derived first.
   std::string chainOf(SimObject *object)
   {
      std::string chain;
      // Follows mParent up from the object's own namespace and stops at the first one without a
      // name, so a nameless root does not show up in the expected strings.
      for (Namespace *ns = object->getNamespace(); ns; ns = ns->mParent)
      {
         if (!ns->mName)
            break;
         chain += std::string(chain.empty() ? "" : " -> ") + ns->mName;
      }
      return chain;
   }

   class ScriptObjectTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         gCalls.clear();
      }

      // The name and the two class fields are set before registerObject, because the tests expect
      // the namespace links and the "onAdd" call to be there as soon as registration returns. A
      // null argument leaves that link out of the chain.
      template <class T>
      static T *create(const char *name, const char *className, const char *superClassName)
      {
         T *object = new T;
         if (name)
            object->assignName(name);
         if (className)
            object->setDataField(StringTable->insert("class"), nullptr, className);
         if (superClassName)
            object->setDataField(StringTable->insert("superClass"), nullptr, superClassName);
         EXPECT_TRUE(object->registerObject());
         return object;
      }
   };
}

TEST_F(ScriptObjectTest, ChainRunsFromNameThroughClassAndSuperclass)
{
   // Defined only on the superclass namespace, so an answer through the object proves that the
   // lookup climbs from SoFoo past SoBar to SoBaz.
   Con::addCommand("SoBaz", "whoAnswers", answerBaz, "", 2, 2);
   Con::addCommand("SoBar", "onAdd", recordCall, "", 2, 2);
   ScriptObject *object = create<ScriptObject>("SoFoo", "SoBar", "SoBaz");
   EXPECT_EQ(chainOf(object), "SoFoo -> SoBar -> SoBaz -> ScriptObject -> SimObject");
   EXPECT_EQ(method(object, "whoAnswers"), "from Baz");
   EXPECT_EQ(gCalls, std::vector<std::string>({ "onAdd " + idText(object) }));
   object->deleteObject();
   // Namespaces outlive the object, so they can still be looked up here. A parent left behind
   // would leak into the next object that uses the same class name.
   EXPECT_EQ(Con::lookupNamespace(StringTable->insert("SoFoo"))->mParent, nullptr);
   EXPECT_EQ(Con::lookupNamespace(StringTable->insert("SoBar"))->mParent, nullptr);
}

TEST_F(ScriptObjectTest, PlainScriptObjectHasTheClassNamespace)
{
   ScriptObject *object = create<ScriptObject>(nullptr, nullptr, nullptr);
   EXPECT_EQ(object->getNamespace(), Con::lookupNamespace(StringTable->insert("ScriptObject")));
   EXPECT_EQ(chainOf(object), "ScriptObject -> SimObject");
   object->deleteObject();
}

TEST_F(ScriptObjectTest, AClassBelowOneSuperclassSkipsItForAnother)
{
   consoleTest::Capture capture;
   // This first object ties SoClassB to SoSuper1. The second asks for the same class over
   // SoSuper2, and since a namespace has one mParent, its chain goes from SoSecond straight to
   // SoSuper2 and leaves the first object's chain as it was.
   ScriptObject *first = create<ScriptObject>(nullptr, "SoClassB", "SoSuper1");
   ScriptObject *second = create<ScriptObject>("SoSecond", "SoClassB", "SoSuper2");
   EXPECT_EQ(chainOf(first), "SoClassB -> SoSuper1 -> ScriptObject -> SimObject");
   EXPECT_EQ(chainOf(second), "SoSecond -> SoSuper2 -> ScriptObject -> SimObject");

   // Removal undoes exactly the links that were made, without complaint.
   capture.clear();
   second->deleteObject();
   EXPECT_TRUE(capture.printed().empty());
   EXPECT_EQ(chainOf(first), "SoClassB -> SoSuper1 -> ScriptObject -> SimObject");
   first->deleteObject();
}

TEST_F(ScriptObjectTest, OnRemoveRunsBeforeTheLinksGo)
{
   Con::addCommand("SoRemoved", "onRemove", recordCall, "", 2, 2);
   ScriptObject *object = create<ScriptObject>(nullptr, "SoRemoved", nullptr);
   // Kept now, because the object must not be touched after deleteObject.
   SimObjectId id = object->getId();
   object->deleteObject();
   EXPECT_EQ(gCalls, std::vector<std::string>({ "onRemove " + std::to_string(id) }));
}

TEST_F(ScriptObjectTest, ScriptGroupLinksBelowScriptGroup)
{
   Con::addCommand("SgClass", "onAdd", recordCall, "", 2, 2);
   ScriptGroup *group = create<ScriptGroup>("SgName", "SgClass", nullptr);
   EXPECT_EQ(chainOf(group), "SgName -> SgClass -> ScriptGroup -> SimGroup -> SimSet -> SimObject");
   EXPECT_EQ(gCalls.size(), 1u);
   // Gives the group a member, so its deletion is tested with something inside and not only on an
   // empty group.
   group->addObject(registered<SimObject>());
   group->deleteObject();
   EXPECT_EQ(Con::lookupNamespace(StringTable->insert("SgClass"))->mParent, nullptr);
}

TEST_F(ScriptObjectTest, ScriptObjectFieldsAreItsOwnList)
{
   const AbstractClassRep::FieldList &fields = ScriptObject::smClassRep.getFieldList();
   ASSERT_EQ(fields.size(), 4u);
   EXPECT_STREQ(fields[0].fieldName, "Classes_begingroup");
   EXPECT_STREQ(fields[1].fieldName, "class");
   EXPECT_STREQ(fields[2].fieldName, "superClass");
   EXPECT_STREQ(fields[3].fieldName, "Classes_endgroup");
   EXPECT_EQ(ScriptClass::smClassRep.getFieldList().size(), 8u);
}

TEST_F(ScriptObjectTest, ScriptClassesGoIntoLibraryGroups)
{
   // Without a libraryName the object goes straight into the class group, with no library group
   // between them.
   ScriptClass *plain = new ScriptClass;
   ASSERT_TRUE(plain->registerObject());
   EXPECT_EQ(plain->getGroup(), Sim::gScriptClassGroup);

   ScriptClass *a = new ScriptClass;
   a->setDataField(StringTable->insert("libraryName"), nullptr, "SharedLibrary");
   ASSERT_TRUE(a->registerObject());
   ScriptClass *b = new ScriptClass;
   b->setDataField(StringTable->insert("libraryName"), nullptr, "SharedLibrary");
   ASSERT_TRUE(b->registerObject());

   // The first object with this libraryName brings the group into being and the second must join
   // it. The library is told apart by its internal name and itself sits in the class group.
   SimGroup *library = a->getGroup();
   ASSERT_NE(library, nullptr);
   EXPECT_EQ(b->getGroup(), library);
   EXPECT_EQ(library->getGroup(), Sim::gScriptClassGroup);
   EXPECT_STREQ(library->getInternalName(), "SharedLibrary");
   // Two members for three objects: plain and the SharedLibrary group, which holds both a and b.
   EXPECT_EQ(Sim::gScriptClassGroup->size(), 2u);
}

TEST_F(ScriptObjectTest, ScriptClassNeedsTheClassGroup)
{
   consoleTest::Capture capture;
   Sim::gScriptClassGroup->deleteObject();
   // The global still points at the deleted group, so it is cleared for onAdd to find no group
   // instead of a dangling one.
   Sim::gScriptClassGroup = nullptr;
   ScriptClass *orphan = new ScriptClass;
   EXPECT_FALSE(orphan->registerObject());
   EXPECT_TRUE(capture.contains("ScriptClass::onAdd - No ScriptClassGroup found!"));
   EXPECT_EQ(Sim::findObjectById(orphan->getId()), nullptr);
   // Registration failed and the id lookup finds nothing, so the test still owns the object and
   // frees it with a plain delete.
   delete orphan;
}
