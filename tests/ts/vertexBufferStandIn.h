// Test stand-in for the GL vertex-buffer extension, which Mesa lacks: its
// entries installed into the GL binding's call pointers, each buffer a
// GL_ARB_vertex_buffer_object buffer of format 0x8703 (position, normal and
// one coordinate pair, 32 bytes a vertex). Fills copy from the client
// arrays into a CPU copy that the unlock uploads; setting a buffer points
// the three arrays into it at its base vertex, -1 back to the client arrays.
#pragma once
#include "platform/platformGL.h"

#include <cstring>
#include <map>
#include <vector>

namespace vertexBufferStandIn
{
   enum : GLenum
   {
      GL_ARRAY_BUFFER_ARB = 0x8892,
      GL_STATIC_DRAW_ARB = 0x88E4,
      GL_VERTEX_ARRAY_POINTER = 0x808E,
      GL_NORMAL_ARRAY_POINTER = 0x808F,
      GL_TEXTURE_COORD_ARRAY_POINTER = 0x8092,
   };
   const GLint Format = 0x8703;
   // Three position floats, three normal floats and two coordinates. The float offsets 3 and 6 in
   // fill and the byte offsets 12 and 24 in set rest on this layout, so they have to change
   // together.
   const int FloatsPerVertex = 8;

   struct Buffer
   {
      GLuint name = 0;
      std::vector<float> vertices;
      // Counted in vertices, not bytes; fill and set both scale it by the vertex size.
      GLint base = 0;
   };

   struct State
   {
      std::map<GLint, Buffer> buffers;
      GLint next = 1;
      // What the availability query reports; allocating does not lower it.
      GLint available = 4;
      bool refuseAllocation = false;
      // Successes only: a refused allocation, a fill cut short at the buffer's end or a set with
      // an unknown handle is not counted.
      int allocations = 0, fills = 0, sets = 0;
      void (*genBuffers)(GLsizei, GLuint *) = nullptr;
      void (*bindBuffer)(GLenum, GLuint) = nullptr;
      void (*bufferData)(GLenum, ptrdiff_t, const void *, GLenum) = nullptr;
      void (*deleteBuffers)(GLsizei, const GLuint *) = nullptr;
   };

   // The extension's entries are plain function pointers with no user data, so they share their
   // state through this one static.
   inline State &state()
   {
      static State s;
      return s;
   }

