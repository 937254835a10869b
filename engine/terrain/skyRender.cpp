// Drawing the sky: a solid-colour background at the far plane, the sky box
// centred on the camera, the cloud layers, and the fog bands that hide the
// lower sky behind the fog colour where height fog hides the world.
//
// Sky box geometry (camera-centred): radius R = 0.95 D for the view's
// visible distance D, half size s = R / sqrt(3) (the cube's corners on the
// sphere of radius R), band ceiling z0 = s / sqrt(2). Faces 0-3 are the
// -y, +x, +y and -x sides, 4 the top, 5 the bottom. The material list's
// first six entries are their textures, the seventh is not used and the
// eighth to tenth are the cloud layers' (indices 0-5, 6 and 7-9).
#include "terrain/sky.h"

#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "dgl/dgl.h"
#include "dgl/materialList.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/windingClipper.h"

#include <cmath>
#include <cstring>

namespace
{
   const F32 Pi = 3.14159265358979f;
   // Sixteen steps of Pi / 8 make a full turn; the seventeenth point falls on the first again, so
   // strips and fans over the ring close without special handling.
   const U32 RingPoints = 17;
   // Two outer points, the five ring points of a quarter turn and one more outer point.
   // renderFogBands fills exactly this many.
   const U32 SkirtPoints = 8;

   // The ring of the fog bands at height h: 17 points a sixteenth of a turn
   // apart, from (-radius, 0, h) through (0, radius, h).
   void buildRing(Point3F *ring, F32 s, F32 h)
   {
      const F32 ratio = h / s;
      // The radius comes out as sqrt(s * s - h * h), so each ring lies on a sphere of radius s
      // around the camera. A height beyond s would make the square negative; it is clamped, and
      // the ring shrinks to a point.
      const F32 squared = 1.0f - ratio * ratio;
      const F32 radius = s * std::sqrt(squared > 0.0f ? squared : 0.0f);
      for (U32 i = 0; i < RingPoints; i++)
      {
         const F32 angle = F32(i) * Pi / 8.0f;
         ring[i].set(-radius * std::cos(angle), radius * std::sin(angle), h);
      }
   }
}

//-----------------------------------------------------------------------------
// Material list

bool Sky::loadMaterialList()
{
   // Everything from the previous list is dropped before the first check, so every failure return
   // below leaves a sky with no box textures and no cloud layers instead of a mix of old and new.
   mNumCloudLayers = 0;
   for (TextureRef &face : mSkyBox)
      face.release();
   for (CloudLayer &layer : mCloudLayers)
      layer.setTexture(TextureRef());
   delete mMaterialList;
   mMaterialList = nullptr;

   // The name comes from the server: it opens only below the game's paths.
   const char *name = mMaterialListName ? mMaterialListName : "";
   if (!name[0] || !::ResourceManager || !ResourceManager::isWritablePath(name))
   {
      Con::printError("Sky::loadMaterialList - cannot use the material list \"%s\".", name);
      return false;
   }
   char directory[1024];
   strFormat(directory, sizeof(directory), "%s", name);
   // Entries load from the list's own directory: the name is cut at its last slash. A name without
   // a slash passes a null path to loadEntry.
   char *slash = std::strrchr(directory, '/');
   if (slash)
      *slash = 0;

   Stream *stream = ::ResourceManager->openStream(name);
   if (!stream)
   {
      Con::printError("Sky::loadMaterialList - cannot open the material list \"%s\".", name);
      return false;
   }
   MaterialList *list = new MaterialList;
   const bool read = list->read(*stream);
   ::ResourceManager->closeStream(stream);
   // The member takes the list even when reading failed. The next load deletes it, so the failure
   // returns below need no delete.
   mMaterialList = list;
   if (!read)
   {
      Con::printError("Sky::loadMaterialList - the material list \"%s\" is damaged.", name);
      return false;
   }

   const char *path = slash ? directory : nullptr;
   // At most ten entries are used. A shorter list is accepted: with eight entries, all six faces
   // and one cloud layer are set.
   const U32 entries = list->size() < FirstCloudEntry + MaxCloudLayers ? list->size() : FirstCloudEntry + MaxCloudLayers;
   list->setTextureKind(TextureKind::Sky);
   // Box faces are clamped so that filtering at a face's edge does not pull in texels from its
   // opposite edge. Clamping goes off again before the cloud textures load.
   list->setClamp(true);
   for (U32 i = 0; i < SkyBoxFaces && i < entries; i++)
      list->loadEntry(i, path);
   list->setClamp(false);
   for (U32 i = FirstCloudEntry; i < entries; i++)
      list->loadEntry(i, path);
   for (U32 i = 0; i < entries; i++)
   {
      const char *entry = list->getMaterialName(i);
      // Only an entry that has a name must have a texture. A blank entry passes, and its box face
      // stays null, which renderSkyBox skips.
      if (i != UnusedEntry && entry && entry[0] && list->getMaterial(i).isNull())
      {
         Con::printError("Sky::loadMaterialList - missing the texture \"%s\" of \"%s\".", entry, name);
         return false;
      }
   }

   // Textures are handed over only after every entry has passed, so one missing texture leaves the
   // whole sky untextured.
   for (U32 i = 0; i < SkyBoxFaces && i < entries; i++)
      mSkyBox[i] = list->getMaterial(i);
   for (U32 i = FirstCloudEntry; i < entries; i++)
      mCloudLayers[mNumCloudLayers++].setTexture(list->getMaterial(i));
   if (list->size() > FirstCloudEntry + MaxCloudLayers)
      Con::printWarning("Sky::loadMaterialList - \"%s\" has %u entries; the sky draws three cloud layers and "
                        "ignores the entries past the tenth.",
                        name, list->size());
   return true;
}

