// The Linux entry: turns the process's arguments into the engine's argument
// vector and runs the game.
//
// Argument 0 is the executable's full path; the other arguments are split at
// white space (no quoting, as on every platform of the engine), so an
// argument of only blanks adds nothing.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

namespace LinuxPlatform
{
   /// Fills arguments with heap copies (freeArguments releases them).
   void buildArguments(int argc, char **argv, Vector<char *> &arguments);
   void freeArguments(Vector<char *> &arguments);

   /// The process's main: builds the arguments, runs the game, returns its
   /// exit code.
   int main(int argc, char **argv);
}
