// Texture loading figures, printed as text: 100 textures from 512x512 PNG
// files and 100 from JPEG files through TextureManager::loadTexture (file
// search, reader, upload) against the same files decoded by libpng and
// libjpeg alone and uploaded with glTexImage2D, as a ratio per format (below
// 1 means the engine is faster). GL is Mesa in a private Xvfb that the
// benchmark starts and ends; the files live in a temporary directory.
#include "benchImages.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "libraryDecode.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
   // The result lines in main spell out "100 x 512x512" as fixed text, so a change to this count
   // or to Side needs the same change there.
   const int FileCount = 100;
   const U32 Side = 512;
   const int Rounds = 7;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // A private X server: its pid, DISPLAY set to it; -1 when it did not start.
   pid_t startXvfb()
   {
      int fds[2];
      if (pipe(fds) != 0)
         return -1;
      // The child becomes the server, and the parent learns from the pipe whether it came up.
      const pid_t pid = fork();
      if (pid == 0)
      {
         close(fds[0]);
         // With -displayfd the server picks a free display itself and writes its number and a
         // newline to this descriptor.
         const std::string fd = std::to_string(fds[1]);
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                "+extension", "GLX", static_cast<char *>(nullptr));
         // Reached only when the exec fails; _exit skips the exit handlers and stdio flushing that
         // belong to the parent.
         _exit(127);
      }
      // The parent must drop its own write end, or a child that dies would never show as end of
      // file and the loop below would sit out its timeout.
      close(fds[1]);
      std::string number;
      char c;
      pollfd p = {fds[0], POLLIN, 0};
      // Reads one byte at a time up to the newline; the 10 second limit applies to each byte, and
      // end of file or an error ends the loop too.
      while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
         number += c;
      close(fds[0]);
      if (number.empty())
         return -1;
      // A server that reports 99 gives ":99". This has to be set before the platform layer opens
      // its window.
      setenv("DISPLAY", (":" + number).c_str(), 1);
      return pid;
   }

   // Index 7 with ".png" gives "bench-texture-7.png", a relative name that resolves only after
   // main has changed into the temporary directory.
   std::string fileName(const char *extension, int index)
   {
      return "bench-texture-" + std::to_string(index) + extension;
   }

   void uploadRGB(const std::vector<U8> &pixels, U32 width, U32 height, std::vector<GLuint> &names)
   {
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      // Rows are packed RGB without padding; the default alignment of 4 would misread widths whose
      // row size is not a multiple of 4, such as 510 (1530 bytes).
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, GLsizei(width), GLsizei(height), 0, GL_RGB, GL_UNSIGNED_BYTE,
                   pixels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
      // would be incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      names.push_back(name);
   }

   void libraryPng()
   {
      std::vector<GLuint> names;
      for (int i = 0; i < FileCount; i++)
      {
         FILE *file = std::fopen(fileName(".png", i).c_str(), "rb");
         std::vector<U8> pixels;
         std::vector<png_bytep> rows;
         U32 width = 0, height = 0;
         // A file that fails to open or decode is passed over silently and adds no texture name.
         if (file && libpngDecode(file, pixels, rows, width, height))
            uploadRGB(pixels, width, height, names);
         if (file)
            std::fclose(file);
      }
      // GL may queue uploads, so the wait puts their full cost inside the timed call; engineLoad
      // ends the same way.
      glFinish();
      glDeleteTextures(GLsizei(names.size()), names.data());
   }

   void libraryJpeg()
   {
      std::vector<GLuint> names;
      for (int i = 0; i < FileCount; i++)
      {
         FILE *file = std::fopen(fileName(".jpg", i).c_str(), "rb");
         std::vector<U8> pixels;
         U32 width = 0, height = 0;
         libjpegDecode(file, pixels, width, height);
         uploadRGB(pixels, width, height, names);
         std::fclose(file);
      }
      glFinish();
      glDeleteTextures(GLsizei(names.size()), names.data());
   }

   void engineLoad(const char *extension)
   {
      // The handles live until the function returns, so all the textures are held together, as the
      // library loops hold theirs until the final delete.
      std::vector<TextureRef> handles(FileCount);
      for (int i = 0; i < FileCount; i++)
      {
         const std::string name = fileName("", i) + extension;
         // A failure is printed but the round goes on, so a ratio that follows such a message
         // covers fewer loaded textures.
         if (!handles[i].set(name.c_str(), TextureKind::OneLevel, false))
            std::printf("engine could not load %s\n", name.c_str());
      }
      glFinish();
   }

   // The fastest of several rounds of each, the two taking turns so that
   // the machine's other load falls on both alike.
   template <typename Engine, typename Library>
   void fastestPair(Engine engine, Library library, double &engineSeconds, double &librarySeconds)
   {
      // Larger than any real round, so the first one always replaces it.
      engineSeconds = librarySeconds = 1e30;
      for (int round = 0; round < Rounds; round++)
      {
         auto start = std::chrono::steady_clock::now();
         engine();
         const double e = secondsSince(start);
         start = std::chrono::steady_clock::now();
         library();
         const double l = secondsSince(start);
         engineSeconds = e < engineSeconds ? e : engineSeconds;
         librarySeconds = l < librarySeconds ? l : librarySeconds;
      }
   }
}

