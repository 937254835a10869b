// GuiVectorFieldCtrl: a small test control on the tick control. It keeps a
// vector field, a dynamic texture placed over its rectangle and the test
// texture "common/TestMap", and draws a faint green tint over its area: one
// tenth of (0, 128, 0) added to what lies under it. Its children are not
// drawn, nor are the field and the dynamic texture.
//
// Invariants a caller must know:
// - Without "common/TestMap" the texture manager warns and the control
//   still registers; the field is then refilled over an extent of 1 x 1.
// - Drawing leaves lighting, texturing and blending off and puts the blend
//   function, equation and colour back as it found them.
#pragma once
#include "dgl/dynamicTexture.h"
#include "dgl/textureManager.h"
#include "dgl/vectorField.h"
#include "gui/utility/guiTickCtrl.h"

class GuiVectorFieldCtrl : public GuiTickCtrl
{
   DeclareConsoleClass(GuiVectorFieldCtrl, GuiTickCtrl);

public:
   GuiVectorFieldCtrl();
   ~GuiVectorFieldCtrl() override;
   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
   void onRemove() override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;

   const VectorField *getVectorField() const { return mVectorField; }
   const DynamicTexture &getDynamicTexture() const { return mDynamicTexture; }
   const TextureRef *getTestTexture() const { return mTestTexture; }

private:
   VectorField *mVectorField;
   DynamicTexture mDynamicTexture;
   ColorF mBorderColor;
   TextureRef *mTestTexture;
};
