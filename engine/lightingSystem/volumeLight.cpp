/*
 * Draws a translucent, textured shaft on top of what the base light object does, and carries its
 * settings from server to clients. The setters, which the script methods at the end call, change a
 * field, refresh the box where a size in it changed, and mark a server object dirty; packUpdate
 * then sends the shaft's fields and unpackUpdate checks and stores them. Only client objects load
 * the texture, and without it prepRenderImage files no shaft image. renderObject draws the foot
 * and then the fins, which buildFins computes afresh from the current fields on each draw, so no
 * geometry has to be kept in step.
 */
#include "lightingSystem/volumeLight.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "math/mathFinite.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(volumeLight);

// The extents are full widths, so 6 x 6 puts the foot from -3 to 3 on both local axes. 32
// subdivisions give 33 fins each way, because both edges get one. The default tail has zero alpha,
// so the fins fade out completely toward their far ends.
volumeLight::volumeLight()
   : mTextureName(StringTable->insert("")), mLpDistance(8.0f), mShootDistance(15.0f), mXExtent(6.0f),
     mYExtent(6.0f), mSubdivideU(32), mSubdivideV(32), mFootColour(1, 1, 1, 0.2f), mTailColour(0, 0, 0, 0),
     mShaftAdded(false)
{
}

volumeLight::~volumeLight()
{
   mTexture.release();
}

// Fields are bound by member offset, so writing one this way runs none of the setters;
// inspectPostApply catches up afterwards.
void volumeLight::declareFields()
{
   Parent::declareFields();
   addField("Texture", TypeFilename, FieldOffset(mTextureName, volumeLight));
   addField("lpDistance", TypeF32, FieldOffset(mLpDistance, volumeLight));
   addField("ShootDistance", TypeF32, FieldOffset(mShootDistance, volumeLight));
   addField("Xextent", TypeF32, FieldOffset(mXExtent, volumeLight));
   addField("Yextent", TypeF32, FieldOffset(mYExtent, volumeLight));
   addField("SubdivideU", TypeS32, FieldOffset(mSubdivideU, volumeLight));
   addField("SubdivideV", TypeS32, FieldOffset(mSubdivideV, volumeLight));
   addField("FootColour", TypeColorF, FieldOffset(mFootColour, volumeLight));
   addField("TailColour", TypeColorF, FieldOffset(mTailColour, volumeLight));
}

bool volumeLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   placeShaft();
   loadTexture();
   mShaftAdded = true;
   return true;
}

void volumeLight::onRemove()
{
   mShaftAdded = false;
   mTexture.release();
   Parent::onRemove();
}

// Which field was edited is not known here, so the box, the texture and the dirty mark are all
// refreshed.
void volumeLight::inspectPostApply()
{
   placeShaft();
   Parent::inspectPostApply();
   loadTexture();
   markShaft();
}

void volumeLight::updateBox()
{
   mObjBox = Box3F(-mXExtent, -mYExtent, -mShootDistance, mXExtent, mYExtent, mShootDistance);
   recomputeWorldBox();
}

void volumeLight::placeShaft()
{
   updateBox();
   setRenderMatrix(mObjToWorld);
}

// On a client object a setter changes that copy alone, and the next update from the server
// overwrites it.
void volumeLight::markShaft()
{
   if (isServerObject())
      markDirty(UpdateMask);
}

void volumeLight::loadTexture()
{
   if (!isClientObject())
      return;
   if (mTextureName && mTextureName[0])
      mTexture.set(mTextureName, TextureKind::Mipped);
   else
      mTexture.release();
}

//----------------------------------------------------------------------------
// Setters (the script methods)

void volumeLight::setTexture(const char *name)
{
   mTextureName = StringTable->insert(name ? name : "");
   mTexture.release();
   loadTexture();
   markShaft();
}

// The box does not depend on this distance, so unlike the size setters this one leaves it alone.
void volumeLight::setLpDistance(F32 value)
{
   mLpDistance = value;
   markShaft();
}

