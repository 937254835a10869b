/*
 * Turns one bound light into GL parameters, texel colours and reach, and gives scripts the model
 * names. setLight copies the record's colours and derives attenuation from its radius;
 * installation and the reach tests work from that binding. lightPoint also needs
 * prepareStaticLighting after setLight, for the cone and the squared radius. Scoring works from
 * the light it is given and leaves the binding untouched. The instances are shared, so binding
 * another light replaces the one before.
 */
#include "lightingSystem/qnLightingModels.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"

#include <cmath>

namespace
{
   // One instance of each model, registered in this order.
   qnLightingModelStock stockModel;
   qnLightingModelAdvanced advancedModel;
   qnLightingModelInverseSquare inverseSquareModel;
   qnLightingModelInverseSquareFastFalloff inverseSquareFastFalloffModel;
   qnLightingModelNearLinear nearLinearModel;
   qnLightingModelNearLinearFastFalloff nearLinearFastFalloffModel;

   const F32 NoRange = 1000000.0f;
   // Attenuation at or below this leaves a texel unlit. With the Stock terms that happens at about
   // 16 times the radius.
   const F32 TexelThreshold = 0.00392f;

   F32 clamp01(F32 v)
   {
      return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
   }

   ColorF scaled(const ColorF &c, F32 s)
   {
      return ColorF(c.red * s, c.green * s, c.blue * s, c.alpha * s);
   }

   F32 inverseSquare(F32 radius, F32 factor)
   {
      return radius > 0.0f ? factor / (radius * radius) : 0.0f;
   }

   F32 inverse(F32 radius, F32 factor)
   {
      return radius > 0.0f ? factor / radius : 0.0f;
   }

   // The smooth spot edge: the fall steepened near its outer end.
   F32 spotFactor(F32 sd, F32 inner, F32 range, bool smooth)
   {
      // The result is 0 at the cone's edge and 1 on its axis. Halfway, 0.5 becomes 0.5 * 0.6 = 0.3
      // when smooth; from about 0.83 up the factor is capped at 1 and the value stays as it was.
      F32 spot = clamp01((sd - inner) / range);
      if (smooth)
         spot *= spot * 1.2f < 1.0f ? spot * 1.2f : 1.0f;
      return spot;
   }
}

qnLightingModelGLBase::qnLightingModelGLBase(const char *shortName, F32 constant, F32 linear, F32 quadratic)
   : qnLightingModel(shortName), mConstantFactor(constant), mLinearFactor(linear), mQuadraticFactor(quadratic),
     mConstantAttenuation(0), mLinearAttenuation(0), mQuadraticAttenuation(0),
     mSpotCos(0), mSpotCosRange(0), mSpotCosInner(0), mGLPosition{0, 0, 0, 1}, mGLDirection{0, 0, 0, 0}
{
}

// Writes only to the caller's variables, so it serves both binding and scoring. Near Linear at
// radius 20 gives 1, 0.05 and 0, which halves the light at distance 20.
void qnLightingModelGLBase::attenuationTerms(F32 radius, F32 &constant, F32 &linear, F32 &quadratic) const
{
   constant = mConstantFactor;
   linear = mLinearFactor != 0.0f ? inverse(radius, mLinearFactor) : 0.0f;
   quadratic = mQuadraticFactor != 0.0f ? inverseSquare(radius, mQuadraticFactor) : 0.0f;
}

void qnLightingModelGLBase::setLight(qnLightRecord *light)
{
   qnLightingModel::setLight(light);
   // Occlusion dims the diffuse part only; ambient light is kept whole. Scoring must have written
   // the factor before the light is bound.
   const F32 occlusion = light->occlusionFactor;
   mDiffuse = ColorF(light->colour.red * occlusion, light->colour.green * occlusion, light->colour.blue * occlusion, 1);
   mAmbient = ColorF(light->ambient.red, light->ambient.green, light->ambient.blue, 1);
   mGLPosition[0] = light->position.x;
   mGLPosition[1] = light->position.y;
   mGLPosition[2] = light->position.z;
   mGLPosition[3] = 1.0f;
   // One negation serves both uses: GL wants a directional light's vector to point towards the
   // light, and a spot's to point away from it. The fourth component 0 marks a direction, where 1
   // marks a place.
   mGLDirection[0] = -light->direction.x;
   mGLDirection[1] = -light->direction.y;
   mGLDirection[2] = -light->direction.z;
   mGLDirection[3] = 0.0f;
   attenuationTerms(light->radius, mConstantAttenuation, mLinearAttenuation, mQuadraticAttenuation);
}

