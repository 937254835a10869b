// Drawing an emitter's particles: camera-facing spinning squares or quads
// stretched along a direction, additive or alpha-over per particle
// datablock, with animated texture frames.
#include "game/fx/particleEmitter.h"
#include "console/console.h"
#include "dgl/dgl.h"
#include "game/fx/particleData.h"
#include "game/fx/particleEmitterData.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <cmath>
#include <cstring>

namespace
{
   /// Degrees per second times milliseconds, to radians.
   const F32 SpinFactor = 0.000017453294f;
   // The corners run round the square in the same order as the texture coordinates in
   // renderBillboardParticle, so the two tables must change together. Coordinates of 1 are scaled
   // by half the particle size, so size 2 gives a square 2 units wide.
   const Point3F BasePoints[4] = {Point3F(-1, 0, -1), Point3F(1, 0, -1), Point3F(1, 0, 1), Point3F(-1, 0, 1)};
   const char *const DynamicLightingPreference = "$pref::LightManager::qnDynamicParticleSystemLighting";
   const char *const WhiteTextureName = "common/lighting/whiteNoAlpha";
}

// Draws the particles in list order, without sorting them. The viewport and both matrices are
// saved on entry and put back at the end, so a return added in between would leave the matrix
// stacks unbalanced.
void ParticleEmitter::renderObject(SceneState *state, SceneRenderImage *)
{
   PROFILE_SCOPE(ParticleEmitter_render);
   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   MatrixF modelview;
   dgl::GetModelviewMatrix(modelview);
   MatrixF cameraRotation;
   // For a matrix without scale the transpose undoes the rotation, so squares built from its
   // columns face the camera. Only directions are wanted from it, hence the cleared position.
   modelview.writeTransposed(cameraRotation);
   cameraRotation.setPosition(Point3F(0, 0, 0));
   const Point3F cameraPosition = state->getCameraPosition();

   glEnable(GL_BLEND);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // This must agree with invAlpha starting as false below, because the loop sets the blend
   // function only when a particle differs from the one before it.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   // Particles blend with what is behind them. If they wrote depth, a near one drawn first would
   // hide farther ones under the depth test.
   glDepthMask(0);

   bool anyAllowLighting = false;
   // One particle that allows lighting is enough to set up the lit path for the whole list;
   // setupParticleColor then turns lighting off for those that do not.
   for (const Particle *particle = mParticles; particle && !anyAllowLighting; particle = particle->next)
      anyAllowLighting = particle->dataBlock->allowLighting;
   setupLighting(anyAllowLighting);

   bool invAlpha = false;
   // No frame equals -1, so the first particle binds its texture, whatever setupLighting left
   // bound.
   S32 boundFrame = -1;
   mDrawnCount = 0;
   for (const Particle *particle = mParticles; particle; particle = particle->next)
   {
      const ParticleData *data = particle->dataBlock;
      if (data->useInvAlpha != invAlpha)
      {
         invAlpha = data->useInvAlpha;
         glBlendFunc(GL_SRC_ALPHA, invAlpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      }
      const S32 frame = S32(textureFrame(particle));
      if (frame != boundFrame)
      {
         const TextureRef &texture = data->textures[frame];
         // Lit, a particle without a texture takes the white one, or its
         // unit would pass its colour by.
         const TextureRef &bound = texture.isNull() && mLit ? mWhiteTexture : texture;
         // Texture name 0 makes the unit pass the vertex colour through, as long as no image has
         // been loaded into it, so an unlit particle without a texture shows its plain colour.
         glBindTexture(GL_TEXTURE_2D, bound.isNull() ? 0 : bound.getGLTexture());
         boundFrame = frame;
      }
      if (mEmitterData->orientParticles)
         renderOrientedParticle(particle, cameraPosition);
      else
         renderBillboardParticle(particle, BasePoints, cameraRotation, SpinFactor);
   }

   // This comes first because the lit path ends with unit 0 active, and the texture calls below
   // act on the active unit.
   resetLighting();
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDepthMask(1);
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

U32 ParticleEmitter::textureFrame(const Particle *particle)
{
   const ParticleData *data = particle->dataBlock;
   // Without texture names there is nothing to cycle through: frame 0.
   if (!data->animateTexture || data->numFrames == 0)
      return 0;
   // Age is in milliseconds and the sequence repeats: at 10 frames per second with 4 frames, age
   // 650 gives 6.5, cut to 6, and 6 mod 4 is frame 2.
   return U32(F32(particle->currentAge) * 0.001f * F32(data->framesPerSec)) % data->numFrames;
}

void ParticleEmitter::renderBillboardParticle(const Particle *particle, const Point3F *basePoints,
                                              const MatrixF &cameraRotation, F32 spinFactor)
{
   setupParticleColor(particle);
   static const F32 texCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   const F32 halfSize = particle->size * 0.5f;
   // The angle comes from the whole age, so no rotation has to be stored between frames. A spin
   // speed of 90 at age 2000 gives about 3.14 radians, half a turn.
   const F32 angle = F32(particle->currentAge) * particle->spinSpeed * spinFactor;
   const F32 sinA = std::sin(angle), cosA = std::cos(angle);
   // A base point (x, 0, z) turned by the camera is x right + z up.
   const Point3F right = cameraRotation.getColumn(0).times(halfSize);
   const Point3F up = cameraRotation.getColumn(2).times(halfSize);
   glBegin(GL_QUADS);
   for (U32 i = 0; i < 4; i++)
   {
      const Point3F &base = basePoints[i];
      // Turns the corner within the square's own plane: at a quarter turn (1, -1) becomes (1, 1),
      // the place of the next corner.
      const F32 x = base.x * cosA - base.z * sinA, z = base.z * cosA + base.x * sinA;
      const Point3F corner = particle->position.plus(right.times(x)).plus(up.times(z));
      glTexCoord2f(texCoords[i][0], texCoords[i][1]);
      glVertex3f(corner.x, corner.y, corner.z);
   }
   glEnd();
   mDrawnCount++;
}

// Builds a quad that lies along the direction and turns about it towards the camera. Both edges
// are as long as the particle size, since the direction is normalized: speed decides where the
// quad points, not how long it is.
void ParticleEmitter::renderOrientedParticle(const Particle *particle, const Point3F &cameraPosition)
{
   Point3F direction;
   if (mEmitterData->orientOnVelocity)
   {
      // The limit below applies to squared components, so a particle counts as at rest when each
      // component is within 0.01 of zero. It is then neither drawn nor counted in mDrawnCount.
      const Point3F &v = particle->velocity;
      // At rest a particle has no direction to stretch along.
      if (v.x * v.x <= 0.0001f && v.y * v.y <= 0.0001f && v.z * v.z <= 0.0001f)
         return;
      direction = v;
   }
   else
      direction = particle->birthDirection;
   // The cross product is perpendicular to both the line of sight and the direction. When the
   // camera looks straight along the direction it is zero, stays zero through normalizeIfNonZero,
   // and the quad collapses to a line.
   Point3F side = mathCross(particle->position.minus(cameraPosition), direction);
   const F32 halfSize = particle->size * 0.5f;
   side.normalizeIfNonZero();
   direction.normalizeIfNonZero();
   side.scaleInPlace(halfSize);
   direction.scaleInPlace(halfSize);
   const Point3F start = particle->position.minus(direction);
   const Point3F end = particle->position.plus(direction);
   setupParticleColor(particle);
   glBegin(GL_QUADS);
   const Point3F corners[4] = {start.plus(side), start.minus(side), end.minus(side), end.plus(side)};
   // The first coordinate runs from start to end, the second across the width from +side to -side,
   // in step with the corners above.
   static const F32 texCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   for (U32 i = 0; i < 4; i++)
   {
      glTexCoord2f(texCoords[i][0], texCoords[i][1]);
      glVertex3f(corners[i].x, corners[i].y, corners[i].z);
   }
   glEnd();
   mDrawnCount++;
}

// Decides once per draw whether the lit path is used and, if so, programs texture units 0 and 1
// for it. The result in mLit steers setupParticleColor, the choice of the white texture and
// resetLighting.
void ParticleEmitter::setupLighting(bool anyAllowLighting)
{
   // glGetString can return null, for instance without a current context, so the pointer is tested
   // before the search.
   const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
   const bool direct3D = vendor && strstr(vendor, "Direct3D");
   // The lit path needs a second texture unit and the combiner.
   const bool combines = gGLState.ARBMultitexture && gGLState.EXTTextureEnvCombine;
   mLit = !direct3D && combines && gClientSceneGraph && Con::getVariableBool(DynamicLightingPreference, true) &&
          anyAllowLighting;
   // Records whether GL_LIGHTING is on, so that setupParticleColor switches it only on a change.
   // Starting from true relies on qnSetupLights having enabled it.
   mLastAllowLighting = mLit;
   if (!mLit)
      return;
   if (mWhiteTexture.isNull())
      mWhiteTexture = TextureRef(WhiteTextureName, TextureKind::Mipped, false);
   const U32 white = mWhiteTexture.isNull() ? 0 : mWhiteTexture.getGLTexture();
   gClientSceneGraph->getLightManager().qnSetupLights(this);
   // One normal serves every quad, as the drawing methods send none of their own.
   glNormal3f(0, 0, 1);

   // Unit 0: the particle's texture (white until one is bound) times its
   // colour, which setupParticleColor makes the constant colour.
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, white);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
   // With lighting on, OpenGL computes the vertex colour from the lights, so the particle's colour
   // has to come in through the environment constant.
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_CONSTANT_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_MODULATE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_TEXTURE);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_EXT, GL_CONSTANT_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_EXT, GL_SRC_ALPHA);

   // Unit 1: that times the lit vertex colour, doubled, so that the vertex
   // colour 0.5 of an unlit particle gives back its own colour.
   glActiveTextureARB(GL_TEXTURE1_ARB);
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, white);
   LightManager::setCombineModulate2x();
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_PREVIOUS_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
   // For example, a colour of 0.4 under a lit vertex colour of 0.75 comes out as 0.4 x 0.75 x 2 =
   // 0.6.
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PRIMARY_COLOR_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
   // Alpha passes through from unit 0 unchanged, so light alters a particle's brightness but not
   // its opacity.
   glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_REPLACE);
   glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_PREVIOUS_EXT);
   glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
   // The texture binds and constant colours of the drawing loop go to the active unit, which must
   // be unit 0.
   glActiveTextureARB(GL_TEXTURE0_ARB);
}

void ParticleEmitter::resetLighting()
{
   if (!mLit)
      return;
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().resetGLLights();
   glActiveTextureARB(GL_TEXTURE1_ARB);
   LightManager::resetCombine();
   glDisable(GL_TEXTURE_2D);
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// Must be called before glBegin: OpenGL does not allow glTexEnv, glEnable or glDisable between
// glBegin and glEnd.
void ParticleEmitter::setupParticleColor(const Particle *particle)
{
   const ColorF &c = particle->color;
   if (!mLit)
   {
      glColor4f(c.red, c.green, c.blue, c.alpha);
      return;
   }
   const GLfloat constant[4] = {c.red, c.green, c.blue, c.alpha};
   glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
   const bool allow = particle->dataBlock->allowLighting;
   if (allow == mLastAllowLighting)
      return;
   mLastAllowLighting = allow;
   if (allow)
      glEnable(GL_LIGHTING);
   else
   {
      glDisable(GL_LIGHTING);
      // With lighting off this is the vertex colour that unit 1 doubles to 1. Its alpha has no
      // effect, because unit 1 takes alpha from unit 0.
      glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
   }
}
