// Test helper: points OpenAL Soft at its wave-file backend, so that what the
// engine plays is written to a WAV file the test reads back; no sound device
// is needed. OpenAL Soft reads its configuration once per process, so every
// device of a test program writes the same file (each open starts it anew,
// each close finishes it).
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace waveBackend
{
   /// The file the backend writes; configures the backend on first use.
   inline const std::string &outputFile()
   {
      static const std::string file = [] {
         const std::string directory = "/tmp/crelix-wave-" + std::to_string(getpid());
         mkdir(directory.c_str(), 0700);
         const std::string conf = directory + "/alsoft.conf";
         const std::string out = directory + "/out.wav";
         std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                                "frequency = 44100\n[wave]\nfile = "
                             << out << "\n";
         setenv("ALSOFT_CONF", conf.c_str(), 1);
         setenv("ALSOFT_LOGLEVEL", "0", 1);
         return out;
      }();
      return file;
   }
}
