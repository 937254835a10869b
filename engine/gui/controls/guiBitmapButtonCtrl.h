// GuiBitmapButtonCtrl: a push button whose look is up to four image files,
// one per state, found from one name by suffix: the name itself or
// name + "_n" (normal), "_h" (under the pointer), "_d" (pressed or on) and
// "_i" (inactive). A missing state image falls back (pressed to the
// highlighted one, highlighted and inactive to the normal one); without any
// image the button draws as a GuiButtonCtrl. GuiBitmapButtonTextCtrl draws
// the caption over the image.
//
// Invariants a caller must know:
// - The textures exist only while the button is awake: setBitmap on a
//   sleeping button only stores the name, and waking loads the images.
#pragma once
#include "dgl/textureManager.h"
#include "gui/controls/guiButtonCtrl.h"

class GuiBitmapButtonCtrl : public GuiButtonCtrl
{
   DeclareConsoleClass(GuiBitmapButtonCtrl, GuiButtonCtrl);

public:
   enum State
   {
      Normal,
      Highlighted,
      Depressed,
      Inactive,
   };

   GuiBitmapButtonCtrl();
   static void declareFields();

   void inspectPostApply() override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;

   void setBitmap(const char *name);
   InternedString getBitmapName() const { return mBitmapName; }
   /// The state the button shows now.
   State currentState() const;
   /// The texture of a state as loaded (with the fallbacks of loading).
   const TextureRef &getTexture(State state) const { return mTextures[state]; }

protected:
   /// The texture drawn for the current state, or a null one. The inactive
   /// state draws the normal texture when it has none, and so does the
   /// highlighted state when highlightFallsBack is set.
   const TextureRef &textureToDraw(bool highlightFallsBack) const;
   void releaseTextures();

   InternedString mBitmapName;
   TextureRef mTextures[4];
};

class GuiBitmapButtonTextCtrl : public GuiBitmapButtonCtrl
{
   DeclareConsoleClass(GuiBitmapButtonTextCtrl, GuiBitmapButtonCtrl);

public:
   void render(Point2I offset, const RectI &updateRect) override;
};
