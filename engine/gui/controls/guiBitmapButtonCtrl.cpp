/*
 * Draws a button from one texture per state, and as its parent class does when the state has no
 * texture. setBitmap fills mTextures while the button is awake, onWake calls it again for the
 * stored name, and onSleep empties the array. Both render methods ask textureToDraw for the image,
 * which relies on currentState to rank the flags; the text variant then uses the same state to
 * choose the caption's colour.
 */
#include "gui/controls/guiBitmapButtonCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"

#include <string>

ImplementConsoleClass(GuiBitmapButtonCtrl);
ImplementConsoleClass(GuiBitmapButtonTextCtrl);

GuiBitmapButtonCtrl::GuiBitmapButtonCtrl() : mBitmapName(StringTable->insert(""))
{
   mBounds.extent.set(140, 30);
}

void GuiBitmapButtonCtrl::declareFields()
{
   Parent::declareFields();
   addField("bitmap", TypeFilename, FieldOffset(mBitmapName, GuiBitmapButtonCtrl));
}

void GuiBitmapButtonCtrl::releaseTextures()
{
   for (TextureRef &texture : mTextures)
      texture = TextureRef();
}

// The name is stored even when the button sleeps, because onWake passes it back in here to do the
// loading.
void GuiBitmapButtonCtrl::setBitmap(const char *name)
{
   mBitmapName = StringTable->insert(name);
   if (!mAwake)
      return;
   if (!*mBitmapName)
   {
      releaseTextures();
      invalidate();
      return;
   }
   // One name per state, by suffix; a state without its own file shows
   // the look it falls back to.
   const std::string base(mBitmapName);
   auto load = [&base](TextureRef &texture, const char *suffix, const TextureRef &fallback) {
      if (!texture.set((base + suffix).c_str(), TextureKind::OneLevel, true))
         texture = fallback;
   };
   // The plain name is tried before "_n". The order of the loads matters, since each fallback
   // copies a texture set earlier: with only "ok" and "ok_h" on disk, pressed shows "ok_h" and
   // inactive shows "ok".
   if (!mTextures[Normal].set(mBitmapName, TextureKind::OneLevel, true))
      load(mTextures[Normal], "_n", TextureRef());
   load(mTextures[Highlighted], "_h", mTextures[Normal]);
   load(mTextures[Depressed], "_d", mTextures[Highlighted]);
   load(mTextures[Inactive], "_i", mTextures[Normal]);
   invalidate();
}

// The order of the tests is the priority: inactive hides a press, and a press or a latched on
// state hides the highlight.
GuiBitmapButtonCtrl::State GuiBitmapButtonCtrl::currentState() const
{
   if (!mActive)
      return Inactive;
   if (mDepressed || mStateOn)
      return Depressed;
   if (mHighlighted)
      return Highlighted;
   return Normal;
}

// A null result tells the caller to draw the parent's look instead. The pressed state gets no
// substitute here.
const TextureRef &GuiBitmapButtonCtrl::textureToDraw(bool highlightFallsBack) const
{
   const State state = currentState();
   const TextureRef &texture = mTextures[state];
   const bool fallsBack = state == Inactive || (state == Highlighted && highlightFallsBack);
   return !texture && fallsBack ? mTextures[Normal] : texture;
}

bool GuiBitmapButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   // Loading needs mAwake, so this must follow the parent's wake.
   setBitmap(mBitmapName);
   return true;
}

void GuiBitmapButtonCtrl::onSleep()
{
   releaseTextures();
   GuiControl::onSleep();
}

void GuiBitmapButtonCtrl::inspectPostApply()
{
   GuiControl::inspectPostApply();
   const TextureRef &normal = mTextures[Normal];
   // Only an extent of 0 by 0 asks for the image's size; one zero side alone is kept.
   if (mBounds.extent.x == 0 && mBounds.extent.y == 0 && normal)
      mBounds.extent.set(S32(normal.getWidth()), S32(normal.getHeight()));
}

void GuiBitmapButtonCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const TextureRef &texture = textureToDraw(true);
   if (!texture)
   {
      Parent::render(offset, updateRect);
      return;
   }
   // A tint left by earlier drawing would colour the image.
   dgl::ClearBitmapTint();
   dgl::DrawBitmapStretched(texture, RectI(offset, mBounds.extent));
   drawChildren(offset, updateRect);
}

void GuiBitmapButtonTextCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const TextureRef &texture = textureToDraw(false);
   if (!texture)
   {
      Parent::render(offset, updateRect);
      return;
   }
   dgl::ClearBitmapTint();
   dgl::DrawBitmapStretched(texture, RectI(offset, mBounds.extent));

   const State state = currentState();
   const ColorI &color = state == Normal        ? mProfile->mFontColor
                         : state == Highlighted ? mProfile->mFontColorHL
                         : state == Depressed   ? mProfile->mFontColorSEL
                                                : mProfile->mFontColorNA;
   dgl::SetBitmapTint(color.toColorF());
   Point2I textOffset(offset.x + mProfile->mTextOffset.x, offset.y + mProfile->mTextOffset.y);
   // Only a press in progress moves the caption by one pixel: 14,7 becomes 15,8. A button that is
   // merely on keeps its caption in place but still uses the pressed colour.
   if (mDepressed)
      textOffset.set(textOffset.x + 1, textOffset.y + 1);
   renderJustifiedText(textOffset, mBounds.extent, mButtonText);
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiBitmapButtonCtrl, setBitmap, void, 3, 3, "(filepath name)")
{
   object->setBitmap(argv[2]);
}
