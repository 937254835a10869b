#include "game/main/demoShape.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

ImplementConsoleClass(DemoShape);

DemoShape::DemoShape()
   : mShapeFile(""), mSkin(""), mSpin(0.0f), mFog(0.0f), mFogColor(0.5f, 0.5f, 0.6f, 1.0f), mShapeInstance(nullptr),
     mLastDetail(-1)
{
   mTypeMask = 1;
   mNetFlags |= IsGhost;
}

DemoShape::~DemoShape()
{
   delete mShapeInstance;
}

void DemoShape::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("shapeFile", TypeString, FieldOffset(mShapeFile, DemoShape));
   addField("skin", TypeString, FieldOffset(mSkin, DemoShape));
   addField("spin", TypeF32, FieldOffset(mSpin, DemoShape));
   addField("fog", TypeF32, FieldOffset(mFog, DemoShape));
   addField("fogColor", TypeColorF, FieldOffset(mFogColor, DemoShape));
   endFieldGroup("Misc");
}

bool DemoShape::onAdd()
{
   mShape = ResourceHandle<TSShape>(mShapeFile);
   if (!mShape)
   {
      Con::printError("DemoShape: could not load the shape \"%s\".", mShapeFile);
      return false;
   }
   mShapeInstance = new TSShapeInstance(mShape, true);
   if (mSkin && *mSkin)
      mShapeInstance->reSkin(mSkin);
   mObjBox = mShape->bounds;
   if (!Parent::onAdd())
      return false;
   setTransform(getTransform());
   return enterScene();
}

void DemoShape::onRemove()
{
   leaveScene();
   delete mShapeInstance;
   mShapeInstance = nullptr;
   Parent::onRemove();
}

void DemoShape::inspectPostApply()
{
   if (mShapeInstance)
      mShapeInstance->reSkin(mSkin && *mSkin ? mSkin : "base");
   Parent::inspectPostApply();
}

void DemoShape::setSkin(const char *skin)
{
   mSkin = StringTable->insert(skin ? skin : "");
   if (mShapeInstance)
      mShapeInstance->reSkin(*mSkin ? mSkin : "base");
}

F32 DemoShape::angleAt(U32 milliseconds) const
{
   return std::fmod(mSpin * F32(milliseconds) * 0.001f, 360.0f);
}

bool DemoShape::prepRenderImage(SceneState *state, U32, U32, bool)
{
   if (!mShapeInstance || !state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   state->addRenderImage(image);
   return false;
}

void DemoShape::renderObject(SceneState *, SceneRenderImage *)
{
   if (!mShapeInstance)
      return;
   // The shape's own depth-tested drawing; the view clears depth per frame.
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   glRotatef(angleAt(Platform::getVirtualMilliseconds()), 0.0f, 0.0f, 1.0f);
   mShapeInstance->pickDetailLevel();
   mLastDetail = mShapeInstance->getCurrentDetail();
   TSShapeInstance::prepareFogTexture(mFog, &mFogColor);
   mShapeInstance->render();
   glPopMatrix();
   glDisable(GL_DEPTH_TEST);
}

ConsoleMethod(DemoShape, setSkin, void, 3, 3, "(skin) Draws the shape with the skin (\"base\" for its own).")
{
   object->setSkin(argv[2]);
}

ConsoleMethod(DemoShape, getDetail, S32, 2, 2, "() The detail level of the last draw; -1 when nothing was drawn.")
{
   return object->getLastDetail();
}