   template <class F>
   inline bool bind(F &pointer, const char *name)
   {
      pointer = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name)));
      return pointer != nullptr;
   }

   inline GLint available() { return state().available; }

   inline GLint allocate(GLsizei count, GLint format, GLboolean)
   {
      State &s = state();
      // Refusal comes before any GL call, so it uses up neither a buffer name nor a handle.
      if (s.refuseAllocation || format != Format || count <= 0)
         return -1;
      Buffer buffer;
      buffer.vertices.assign(size_t(count) * FloatsPerVertex, 0.0f);
      s.genBuffers(1, &buffer.name);
      const GLint handle = s.next++;
      s.buffers[handle] = buffer;
      s.allocations++;
      return handle;
   }

   inline void *lock(GLint handle, GLsizei)
   {
      auto found = state().buffers.find(handle);
      // The vector keeps its size after allocation, so the pointer stays good until the buffer is
      // released.
      return found == state().buffers.end() ? nullptr : found->second.vertices.data();
   }

   inline void unlock(GLint handle)
   {
      State &s = state();
      auto found = s.buffers.find(handle);
      if (found == s.buffers.end())
         return;
      s.bindBuffer(GL_ARRAY_BUFFER_ARB, found->second.name);
      // Uploads the whole CPU copy each time, however little was filled; GL sees no fill before
      // this call.
      s.bufferData(GL_ARRAY_BUFFER_ARB, ptrdiff_t(found->second.vertices.size() * sizeof(float)),
                   found->second.vertices.data(), GL_STATIC_DRAW_ARB);
      // While a buffer is bound, GL takes array pointers as offsets into it, so the binding is
      // cleared for client arrays set later.
      s.bindBuffer(GL_ARRAY_BUFFER_ARB, 0);
   }

   // Only records the base: it counts from the next fill or set, and arrays already pointed into
   // the buffer stay where they are.
   inline void offset(GLint handle, GLuint base)
   {
      auto found = state().buffers.find(handle);
      if (found != state().buffers.end())
         found->second.base = GLint(base);
   }

   inline void fill(GLint handle, GLint first, GLsizei count)
   {
      State &s = state();
      auto found = s.buffers.find(handle);
      if (found == s.buffers.end())
         return;
      Buffer &buffer = found->second;
      void *positions = nullptr, *normals = nullptr, *coords = nullptr;
      glGetPointerv(GL_VERTEX_ARRAY_POINTER, &positions);
      glGetPointerv(GL_NORMAL_ARRAY_POINTER, &normals);
      glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &coords);
      for (GLsizei i = 0; i < count; i++)
      {
         // The base moves the destination only; the source is read at first + i. With base 10 and
         // first 2, client vertex 2 lands in buffer vertex 12, at float 96.
         const size_t at = size_t(buffer.base + first + i) * FloatsPerVertex;
         if (at + FloatsPerVertex > buffer.vertices.size())
            return;
         // The client arrays are read as tightly packed floats; a stride given to GL is not looked
         // at.
         std::memcpy(&buffer.vertices[at], static_cast<const float *>(positions) + (first + i) * 3, 12);
         std::memcpy(&buffer.vertices[at + 3], static_cast<const float *>(normals) + (first + i) * 3, 12);
         std::memcpy(&buffer.vertices[at + 6], static_cast<const float *>(coords) + (first + i) * 2, 8);
      }
      s.fills++;
   }

   inline void set(GLint handle)
   {
      State &s = state();
      auto found = s.buffers.find(handle);
      if (found == s.buffers.end())
      {
         s.bindBuffer(GL_ARRAY_BUFFER_ARB, 0);
         return;
      }
      const size_t stride = FloatsPerVertex * sizeof(float);
      // A byte offset dressed as a pointer, since the buffer is bound: base 10 gives 320, with
      // normals at 332 and coordinates at 344. Index 0 of a draw is then the base vertex.
      const char *start = reinterpret_cast<const char *>(size_t(found->second.base) * stride);
      s.bindBuffer(GL_ARRAY_BUFFER_ARB, found->second.name);
      glVertexPointer(3, GL_FLOAT, GLsizei(stride), start);
      glNormalPointer(GL_FLOAT, GLsizei(stride), start + 12);
      glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), start + 24);
      s.sets++;
   }

   inline void release(GLint handle)
   {
      State &s = state();
      auto found = s.buffers.find(handle);
      if (found == s.buffers.end())
         return;
      s.deleteBuffers(1, &found->second.name);
      s.buffers.erase(found);
   }

   // Installs the stand-in and reports the extension; false when the
   // context has no buffer objects.
   inline bool install()
   {
      State &s = state();
      // Clears counters, handles and settings from an earlier install. It must precede the
      // lookups, whose results it would otherwise wipe.
      s = State();
      if (!bind(s.genBuffers, "glGenBuffersARB") || !bind(s.bindBuffer, "glBindBufferARB") ||
          !bind(s.bufferData, "glBufferDataARB") || !bind(s.deleteBuffers, "glDeleteBuffersARB"))
         return false;
      // Reached only with all four entries found, so a failed install leaves the binding's
      // pointers as they were.
      glAvailableVertexBufferEXT = available;
      glAllocateVertexBufferEXT = allocate;
      glLockVertexBufferEXT = lock;
      glUnlockVertexBufferEXT = unlock;
      glSetVertexBufferEXT = set;
      glOffsetVertexBufferEXT = offset;
      glFillVertexBufferEXT = fill;
      glFreeVertexBufferEXT = release;
      gGLState.vertexBuffer = true;
      return true;
   }

   // The binding's own entries back; buffers still held are deleted.
   inline void uninstall()
   {
      State &s = state();
      for (auto &entry : s.buffers)
         s.deleteBuffers(1, &entry.second.name);
      // The counters stay readable until the next install.
      s.buffers.clear();
      glAvailableVertexBufferEXT = GLBound::glAvailableVertexBufferEXT;
      glAllocateVertexBufferEXT = GLBound::glAllocateVertexBufferEXT;
      glLockVertexBufferEXT = GLBound::glLockVertexBufferEXT;
      glUnlockVertexBufferEXT = GLBound::glUnlockVertexBufferEXT;
      glSetVertexBufferEXT = GLBound::glSetVertexBufferEXT;
      glOffsetVertexBufferEXT = GLBound::glOffsetVertexBufferEXT;
      glFillVertexBufferEXT = GLBound::glFillVertexBufferEXT;
      glFreeVertexBufferEXT = GLBound::glFreeVertexBufferEXT;
      gGLState.vertexBuffer = false;
   }
}
