/*
 * Puts one animated, slowly turning shape into the client's scene and lets scripts change its skin
 * and animation. Registration loads the shape, builds the instance that draws it and, if a
 * sequence is named, a thread to play it, then enters the scene. From then on the drawing drives
 * everything: each draw computes the turn from the clock, advances the animation, reports triggers
 * to script, picks the detail level and renders. The instance and its thread live from onAdd to
 * onRemove, so the methods that use them test for null first.
 */
#include "game/main/demoShape.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>

ImplementConsoleClass(DemoShape);

DemoShape::DemoShape()
   : mShapeFile(""), mSequence(""), mSkin(""), mSpin(0.0f), mFog(0.0f), mFogColor(0.5f, 0.5f, 0.6f, 1.0f), mShapeInstance(nullptr),
     mLastDetail(-1), mThread(nullptr), mLastAdvance(0)
{
   mTypeMask = 1;
   mNetFlags |= IsGhost;
}

DemoShape::~DemoShape()
{
   // Covers an object whose onAdd failed after the instance was built; onRemove sets the pointer
   // to null, so a normal removal does not free it twice.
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
   addField("sequence", TypeString, FieldOffset(mSequence, DemoShape));
   endFieldGroup("Misc");
}

bool DemoShape::onAdd()
{
   // Loaded before the parent's onAdd, so a missing shape refuses the object before it is
   // registered or in the scene.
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
   if (mSequence && *mSequence)
   {
      // An unknown sequence only warns: the object is still added, without a thread, and blendTo
      // then returns false.
      const S32 index = mShape->findSequence(mShape->findName(mSequence));
      if (index < 0)
         Con::printWarning("DemoShape: the shape \"%s\" has no sequence \"%s\".", mShapeFile, mSequence);
      else if ((mThread = mShapeInstance->createThread()) != nullptr)
         mShapeInstance->setThreadSequence(mThread, index, 0.0f);
   }
   if (!Parent::onAdd())
      return false;
   setTransform(getTransform());
   return enterScene();
}

void DemoShape::onRemove()
{
   // Out of the scene first, so that no draw can reach the instance being freed. The thread came
   // from that instance, so its pointer is cleared with it.
   leaveScene();
   delete mShapeInstance;
   mShapeInstance = nullptr;
   mThread = nullptr;
   Parent::onRemove();
}

void DemoShape::inspectPostApply()
{
   // Of the edited fields only the skin needs applying here: spin and fog are read anew at each
   // draw, while shapeFile and sequence are read in onAdd alone.
   if (mShapeInstance)
      mShapeInstance->reSkin(mSkin && *mSkin ? mSkin : "base");
   Parent::inspectPostApply();
}

void DemoShape::setSkin(const char *skin)
{
   // The string table's copy outlives the caller's text. A skin set before the object is added is
   // kept here and applied by onAdd.
   mSkin = StringTable->insert(skin ? skin : "");
   if (mShapeInstance)
      mShapeInstance->reSkin(*mSkin ? mSkin : "base");
}

bool DemoShape::blendTo(const char *sequence, F32 seconds)
{
   // There must be a running thread to blend from, so a shape added without a sequence cannot
   // start one this way.
   if (!mShapeInstance || !mThread)
      return false;
   const S32 index = mShape->findSequence(mShape->findName(sequence));
   if (index < 0)
      return false;
   mShapeInstance->blendToSequence(mThread, index, 0.0f, seconds, true);
   return true;
}

const char *DemoShape::getSequenceName() const
{
   if (!mThread)
      return "";
   const char *name = mShape->getName(mThread->sequence->nameIndex);
   return name ? name : "";
}

void DemoShape::advanceThread(U32 milliseconds)
{
   if (!mThread)
      return;
   // The first draw starts the clock; a long pause (a hidden window) is not
   // played through all at once.
   const U32 elapsed = mLastAdvance ? milliseconds - mLastAdvance : 0;
   // 0 marks a clock not yet started, so a draw at time 0 is stored as 1.
   mLastAdvance = milliseconds ? milliseconds : 1;
   // Draws at 5000 and 5016 ms advance 0.016 s; a gap of 4000 ms is cut to 1 s.
   mShapeInstance->advanceTime(F32(elapsed < 1000 ? elapsed : 1000) * 0.001f);
   for (U32 trigger = 1; trigger <= 30; trigger++)
      if (mShapeInstance->getTriggerState(trigger, true))
      {
         char number[12];
         strFormat(number, sizeof(number), "%u", trigger);
         const char *argv[] = {"onTrigger", "", number};
         Con::execute(this, 3, argv);
      }
}

F32 DemoShape::angleAt(U32 milliseconds) const
{
   // Taken from the clock itself, so no angle is stored between draws: a spin of 90 at 5000 ms
   // gives 450, which wraps to 90 degrees.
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
   // OpenGL applies the last matrix first: the shape turns about its own z axis, then is scaled,
   // then placed in the world.
   glRotatef(angleAt(Platform::getVirtualMilliseconds()), 0.0f, 0.0f, 1.0f);
   // The thread moves on before animate() below, so the pose drawn belongs to this draw's time.
   advanceThread(Platform::getVirtualMilliseconds());
   mShapeInstance->pickDetailLevel();
   mLastDetail = mShapeInstance->getCurrentDetail();
   TSShapeInstance::prepareFogTexture(mFog, &mFogColor);
   mShapeInstance->animate();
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
   // Only renderObject sets this, so a shape that is culled keeps the level of its last draw.
   return object->getLastDetail();
}

ConsoleMethod(DemoShape, blendTo, bool, 4, 4,
              "(sequence, seconds) Changes the shape's animation to the named sequence over the seconds.")
{
   return object->blendTo(argv[2], strToFloat(argv[3]));
}

ConsoleMethod(DemoShape, getSequence, const char *, 2, 2, "() The name of the sequence the shape plays.")
{
   return object->getSequenceName();
}
