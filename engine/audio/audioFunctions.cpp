// The script functions of the audio layer: the driver, sounds made and
// played by profile, description or handle, source and listener values by
// their OpenAL names, channel volumes and stream times. Handles pass
// through script as integers.
#include "audio/audio.h"
#include "audio/audioBuffer.h"
#include "audio/audioDataBlock.h"
#include "audio/audioDevice.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "math/mathMatrix.h"
#include "platform/platformString.h"

#include <cstdio>

namespace
{
   /// What a name may be used for.
   enum : U32
   {
      // The first three bits say what a name belongs to, the next two whether it can be read or
      // written, and the rest the shape of its value. Callers combine one of each as needed:
      // writing a float to a source asks for 0x1 + 0x20 + 0x80 = 0xA1.
      Source = 0x1,
      Listener = 0x2,
      Context = 0x4,
      Read = 0x10,
      Write = 0x20,
      Integer = 0x40,
      Float = 0x80,
      ThreeFloats = 0x100,
      FloatVector = 0x200,
   };

   struct ALName
   {
      const char *name;
      ALenum code;
      U32 kinds;
   };

   // A row's kinds decide which script functions accept the name, so a bit added here lets the
   // name through to the OpenAL call behind them. The Context rows carry no value shape because
   // their values are strings, read by alGetString alone.
   const ALName ALNames[] = {
      {"AL_GAIN", AL_GAIN, Source | Listener | Read | Write | Float},
      {"AL_GAIN_LINEAR", AL_GAIN_LINEAR, Source | Listener | Read | Write | Float},
      {"AL_PITCH", AL_PITCH, Source | Read | Write | Float},
      {"AL_REFERENCE_DISTANCE", AL_REFERENCE_DISTANCE, Source | Read | Write | Float},
      {"AL_MAX_DISTANCE", AL_MAX_DISTANCE, Source | Read | Write | Float},
      {"AL_CONE_OUTER_GAIN", AL_CONE_OUTER_GAIN, Source | Read | Write | Float},
      {"AL_POSITION", AL_POSITION, Source | Listener | Read | Write | ThreeFloats},
      {"AL_DIRECTION", AL_DIRECTION, Source | Read | Write | ThreeFloats},
      {"AL_VELOCITY", AL_VELOCITY, Source | Listener | Read | Write | ThreeFloats},
      {"AL_ORIENTATION", AL_ORIENTATION, Listener | Write | FloatVector},
      {"AL_CONE_INNER_ANGLE", AL_CONE_INNER_ANGLE, Source | Read | Write | Integer},
      {"AL_CONE_OUTER_ANGLE", AL_CONE_OUTER_ANGLE, Source | Read | Write | Integer},
      {"AL_LOOPING", AL_LOOPING, Source | Read | Write | Integer},
      {"AL_VENDOR", AL_VENDOR, Context | Read},
      {"AL_VERSION", AL_VERSION, Context | Read},
      {"AL_RENDERER", AL_RENDERER, Context | Read},
      {"AL_EXTENSIONS", AL_EXTENSIONS, Context | Read},
   };

   /// The code of a name (any case) that allows every kind asked for.
   bool lookUpName(const char *name, U32 kinds, ALenum *code)
   {
      // Every bit asked for must be present, not just one. Setting a listener float asks for 0xA2:
      // AL_GAIN has 0xB3 and passes, while AL_PITCH has 0xB1, which leaves 0xA0, and is refused.
      // On failure the caller's code stays untouched.
      for (const ALName &entry : ALNames)
         if ((entry.kinds & kinds) == kinds && strCompareNoCase(entry.name, name) == 0)
         {
            *code = entry.code;
            return true;
         }
      return false;
   }

   /// Looks a name up; the error "<function>: invalid enum name '<name>'"
   /// when it cannot be used so.
   bool enumFor(const char *function, const char *name, U32 kinds, ALenum *code)
   {
      if (lookUpName(name, kinds, code))
         return true;
      // The caller passes the function name for the message, and it need not match the name
      // scripts use. After a false return each caller gives back its own neutral value without
      // touching OpenAL.
      Con::printError("%s: invalid enum name '%s'", function, name);
      return false;
   }

   // Undoes the S32 cast with which the creating and playing functions hand a handle to script.
   AudioHandle handleOf(const char *text)
   {
      return AudioHandle(strToInt(text));
   }

   /// Three numbers from one text ("x y z"); what cannot be read is 0.
   Point3F scanPoint(const char *text)
   {
      Point3F p(0, 0, 0);
      // Reading stops at the first part that is no number and the rest keep their 0, so "5 x 7"
      // gives (5, 0, 0). Only white space separates the numbers: "1,2,3" gives (1, 0, 0).
      std::sscanf(text, "%g %g %g", &p.x, &p.y, &p.z);
      return p;
   }

