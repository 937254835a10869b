// Loading the GL binding's libraries: GL and GLU are opened with dlopen by
// name (libGL.so.1 and libGLU.so.1 for the OpenGL device) and their entries
// looked up with dlsym; extension entries come through glXGetProcAddressARB.
#include "platform/platformGL.h"
#include "console/console.h"
#include "platformLinux/linuxWindow.h"

#include "platformLinux/x11.h"
#include <dlfcn.h>

namespace
{
   void *glLibrary = nullptr;
   void *gluLibrary = nullptr;

   // Libraries stay mapped after dlclose: Xlib keeps hooks of the GL library
   // for every display it touched, called when the display closes.
   void *openLibrary(const char *name)
   {
      return name ? dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
   }

   bool lookUp(void *library, const char *name, void **bound)
   {
      void *address = library ? dlsym(library, name) : nullptr;
      if (!address)
         return false;
      *bound = address;
      return true;
   }

   /// Through the call pointer, so a library without it finds nothing.
   void *procAddress(const char *name)
   {
      GLXProcedure address = glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name));
      return reinterpret_cast<void *>(address);
   }
}

bool GLBinding::bindGLFunction(const char *name, void **bound)
{
   if (lookUp(glLibrary, name, bound))
      return true;
   if (isOptionalFunction(name))
      return true;
   Con::printError(" Missing OpenGL function '%s'", name);
   return false;
}

bool GLBinding::bindGLUFunction(const char *name, void **bound)
{
   if (lookUp(gluLibrary, name, bound))
      return true;
   Con::printError(" Missing GLU function '%s'", name);
   return false;
}

bool GLBinding::bindGLXFunction(const char *name, void **bound)
{
   if (lookUp(glLibrary, name, bound))
      return true;
   Con::printError(" Missing GLX function '%s'", name);
   return false;
}

bool GLBinding::bindExtensionFunction(const char *name, void **bound)
{
   void *address = procAddress(name);
   if (!address)
   {
      Con::printError(" Missing OpenGL extension '%s'", name);
      return false;
   }
   *bound = address;
   return true;
}

bool GLBinding::bindGLXExtensionFunction(const char *name, void **pointer)
{
   void *address = procAddress(name);
   if (!address)
   {
      Con::printError(" Missing GLXEXT function '%s'", name);
      return false;
   }
   *pointer = address;
   return true;
}

bool GLBinding::load(const char *glName, const char *gluName)
{
   if (glLibrary && gluLibrary)
      return true;
   if (!glLibrary && !(glLibrary = openLibrary(glName)))
      return false;
   if (!gluLibrary && !(gluLibrary = openLibrary(gluName)))
      return false;

   if (!bindAllGL())
      Con::printError("You are missing some OpenGL functions.  That's bad.");
   if (!bindAllGLU())
      Con::printError("You are missing some GLU functions.  That's bad.");
   if (!bindAllGLX())
      Con::printError("You are missing some GLX Functions.  That's REALLY bad.");
   return true;
}

void GLBinding::unload()
{
   if (glLibrary)
      dlclose(glLibrary);
   if (gluLibrary)
      dlclose(gluLibrary);
   glLibrary = gluLibrary = nullptr;
   resetToStubs();
   resetGLXExtensionStubs();
   gGLState.swapInterval = false;
}

bool GLBinding::isLoaded()
{
   return glLibrary != nullptr;
}

bool GLBinding::initExtensions()
{
   const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
   const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
   Display *display = LinuxWindow::openedDisplay();
   const char *glxExtensions = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
   return initExtensionsFrom(renderer, extensions, glxExtensions);
}
