/*
 * Redirects the GL binding's call pointers to wrappers that turn filled primitives into lines or
 * count draw calls, and puts the GLBound functions back when a mode is switched off. A wrapped
 * draw ends in a GLBound function or, for most filled modes of the outline, in an immediate-mode
 * line list built by drawEdges. The two enable functions share the flags gOutline and gMetrics:
 * each refuses to switch on while the other's flag is set, because both modes take over the same
 * draw pointers. The counters live in gGLState, and script reaches the modes through the console
 * functions at the end.
 */
#include "platform/glOutline.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"

namespace
{
   bool gOutline = false;
   bool gMetrics = false;
   bool gVariablesBound = false;

   // Element k of the draw call: an array element from first on, or an
   // entry of the index array.
   struct Elements
   {
      GLint first;
      GLenum type;
      const GLvoid *indices;

      // Yields the vertex number to pass to glArrayElement. With first 10 and no index array,
      // element 2 is vertex 12; with GLushort indices 4, 7, 9 it is vertex 9.
      GLint operator[](GLsizei k) const
      {
         if (!indices)
            return first + k;
         switch (type)
         {
         case GL_UNSIGNED_BYTE: return GLint(static_cast<const GLubyte *>(indices)[k]);
         case GL_UNSIGNED_SHORT: return GLint(static_cast<const GLushort *>(indices)[k]);
         default: return GLint(static_cast<const GLuint *>(indices)[k]);
         }
      }
   };

   // Must run between glBegin and glEnd. glArrayElement takes its data from the client arrays the
   // caller has enabled, just as the replaced draw call would.
   void edge(const Elements &elements, GLsizei a, GLsizei b)
   {
      glArrayElement(elements[a]);
      glArrayElement(elements[b]);
   }

   // The edges of a filled primitive as GL_LINES; every path ends with glEnd.
   void drawEdges(GLenum mode, GLsizei n, const Elements &e)
   {
      glBegin(GL_LINES);
      switch (mode)
      {
      case GL_TRIANGLES:
         // A partial triangle at the end is left out: with n 7, b takes 0 and 3, and element 6
         // draws nothing.
         for (GLsizei b = 0; n >= 3 && b + 2 < n; b += 3)
         {
            edge(e, b, b + 1);
            edge(e, b + 1, b + 2);
            edge(e, b, b + 2);
         }
         break;
      case GL_TRIANGLE_STRIP:
         // Joining each element to the next two draws an edge shared by two triangles once. With n
         // 4 the edges are 0-1, 0-2, 1-2, 1-3 and 2-3.
         for (GLsizei k = 0; n >= 2 && k <= n - 2; k++)
         {
            edge(e, k, k + 1);
            if (k + 2 != n)
               edge(e, k, k + 2);
         }
         break;
      case GL_TRIANGLE_FAN:
         // Spokes from element 0 alternate with rim edges; the last spoke has no rim edge after
         // it. With n 4 the edges are 0-1, 1-2, 0-2, 2-3 and 0-3.
         for (GLsizei i = 1; n >= 2 && i <= n - 1; i++)
         {
            edge(e, 0, i);
            if (i != n - 1)
               edge(e, i, i + 1);
         }
         break;
      case GL_QUADS:
         for (GLsizei b = 0; n >= 4 && b + 3 < n; b += 4)
         {
            edge(e, b, b + 1);
            edge(e, b + 1, b + 2);
            edge(e, b + 2, b + 3);
            edge(e, b, b + 3);
         }
         break;
      case GL_QUAD_STRIP:
         if (n >= 4)
         {
            edge(e, 0, 1);
            // Each further pair of elements closes one quad against the pair before it. With n 7
            // there are (7 - 2) / 2 = 2 quads, and element 6 is ignored.
            for (GLsizei q = 0, b = 2; q < (n - 2) / 2; q++, b += 2)
            {
               edge(e, b - 2, b);
               edge(e, b - 1, b + 1);
               edge(e, b, b + 1);
            }
         }
         break;
      default:
         break;
      }
      glEnd();
   }

   bool passesThrough(GLenum mode)
   {
      return mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP;
   }

