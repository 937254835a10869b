// What the interpreter asks of the object system: objects found by name or
// id, their fields and namespaces, and the creation of objects by a script's
// new-expression or datablock statement.
//
// Kept apart from the dispatch loop so that the loop reads as the instruction
// set and this file as the rules of object creation.
#pragma once
#include "console/console.h"
#include "console/namespace.h"
#include "console/simObject.h"
#include "console/simObjectTables.h"

class CodeBlock;

// The checks below run inside the interpreter's dispatch loop
// (CRELIX_LOOP_INLINE, see console.h).

namespace ScriptObjects
{
   // Sim::findObject of a text (a name or an id); null when none.
   SimObject* find(const char* text);
   // The registered object of that id; null when none. The last object
   // found is kept while no object has left an id table since.
   struct LastFound
   {
      S32 id;
      SimObject* object;
      U32 removals;
   };
   extern LastFound gLastFound;
   SimObject* findByIdInTable(S32 id);
   CRELIX_LOOP_INLINE SimObject* findById(S32 id)
   {
      if (id == gLastFound.id && SimObjectIdTable::getRemovalCount() == gLastFound.removals)
         return gLastFound.object;
      return findByIdInTable(id);
   }

   // A field's text ("" when unset); an empty index text means no index.
   const char* getField(SimObject* object, InternedString field, const char* index);
   // The same text read as a number (atof, atoi), without parsing a dynamic
   // field's text again while it is unchanged.
   F64 getFieldFloat(SimObject* object, InternedString field, const char* index);
   S32 getFieldInt(SimObject* object, InternedString field, const char* index);
   void setField(SimObject* object, InternedString field, const char* index, const char* value);

   // What a field instruction found the last time it ran: the dynamic field
   // entry (null when the field was absent) that reading or writing the
   // field without an index uses on that object. It is the same entry while
   // the field epoch stays (no table has changed its fields or been
   // destroyed, so no object has gone and another taken its place, and no
   // object's field flags have changed).
   struct FieldSite
   {
      SimObject* object;
      InternedString field;
      SimDynamicFieldTable::Entry* entry;
      U32 epoch;
   };

   // The site of an instruction, by its position in the code: a small table
   // of lines indexed by address, which sites that share a line take turns
   // in (each check compares the whole key, so a turn only costs a lookup).
   enum
   {
      FieldSiteLines = 256,
      MethodSiteLines = 128
   };
   extern FieldSite gFieldSites[FieldSiteLines];
   CRELIX_LOOP_INLINE FieldSite& fieldSite(const void* position)
   {
      return gFieldSites[(reinterpret_cast<uintptr_t>(position) >> 3) & (FieldSiteLines - 1)];
   }

   // True when the site's entry is the one the field names on the object now.
   CRELIX_LOOP_INLINE bool siteHolds(const FieldSite& site, SimObject* object, InternedString field)
   {
      return site.object == object && site.field == field && site.epoch == SimDynamicFieldTable::getEpoch();
   }

   // Fills the site for the field of the object; false (and the site left
   // empty) when the field is no dynamic field there.
   bool fillSite(FieldSite& site, SimObject* object, InternedString field);

   // What a method call found the last time it ran: the entry that the name
   // finds from the namespace, which stays while the namespace cache
   // sequence does (every definition, link and package change moves it).
   // Kept per call site like the field sites.
   struct MethodSite
   {
      Namespace* ns;
      InternedString name;
      NamespaceEntry* entry;
      U32 sequence;
   };
   extern MethodSite gMethodSites[MethodSiteLines];
   NamespaceEntry* findMethodForSite(MethodSite& site, Namespace* ns, InternedString name);

   // Namespace::lookup of the name from ns, through the call site's memory.
   CRELIX_LOOP_INLINE NamespaceEntry* findMethod(const void* position, Namespace* ns, InternedString name)
   {
      MethodSite& site = gMethodSites[(reinterpret_cast<uintptr_t>(position) >> 3) & (MethodSiteLines - 1)];
      if (site.ns == ns && site.name == name && site.sequence == Namespace::getCacheSequence())
         return site.entry;
      return findMethodForSite(site, ns, name);
   }

   CRELIX_LOOP_INLINE Namespace* getNamespace(SimObject* object)
   {
      return object ? object->getNamespace() : nullptr;
   }
   const char* getName(SimObject* object);
   S32 getId(SimObject* object);

   // NewObject: argv[1] is the class name, argv[2] the object name, the rest
   // constructor arguments. On success `created` is the new (or re-declared)
   // object and true is returned; on failure the messages are printed,
   // `created` is null and false is returned (the caller goes to the fail
   // index). `ip` is the instruction's index, for positions in messages.
   bool create(CodeBlock* block, U32 ip, InternedString parentName, bool isDatablock,
               U32 argc, const char** argv, SimObject*& created);

   // True once the object is registered (a re-declared datablock already is).
   bool isRegistered(SimObject* object);

   // Frees an object that a new-expression made and never registered.
   void discard(SimObject* object);

   // AddNewObject: registers the object unless it is registered and places it
   // in its group; returns its id, or 0 when it failed (it is then deleted).
   S32 add(CodeBlock* block, U32 ip, SimObject* object, bool atRoot, S32 enclosingId);
}
