// TSLastDetail: a billboard detail level. The shape is drawn once, at load,
// from a set of directions around it into snapshots kept as textures; at run
// time the level draws one textured square facing the camera, showing the
// snapshot taken from the direction closest to the view.
//
// Pictures are ordered by equator step i (yaw i x 2 pi / steps - pi), then
// by polar row j = 0 .. 2 x numPolarSteps (upward views first); with
// includePoles two more, from straight below and straight above, end the
// list. A snapshot that could not
// be made (no window) leaves a null bitmap and texture: that picture draws
// untextured. Snapshots render into the frame buffer, so a TSLastDetail is
// made before a frame, never while one is drawn.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class GBitmap;
class TSShapeInstance;

class TSLastDetail
{
public:
   TSLastDetail(TSShapeInstance *instance, U32 numEquatorSteps, U32 numPolarSteps, F32 polarAngle, bool includePoles,
                S32 detail, S32 dimension);
   ~TSLastDetail();
   TSLastDetail(const TSLastDetail &) = delete;
   TSLastDetail &operator=(const TSLastDetail &) = delete;

   // Draws the square at the current GL modelview, alpha as its opacity.
   void render(F32 alpha, bool fogged);
   // The picture and roll for a modelview whose translation holds the
   // billboard's centre in camera space.
   void chooseView(const MatrixF &modelview);

   U32 getPictureCount() const { return mBitmaps.size(); }
   S32 getBitmapIndex() const { return mBitmapIndex; }
   F32 getRotationY() const { return mRotationY; }
   // The snapshot of a picture (null where none was made).
   const GBitmap *getBitmap(U32 picture) const { return mBitmaps[picture]; }
   const TextureRef &getTexture(U32 picture) const { return mTextures[picture]; }

private:
   U32 mNumEquatorSteps;
   U32 mNumPolarSteps;
   F32 mPolarAngle;
   bool mIncludePoles;
   Point3F mCenter;
   S32 mBitmapIndex = 0;
   F32 mRotationY = 0.0f;
   F32 mPolarStep = 0.0f;
   Vector<GBitmap *> mBitmaps;      // owned by their textures once registered
   Vector<TextureRef> mTextures;
   Vector<GBitmap *> mOwnedBitmaps; // snapshots no texture took
   Point3F mPoints[4];
};
