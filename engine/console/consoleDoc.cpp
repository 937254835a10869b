// The documentation dump: "dumpConsoleClasses" and "dumpConsoleFunctions"
// print the script-visible interface as pseudo C++ declarations, one console
// print per line, for a documentation generator to read.
//
// Entries print in registration order. Group markers toggle one process-wide
// in-group flag: a marker opens a group when none is open and closes the open
// one otherwise, whatever its name. Classes print in hierarchy order, every
// parent before its children.
#include "console/console.h"
#include "console/consoleObject.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "platform/platformString.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace
{
   // Only printNamespaceEntries reads and flips this flag. It is reset neither between namespaces
   // nor between dumps, so function group markers must come in pairs: an unpaired one would turn
   // the next namespace's opening marker into a closing one.
   bool gInGroup = false;

   enum
   {
      // Longest argument list, in characters, that splitUsage hands on. The documentation part has
      // no such limit.
      MaxArgumentText = 1023,
   };

   const char *returnTypeName(S32 type)
   {
      switch (type)
      {
      case NamespaceEntry::ScriptFunctionType: return "Script";
      case NamespaceEntry::StringCallbackType: return "string";
      case NamespaceEntry::IntCallbackType:    return "int";
      case NamespaceEntry::FloatCallbackType:  return "float";
      case NamespaceEntry::VoidCallbackType:   return "void";
      case NamespaceEntry::BoolCallbackType:   return "bool";
      default:                                 return "";
      }
   }

   // The null pointers choose the form: a parent name gives a derived class, two nulls the global
   // namespace, a class name alone a base class. The parent is tested first, so className must be
   // set whenever parentName is. Every form leaves a brace open that printClassFooter has to
   // close.
   void printClassHeader(const char *className, const char *parentName, bool stub)
   {
      if (stub)
      {
         Con::printNormal("/// Stub class");
         Con::printNormal("/// ");
         Con::printNormal("/// @note This is a stub class to ensure a proper class hierarchy. No ");
         Con::printNormal("///       information was available for this class.");
      }
      if (parentName)
      {
         Con::printNormal("class  %s : public %s {", className, parentName);
         Con::printNormal("  public:");
      }
      else if (!className)
      {
         Con::printNormal("namespace Global {");
      }
      else
      {
         Con::printNormal("class  %s {", className);
         Con::printNormal("  public:");
      }
   }

   void printClassMethod(bool isVirtual, const char *returnType, const char *name, const char *arguments,
                         const char *documentation)
   {
      // A usage text such as "foo(a);" leaves just ";" behind its argument list. Text starting
      // with a semicolon therefore counts as no documentation.
      if (documentation && documentation[0] && documentation[0] != ';')
         Con::printNormal("   /*! %s */", documentation);
      Con::printNormal("   %s%s %s(%s) {}", isVirtual ? "virtual " : "", returnType, name, arguments);
   }

   void printGroupStart(const char *name, const char *documentation)
   {
      // The blank line goes through "%s" because compilers that check printf formats may warn
      // about an empty format string.
      Con::printNormal("%s", "");
      Con::printNormal("   /*! @name %s", name ? name : "");
      if (documentation && documentation[0])
      {
         Con::printNormal("   ");
         Con::printNormal("   %s", documentation);
      }
      Con::printNormal("   @{ */");
   }

   void printGroupEnd()
   {
      Con::printNormal("   /// @}");
      Con::printNormal("%s", "");
   }

   // For a deprecated member typeName is ignored and the word "deprecated" is printed as the type.
   // The comment block appears even when there is nothing to put in it.
   void printClassMember(bool deprecated, const char *typeName, const char *name, const char *documentation)
   {
      Con::printNormal("   /*!");
      if (documentation && documentation[0])
      {
         Con::printNormal("   %s", documentation);
         Con::printNormal("   ");
      }
      if (deprecated)
         Con::printNormal("   @deprecated This member is deprecated, which means that its value is always undefined.");
      Con::printNormal("    */");
      Con::printNormal("   %s %s;", deprecated ? "deprecated" : typeName, name);
   }

   void printClassFooter()
   {
      Con::printNormal("};");
      Con::printNormal("%s", "");
   }

   // Splits a usage text into the argument list and the documentation.
   void splitUsage(const char *name, const char *usage, std::string *arguments, std::string *documentation)
   {
      const std::string text = usage ? usage : "";
      arguments->clear();
      documentation->clear();
      size_t open = std::string::npos;
      // "() dumps all" gives empty arguments and the documentation " dumps all"; the leading space
      // is kept.
      if (!text.empty() && text[0] == '(')
      {
         open = 0;
      }
      else
      {
         // A parenthesis further into the text may be plain prose, as in "Returns the size (in
         // bytes)". It opens an argument list only when a dot or the function's own name comes
         // before it and a ')' follows.
         const size_t firstOpen = text.find('(');
         const size_t dot = text.find('.');
         const size_t close = firstOpen == std::string::npos ? std::string::npos : text.find(')', firstOpen);
         const bool dotForm = dot != std::string::npos && firstOpen != std::string::npos && dot < firstOpen &&
                              close != std::string::npos;
         const size_t namePos = name ? text.find(name) : std::string::npos;
         // For the name "call" and the usage "call(funcName [,args ...])", the name is found at 0
         // and the parenthesis at 4, so the arguments become "funcName [,args ...]". Text in front
         // of the parenthesis is dropped.
         const bool nameForm = namePos != std::string::npos && firstOpen != std::string::npos &&
                               namePos < firstOpen && close != std::string::npos;
         if (dotForm || nameForm)
            open = firstOpen;
      }
      if (open == std::string::npos)
      {
         *documentation = text;
         return;
      }
      const size_t close = text.find(')', open);
      // Only a text that begins with '(' can get here without a ')', since both other forms
      // require one. "(abc" then gives the arguments "abc" and no documentation.
      if (close == std::string::npos)
      {
         *arguments = text.substr(open + 1);
      }
      else
      {
         *arguments = text.substr(open + 1, close - open - 1);
         *documentation = text.substr(close + 1);
      }
      if (arguments->size() > MaxArgumentText)
         arguments->resize(MaxArgumentText);
   }

   // The entries of one namespace in the order they were registered.
   void printNamespaceEntries(Namespace *space)
   {
      std::vector<NamespaceEntry *> entries;
      for (NamespaceEntry *entry = space->mEntryList; entry; entry = entry->mNext)
         entries.push_back(entry);
      // The list starts with the entry registered last, so the collected pointers are walked
      // backwards.
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      {
         NamespaceEntry *entry = *it;
         if (entry->mType == NamespaceEntry::GroupMarker)
         {
            if (gInGroup)
               printGroupEnd();
            else
               printGroupStart(entry->cb.mGroupName, entry->mUsage);
            gInGroup = !gInGroup;
            continue;
         }
         // The range test relies on these two values enclosing every callable type. A new callable
         // type has to lie between them and needs its own case in returnTypeName.
         if (entry->mType < NamespaceEntry::ScriptFunctionType || entry->mType > NamespaceEntry::BoolCallbackType)
         {
            Con::printNormal("   // got an unknown thing?? %d", entry->mType);
            continue;
         }
         std::string arguments, documentation;
         splitUsage(entry->mFunctionName, entry->mUsage, &arguments, &documentation);
         printClassMethod(true, returnTypeName(entry->mType), entry->mFunctionName, arguments.c_str(),
                          documentation.c_str());
      }
   }

   void printClassFields(AbstractClassRep *rep)
   {
      const AbstractClassRep::FieldList &fields = rep->getFieldList();
      for (U32 i = 0; i < fields.size(); i++)
      {
         const AbstractClassRep::FieldInfo &field = fields[i];
         // Field groups have separate begin and end types within the field list, so they nest by
         // themselves and leave gInGroup alone.
         if (field.type == AbstractClassRep::BeginGroupFieldType)
         {
            printGroupStart(field.groupName, field.documentation);
         }
         else if (field.type == AbstractClassRep::EndGroupFieldType)
         {
            printGroupEnd();
         }
         else if (field.type == AbstractClassRep::DeprecatedFieldType)
         {
            printClassMember(true, "<deprecated>", field.fieldName, field.documentation);
         }
         else
         {
            ConsoleBaseType *type = ConsoleBaseType::findType(field.type);
            // A type id without a registered console type still prints its field, with "<unknown>"
            // as the type.
            printClassMember(false, type ? type->getTypeClassName() : "<unknown>", field.fieldName,
                             field.documentation);
         }
      }
   }
}