   /// Three numbers from the arguments from first on; a coordinate not
   /// given is 0, and nothing past the arguments is read.
   Point3F pointFrom(S32 argc, const char **argv, S32 first)
   {
      F32 values[3] = {0, 0, 0};
      // argc counts the function's own name in argv[0]. For alxCreateSource(profile, 4, 5) argc is
      // 4 and first is 2, so x is 4, y is 5 and z stays 0.
      for (S32 i = 0; i < 3 && first + i < argc; i++)
         values[i] = strToFloat(argv[first + i]);
      return Point3F(values[0], values[1], values[2]);
   }

   /// The three values as "%7.3f %7.3f %7.3f", whole however large.
   const char *formatPoint(F32 x, F32 y, F32 z)
   {
      // The largest float takes 39 digits before the point.
      const U32 size = 3 * 48;
      // A value needs at most 44 characters: sign, 39 digits, point and 3 decimals. Three of them
      // with two spaces and the end mark make 135, within the 144 reserved. The text is returned
      // to script, so it cannot live in a local array.
      char *buffer = Con::allocReturnBuffer(size);
      strFormat(buffer, size, "%7.3f %7.3f %7.3f", x, y, z);
      return buffer;
   }

   MatrixF placedAt(const Point3F &position)
   {
      MatrixF transform;
      // Must come before the position is set, since it overwrites the whole matrix.
      transform.identity();
      transform.setPosition(position);
      return transform;
   }
}

ConsoleFunctionGroupBegin(Audio, "Functions dealing with the OpenAL audio layer.");

ConsoleFunction(OpenALInitDriver, bool, 1, 1,
                "Initializes the OpenAL driver.\n\n@note You must call this before any sounds will work!")
{
   // Calling this while a device is open reopens it, which ends every sound. The file types are
   // registered only once a device is there.
   if (!alxOpenDevice())
      return false;
   AudioBuffer::registerFileTypes();
   return true;
}

ConsoleFunction(OpenALShutdownDriver, void, 1, 1, "OpenALShutdownDriver()")
{
   alxCloseDevice();
}

ConsoleFunction(OpenALRegisterExtensions, void, 1, 1, "OpenALRegisterExtensions()")
{
}

ConsoleFunction(alGetString, const char *, 2, 2, "(string item)\n\nThis wraps alGetString().")
{
   ALenum code = 0;
   // Only the four Context names pass, so a name such as AL_GAIN never reaches alGetString, which
   // would have no string for it.
   if (!enumFor("alGetString", argv[1], Context | Read, &code))
      return "";
   const ALchar *text = ::alGetString(code);
   // OpenAL may answer with null, which is no valid script string.
   return text ? text : "";
}

ConsoleFunction(alxGetWaveLen, S32, 2, 2,
                "(string filename)\n\n@param filename File to determine length of.\n@returns Length in "
                "milliseconds.")
{
   ResourceHandle<AudioBuffer> buffer = AudioBuffer::find(argv[1]);
   // The length is read before the release, because dropping the last hold on the buffer deletes
   // it in OpenAL. A file that did not load counts as 0 ms.
   const S32 length = buffer.isLoaded() ? alxGetBufferDurationMs(buffer->getALBuffer()) : 0;
   AudioBuffer::releaseHandle(buffer);
   return length;
}

ConsoleFunction(alxCreateSource, S32, 2, 6,
                "(profile) or (profile, x,y,z) or (description, filename) or (description, filename, x,y,z)")
{
   AudioProfile *profile = nullptr;
   AudioDescription *description = nullptr;
   // The type of the first argument picks the form of the call, and a profile is tried first.
   if (Sim::findObject(argv[1], profile))
   {
      // Without coordinates no transform is passed at all, which is a different call from one
      // placed at the origin.
      if (argc == 2)
         return S32(alxCreateSourceFromProfile(profile));
      const MatrixF transform = placedAt(pointFrom(argc, argv, 2));
      return S32(alxCreateSourceFromProfile(profile, &transform));
   }
   // A description names no sound file, so one given alone falls through to the message below and
   // yields handle 0.
   if (Sim::findObject(argv[1], description) && argc >= 3)
   {
      if (argc == 3)
         return S32(alxCreateSourceFromDescriptionBlock(description, argv[2]));
      // Coordinates start at argument 3 here, one later than for a profile, because argument 2 is
      // the filename.
      const MatrixF transform = placedAt(pointFrom(argc, argv, 3));
      return S32(alxCreateSourceFromDescriptionBlock(description, argv[2], &transform));
   }
   Con::printNormal("Unable to locate audio profile/description '%s'", argv[1]);
   return 0;
}

