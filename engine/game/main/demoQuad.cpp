#include "game/main/demoQuad.h"
#include "sceneGraph/sceneGraph.h"

#include "console/consoleTypes.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"

ImplementConsoleClass(DemoQuad);

U32 DemoQuad::smRenderCount = 0;

DemoQuad::DemoQuad() : mSize(1.0f, 1.0f), mColor(255, 255, 255, 255), mGround(false)
{
   mTypeMask = 1;
   mNetFlags |= IsGhost;
   updateBox();
}

void DemoQuad::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("size", TypePoint2F, FieldOffset(mSize, DemoQuad));
   addField("color", TypeColorI, FieldOffset(mColor, DemoQuad));
   addField("ground", TypeBool, FieldOffset(mGround, DemoQuad));
   endFieldGroup("Misc");
}

void DemoQuad::updateBox()
{
   if (isGlobalBounds())
      return;
   mObjBox = Box3F(-mSize.x * 0.5f, -0.05f, -mSize.y * 0.5f, mSize.x * 0.5f, 0.05f, mSize.y * 0.5f);
}

bool DemoQuad::onAdd()
{
   updateBox();
   // The ground stands in for a terrain that is not drawn: like a terrain it
   // meets every search, so no cull (the terrain's occlusion included) hides
   // it; a terrain that draws covers it by depth.
   if (mGround)
      enableGlobalBounds();
   if (!Parent::onAdd())
      return false;
   return enterScene();
}

void DemoQuad::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

void DemoQuad::inspectPostApply()
{
   updateBox();
   Parent::inspectPostApply();
}

void DemoQuad::setQuad(const Point2F &size, const ColorI &color)
{
   mSize = size;
   mColor = color;
   updateBox();
   setTransform(getTransform());
}

bool DemoQuad::prepRenderImage(SceneState *state, U32, U32, bool)
{
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   if (isTranslucent())
   {
      image->isTranslucent = true;
      image->sortType = SortByPoint;
      state->setImageSortPoint(this, image);
   }
   else if (mGround)
      image->sortType = SortGround;
   state->addRenderImage(image);
   return false;
}

void DemoQuad::renderObject(SceneState *, SceneRenderImage *)
{
   smRenderCount++;
   const F32 x = mSize.x * 0.5f * mObjScale.x, z = mSize.y * 0.5f * mObjScale.z;
   Point3F corners[4] = {Point3F(-x, 0, -z), Point3F(x, 0, -z), Point3F(x, 0, z), Point3F(-x, 0, z)};
   // The ground goes under a terrain that draws: it tests depth then.
   const bool underTerrain = mGround && gClientSceneGraph && gClientSceneGraph->getCurrentTerrain();
   const bool depthWasOn = glIsEnabled(GL_DEPTH_TEST);
   if (underTerrain)
   {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
   }
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glColor4ub(mColor.red, mColor.green, mColor.blue, mColor.alpha);
   glBegin(GL_QUADS);
   for (Point3F &corner : corners)
   {
      getRenderTransform().transformPoint(corner);
      glVertex3f(corner.x, corner.y, corner.z);
   }
   glEnd();
   glDisable(GL_BLEND);
   // What is drawn after it (the movers) keeps the depth test it had.
   if (underTerrain && !depthWasOn)
      glDisable(GL_DEPTH_TEST);
   glColor4ub(255, 255, 255, 255);
}
