// Object creation and field access on behalf of the interpreter. Until the
// simulation's object system is linked in there are no objects and no
// classes: lookups find nothing and every creation fails as for an unknown
// class.
#include "console/codeInterpreterObjects.h"

#include "console/codeBlock.h"

namespace ScriptObjects
{

SimObject* find(const char*)
{
   return nullptr;
}

const char* getField(SimObject*, InternedString, const char*)
{
   return "";
}

void setField(SimObject*, InternedString, const char*, const char*)
{
}

Namespace* getNamespace(SimObject*)
{
   return nullptr;
}

const char* getName(SimObject*)
{
   return nullptr;
}

S32 getId(SimObject*)
{
   return 0;
}

bool create(CodeBlock* block, U32 ip, InternedString, bool, U32 argc, const char** argv, SimObject*& created)
{
   created = nullptr;
   Con::printError("%s: Unable to instantiate non-conobject class %s.", block->describePosition(ip),
                   argc > 1 ? argv[1] : "");
   return false;
}

S32 add(CodeBlock*, U32, SimObject*, bool, S32)
{
   return 0;
}

}
