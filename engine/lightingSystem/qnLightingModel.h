// qnLightingModel: how one light record becomes lighting. A model is bound
// to one light (setLight), asked (GL installation, scoring attenuation,
// reach, the light-map lighting of one texel) and unbound (resetLight) in
// one call sequence, so its bound state never outlives a call.
//
// Every model is a static object that registers itself at construction;
// find looks a model up by its full name ("QN - %s (Lumagrid)" with the
// model's short name), and a null, empty or unknown name gives the default
// (Stock) model.
#pragma once
#include "math/mathBox.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "platform/types.h"

struct qnLightRecord;

class qnLightingModel
{
public:
   enum
   {
      MaxModels = 8,
      NameSize = 64,
   };

   explicit qnLightingModel(const char *shortName);
   virtual ~qnLightingModel() = default;

   /// Binds the model to the light and derives its GL parameters.
   virtual void setLight(qnLightRecord *light);
   /// Installs the bound light as GL light glLight (GL_LIGHT0 + i).
   virtual void setupGLLight(U32 glLight);
   /// Precomputes the spot cone terms for lightPoint.
   virtual void prepareStaticLighting();
   /// Light-map lighting of one texel into the caller's cleared colours.
   virtual void lightPoint(const Point3F &point, const Point3F &normal, ColorF &diffuseOut, ColorF &ambientOut,
                           Point3F &lightVectorOut);
   virtual void resetLight();
   /// The attenuation that scoring uses at a point, from the light given
   /// (no light need be bound).
   virtual F32 getScoreAttenuation(const qnLightRecord *light, const Point3F &point);
   virtual bool canLightBox(const Box3F &box) = 0;
   virtual F32 getMaxRange(bool dynamicThreshold, bool useAttenuation) = 0;
   /// (constant, linear, quadratic).
   virtual Point3F getAttenuation() = 0;

   const char *getName() const { return mName; }
   bool isInUse() const { return mInUse; }
   bool isPrepared() const { return mPrepared; }

   static qnLightingModel *find(const char *name);
   /// The registered models in construction order.
   static U32 getModelCount() { return smModelCount; }
   static qnLightingModel *getModel(U32 index) { return index < smModelCount ? smModels[index] : nullptr; }

protected:
   bool mInUse;
   bool mPrepared;
   qnLightRecord *mLight;
   char mName[NameSize];

private:
   static qnLightingModel *smModels[MaxModels];
   static U32 smModelCount;
};