ConsoleFunction(alxSourcef, void, 4, 4, "(handle, ALenum, value)")
{
   ALenum code = 0;
   // The kinds keep out names of another shape: AL_LOOPING is an Integer and has to go through
   // alxSourcei.
   if (enumFor("cAudio_alxSourcef", argv[2], Source | Write | Float, &code))
      alxSetSourceFloat(handleOf(argv[1]), code, strToFloat(argv[3]));
}

ConsoleFunction(alxSource3f, void, 3, 6,
                "(handle, ALenum, x, y, z)\n\n@note You can replace the last three parameters with a string, "
                "\"x y z\"")
{
   ALenum code = 0;
   if (!enumFor("cAudio_alxSource3f", argv[2], Source | Write | ThreeFloats, &code))
      return;
   // The registration lets 3 to 6 arguments in, but only one "x y z" text (4) or three separate
   // numbers (6) make a point. Two lone coordinates (5) are refused rather than filled up with 0.
   if (argc != 4 && argc != 6)
   {
      Con::printError("cAudio_alxSource3f: wrong number of args");
      return;
   }
   const Point3F p = argc == 4 ? scanPoint(argv[3]) : pointFrom(argc, argv, 3);
   alxSetSource3f(handleOf(argv[1]), code, p.x, p.y, p.z);
}

ConsoleFunction(alxSourcei, void, 4, 4, "(handle, ALenum, value)")
{
   ALenum code = 0;
   if (enumFor("cAudio_alxSourcei", argv[2], Source | Write | Integer, &code))
      alxSetSourceInt(handleOf(argv[1]), code, strToInt(argv[3]));
}

ConsoleFunction(alxGetSourcef, F32, 3, 3, "(handle, ALenum)")
{
   ALenum code = 0;
   if (!enumFor("cAudio_alxGetSourcef", argv[2], Source | Read | Float, &code))
      return 0.0f;
   // Starts at 0 so that script gets a defined number even if the getter stores nothing.
   F32 value = 0;
   alxGetSourceFloat(handleOf(argv[1]), code, &value);
   return value;
}

ConsoleFunction(alxGetSource3f, const char *, 3, 3, "(handle, ALenum)")
{
   ALenum code = 0;
   if (!enumFor("cAudio_alxGetSource3f", argv[2], Source | Read | ThreeFloats, &code))
      return "0 0 0";
   F32 x = 0, y = 0, z = 0;
   alxGetSourceFloat3(handleOf(argv[1]), code, &x, &y, &z);
   return formatPoint(x, y, z);
}

ConsoleFunction(alxGetSourcei, S32, 3, 3, "(handle, ALenum)")
{
   ALenum code = 0;
   if (!enumFor("cAudio_alxGetSourcei", argv[2], Source | Read | Integer, &code))
      return 0;
   S32 value = 0;
   alxGetSourceInt(handleOf(argv[1]), code, &value);
   return value;
}

ConsoleFunction(alxPlay, S32, 2, 5, "alxPlay(handle) or alxPlay(profile) or alxPlay(profile, x,y,z)")
{
   // A single argument that reads as a non-zero number is always taken as a handle, so in this
   // form a profile has to be given by name. With a position after it, the first argument is
   // looked up as a profile whatever it looks like.
   if (argc == 2 && strToInt(argv[1]) != 0)
      return S32(alxPlaySource(handleOf(argv[1])));
   AudioProfile *profile = nullptr;
   if (!Sim::findObject(argv[1], profile))
   {
      Con::printNormal("Unable to locate audio profile '%s'", argv[1]);
      return 0;
   }
   Point3F position(0, 0, 0);
   if (argc == 3)
      position = scanPoint(argv[2]);
   else if (argc == 5)
      position = pointFrom(argc, argv, 2);
   // Unlike alxCreateSource, playing a profile without a position still passes a transform, placed
   // at the origin.
   const MatrixF transform = placedAt(position);
   return S32(alxPlayProfile(profile, &transform));
}

ConsoleFunction(alxStop, void, 2, 2, "(int handle)")
{
   const AudioHandle handle = handleOf(argv[1]);
   // 0 marks a free source slot and is no sound, so it is not passed on.
   if (handle)
      alxStopSource(handle);
}

ConsoleFunction(alxStopAll, void, 1, 1, "()")
{
   alxStopAllSources();
}

ConsoleFunction(alxIsPlaying, bool, 2, 5, "alxIsPlaying(handle)")
{
   const AudioHandle handle = handleOf(argv[1]);
   // The test for 0 comes first, so a free slot is not asked about as if it were a sound.
   return handle && alxIsSourcePlaying(handle);
}

ConsoleFunction(alxListenerf, void, 3, 3, "alxListener(ALenum, value)")
{
   ALenum code = 0;
   // Of the float names only AL_GAIN and AL_GAIN_LINEAR belong to the listener; the others are
   // refused.
   if (enumFor("alxListenerf", argv[1], Listener | Write | Float, &code))
      alxSetListenerFloat(code, strToFloat(argv[2]));
}