//-----------------------------------------------------------------------------
// Geometry

F32 Sky::viewDistance() const
{
   // A client takes the scene graph's distance scaled by the preference; without a client scene
   // graph, the sky's own field is used unscaled.
   if (gClientSceneGraph)
      return gClientSceneGraph->getVisibleDistance() * Con::getVariableFloat("$pref::visibleDistanceMod", 1.0f);
   return mVisibleDistance;
}

// Derives all camera-centred geometry from the view distance. For a distance of 1000, the radius
// is 950, the half size about 548.5 and the band ceiling about 387.8. CloudLayer::smRadius is
// static and shared by the layers, so rebuild and render call this before the layers' own
// calcPoints.
void Sky::calcPoints()
{
   mRadius = 0.95f * viewDistance();
   CloudLayer::smRadius = mRadius;
   const F32 s = mRadius / std::sqrt(3.0f);
   mBoxHalfSize = s;
   mBandCeiling = s / std::sqrt(2.0f);
   const F32 corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
   for (U32 i = 0; i < 4; i++)
   {
      mTopRing[i].set(corners[i][0], corners[i][1], s);
      mBottomRing[i].set(corners[i][0], corners[i][1], -s);
   }
   // The first corner is repeated at the end so that side face 3 can read corner face + 1 without
   // wrapping.
   mTopRing[4] = mTopRing[0];
   mBottomRing[4] = mBottomRing[0];

   const U32 width = mSkyBox[0].isNull() ? 512 : mSkyBox[0].getWidth();
   const F32 w = F32(width ? width : 512);
   // Coordinates are inset by half a texel to sample at texel centres: for a width of 512 they run
   // from 0.5 / 512 to 511.5 / 512. The width of face 0 serves all faces.
   const F32 e = 0.5f / w, E = e + (w - 1.0f) / w;
   mTexCoords[0].set(e, e);
   mTexCoords[1].set(E, e);
   mTexCoords[2].set(e, E);
   mTexCoords[3].set(E, E);

   // The search starts from zero, so the fog top is never below height 0, even when every volume
   // is.
   mFogTop = 0.0f;
   for (U32 i = 0; i < mNumFogVolumes; i++)
      if (mFogVolumes[i].maxHeight > mFogTop)
         mFogTop = mFogVolumes[i].maxHeight;
}

