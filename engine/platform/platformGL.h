// The GL binding: every OpenGL, GLU and GLX entry point the engine calls is
// a global function pointer, filled at run time from libraries loaded by
// name (the engine links no GL library).
//
// Each entry of glEntries.h is a pair: the call pointer, which bears the
// entry's own name and which every caller uses (glDrawArrays(...)), and the
// bound pointer (GLBound::glDrawArrays), which holds what the library gave.
// Both start at the entry's own stub: calling an entry that did not load
// prints "Could not load this GL function: <name>" (GLX entries: "Could not
// load this GLX function: <name>") and returns 0, false or null, so a
// missing entry never crashes its caller.
//
// GLExtensionState records what the current rendering context supports;
// drawing code tests its flags, never the pointers, before it uses an
// extension. Everything here belongs to the main thread.
#pragma once
#include "platform/types.h"

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;
typedef void GLvoid;

// The GLX side: the display is Xlib's, drawables are XIDs.
typedef struct _XDisplay GLXDisplay;
typedef struct GLXFBConfigRecord *GLXFBConfig;
typedef struct GLXContextRecord *GLXContext;
typedef unsigned long GLXDrawable;
typedef void (*GLXProcedure)();

// The GL constants the engine's platform code uses.
enum : GLenum
{
   GL_NO_ERROR = 0,
   GL_POINTS = 0x0000,
   GL_LINES = 0x0001,
   GL_LINE_LOOP = 0x0002,
   GL_LINE_STRIP = 0x0003,
   GL_TRIANGLES = 0x0004,
   GL_TRIANGLE_STRIP = 0x0005,
   GL_TRIANGLE_FAN = 0x0006,
   GL_QUADS = 0x0007,
   GL_QUAD_STRIP = 0x0008,
   GL_POLYGON = 0x0009,
   GL_UNSIGNED_SHORT = 0x1403,
   GL_UNSIGNED_INT = 0x1405,
   GL_UNSIGNED_BYTE = 0x1401,
   GL_RGB = 0x1907,
   GL_RGBA = 0x1908,
   GL_VENDOR = 0x1F00,
   GL_RENDERER = 0x1F01,
   GL_VERSION = 0x1F02,
   GL_EXTENSIONS = 0x1F03,
   GL_UNPACK_ALIGNMENT = 0x0CF5,
   GL_PACK_ALIGNMENT = 0x0D05,
   GL_FRONT = 0x0404,
   GL_BACK = 0x0405,
   GL_VIEWPORT = 0x0BA2,
   GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT = 0x84FF,
   GL_MAX_TEXTURE_UNITS_ARB = 0x84E2,
};
// Texture constants, core and of the texture extensions.
enum : GLenum
{
   GL_TEXTURE_2D = 0x0DE1,
   GL_TEXTURE_WIDTH = 0x1000,
   GL_TEXTURE_HEIGHT = 0x1001,
   GL_TEXTURE_INTERNAL_FORMAT = 0x1003,
   GL_NEAREST = 0x2600,
   GL_LINEAR = 0x2601,
   GL_LINEAR_MIPMAP_NEAREST = 0x2701,
   GL_LINEAR_MIPMAP_LINEAR = 0x2703,
   GL_TEXTURE_MAG_FILTER = 0x2800,
   GL_TEXTURE_MIN_FILTER = 0x2801,
   GL_TEXTURE_WRAP_S = 0x2802,
   GL_TEXTURE_WRAP_T = 0x2803,
   GL_CLAMP = 0x2900,
   GL_REPEAT = 0x2901,
   GL_CLAMP_TO_EDGE = 0x812F,
   GL_TEXTURE_MAX_LEVEL = 0x813D,
   GL_COLOR_INDEX = 0x1900,
   GL_ALPHA = 0x1906,
   GL_LUMINANCE = 0x1909,
   GL_INTENSITY = 0x8049,
   GL_RGB5 = 0x8050,
   GL_RGB8 = 0x8051,
   GL_RGBA4 = 0x8056,
   GL_RGB5_A1 = 0x8057,
   GL_RGBA8 = 0x8058,
   GL_COLOR_INDEX8_EXT = 0x80E5,
   GL_UNSIGNED_SHORT_5_5_5_1 = 0x8034,
   GL_DONT_CARE = 0x1100,
   GL_FASTEST = 0x1101,
   GL_NICEST = 0x1102,
   GL_TEXTURE_COMPRESSION_HINT_ARB = 0x84EF,
   GL_TEXTURE_COMPRESSED_ARB = 0x86A1,
   GL_COMPRESSED_RGB_ARB = 0x84ED,
   GL_COMPRESSED_RGBA_ARB = 0x84EE,
   GL_TEXTURE_MAX_ANISOTROPY_EXT = 0x84FE,
   GL_TEXTURE_BINDING_2D = 0x8069,
};
// Matrices, clipping, culling and blending.
enum : GLenum
{
   GL_ZERO = 0,
   GL_ONE = 1,
   GL_SRC_ALPHA = 0x0302,
   GL_ONE_MINUS_SRC_ALPHA = 0x0303,
   GL_FLOAT = 0x1406,
   GL_CULL_FACE = 0x0B44,
   GL_DEPTH_TEST = 0x0B71,
   GL_BLEND = 0x0BE2,
   GL_MATRIX_MODE = 0x0BA0,
   GL_MODELVIEW_MATRIX = 0x0BA6,
   GL_COLOR_CLEAR_VALUE = 0x0C22,
   GL_PROJECTION_MATRIX = 0x0BA7,
   GL_MODELVIEW = 0x1700,
   GL_PROJECTION = 0x1701,
   GL_CLIP_PLANE0 = 0x3000,
   GL_VERTEX_ARRAY = 0x8074,
   GL_COLOR_ARRAY = 0x8076,
   GL_TEXTURE_COORD_ARRAY = 0x8078,
   GL_ALPHA_TEST = 0x0BC0,
   GL_GREATER = 0x0204,
   GL_POLYGON_OFFSET_FILL = 0x8037,
   GL_TEXTURE_ENV = 0x2300,
   GL_TEXTURE_ENV_MODE = 0x2200,
   GL_MODULATE = 0x2100,
   GL_REPLACE = 0x1E01,
};
// Lighting, arrays, texture environments and units, the combiner and texture
// coordinate generation.
enum : GLenum
{
   GL_SRC_COLOR = 0x0300,
   GL_ONE_MINUS_SRC_COLOR = 0x0301,
   GL_DST_COLOR = 0x0306,
   GL_CW = 0x0900,
   GL_CCW = 0x0901,
   GL_FRONT_AND_BACK = 0x0408,
   GL_LINE = 0x1B01,
   GL_FILL = 0x1B02,
   GL_CURRENT_COLOR = 0x0B00,
   GL_POINT_SIZE = 0x0B11,
   GL_LINE_WIDTH = 0x0B21,
   GL_LEQUAL = 0x0203,
   GL_EQUAL = 0x0202,
   GL_ALWAYS = 0x0207,
   GL_STENCIL_TEST = 0x0B90,
   GL_STENCIL_BITS = 0x0D57,
   GL_KEEP = 0x1E00,
   GL_DEPTH_COMPONENT = 0x1902,
   GL_LIGHTING = 0x0B50,
   GL_FOG = 0x0B60,
   GL_FOG_COLOR = 0x0B66,
   GL_FOG_START = 0x0B63,
   GL_FOG_END = 0x0B64,
   GL_FOG_MODE = 0x0B65,
   GL_FOG_COORDINATE_SOURCE_EXT = 0x8450,
   GL_FOG_COORDINATE_EXT = 0x8451,
   GL_FRAGMENT_DEPTH_EXT = 0x8452,
   GL_FOG_COORDINATE_ARRAY_EXT = 0x8457,
   GL_DEPTH_WRITEMASK = 0x0B72,
   GL_FRONT_FACE = 0x0B46,
   GL_MODELVIEW_STACK_DEPTH = 0x0BA3,
   GL_TEXTURE_STACK_DEPTH = 0x0BA5,
   GL_NORMALIZE = 0x0BA1,
   GL_TEXTURE_MATRIX = 0x0BA8,
   GL_BLEND_DST = 0x0BE0,
   GL_BLEND_SRC = 0x0BE1,
   GL_TEXTURE_GEN_S = 0x0C60,
   GL_TEXTURE_GEN_T = 0x0C61,
   GL_LIGHT_MODEL_AMBIENT = 0x0B53,
   GL_COLOR_MATERIAL = 0x0B57,
   GL_AMBIENT = 0x1200,
   GL_DIFFUSE = 0x1201,
   GL_SPECULAR = 0x1202,
   GL_POSITION = 0x1203,
   GL_SPOT_DIRECTION = 0x1204,
   GL_SPOT_CUTOFF = 0x1206,
   GL_CONSTANT_ATTENUATION = 0x1207,
   GL_LINEAR_ATTENUATION = 0x1208,
   GL_QUADRATIC_ATTENUATION = 0x1209,
   GL_EMISSION = 0x1600,
   GL_AMBIENT_AND_DIFFUSE = 0x1602,
   GL_LIGHT0 = 0x4000,
   GL_LIGHT7 = 0x4007,
   GL_TEXTURE = 0x1702,
   GL_S = 0x2000,
   GL_T = 0x2001,
   GL_DECAL = 0x2101,
   GL_TEXTURE_ENV_COLOR = 0x2201,
   GL_OBJECT_LINEAR = 0x2401,
   GL_SPHERE_MAP = 0x2402,
   GL_TEXTURE_GEN_MODE = 0x2500,
   GL_OBJECT_PLANE = 0x2501,
   GL_NORMAL_ARRAY = 0x8075,
   GL_TEXTURE0_ARB = 0x84C0,
   GL_TEXTURE1_ARB = 0x84C1,
   GL_TEXTURE2_ARB = 0x84C2,
   GL_TEXTURE3_ARB = 0x84C3,
   GL_ACTIVE_TEXTURE_ARB = 0x84E0,
   GL_CLIENT_ACTIVE_TEXTURE_ARB = 0x84E1,
   GL_COMBINE_EXT = 0x8570,
   GL_COMBINE_RGB_EXT = 0x8571,
   GL_COMBINE_ALPHA_EXT = 0x8572,
   GL_RGB_SCALE_EXT = 0x8573,
   GL_INTERPOLATE_EXT = 0x8575,
   GL_CONSTANT_EXT = 0x8576,
   GL_PRIMARY_COLOR_EXT = 0x8577,
   GL_PREVIOUS_EXT = 0x8578,
   GL_SOURCE0_RGB_EXT = 0x8580,
   GL_SOURCE1_RGB_EXT = 0x8581,
   GL_SOURCE2_RGB_EXT = 0x8582,
   GL_SOURCE0_ALPHA_EXT = 0x8588,
   GL_SOURCE1_ALPHA_EXT = 0x8589,
   GL_SOURCE2_ALPHA_EXT = 0x858A,
   GL_OPERAND0_RGB_EXT = 0x8590,
   GL_OPERAND1_RGB_EXT = 0x8591,
   GL_OPERAND2_RGB_EXT = 0x8592,
   GL_OPERAND0_ALPHA_EXT = 0x8598,
   GL_OPERAND1_ALPHA_EXT = 0x8599,
   GL_OPERAND2_ALPHA_EXT = 0x859A,
};
const GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
const GLbitfield GL_STENCIL_BUFFER_BIT = 0x00000400;
const GLboolean GL_FALSE = 0;
const GLboolean GL_TRUE = 1;
const GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

