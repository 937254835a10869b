// Con::execute on registered objects: the id text of each call, nested calls,
// and the current object around a call.
#include "simTestFixture.h"
#include "console/consoleInternal.h"

namespace
{
   std::string gInnerSeen;

   ConsoleMethod(SimObject, executeTestInner, const char *, 2, 2, "obj.executeTestInner()")
   {
      gInnerSeen = argv[1];
      return gExecState.mThisObject == object ? "this" : "other";
   }

   // Calls the inner method on the object named by its argument, then reports
   // its own id text as it sees it afterwards.
   ConsoleMethod(SimObject, executeTestOuter, const char *, 3, 3, "obj.executeTestOuter(other)")
   {
      SimObject *other = Sim::findObject(argv[2]);
      const char *innerArgv[] = {"executeTestInner", ""};
      Con::execute(other, 2, innerArgv);
      char *buffer = Con::allocReturnBuffer(64);
      strFormat(buffer, 64, "%s", argv[1]);
      return buffer;
   }
}

class ConsoleExecute : public SimTest
{
};

TEST_F(ConsoleExecute, NestedCallsKeepTheOuterObjectsIdText)
{
   SimObject *outer = registered<SimObject>("ExecuteTestOuter");
   SimObject *inner = registered<SimObject>("ExecuteTestInner");
   EXPECT_EQ(method(outer, "executeTestOuter", {"ExecuteTestInner"}), idText(outer));
   EXPECT_EQ(gInnerSeen, idText(inner));
   EXPECT_EQ(method(inner, "executeTestInner"), "this");
   EXPECT_EQ(gExecState.mThisObject, nullptr);
   outer->deleteObject();
   inner->deleteObject();
}

TEST_F(ConsoleExecute, MethodCountsAndMissingMethods)
{
   SimObject *object = registered<SimObject>();
   consoleTest::Capture capture;
   EXPECT_EQ(method(object, "executeTestOuter"), "");
   EXPECT_TRUE(capture.contains("SimObject::executeTestOuter - wrong number of arguments."));
   EXPECT_TRUE(capture.contains("usage: obj.executeTestOuter(other)"));
   capture.clear();
   EXPECT_EQ(method(object, "executeTestNoSuchMethod"), "");
   EXPECT_TRUE(capture.printed().empty());
   const char *tooFew[] = {"executeTestInner"};
   EXPECT_STREQ(Con::execute(object, 1, tooFew), "");
   object->deleteObject();
}