void Sky::rebuild()
{
   calcPoints();
   Point2F wind(mWindVelocity.x, mWindVelocity.y);
   const F32 length = std::sqrt(wind.x * wind.x + wind.y * wind.y);
   // Only the wind's horizontal direction counts here; its strength does not change cloud speed.
   // Wind (3, 4) with a layer speed of 0.5 gives (0.3, 0.4). With no horizontal wind the division
   // is skipped and the layers get zero speed.
   if (length > 0.0f)
      wind.set(wind.x / length, wind.y / length);
   for (U32 i = 0; i < MaxCloudLayers; i++)
   {
      CloudLayer &layer = mCloudLayers[i];
      layer.setHeights(mCloudHeightPer[i], mCloudHeightPer[i] - 0.05f, 0.05f);
      layer.setSpeed(Point2F(mCloudSpeed[i] * wind.x, mCloudSpeed[i] * wind.y));
      layer.calcPoints();
   }
   setVisibility();
}

// Works out where the fog bands end and how opaque they are for a camera below the fog top. The
// caller must ensure at least one volume, since the last is read at n - 1, and q above zero, since
// q is a divisor; render checks both.
void Sky::calcFogBands(F32 cameraHeight, F32 q, F32 &h0, F32 &h1, F32 &a0, F32 &a1) const
{
   const F32 V = mVisibleDistance;
   const U32 n = mNumFogVolumes;
   const F32 s = mBoxHalfSize, z0 = mBandCeiling;
   const FogVolume &last = mFogVolumes[n - 1];
   // A volume's percentage blends from the clear distance to the volume's own: with V = 1000, a
   // volume distance of 400 and a percentage of 0.5, the result is 700.
   const F32 d0 = V + (last.visibleDistance - V) * last.percentage;
   F32 H = d0;
   for (U32 i = 0; i + 1 < n; i++)
   {
      const FogVolume &volume = mFogVolumes[i];
      const F32 h = V + (volume.visibleDistance - V) * volume.percentage;
      if (h < d0)
      {
         // Only the part of a volume above the camera counts; one wholly below it costs nothing.
         // The subtraction reduces to l * d0 / h: with d0 = 700, h = 350 and l = 50, H drops from
         // 700 to 600.
         const F32 l = volume.maxHeight - (volume.minHeight > cameraHeight ? volume.minHeight : cameraHeight);
         if (l > 0.0f)
            H -= h * (l / h) * (d0 / h);
      }
   }

   h1 = z0;
   // Height at the box wall of a line that climbs q over a run of 0.2 H. With q = 60, H = 600 and
   // s = 548.5 this is about 274, below the ceiling of 387.8, so it becomes h1. Small results are
   // raised to 60.
   const F32 m = H > 0.0f ? q * s / (H * 0.2f) : 0.0f;
   if (z0 > m)
      h1 = m > 60.0f ? m : 60.0f;

   if (H > q)
   {
      // A sight line of length H reaches the fog top at horizontal distance t, and meets the box
      // wall at height u. With q = 60 and H = 600, t is about 597 and u about 55, so h0 is 55 and
      // a0 about 0.14.
      const F32 t = std::sqrt(H * H - q * q);
      const F32 u = q * s / t;
      h0 = u < z0 ? u : z0;
      if (h0 != z0 || h1 != z0)
      {
         a0 = h0 / z0;
         a1 = 0.0f;
      }
      else
      {
         // Both bands have reached the ceiling, so the fog now closes overhead. k / s grows from 0
         // towards 1 as t shrinks, which joins smoothly with the fully opaque case below.
         const F32 k = (t / q) * (u - z0);
         a0 = 1.0f;
         a1 = k <= s ? k / s : 1.0f;
      }
   }
   else
   {
      // Visibility ends before the fog top, so no sky shows through. An a1 of 1 makes render skip
      // the box, the clouds and the bands.
      a0 = a1 = 1.0f;
      h0 = h1 = z0;
   }
   // The first volume's percentage lowers both bands, so they sink as that volume thins; h1 still
   // keeps its minimum of 60.
   h0 *= mFogVolumes[0].percentage;
   h1 *= mFogVolumes[0].percentage;
   if (h1 < 60.0f)
      h1 = 60.0f;
}

