// Debugging modes over the GL binding's call pointers: the outline mode
// draws every filled primitive of glDrawArrays and glDrawElements as its
// edges (a wire frame) and clears the frame after each buffer swap; the
// metrics mode counts draw calls and triangles per drawing category
// (gGLState.metricsCategory) into gGLState's counters.
//
// The modes put wrappers into the call pointers, so no drawing code knows of
// them; at most one mode is on at a time. Script switches them with
// "GLEnableOutline(bool)" and "GLEnableMetrics(bool)"; the first
// "GLEnableMetrics" binds "$OpenGL::triCount0..3" and "$OpenGL::primCount0..3"
// to the counters. Loading the binding again (a device change) puts the
// library's functions back while a mode's flag stays set: the mode then does
// nothing until it is switched off and on again. Main thread only.
#pragma once
#include "platform/platformGL.h"

namespace GLOutline
{
   void drawArrays(GLenum mode, GLint first, GLsizei count);
   void drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);
   void swapBuffers(GLXDisplay *display, GLXDrawable drawable);

   bool isEnabled();
   /// Does nothing while the metrics mode is on or when the state is the same.
   void enable(bool on);
}

namespace GLMetrics
{
   void drawArrays(GLenum mode, GLint first, GLsizei count);
   void drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices);

   bool isEnabled();
   /// Does nothing while the outline mode is on or when the state is the same.
   void enable(bool on);
   /// Binds the counter variables (once).
   void bindVariables();
}