void volumeLight::setShootDistance(F32 value)
{
   mShootDistance = value;
   placeShaft();
   markShaft();
}

void volumeLight::setXExtent(F32 value)
{
   mXExtent = value;
   placeShaft();
   markShaft();
}

void volumeLight::setYExtent(F32 value)
{
   mYExtent = value;
   placeShaft();
   markShaft();
}

void volumeLight::setSubdivideU(S32 value)
{
   mSubdivideU = value;
   markShaft();
}

void volumeLight::setSubdivideV(S32 value)
{
   mSubdivideV = value;
   markShaft();
}

void volumeLight::setFootColour(const ColorF &colour)
{
   mFootColour = colour;
   markShaft();
}

void volumeLight::setTailColour(const ColorF &colour)
{
   mTailColour = colour;
   markShaft();
}

//----------------------------------------------------------------------------
// Network

U32 volumeLight::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The mask is not consulted: the whole shaft state goes out each time. Order and types must
   // match the reads in unpackUpdate exactly, since nothing in the stream marks one value from the
   // next.
   stream->writeTransform(mObjToWorld);
   stream->writeText(mTextureName);
   stream->write(mLpDistance);
   stream->write(mShootDistance);
   stream->write(mXExtent);
   stream->write(mYExtent);
   stream->write(mSubdivideU);
   stream->write(mSubdivideV);
   stream->writeColorF(mFootColour);
   stream->writeColorF(mTailColour);
   return result;
}

void volumeLight::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // An error raised while the base part was read ends the update before more is taken from the
   // stream.
   if (NetConnection::getPacketError()[0])
      return;
   MatrixF transform;
   stream->readTransform(&transform);
   const InternedString texture = stream->readInternedString(true);
   F32 values[4] = {};
   for (F32 &value : values)
      stream->read(&value);
   S32 subdivideU = 0, subdivideV = 0;
   stream->read(&subdivideU);
   stream->read(&subdivideV);
   ColorF foot, tail;
   stream->readColorF(&foot);
   stream->readColorF(&tail);
   // All values are read into locals and checked before a shaft field changes, so a rejected
   // packet leaves those fields as they were. The subdivision counts need no check here because
   // drawnSubdivisions limits them when the fins are built.
   bool finite = isFinite(transform);
   for (F32 value : values)
      finite = finite && std::isfinite(value);
   if (!finite)
   {
      connection->setPacketError("Invalid packet volumeLight::unpackUpdate()");
      return;
   }
   // The name arrives with every update, so the texture is reloaded just when it differs.
   if (texture != mTextureName)
   {
      mTextureName = texture;
      loadTexture();
   }
   mLpDistance = values[0];
   mShootDistance = values[1];
   mXExtent = values[2];
   mYExtent = values[3];
   mSubdivideU = subdivideU;
   mSubdivideV = subdivideV;
   mFootColour = foot;
   mTailColour = tail;
   setTransform(transform);
   // Must follow the size assignments above, because the box is computed from them.
   placeShaft();
}

//----------------------------------------------------------------------------
// The shaft

S32 volumeLight::drawnSubdivisions(S32 count)
{
   // Bounds both the loops and the vertex count in buildFins: -5 gives 0, 32 stays 32, 1000 gives
   // 256.
   if (count < 1)
      return 0;
   return count > MaxSubdivisions ? MaxSubdivisions : count;
}

// The ray starts at the virtual light at (0, 0, -mLpDistance) and is scaled to mShootDistance,
// measured from the foot point on. With distances 4 and 10, foot (3, 0, 0) has the ray (3, 0, 4)
// of length 5, scaled by 2 to (6, 0, 8), so the tip is (9, 0, 8).
Point3F volumeLight::tip(const Point3F &foot) const
{
   Point3F ray(foot.x, foot.y, foot.z + mLpDistance);
   // The length is zero for the foot's centre when mLpDistance is 0; the ray then stays zero and
   // the tip is the foot point itself, without a division by zero.
   const F32 length = ray.length();
   if (length > 0.0f)
      ray = ray.times(mShootDistance / length);
   return Point3F(foot.x + ray.x, foot.y + ray.y, foot.z + ray.z);
}

