// The process entry point of the Linux build.
//
// It only hands the argument vector to the platform layer; start-up, the main
// loop and shut-down live there and in the game.
#include "platformLinux/linuxMain.h"

int main(int argc, char **argv)
{
   return LinuxPlatform::main(argc, argv);
}