// GL transforms the position and spot direction by the modelview matrix current at the call, so
// that matrix must be in place first.
void qnLightingModelGLBase::setupGLLight(U32 glLight)
{
   const GLenum light = GLenum(glLight);
   const GLfloat black[4] = {0, 0, 0, 0};
   if (mLight->isDirectional())
   {
      // The light's ambient share comes off its diffuse part.
      const F32 s = clamp01(1.0f - (mAmbient.red + mAmbient.green + mAmbient.blue) / 3.0f);
      // An ambient of 0.3 in each channel leaves 0.7 of the diffuse. The member itself is scaled,
      // so each installation needs a fresh setLight before it.
      mDiffuse.red *= s;
      mDiffuse.green *= s;
      mDiffuse.blue *= s;
      const GLfloat diffuse[4] = {mDiffuse.red, mDiffuse.green, mDiffuse.blue, mDiffuse.alpha};
      const GLfloat ambient[4] = {mAmbient.red, mAmbient.green, mAmbient.blue, mAmbient.alpha};
      glLightfv(light, GL_POSITION, mGLDirection);
      glLightfv(light, GL_DIFFUSE, diffuse);
      glLightfv(light, GL_AMBIENT, ambient);
      glLightfv(light, GL_SPECULAR, black);
      if (!LightManager::smObjectLighting.useCustomAmbientLighting)
      {
         // The sun hands on its diffuse colour after the scaling above, so this must follow it.
         const ColorF &source = mLight->type == qnLightRecord::Directional ? mDiffuse : mAmbient;
         LightManager::smObjectLighting.objectColor = ColorF(source.red, source.green, source.blue, 1);
      }
      // 180 is GL's value for no cone. GL does not attenuate a directional light, but these
      // settings replace what an earlier light left in the slot.
      glLightf(light, GL_SPOT_CUTOFF, 180.0f);
      glLightf(light, GL_CONSTANT_ATTENUATION, 0.0f);
      glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
      glLightf(light, GL_LINEAR_ATTENUATION, 1.0f);
      return;
   }
   const GLfloat diffuse[4] = {mDiffuse.red, mDiffuse.green, mDiffuse.blue, mDiffuse.alpha};
   glLightfv(light, GL_POSITION, mGLPosition);
   if (mLight->isSpot())
      glLightfv(light, GL_SPOT_DIRECTION, mGLDirection);
   glLightfv(light, GL_DIFFUSE, diffuse);
   glLightfv(light, GL_AMBIENT, black);
   glLightfv(light, GL_SPECULAR, black);
   // GL measures the cutoff from the axis, so a full cone of 90 degrees is passed as 45.
   glLightf(light, GL_SPOT_CUTOFF, mLight->isSpot() ? mLight->spotAngle * 0.5f : 180.0f);
   glLightf(light, GL_CONSTANT_ATTENUATION, mConstantAttenuation);
   glLightf(light, GL_QUADRATIC_ATTENUATION, mQuadraticAttenuation);
   glLightf(light, GL_LINEAR_ATTENUATION, mLinearAttenuation);
}

void qnLightingModelGLBase::prepareStaticLighting()
{
   qnLightingModel::prepareStaticLighting();
   // A 90 degree cone gives a cosine of 0.7071 and a range of 0.2929, so the fade runs over the
   // whole cone.
   mSpotCos = std::cos(mLight->spotAngle * 0.5f * 3.1415927f / 180.0f);
   mSpotCosRange = 1.0f - mSpotCos;
   mSpotCosInner = mSpotCos;
}

