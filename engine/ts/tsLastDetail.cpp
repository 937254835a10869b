/*
 * Takes pictures of a shape from a ring of directions and later draws one of them on a square in
 * place of the shape. The constructor fills mBitmaps and mTextures in step, so one index serves
 * both, and chooseView must compute its index by the same layout. render reads the GL modelview,
 * moves the shape's centre into its translation, lets chooseView set mBitmapIndex and mRotationY,
 * then replaces the rotation with that roll and draws. Changing the order of the snapshot loops
 * means changing the index arithmetic too.
 */
#include "ts/tsLastDetail.h"

#include "dgl/gBitmap.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapeRenderState.h"

#include <cmath>

namespace
{
   const F32 Pi = 3.14159265358979f;
   const F32 TexCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   // The square lies in the x-z plane and y is the view axis, so each corner's normal points back
   // along y.
   const F32 Normals[4][3] = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};

   // GL stores matrices by column, so translation x, at gl[12], lands in matrix(0, 3). The array
   // starts as the identity, which is what remains if the query writes nothing.
   MatrixF modelviewMatrix()
   {
      GLfloat gl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      glGetFloatv(GL_MODELVIEW_MATRIX, gl);
      MatrixF matrix;
      for (S32 row = 0; row < 4; row++)
         for (S32 column = 0; column < 4; column++)
            matrix(row, column) = gl[column * 4 + row];
      return matrix;
   }
}

TSLastDetail::TSLastDetail(TSShapeInstance *instance, U32 numEquatorSteps, U32 numPolarSteps, F32 polarAngle,
                           bool includePoles, S32 detail, S32 dimension)
   : mNumEquatorSteps(numEquatorSteps), mNumPolarSteps(numPolarSteps), mPolarAngle(polarAngle),
     mIncludePoles(includePoles)
{
   const TSShape *shape = instance->getShape();
   const F32 equatorStep = numEquatorSteps ? 2.0f * Pi / F32(numEquatorSteps) : 0.0f;
   mPolarStep = numPolarSteps ? (Pi / 2.0f - polarAngle) / F32(numPolarSteps) : 0.0f;
   auto take = [&](const Point3F &euler) {
      MatrixF orientation;
      mathEulerToMatrix(euler, orientation);
      mBitmaps.pushBack(instance->snapshot(dimension, dimension, true, orientation, detail, 1.0f, true));
   };
   for (U32 i = 0; i < numEquatorSteps; i++)
   {
      const F32 yaw = F32(i) * equatorStep - Pi;
      for (U32 j = 0; j <= 2 * numPolarSteps; j++)
      {
         // With two polar steps and a polar angle of 30 degrees, mPolarStep is (90 - 30) / 2 = 30
         // degrees and the five rows are pitched -60, -30, 0, 30 and 60. Without polar steps there
         // is one row at pitch 0.
         const F32 pitch = (numPolarSteps ? polarAngle - Pi / 2.0f : 0.0f) + F32(j) * mPolarStep;
         MatrixF yawMatrix, pitchMatrix;
         mathEulerToMatrix(Point3F(0, 0, yaw), yawMatrix);
         mathEulerToMatrix(Point3F(pitch, 0, 0), pitchMatrix);
         yawMatrix.postMultiply(pitchMatrix);
         mBitmaps.pushBack(instance->snapshot(dimension, dimension, true, yawMatrix, detail, 1.0f, true));
      }
   }
   if (includePoles)
   {
      // chooseView gives the first pole picture to views up the z axis and
      // the second to views down it: the first is taken from below.
      take(Point3F(-Pi / 2.0f, 0, 0));
      take(Point3F(Pi / 2.0f, 0, 0));
   }
   for (GBitmap *bitmap : mBitmaps)
   {
      TextureRef texture;
      if (bitmap)
      {
         texture = TextureRef(nullptr, bitmap, TextureKind::Registered, true);
         if (texture.isNull())
            mOwnedBitmaps.pushBack(bitmap);
      }
      // Pushed even when null, to keep the texture at the same index as its bitmap.
      mTextures.pushBack(texture);
   }
   const F32 r = shape ? shape->radius : 0.0f;
   mPoints[0].set(-r, 0, r);
   mPoints[1].set(r, 0, r);
   mPoints[2].set(r, 0, -r);
   mPoints[3].set(-r, 0, -r);
   mCenter = shape ? shape->center : Point3F(0, 0, 0);
}

TSLastDetail::~TSLastDetail()
{
   for (TextureRef &texture : mTextures)
      if (!texture.isNull())
         texture.release();
   // mBitmaps is not walked here: it also lists the bitmaps that belong to their textures, and
   // deleting those would free them twice.
   for (GBitmap *bitmap : mOwnedBitmaps)
      delete bitmap;
}

