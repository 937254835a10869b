// The GL binding's pointers, their stubs, the family binding loops and the
// extension detection; the libraries themselves are loaded by the platform
// (linuxGL.cpp).
#include "platform/platformGL.h"
#include "console/console.h"
#include "platform/platformString.h"

#include <cstring>

// Stamps out a stub, pointers and a table row for the entries of glEntries.h by including that
// list repeatedly under different macros. The tables drive the rest: the reset functions write
// stubs into the pointers, and the bind functions hand each name to a lookup and publish the
// result to callers. initExtensionsFrom turns extension strings into flags in gGLState, binds the
// groups they call for, queries limits, then reports to the console and to script variables. Its
// queries go through the bound pointers, so the GL entries must be bound and a context current
// before it runs.
GLExtensionState gGLState;

namespace
{
   // The format must hold exactly one %s, which takes the entry's name. It prints on each call of
   // a stub, not just the first.
   void stubCalled(const char *format, const char *name)
   {
      Con::printNormal(format, name);
   }

   // One stub per entry, taking the entry's arguments and returning a
   // neutral value.
#define GL_ENTRY(result, name, parameters)                                                                          \
   result stub_##name parameters                                                                                   \
   {                                                                                                               \
      typedef result Result;                                                                                       \
      stubCalled("Could not load this GL function: %s", #name);                                                    \
      return Result();                                                                                             \
   }
#define GL_VERTEX_BUFFER_ENTRY GL_ENTRY
// The mask matters only to the tables, so it is dropped here and the stub is made like a core one.
#define GL_EXTENSION_ENTRY(mask, result, name, parameters) GL_ENTRY(result, name, parameters)
#define GLU_ENTRY GL_ENTRY
// The typedef gives the return type a single name, so Result() also works for pointer types, and
// for void, where returning void() is legal.
#define GLX_ENTRY(result, name, parameters)                                                                         \
   result stub_##name parameters                                                                                   \
   {                                                                                                               \
      typedef result Result;                                                                                       \
      stubCalled("Could not load this GLX function: %s", #name);                                                   \
      return Result();                                                                                             \
   }
#define GLX_EXTENSION_ENTRY(mask, result, name, parameters)                                                         \
   result stub_##name parameters                                                                                   \
   {                                                                                                               \
      typedef result Result;                                                                                       \
      stubCalled("Could not load this GLXEXT function: %s", #name);                                                \
      return Result();                                                                                             \
   }
#include "platform/glEntries.h"
#undef GL_ENTRY
#undef GL_VERTEX_BUFFER_ENTRY
#undef GL_EXTENSION_ENTRY
#undef GLU_ENTRY
#undef GLX_ENTRY
#undef GLX_EXTENSION_ENTRY
}

// The call and bound pointers, both at the stub to begin with.
#define GL_ENTRY(result, name, parameters) result(*name) parameters = stub_##name;
// These initialisers are addresses of functions, hence constants: the pointers are valid before
// any static constructor runs.
#define GL_VERTEX_BUFFER_ENTRY GL_ENTRY
#define GL_EXTENSION_ENTRY(mask, result, name, parameters) GL_ENTRY(result, name, parameters)
#define GLU_ENTRY GL_ENTRY
#define GLX_ENTRY GL_ENTRY
// Undefined again before the second inclusion, so a GLX extension entry gets a call pointer but no
// counterpart in GLBound.
#define GLX_EXTENSION_ENTRY GL_EXTENSION_ENTRY
#include "platform/glEntries.h"
#undef GLX_EXTENSION_ENTRY
namespace GLBound
{
#include "platform/glEntries.h"
}
#undef GL_ENTRY
#undef GL_VERTEX_BUFFER_ENTRY
#undef GL_EXTENSION_ENTRY
#undef GLU_ENTRY
#undef GLX_ENTRY

namespace
{
   /// One pair of the binding.
   struct Entry
   {
      // The exact symbol name, as passed to the lookup.
      const char *name;
      // Address of the pointer that callers use, cast to void ** so that entries of different
      // signatures fit one table. This relies on function and data pointers having the same size
      // and form.
      void **call;
      void **bound;
      void *stub;
      // The entry's extension group bit, or 0 in the families that have no groups.
      U32 mask;
   };

// For glDrawArrays this yields the name as a string, the addresses of ::glDrawArrays and
// GLBound::glDrawArrays, and stub_glDrawArrays. The unqualified name finds the global pointer
// because this namespace declares only the stub_ form.
#define ENTRY(mask, name)                                                                                          \
   {#name, reinterpret_cast<void **>(&name), reinterpret_cast<void **>(&GLBound::name),                            \
    reinterpret_cast<void *>(&stub_##name), mask},
// From here on one family macro is defined per inclusion, so each table receives its own family
// only. Leaving out an #undef would mix families.
#define GL_ENTRY(result, name, parameters) ENTRY(0, name)
   const Entry GLEntries[] = {
#include "platform/glEntries.h"
   };
#undef GL_ENTRY
#define GL_VERTEX_BUFFER_ENTRY(result, name, parameters) ENTRY(0, name)
   const Entry VertexBufferEntries[] = {
#include "platform/glEntries.h"
   };
#undef GL_VERTEX_BUFFER_ENTRY
#define GL_EXTENSION_ENTRY(mask, result, name, parameters) ENTRY(mask, name)
   const Entry ExtensionEntries[] = {
#include "platform/glEntries.h"
   };
#undef GL_EXTENSION_ENTRY
#define GLU_ENTRY(result, name, parameters) ENTRY(0, name)
   const Entry GLUEntries[] = {
#include "platform/glEntries.h"
   };
#undef GLU_ENTRY
#define GLX_ENTRY(result, name, parameters) ENTRY(0, name)
   const Entry GLXEntries[] = {
#include "platform/glEntries.h"
   };
#undef GLX_ENTRY
#undef ENTRY

   /// GLX extension entries have a single pointer each.
   struct SingleEntry
   {
      const char *name;
      // The lookup writes straight into the pointer that callers use; there is no copying step as
      // in bindPairs.
      void **pointer;
      void *stub;
      U32 mask;
   };
#define GLX_EXTENSION_ENTRY(mask, result, name, parameters)                                                        \
   {#name, reinterpret_cast<void **>(&name), reinterpret_cast<void *>(&stub_##name), mask},
   const SingleEntry GLXExtensionEntries[] = {
#include "platform/glEntries.h"
   };
#undef GLX_EXTENSION_ENTRY

   // The table's length is deduced from the array, so a new entry in the list needs no change
   // here. The assignment runs right to left: bound first, then call.
   template <size_t N>
   void resetPairs(const Entry (&entries)[N])
   {
      for (const Entry &entry : entries)
         *entry.call = *entry.bound = entry.stub;
   }

   typedef bool (*Lookup)(const char *name, void **bound);

   /// Looks every entry up (the mask's groups only, when masked), then copies
   /// each bound pointer into its call pointer.
   template <size_t N>
   bool bindPairs(const Entry (&entries)[N], Lookup lookup, U32 mask = 0)
   {
      // Cleared by a failure but never ends the loop, so one missing entry doesn't keep later ones
      // from being bound.
      bool all = true;
      for (const Entry &entry : entries)
      {
         // A mask of 0 switches the filter off and takes the whole table. With mask 0x08, an entry
         // of group 0x01 is skipped, since 0x01 & 0x08 is 0, and keeps both its pointers.
         if (mask && !(entry.mask & mask))
            continue;
         if (!lookup(entry.name, entry.bound))
            all = false;
         *entry.call = *entry.bound;
      }
      return all;
   }

   const char *const OptionalFunctions[] = {
      "glAvailableVertexBufferEXT", "glAllocateVertexBufferEXT", "glLockVertexBufferEXT",
      "glUnlockVertexBufferEXT",    "glSetVertexBufferEXT",      "glOffsetVertexBufferEXT",
      "glFillVertexBufferEXT",      "glFreeVertexBufferEXT",
   };
}

// Compares whole names, case included; the name must not be null.
bool GLBinding::isOptionalFunction(const char *name)
{
   for (const char *optional : OptionalFunctions)
      if (strcmp(optional, name) == 0)
         return true;
   return false;
}

// Covers the five paired tables. GLX extension pointers have their own reset, and the flags in
// gGLState are left as they are.
void GLBinding::resetToStubs()
{
   resetPairs(GLEntries);
   resetPairs(VertexBufferEntries);
   resetPairs(ExtensionEntries);
   resetPairs(GLUEntries);
   resetPairs(GLXEntries);
}

void GLBinding::resetGLXExtensionStubs()
{
   for (const SingleEntry &entry : GLXExtensionEntries)
      *entry.pointer = entry.stub;
}

bool GLBinding::bindAllGL()
{
   // Both results are taken before they are combined; joining the calls directly with && would
   // skip the vertex-buffer entries whenever a core entry is missing.
   bool core = bindPairs(GLEntries, bindGLFunction);
   bool vertexBuffer = bindPairs(VertexBufferEntries, bindGLFunction);
   return core && vertexBuffer;
}

bool GLBinding::bindAllGLU()
{
   return bindPairs(GLUEntries, bindGLUFunction);
}

bool GLBinding::bindAllGLX()
{
   return bindPairs(GLXEntries, bindGLXFunction);
}

// A mask of 0 binds nothing and returns true. It must not be handed on to bindPairs, where 0 means
// the whole table.
bool GLBinding::bindExtensions(U32 mask)
{
   // The groups in their binding order.
   const U32 order[] = {MultitextureGroup, TextureCompressionGroup, CompiledVertexArrayGroup, FogCoordGroup,
                        PalettedTextureGroup, BlendColorGroup, BlendMinMaxGroup, VertexArrayRangeGroup};
   bool all = true;
   // With mask 0x09, group 0x01 is bound first, then 0x08. The call stands left of && so that a
   // failed group doesn't stop the following ones.
   for (U32 group : order)
      if (mask & group)
         all = bindPairs(ExtensionEntries, bindExtensionFunction, group) && all;
   return all;
}

// Here a mask of 0 matches no entry, unlike in bindPairs, so the result is true and the pointers
// stay untouched.
bool GLBinding::bindGLXExtensions(U32 mask)
{
   bool all = true;
   for (const SingleEntry &entry : GLXExtensionEntries)
      if (entry.mask & mask)
         all = bindGLXExtensionFunction(entry.name, entry.pointer) && all;
   return all;
}

bool GLBinding::hasExtension(const char *list, const char *name)
{
   // A null list counts as empty. An empty name has to be refused: strstr would match it
   // everywhere and the loop would advance by 0 characters, never ending.
   if (!list || !name || !*name)
      return false;
   size_t length = strlen(name);
   // Looking for GL_EXT_texture in "GL_EXT_texture_env_add GL_EXT_texture", the first match is
   // followed by '_' and rejected; the search resumes 14 characters on and accepts the second. For
   // a name without spaces, the jump can't pass over a whole word.
   for (const char *p = list; (p = strstr(p, name)) != nullptr; p += length)
   {
      // Testing p == list first keeps p[-1] from reading before the string.
      bool startsWord = p == list || p[-1] == ' ';
      bool endsWord = p[length] == 0 || p[length] == ' ';
      if (startsWord && endsWord)
         return true;
   }
   return false;
}

// Any of the three strings may be null: a null renderer isn't Direct3D, and a null list supports
// nothing. Entries that fail to bind lead to a warning, not to a false result.
bool GLBinding::initExtensionsFrom(const char *renderer, const char *extensions, const char *glxExtensions)
{
   GLExtensionState &s = gGLState;
   s.rendererIsDirect3D = renderer && strstr(renderer, "Direct3D") != nullptr;
   s.metricsCategory = 0;

   // Flags that bind a group, in detection order.
   const struct
   {
      const char *name;
      // Points into gGLState, so the loop below sets the flags directly.
      bool *flag;
      // 0 for an extension that is only detected and has no entries to bind.
      U32 group;
   } groups[] = {
      {"GL_EXT_paletted_texture", &s.palettedTexture, PalettedTextureGroup},
      {"GL_EXT_compiled_vertex_array", &s.EXTCompiledVertexArray, CompiledVertexArrayGroup},
      {"GL_ARB_multitexture", &s.ARBMultitexture, MultitextureGroup},
      {"GL_EXT_blend_color", &s.EXTBlendColor, BlendColorGroup},
      {"GL_EXT_blend_minmax", &s.EXTBlendMinMax, BlendMinMaxGroup},
      {"GL_EXT_fog_coord", &s.EXTFogCoord, FogCoordGroup},
      {"GL_EXT_texture_compression_s3tc", &s.S3TC, 0},
      {"GL_ARB_texture_compression", &s.ARBTextureCompression, TextureCompressionGroup},
      {"NV_vertex_array_range", &s.NVVertexArrayRange, VertexArrayRangeGroup},
      {"3DFX_texture_compression_FXT1", &s.FXT1, 0},
   };
   // Collects the groups to bind: paletted textures and multitexture together give 0x10 | 0x01 =
   // 0x11.
   U32 mask = 0;
   for (const auto &group : groups)
   {
      *group.flag = hasExtension(extensions, group.name);
      if (*group.flag)
         mask |= group.group;
   }
   if (!bindExtensions(mask))
      Con::printWarning("You are missing some OpenGL Extensions.  This is bad.");

   // The extensions from here on add constants or formats rather than functions, so a flag is
   // enough and nothing is bound.
   s.EXTPackedPixels = hasExtension(extensions, "GL_EXT_packed_pixels");
   s.EXTTextureEnvCombine = hasExtension(extensions, "GL_EXT_texture_env_combine");
   // Either name will do, as both offer the same clamp mode.
   s.edgeClamp = hasExtension(extensions, "GL_EXT_texture_edge_clamp") ||
                 hasExtension(extensions, "GL_SGIS_texture_edge_clamp");
   s.textureEnvAdd = hasExtension(extensions, "GL_ARB_texture_env_add") ||
                     hasExtension(extensions, "GL_EXT_texture_env_add");
   s.anisotropicFiltering = hasExtension(extensions, "GL_EXT_texture_filter_anisotropic");
   // Stays 0 when unsupported. The query is made only with the extension present, since GL rejects
   // the constant otherwise.
   s.maxAnisotropy = 0.0f;
   if (s.anisotropicFiltering)
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s.maxAnisotropy);
   // Without multitexture there is still the one basic texture unit.
   s.maxTextureUnits = 1;
   if (s.ARBMultitexture)
      glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &s.maxTextureUnits);

   // Swap control comes through GLX here.
   U32 glxMask = 0;
   // Both names may be listed, giving 0x02 | 0x04 = 0x06, and then both groups are bound.
   if (hasExtension(glxExtensions, "GLX_EXT_swap_control"))
      glxMask |= SwapControlEXTGroup;
   if (hasExtension(glxExtensions, "GLX_MESA_swap_control"))
      glxMask |= SwapControlMESAGroup;
   s.swapInterval = glxMask != 0;
   if (!bindGLXExtensions(glxMask))
      Con::printWarning("You are missing some GLXEXT Functions.  That's possibly VERY bad.");

   // The report table keeps pointers to these buffers, so they must live until the last line is
   // printed.
   char unitsLine[64], anisotropyLine[96];
   strFormat(unitsLine, sizeof(unitsLine), "  ARB_multitexture (Max Texture Units: %d)", s.maxTextureUnits);
   strFormat(anisotropyLine, sizeof(anisotropyLine), "  EXT_texture_filter_anisotropic (Max anisotropy: %g)",
             double(s.maxAnisotropy));
   const struct
   {
      bool enabled;
      const char *enabledLine;
      // Null where the enabled text serves for both lists; set only where that text carries a
      // queried number, which would mean nothing when disabled.
      const char *disabledLine;
   } report[] = {
      {s.ARBMultitexture, unitsLine, "  ARB_multitexture"},
      {s.EXTBlendColor, "  EXT_blend_color", nullptr},
      {s.EXTBlendMinMax, "  EXT_blend_minmax", nullptr},
      {s.palettedTexture, "  EXT_paletted_texture", nullptr},
      {s.EXTCompiledVertexArray, "  EXT_compiled_vertex_array", nullptr},
      {s.NVVertexArrayRange, "  NV_vertex_array_range", nullptr},
      {s.EXTTextureEnvCombine, "  EXT_texture_env_combine", nullptr},
      {s.EXTPackedPixels, "  EXT_packed_pixels", nullptr},
      {s.EXTFogCoord, "  EXT_fog_coord", nullptr},
      {s.ARBTextureCompression, "  ARB_texture_compression", nullptr},
      {s.S3TC, "  EXT_texture_compression_s3tc", nullptr},
      {s.FXT1, "  3DFX_texture_compression_FXT1", nullptr},
      {s.textureEnvAdd, "  (ARB|EXT)_texture_env_add", nullptr},
      {s.anisotropicFiltering, anisotropyLine, "  EXT_texture_filter_anisotropic"},
      {s.swapInterval, "  GLX_EXT_swap_control", nullptr},
   };
   Con::printNormal("OpenGL Init: Enabled Extensions");
   // Two passes over the same table put each extension in exactly one of the two lists.
   for (const auto &line : report)
      if (line.enabled)
         Con::printNormal("%s", line.enabledLine);
   Con::printNormal("OpenGL Init: Disabled Extensions");
   for (const auto &line : report)
      if (!line.enabled)
         Con::printNormal("%s", line.disabledLine ? line.disabledLine : line.enabledLine);
   Con::printNormal("%s", "");

   Con::setVariableBool("$FogCoordSupported", s.EXTFogCoord);
   Con::setVariableBool("$TextureCompressionSupported", s.ARBTextureCompression);
   Con::setVariableBool("$AnisotropySupported", s.anisotropicFiltering);
   Con::setVariableBool("$PalettedTextureSupported", s.palettedTexture);
   Con::setVariableBool("$SwapIntervalSupported", s.swapInterval);

   // A saved preference for paletted textures can't be met on this context, so it is replaced by
   // 16-bit textures. If the preference is off or the extension is present, neither variable is
   // changed.
   if (!s.palettedTexture && Con::getVariableBool("$pref::OpenGL::forcePalettedTexture"))
   {
      Con::setVariableBool("$pref::OpenGL::forcePalettedTexture", false);
      Con::setVariableBool("$pref::OpenGL::force16BitTexture", true);
   }
   return true;
}
