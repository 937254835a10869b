#include "sceneGraph/detailManager.h"

DetailManager *gDetailManager = nullptr;

DetailManager::DetailManager()
{
   gDetailManager = this;
}

DetailManager::~DetailManager()
{
   if (gDetailManager == this)
      gDetailManager = nullptr;
}
