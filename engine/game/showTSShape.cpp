/*
 * Loads one shape, keeps its animation threads and draws it as an object of the client scene. The
 * constructor loads and places the shape; registering it then runs onAdd, which puts it in the
 * scene and makes it the viewer's current shape. On each step advance moves the threads and poses
 * the instance, while prepRenderImage queues an image for renderObject to draw. Moves go through
 * setPosition, which keeps the matrix, the centre and the object's transform in step.
 */
#include "game/showTSShape.h"

#include "console/console.h"
#include "console/simBase.h"
#include "console/simSet.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/showTool.h"
#include "gui/core/guiControl.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "terrain/terrData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
   const U32 StaticObjectType = 0x2;

   /// The control of that name, or null.
   SimObject *control(const char *name) { return Sim::findObject(name); }

   // Null gives false, because a dynamic_cast of null is null, so a failed lookup can be passed
   // straight in.
   bool isAwakeControl(SimObject *object)
   {
      GuiControl *gui = dynamic_cast<GuiControl *>(object);
      return gui && gui->isAwake();
   }

   // The object must not be null; a field without a value reads as 0.
   F32 controlValue(SimObject *object)
   {
      const char *value = object->getDataField(StringTable->insert("value"), nullptr);
      return value ? F32(std::atof(value)) : 0.0f;
   }
}

// A failed load returns early and leaves the instance null, so the creator has to ask shapeLoaded
// before registering. The name is interned because the pointer is kept after the caller's text may
// be gone.
ShowTSShape::ShowTSShape(const char *shapeName) : mShapeName(StringTable->insert(shapeName ? shapeName : ""))
{
   mTypeMask |= StaticObjectType;
   // A shape script may declare constructor datablocks for the shape.
   const char *extension = std::strstr(mShapeName, ".dts");
   if (extension)
   {
      // Swaps the first ".dts" for ".cs" and keeps what follows it: "a/b.dts" runs "a/b.cs". This
      // comes before the load below, so the datablocks are declared by the time the shape is
      // fetched.
      const std::string script = std::string(mShapeName, extension) + ".cs" + (extension + 4);
      Con::callFunction(2, "exec", script.c_str());
   }

   ResourceHandle<TSShape> shape(mShapeName);
   if (!shape)
      return;
   mShapeInstance = new TSShapeInstance(shape, true);
   // Every shape shows the one environment map; the texture manager keeps
   // a single copy of it.
   mShapeInstance->setEnvironmentMap(TextureRef("emap.bmp", TextureKind::Mipped, true));
   newThread();
   // The centre offset and the identity matrix must be in place before setPosition, which adds the
   // first to the position and writes only the translation of the second.
   mShapeCentre = shape->bounds.getCenter();
   mShapeRotation.identity();
   setPosition(gShowTool.cameraPosition);
}

ShowTSShape::~ShowTSShape()
{
   delete mShapeInstance;
}

// The instance is tested first, so an unloaded shape never reaches the parent's registration. The
// transform and the object box are set before the world box is recomputed, and all of that before
// the container and scene graph receive the object.
bool ShowTSShape::onAdd()
{
   if (!mShapeInstance || !Parent::onAdd())
      return false;
   setTransform(mShapeRotation);
   setObjBox(mShapeInstance->getShape()->bounds);
   recomputeWorldBox();
   gShowTool.orbit(this);
   gClientContainer.addObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->insertObject(this);

   SimSet *set = nullptr;
   // The first shape registered creates the set; later ones find it by name.
   if (!Sim::findObject("showSet", set))
   {
      set = new SimSet;
      set->registerObjectWithName("showSet");
      Sim::getRootGroup()->addObject(set);
   }
   set->addObject(this);
   gShowTool.shapeAdded(this);
   return true;
}

// Undoes onAdd before the parent's removal runs. The tool drops its pointers here, while the
// object and its instance still exist.
void ShowTSShape::onRemove()
{
   if (mSceneGraph)
      mSceneGraph->removeObject(this);
   if (getContainer())
      getContainer()->removeObject(this);
   gShowTool.shapeRemoved(this);
   Parent::onRemove();
}

void ShowTSShape::setPosition(Point3F p)
{
   if (stickToGround && gClientSceneGraph)
      if (TerrainBlock *terrain = gClientSceneGraph->getCurrentTerrain())
      {
         F32 height;
         // Where the terrain gives no height, p keeps the z it came with. At (10, 10, 10) over
         // ground of height 3 the shape lands at (10, 10, 3).
         if (terrain->getHeight(Point2F(p.x, p.y), &height))
            p.z = height;
      }
   mCentre = p.plus(mShapeCentre);
   mShapeRotation.setPosition(p);
   setTransform(mShapeRotation);
}

void ShowTSShape::rotate(const MatrixF &rotation)
{
   MatrixF turned;
   // The product needs a matrix of its own, since mShapeRotation is also an input. Passing its
   // position through setPosition then refreshes the centre and puts the shape back on the ground
   // if it sticks.
   mathMatrixMultiply(rotation, mShapeRotation, turned);
   mShapeRotation = turned;
   setPosition(mShapeRotation.getPosition());
}

void ShowTSShape::newThread()
{
   if (!mShapeInstance || mShapeInstance->getShape()->sequences.empty())
      return;
   TSThread *thread = mShapeInstance->createThread();
   if (!thread)
      return;
   // The three lists grow together, and only once a thread exists, so an index means the same
   // thread in each.
   mThreads.push_back(thread);
   mPlaying.push_back(true);
   mThreadScale.push_back(1.0f);
}

