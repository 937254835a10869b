// Mesh drawing: the material state of a detail level (begin, per material,
// end), the vertex-array and vertex-buffer paths, the second passes and the
// detail-merge morph. Everything reads and writes gShapeRenderState.
#include "ts/tsMesh.h"

#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeRenderState.h"

#include <cmath>

namespace
{
   ShapeRenderState &state() { return gShapeRenderState; }

   // Scratch arrays of the morph and of decoded normals, reused by every mesh.
   Vector<Point3F> sMorphPositions;
   Vector<Point3F> sMorphNormals;
   Vector<Point2F> sMorphCoords;

   bool hasUnits() { return gGLState.ARBMultitexture; }

   // Selects the unit that later texture state calls act on. Without multitexturing nothing
   // happens, and those calls all land on the single unit.
   void activeUnit(S32 unit)
   {
      if (hasUnits())
         glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
   }

   // Selects whose coordinate array the client calls set. GL keeps this apart from the active
   // unit, so both must be switched when a unit needs state and coordinates. The callers here go
   // back to client unit 0 when done.
   void clientUnit(S32 unit)
   {
      if (hasUnits())
         glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
   }

   void env(GLenum name, GLint value) { glTexEnvi(GL_TEXTURE_ENV, name, value); }

   void envColor(F32 r, F32 g, F32 b, F32 a)
   {
      const GLfloat color[4] = {r, g, b, a};
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
   }

   // One combiner function: RGB or alpha, with up to three sources.
   struct Combine
   {
      GLenum function;
      // Sources are read in order up to the first zero, so a function with one or two arguments
      // leaves the rest at 0.
      GLenum source[3];
      GLenum operand[3];
   };

