// The render image of a placed building: which detail level to draw and
// the interior zone the frame's walk started from (0: the outside).
#pragma once
#include "sceneGraph/sceneRenderImage.h"

class InteriorRenderImage : public SceneRenderImage
{
public:
   U32 detailLevel = 0;
   U32 baseZone = 0;
};
