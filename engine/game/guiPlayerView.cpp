/*
 * Shows a player model holding a weapon, seen from a camera that orbits it. setModel loads both
 * shapes, reskins the model and takes the orbit centre and nearest distance from its bounds. Left
 * drags change mRotation and right drags mOrbitDist; queryCamera limits the distance and builds
 * the camera from these values. renderScene then draws the model and hangs the weapon on its mount
 * node.
 */
#include "game/guiPlayerView.h"

#include "console/console.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementConsoleClass(GuiPlayerView);

namespace
{
   // The weapons of the built-in table: two groups of three model names
   // share a weapon each; every other model holds the third.
   const char *const HeavyModels[] = {"shapes/mover.dts", "shapes/heavy.dts", "shapes/tank.dts"};
   const char *const LightModels[] = {"shapes/scout.dts", "shapes/light.dts", "shapes/runner.dts"};
   const char *const HeavyWeapon = "shapes/gun.dts";
   const char *const LightWeapon = "shapes/pistol.dts";
   const char *const OtherWeapon = "shapes/blaster.dts";

   // The match is exact, directory and case included, so a model named in any other way gets
   // OtherWeapon.
   bool inGroup(const char *name, const char *const (&group)[3])
   {
      for (const char *model : group)
         if (std::strcmp(name, model) == 0)
            return true;
      return false;
   }

   /// An instance of the shape file with its materials, or null when it
   /// does not load; the directory of the file when given.
   TSShapeInstance *loadInstance(const char *name, const char **directory = nullptr)
   {
      ResourceHandle<TSShape> shape(name);
      if (!shape)
         return nullptr;
      // The directory is borrowed from the resource, not copied, so it is for use while the shape
      // stays loaded. It is not written when loading fails.
      if (directory)
      {
         const ResourceObject *object = shape.getObject();
         *directory = object->path ? object->path : "";
      }
      return new TSShapeInstance(shape, true);
   }
}

GuiPlayerView::GuiPlayerView()
   : mMouseState(Idle), mModel(nullptr), mWeapon(nullptr), mLastMouse(0, 0), mModelMountNode(-1),
     mWeaponMountNode(-1), mSequence(0), mCameraPos(0, 0, 0), mRotation(0, 0, 0), mOrbitCenter(0, 0, 0),
     mMinOrbitDist(0), mOrbitDist(0)
{
   // The view answers the left button from the start, as buttons do.
   mActive = true;
}

GuiPlayerView::~GuiPlayerView()
{
   delete mModel;
   delete mWeapon;
}

bool GuiPlayerView::onWake()
{
   if (!Parent::onWake())
      return false;
   // Each wake starts from the same view, 3.5 units out and turned 3.9 radians about z, whatever
   // earlier drags left.
   mCameraPos = Point3F(0, 1.75f, 1.25f);
   mCameraMatrix.identity();
   mCameraMatrix.setPosition(mCameraPos);
   mRotation = Point3F(0, 0, 3.9f);
   mOrbitCenter = Point3F(0, 0, 0);
   mOrbitDist = 3.5f;
   return true;
}

const char *GuiPlayerView::weaponFor(const char *modelName)
{
   if (inGroup(modelName, HeavyModels))
      return HeavyWeapon;
   if (inGroup(modelName, LightModels))
      return LightWeapon;
   return OtherWeapon;
}

bool GuiPlayerView::skinnedName(const char *name, const char *skin, char *out, U32 size)
{
   // A null name counts as length 0 and is refused. Six characters is the shortest name with
   // something after "base.".
   const size_t length = name ? std::strlen(name) : 0;
   if (length < 6 || length > 199)
      return false;
   const char *base = std::strstr(name, "base.");
   if (!base)
      return false;
   // Only the first "base." is replaced, and what stands before it is kept: "rbase.head" with skin
   // "blue" becomes "rblue.head". A result longer than size is cut short.
   std::snprintf(out, size, "%.*s%s.%s", int(base - name), name, skin, base + 5);
   return true;
}