ConsoleFunction(alListener3f, void, 3, 5,
                "alListener3f(ALenum, \"x y z\") or alListener3f(ALenum, x, y, z)")
{
   ALenum code = 0;
   if (!enumFor("alListener3f", argv[1], Listener | Write | ThreeFloats, &code))
      return;
   // As in alxSource3f, the count in between (4, two coordinates) is let in by the registration
   // and refused here.
   if (argc != 3 && argc != 5)
   {
      Con::printError("alListener3f: wrong number of arguments");
      return;
   }
   const Point3F p = argc == 3 ? scanPoint(argv[2]) : pointFrom(argc, argv, 2);
   // This calls OpenAL directly instead of going through an alx function, so it takes the audio
   // lock itself.
   AudioLock lock;
   ::alListener3f(code, p.x, p.y, p.z);
}

ConsoleFunction(alxGetListenerf, F32, 2, 2, "alxGetListenerf(Alenum)")
{
   ALenum code = 0;
   if (!enumFor("alxGetListenerf", argv[1], Listener | Read | Float, &code))
      return 0.0f;
   F32 value = 0;
   alxGetListenerFloat(code, &value);
   return value;
}

ConsoleFunction(alGetListener3f, const char *, 2, 2, "alGetListener3f(Alenum)")
{
   ALenum code = 0;
   if (!enumFor("alGetListener3f", argv[1], Listener | Read | ThreeFloats, &code))
      return "0 0 0";
   F32 x = 0, y = 0, z = 0;
   {
      // The inner block holds the lock for the OpenAL call only and lets it go before the text is
      // formatted.
      AudioLock lock;
      ::alGetListener3f(code, &x, &y, &z);
   }
   return formatPoint(x, y, z);
}

ConsoleFunction(alGetListeneri, S32, 2, 2, "alGetListeneri(Alenum)")
{
   ALenum code = 0;
   if (!enumFor("alGetListeneri", argv[1], Source | Read | Integer, &code))
      return 0;
   ALint value = 0;
   AudioLock lock;
   ::alGetListeneri(code, &value);
   return value;
}

ConsoleFunction(alxGetChannelVolume, F32, 2, 2,
                "(int channel_id)\n\n@param  channel_id  ID of channel to fetch volume from.\n@return Volume of "
                "channel.")
{
   // As an unsigned number -1 becomes 4294967295, so the one comparison with 32 catches negative
   // channels as well as large ones. The message casts back and prints -1.
   const U32 channel = U32(strToInt(argv[1]));
   if (channel >= Audio::ChannelCount)
   {
      Con::printError("alxGetChannelVolume: invalid channel '%d'", S32(channel));
      return 0.0f;
   }
   // Taken only after the range check, so the lock is not held while an error is printed.
   AudioLock lock;
   return audioDevice().channelVolume[channel];
}

ConsoleFunction(alxSetChannelVolume, bool, 3, 3,
                "(int channel_id, float volume)\n\n@param channel_id  ID of channel to set volume on.\n@param "
                "volume      New volume of channel, from 0.0f-1.0f")
{
   const U32 channel = U32(strToInt(argv[1]));
   F32 volume = strToFloat(argv[2]);
   // Written as "not above 0" so that a NaN, which fails every comparison, ends up as 0 too. 1.5
   // becomes 1 and -0.2 becomes 0.
   volume = !(volume > 0.0f) ? 0.0f : (volume > 1.0f ? 1.0f : volume);
   if (channel >= Audio::ChannelCount)
   {
      Con::printError("alxSetChannelVolume: channel '%d' out of range [0, %d]", S32(channel),
                      S32(Audio::ChannelCount));
      return false;
   }
   AudioLock lock;
   // The value is stored before it is applied, and both happen under one lock, so no other holder
   // of the lock sees a new channel volume that has not been applied. The slots' baseVolume leaves
   // the channel's factor out and need not change here.
   audioDevice().channelVolume[channel] = volume;
   alxApplyChannelVolume(S32(channel));
   return true;
}

ConsoleFunction(alxGetStreamPosition, F32, 2, 2, "alxGetStreamPosition(handle)")
{
   const AudioHandle handle = handleOf(argv[1]);
   // -1 tells script that there is no such sound, which 0 could not, being a real position at the
   // start of a stream.
   return handle ? ::alxGetStreamPosition(handle) : -1.0f;
}

ConsoleFunction(alxGetStreamDuration, F32, 2, 2, "alxGetStreamDuration(handle)")
{
   const AudioHandle handle = handleOf(argv[1]);
   // Handle 0 gives -1 here as well, so a script can test both stream functions the same way.
   return handle ? ::alxGetStreamDuration(handle) : -1.0f;
}

ConsoleFunctionGroupEnd(Audio);
