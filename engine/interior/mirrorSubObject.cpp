#include "interior/mirrorSubObject.h"

#include "core/stream.h"

ImplementConsoleClass(MirrorSubObject);

MirrorSubObject::MirrorSubObject()
   : detailLevel(0), zone(0), opacity(1.0f), centroid(0, 0, 0), surfaceCount(0), surfaceStart(0),
     reflectionReady(false)
{
   mTypeMask = StaticObjectType;
}

bool MirrorSubObject::readSubObject(Stream &stream)
{
   if (stream.getStatus() != Stream::Ok)
      return false;
   stream.read(&detailLevel);
   stream.read(&zone);
   stream.read(&opacity);
   stream.read(&surfaceCount);
   stream.read(&surfaceStart);
   stream.readPoint3F(&centroid);
   return stream.getStatus() == Stream::Ok;
}

bool MirrorSubObject::writeSubObject(Stream &stream) const
{
   if (stream.getStatus() != Stream::Ok)
      return false;
   stream.write(detailLevel);
   stream.write(zone);
   stream.write(opacity);
   stream.write(surfaceCount);
   stream.write(surfaceStart);
   stream.writePoint3F(centroid);
   return stream.getStatus() == Stream::Ok;
}

SceneRenderImage *MirrorSubObject::prepSubObjectRenderImage(SceneState *, const Point3F &)
{
   return nullptr;
}

InteriorSubObject *MirrorSubObject::cloneForInstance(InteriorInstance *instance) const
{
   MirrorSubObject *copy = new MirrorSubObject;
   copy->detailLevel = detailLevel;
   copy->zone = zone;
   copy->opacity = opacity;
   copy->centroid = centroid;
   copy->surfaceCount = surfaceCount;
   copy->surfaceStart = surfaceStart;
   copy->owner = instance;
   return copy;
}
