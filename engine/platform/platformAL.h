// The OpenAL binding: every OpenAL call of the engine goes through a table of
// 63 global function pointers, filled at run time from the OpenAL library
// loaded by name (the engine links no OpenAL library).
//
// Each pointer bears its entry's own name, so callers write alGetError() as
// usual. While no library is bound every pointer refers to a harmless
// default: queries return false, 0 or null, alGetError reports
// AL_INVALID_VALUE, alGetEnumValue AL_INVALID_ENUM and alcGetError
// ALC_INVALID_DEVICE, everything else does nothing. So the rest of the engine
// may call OpenAL at any time; sounds then simply fail to be made.
// Main thread only.
#pragma once
#include "platform/types.h"

typedef char ALboolean;
typedef char ALchar;
typedef int ALint;
typedef unsigned int ALuint;
typedef int ALsizei;
typedef int ALenum;
typedef float ALfloat;
typedef double ALdouble;
typedef void ALvoid;

typedef char ALCboolean;
typedef char ALCchar;
typedef int ALCint;
typedef int ALCenum;
typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// The OpenAL values the engine uses.
enum : ALenum
{
   AL_FALSE = 0,
   AL_TRUE = 1,
   AL_NO_ERROR = 0,
   AL_SOURCE_RELATIVE = 0x202,
   AL_CONE_INNER_ANGLE = 0x1001,
   AL_CONE_OUTER_ANGLE = 0x1002,
   AL_PITCH = 0x1003,
   AL_POSITION = 0x1004,
   AL_DIRECTION = 0x1005,
   AL_VELOCITY = 0x1006,
   AL_LOOPING = 0x1007,
   AL_BUFFER = 0x1009,
   AL_GAIN = 0x100A,
   AL_ORIENTATION = 0x100F,
   AL_SOURCE_STATE = 0x1010,
   AL_INITIAL = 0x1011,
   AL_PLAYING = 0x1012,
   AL_PAUSED = 0x1013,
   AL_STOPPED = 0x1014,
   AL_BUFFERS_QUEUED = 0x1015,
   AL_BUFFERS_PROCESSED = 0x1016,
   AL_REFERENCE_DISTANCE = 0x1020,
   AL_CONE_OUTER_GAIN = 0x1022,
   AL_MAX_DISTANCE = 0x1023,
   AL_FORMAT_MONO8 = 0x1100,
   AL_FORMAT_MONO16 = 0x1101,
   AL_FORMAT_STEREO8 = 0x1102,
   AL_FORMAT_STEREO16 = 0x1103,
   AL_FREQUENCY = 0x2001,
   AL_BITS = 0x2002,
   AL_CHANNELS = 0x2003,
   AL_SIZE = 0x2004,
   AL_INVALID_NAME = 0xA001,
   AL_INVALID_ENUM = 0xA002,
   AL_INVALID_VALUE = 0xA003,
   AL_INVALID_OPERATION = 0xA004,
   AL_OUT_OF_MEMORY = 0xA005,
   AL_VENDOR = 0xB001,
   AL_VERSION = 0xB002,
   AL_RENDERER = 0xB003,
   AL_EXTENSIONS = 0xB004,
   AL_DISTANCE_MODEL = 0xD000,
   AL_INVERSE_DISTANCE = 0xD001,
};

enum : ALCenum
{
   ALC_FALSE = 0,
   ALC_TRUE = 1,
   ALC_NO_ERROR = 0,
   ALC_INVALID_DEVICE = 0xA001,
};

// The call pointers, one per entry of alEntries.h.
#define AL_ENTRY(result, name, parameters, fallback) extern result(*name) parameters;
#define AL_VOID_ENTRY(name, parameters) extern void(*name) parameters;
#include "platform/alEntries.h"
#undef AL_ENTRY
#undef AL_VOID_ENTRY

namespace OpenALBinding
{
   enum
   {
      EntryCount = 63,
   };

   /// How the library is opened and its entries found. The platform supplies
   /// one (platformLibrary); tests put a table of their own in its place.
   struct Library
   {
      /// The library's handle, or null when it cannot be loaded.
      void *(*open)();
      /// The address of an entry, or null when the library lacks it.
      void *(*lookUp)(void *handle, const char *name);
      void (*close)(void *handle);
   };

   /// The platform's OpenAL library (OpenAL Soft, "libopenal.so.1").
   const Library &platformLibrary();
   /// Uses the library for the next load; null goes back to the platform's.
   void setLibrary(const Library *library);

   /// Unloads any previous library, loads the library and binds every entry;
   /// true when it loaded and all 63 entries were found. A missing entry
   /// prints " Missing OpenAL function '%s'"; then the library is unloaded
   /// again and the defaults stay in place.
   bool load();
   /// Frees the library if one is loaded and points every entry back at its
   /// default.
   void unload();
   bool isLoaded();
   void resetToDefaults();
   /// The name of entry i (0 to 62) in binding order.
   const char *entryName(U32 index);
}