// The call pointers, under the entries' own names.
#define GL_ENTRY(result, name, parameters) extern result(*name) parameters;
#define GL_VERTEX_BUFFER_ENTRY GL_ENTRY
#define GL_EXTENSION_ENTRY(mask, result, name, parameters) GL_ENTRY(result, name, parameters)
#define GLU_ENTRY GL_ENTRY
#define GLX_ENTRY GL_ENTRY
#define GLX_EXTENSION_ENTRY GL_EXTENSION_ENTRY
#include "platform/glEntries.h"
#undef GL_ENTRY
#undef GL_VERTEX_BUFFER_ENTRY
#undef GL_EXTENSION_ENTRY
#undef GLU_ENTRY
#undef GLX_ENTRY
#undef GLX_EXTENSION_ENTRY

// The bound pointers: what the libraries returned (the stub when nothing).
namespace GLBound
{
#define GL_ENTRY(result, name, parameters) extern result(*name) parameters;
#define GL_VERTEX_BUFFER_ENTRY GL_ENTRY
#define GL_EXTENSION_ENTRY(mask, result, name, parameters) GL_ENTRY(result, name, parameters)
#define GLU_ENTRY GL_ENTRY
#define GLX_ENTRY GL_ENTRY
#include "platform/glEntries.h"
#undef GL_ENTRY
#undef GL_VERTEX_BUFFER_ENTRY
#undef GL_EXTENSION_ENTRY
#undef GLU_ENTRY
#undef GLX_ENTRY
}