void TSLastDetail::chooseView(const MatrixF &m)
{
   // The view vector in shape space: the transposed rotation times the
   // centre in camera space.
   const Point3F t = m.getPosition();
   const F32 x = m(0, 0) * t.x + m(1, 0) * t.y + m(2, 0) * t.z;
   const F32 y = m(0, 1) * t.x + m(1, 1) * t.y + m(2, 1) * t.z;
   const F32 z = m(0, 2) * t.x + m(1, 2) * t.y + m(2, 2) * t.z;
   const F32 length = std::sqrt(x * x + y * y + z * z);
   F32 theta = 0.0f;
   if ((mIncludePoles || mNumPolarSteps > 0) && length > 0.0f)
   {
      F32 c = z / length;
      // Rounding can push the quotient just past 1 or -1, where acos gives no number.
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      theta = std::acos(c);
   }
   const S32 rows = S32(2 * mNumPolarSteps + 1);
   if (mIncludePoles && (theta < mPolarAngle || theta > Pi - mPolarAngle))
   {
      // The pole pictures follow all the rows: with four equator steps and two polar steps they
      // are 5 * 4 = 20 and 21.
      mBitmapIndex = rows * S32(mNumEquatorSteps) + (theta < mPolarAngle ? 0 : 1);
      mRotationY = std::atan2(m.m[5], m.m[4]);
   }
   else
   {
      const F32 equatorStep = mNumEquatorSteps ? 2.0f * Pi / F32(mNumEquatorSteps) : 2.0f * Pi;
      // atan2 can return exactly pi, and the factor 0.999 keeps that from selecting a step too
      // many: with four steps the quotient is 3.996, which truncates to 3 instead of 4.
      const S32 e = S32(((std::atan2(x, y) + Pi) * 0.999f) / equatorStep);
      mBitmapIndex = rows * e;
      // In the example of a 30 degree polar angle and step, theta = 95 gives 65 / 30, truncated to
      // row 2, the one at pitch 0.
      if (mNumPolarSteps > 0 && mPolarStep > 0.0f)
         mBitmapIndex += S32((theta - mPolarAngle) / mPolarStep);
      // These are the sideways and upward parts of the shape's z axis in camera space, so the roll
      // turns the square's top towards the shape's up direction on screen.
      mRotationY = std::atan2(m.m[2], m.m[10]);
   }
   // The upper limit goes first: with no pictures last is -1, and the second test then brings the
   // index back to 0.
   const S32 last = S32(mBitmaps.size()) - 1;
   if (mBitmapIndex > last)
      mBitmapIndex = last;
   if (mBitmapIndex < 0)
      mBitmapIndex = 0;
}

void TSLastDetail::render(F32 alpha, bool fogged)
{
   glPushMatrix();
   MatrixF m = modelviewMatrix();
   Point3F center;
   // The centre has to be in the translation before chooseView, which takes its view vector from
   // there, and the rotation must still be the original one.
   m.transformPointTo(mCenter, center);
   m.setPosition(center);
   chooseView(m);

   // The square faces the camera, rolled by rotationY about the view axis.
   const F32 c = std::cos(mRotationY), s = std::sin(mRotationY);
   // Angles under about 0.01 radian, either way, count as no roll.
   const bool rolled = mRotationY * mRotationY > 0.0001f;
   const F32 rotation[9] = {rolled ? c : 1, 0, rolled ? s : 0, 0, 1, 0, rolled ? -s : 0, 0, rolled ? c : 1};
   for (S32 row = 0; row < 3; row++)
      for (S32 column = 0; column < 3; column++)
         m(row, column) = rotation[row * 3 + column];
   MatrixF columns;
   m.writeTransposed(columns);
   glLoadMatrixf(columns.m);
   const ShapeRenderState &rs = gShapeRenderState;
   // Loading the new matrix discarded any scale in the modelview, so the object's scale is applied
   // again.
   if (rs.objectScale)
      glScalef(rs.objectScale->x, rs.objectScale->y, rs.objectScale->z);

   // With two texture units the fog colour is blended in on the second one. Otherwise the square
   // fades instead: alpha 0.8 in fog of 0.25 becomes 0.6.
   const bool combineFog = fogged && gGLState.ARBMultitexture && gGLState.EXTTextureEnvCombine;
   if (fogged && !combineFog)
      alpha *= 1.0f - TSShapeInstance::getFogAmount();

   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_NORMAL_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glVertexPointer(3, GL_FLOAT, 0, mPoints);
   glNormalPointer(GL_FLOAT, 0, Normals);
   glTexCoordPointer(2, GL_FLOAT, 0, TexCoords);
   // Under GL lighting the opacity comes from the diffuse material; the glColor4f below serves the
   // unlit case.
   const GLfloat material[4] = {1, 1, 1, alpha};
   glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
   glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

   U32 name = 0;
   if (rs.overrideTextureOn && !rs.overrideTexture.isNull())
      name = rs.overrideTexture.getGLTexture();
   else if (!mTextures.empty() && !mTextures[U32(mBitmapIndex)].isNull())
      name = mTextures[U32(mBitmapIndex)].getGLTexture();
   if (name)
   {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, name);
   }
   glColor4f(1, 1, 1, alpha);
   if (combineFog)
   {
      const ColorF fog = TSShapeInstance::getFogColor();
      const GLfloat constant[4] = {fog.red, fog.green, fog.blue, TSShapeInstance::getFogAmount()};
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glEnable(GL_TEXTURE_2D);
      // The combiner reads only the constant and the previous unit's result, but a fixed-function
      // unit takes effect only with a usable texture bound.
      glBindTexture(GL_TEXTURE_2D, name);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
      // Gives fog colour * f + previous colour * (1 - f), with f the fog amount held in the
      // constant's alpha. The alpha combiner passes the picture's own alpha through.
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_INTERPOLATE_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_CONSTANT_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, GL_CONSTANT_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_EXT, GL_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_PREVIOUS_EXT);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
      glActiveTextureARB(GL_TEXTURE0_ARB);
   }
   // Depth writes are off so that the square's transparent parts do not hide what is drawn behind
   // it later.
   glDepthMask(0);
   glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
   // Unit 0 must be active again before the shared cleanup below, whose GL_TEXTURE_2D disable acts
   // on the active unit.
   if (combineFog)
   {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glDisable(GL_TEXTURE_2D);
      glActiveTextureARB(GL_TEXTURE0_ARB);
   }
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_NORMAL_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDepthMask(1);
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);
   glPopMatrix();
}
