/*
 * Works out the combined alpha and picks the colour and texture name a draw uses, where lighting
 * and texture manager state can override the default.
 */
#include "ts/tsShapeRenderState.h"

#include "lightingSystem/lightManager.h"

#include <cmath>

ShapeRenderState gShapeRenderState;

bool ShapeRenderState::updateAlpha()
{
   const F32 previous = combinedAlpha;
   combinedAlpha = envTerm * fade * fogTerm * instanceAlpha;
   // The new value is stored either way: 0.5 to 0.498 reports true, 0.5 to 0.4995 false.
   return std::fabs(combinedAlpha - previous) > 0.001f;
}

ColorF ShapeRenderState::lightingColor(const ColorF &color)
{
   const LightManager::ObjectLighting &lighting = LightManager::smObjectLighting;
   return lighting.useObjectColor ? lighting.objectColor : color;
}

U32 ShapeRenderState::glNameOf(const TextureRef &texture)
{
   const CachedTexture *entry = texture.getEntry();
   if (!entry)
      return 0;
   if (TextureManager::smallTexturesActive && entry->smallTexGLName)
      return entry->smallTexGLName;
   return entry->texGLName;
}
