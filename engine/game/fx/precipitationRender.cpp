// Drawing Precipitation: the drops as quads facing the camera or turned
// along their fall, then the splashes as camera-facing quads, each pass in
// indexed draws from vertex arrays that every precipitation object shares.
//
// Vertex record (20 bytes): x, y, z, u, v as F32. A draw holds at most
// QuadsPerBatch quads, so its 16-bit indices never wrap.
#include "game/fx/precipitation.h"

#include "dgl/dgl.h"
#include "game/fx/precipitationData.h"
#include "game/gameConnection.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <vector>

namespace
{
   // The GL array pointers address x and u inside this record and step by its size, so the fields
   // must stay packed in this order.
   struct PrecipVertex
   {
      F32 x, y, z, u, v;
   };
   static_assert(sizeof(PrecipVertex) == 20, "a vertex record is five floats");

   /// The arrays of one pass, grown as needed and kept.
   struct PassArrays
   {
      std::vector<PrecipVertex> vertices;
      std::vector<U16> indices;

      // Keeps the vectors' capacity, so later frames rarely allocate.
      void clear()
      {
         vertices.clear();
         indices.clear();
      }

      U32 quadCount() const { return U32(vertices.size() / 4); }

      /// The corners centre + a - b, centre - a - b, centre - a + b,
      /// centre + a + b with the frame's (uA, vB), (uB, vB), (uB, vA), (uA, vA).
      void addQuad(const Point3F &centre, const VectorF &a, const VectorF &b,
                   const Precipitation::FrameCoordinates &frame)
      {
         // The index base restarts at 0 every 16384 quads, exactly where draw begins a new batch.
         // The highest index is then 65535, the largest a U16 holds.
         const U16 k = U16(vertices.size() % (4 * Precipitation::QuadsPerBatch));
         const Point3F corners[4] = {centre.plus(a).minus(b), centre.minus(a).minus(b), centre.minus(a).plus(b),
                                     centre.plus(a).plus(b)};
         // (uA, vA), (uB, vA), (uB, vB), (uA, vB) in the table: corner i takes
         // entry 3, 2, 1, 0.
         for (U32 i = 0; i < 4; i++)
            vertices.push_back({corners[i].x, corners[i].y, corners[i].z, frame.u[3 - i], frame.v[3 - i]});
         // Two triangles, 0-1-2 and 2-3-0, sharing the diagonal between corners 0 and 2.
         for (U16 offset : {0, 1, 2, 2, 3, 0})
            indices.push_back(U16(k + offset));
      }

      /// The indexed draws of everything added; returns how many.
      U32 draw() const
      {
         const U32 quads = quadCount();
         U32 draws = 0;
         for (U32 first = 0; first < quads; first += Precipitation::QuadsPerBatch, draws++)
         {
            // 20000 quads, for example, go out as one draw of 16384 and one of 3616.
            const U32 count = std::min(Precipitation::QuadsPerBatch, quads - first);
            // Because the indices restart with each batch, the vertex pointers have to move on by
            // the batch's four vertices per quad.
            const PrecipVertex *base = vertices.data() + 4 * first;
            glVertexPointer(3, GL_FLOAT, sizeof(PrecipVertex), &base->x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(PrecipVertex), &base->u);
            glDrawElements(GL_TRIANGLES, GLsizei(6 * count), GL_UNSIGNED_SHORT, indices.data() + 6 * first);
         }
         return draws;
      }
   };

   // One set of arrays serves both passes of every object, so each pass must clear, fill and draw
   // before another one starts. The GL pointers refer to this memory directly.
   PassArrays &sharedArrays()
   {
      static PassArrays arrays;
      return arrays;
   }

   // A missing texture becomes name 0, GL's default texture.
   U32 glName(const TextureRef &texture)
   {
      return texture.isNull() ? 0 : texture.getGLTexture();
   }

   /// Row i of a matrix, normalised.
   VectorF unitRow(const MatrixF &matrix, S32 row)
   {
      // A row of the world-to-camera rotation is a camera axis in world coordinates; the callers
      // use row 0 as right and row 2 as up.
      VectorF axis(matrix(row, 0), matrix(row, 1), matrix(row, 2));
      axis.normalizeIfNonZero();
      return axis;
   }

   GameBase *cameraObject()
   {
      GameConnection *connection = GameConnection::getServerConnection();
      return connection ? connection->getCameraObject() : nullptr;
   }

   /// Textured, blended, without depth writes, white: both passes.
   void beginPass(U32 texture)
   {
      glEnable(GL_BLEND);
      glDepthMask(0);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture);
      glColor3f(1, 1, 1);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   }

   // Turns off what beginPass turned on and allows depth writes again, so the two must be paired.
   void endPass()
   {
      glDisable(GL_TEXTURE_2D);
      glDepthMask(1);
      glDisable(GL_BLEND);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   }
}