//-----------------------------------------------------------------------------
// Scene interface

bool Sky::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // The sky can be offered more than once in one traversal; remembering the state key keeps it to
   // a single render image.
   if (mLastStateKey == stateKey)
      return false;
   mLastStateKey = stateKey;
   if (state->isObjectVisible(this))
   {
      SceneRenderImage *image = new SceneRenderImage;
      image->object = this;
      image->sortType = SortBackground;
      state->addRenderImage(image);
   }
   return false;
}

void Sky::renderObject(SceneState *state, SceneRenderImage *)
{
   PROFILE_SCOPE(Sky_renderObject);
   // A changed texture preference republishes the fog before anything is drawn, so this frame
   // already uses the refreshed values.
   if (Con::getVariableBool("$pref::OpenGL::force16BitTexture") != mLastForce16Bit ||
       Con::getVariableBool("$pref::OpenGL::forcePalettedTexture") != mLastForcePaletted)
      setVisibility();

   const RectI viewport = dgl::GetViewport();
   const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
   glDisable(GL_DEPTH_TEST);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);

   // The whole view in the solid colour, at the far plane.
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   glLoadIdentity();
   glMatrixMode(GL_PROJECTION);
   // With both matrices at identity the corners are clip coordinates, so the fan covers the whole
   // view at z = 1 whatever the camera does.
   glLoadIdentity();
   glDisable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   // Blending is on, but ONE and ZERO simply overwrite. The box faces are drawn under the same
   // setting and are therefore opaque too.
   glBlendFunc(GL_ONE, GL_ZERO);
   glColor4ub(mSolidColorBytes[0], mSolidColorBytes[1], mSolidColorBytes[2], 255);
   glBegin(GL_TRIANGLE_FAN);
   glVertex3f(-1, -1, 1);
   glVertex3f(-1, 1, 1);
   glVertex3f(1, 1, 1);
   glVertex3f(1, -1, 1);
   glEnd();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();

   // The fill replaced the projection with identity, so it is loaded again. The translation below
   // then puts the origin at the camera, which the box, bands and cloud planes rely on.
   state->loadObjectProjection(this);
   glPushMatrix();
   const Point3F &camera = state->getCameraPosition();
   glTranslatef(camera.x, camera.y, camera.z);
   glEnable(GL_TEXTURE_2D);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDepthMask(0);

   render(state);

   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDepthMask(1);
   glColor4ub(255, 255, 255, 255);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
   if (depthTest)
      glEnable(GL_DEPTH_TEST);
}

