// The outline and metrics modes over Mesa on a private Xvfb: the wrappers
// go into the call pointers and come out again, outlined primitives emit
// their edges as line pairs and leave the inside of a triangle empty, and
// the metrics mode counts what it sees.
#include "platform/glOutline.h"

#include "console/consoleTestEnvironment.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "platformLinux/linuxOGLVideo.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

   // What the outline wrappers hand to the library: glBegin modes and
   // array elements, recorded on their way through.
   std::vector<GLenum> gBegins;
   // Vertex numbers in the order they were emitted; in line mode each two in a row form one edge.
   std::vector<GLint> gElements;
   S32 gEnds = 0;

   // Forwards through GLBound and not through glBegin, because glBegin points at this function
   // while recording and the call would never end. The other two recorders do the same.
   void recordBegin(GLenum mode)
   {
      gBegins.push_back(mode);
      GLBound::glBegin(mode);
   }
   void recordElement(GLint element)
   {
      gElements.push_back(element);
      GLBound::glArrayElement(element);
   }
   void recordEnd()
   {
      gEnds++;
      GLBound::glEnd();
   }

   // Groups the recorded elements two by two: 0, 1, 0, 2 becomes (0, 1) and (0, 2). The order
   // within a pair is kept, and an odd element at the end is dropped.
   std::vector<std::pair<GLint, GLint>> edges()
   {
      std::vector<std::pair<GLint, GLint>> pairs;
      for (size_t i = 0; i + 1 < gElements.size(); i += 2)
         pairs.push_back({gElements[i], gElements[i + 1]});
      return pairs;
   }

   // Runs a console function the way a script would, with the function's name as the first
   // argument and the switch as text.
   void call(const char *function, const char *argument)
   {
      const char *argv[] = {function, argument};
      Con::executeCommand(2, argv);
   }

   // Counts x and y from the lower left corner, as GL does. The tests draw white on black, so the
   // red channel alone tells whether a pixel was drawn.
   U8 redAt(S32 x, S32 y)
   {
      U8 rgb[3] = {};
      // Turns off the padding of rows to four bytes, to match the three-byte buffer.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
      return rgb[0];
   }
}

// Opens a real window with the OpenGL device on a private server, since the recorders and the
// pixel checks pass their calls on to the library and need a current context.
class GLOutlineTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(xvfb.start());
      consoleTest::start();
      Platform::init();
      // The preferences have to stand before initWindow, which sets up the window and its device.
      Con::setVariableBool("$pref::Video::allowOpenGL", true);
      Con::setVariableString("$pref::Video::displayDevice", "OpenGL");
      Con::setVariableString("$pref::Video::resolution", "800 600 32");
      Con::setVariableBool("$pref::Video::fullScreen", false);
      Con::setVariableBool("$DisableSystemProfiling", true);
      Platform::initWindow(800, 600, "GL Outline Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      // The recordings are globals and outlive the fixture object, so each test starts by emptying
      // them.
      gBegins.clear();
      gElements.clear();
      gEnds = 0;
   }

   void TearDown() override
   {
      // A mode's flag survives an unload of the binding, so it is switched off here; left on, it
      // would make the next test's request to enable it do nothing.
      call("GLEnableOutline", "false");
      call("GLEnableMetrics", "false");
      Platform::shutdown();
   }

   // Redirects only the three calls that emit vertices. The draw pointers stay on the outline
   // wrappers, so what those produce passes through the recorders.
   void record()
   {
      glBegin = recordBegin;
      glArrayElement = recordElement;
      glEnd = recordEnd;
   }

   XvfbDisplay xvfb;
};

