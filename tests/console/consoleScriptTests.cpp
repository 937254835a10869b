// The console's parts seen from script: packages and the functions defined in
// them, variables in their three forms, calls of engine functions with wrong
// counts, and engine code calling script back with large texts.
#include "scriptTestHarness.h"
#include "console/consoleInternal.h"

namespace
{
   // An engine function that calls a script function with a large argument
   // and checks afterwards that its own argument survived.
   ConsoleFunction(scriptTestCallBack, const char *, 3, 3, "scriptTestCallBack(function, text)")
   {
      std::string before = argv[2];
      std::string big(6000, 'q');
      Con::callFunction(2, argv[1], big.c_str());
      return before == argv[2] ? "intact" : "corrupted";
   }
}

class ConsoleScript : public ScriptTest
{
};

TEST_F(ConsoleScript, AFunctionDefinedInAnActivePackageGoesIntoThePackage)
{
   eval("function scriptPkgFn() { return \"plain\"; }"
        "package ScriptPkgA { function scriptPkgFn() { return \"A\" @ Parent::scriptPkgFn(); } };");
   EXPECT_EQ(eval("return scriptPkgFn();"), "plain");
   eval("activatePackage(ScriptPkgA);");
   EXPECT_EQ(eval("return scriptPkgFn();"), "Aplain");
   // Defined again while the package is active: lands in the package.
   eval("package ScriptPkgA { function scriptPkgFn() { return \"A2\" @ Parent::scriptPkgFn(); } };");
   EXPECT_EQ(eval("return scriptPkgFn();"), "A2plain");
   eval("deactivatePackage(ScriptPkgA);");
   EXPECT_EQ(eval("return scriptPkgFn();"), "plain");
   EXPECT_EQ(eval("return isPackage(ScriptPkgA);"), "1");
}

TEST_F(ConsoleScript, VariablesKeepTheirForms)
{
   EXPECT_EQ(eval("$scriptVarA = 7; $scriptVarA = $scriptVarA + 0.5; return $scriptVarA;"), "7.5");
   EXPECT_EQ(eval("$scriptVarB = \"12abc\"; return $scriptVarB + 1;"), "13");
   EXPECT_EQ(Con::getVariableFloat("$scriptVarA"), 7.5f);
   Con::setVariableString("scriptVarC", "from engine");
   EXPECT_EQ(eval("return $scriptVarC;"), "from engine");
}

TEST_F(ConsoleScript, EngineCallbacksIntoScriptKeepTheirArguments)
{
   eval("function scriptTestDeep(%text, %depth) {"
        "   if (%depth > 0) return scriptTestDeep(%text @ %text, %depth - 1);"
        "   return strlen(%text); }"
        "function scriptTestTarget(%big) { return scriptTestDeep(%big, 3); }");
   EXPECT_EQ(eval("return scriptTestCallBack(scriptTestTarget, \"my own text\");"), "intact");
}

TEST_F(ConsoleScript, UnknownFunctionsFromEngineCodeWarn)
{
   EXPECT_EQ(call({"scriptTestNoSuch", "1"}), "");
   EXPECT_TRUE(loggedAt("scriptTestNoSuch: Unknown command.", ConsoleLogEntry::Warning));
}

TEST_F(ConsoleScript, EvaluatedTextLeavesThePendingExpressionAlone)
{
   const char *build = "%s = \\\"\\\"; for (%i = 0; %i < 300; %i++) %s = %s @ \\\"0123456789\\\"; return strlen(%s);";
   EXPECT_EQ(eval(std::string("return \"pending \" @ eval(\"") + build + "\") @ \" after\";"), "pending 3000 after");
   EXPECT_EQ(eval(std::string("return strlen(\"x\" @ eval(\"") + build + "\"));"), "5");
   EXPECT_EQ(eval(std::string("return getWord(\"a b c\", eval(\"return 1;\")) @ eval(\"") + build + "\");"), "b3000");
}