void GuiPlayerView::reSkin(const char *directory, const char *skin)
{
   if (!mModel->getMaterialList())
      return;
   // The copy comes before any texture is replaced, so that other users of the shape keep theirs;
   // the list is fetched again afterwards because the copy may be a different object.
   mModel->copyMaterialList();
   TSMaterialList *materials = mModel->getMaterialList();
   for (U32 i = 0; i < materials->size(); i++)
   {
      const char *name = materials->getMaterialName(i);
      char skinned[256];
      if (!skinnedName(name, skin, skinned, sizeof(skinned)))
         continue;
      // Shape textures lie beside the shape, as the instance loads them.
      char path[1024];
      std::snprintf(path, sizeof(path), "%s%s%s", directory, *directory ? "/" : "", skinned);
      TextureRef texture(path, TextureKind::Mipped, false);
      // A skin without a texture for this material falls back to the base texture, so a partial
      // skin still gives a complete model.
      if (texture.isNull() || texture.getGLTexture() == 0)
      {
         std::snprintf(path, sizeof(path), "%s%s%s", directory, *directory ? "/" : "", name);
         texture.set(path, TextureKind::Mipped, false);
      }
      materials->getMaterial(i) = texture;
   }
}

void GuiPlayerView::setModel(const char *shapeName, const char *skin)
{
   mRotation.z = sharedRandom.nextFloat() * 3.14f - 4.14f;
   delete mModel;
   delete mWeapon;
   // Both are cleared before loading because the early return below would otherwise leave mWeapon
   // dangling, to be drawn or deleted again.
   mModel = mWeapon = nullptr;

   const char *directory = "";
   mModel = loadInstance(shapeName, &directory);
   if (!mModel)
      return;
   reSkin(directory, skin);
   TSShape *shape = mModel->getShape();
   mOrbitCenter = shape->center;
   mMinOrbitDist = shape->radius;

   mWeapon = loadInstance(weaponFor(shapeName));
   if (mWeapon)
   {
      // A node that is not found needs no handling here: renderScene checks both indices and then
      // draws the model without its weapon.
      mModelMountNode = shape->findNode(shape->findName("mount0"));
      TSShape *weapon = mWeapon->getShape();
      mWeaponMountNode = weapon->findNode(weapon->findName("mountPoint"));
   }
}

void GuiPlayerView::setSeq(S32 index)
{
   // The unsigned cast rejects negatives with the same test: -1 becomes 4294967295. An index
   // outside 0 to 6 keeps the earlier choice.
   if (U32(index) <= 6)
      mSequence = index;
}

void GuiPlayerView::onMouseDown(const GuiEventInfo &event)
{
   if (!mActive || !mVisible || !mAwake)
      return;
   mMouseState = Turning;
   mLastMouse = event.mousePoint;
   captureMouse();
}

void GuiPlayerView::onMouseDragged(const GuiEventInfo &event)
{
   if (mMouseState != Turning)
      return;
   // A hundredth of a radian per pixel, so 100 pixels turn the view by 1 radian. Moving mLastMouse
   // along makes each event add only its own movement.
   mRotation.x += F32(event.mousePoint.y - mLastMouse.y) * 0.01f;
   mRotation.z += F32(event.mousePoint.x - mLastMouse.x) * 0.01f;
   mLastMouse = event.mousePoint;
}

void GuiPlayerView::onMouseUp(const GuiEventInfo &)
{
   // Both buttons share one state and one capture, so releasing either ends whichever drag is
   // running.
   releaseMouse();
   mMouseState = Idle;
}

void GuiPlayerView::onRightMouseDown(const GuiEventInfo &event)
{
   mMouseState = Zooming;
   mLastMouse = event.mousePoint;
   captureMouse();
}