void volumeLight::buildFins(Vector<ShaftVertex> &out) const
{
   out.clear();
   const F32 hx = mXExtent * 0.5f;
   const F32 hy = mYExtent * 0.5f;
   const ColorF &f = mFootColour;
   const ColorF &t = mTailColour;
   auto vertex = [&out](const ColorF &colour, F32 u, F32 v, const Point3F &position) {
      out.pushBack(ShaftVertex{position, Point2F(u, v), colour});
   };

   const S32 countU = drawnSubdivisions(mSubdivideU);
   // The count test belongs in the condition: with a count of 0, n starts at 0 and would pass n >=
   // 0, giving 0 / 0 below. With 32 fins' spacing over an extent of 6, x runs from 3 down to -3 in
   // steps of 0.1875.
   for (S32 n = countU; countU > 0 && n >= 0; n--)
   {
      const F32 s = F32(n) / F32(countU);
      const F32 x = F32(n) * mXExtent / F32(countU) - hx;
      const Point3F a = tip(Point3F(x, -hy, 0));
      const Point3F b = tip(Point3F(x, hy, 0));
      vertex(f, s, 0.0f, Point3F(x, -hy, 0));
      vertex(f, s, 0.5f, Point3F(x, 0, 0));
      // The tips a and b mirror each other in y, so they share x and z, and a's values serve for
      // the middle of the far edge. The two quads of a fin meet on this line.
      vertex(t, s, 0.5f, Point3F(a.x, 0, a.z));
      vertex(t, s, 0.0f, a);
      vertex(t, s, 0.5f, Point3F(a.x, 0, a.z));
      vertex(f, s, 0.5f, Point3F(x, 0, 0));
      vertex(f, s, 1.0f, Point3F(x, hy, 0));
      vertex(t, s, 1.0f, b);
   }

   const S32 countV = drawnSubdivisions(mSubdivideV);
   // The same construction with x and y exchanged, counting upward; here the tips share y and z.
   for (S32 i = 0; countV > 0 && i <= countV; i++)
   {
      const F32 s = F32(i) / F32(countV);
      const F32 y = F32(i) * mYExtent / F32(countV) - hy;
      const Point3F a = tip(Point3F(-hx, y, 0));
      const Point3F b = tip(Point3F(hx, y, 0));
      vertex(f, 0.0f, s, Point3F(-hx, y, 0));
      vertex(f, 0.5f, s, Point3F(0, y, 0));
      vertex(t, 0.5f, s, Point3F(0, a.y, a.z));
      vertex(t, 0.0f, s, a);
      vertex(t, 0.5f, s, Point3F(0, a.y, a.z));
      vertex(f, 0.5f, s, Point3F(0, y, 0));
      vertex(f, 1.0f, s, Point3F(hx, y, 0));
      vertex(t, 1.0f, s, b);
   }
}

bool volumeLight::prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   // The light's own images (flare, editor icon) come first.
   Parent::prepRenderImage(state, stateKey, startZone, modifyBaseState);
   // The return value is false on both paths, and the base call's result is not passed on.
   if (!mEnable || mTexture.isNull() || !state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   // This sort type is how renderObject tells the shaft's image from those it hands to the base
   // class.
   image->sortType = SortByPoint;
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}

