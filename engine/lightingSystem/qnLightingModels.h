// The six lighting models. All install their light as a GL light with the
// same code and differ in their distance attenuation (r the light's radius;
// a term is 0 when r is 0 or less):
//
//   index  class                                   constant  linear  quadratic
//   0      qnLightingModelStock                    0         0       1 / r^2
//   1      qnLightingModelAdvanced                 0         6 / r   0
//   2      qnLightingModelInverseSquare            1         0       1 / r^2
//   3      qnLightingModelInverseSquareFastFalloff 1         0       10 / r^2
//   4      qnLightingModelNearLinear               1         1 / r   0
//   5      qnLightingModelNearLinearFastFalloff    1         10 / r  0
//
// The index is the registration order that "qnLightingModelName" reads.
// Advanced lights its light-map texels and tests boxes by the radius itself
// (a linear fall to 0 at the radius); the others share the Stock texel
// lighting.
#pragma once
#include "lightingSystem/qnLightingModel.h"

class qnLightingModelGLBase : public qnLightingModel
{
public:
   /// A model of attenuation terms constant, linear / r and quadratic / r^2.
   qnLightingModelGLBase(const char *shortName, F32 constant, F32 linear, F32 quadratic);

   void setLight(qnLightRecord *light) override;
   void setupGLLight(U32 glLight) override;
   void prepareStaticLighting() override;
   void lightPoint(const Point3F &point, const Point3F &normal, ColorF &diffuseOut, ColorF &ambientOut,
                   Point3F &lightVectorOut) override;
   F32 getScoreAttenuation(const qnLightRecord *light, const Point3F &point) override;
   bool canLightBox(const Box3F &box) override;
   F32 getMaxRange(bool dynamicThreshold, bool useAttenuation) override;
   Point3F getAttenuation() override;

   /// The colour threshold below which a light counts as reaching nothing.
   static constexpr F32 VisibleThreshold = 0.0039215f;

protected:
   /// The model's terms for a light of the radius.
   void attenuationTerms(F32 radius, F32 &constant, F32 &linear, F32 &quadratic) const;

   F32 mConstantFactor;
   F32 mLinearFactor;
   F32 mQuadraticFactor;
   F32 mConstantAttenuation;
   F32 mLinearAttenuation;
   F32 mQuadraticAttenuation;
   F32 mSpotCos;
   F32 mSpotCosRange;
   F32 mSpotCosInner;
   ColorF mDiffuse;
   ColorF mAmbient;
   F32 mGLPosition[4];
   F32 mGLDirection[4];
};

class qnLightingModelStock : public qnLightingModelGLBase
{
public:
   qnLightingModelStock() : qnLightingModelGLBase("Original Stock", 0.0f, 0.0f, 1.0f) {}
};

class qnLightingModelAdvanced : public qnLightingModelGLBase
{
public:
   qnLightingModelAdvanced() : qnLightingModelGLBase("Original Advanced", 0.0f, 6.0f, 0.0f), mRadiusSquared(0.0f) {}
   void prepareStaticLighting() override;
   void lightPoint(const Point3F &point, const Point3F &normal, ColorF &diffuseOut, ColorF &ambientOut,
                   Point3F &lightVectorOut) override;
   bool canLightBox(const Box3F &box) override;
   F32 getMaxRange(bool dynamicThreshold, bool useAttenuation) override;

protected:
   F32 mRadiusSquared;
};

class qnLightingModelInverseSquare : public qnLightingModelGLBase
{
public:
   qnLightingModelInverseSquare() : qnLightingModelGLBase("Inverse Square", 1.0f, 0.0f, 1.0f) {}
};

class qnLightingModelInverseSquareFastFalloff : public qnLightingModelGLBase
{
public:
   qnLightingModelInverseSquareFastFalloff() : qnLightingModelGLBase("Inverse Square Fast Falloff", 1.0f, 0.0f, 10.0f) {}
};

class qnLightingModelNearLinear : public qnLightingModelGLBase
{
public:
   qnLightingModelNearLinear() : qnLightingModelGLBase("Near Linear", 1.0f, 1.0f, 0.0f) {}
};

class qnLightingModelNearLinearFastFalloff : public qnLightingModelGLBase
{
public:
   qnLightingModelNearLinearFastFalloff() : qnLightingModelGLBase("Near Linear Fast Falloff", 1.0f, 10.0f, 0.0f) {}
};

/// Squared distance from p to the segment a..b; 100000 for a segment of no
/// length (the light maps use it).
F32 distanceSquaredToSegment(const Point3F &a, const Point3F &b, const Point3F &p);