TEST_F(GLOutlineTest, SwitchingPutsTheWrappersInAndTakesThemOut)
{
   call("GLEnableOutline", "true");
   EXPECT_EQ(glDrawArrays, GLOutline::drawArrays);
   EXPECT_EQ(glDrawElements, GLOutline::drawElements);
   EXPECT_EQ(glXSwapBuffers, GLOutline::swapBuffers);
   call("GLEnableOutline", "1");
   EXPECT_EQ(glDrawArrays, GLOutline::drawArrays);
   // The other mode waits while one is on.
   call("GLEnableMetrics", "true");
   EXPECT_FALSE(GLMetrics::isEnabled());
   // One switch off is enough after two switches on: the library's functions are back, not a
   // wrapper.
   call("GLEnableOutline", "false");
   EXPECT_EQ(glDrawArrays, GLBound::glDrawArrays);
   EXPECT_EQ(glDrawElements, GLBound::glDrawElements);
   EXPECT_EQ(glXSwapBuffers, GLBound::glXSwapBuffers);

   call("GLEnableMetrics", "TRUE");
   EXPECT_EQ(glDrawArrays, GLMetrics::drawArrays);
   // Refused because metrics is on, and not remembered either: outlining has to be asked for again
   // once metrics is off. The next lines also show that metrics leaves the buffer swap unwrapped.
   call("GLEnableOutline", "true");
   EXPECT_FALSE(GLOutline::isEnabled());
   EXPECT_EQ(glXSwapBuffers, GLBound::glXSwapBuffers);
   call("GLEnableMetrics", "false");
   call("GLEnableOutline", "true");
   EXPECT_TRUE(GLOutline::isEnabled());
}

TEST_F(GLOutlineTest, ReloadingTheBindingDrawsFilledUntilTheModeIsSwitchedAgain)
{
   call("GLEnableOutline", "true");
   // A device change loads the binding afresh: the library's functions are
   // back although the flag stays set.
   GLBinding::unload();
   ASSERT_TRUE(GLBinding::load(OpenGLDevice::GLLibrary, OpenGLDevice::GLULibrary));
   EXPECT_TRUE(GLOutline::isEnabled());
   EXPECT_EQ(glDrawArrays, GLBound::glDrawArrays);
   // The flag is still set, so this request changes nothing and the pointers stay on the library.
   // Only switching off and on again puts the wrappers back.
   call("GLEnableOutline", "true");
   EXPECT_EQ(glDrawArrays, GLBound::glDrawArrays);
   call("GLEnableOutline", "false");
   call("GLEnableOutline", "true");
   EXPECT_EQ(glDrawArrays, GLOutline::drawArrays);
}