/// What the current rendering context supports (all false before a device
/// is active), and the drawing metrics counters.
struct GLExtensionState
{
   bool ARBMultitexture;
   bool EXTBlendColor;
   bool EXTBlendMinMax;
   bool EXTPackedPixels;
   bool textureEnvAdd;
   bool EXTCompiledVertexArray;
   bool EXTTextureEnvCombine;
   bool NVVertexArrayRange;
   bool EXTFogCoord;
   bool edgeClamp;
   bool ARBTextureCompression;
   bool S3TC;
   bool FXT1;
   bool anisotropicFiltering;
   bool palettedTexture;
   bool vertexBuffer;   ///< no detection sets it
   bool swapInterval;   ///< GLX_EXT_swap_control or GLX_MESA_swap_control
   U32 triangleCount[4];
   U32 primitiveCount[4];
   U32 metricsCategory;
   F32 maxAnisotropy;
   S32 maxTextureUnits;
   bool rendererIsDirect3D;
};

extern GLExtensionState gGLState;

namespace GLBinding
{
   /// GL extension groups (the mask bits of glEntries.h).
   enum ExtensionGroup : U32
   {
      MultitextureGroup = 0x01,
      TextureCompressionGroup = 0x02,
      CompiledVertexArrayGroup = 0x04,
      FogCoordGroup = 0x08,
      PalettedTextureGroup = 0x10,
      VertexArrayRangeGroup = 0x20,
      BlendColorGroup = 0x40,
      BlendMinMaxGroup = 0x80,
   };
   /// GLX extension groups.
   enum GLXExtensionGroup : U32
   {
      SwapControlEXTGroup = 0x02,
      SwapControlMESAGroup = 0x04,
   };

