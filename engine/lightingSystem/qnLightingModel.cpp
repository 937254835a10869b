/*
 * Keeps the table of models and the binding state they share. Constructors fill the table, find
 * searches it by full name, and setLight and resetLight open and close a binding; the lighting
 * methods here are neutral defaults for derived models.
 */
#include "lightingSystem/qnLightingModel.h"
#include "lightingSystem/qnLightRecord.h"

#include <cstdio>
#include <cstring>

// Static storage is zeroed before constructors run, so models defined in other files can register
// during start-up.
qnLightingModel *qnLightingModel::smModels[MaxModels];
U32 qnLightingModel::smModelCount;

qnLightingModel::qnLightingModel(const char *shortName) : mInUse(false), mPrepared(false), mLight(nullptr)
{
   snprintf(mName, sizeof(mName), "QN - %s (Lumagrid)", shortName);
   if (smModelCount < MaxModels)
      smModels[smModelCount++] = this;
}

void qnLightingModel::setLight(qnLightRecord *light)
{
   mLight = light;
   mInUse = true;
   // Terms prepared for the previous light do not fit the new one.
   mPrepared = false;
}

void qnLightingModel::setupGLLight(U32)
{
}

void qnLightingModel::prepareStaticLighting()
{
   mPrepared = true;
}

void qnLightingModel::lightPoint(const Point3F &, const Point3F &, ColorF &, ColorF &, Point3F &)
{
}

void qnLightingModel::resetLight()
{
   mInUse = false;
   mPrepared = false;
   mLight = nullptr;
}

F32 qnLightingModel::getScoreAttenuation(const qnLightRecord *, const Point3F &)
{
   return 0.0f;
}

qnLightingModel *qnLightingModel::find(const char *name)
{
   if (name && name[0])
      for (U32 i = 0; i < smModelCount; i++)
         if (strcmp(smModels[i]->mName, name) == 0)
            return smModels[i];
   // The first model registered is the default (Stock).
   return smModelCount ? smModels[0] : nullptr;
}