ConsoleFunctionGroupBegin(ConsoleDoc, "Console self-documentation functions. These output psuedo C++ suitable for "
                                      "feeeding through Doxygen or another auto documentation tool.");

ConsoleFunction(dumpConsoleClasses, void, 1, 1, "() dumps all declared console classes to the console.")
{
   Namespace::invalidateCaches();

   // Every parent is pushed before its children come off the stack above it.
   std::unordered_set<Namespace *> visited;
   std::vector<Namespace *> ordered;
   for (Namespace *space = Namespace::getFirst(); space; space = space->mNext)
   {
      std::vector<Namespace *> stack;
      // The walk can stop at a visited ancestor because that one and its own parents were ordered
      // earlier. This also keeps a shared parent from being printed twice.
      for (Namespace *walk = space; walk && !visited.count(walk); walk = walk->mParent)
      {
         // A package's namespace is left out, but the walk still goes on to its parent.
         if (walk->mPackage)
            continue;
         visited.insert(walk);
         stack.push_back(walk);
      }
      // With C derived from B and B from A, the stack holds C, B, A, and popping it appends A, B,
      // C.
      while (!stack.empty())
      {
         ordered.push_back(stack.back());
         stack.pop_back();
      }
   }

   for (Namespace *space : ordered)
   {
      // Without a name and a parent, printClassHeader would print the heading of the global
      // namespace here.
      if (!space->mName)
         continue;
      if (space->mEntryList || space->mClassRep)
      {
         printClassHeader(space->mName, space->mParent ? space->mParent->mName : nullptr, false);
         printNamespaceEntries(space);
         if (space->mClassRep)
            printClassFields(space->mClassRep);
         printClassFooter();
      }
      else if (space->mParent)
      {
         // A namespace with neither entries nor a class representative is still declared when it
         // has a parent, so that classes derived from it keep an unbroken chain. One without a
         // parent prints nothing.
         printClassHeader(space->mName, space->mParent->mName, true);
         printClassFooter();
      }
   }
}

ConsoleFunction(dumpConsoleFunctions, void, 1, 1, "() dumps all declared console functions to the console.")
{
   printClassHeader(nullptr, nullptr, false);
   // The global namespace and its chain of parents share one heading. Nothing filters duplicates,
   // so a function name present in several of them is printed once for each.
   for (Namespace *space = Namespace::global(); space; space = space->mParent)
      printNamespaceEntries(space);
   printClassFooter();
}

ConsoleFunctionGroupEnd(ConsoleDoc);