VectorF Precipitation::alignedFallDirection(const Point3F &wind, F32 mass, F32 fallSpeed,
                                            const Point3F &cameraVelocity, F32 viewLength, bool rotateWithCamVel)
{
   VectorF direction = wind.dividedBy(mass);
   // Camera motion tilts near drops more than distant ones: a speed of 20 seen from 10 away
   // contributes 0.6. The floor of 2 keeps the factor at 0.15 or less and avoids dividing by zero.
   if (rotateWithCamVel && !cameraVelocity.equals(Point3F(0, 0, 0)))
      direction.subtractInPlace(cameraVelocity.times(0.3f / std::max(viewLength, 2.0f)));
   direction.z -= fallSpeed;
   return direction;
}

void Precipitation::dropAxes(const PrecipDrop &drop, const Point3F &cameraPosition, const MatrixF &worldToCamera,
                             const Point3F &cameraVelocity, const Point3F &wind, VectorF *a, VectorF *b) const
{
   // Without a datablock the drops are drawn as plain billboards.
   if (!mPrecipData || mPrecipData->useTrueBillboards)
   {
      *a = unitRow(worldToCamera, 0);
      *b = unitRow(worldToCamera, 2);
      return;
   }
   VectorF view = cameraPosition.minus(drop.drawPos);
   // Needs the true distance to the drop, so it has to run before view is normalised.
   VectorF direction =
      alignedFallDirection(wind, drop.mass, drop.fallSpeed, cameraVelocity, view.length(), rotateWithCamVel);
   direction.normalizeIfNonZero();
   view.normalizeIfNonZero();
   *a = mathCross(direction.times(-1.0f), view);
   // This axis is perpendicular to both the fall and the line of sight. When the drop falls
   // straight along the view the cross product is zero, and the quad has no width.
   a->normalizeIfNonZero();
   *b = mathCross(view, *a).times(0.5f).minus(direction.times(0.5f));
   // The second axis is halfway between the one that squarely faces the camera and the reversed
   // fall, so a drop seen from above or below still shows some length.
   b->normalizeIfNonZero();
}

void Precipitation::renderObject(SceneState *state, SceneRenderImage *)
{
   PROFILE_SCOPE(PrecipRender);
   // The projection, modelview and viewport are saved before loadObjectProjection and put back in
   // reverse at the end, so the next object draws with the scene's own setup.
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   const RectI viewport = dgl::GetViewport();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   // Reset here, not in the passes, because both of them add to it.
   mLastBatches = 0;
   renderPrecip(state);
   renderSplash(state);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

void Precipitation::renderPrecip(SceneState *state)
{
   PROFILE_SCOPE(PrecipRenderPrecip);
   // The camera object supplies the velocity for aligned drops. Without one no drops are drawn,
   // but renderSplash still runs.
   GameBase *camera = cameraObject();
   if (!camera)
      return;
   const Point3F cameraPosition = state->getCameraPosition();
   const Point3F cameraVelocity = camera->getVelocity();
   const Point3F wind = getPrecipWind();
   const F32 size = mPrecipData ? mPrecipData->dropSize : 0.5f;
   PassArrays &arrays = sharedArrays();
   arrays.clear();
   for (const PrecipDrop *drop = mDropHead; drop; drop = drop->next)
   {
      if (!drop->shown)
         continue;
      VectorF a, b;
      dropAxes(*drop, cameraPosition, state->getModelview(), cameraVelocity, wind, &a, &b);
      // The axes are half edges, so a dropSize of 0.5 draws a square one unit wide.
      arrays.addQuad(drop->drawPos, a.times(size), b.times(size), dropCoordinates(drop->frame));
   }
   // Leaves before any GL state is changed.
   if (arrays.quadCount() == 0)
      return;
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   beginPass(glName(mDropTexture));
   mLastBatches += arrays.draw();
   endPass();
}

void Precipitation::renderSplash(SceneState *state)
{
   PROFILE_SCOPE(PrecipRenderSplash);
   if (!mSplashHead)
      return;
   const F32 size = mPrecipData ? mPrecipData->splashSize : 0.5f;
   // All splashes face the camera the same way, so the axes are worked out once for the pass.
   const VectorF right = unitRow(state->getModelview(), 0).times(size);
   const VectorF up = unitRow(state->getModelview(), 2).times(size);
   PassArrays &arrays = sharedArrays();
   arrays.clear();
   for (const PrecipDrop *splash = mSplashHead; splash; splash = splash->splashNext)
      arrays.addQuad(splash->splashPoint, right, up, splashCoordinates(splash->splashFrame));
   beginPass(glName(mSplashTexture));
   mLastBatches += arrays.draw();
   endPass();
}
