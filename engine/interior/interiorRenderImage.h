// The render images of a placed building and of its sub-objects: which
// detail level to draw and, for the building, the interior zone the frame's
// walk started from (0: the outside).
#pragma once
#include "sceneGraph/sceneRenderImage.h"

class InteriorRenderImage : public SceneRenderImage
{
public:
   U32 detailLevel = 0;
   U32 baseZone = 0;
};

// A sub-object's image (a mirror): the sub-object is its object.
class SubObjectRenderImage : public InteriorRenderImage
{
};