// Draws back to front: box, clouds, then fog bands blended over both. The defaults h0 = 0, h1 = 60
// and zero alphas stand when there are no volumes or the camera is at or above the fog top.
void Sky::render(SceneState *state)
{
   PROFILE_SCOPE(SkyRender);
   if (gClientSceneGraph)
   {
      const F32 distance = viewDistance();
      // Geometry is rebuilt only when the view distance changes, and the layers follow because
      // they share the radius.
      if (distance != mLastDistance)
      {
         calcPoints();
         for (CloudLayer &layer : mCloudLayers)
            layer.calcPoints();
         mLastDistance = distance;
      }
   }
   mFrameReport = FrameReport{0, 0, false, 0, 0, 0, 0};

   const F32 cameraHeight = state->getCameraPosition().z;
   const F32 q = mNumFogVolumes > 0 ? mFogTop - cameraHeight : 0.0f;
   F32 h0 = 0.0f, h1 = 60.0f, a0 = 0.0f, a1 = 0.0f;
   if (mNumFogVolumes > 0 && q > 0.0f)
      calcFogBands(cameraHeight, q, h0, h1, a0, a1);
   // Assigning the ceiling itself gives renderSkyBox an exact value to compare with when it
   // decides to draw the top face alone.
   if (mBandCeiling <= h0)
      h0 = h1 = mBandCeiling;
   mFrameReport.h0 = h0;
   mFrameReport.h1 = h1;
   mFrameReport.a0 = a0;
   mFrameReport.a1 = a1;

   if (a1 < 1.0f || mNumFogVolumes == 0)
      renderSkyBox(h0, a1);

   if (a1 < 1.0f || q < 0.0f)
   {
      if (smCloudsOn && mStormCloudsOn && smSkyOn)
      {
         // Each plane passes through the camera and is tilted to meet one box wall at height h0:
         // the first is zero at x = -s, z = h0. The clouds thus get the same lower limit as the
         // box walls.
         const F32 theta = std::atan2(h0, mBoxHalfSize);
         const F32 sine = std::sin(theta), cosine = std::cos(theta);
         const Plane3F planes[4] = {Plane3F(sine, 0, cosine, 0), Plane3F(-sine, 0, cosine, 0),
                                    Plane3F(0, sine, cosine, 0), Plane3F(0, -sine, cosine, 0)};
         // Compared as signed numbers, so a negative preference draws no layers instead of turning
         // into a huge count.
         const S32 limit = S32(mNumCloudLayers) < smNumCloudLayers ? S32(mNumCloudLayers) : smNumCloudLayers;
         const U32 time = Sim::getCurrentTime();
         for (S32 i = 0; i < limit; i++)
            if (mCloudLayers[i].render(time, U32(i), mNumCloudLayers, planes, 4))
               mFrameReport.cloudLayersDrawn++;
      }
      if (!mNoRenderBans)
      {
         glDisable(GL_TEXTURE_2D);
         glEnable(GL_BLEND);
         glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
         renderFogBands(a0, a1, h0, h1);
         mFrameReport.bandsDrawn = true;
      }
      glDisable(GL_BLEND);
      glEnable(GL_TEXTURE_2D);
   }

   // Runs after drawing and outside the branches, so weather moves on even in frames where fog
   // hides the whole sky, and one frame's bands and box use the same values.
   advanceWeather();
}

// Draws the box faces above the fog's lower edge h0. A face without a texture is skipped even in
// solid-colour mode, leaving the background fill visible there.
void Sky::renderSkyBox(F32 h0, F32 a1)
{
   const bool untextured = !mUseSkyTextures || !smSkyOn;
   if (untextured)
   {
      glDisable(GL_TEXTURE_2D);
      glColor4ub(mSolidColorBytes[0], mSolidColorBytes[1], mSolidColorBytes[2], 255);
   }
   const F32 s = mBoxHalfSize;
   // With h0 at the ceiling the bands cover the side walls, so only the top face is drawn, and
   // only while a1 leaves it partly visible.
   const bool topOnly = h0 == mBandCeiling;
   const U32 faces = mRenderBottomTexture ? 6 : 5;
   for (U32 face = 0; face < faces; face++)
   {
      if (topOnly && (face != 4 || !(a1 < 1.0f)))
         continue;
      if (mSkyBox[face].isNull())
         continue;
      if (!untextured)
         glBindTexture(GL_TEXTURE_2D, mSkyBox[face].getGLTexture());
      if (face < 4)
      {
         Point3F winding[128] = {mTopRing[face], mTopRing[face + 1], mBottomRing[face + 1], mBottomRing[face]};
         U32 count = 4;
         // Cuts away the wall below h0, which the fog bands hide. Without bands nothing would
         // cover the gap, so the wall then stays whole.
         if (!mNoRenderBans)
            clipWindingToPlane(winding, count, Plane3F(0, 0, 1, -h0));
         if (count < 3)
            continue;
         F32 lowest = s;
         for (U32 i = 0; i < count; i++)
            if (winding[i].z < lowest)
               lowest = winding[i].z;
         // A level cut leaves a rectangle, so only its lowest height is needed. The texture is cut
         // in proportion instead of squeezed: lowest = 0 gives 0.5, and -s gives 1.
         const F32 v = (s - lowest) / (std::fabs(-s) + std::fabs(s));
         const Point3F &a = mTopRing[face], &b = mTopRing[face + 1];
         glBegin(GL_QUADS);
         glTexCoord2f(mTexCoords[0].x, mTexCoords[0].y);
         glVertex3f(a.x, a.y, a.z);
         glTexCoord2f(mTexCoords[1].x, mTexCoords[1].y);
         glVertex3f(b.x, b.y, b.z);
         glTexCoord2f(mTexCoords[3].x, v);
         glVertex3f(b.x, b.y, lowest);
         glTexCoord2f(mTexCoords[2].x, v);
         glVertex3f(a.x, a.y, lowest);
         glEnd();
      }
      else
      {
         const Point3F *ring = face == 4 ? mTopRing : mBottomRing;
         // The top ring is walked backwards so that both faces turn the same way as the walls when
         // seen from inside. Texture corners go 0, 1, 3, 2 because mTexCoords is stored in rows,
         // not around the square.
         const U32 order[4] = {face == 4 ? 3u : 0u, face == 4 ? 2u : 1u, face == 4 ? 1u : 2u, face == 4 ? 0u : 3u};
         const U32 coords[4] = {0, 1, 3, 2};
         glBegin(GL_QUADS);
         for (U32 k = 0; k < 4; k++)
         {
            glTexCoord2f(mTexCoords[coords[k]].x, mTexCoords[coords[k]].y);
            glVertex3f(ring[order[k]].x, ring[order[k]].y, ring[order[k]].z);
         }
         glEnd();
      }
      mFrameReport.facesDrawn++;
   }
   if (untextured)
      glEnable(GL_TEXTURE_2D);
}

