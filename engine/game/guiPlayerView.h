// GuiPlayerView: a 3D view for menus showing one character shape, re-skinned
// by a skin name, holding a weapon shape on its "mount0" node; the left
// mouse button turns the camera about the shape, the right one moves it
// nearer or farther. It needs no running game: the shapes load straight
// from resources.
//
// Invariants a caller must know:
// - The camera is reset whenever the view wakes; setModel may come before
//   or after.
// - The orbit distance never falls below the model's radius and, above
//   that, never exceeds 5.
// - The view owns its two shape instances and gives each model its own
//   material list, so re-skinning touches no other user of the shape.
// - Main thread only.
#pragma once
#include "gui/core/guiTSControl.h"
#include "math/mathMatrix.h"

class TSShapeInstance;

class GuiPlayerView : public GuiTSCtrl
{
   DeclareConsoleClass(GuiPlayerView, GuiTSCtrl);

public:
   enum MouseState
   {
      Idle = 0,
      Turning = 1,
      Zooming = 2,
   };

   GuiPlayerView();
   ~GuiPlayerView() override;
   static void declareFields() { Parent::declareFields(); }

   bool onWake() override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   void onRightMouseDragged(const GuiEventInfo &event) override;
   void onRightMouseUp(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   bool queryCamera(CameraView &camera) override;
   void renderScene(const RectI &updateRect) override;

   /// The model of that shape file in that skin, and the weapon the built-in
   /// table gives the model's name; an unloadable model leaves the view empty.
   void setModel(const char *shapeName, const char *skin);
   /// Keeps an index of 0..6; the view plays no sequence.
   void setSeq(S32 index);

   /// "<before base.><skin>.<after base.>" for a material name of 6 to 199
   /// characters holding "base."; false (out untouched) for any other name.
   static bool skinnedName(const char *name, const char *skin, char *out, U32 size);
   /// The weapon shape file of a model name.
   static const char *weaponFor(const char *modelName);

   TSShapeInstance *getModel() const { return mModel; }
   TSShapeInstance *getWeapon() const { return mWeapon; }
   S32 getSequence() const { return mSequence; }
   S32 getMouseState() const { return mMouseState; }
   F32 getOrbitDistance() const { return mOrbitDist; }
   const Point3F &getRotation() const { return mRotation; }
   S32 getModelMountNode() const { return mModelMountNode; }
   S32 getWeaponMountNode() const { return mWeaponMountNode; }

private:
   /// Each material's skinned texture beside the shape, or its own.
   void reSkin(const char *directory, const char *skin);

   S32 mMouseState;
   TSShapeInstance *mModel;
   TSShapeInstance *mWeapon;
   Point2I mLastMouse;
   S32 mModelMountNode;
   S32 mWeaponMountNode;
   S32 mSequence;
   Point3F mCameraPos;
   MatrixF mCameraMatrix;
   Point3F mRotation;
   Point3F mOrbitCenter;
   F32 mMinOrbitDist;
   F32 mOrbitDist;
};