void volumeLight::renderObject(SceneState *state, SceneRenderImage *image)
{
   // A null image also draws the shaft.
   if (image && image->sortType != SortByPoint)
   {
      Parent::renderObject(state, image);
      return;
   }
   if (mTexture.isNull())
      return;
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   // Replaces the projection just pushed; the pop at the end brings the caller's back.
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(mObjToWorld);

   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_BLEND);
   // Additive blending: each fin adds its colour times its alpha to the picture, so the fins need
   // no sorting among themselves and a tail alpha of 0 adds nothing.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glBindTexture(GL_TEXTURE_2D, mTexture.getGLTexture());
   glEnable(GL_DEPTH_TEST);
   glDepthMask(1);

   const F32 hx = mXExtent * 0.5f;
   const F32 hy = mYExtent * 0.5f;
   // The foot ignores the alpha of mFootColour, which only the fins use.
   glColor4f(mFootColour.red, mFootColour.green, mFootColour.blue, 1.0f);
   glBegin(GL_QUADS);
   glTexCoord2f(0, 0);
   glVertex3f(-hx, -hy, 0);
   glTexCoord2f(1, 0);
   glVertex3f(hx, -hy, 0);
   glTexCoord2f(1, 1);
   glVertex3f(hx, hy, 0);
   glTexCoord2f(0, 1);
   glVertex3f(-hx, hy, 0);
   glEnd();
   // Fins are still tested against depth but no longer write it, otherwise a near fin would hide
   // those behind it.
   glDepthMask(0);

   Vector<ShaftVertex> fins;
   buildFins(fins);
   glBegin(GL_QUADS);
   for (const ShaftVertex &vertex : fins)
   {
      glColor4f(vertex.colour.red, vertex.colour.green, vertex.colour.blue, vertex.colour.alpha);
      glTexCoord2f(vertex.texCoord.x, vertex.texCoord.y);
      glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
   }
   glEnd();
   // Depth writes must be back on before leaving, or later drawing and depth clears would have no
   // effect on the depth buffer.
   glDepthMask(1);

   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glEnable(GL_DEPTH_TEST);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glColor4f(1, 1, 1, 1);
   // The modelview matrix is still the current mode, so it is popped first; the mode must switch
   // before the projection's pop.
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

//----------------------------------------------------------------------------
// Script methods (on the server each sends the change)

ConsoleMethod(volumeLight, setLTexture, void, 3, 3, "vlight.setTexture(bitmap)")
{
   object->setTexture(argv[2]);
}

// argv[2] is the first script argument. Text that is not a number becomes 0 through atof, here and
// in the methods below.
ConsoleMethod(volumeLight, setlpDistance, void, 3, 3, "vlight.setlpDistance(value)")
{
   object->setLpDistance(F32(std::atof(argv[2])));
}

ConsoleMethod(volumeLight, setShootDistance, void, 3, 3, "vlight.setShootDistance(value)")
{
   object->setShootDistance(F32(std::atof(argv[2])));
}

ConsoleMethod(volumeLight, setXextent, void, 3, 3, "vlight.setXextent(value)")
{
   object->setXExtent(F32(std::atof(argv[2])));
}

ConsoleMethod(volumeLight, setYextent, void, 3, 3, "vlight.setYextent(value)")
{
   object->setYExtent(F32(std::atof(argv[2])));
}

// atoi drops a fraction, so "12.9" gives 12, and text without a number gives 0, which draws no
// fins this way.
ConsoleMethod(volumeLight, setSubdivideU, void, 3, 3, "vlight.setSubdivideU(value)")
{
   object->setSubdivideU(std::atoi(argv[2]));
}

ConsoleMethod(volumeLight, setSubdivideV, void, 3, 3, "vlight.setSubdivideV(value)")
{
   object->setSubdivideV(std::atoi(argv[2]));
}

// The count of 6 makes all four components compulsory, alpha included.
ConsoleMethod(volumeLight, setfootColour, void, 6, 6, "vlight.setfootColour(r, g, b, a)")
{
   object->setFootColour(ColorF(F32(std::atof(argv[2])), F32(std::atof(argv[3])), F32(std::atof(argv[4])),
                                F32(std::atof(argv[5]))));
}

ConsoleMethod(volumeLight, settailColour, void, 6, 6, "vlight.settailColour(r, g, b, a)")
{
   object->setTailColour(ColorF(F32(std::atof(argv[2])), F32(std::atof(argv[3])), F32(std::atof(argv[4])),
                                F32(std::atof(argv[5]))));
}