   /// Loads both libraries (names as given, searched as dlopen does) and
   /// binds GL 1.1 with the vertex-buffer entries, GLU and GLX. False only
   /// when a library does not load; missing entries are reported and keep
   /// their stubs. With both libraries loaded already it returns true at once.
   bool load(const char *glLibrary, const char *gluLibrary);
   /// Frees both libraries and points every entry back at its stub.
   void unload();
   bool isLoaded();

   /// Reads the current context's extensions into gGLState, binds their
   /// entries and reports them on the console. Always true.
   bool initExtensions();
   /// The same from given strings (the context's renderer, GL and GLX
   /// extension strings); initExtensions reads them from the context.
   bool initExtensionsFrom(const char *renderer, const char *extensions, const char *glxExtensions);

   /// Whether the space-separated list holds the name as a whole word.
   bool hasExtension(const char *list, const char *name);

   /// Lookups of one entry by name: true when found (the vertex-buffer
   /// entries always count as found).
   bool bindGLFunction(const char *name, void **bound);
   bool bindGLUFunction(const char *name, void **bound);
   bool bindGLXFunction(const char *name, void **bound);
   bool bindExtensionFunction(const char *name, void **bound);
   bool bindGLXExtensionFunction(const char *name, void **pointer);
   bool isOptionalFunction(const char *name);

   /// Whole families, each trying every entry: the logical and of the results.
   bool bindAllGL();
   bool bindAllGLU();
   bool bindAllGLX();
   bool bindExtensions(U32 mask);
   bool bindGLXExtensions(U32 mask);

   /// Every pair back at its stub; every GLX extension pointer too.
   void resetToStubs();
   void resetGLXExtensionStubs();
}