int main()
{
   // Comes first because it sets DISPLAY, which the window creation below relies on.
   const pid_t xvfb = startXvfb();
   if (xvfb < 0)
   {
      std::printf("Xvfb did not start\n");
      return 1;
   }
   // A writable array, since mkdtemp replaces the X's in place; the finished name is needed again
   // for rmdir.
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(pattern) || chdir(pattern) != 0)
      return 1;

   ScratchArena::init();
   StringTable::createGlobal();
   ResourceManager::createGlobal();
   Con::init();
   Con::setVariableBool("Con::logBufferEnabled", false);
   Platform::init();
   Con::setVariableString("$pref::Video::displayDevice", "OpenGL");
   Con::setVariableString("$pref::Video::resolution", "800 600 32");
   Con::setVariableBool("$pref::Video::fullScreen", false);
   Platform::initWindow(800, 600, "Texture Benchmark");
   TextureManager::create();
   // Takes fileName as a callback, so the files written and those loaded share one naming rule;
   // writing stays outside the timing.
   writeBenchImages(fileName, FileCount, Side);

   if (!TextureManager::isGLUsable())
      std::printf("GL is not usable: the figures below do not upload\n");
   double enginePng, libraryPngSeconds, engineJpeg, libraryJpegSeconds;
   fastestPair([] { engineLoad(".png"); }, libraryPng, enginePng, libraryPngSeconds);
   // The ratio is engine over library: 0.300 s against 0.400 s prints 0.750.
   std::printf("PNG  100 x 512x512: loadTexture %.3f s, libpng + glTexImage2D %.3f s, ratio %.3f\n", enginePng,
               libraryPngSeconds, enginePng / libraryPngSeconds);
   fastestPair([] { engineLoad(".jpg"); }, libraryJpeg, engineJpeg, libraryJpegSeconds);
   std::printf("JPEG 100 x 512x512: loadTexture %.3f s, libjpeg + glTexImage2D %.3f s, ratio %.3f\n", engineJpeg,
               libraryJpegSeconds, engineJpeg / libraryJpegSeconds);

   TextureManager::preDestroy();
   TextureManager::destroy();
   Platform::shutdown();
   // The names are relative, so the files go while this is still the working directory, and rmdir
   // removes only an empty one.
   for (int i = 0; i < FileCount; i++)
   {
      std::remove(fileName(".png", i).c_str());
      std::remove(fileName(".jpg", i).c_str());
   }
   if (chdir("/tmp") == 0)
      rmdir(pattern);
   // The server ends after the GL and platform teardown that may still use it; waitpid then reaps
   // the child.
   kill(xvfb, SIGTERM);
   waitpid(xvfb, nullptr, 0);
   return 0;
}