void qnLightingModelGLBase::lightPoint(const Point3F &point, const Point3F &normalIn, ColorF &diffuseOut,
                                       ColorF &ambientOut, Point3F &lightVectorOut)
{
   const qnLightRecord &light = *mLight;
   const bool directional = light.type == qnLightRecord::Directional;
   const bool staticSpot = light.type == qnLightRecord::StaticSpot;
   Point3F l = directional ? light.direction.times(-1.0f) : light.position.minus(point);
   // Handed out before normalising and before the tests below, so even an unlit texel gets its
   // vector, at full length for a placed light.
   lightVectorOut = l;
   Point3F normal = normalIn;
   F32 nl = mathDot(l, normal);
   // Only the sign matters here, so the test can come before any square root. A surface facing
   // away goes on only for double-sided ambient light.
   if (nl <= 0.0f)
   {
      if (!light.doubleSidedAmbient)
         return;
      if (light.localAmbientAmount < TexelThreshold && !directional)
         return;
   }

   F32 att = 1.0f;
   F32 sd = 0.0f;
   if (!directional)
   {
      const F32 d2 = l.lengthSquared();
      // The root is put off unless the linear term needs it; texels rejected by attenuation then
      // never pay for it.
      F32 d = mLinearAttenuation > 0.0f ? std::sqrt(d2) : 0.0f;
      const F32 den = mLinearAttenuation * d + mConstantAttenuation + mQuadraticAttenuation * d2;
      // Stock terms give 0 at the light's own position, which would divide by zero.
      if (den <= 0.0f)
         return;
      att = 1.0f / den;
      if (att <= 0.0f || att <= TexelThreshold)
         return;
      if (d == 0.0f)
         d = std::sqrt(d2);
      if (d != 0.0f)
         l = l.dividedBy(d);
      if (staticSpot)
      {
         // Both vectors point back to the light, so the product is 1 on the axis and falls towards
         // the edge.
         sd = mathDot(light.direction, l);
         if (mSpotCos > sd)
            return;
      }
   }
   if (nl > 0.0f && light.useNormals)
   {
      normal.normalizeIfNonZero();
      nl = mathDot(l, normal);
   }
   // A surface facing away becomes exactly 0, which the tests below rely on to keep diffuse light
   // off it.
   nl = clamp01(nl);
   const F32 spot = staticSpot ? spotFactor(sd, mSpotCosInner, mSpotCosRange, light.smoothSpotLight) : 1.0f;
   const F32 spotAtt = spot * att;
   if (nl > 0.0f)
   {
      F32 v = light.useNormals ? spotAtt * nl : spotAtt;
      // The light is split between the outputs: with spotAtt 0.8, nl 0.5 and an ambient share of
      // 0.25, diffuse gets 0.3 and ambient 0.2.
      v = clamp01(v * (1.0f - light.localAmbientAmount));
      diffuseOut = scaled(light.colour, v);
   }
   if (nl == 0.0f && !light.doubleSidedAmbient)
      return;
   if (directional)
      ambientOut = light.ambient;
   else
      ambientOut = scaled(light.colour, clamp01(spotAtt * light.localAmbientAmount));
}

F32 qnLightingModelGLBase::getScoreAttenuation(const qnLightRecord *light, const Point3F &point)
{
   if (light->isDirectional())
      return 0.5f;
   // The light's own terms, so that scoring needs no bound light.
   F32 constant, linear, quadratic;
   attenuationTerms(light->radius, constant, linear, quadratic);
   const F32 d2 = light->position.minus(point).lengthSquared();
   const F32 d = linear > 0.0f ? std::sqrt(d2) : 0.0f;
   F32 den = linear * d + constant + quadratic * d2;
   // Bounds the score attenuation at 1000000 when the point lies on a Stock light.
   if (den <= 0.000001f)
      den = 0.000001f;
   const F32 attenuation = 1.0f / den;
   return attenuation > 0.0f ? attenuation : 0.0f;
}

namespace
{
   Point3F nearestBoxPoint(const Box3F &box, const Point3F &p)
   {
      // Clamps each coordinate to the box, so a point inside is its own nearest point and gives
      // distance 0.
      Point3F nearest = p;
      nearest.componentMax(box.min);
      nearest.componentMin(box.max);
      return nearest;
   }
}

bool qnLightingModelGLBase::canLightBox(const Box3F &box)
{
   if (mLight->isDirectional())
      return true;
   const F32 d2 = nearestBoxPoint(box, mLight->position).minus(mLight->position).lengthSquared();
   // A light inside the box counts at full strength, which also avoids the zero denominator of the
   // Stock terms.
   F32 den = 1.0f;
   if (d2 > 0.0f)
   {
      den = mQuadraticAttenuation * d2 + mConstantAttenuation;
      if (mLinearAttenuation > 0.0f)
         den += mLinearAttenuation * std::sqrt(d2);
   }
   if (den <= 0.0f)
      return false;
   const F32 a = 1.0f / den;
   const ColorF &c = mLight->colour;
   // One channel is enough. A Stock light of radius 10 and red 1 keeps 0.01 at distance 100 and
   // passes, but 0.0025 at 200 and fails.
   return c.red * a >= VisibleThreshold || c.green * a >= VisibleThreshold || c.blue * a >= VisibleThreshold;
}

F32 qnLightingModelGLBase::getMaxRange(bool dynamicThreshold, bool)
{
   if (mLight->isDirectional())
      return NoRange;
   // 255.0044708 is the inverse of the visible threshold.
   const F32 k = dynamicThreshold ? 10.0f : 255.0044708f;
   // Solves for the distance where the denominator reaches k, taking a colour of 1. Stock at
   // radius 10 gives about 160, or 31.6 with the dynamic threshold. Linear and quadratic are
   // solved separately, as no model here uses both.
   const F32 d = k - mConstantAttenuation;
   if (d <= 0.0f)
      return 0.0f;
   if (mLinearAttenuation > 0.0f)
      return d / mLinearAttenuation;
   if (mQuadraticAttenuation > 0.0f)
      return std::sqrt(d / mQuadraticAttenuation);
   return mConstantAttenuation > 0.0f ? NoRange : 0.0f;
}

