/*
 * Keeps a test control's vector field and textures and draws one blended rectangle. onAdd creates
 * the field and the test texture, which the control owns, and onRemove deletes them; resize moves
 * the dynamic texture and refills the field if there is one. render saves the blend state, draws,
 * and puts that state back.
 */
#include "gui/utility/guiVectorFieldCtrl.h"

#include "platform/platformGL.h"

ImplementConsoleClass(GuiVectorFieldCtrl);

namespace
{
   // GL values the binding's header does not list.
   const GLenum TextureBorderColor = 0x1004;
   const GLenum ConstantColorFactor = 0x8001;
   const GLenum AddEquation = 0x8006;
   const GLenum BlendColorQuery = 0x8005;
   const GLenum BlendEquationQuery = 0x8009;
}

GuiVectorFieldCtrl::GuiVectorFieldCtrl() : mVectorField(nullptr), mBorderColor(1.0f, 0.0f, 0.0f, 1.0f), mTestTexture(nullptr)
{
}

GuiVectorFieldCtrl::~GuiVectorFieldCtrl()
{
   delete mVectorField;
   delete mTestTexture;
}

bool GuiVectorFieldCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Frees what an earlier onAdd may have left, so adding twice does not leak; deleting null does
   // nothing.
   delete mVectorField;
   mVectorField = new VectorField(Point2I(16, 21), 1.0f, 1.0f, VectorField::FlipNone, nullptr);
   delete mTestTexture;
   mTestTexture = new TextureRef("common/TestMap", TextureKind::OneLevel);
   mDynamicTexture.setScreenRect(RectI(mBounds.point, mBounds.extent));
   mBorderColor.set(1.0f, 0.0f, 0.0f, 1.0f);
   return true;
}

void GuiVectorFieldCtrl::onRemove()
{
   delete mVectorField;
   // The pointers are cleared because the destructor deletes them again and resize tests for the
   // field.
   mVectorField = nullptr;
   delete mTestTexture;
   mTestTexture = nullptr;
   Parent::onRemove();
}

void GuiVectorFieldCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   mDynamicTexture.setScreenRect(RectI(mBounds.point, mBounds.extent));
   // Before onAdd and after onRemove there is no field; the dynamic texture has still been moved
   // by then.
   if (!mVectorField)
      return;
   // The test texture's coordinate range; a missing texture leaves 1 x 1.
   F32 extentX = 1.0f, extentY = 1.0f;
   if (mTestTexture && !mTestTexture->isNull() && mTestTexture->getTextureWidth() && mTestTexture->getTextureHeight())
   {
      // The image's share of its texture: a width of 100 in a texture width of 128 gives 0.78125.
      // The zero tests above keep this from dividing by zero.
      extentX = F32(mTestTexture->getWidth()) / F32(mTestTexture->getTextureWidth());
      extentY = F32(mTestTexture->getHeight()) / F32(mTestTexture->getTextureHeight());
   }
   mVectorField->fill(extentX, extentY, VectorField::FlipNone, nullptr);
}

void GuiVectorFieldCtrl::render(Point2I offset, const RectI &)
{
   GLint source = GL_ONE, destination = GL_ZERO, equation = AddEquation;
   GLfloat blendColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   glGetIntegerv(GL_BLEND_SRC, &source);
   glGetIntegerv(GL_BLEND_DST, &destination);
   // This flag and the next guard the save, the use and the restore alike, so a value is put back
   // only if it was read.
   const bool blendColorUsable = gGLState.EXTBlendColor && glBlendColorEXT;
   const bool blendEquationUsable = glBlendEquationEXT != nullptr;
   if (blendColorUsable)
      glGetFloatv(BlendColorQuery, blendColor);
   if (blendEquationUsable)
      glGetIntegerv(BlendEquationQuery, &equation);

   glDisable(GL_LIGHTING);
   glEnable(GL_BLEND);
   // The wrap and border are set on the control's own texture, never on
   // whatever another renderer left bound.
   if (mTestTexture && mTestTexture->getGLTexture())
   {
      glBindTexture(GL_TEXTURE_2D, mTestTexture->getGLTexture());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      const GLfloat border[4] = {mBorderColor.red, mBorderColor.green, mBorderColor.blue, mBorderColor.alpha};
      glTexParameterfv(GL_TEXTURE_2D, TextureBorderColor, border);
   }
   // Texturing goes off after the bind, so the rectangle takes the flat colour; the texture was
   // bound only to set its parameters.
   glDisable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   if (blendEquationUsable)
      glBlendEquationEXT(AddEquation);
   if (blendColorUsable)
   {
      glBlendColorEXT(0.1f, 0.1f, 0.1f, 0.0f);
      glBlendFunc(ConstantColorFactor, GL_ONE);
   }
   else
      glBlendFunc(GL_ONE, GL_ONE);   // without a blend colour: a full add, not a tenth
   // Both paths add nearly the same green: 128 x 0.1 = 12.8 with the blend colour, 13 at full
   // weight without it. The GL_ONE destination factor keeps what is already drawn underneath.
   glColor4ub(0, blendColorUsable ? 128 : 13, 0, 255);
   glRecti(offset.x, offset.y, offset.x + mBounds.extent.x, offset.y + mBounds.extent.y);

   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glBlendFunc(GLenum(source), GLenum(destination));
   if (blendEquationUsable)
      glBlendEquationEXT(GLenum(equation));
   if (blendColorUsable)
      glBlendColorEXT(blendColor[0], blendColor[1], blendColor[2], blendColor[3]);
}