   // Puts the active unit into combine mode and sets its RGB half. The scale is written even when
   // it is 1, so a doubling left by an earlier setup does not linger.
   void combineRGB(const Combine &c, GLint scale = 1)
   {
      env(GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
      env(GL_COMBINE_RGB_EXT, GLint(c.function));
      const GLenum sources[3] = {GL_SOURCE0_RGB_EXT, GL_SOURCE1_RGB_EXT, GL_SOURCE2_RGB_EXT};
      const GLenum operands[3] = {GL_OPERAND0_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_OPERAND2_RGB_EXT};
      for (int i = 0; i < 3 && c.source[i]; i++)
      {
         env(sources[i], GLint(c.source[i]));
         env(operands[i], GLint(c.operand[i]));
      }
      env(GL_RGB_SCALE_EXT, scale);
   }

   // Sets only the alpha half. It does not select combine mode itself, so the unit must already be
   // in that mode, normally through a combineRGB call just before.
   void combineAlpha(const Combine &c)
   {
      env(GL_COMBINE_ALPHA_EXT, GLint(c.function));
      const GLenum sources[3] = {GL_SOURCE0_ALPHA_EXT, GL_SOURCE1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT};
      const GLenum operands[3] = {GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT};
      for (int i = 0; i < 3 && c.source[i]; i++)
      {
         env(sources[i], GLint(c.source[i]));
         env(operands[i], GLint(c.operand[i]));
      }
   }

   const Combine PreviousRGB = {GL_REPLACE, {GL_PREVIOUS_EXT, 0, 0}, {GL_SRC_COLOR, 0, 0}};
   const Combine PreviousAlpha = {GL_REPLACE, {GL_PREVIOUS_EXT, 0, 0}, {GL_SRC_ALPHA, 0, 0}};
   // Used with a scale of 2, which makes a texture value of 0.5 neutral: 0.5 times 2 leaves the
   // previous colour as it was, brighter texels lighten it and darker ones darken it.
   const Combine PreviousTimesTextureRGB = {GL_MODULATE, {GL_PREVIOUS_EXT, GL_TEXTURE, 0}, {GL_SRC_COLOR, GL_SRC_COLOR, 0}};
   const Combine PreviousTimesPrimaryRGB = {GL_MODULATE, {GL_PREVIOUS_EXT, GL_PRIMARY_COLOR_EXT, 0}, {GL_SRC_COLOR, GL_SRC_COLOR, 0}};
   const Combine PreviousTimesPrimaryAlpha = {GL_MODULATE, {GL_PREVIOUS_EXT, GL_PRIMARY_COLOR_EXT, 0}, {GL_SRC_ALPHA, GL_SRC_ALPHA, 0}};

   // The colour goes to both the current colour and the material, since GL takes the first when
   // lighting is off and the second when it is on.
   void setColor(F32 r, F32 g, F32 b, F32 a)
   {
      const GLfloat color[4] = {r, g, b, a};
      glColor4fv(color);
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
   }

   // Sends the alpha last computed by updateAlpha, so that must run first whenever fade, fog or
   // environment terms have changed.
   void setAlphaColor() { setColor(1, 1, 1, state().combinedAlpha); }

   void sphereMapGeneration(bool on)
   {
      if (on)
      {
         glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
         glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
         glEnable(GL_TEXTURE_GEN_S);
         glEnable(GL_TEXTURE_GEN_T);
      }
      else
      {
         glDisable(GL_TEXTURE_GEN_S);
         glDisable(GL_TEXTURE_GEN_T);
      }
   }

   // Acts on the texture matrix of the active unit, so the caller selects the unit first. The
   // matrix mode is left at modelview, which the rest of the drawing code expects.
   void textureScaleMatrix(F32 scale)
   {
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      if (scale != 1.0f)
         glScalef(scale, scale, scale);
      glMatrixMode(GL_MODELVIEW);
   }

   // A unit set up by beginMaterials back to its resting state.
   void resetUnit(S32 unit)
   {
      // The unit stays active on return; endMaterials uses that to reset the detail unit's texture
      // matrix straight afterwards.
      activeUnit(unit);
      env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
      if (gGLState.EXTTextureEnvCombine)
         env(GL_RGB_SCALE_EXT, 1);
      glDisable(GL_TEXTURE_2D);
      sphereMapGeneration(false);
   }

   void disableCoordArray(S32 unit)
   {
      clientUnit(unit);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      clientUnit(0);
   }

   bool isTranslucent(U32 flags) { return (flags & TSMaterialList::Translucent) != 0; }

   // Gives texture name 0 for a missing list or an index past its end, so the caller binds GL's
   // default texture and nothing is read out of range.
   U32 materialTexture(TSMaterialList *materials, U32 index)
   {
      if (!materials || index >= materials->size())
         return 0;
      return ShapeRenderState::glNameOf(materials->getMaterial(index));
   }

   void bindMap(TSMaterialList *materials, S32 map)
   {
      glBindTexture(GL_TEXTURE_2D, map < 0 ? 0 : materialTexture(materials, U32(map)));
   }

   // Bits 30 and 31 hold the primitive type that drawPrimitive reads, so a strip and a fan of the
   // same material compare equal and cause no material switch.
   const U32 MaterialWordMask = 0x1FFFFFFF;   // the word without bits 29-31
}

// ---- Arrays of a frame ------------------------------------------------------

void TSMesh::lockArrays(S32 count)
{
   // The vertex pointers must be set before this call and left alone until unlockArrays, because
   // the driver may work from transformed copies of the locked vertices.
   if (gGLState.EXTCompiledVertexArray)
      glLockArraysEXT(0, count);
}

void TSMesh::unlockArrays()
{
   if (gGLState.EXTCompiledVertexArray)
      glUnlockArraysEXT();
}

// GL_TRIANGLES is 4, so a type value of 1 in the top two bits gives 5, GL_TRIANGLE_STRIP, and 2
// gives 6, GL_TRIANGLE_FAN. start counts indices, not bytes.
void TSMesh::drawPrimitive(const TSDrawPrimitive &primitive, const U16 *indices)
{
   // The type bits name the mode: triangles, strip or fan after GL_TRIANGLES.
   glDrawElements(GL_TRIANGLES + ((primitive.matIndex & TSDrawPrimitive::TypeMask) >> 30), primitive.elementCount,
                  GL_UNSIGNED_SHORT, indices + primitive.start);
}

// Points GL at one frame's arrays according to the modes in the render state. The detail map
// reuses the base coordinates, its scale coming from the texture matrix, while the second map has
// its own set. beginMaterials enables the coordinate arrays of these same units.
void TSMesh::bindArrays(const Point3F *positions, const Point3F *normals, const Point2F *coords,
                        const Point2F *secondCoords)
{
   ShapeRenderState &rs = state();
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   clientUnit(rs.baseUnit);
   glTexCoordPointer(2, GL_FLOAT, 0, coords);
   clientUnit(0);
   if (rs.detailMapMode == ShapeRenderState::DetailMapOwnUnit ||
       rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
   {
      clientUnit(rs.detailMapUnit);
      glTexCoordPointer(2, GL_FLOAT, 0, coords);
      clientUnit(0);
   }
   if (rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit)
   {
      clientUnit(rs.secondMapUnit);
      glTexCoordPointer(2, GL_FLOAT, 0, secondCoords);
      clientUnit(0);
   }
}

void TSMesh::drawPrimitives(S32 first, S32 end, TSMaterialList *materials, bool writeDepth) const
{
   ShapeRenderState &rs = state();
   for (S32 i = first; i < end; i++)
   {
      const TSDrawPrimitive &primitive = primitives[i];
      // The exclusive or leaves a bit wherever the two words differ, so setMaterial runs only when
      // the material really changes. Its work is costly, and primitives sorted by material avoid
      // most of it.
      if ((primitive.matIndex ^ rs.currentMaterialIndex) & MaterialWordMask)
      {
         setMaterial(primitive.matIndex, materials);
         // setMaterial turns depth writes off for translucent materials; a caller that wants depth
         // regardless gets them back here.
         if (writeDepth)
            glDepthMask(1);
      }
      drawPrimitive(primitive, indices);
   }
}

// The arrays grow but do not shrink here, so they settle at the size of the largest mesh. Growing
// may move them, so addresses have to be fetched after this call.
void TSMesh::growMergeScratch(S32 vertexCount)
{
   if (vertexCount > S32(sMorphPositions.size()))
   {
      sMorphPositions.resize(U32(vertexCount));
      sMorphNormals.resize(U32(vertexCount));
      sMorphCoords.resize(U32(vertexCount));
   }
}

void TSMesh::freeMergeScratch()
{
   // With the sizes back at zero, the next growMergeScratch allocates again, so this may be called
   // between meshes but not while a prepared frame is in use.
   sMorphPositions.clear();
   sMorphPositions.compact();
   sMorphNormals.clear();
   sMorphNormals.compact();
   sMorphCoords.clear();
   sMorphCoords.compact();
}

// Finds the positions, normals and coordinates of a frame, decoded and morphed where needed, and
// leaves the outputs unset when it returns false. The pointers lead either into the shape's arrays
// or into the shared scratch arrays; in the second case they hold only until the next mesh is
// prepared.
bool TSMesh::prepareFrameArrays(S32 frame, S32 materialFrame, const Point3F **positions, const Point3F **normals,
                                const Point2F **coords)
{
   if (vertsPerFrame < 1 || frame < 0 || materialFrame < 0 || !verts || !norms)
      return false;
   // The products are formed in 64 bits so that large frame numbers cannot wrap past the range
   // checks. Frame 2 of a mesh with 100 vertices per frame needs vertices 200 to 299, so the
   // counts must reach 300.
   const S64 firstVertex = S64(frame) * vertsPerFrame;
   const S64 firstCoord = S64(materialFrame) * vertsPerFrame;
   const Point2F *setOne = nullptr;
   U32 setOneCount = 0;
   getTexCoordSet(1, &setOne, &setOneCount);
   if (firstVertex + vertsPerFrame > vertCount || firstVertex + vertsPerFrame > normCount || !setOne ||
       firstCoord + vertsPerFrame > S64(setOneCount))
      return false;
   const Point3F *p = verts + firstVertex;
   const Point3F *n = norms + firstVertex;
   const Point2F *t = setOne + firstCoord;

   const bool decode = (meshType & UseEncodedNormals) && encodedNorms && firstVertex + vertsPerFrame <= encodedNormCount;
   const F32 factor = gShapeRenderState.mergeFactor;
   // A merge factor of 1 means full detail, so nothing is blended and the shape's own arrays can
   // be used directly.
   const bool morph = mergeIndexCount > 0 && mergeIndexCount <= vertsPerFrame && factor < 1.0f;
   if (decode || morph)
   {
      // Morphed and decoded arrays are copies: the shape's arrays are shared
      // by every instance and stay as read.
      growMergeScratch(vertsPerFrame);
      Point3F *mp = sMorphPositions.address();
      Point3F *mn = sMorphNormals.address();
      Point2F *mt = sMorphCoords.address();
      for (S32 i = 0; i < vertsPerFrame; i++)
      {
         mp[i] = p[i];
         mn[i] = decode ? decodeNormal(encodedNorms[firstVertex + i]) : n[i];
         mt[i] = t[i];
      }
      if (morph)
      {
         // The merging vertices are the last ones of the frame: with 100 vertices and 20 merge
         // indices they are 80 to 99. Merge targets are numbered within the frame as well.
         // fillVertexBufferMerged relies on the same layout.
         const S32 first = vertsPerFrame - mergeIndexCount;
         // Blend from the last vertex down so that a merge target inside the
         // range is read before it is blended itself.
         const Point3F *ownP = p;
         const Point2F *ownT = t;
         for (S32 i = mergeIndexCount - 1; i >= 0; i--)
         {
            const S32 v = first + i;
            const S32 w = mergeIndices[i];
            const Point3F wn = decode ? decodeNormal(encodedNorms[firstVertex + w]) : n[w];
            const F32 other = 1.0f - factor;
            // At factor 0.25 the vertex is a quarter its own position and three quarters its
            // target's; at 0 it sits on the target. Both operands come from the source arrays, so
            // no blended value feeds into another.
            mp[v] = ownP[v].times(factor).plus(ownP[w].times(other));
            // The blend of two unit normals is shorter than one unit. render and
            // renderFromVertexBuffer enable GL_NORMALIZE while drawing, which restores the length
            // for lighting.
            mn[v] = mn[v].times(factor).plus(wn.times(other));
            mt[v] = Point2F(ownT[v].x * factor + ownT[w].x * other, ownT[v].y * factor + ownT[w].y * other);
         }
      }
      p = mp;
      n = mn;
      t = mt;
   }
   *positions = p;
   *normals = n;
   *coords = t;
   return true;
}

// Coordinates for the second map: the second set if it covers this material frame, otherwise the
// first set. After a successful prepareFrameArrays for the same material frame the first set is
// known to cover it, so the result is not null.
const Point2F *TSMesh::secondSetCoords(S32 materialFrame) const
{
   const Point2F *coords = nullptr;
   U32 count = 0;
   if (!getTexCoordSet(2, &coords, &count) || S64(materialFrame + 1) * vertsPerFrame > S64(count))
   {
      getTexCoordSet(1, &coords, &count);
      if (!coords || S64(materialFrame + 1) * vertsPerFrame > S64(count))
         return nullptr;
   }
   return coords + S64(materialFrame) * vertsPerFrame;
}

// Replaces the rotation part of the modelview matrix so that the mesh faces the viewer, keeping
// its translation. The matrix is overwritten, so the caller pushes it beforehand and pops it after
// drawing.
void TSMesh::applyBillboard() const
{
   if (!(meshType & Billboard))
      return;
   // GL's column-major modelview: columns 0 to 2 are the images of the
   // mesh's x, y and z axes in view space.
   GLfloat m[16];
   glGetFloatv(GL_MODELVIEW_MATRIX, m);
   // With these axes the mesh lines up with the view axes, which is the full billboard. The z-axis
   // kind replaces all three below.
   Point3F x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
   if (meshType & BillboardZAxis)
   {
      // The mesh's z axis keeps its direction in view space; x and y turn
      // to face the viewer around it.
      z = Point3F(m[8], m[9], m[10]);
      // The x axis is taken level in view space and at right angles to z. When z points almost
      // straight up or down that vector shrinks toward zero, so the other branch starts from y
      // instead. For z = (0, 1, 0) it gives y = (0, 0, -1) and x = (1, 0, 0).
      if (std::fabs(z.y) < 0.99f)
      {
         x = Point3F(z.z, 0.0f, -z.x);
         x.normalizeIfNonZero();
         y = mathCross(z, x);
      }
      else
      {
         y = Point3F(0.0f, z.z, -z.y);
         y.normalizeIfNonZero();
         x = mathCross(y, z);
      }
   }
   const Point3F columns[3] = {x, y, z};
   for (int c = 0; c < 3; c++)
   {
      m[c * 4 + 0] = columns[c].x;
      m[c * 4 + 1] = columns[c].y;
      m[c * 4 + 2] = columns[c].z;
   }
   glLoadMatrixf(m);
   // The new axes have no scale in them, so the object's scale was lost with the old rotation and
   // is applied again.
   if (const Point3F *scale = gShapeRenderState.objectScale)
      glScalef(scale->x, scale->y, scale->z);
}

// ---- Material state ---------------------------------------------------------

void TSMesh::beginMaterials()
{
   // Sets up the units for a whole detail level from the modes and unit numbers in the render
   // state, which must be chosen beforehand and stay the same until endMaterials, because that
   // call uses them to decide what to undo. setMaterial then changes only what differs per
   // material.
   ShapeRenderState &rs = state();
   rs.fading = false;
   rs.textureMatrixPushed = false;
   rs.fade = rs.envTerm = rs.fogTerm = rs.combinedAlpha = 1.0f;
   rs.instanceAlpha = rs.alphaAlwaysValue;

   if (rs.detailMapMode == ShapeRenderState::DetailMapOwnUnit)
   {
      clientUnit(rs.detailMapUnit);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      clientUnit(0);
      activeUnit(rs.detailMapUnit);
      glEnable(GL_TEXTURE_2D);
      // The result is doubled, so a detail texel of 0.5 leaves the base colour alone.
      combineRGB(PreviousTimesTextureRGB, 2);
      combineAlpha(PreviousAlpha);
   }
   else if (rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
   {
      clientUnit(rs.detailMapUnit);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      clientUnit(0);
      // The detail texture pulled toward grey as its alpha falls.
      const F32 g = (1.0f - rs.detailMapAlpha) * 0.5f;
      activeUnit(rs.detailMapUnit);
      glEnable(GL_TEXTURE_2D);
      envColor(g, g, g, 1.0f - g);
      combineRGB({GL_INTERPOLATE_EXT, {GL_CONSTANT_EXT, GL_CONSTANT_EXT, GL_TEXTURE}, {GL_SRC_ALPHA, GL_SRC_COLOR, GL_SRC_COLOR}});
      combineAlpha({GL_REPLACE, {GL_CONSTANT_EXT, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
      activeUnit(rs.detailMapUnit + 1);
      combineRGB(PreviousTimesTextureRGB, 2);
      combineAlpha({GL_REPLACE, {GL_TEXTURE, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
      // The vertex colour comes in last, after detail and base are multiplied. GL skips a unit
      // whose texturing is off, so it is enabled here although the combiner reads no texture.
      activeUnit(rs.detailMapUnit + 2);
      glEnable(GL_TEXTURE_2D);
      combineRGB(PreviousTimesPrimaryRGB);
      combineAlpha(PreviousTimesPrimaryAlpha);
   }

   if (rs.envMapMode == ShapeRenderState::EnvMapOneUnit)
   {
      activeUnit(rs.envMapUnit);
      glEnable(GL_TEXTURE_2D);
      sphereMapGeneration(true);
      // The alpha arriving from the earlier units is the reflection weight: at 0.25 the result is
      // a quarter sphere map and three quarters surface colour. The RGB and alpha halves are
      // separate, so the weight itself passes on unchanged.
      combineRGB({GL_INTERPOLATE_EXT, {GL_TEXTURE, GL_PREVIOUS_EXT, GL_PREVIOUS_EXT}, {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA}});
      combineAlpha(PreviousAlpha);
      glBindTexture(GL_TEXTURE_2D, rs.envMapTexture);
   }
   else if (rs.envMapMode == ShapeRenderState::EnvMapThreeUnits)
   {
      activeUnit(rs.envMapUnit);
      glEnable(GL_TEXTURE_2D);
      combineRGB(PreviousRGB);
      combineAlpha(PreviousTimesPrimaryAlpha);
      activeUnit(rs.envMapUnit + 1);
      glEnable(GL_TEXTURE_2D);
      sphereMapGeneration(true);
      combineRGB({GL_INTERPOLATE_EXT, {GL_TEXTURE, GL_PREVIOUS_EXT, GL_PREVIOUS_EXT}, {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA}});
      combineAlpha(PreviousAlpha);
      glBindTexture(GL_TEXTURE_2D, rs.envMapTexture);
      activeUnit(rs.envMapUnit);
      envColor(1, 1, 1, 1);
      // This replaces the alpha function set for the unit above. With the constant alpha at 1 the
      // result is previous + texture * (1 - previous): 0.25 and 0.5 give 0.625. The texture is the
      // reflectance map that setMaterial binds here, and the next unit uses the result as its
      // weight.
      combineAlpha({GL_INTERPOLATE_EXT, {GL_CONSTANT_EXT, GL_TEXTURE, GL_PREVIOUS_EXT}, {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA}});
   }
   if (rs.envMapMode == ShapeRenderState::EnvMapOneUnit || rs.envMapMode == ShapeRenderState::EnvMapThreeUnits)
      rs.envTerm = rs.envMapAlpha;

   if (rs.fogMode == ShapeRenderState::FogColorUnit)
   {
      activeUnit(rs.fogUnit);
      glEnable(GL_TEXTURE_2D);
      envColor(rs.fogColor.red, rs.fogColor.green, rs.fogColor.blue, rs.fogColor.alpha);
      // The fog weight comes from the fog map's alpha or, without it, from the fog colour's alpha.
      // A constant alpha of 0.3 mixes 30 percent of the fog map's colour with 70 percent of the
      // shaded colour.
      const GLenum by = rs.useFogTexture ? GL_TEXTURE : GL_CONSTANT_EXT;
      combineRGB({GL_INTERPOLATE_EXT, {GL_TEXTURE, GL_PREVIOUS_EXT, by}, {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA}});
      combineAlpha(PreviousAlpha);
      glBindTexture(GL_TEXTURE_2D, rs.fogMapTexture);
   }
   else if (rs.fogMode == ShapeRenderState::FogTextureUnit)
   {
      activeUnit(rs.fogUnit);
      glEnable(GL_TEXTURE_2D);
      // Decal mode mixes the fog texture over the surface by the texture's own alpha. Its
      // coordinates are generated from object-space positions through the two planes, so the mesh
      // needs no fog coordinates.
      env(GL_TEXTURE_ENV_MODE, GL_DECAL);
      glBindTexture(GL_TEXTURE_2D, rs.fogTexture);
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      glTexGenfv(GL_S, GL_OBJECT_PLANE, rs.fogPlaneS);
      glTexGenfv(GL_T, GL_OBJECT_PLANE, rs.fogPlaneT);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
   }

   if (rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit)
   {
      clientUnit(rs.secondMapUnit);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      clientUnit(0);
      activeUnit(rs.secondMapUnit);
      glEnable(GL_TEXTURE_2D);
      combineRGB(PreviousTimesTextureRGB);
      combineAlpha(PreviousAlpha);
   }

   // The base unit takes its coordinates from its own client unit (the
   // second unit under detail mode 6).
   activeUnit(rs.baseUnit);
   clientUnit(rs.baseUnit);
   // setMaterial touches only the state whose flags differ from these, so they must describe what
   // GL is set to below: ordinary alpha blend function, blending off and depth writes on.
   rs.currentMaterialFlags = TSMaterialList::SWrap | TSMaterialList::TWrap;
   // Marks that no material is set, which goes with texturing being switched off at the end of
   // this method. setMaterial turns it on again when it leaves this state.
   rs.currentMaterialIndex = ShapeRenderState::NoMaterialIndex;
   glEnable(GL_CULL_FACE);
   // Front faces wind clockwise in these meshes. endMaterials goes back to counter-clockwise, GL's
   // default.
   glFrontFace(GL_CW);
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_NORMAL_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   clientUnit(0);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   LightManager::setCombineModulate2x();
   glDisable(GL_BLEND);
   glDepthMask(1);
   // Kept for the whole detail level: setMaterial switches lighting off for self-illuminating
   // materials and needs to know whether the others should have it, and the map passes restore
   // from it too.
   rs.lightingWasEnabled = glIsEnabled(GL_LIGHTING) != 0;
   rs.updateAlpha();
   setAlphaColor();
   glDisable(GL_TEXTURE_2D);
}

void TSMesh::endMaterials()
{
   ShapeRenderState &rs = state();
   if (rs.detailMapMode == ShapeRenderState::DetailMapOwnUnit ||
       rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
   {
      // resetUnit leaves the detail unit active, so the identity matrix below goes to the unit
      // whose scale setMaterial changed. The order of these two steps matters.
      resetUnit(rs.detailMapUnit);
      if (rs.textureScale != 1.0f)
      {
         textureScaleMatrix(1.0f);
         rs.textureScale = 1.0f;
      }
      disableCoordArray(rs.detailMapUnit);
      if (rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
      {
         resetUnit(rs.detailMapUnit + 1);
         resetUnit(rs.detailMapUnit + 2);
      }
   }
   if (rs.envMapMode == ShapeRenderState::EnvMapOneUnit)
      resetUnit(rs.envMapUnit);
   else if (rs.envMapMode == ShapeRenderState::EnvMapThreeUnits)
   {
      resetUnit(rs.envMapUnit);
      resetUnit(rs.envMapUnit + 1);
      resetUnit(rs.envMapUnit + 2);
   }
   if (rs.fogMode == ShapeRenderState::FogColorUnit || rs.fogMode == ShapeRenderState::FogTextureUnit)
      resetUnit(rs.fogUnit);
   if (rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit)
   {
      resetUnit(rs.secondMapUnit);
      disableCoordArray(rs.secondMapUnit);
   }

   activeUnit(rs.baseUnit);
   LightManager::resetCombine();
   glDisable(GL_TEXTURE_2D);
   // Unit 0 has its coordinate array disabled further down, so only a base unit elsewhere needs
   // this.
   if (rs.baseUnit != 0)
      disableCoordArray(rs.baseUnit);
   activeUnit(0);
   clientUnit(0);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glDisable(GL_CULL_FACE);
   glFrontFace(GL_CCW);
   glDepthMask(1);
   // Enabling is enough. Lighting that was off at the start is not turned on by setMaterial, while
   // lighting that was on may have been switched off by the last material.
   if (rs.lightingWasEnabled)
      glEnable(GL_LIGHTING);
   if (rs.textureMatrixPushed)
   {
      glMatrixMode(GL_TEXTURE);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      rs.textureMatrixPushed = false;
   }
}

// Moves GL from the current material to the given one. Flag-driven state is changed by difference,
// while textures, maps and colour are set on each call. It needs the state left by beginMaterials
// and keeps the base unit active on return, where the next call expects it.
void TSMesh::setMaterial(U32 materialIndex, TSMaterialList *materials)
{
   ShapeRenderState &rs = state();
   // A primitive without a material is drawn untextured and opaque. The Translucent flag is
   // removed from the remembered flags because blending and depth writes have just been set to the
   // opaque case; otherwise the next comparison would start from a wrong state.
   if (materialIndex & ShapeRenderState::NoMaterialIndex)
   {
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_BLEND);
      glDepthMask(1);
      rs.currentMaterialFlags &= ~U32(TSMaterialList::Translucent);
      rs.currentMaterialIndex = materialIndex;
      return;
   }
   if (rs.currentMaterialIndex & ShapeRenderState::NoMaterialIndex)
      glEnable(GL_TEXTURE_2D);

   const U32 index = materialIndex & TSDrawPrimitive::MaterialMask;
   if (!materials || index >= materials->size())
      return;   // the reader refuses such words; nothing to draw with
   U32 flags = materials->getFlags(index);
   // A fading or see-through instance must blend even where its materials are opaque. Setting the
   // flag here sends it through the same blend and depth path as a truly translucent material.
   if (rs.fading || rs.alphaAlways)
      flags |= TSMaterialList::Translucent;
   U32 changed = flags ^ rs.currentMaterialFlags;
   // Only the one-unit environment map is switched on and off by this flag, so in the other modes
   // a difference in it alone causes no state change.
   if (rs.envMapMode != ShapeRenderState::EnvMapOneUnit)
      changed &= ~U32(TSMaterialList::NeverEnvMap);
   rs.currentMaterialFlags = flags;
   rs.currentMaterialIndex = materialIndex;
   const bool translucent = isTranslucent(flags);
   // The override texture replaces opaque materials only. Translucent ones keep their own texture,
   // and further down they get an identity texture matrix.
   const bool useOverride = rs.overrideTextureOn && !translucent;
   const U32 texture = useOverride ? ShapeRenderState::glNameOf(rs.overrideTexture) : materialTexture(materials, index);

   if (changed)
   {
      if ((changed & TSMaterialList::NeverEnvMap) && !rs.overrideTextureOn)
      {
         activeUnit(rs.envMapUnit);
         if (flags & TSMaterialList::NeverEnvMap)
            glDisable(GL_TEXTURE_2D);
         else
            glEnable(GL_TEXTURE_2D);
         activeUnit(rs.baseUnit);
      }
      const bool unitFog = rs.fogMode == ShapeRenderState::FogColorUnit || rs.fogMode == ShapeRenderState::FogTextureUnit;
      const bool passFog = rs.fogMode == ShapeRenderState::FogPass || rs.fogMode == ShapeRenderState::FogPassTexture;
      const bool additiveOrSubtractive = (flags & (TSMaterialList::Additive | TSMaterialList::Subtractive)) != 0;
      if (translucent)
      {
         if (unitFog && additiveOrSubtractive)
         {
            activeUnit(rs.fogUnit);
            glDisable(GL_TEXTURE_2D);
            // An additive or subtractive surface mixed with fog would add or remove the fog's
            // colour as well. The fog unit is turned off instead and the surface fades by the
            // fog's share: a fog alpha of 0.3 leaves a term of 0.7.
            rs.fogTerm = 1.0f - rs.fogColor.alpha;
         }
         else if (passFog)
            rs.fogTerm = 1.0f - rs.fogColor.alpha;
         glEnable(GL_BLEND);
         // Translucent surfaces do not write depth, so they do not hide what is drawn behind them
         // later.
         glDepthMask(0);
      }
      else
      {
         if (unitFog && additiveOrSubtractive)
         {
            activeUnit(rs.fogUnit);
            glEnable(GL_TEXTURE_2D);
            rs.fogTerm = 1.0f;
         }
         else if (passFog)
            rs.fogTerm = 1.0f;
         glDisable(GL_BLEND);
         glDepthMask(1);
      }
      activeUnit(0);
      if (changed & (TSMaterialList::Additive | TSMaterialList::Subtractive))
      {
         if (flags & TSMaterialList::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
         else if (flags & TSMaterialList::Subtractive)
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
         else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      if (changed & TSMaterialList::SelfIlluminating)
      {
         const bool selfLit = (flags & TSMaterialList::SelfIlluminating) != 0;
         if (rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
         {
            // The primary-colour modulation sits two units after the detail
            // unit (beginMaterials); a self-illuminating material skips it.
            activeUnit(rs.detailMapUnit + 2);
            if (selfLit)
               env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
            else
            {
               combineRGB(PreviousTimesPrimaryRGB);
               combineAlpha(PreviousTimesPrimaryAlpha);
            }
            activeUnit(0);
         }
         // Lighting returns for ordinary materials only if it was on when the detail level began.
         if (selfLit || !rs.lightingWasEnabled)
            glDisable(GL_LIGHTING);
         else
            glEnable(GL_LIGHTING);
      }
   }

   // The texture binds once the unit switches above are done.
   activeUnit(rs.baseUnit);
   glBindTexture(GL_TEXTURE_2D, texture);
   // Wrapping belongs to the texture object and not to the unit, so it is set on each bind, in
   // case another material uses the same texture with other wrap flags.
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & TSMaterialList::SWrap) ? GL_REPEAT : GL_CLAMP);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & TSMaterialList::TWrap) ? GL_REPEAT : GL_CLAMP);

   if (rs.envMapMode == ShapeRenderState::EnvMapThreeUnits)
   {
      // In this mode the surface texture is needed a second time, two units further on, after the
      // reflection has been mixed in. The first environment unit takes the reflectance map, whose
      // alpha feeds the weight set up in beginMaterials.
      activeUnit(rs.envMapUnit + 2);
      glBindTexture(GL_TEXTURE_2D, texture);
      activeUnit(rs.envMapUnit);
      bindMap(materials, materials->getReflectanceMap(index));
      activeUnit(rs.baseUnit);
   }

   if (rs.detailMapMode == ShapeRenderState::DetailMapOwnUnit ||
       rs.detailMapMode == ShapeRenderState::DetailMapBeforeBase)
   {
      activeUnit(rs.detailMapUnit);
      const S32 detail = materials->getDetailMap(index);
      if (detail >= 0)
      {
         glEnable(GL_TEXTURE_2D);
         bindMap(materials, detail);
         const F32 scale = materials->getDetailScale(index);
         // Reloading the matrix is skipped for differences up to 0.001. textureScale mirrors what
         // the detail unit's matrix holds, and endMaterials uses it to decide whether a reset is
         // needed.
         if (std::fabs(scale - rs.textureScale) > 0.001f)
         {
            textureScaleMatrix(scale);
            rs.textureScale = scale;
         }
      }
      else
         glDisable(GL_TEXTURE_2D);
      activeUnit(rs.baseUnit);
   }

   if (rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit)
   {
      activeUnit(rs.secondMapUnit);
      const S32 second = materials->getSecondMap(index);
      if (second >= 0)
      {
         glEnable(GL_TEXTURE_2D);
         bindMap(materials, second);
      }
      else
         glDisable(GL_TEXTURE_2D);
      activeUnit(rs.baseUnit);
   }

   // Keeps the pushed identity matrix in step with the material: it is there exactly while the
   // override is on and the material is translucent. The flag prevents a second push or an
   // unmatched pop when neighbouring materials are alike.
   if (rs.textureMatrixPushed && (!rs.overrideTextureOn || !translucent))
   {
      glMatrixMode(GL_TEXTURE);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      rs.textureMatrixPushed = false;
   }
   else if (!rs.textureMatrixPushed && rs.overrideTextureOn && translucent)
   {
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      rs.textureMatrixPushed = true;
   }

   // The reflection share of the alpha: an amount of 0.5 with an environment alpha of 0.8 gives
   // 0.4. Materials that take no environment map use 1, which leaves a product unchanged.
   rs.envTerm = (flags & TSMaterialList::NeverEnvMap) ? 1.0f : materials->getReflectionAmount(index) * rs.envMapAlpha;
   if (rs.updateAlpha())
      setAlphaColor();

   if (rs.globalAlpha < 1.0f && gGLState.EXTTextureEnvCombine)
   {
      if (rs.envMapMode == ShapeRenderState::EnvMapOneUnit)
      {
         activeUnit(rs.envMapUnit);
         glDisable(GL_TEXTURE_2D);
         activeUnit(rs.baseUnit);
      }
      // An instance under global alpha is blended whatever its material, so this comes after the
      // flag-driven state above and overrides it. The base unit's alpha is then the constant
      // globalAlpha, and texture alpha no longer contributes.
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, translucent ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      GLfloat fog[4] = {0, 0, 0, 0};
      glGetFloatv(GL_FOG_COLOR, fog);
      envColor(fog[0], fog[1], fog[2], rs.globalAlpha);
      combineAlpha({GL_REPLACE, {GL_CONSTANT_EXT, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
   }

   // Unlit colours are halved for the 2x combine; without combining there
   // is no doubling, so they stay whole.
   const F32 unlit = gGLState.EXTTextureEnvCombine ? 0.5f : 1.0f;
   if (flags & TSMaterialList::SelfIlluminating)
   {
      // Sent after setAlphaColor, so this value stands. At 0.5 the doubling combine brings the
      // texture back to its full colour.
      ColorF color(unlit, unlit, unlit, rs.combinedAlpha);
      if (LightManager::smObjectLighting.handlesSelfIllumination)
      {
         glDisable(GL_LIGHTING);
         // The lighting manager may return its own alpha, so the combined fade, fog and reflection
         // alpha is put back afterwards.
         color = ShapeRenderState::lightingColor(color);
         color.alpha = rs.combinedAlpha;
      }
      setColor(color.red, color.green, color.blue, color.alpha);
   }
   else if (!rs.lightingWasEnabled)
      setColor(unlit, unlit, unlit, rs.combinedAlpha);
}

// Sets the fade of what is drawn next. The new alpha goes out at once if it changed, while
// blending follows at the next setMaterial, which treats materials as translucent as long as
// fading is set.
void TSMesh::setFade(F32 fade)
{
   ShapeRenderState &rs = state();
   rs.fade = fade;
   if (rs.updateAlpha())
      setAlphaColor();
   rs.fading = true;
}

void TSMesh::clearFade()
{
   setFade(1.0f);
   // setFade marks the state as fading even for a fade of 1, so the flag has to be cleared after
   // that call and not before.
   state().fading = false;
}

// ---- Vertex arrays ----------------------------------------------------------

void TSMesh::render(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   // A frame outside the stored arrays draws nothing. The check stands before the matrix push and
   // the GL state changes, so the early return has nothing to undo.
   if (!prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   ShapeRenderState &rs = state();
   const bool billboard = (meshType & Billboard) != 0;
   if (billboard)
   {
      // applyBillboard overwrites the modelview matrix; this push and the pop at the end confine
      // the change to this mesh.
      glPushMatrix();
      applyBillboard();
   }
   glEnable(GL_NORMALIZE);
   const bool secondUnit = rs.secondMapMode == ShapeRenderState::SecondMapOwnUnit;
   bindArrays(positions, normals, coords, secondUnit ? secondSetCoords(materialFrame) : nullptr);
   // Locking comes after all pointers are set and covers one frame's vertices. The material
   // changes inside drawPrimitives leave the pointers alone, so the lock may span them.
   lockArrays(vertsPerFrame);
   drawPrimitives(0, primitiveCount, materials, false);
   unlockArrays();
   glDisable(GL_NORMALIZE);
   if (billboard)
      glPopMatrix();
}

// Draws the bare geometry of all primitives, those without a material included, under whatever
// colour and blending the caller has set. It takes the same frame, morph and billboard steps as
// render so that the surface falls on the same depth values.
void TSMesh::renderFog(S32 frame, TSMaterialList *)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!prepareFrameArrays(frame, 0, &positions, &normals, &coords))
      return;
   const bool billboard = (meshType & Billboard) != 0;
   if (billboard)
   {
      glPushMatrix();
      applyBillboard();
   }
   glVertexPointer(3, GL_FLOAT, 0, positions);
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount; i++)
      drawPrimitive(primitives[i], indices);
   unlockArrays();
   if (billboard)
      glPopMatrix();
}

// Draws only the geometry of primitives that are neither translucent nor additive, without
// touching material state. Primitives with no material or with an index outside the list are left
// out, unlike in renderFog.
void TSMesh::renderOpaque(S32 frame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!prepareFrameArrays(frame, 0, &positions, &normals, &coords))
      return;
   const bool billboard = (meshType & Billboard) != 0;
   if (billboard)
   {
      glPushMatrix();
      applyBillboard();
   }
   glVertexPointer(3, GL_FLOAT, 0, positions);
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const TSDrawPrimitive &primitive = primitives[i];
      if (primitive.matIndex & TSDrawPrimitive::NoMaterial)
         continue;
      const U32 index = primitive.matIndex & TSDrawPrimitive::MaterialMask;
      if (!materials || index >= materials->size() ||
          (materials->getFlags(index) & (TSMaterialList::Translucent | TSMaterialList::Additive)))
         continue;
      drawPrimitive(primitive, indices);
   }
   unlockArrays();
   if (billboard)
      glPopMatrix();
}

// ---- Second passes ----------------------------------------------------------

void TSMesh::beginEnvironmentPass()
{
   // Lays the environment over surfaces already drawn: unit 0 carries the reflectance map, unit 1
   // the sphere map, and blending mixes the result in by alpha. renderEnvironmentPass sets the map
   // and alpha per primitive, and endEnvironmentPass undoes this setup.
   ShapeRenderState &rs = state();
   activeUnit(0);
   glEnable(GL_TEXTURE_2D);
   glEnable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glDepthMask(1);
   glFrontFace(GL_CW);
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_NORMAL_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   activeUnit(1);
   glEnable(GL_TEXTURE_2D);
   sphereMapGeneration(true);
   glBindTexture(GL_TEXTURE_2D, rs.envMapTexture);
   // Replace discards the colour from unit 0. If the environment texture has no alpha channel, the
   // alpha from unit 0 goes through as the blend weight.
   env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
   activeUnit(0);
   // The surface pass may have left its own fade and fog terms behind. They are neutral here, so
   // the alpha starts from the instance and the environment term alone.
   rs.fade = rs.fogTerm = 1.0f;
   rs.envTerm = rs.envMapAlpha;
   rs.instanceAlpha = rs.alphaAlwaysValue;
   rs.updateAlpha();
   setAlphaColor();
}

void TSMesh::endEnvironmentPass()
{
   // Unit 1 is reset first so that the method ends with unit 0 active, as other drawing code
   // expects.
   activeUnit(1);
   glDisable(GL_TEXTURE_2D);
   sphereMapGeneration(false);
   env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
   activeUnit(0);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_CULL_FACE);
   glFrontFace(GL_CCW);
   glDisable(GL_BLEND);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glColor4f(1, 1, 1, 1);
}

// Draws the mesh again with blending fixed by beginEnvironmentPass. It does not go through
// setMaterial: for each primitive only the reflectance map and the alpha change, the alpha
// following the material's reflection amount. Primitives that take no environment are skipped.
void TSMesh::renderEnvironmentPass(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!materials || !prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   ShapeRenderState &rs = state();
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   glTexCoordPointer(2, GL_FLOAT, 0, coords);
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const TSDrawPrimitive &primitive = primitives[i];
      if (primitive.matIndex & TSDrawPrimitive::NoMaterial)
         continue;
      const U32 index = primitive.matIndex & TSDrawPrimitive::MaterialMask;
      if (index >= materials->size() || (materials->getFlags(index) & TSMaterialList::NeverEnvMap))
         continue;
      rs.envTerm = materials->getReflectionAmount(index) * rs.envMapAlpha;
      bindMap(materials, materials->getReflectanceMap(index));
      if (rs.updateAlpha())
         setAlphaColor();
      drawPrimitive(primitive, indices);
   }
   unlockArrays();
}

namespace
{
   void beginMapPass()
   {
      activeUnit(0);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_BLEND);
      // These factors add source times destination twice, so the screen becomes 2 * source *
      // destination. A source of 0.5 changes nothing, the same neutral grey as in the multitexture
      // path.
      glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_NORMAL_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      // The first pass already put the lit colour on screen. Lighting the map again would darken
      // or tint it a second time.
      glDisable(GL_LIGHTING);
   }

   // Undoes beginMapPass. It depends on lightingWasEnabled, which beginMaterials records, so a map
   // pass belongs after the material pass of the same detail level.
   void endMapPass()
   {
      // Lighting back as it was at the start of the detail.
      if (gShapeRenderState.lightingWasEnabled)
         glEnable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_NORMAL_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
   }
}

void TSMesh::beginDetailPass()
{
   beginMapPass();
   const F32 g = (1.0f - state().detailMapAlpha) * 0.5f;
   // Blend mode gives colour * (1 - texel) + constant * texel, the same formula as the detail
   // combiner in beginMaterials. At alpha 0.5, g is 0.25, and a texel of 0.8 gives 0.05 + 0.6 =
   // 0.65, which the doubling turns into a brightening by 1.3. At alpha 0 the result is the
   // neutral 0.5.
   envColor(1.0f - g, 1.0f - g, 1.0f - g, 1.0f);
   glColor4f(g, g, g, 1.0f);
   env(GL_TEXTURE_ENV_MODE, GL_BLEND);
}

void TSMesh::endDetailPass()
{
   ShapeRenderState &rs = state();
   // renderDetailPass leaves the last material's scale in the texture matrix, which would
   // otherwise stretch whatever is textured next.
   if (rs.textureScale != 1.0f)
   {
      textureScaleMatrix(1.0f);
      rs.textureScale = 1.0f;
   }
   endMapPass();
   glColor4f(1, 1, 1, 1);
   envColor(0, 0, 0, 0);
}

void TSMesh::beginSecondMapPass() { beginMapPass(); }

void TSMesh::endSecondMapPass() { endMapPass(); }

// Draws the detail maps over the surface for cards without a unit to spare. Primitives are taken
// in runs of equal material so that each run binds once, and a run without a detail map is not
// drawn at all.
void TSMesh::renderDetailPass(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!materials || !prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   ShapeRenderState &rs = state();
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   glTexCoordPointer(2, GL_FLOAT, 0, coords);
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount;)
   {
      // One run of primitives with the same material.
      const U32 word = primitives[i].matIndex & MaterialWordMask;
      // Words 3, 3, 5 give the runs 0 to 1 and 2. end is one past the run and becomes the next
      // start, so the loop moves on even when the run is skipped.
      S32 end = i + 1;
      while (end < primitiveCount && (primitives[end].matIndex & MaterialWordMask) == word)
         end++;
      const U32 index = word & TSDrawPrimitive::MaterialMask;
      // The value -1 covers a primitive without a material and an index outside the list, so both
      // are passed over in the same way as a material without a detail map.
      const S32 detail = (word & TSDrawPrimitive::NoMaterial) || index >= materials->size() ? -1 : materials->getDetailMap(index);
      if (detail >= 0)
      {
         bindMap(materials, detail);
         const F32 scale = materials->getDetailScale(index);
         // The scale is compared as in setMaterial, and textureScale carries over between meshes,
         // so neighbours with the same scale do not reload the matrix.
         if (std::fabs(scale - rs.textureScale) > 0.001f)
         {
            textureScaleMatrix(scale);
            rs.textureScale = scale;
         }
         for (S32 k = i; k < end; k++)
            drawPrimitive(primitives[k], indices);
      }
      i = end;
   }
   unlockArrays();
}

// The same walk over runs as in renderDetailPass, but with second maps and their own coordinates,
// and with no texture scale to apply.
void TSMesh::renderSecondMapPass(S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!materials || !prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   glTexCoordPointer(2, GL_FLOAT, 0, secondSetCoords(materialFrame));
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount;)
   {
      const U32 word = primitives[i].matIndex & MaterialWordMask;
      S32 end = i + 1;
      while (end < primitiveCount && (primitives[end].matIndex & MaterialWordMask) == word)
         end++;
      const U32 index = word & TSDrawPrimitive::MaterialMask;
      const S32 second = (word & TSDrawPrimitive::NoMaterial) || index >= materials->size() ? -1 : materials->getSecondMap(index);
      if (second >= 0)
      {
         bindMap(materials, second);
         for (S32 k = i; k < end; k++)
            drawPrimitive(primitives[k], indices);
      }
      i = end;
   }
   unlockArrays();
}

// ---- Vertex buffers ---------------------------------------------------------

void TSMesh::fillVertexBuffer(S32 buffer, S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (!prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   // The fill call receives only a vertex range and reads the data through these pointers, so they
   // must be set first. Scratch arrays serve as a source here because the copy is taken before
   // another mesh is prepared.
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   glTexCoordPointer(2, GL_FLOAT, 0, coords);
   // The first primitive's material is set before the fill, unless it is current already. The
   // count is checked first because a mesh without primitives has no first word to read.
   if (primitiveCount > 0 && ((primitives[0].matIndex ^ state().currentMaterialIndex) & MaterialWordMask))
      setMaterial(primitives[0].matIndex, materials);
   glFillVertexBufferEXT(buffer, 0, vertsPerFrame);
}

// Refills only the last count vertices of the frame, where prepareFrameArrays puts the morphed
// ones. With 100 vertices and a count of 20 it rewrites 80 to 99 and leaves the rest of the buffer
// as it was. A count outside 1 to vertsPerFrame does nothing.
void TSMesh::fillVertexBufferMerged(S32 buffer, S32 count, S32 frame, S32 materialFrame, TSMaterialList *materials)
{
   const Point3F *positions, *normals;
   const Point2F *coords;
   if (count <= 0 || count > vertsPerFrame || !prepareFrameArrays(frame, materialFrame, &positions, &normals, &coords))
      return;
   const S32 first = vertsPerFrame - count;
   glVertexPointer(3, GL_FLOAT, 0, positions);
   glNormalPointer(GL_FLOAT, 0, normals);
   glTexCoordPointer(2, GL_FLOAT, 0, coords);
   if (primitiveCount > 0 && ((primitives[0].matIndex ^ state().currentMaterialIndex) & MaterialWordMask))
      setMaterial(primitives[0].matIndex, materials);
   glFillVertexBufferEXT(buffer, first, count);
}

// The frame numbers are ignored because the vertices were chosen when the buffer was filled, so no
// arrays are prepared or bound here. The caller must have filled the buffer and made it current.
// Materials, billboarding and normal scaling are handled as in render.
void TSMesh::renderFromVertexBuffer(S32, S32, TSMaterialList *materials)
{
   ShapeRenderState &rs = state();
   const bool billboard = (meshType & Billboard) != 0;
   if (billboard)
   {
      glPushMatrix();
      applyBillboard();
   }
   glEnable(GL_NORMALIZE);
   lockArrays(vertsPerFrame);
   for (S32 i = 0; i < primitiveCount; i++)
   {
      const TSDrawPrimitive &primitive = primitives[i];
      if ((primitive.matIndex ^ rs.currentMaterialIndex) & MaterialWordMask)
      {
         PROFILE_SCOPE(TSShapeInstanceVBMat);
         setMaterial(primitive.matIndex, materials);
      }
      PROFILE_SCOPE(TSShapeInstanceDE);
      drawPrimitive(primitive, indices);
   }
   unlockArrays();
   glDisable(GL_NORMALIZE);
   if (billboard)
      glPopMatrix();
}
