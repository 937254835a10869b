// The sky: the background of a mission. So far it holds what the scene
// graph reads of it, its environment map (which may be empty); it hands its
// fog values to its scene graph when they change.
#pragma once
#include "dgl/textureManager.h"
#include "sim/sceneObject.h"

class Sky : public SceneObject
{
public:
   enum
   {
      EnvironmentObjectType = 0x2,
   };

   Sky();

   TextureRef getEnvironmentMap() const { return mEnvironmentMap; }
   void setEnvironmentMap(const TextureRef &map) { mEnvironmentMap = map; }

private:
   TextureRef mEnvironmentMap;
};