void GuiPlayerView::onRightMouseDragged(const GuiEventInfo &event)
{
   if (mMouseState != Zooming)
      return;
   // Dragging down moves the camera away, 0.5 units for 50 pixels. The limits are applied later,
   // in queryCamera.
   mOrbitDist += F32(event.mousePoint.y - mLastMouse.y) * 0.01f;
   mLastMouse = event.mousePoint;
}

void GuiPlayerView::onRightMouseUp(const GuiEventInfo &)
{
   releaseMouse();
   mMouseState = Idle;
}

void GuiPlayerView::onMouseEnter(const GuiEventInfo &) { callScript("onMouseEnter"); }

void GuiPlayerView::onMouseLeave(const GuiEventInfo &) { callScript("onMouseLeave"); }

bool GuiPlayerView::queryCamera(CameraView &camera)
{
   // At most 5, but never inside the model: a model wider than that is
   // seen from its radius (held there, not swapped with 5 every frame).
   if (mOrbitDist > 5.0f)
      mOrbitDist = 5.0f;
   if (mOrbitDist < mMinOrbitDist)
      mOrbitDist = mMinOrbitDist;

   MatrixF yaw, pitch;
   mathEulerToMatrix(Point3F(0, 0, mRotation.z), yaw);
   mathEulerToMatrix(Point3F(mRotation.x, 0, 0), pitch);
   // Pitch applies first and yaw then turns the result about the vertical, so the view never
   // rolls.
   mathMatrixMultiply(yaw, pitch, mCameraMatrix);
   // Column 1 is the viewing direction, so stepping back along it keeps the centre in the middle
   // of the view. Unrotated, with centre (0, 0, 1) and distance 3.5, the camera stands at (0,
   // -3.5, 1).
   mCameraPos = mOrbitCenter.minus(mCameraMatrix.getColumn(1).times(mOrbitDist));
   mCameraMatrix.setPosition(mCameraPos);

   camera.nearPlane = 0.1f;
   camera.farPlane = 2100.0f;
   camera.fov = 0.8975714f;
   camera.cameraMatrix = mCameraMatrix;
   camera.ortho = false;
   return true;
}

void GuiPlayerView::renderScene(const RectI &updateRect)
{
   if (!mModel)
      return;
   glClear(GL_DEPTH_BUFFER_BIT);
   glMatrixMode(GL_MODELVIEW);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);

   // Animating comes before the weapon step below, which reads the model's node transforms.
   mModel->animate();
   mModel->render();

   if (mWeapon && mModelMountNode >= 0 && mModelMountNode < S32(mModel->nodeTransforms.size()) &&
       mWeaponMountNode >= 0 && mWeaponMountNode < S32(mWeapon->nodeTransforms.size()))
   {
      // The weapon's mount point lands on the model's mount node.
      MatrixF mount = mModel->nodeTransforms[mModelMountNode];
      // Moving the mount by the negated weapon offset makes the two points meet. With an unrotated
      // mount at (0, 0, 2) and a weapon point at (0, 0.5, 0), the weapon is placed at (0, -0.5,
      // 2), which brings its point to (0, 0, 2). The weapon node's own rotation is not used.
      Point3F offset = mWeapon->nodeTransforms[mWeaponMountNode].getPosition();
      offset = Point3F(-offset.x, -offset.y, -offset.z);
      mount.transformPoint(offset);
      mount.setPosition(offset);
      glPushMatrix();
      dgl::MultMatrix(mount);
      mWeapon->render();
      glPopMatrix();
   }

   glDisable(GL_DEPTH_TEST);
   dgl::SetClipRect(updateRect);
   dgl::ResetGLState();
}

ConsoleMethod(GuiPlayerView, setModel, void, 4, 4, "playerView.setModel( raceGender, skin )")
{
   object->setModel(argv[2], argv[3]);
}

ConsoleMethod(GuiPlayerView, setSeq, void, 3, 3, "playerView.setSeq( index )")
{
   // Text that is not a number parses as 0 and so selects index 0.
   object->setSeq(S32(std::strtol(argv[2], nullptr, 10)));
}
