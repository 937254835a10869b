// DemoShape: a shape placed in the client's world by the demonstration
// game, beside its quads, until the game's own shape objects exist. It
// draws "shapeFile" through a shape instance that chooses its detail level
// from the distance to the camera, turning "spin" degrees a second about
// its z axis; "skin" names the skin applied to it and "fog" the fog amount
// (0 to 1) it is drawn with, in "fogColor". "sequence" names the sequence
// its one animation thread plays from the start (none: the shape's
// defaults); blendTo changes it over some seconds. Time runs with the
// virtual clock from one draw to the next, and every trigger the thread
// passes calls the object's script method onTrigger(trigger number).
//
// Like DemoQuad it belongs to the client side only (its own ghost).
#pragma once
#include "core/resManager.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"

class TSShapeInstance;
class TSThread;

class DemoShape : public SceneObject
{
   DeclareConsoleClass(DemoShape, SceneObject);

public:
   DemoShape();
   ~DemoShape() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   void setSkin(const char *skin);
   // A timed change of the thread to the named sequence; false when the
   // shape has no sequence of that name.
   bool blendTo(const char *sequence, F32 seconds);
   // The name of the sequence the thread plays ("" without one).
   const char *getSequenceName() const;
   TSShapeInstance *getShapeInstance() const { return mShapeInstance; }
   // The turn in degrees at a time in milliseconds.
   F32 angleAt(U32 milliseconds) const;
   /// The detail level of the last draw (-1: nothing drawn).
   S32 getLastDetail() const { return mLastDetail; }

private:
   // Advances the thread to the virtual time and reports the triggers it
   // passed.
   void advanceThread(U32 milliseconds);

   const char *mShapeFile;
   const char *mSequence;
   const char *mSkin;
   F32 mSpin;
   F32 mFog;
   ColorF mFogColor;
   ResourceHandle<TSShape> mShape;
   TSShapeInstance *mShapeInstance;
   S32 mLastDetail;
   TSThread *mThread;
   U32 mLastAdvance;
};
