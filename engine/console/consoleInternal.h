// The console's internal model, for the compiler, the interpreter and the
// object system: variable tables and the exec state, namespaces with their
// entries and packages, and the script string stack.
#pragma once
#include "console/console.h"
#include "console/namespace.h"
#include "console/scriptExecState.h"
#include "console/scriptStringStack.h"
#include "console/variableTable.h"