   // Quads, quad strips and polygons count as 0, so drawing them raises only primitiveCount. A
   // strip of 5 elements gives 3.
   U32 trianglesOf(GLenum mode, GLsizei count)
   {
      switch (mode)
      {
      case GL_TRIANGLES: return U32(count / 3);
      case GL_TRIANGLE_STRIP:
      case GL_TRIANGLE_FAN: return count > 2 ? U32(count - 2) : 0;
      default: return 0;
      }
   }

   void countDraw(GLenum mode, GLsizei count)
   {
      // The mask keeps the index inside the four counters that bindVariables exposes: category 5
      // counts as 1.
      const U32 category = gGLState.metricsCategory & 3;
      gGLState.primitiveCount[category]++;
      gGLState.triangleCount[category] += trianglesOf(mode, count);
   }
}

//-----------------------------------------------------------------------------
// Outline

void GLOutline::drawArrays(GLenum mode, GLint first, GLsizei count)
{
   // The wrapper calls GLBound directly, since the plain call pointer leads back here while the
   // mode is on.
   if (passesThrough(mode))
      GLBound::glDrawArrays(mode, first, count);
   else if (mode == GL_POLYGON)
      GLBound::glDrawArrays(GL_LINE_LOOP, first, count);
   else
      drawEdges(mode, count, Elements{first, 0, nullptr});
}

// A filled primitive with null indices is drawn with count 0, because Elements would otherwise
// read the null as a plain range starting at first.
void GLOutline::drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
   if (passesThrough(mode))
      GLBound::glDrawElements(mode, count, type, indices);
   else if (mode == GL_POLYGON)
      GLBound::glDrawElements(GL_LINE_LOOP, count, type, indices);
   else if (indices)
      drawEdges(mode, count, Elements{0, type, indices});
   else
      drawEdges(mode, 0, Elements{0, type, nullptr});
}

void GLOutline::swapBuffers(GLXDisplay *display, GLXDrawable drawable)
{
   GLBound::glXSwapBuffers(display, drawable);
   // Edges cover few pixels, so without this clear the lines of earlier frames could remain in the
   // picture. It follows the swap in order to empty the buffer for the next frame.
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GLOutline::isEnabled()
{
   return gOutline;
}

void GLOutline::enable(bool on)
{
   if (on == gOutline || (on && gMetrics))
      return;
   gOutline = on;
   glDrawArrays = on ? drawArrays : GLBound::glDrawArrays;
   glDrawElements = on ? drawElements : GLBound::glDrawElements;
   glXSwapBuffers = on ? swapBuffers : GLBound::glXSwapBuffers;
}

//-----------------------------------------------------------------------------
// Metrics

void GLMetrics::drawArrays(GLenum mode, GLint first, GLsizei count)
{
   countDraw(mode, count);
   GLBound::glDrawArrays(mode, first, count);
}

void GLMetrics::drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
   countDraw(mode, count);
   GLBound::glDrawElements(mode, count, type, indices);
}

bool GLMetrics::isEnabled()
{
   return gMetrics;
}

// Leaves glXSwapBuffers alone and does not reset the counters, so they go on from their old values
// when counting resumes.
void GLMetrics::enable(bool on)
{
   if (on == gMetrics || (on && gOutline))
      return;
   gMetrics = on;
   glDrawArrays = on ? drawArrays : GLBound::glDrawArrays;
   glDrawElements = on ? drawElements : GLBound::glDrawElements;
}

void GLMetrics::bindVariables()
{
   if (gVariablesBound)
      return;
   gVariablesBound = true;
   char name[32];
   for (U32 i = 0; i < 4; i++)
   {
      strFormat(name, sizeof(name), "OpenGL::triCount%u", i);
      Con::bindVariable(name, TypeS32, &gGLState.triangleCount[i]);
      strFormat(name, sizeof(name), "OpenGL::primCount%u", i);
      Con::bindVariable(name, TypeS32, &gGLState.primitiveCount[i]);
   }
}

ConsoleFunction(GLEnableOutline, void, 2, 2, "GLEnableOutline(bool);")
{
   GLOutline::enable(strToBool(argv[1]));
}

ConsoleFunction(GLEnableMetrics, void, 2, 2, "GLEnableMetrics(bool);")
{
   // Runs for a false argument too, so script can read the counters before counting has been
   // switched on.
   GLMetrics::bindVariables();
   GLMetrics::enable(strToBool(argv[1]));
}