// Covers the sky in three joined parts: a strip from ring h0 to ring h1, a cap from h1 to the
// zenith, and an opaque skirt from ring h0 out to the box walls. Neighbouring parts share ring
// points and alpha, so no seam shows.
void Sky::renderFogBands(F32 a0, F32 a1, F32 h0, F32 h1)
{
   const F32 s = mBoxHalfSize;
   Point3F ring0[RingPoints], ring1[RingPoints];
   buildRing(ring0, s, h0);
   buildRing(ring1, s, h1);
   const U8 r = mFogColorBytes[0], g = mFogColorBytes[1], b = mFogColorBytes[2];
   const U8 alpha0 = channelByte(a0 * 255.0f), alpha1 = channelByte(a1 * 255.0f);

   // The strip fades from opaque at h0 to alpha0 at h1. At the ceiling there is no height left for
   // it and it is left out.
   if (mBandCeiling > h0)
   {
      glBegin(GL_TRIANGLE_STRIP);
      for (U32 i = 0; i < RingPoints; i++)
      {
         glColor4ub(r, g, b, 255);
         glVertex3f(ring0[i].x, ring0[i].y, ring0[i].z);
         glColor4ub(r, g, b, alpha0);
         glVertex3f(ring1[i].x, ring1[i].y, ring1[i].z);
      }
      glEnd();
   }

   glBegin(GL_TRIANGLE_FAN);
   glColor4ub(r, g, b, alpha1);
   glVertex3f(0, 0, s);
   glColor4ub(r, g, b, alpha0);
   for (U32 i = 0; i < RingPoints; i++)
      glVertex3f(ring1[i].x, ring1[i].y, ring1[i].z);
   glEnd();

   // One quarter of the skirt: a fan from the box corner over the ring's first five points,
   // (-radius, 0) to (0, radius). The outer points lie one unit below h0.
   Point3F skirt[SkirtPoints] = {Point3F(-s, s, h0 - 1.0f), Point3F(-s, 0, h0 - 1.0f)};
   for (U32 i = 0; i < 5; i++)
      skirt[2 + i] = ring0[i];
   skirt[7].set(0, s, h0 - 1.0f);
   glColor4ub(r, g, b, 255);
   // Turning the same fan by 0, 90, 180 and 270 degrees about the vertical closes the skirt around
   // the camera.
   for (U32 quarter = 0; quarter < 4; quarter++)
   {
      glPushMatrix();
      glRotatef(90.0f * F32(quarter), 0, 0, 1);
      glBegin(GL_TRIANGLE_FAN);
      for (const Point3F &point : skirt)
         glVertex3f(point.x, point.y, point.z);
      glEnd();
      glPopMatrix();
   }
}
