// GuiControlProfile: the shared look and behaviour of a family of controls
// (focus and hit flags, colours, border style, font, text options, a bitmap
// cut into pieces, button sounds). Scripts make profiles as named objects;
// controls refer to them through TypeGuiProfile fields.
//
// Invariants a caller must know:
// - The font and the texture exist exactly while the reference count is
//   above 0 (incRef loads them on the first reference, decRef releases them
//   at the last); the bitmap array, once built, stays until the profile goes.
// - A profile made while "GuiDefaultProfile" exists starts as a copy of it
//   (all but "mouseOverSelected").
// - Profiles live in "GuiDataGroup". A holder that keeps a pointer to a
//   profile watches it (deleteNotify) and drops it when it is deleted.
// - Main thread only.
#pragma once
#include "console/consoleTypes.h"
#include "console/simObject.h"
#include "core/resManager.h"
#include "core/tVector.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"

class AudioProfile;

class GuiControlProfile : public SimObject
{
   DeclareConsoleClass(GuiControlProfile, SimObject);

public:
   enum Justification
   {
      LeftJustify = 0,
      RightJustify = 1,
      CenterJustify = 2,
   };
   enum
   {
      FontColorCount = 10,
   };

   GuiControlProfile();
   ~GuiControlProfile() override;
   static void declareFields();

   bool onAdd() override;

   void incRef();
   void decRef();
   S32 getRefCount() const { return mRefCount; }
   /// Cuts the bitmap into the rectangles between separator-coloured pixels;
   /// built once. The number of rectangles.
   S32 constructBitmapArray();

   S32 mRefCount;
   bool mTabable;
   bool mCanKeyFocus;
   bool mModal;
   bool mOpaque;
   ColorI mFillColor;
   ColorI mFillColorHL;
   ColorI mFillColorNA;
   S32 mBorder;
   S32 mBorderThickness;
   ColorI mBorderColor;
   ColorI mBorderColorHL;
   ColorI mBorderColorNA;
   ColorI mBevelColorHL;
   ColorI mBevelColorLL;
   InternedString mFontType;
   S32 mFontSize;
   ColorI mFontColors[FontColorCount];
   ColorI &mFontColor;
   ColorI &mFontColorHL;
   ColorI &mFontColorNA;
   ColorI &mFontColorSEL;
   S32 mFontCharset;
   ResourceHandle<GFont> mFont;
   S32 mAlignment;
   bool mAutoSizeWidth;
   bool mAutoSizeHeight;
   bool mReturnTab;
   bool mNumbersOnly;
   bool mMouseOverSelected;
   ColorI mCursorColor;
   Point2I mTextOffset;
   InternedString mBitmapName;
   TextureRef mTextureHandle;
   Vector<RectI> mBitmapArrayRects;
   AudioProfile *mSoundButtonDown;
   AudioProfile *mSoundButtonOver;
   SimObject *mProfileForChildren;

private:
   void copyFrom(const GuiControlProfile &other);
};

/// A field holding a GuiControlProfile pointer; a name that is no profile
/// stores "GuiDefaultProfile". Setting it moves one reference from the old
/// profile to the new.
DeclareConsoleType(TypeGuiProfile)