Point3F qnLightingModelGLBase::getAttenuation()
{
   return Point3F(mConstantAttenuation, mLinearAttenuation, mQuadraticAttenuation);
}

void qnLightingModelAdvanced::prepareStaticLighting()
{
   qnLightingModelGLBase::prepareStaticLighting();
   mRadiusSquared = mLight->radius * mLight->radius;
}

void qnLightingModelAdvanced::lightPoint(const Point3F &point, const Point3F &normalIn, ColorF &diffuseOut,
                                         ColorF &ambientOut, Point3F &lightVectorOut)
{
   const qnLightRecord &light = *mLight;
   const bool directional = light.type == qnLightRecord::Directional;
   const bool staticSpot = light.type == qnLightRecord::StaticSpot;
   Point3F l;
   F32 d2 = 0.0f;
   if (!directional)
   {
      l = light.position.minus(point);
      d2 = l.lengthSquared();
      // Written as a negation so that a NaN distance is rejected too. Passing it means the squared
      // radius is above 0, so the division below is sound.
      if (!(d2 < mRadiusSquared))
         return;
      l.normalizeIfNonZero();
   }
   else
      l = light.direction.times(-1.0f);
   lightVectorOut = l;
   F32 sd = 0.0f;
   if (staticSpot)
   {
      sd = mathDot(light.direction, l);
      if (mSpotCos > sd)
         return;
   }
   Point3F normal = normalIn;
   normal.normalizeIfNonZero();
   const F32 nl = mathDot(l, normal);
   F32 v = clamp01(light.useNormals ? nl : 1.0f);
   F32 att = 1.0f;
   if (!directional)
   {
      // The fall is linear in the squared distance: at half the radius 0.75 is left.
      att = 1.0f - d2 / mRadiusSquared;
      if (att < 0.0f)
         att = 0.0f;
      if (staticSpot)
         att *= spotFactor(sd, mSpotCosInner, mSpotCosRange, light.smoothSpotLight);
      v *= att;
   }
   v = clamp01(v * (1.0f - light.localAmbientAmount));
   diffuseOut = scaled(light.colour, v);
   if (nl <= 0.0f && !light.doubleSidedAmbient)
      return;
   // The sun's att stays 1, so its ambient here is a plain share of its colour, not the record's
   // ambient as in the base model.
   ambientOut = scaled(light.colour, clamp01(light.localAmbientAmount * att));
}

bool qnLightingModelAdvanced::canLightBox(const Box3F &box)
{
   if (mLight->isDirectional())
      return true;
   const F32 d2 = nearestBoxPoint(box, mLight->position).minus(mLight->position).lengthSquared();
   return d2 < mLight->radius * mLight->radius;
}

F32 qnLightingModelAdvanced::getMaxRange(bool dynamicThreshold, bool useAttenuation)
{
   if (mLight->isDirectional())
      return NoRange;
   // The installed GL terms reach past the radius: at radius 10 the linear term 0.6 gives about
   // 423 to 425, or 16.7 with the dynamic threshold.
   return useAttenuation ? qnLightingModelGLBase::getMaxRange(dynamicThreshold, useAttenuation) : mLight->radius;
}

F32 distanceSquaredToSegment(const Point3F &a, const Point3F &b, const Point3F &p)
{
   const Point3F e = b.minus(a);
   const F32 length2 = e.lengthSquared();
   if (length2 <= 0.0f)
      return 100000.0f;
   // t is how far along the segment p projects. From (0,0,0) to (10,0,0), p (4,3,0) gives 0.4,
   // nearest point (4,0,0) and result 9.
   const F32 t = mathDot(p.minus(a), e) / length2;
   if (t >= 1.0f)
      return b.minus(p).lengthSquared();
   if (t <= 0.0f)
      return a.minus(p).lengthSquared();
   return a.plus(e.times(t)).minus(p).lengthSquared();
}

ConsoleFunction(qnLightingModelCount, S32, 1, 1, "Get the number of Lumagrid Lighting Models.")
{
   return S32(qnLightingModel::getModelCount());
}

ConsoleFunction(qnLightingModelName, const char *, 2, 2, "Get the name of the Lumagrid Lighting Model.")
{
   const S32 index = strToInt(argv[1]);
   // The sign is tested before the cast, and an index out of range must stop here because getModel
   // would return null.
   if (index < 0 || U32(index) >= qnLightingModel::getModelCount())
      return "";
   return qnLightingModel::getModel(U32(index))->getName();
}
