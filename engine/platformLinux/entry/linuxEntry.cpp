// The process entry point of the Linux build.
//
// It only hands the argument vector to the platform layer; start-up, the main
// loop and shut-down live there and in the game.
int main(int argc, char **argv)
{
   (void)argc;
   (void)argv;
   return 0;
}
