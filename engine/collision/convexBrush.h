// One convex solid of a map file: bounding planes with texture information,
// from which the brush builds its corners, orders each face's corners into a
// clockwise winding, checks that the solid is closed and convex, and then
// serves collision (as a polygon producer and a ray target) and debug
// drawing.
//
// Faces are added, then buildFromPlanes runs once. Its result is the status
// (0 not built, 1 built and valid, 2 a winding failed, 3 too few planes,
// 4 a face with fewer than 3 corners, 5 flagged by the importer, 6 missing
// faces or concave edges) and statusText, the message for the importer to
// report; planes from a file may be anything (parallel, coincident, not
// finite): they give one of these statuses, never a bad read.
#pragma once
#include "collision/optimizedPolyList.h"
#include "core/stringTable.h"
#include "math/mathQuaternion.h"

struct RayHit;

class ConvexBrush
{
public:
   struct FaceTexture
   {
      InternedString texture;
      F32 planeS[4];
      F32 planeT[4];
      F32 scaleS;
      F32 scaleT;
      F32 rotation;
      F32 scaleX;
      F32 scaleY;
   };

   enum Status
   {
      Unbuilt = 0,
      Good = 1,
      BadWinding = 2,
      TooFewPlanes = 3,
      BadFaces = 4,
      BadPlanePoints = 5,
      Concave = 6,
      Ignored = 7, // every user leaves the brush out
   };

   void *owner;
   Box3F bounds;
   MatrixF transform;
   Point3F scale;
   QuaternionF rotation;
   MatrixF texGenTransform;
   F32 unitScale;
   S32 id;
   S32 brushNumber;
   // The importer's kind of brush (a map file's: structural, detail,
   // collision, portal, trigger); 0 unless set.
   S32 type;
   S32 status;
   InternedString statusText;
   OptimizedPolyList faces;
   Vector<FaceTexture> faceTextures;

   ConvexBrush();

   bool addFace(const Plane3F &plane);
   bool addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                const char *texture);
   bool addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                const char *texture, U32 material);
   bool addFace(const Plane3F &plane, const F32 planeS[4], const F32 planeT[4], F32 scaleS, F32 scaleT,
                U32 material);

   bool buildFromPlanes();
   bool setUnitScale(F32 u);
   // Divides the corners and plane distances by s and bounds them anew;
   // false (changing nothing) for a scale of 0.
   bool setScale(F32 s);
   bool computeBounds();
   bool getPolyList(AbstractPolyList *list);
   // Segment (world space) against the solid; hit may be null.
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit);
   bool debugRenderFace(U32 face, bool secondStage);

   // Orders a face's corners clockwise seen from outside.
   bool createWinding(const Vector<U32> &corners, const Plane3F &plane, Vector<U32> &winding);
   static bool pointOfThreePlanes(const Plane3F &a, const Plane3F &b, const Plane3F &c, Point3F &point);

private:
   void setStatus(S32 newStatus, const char *text);
   void buildEdges();
   void addEdge(U32 a, U32 b, S32 face);
   bool validateEdges();
};