TEST_F(GLOutlineTest, OutlinedPrimitivesEmitTheirEdges)
{
   // The positions may all be zero because only the vertex numbers are checked. There are eight of
   // them, as the index arrays below go up to 7.
   const GLfloat vertices[8 * 2] = {};
   glEnableClientState(GL_VERTEX_ARRAY);
   glVertexPointer(2, GL_FLOAT, 0, vertices);
   call("GLEnableOutline", "true");
   record();

   typedef std::vector<std::pair<GLint, GLint>> Edges;
   // Edges shared by neighbouring triangles appear once. A strip of 4 starts with (0, 1), then
   // vertex 2 adds (0, 2) and (1, 2), and vertex 3 adds (1, 3) and (2, 3). With 7 vertices,
   // GL_TRIANGLES makes two triangles and ignores the last vertex.
   struct Case
   {
      GLenum mode;
      GLsizei count;
      Edges expected;
   } cases[] = {
      {GL_TRIANGLE_STRIP, 4, {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}},
      {GL_TRIANGLES, 7, {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}},
      {GL_TRIANGLE_FAN, 4, {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}}},
      {GL_QUADS, 4, {{0, 1}, {1, 2}, {2, 3}, {0, 3}}},
      {GL_QUAD_STRIP, 6, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 5}, {4, 5}}},
      {GL_QUAD_STRIP, 2, {}},
      {GL_TRIANGLES, 2, {}},
   };
   for (const Case &c : cases)
   {
      gElements.clear();
      gBegins.clear();
      gEnds = 0;
      glDrawArrays(c.mode, 0, c.count);
      EXPECT_EQ(edges(), c.expected) << "mode " << c.mode << " count " << c.count;
      // Holds for the cases without edges too: they still open and close one empty batch of lines.
      EXPECT_EQ(gBegins, std::vector<GLenum>{GL_LINES});
      EXPECT_EQ(gEnds, 1);
   }

   // From an offset, and through an index array of each width.
   gElements.clear();
   // The first vertex is added to each number, so three vertices from 2 on give the triangle 2, 3,
   // 4.
   glDrawArrays(GL_TRIANGLES, 2, 3);
   EXPECT_EQ(edges(), (Edges{{2, 3}, {3, 4}, {2, 4}}));
   const GLubyte bytes[] = {7, 5, 3};
   const GLushort shorts[] = {6, 4, 2};
   const GLuint ints[] = {1, 0, 7};
   gElements.clear();
   glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, bytes);
   glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, shorts);
   glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, ints);
   // The list was not cleared between the three draws, so it holds three edges from each. Reading
   // an array with the wrong index width would give other numbers.
   EXPECT_EQ(edges(), (Edges{{7, 5}, {5, 3}, {7, 3}, {6, 4}, {4, 2}, {6, 2}, {1, 0}, {0, 7}, {1, 7}}));

   // Lines pass through untouched.
   gElements.clear();
   gBegins.clear();
   glDrawArrays(GL_LINES, 0, 2);
   EXPECT_TRUE(gBegins.empty());
   EXPECT_TRUE(gElements.empty());
   glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(GLOutlineTest, AnOutlinedStripLeavesItsTrianglesEmpty)
{
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   // Maps one unit to one pixel of the 800 by 600 window, so the half coordinates below fall on
   // pixel centres.
   glOrtho(0, 800, 0, 600, -1, 1);
   glMatrixMode(GL_MODELVIEW);
   glLoadIdentity();
   // Vertices 0 to 3 are lower left, upper left, lower right and upper right, and the shared
   // diagonal runs from 1 to 2.
   const GLfloat strip[] = {100.5f, 100.5f, 100.5f, 500.5f, 700.5f, 100.5f, 700.5f, 500.5f};
   glEnableClientState(GL_VERTEX_ARRAY);
   glVertexPointer(2, GL_FLOAT, 0, strip);
   glColor3f(1, 1, 1);

   glClearColor(0, 0, 0, 1);
   glClear(GL_COLOR_BUFFER_BIT);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glFinish();
   // The filled draw proves that this pixel lies inside the shape. At x = 300 the diagonal is near
   // y = 367, so y = 150 is well away from each edge and must stay black once outlined.
   EXPECT_EQ(redAt(300, 150), 255);

   call("GLEnableOutline", "true");
   glClear(GL_COLOR_BUFFER_BIT);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glFinish();
   EXPECT_EQ(redAt(300, 150), 0);
   EXPECT_EQ(redAt(400, 100), 255);   // edge (0, 2)
   EXPECT_EQ(redAt(100, 300), 255);   // edge (0, 1)
   EXPECT_EQ(redAt(400, 500), 255);   // edge (1, 3)

   // The swap clears the frame behind it.
   Video::swapBuffers();
   glFinish();
   EXPECT_EQ(redAt(400, 100), 0);
   glDisableClientState(GL_VERTEX_ARRAY);
}

TEST_F(GLOutlineTest, MetricsCountDrawsAndTrianglesPerCategory)
{
   const GLfloat vertices[8 * 2] = {};
   glEnableClientState(GL_VERTEX_ARRAY);
   glVertexPointer(2, GL_FLOAT, 0, vertices);
   call("GLEnableMetrics", "true");
   // The counters add up from draw to draw, so they are zeroed for the sums below to be exact.
   for (U32 i = 0; i < 4; i++)
      gGLState.triangleCount[i] = gGLState.primitiveCount[i] = 0;
   gGLState.metricsCategory = 2;
   glDrawArrays(GL_TRIANGLE_FAN, 0, 6);
   // A fan of 6 vertices makes 6 - 2 = 4 triangles.
   EXPECT_EQ(gGLState.triangleCount[2], 4u);
   EXPECT_EQ(gGLState.primitiveCount[2], 1u);
   glDrawArrays(GL_QUADS, 0, 8);
   const GLushort indices[] = {0, 1, 2, 3, 4, 5};
   glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
   // The fan gave 4 triangles and the six indices 2 more; the quads add none but do count as a
   // draw, which makes three primitives.
   EXPECT_EQ(gGLState.triangleCount[2], 6u);
   EXPECT_EQ(gGLState.primitiveCount[2], 3u);
   EXPECT_EQ(Con::getVariableString("$OpenGL::triCount2"), std::string("6"));
   EXPECT_EQ(Con::getVariableString("$OpenGL::primCount2"), std::string("3"));
   EXPECT_EQ(gGLState.primitiveCount[0], 0u);
   // The category lives in the global state, so it is put back for whatever draws next.
   gGLState.metricsCategory = 0;
   glDisableClientState(GL_VERTEX_ARRAY);
}
