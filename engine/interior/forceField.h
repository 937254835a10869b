// ForceField: a named convex volume stored with an interior file, with its
// own small BSP and surfaces, a colour and the names of the triggers that
// control it. The resource holds them; nothing draws or collides with them.
//
// After a successful read every index lies inside the list it names.
#pragma once
#include "core/stringTable.h"
#include "core/tVector.h"
#include "interior/interior.h"

class Stream;

class ForceField
{
public:
   struct ForceFieldSurface
   {
      U32 windingStart;
      U32 outlineMask;
      U16 planeRef;
      U8 windingCount;
      U8 flags;
   };

   ForceField();

   // The layout is beside the reader; a version other than 0 prints
   // "ForceField::read: incompatible file version found.".
   bool read(Stream &stream);

   InternedString name;
   ColorF color;
   Vector<InternedString> triggerNames;
   Box3F boundingBox;
   Point3F boundingSphereCenter;
   F32 boundingSphereRadius;
   Vector<Plane3F> planes;
   Vector<Point3F> points;
   Vector<Interior::BspNode> bspNodes;
   Vector<Interior::SolidLeaf> solidLeaves;
   Vector<U32> solidLeafSurfaceRefs;
   Vector<U32> windings;
   Vector<ForceFieldSurface> surfaces;

private:
   bool checkReferences() const;
};
