// soundwriter: writes a sine tone as a ".wav" or Ogg Vorbis ".ogg" file, for
// the game's sounds and the sound tests.
//
//    soundwriter out.wav [--frequency 440] [--seconds 1] [--rate 44100]
//                [--channels 1|2] [--bits 8|16] [--amplitude 0.5]
//                [--list] [--sampler]
#include "testing/soundWriter.h"

#include <cstdio>
#include <cstring>

// Turns the command line into one Tone, starting from that type's defaults, checks it, and hands
// it with the output path to writeTone. Exit status 2 means the arguments were refused before
// writeTone was called; 1 means writeTone itself failed.
int main(int argc, char **argv)
{
   if (argc < 2)
   {
      std::fprintf(stderr,
                   "usage: soundwriter out.wav|out.ogg [--frequency f] [--seconds s] [--rate r] [--channels 1|2]\n"
                   "                   [--bits 8|16] [--amplitude a] [--list] [--sampler]\n");
      return 2;
   }
   soundWriter::Tone tone;
   // Options start at index 2 because argv[1] is taken as the output path, so the file name has to
   // come first.
   for (int i = 2; i < argc; i++)
   {
      const char *option = argv[i];
      // Null for the last argument, so a trailing "--rate" matches no branch that needs a value
      // and ends in the unknown option error.
      const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
      if (!std::strcmp(option, "--list"))
         tone.listBeforeFormat = true;
      else if (!std::strcmp(option, "--sampler"))
         tone.samplerChunk = true;
      else if (value && !std::strcmp(option, "--frequency"))
         tone.frequency = std::atof(argv[++i]);
      else if (value && !std::strcmp(option, "--seconds"))
         tone.seconds = std::atof(argv[++i]);
      else if (value && !std::strcmp(option, "--rate"))
         tone.rate = std::atoi(argv[++i]);
      else if (value && !std::strcmp(option, "--channels"))
         tone.channels = std::atoi(argv[++i]);
      else if (value && !std::strcmp(option, "--bits"))
         tone.bits = std::atoi(argv[++i]);
      else if (value && !std::strcmp(option, "--amplitude"))
         tone.amplitude = std::atof(argv[++i]);
      else
      {
         std::fprintf(stderr, "soundwriter: unknown option '%s'\n", option);
         return 2;
      }
   }
   // atoi and atof give 0 for text that is not a number, so "--rate abc" becomes rate 0 and stops
   // here. A length of 0 seconds is refused, exactly 600 is accepted.
   if ((tone.channels != 1 && tone.channels != 2) || (tone.bits != 8 && tone.bits != 16) || tone.rate <= 0 ||
       tone.seconds <= 0 || tone.seconds > 600)
   {
      std::fprintf(stderr, "soundwriter: channels 1 or 2, bits 8 or 16, a positive rate and 0 to 600 seconds\n");
      return 2;
   }
   if (!soundWriter::writeTone(argv[1], tone))
   {
      std::fprintf(stderr, "soundwriter: cannot write '%s'\n", argv[1]);
      return 1;
   }
   return 0;
}