void ShowTSShape::deleteThread(U32 index)
{
   if (index >= mThreads.size())
      return;
   // The instance must delete the thread while its pointer is still in the list. Later threads
   // then move down one: after deleting 1 of 0, 1, 2, the old thread 2 answers to index 1.
   mShapeInstance->deleteThread(mThreads[index]);
   mThreads.erase(mThreads.begin() + index);
   mPlaying.erase(mPlaying.begin() + index);
   mThreadScale.erase(mThreadScale.begin() + index);
}

void ShowTSShape::advance(U32 dt)
{
   if (!mShapeInstance)
      return;
   for (U32 i = 0; i < mThreads.size(); i++)
   {
      TSThread *thread = mThreads[i];
      if (!mPlaying[i])
         continue;
      // Positions are fractions of a duration, and during a transition the transition's duration
      // counts instead of the sequence's. With both scales 1, 50 ms of a 2 second sequence
      // advances 0.001 * 50 / 2 = 0.025. A zero duration is skipped to avoid dividing by it.
      const F32 duration = thread->inTransition ? thread->transition.duration : thread->sequence->duration;
      if (duration > 0.0f)
         thread->advance(thread->timeScale * mThreadScale[i] * 0.001f * F32(dt) / duration);
   }
   if (rootMotion)
   {
      // The ground transform is refreshed after the threads have moved, so the shape travels by
      // this step's motion.
      mShapeInstance->updateGroundTransform();
      rotate(mShapeInstance->groundTransform);
   }
   mShapeInstance->animate();
}

bool ShowTSShape::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A second call with the same state and key adds nothing, which keeps the shape from being
   // queued twice in one pass.
   if (state == mLastRenderState && stateKey == mLastStateKey)
      return false;
   mLastRenderState = state;
   mLastStateKey = stateKey;
   if (!mShapeInstance)
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortAfterTranslucent;
   state->addRenderImage(image);
   return false;
}

void ShowTSShape::renderObject(SceneState *state, SceneRenderImage *)
{
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);

   // Lit by the viewer's one directional light.
   const GLboolean lighting = glIsEnabled(GL_LIGHTING), light0 = glIsEnabled(GL_LIGHT0);
   glEnable(GL_LIGHTING);
   glEnable(GL_LIGHT0);
   const GLfloat zero[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 1};
   const GLfloat diffuse[4] = {gShowTool.diffuse.red, gShowTool.diffuse.green, gShowTool.diffuse.blue, 1};
   const GLfloat ambient[4] = {gShowTool.ambient.red, gShowTool.ambient.green, gShowTool.ambient.blue, 0};
   // OpenGL transforms a light's position by the modelview matrix current at this call, so its
   // place after the object's matrix matters.
   glLightfv(GL_LIGHT0, GL_POSITION, gShowTool.lightDirection);
   glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
   // Ambient light comes from the light model alone; giving it to light 0 as well would count it
   // twice.
   glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
   glLightfv(GL_LIGHT0, GL_SPECULAR, zero);
   glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
   glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
   glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
   glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
   glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);

   mShapeInstance->setEnvironmentMapOn(true, gShowTool.emapAlpha);

   SimObject *slider = control("showDetailSlider");
   if (Con::getVariableBool("$showAutoDetail"))
   {
      mShapeInstance->pickDetailLevel();
      if (isAwakeControl(slider))
      {
         char value[32];
         std::snprintf(value, sizeof(value), "%g",
                       F32(mShapeInstance->getCurrentDetail()) + 1.0f - mShapeInstance->getIntraDetail());
         setFieldValue(slider, "value", value);
      }
   }
   else if (slider)
   {
      const F32 v = controlValue(slider);
      const F32 whole = std::trunc(v);
      mShapeInstance->setDetailLevel(S32(whole), 1.0f - (v - whole));
   }

   SimObject *info1 = control("showDetailInfoText1"), *info2 = control("showDetailInfoText2");
   if (info1 && info2)
   {
      const TSShape *shape = mShapeInstance->getShape();
      const S32 detail = mShapeInstance->getCurrentDetail();
      // Guards the indexing below: a negative or too large detail has no entry, and the texts show
      // zeros instead. The sign is tested before the cast, which would turn -1 into a huge number.
      const bool drawn = detail >= 0 && U32(detail) < shape->details.size();
      const F32 distance = state->getCameraPosition().minus(getRenderedPosition()).length();
      const F32 size = dgl::RadiusToPixels(distance, shape->radius) * dgl::GetViewportScale() *
                       TSShapeInstance::smDetailAdjust;
      char text[128];
      std::snprintf(text, sizeof(text), "detail level: %i, detail size: %i", drawn ? detail : 0,
                    drawn ? S32(shape->details[detail].size) : 0);
      setFieldValue(info1, "text", text);
      std::snprintf(text, sizeof(text), "size: %g, polys: %i, dist: %g", size,
                    drawn ? shape->details[detail].polyCount : 0, distance);
      setFieldValue(info2, "text", text);
   }

   mShapeInstance->animate();
   mShapeInstance->render();

   // Lighting and light 0 return to what they were, but texturing, blending and the texture
   // environment are set to fixed values.
   if (!lighting)
      glDisable(GL_LIGHTING);
   if (!light0)
      glDisable(GL_LIGHT0);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   // glPopMatrix works on the current mode's stack, so each pop needs the mode its push had.
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
