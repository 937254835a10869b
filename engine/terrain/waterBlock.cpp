#include "terrain/waterBlock.h"

#include "console/consoleTypes.h"

ImplementConsoleClass(WaterBlock);

bool WaterBlock::smCameraUnder = false;
U32 WaterBlock::smCameraLiquid = 0;

namespace
{
   const EnumTable::Enums LiquidEntries[] = {
      {0, "Water"}, {1, "OceanWater"}, {2, "RiverWater"}, {3, "StagnantWater"},
      {4, "Lava"},  {5, "HotLava"},    {6, "CrustyLava"}, {7, "Quicksand"},
   };
   const EnumTable LiquidTable(8, LiquidEntries);
}

WaterBlock::WaterBlock() : mLiquidType(1), mDensity(1), mViscosity(15), mSurfaceHeight(0)
{
   mTypeMask |= WaterObjectType;
   mObjBox = Box3F(0, 0, 0, 1, 1, 1);
}

void WaterBlock::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Fluid");
   addFieldArray("liquidType", TypeEnum, FieldOffset(mLiquidType, WaterBlock), 1, &LiquidTable);
   addField("density", TypeF32, FieldOffset(mDensity, WaterBlock));
   addField("viscosity", TypeF32, FieldOffset(mViscosity, WaterBlock));
   endFieldGroup("Fluid");
}

bool WaterBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateSurface();
   enterScene();
   return true;
}

void WaterBlock::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

void WaterBlock::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   updateSurface();
}

void WaterBlock::setScale(const Point3F &scale)
{
   Parent::setScale(scale);
   updateSurface();
}

void WaterBlock::updateSurface()
{
   mSurfaceHeight = getPosition().z + getScale().z;
}

bool WaterBlock::isUnderwater(const Point3F &point) const
{
   if (mSurfaceHeight < point.z)
      return false;
   const Box3F &box = getWorldBox();
   return point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y &&
          point.z >= box.min.z;
}

void WaterBlock::reportCameraUnderLiquid(U32 type)
{
   smCameraUnder = true;
   smCameraLiquid = type;
}

bool WaterBlock::takeCameraUnderLiquid(U32 *type)
{
   const bool under = smCameraUnder;
   *type = smCameraLiquid;
   smCameraUnder = false;
   return under;
}
