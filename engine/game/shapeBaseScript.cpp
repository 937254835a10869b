// The script methods of ShapeBase for damage, repair, energy and the visual
// effects. Setters that only make sense where the game runs act on the
// server only, as their usage says.
#include "game/shapeBase.h"

#include "console/console.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "game/shadow.h"
#include "math/mathQuaternion.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
   // atof never reports an error: text without a leading number gives 0, and "12.5abc" gives 12.5.
   // A mistyped script argument therefore acts as a real value in the setters below.
   F32 argFloat(const char *text)
   {
      return F32(atof(text));
   }
}

// Console methods receive the method name and the object in argv[0] and argv[1], so the script's
// own arguments start at argv[2], and the counts 3, 3 mean exactly one argument.
ConsoleMethod(ShapeBase, setHidden, void, 3, 3, "(bool show)")
{
   object->setHidden(strToBool(argv[2]));
}

ConsoleMethod(ShapeBase, isHidden, bool, 2, 2, "")
{
   return object->isHidden();
}

ConsoleMethod(ShapeBase, setEnergyLevel, void, 3, 3, "(float level)")
{
   object->setEnergyLevel(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getEnergyLevel, F32, 2, 2, "")
{
   return object->getEnergyLevel();
}

ConsoleMethod(ShapeBase, getEnergyPercent, F32, 2, 2, "")
{
   return object->getEnergyValue();
}

ConsoleMethod(ShapeBase, setDamageLevel, void, 3, 3, "(float level)")
{
   object->setDamageLevel(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getDamageLevel, F32, 2, 2, "")
{
   return object->getDamageLevel();
}

ConsoleMethod(ShapeBase, getDamagePercent, F32, 2, 2, "")
{
   return object->getDamageValue();
}

ConsoleMethod(ShapeBase, setDamageState, bool, 3, 3, "(string state)")
{
   return object->setDamageState(argv[2]);
}

ConsoleMethod(ShapeBase, getDamageState, const char *, 2, 2, "")
{
   return object->getDamageStateName();
}

ConsoleMethod(ShapeBase, isDestroyed, bool, 2, 2, "")
{
   return object->getDamageState() == ShapeBase::Destroyed;
}

// Compares with Enabled and not with Disabled, so a destroyed object answers true here as well as
// to isDestroyed.
ConsoleMethod(ShapeBase, isDisabled, bool, 2, 2, "True if the state is not Enabled.")
{
   return object->getDamageState() != ShapeBase::Enabled;
}

ConsoleMethod(ShapeBase, isEnabled, bool, 2, 2, "")
{
   return object->getDamageState() == ShapeBase::Enabled;
}

ConsoleMethod(ShapeBase, applyDamage, void, 3, 3, "(float amt)")
{
   object->applyDamage(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, applyRepair, void, 3, 3, "(float amt)")
{
   object->applyRepair(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, setRepairRate, void, 3, 3, "(float amt)")
{
   object->setRepairRate(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getRepairRate, F32, 2, 2, "")
{
   return object->getRepairRate();
}

ConsoleMethod(ShapeBase, setRechargeRate, void, 3, 3, "(float rate)")
{
   object->setRechargeRate(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getRechargeRate, F32, 2, 2, "")
{
   return object->getRechargeRate();
}

ConsoleMethod(ShapeBase, getControllingClient, S32, 2, 2, "Returns a GameConnection.")
{
   GameConnection *client = object->getControllingClient();
   // 0 stands for no client, which lets a script test the result as a condition before using it as
   // an object id.
   return client ? S32(client->getId()) : 0;
}

ConsoleMethod(ShapeBase, getControllingObject, S32, 2, 2, "")
{
   ShapeBase *controller = object->getControllingObject();
   return controller ? S32(controller->getId()) : 0;
}

ConsoleMethod(ShapeBase, canCloak, bool, 2, 2, "")
{
   // The answer is the same for each shape and does not look at the object or at what it has
   // mounted.
   return true;
}

ConsoleMethod(ShapeBase, setCloaked, void, 3, 3, "(bool isCloaked)")
{
   // On a client object the call ends here without a message, so a script cannot tell from it that
   // nothing changed.
   if (object->isServerObject())
      object->setCloakedState(strToBool(argv[2]));
}

ConsoleMethod(ShapeBase, isCloaked, bool, 2, 2, "")
{
   return object->getCloakedState();
}

ConsoleMethod(ShapeBase, setDamageFlash, void, 3, 3, "(float lvl)")
{
   if (object->isServerObject())
      object->setDamageFlash(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getDamageFlash, F32, 2, 2, "")
{
   return object->getDamageFlash();
}

ConsoleMethod(ShapeBase, setWhiteOut, void, 3, 3, "(float flashLevel)")
{
   if (object->isServerObject())
      object->setWhiteOut(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getWhiteOut, F32, 2, 2, "")
{
   return object->getWhiteOut();
}

ConsoleMethod(ShapeBase, getCameraFov, F32, 2, 2, "")
{
   // A client object answers 0 instead of its own field of view, so 0 is not an angle to calculate
   // with.
   return object->isServerObject() ? object->getCameraFov() : 0.0f;
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "(float fov)")
{
   if (object->isServerObject())
      object->setCameraFov(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, setInvincibleMode, void, 4, 4, "(float time, float speed)")
{
   object->setInvincibleMode(argFloat(argv[2]), argFloat(argv[3]));
}

ConsoleMethod(ShapeBase, startFade, void, 5, 5, "( int fadeTimeMS, int fadeDelayMS, bool fadeOut )")
{
   // Script passes whole milliseconds and the object takes seconds: "1500" becomes 1.5. The
   // conversion to F32 comes before the division, since an integer division would turn "500" into
   // 0. atoi drops a fraction, so "1500.9" is 1.5 as well.
   object->startFade(F32(atoi(argv[2])) / 1000.0f, F32(atoi(argv[3])) / 1000.0f, strToBool(argv[4]));
}

ConsoleMethod(ShapeBase, setDamageVector, void, 3, 3, "(Vector3F origin)")
{
   // Starts at zero so that a component strScan does not fill has a defined value.
   Point3F direction(0, 0, 0);
   strScan(argv[2], "%g %g %g", &direction.x, &direction.y, &direction.z);
   object->setDamageDirection(direction);
}

//-----------------------------------------------------------------------------
// Motion, the eye and names

const char *scriptTransformText(const MatrixF &transform)
{
   const Point3F position = transform.getPosition();
   AngAxisF rotation;
   // The rotation leaves as an axis and an angle, so the text holds seven numbers: three of
   // position, three of axis, then the angle.
   rotation.setFromMatrix(transform);
   // The text is built in a buffer obtained from the console, because a local array would be gone
   // once the pointer is returned. Seven %g numbers of about a dozen characters each, with their
   // spaces, stay well below 256.
   char *result = Con::allocReturnBuffer(256);
   snprintf(result, 256, "%g %g %g %g %g %g %g", position.x, position.y, position.z, rotation.axis.x,
            rotation.axis.y, rotation.axis.z, rotation.angle);
   return result;
}

// Shared by the velocity and eye methods below, so that a vector reaches script as "x y z" in one
// format. %g keeps six significant digits, so a value read back may differ slightly.
const char *scriptPointText(const Point3F &point)
{
   char *result = Con::allocReturnBuffer(96);
   snprintf(result, 96, "%g %g %g", point.x, point.y, point.z);
   return result;
}

namespace
{
   // The reverse of scriptPointText: reads "x y z", with 0 for each component that is not filled.
   Point3F argPoint(const char *text)
   {
      Point3F point(0, 0, 0);
      strScan(text, "%g %g %g", &point.x, &point.y, &point.z);
      return point;
   }

   /// A tagged string ("\x01" and its id) by id, other text entered into
   /// the table, empty text none.
   TaggedStringHandle tagArgument(const char *text)
   {
      // The marker byte is skipped and the digits after it are read as decimal, so the byte 1
      // followed by "42" gives id 42. Without digits strtoul gives 0.
      if (text[0] == 1)
         return TaggedStringHandle(U32(strtoul(text + 1, nullptr, 10)));
      if (!text[0])
         return TaggedStringHandle();
      return TaggedStringHandle::fromText(text);
   }

   // The level last applied by setShadowDetailLevel, starting at full detail. It is kept here so
   // that a new request can be compared with it.
   F32 sShadowDetailLevel = 1.0f;
}

// Does not compare with the old name, so setting the same name again marks the bit again. The
// server check is in the script method, not here.
void ShapeBase::setShapeName(const TaggedStringHandle &name)
{
   mShapeNameHandle = name;
   markDirty(ShapeNameBit);
}

void ShapeBase::setSkinName(const TaggedStringHandle &name)
{
   mSkinNameHandle = name;
   markDirty(SkinBit);
}

const char *ShapeBase::getShapeName() const
{
   const char *text = mShapeNameHandle.getText();
   // Turns a handle without text into an empty string, so the script method can pass the result on
   // without a null test.
   return text ? text : "";
}

const char *ShapeBase::getSkinName() const
{
   const char *text = mSkinNameHandle.getText();
   return text ? text : "";
}

ConsoleMethod(ShapeBase, getVelocity, const char *, 2, 2, "")
{
   return scriptPointText(object->getVelocity());
}

ConsoleMethod(ShapeBase, setVelocity, bool, 3, 3, "(Vector3F vel)")
{
   object->setVelocity(argPoint(argv[2]));
   // The result is a constant and says nothing about whether the velocity took effect.
   return true;
}

ConsoleMethod(ShapeBase, applyImpulse, bool, 4, 4, "(Point3F Pos, VectorF vel)")
{
   object->applyImpulse(argPoint(argv[2]), argPoint(argv[3]));
   return true;
}

ConsoleMethod(ShapeBase, getEyeVector, const char *, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   // Column 1 of the matrix is the eye's y axis, the forward direction in this engine; the
   // position is left out.
   return scriptPointText(eye.getColumn(1));
}

ConsoleMethod(ShapeBase, getEyePoint, const char *, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   return scriptPointText(eye.getPosition());
}

ConsoleMethod(ShapeBase, getEyeTransform, const char *, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   return scriptTransformText(eye);
}

ConsoleMethod(ShapeBase, setShapeName, void, 3, 3, "(string tag)")
{
   // The test also keeps tagArgument from running on a client object, where it would otherwise
   // enter the text into the string table for nothing.
   if (object->isServerObject())
      object->setShapeName(tagArgument(argv[2]));
}

ConsoleMethod(ShapeBase, setSkinName, void, 3, 3, "(string tag)")
{
   if (object->isServerObject())
      object->setSkinName(tagArgument(argv[2]));
}

ConsoleMethod(ShapeBase, getShapeName, const char *, 2, 2, "")
{
   return object->getShapeName();
}

ConsoleMethod(ShapeBase, getSkinName, const char *, 2, 2, "")
{
   return object->getSkinName();
}

ConsoleFunction(setShadowDetailLevel, void, 2, 2, "setShadowDetailLevel(val 0...1);")
{
   // A console function has no object argument, so its first argument is argv[1] and not argv[2]
   // as in the methods.
   F32 level = argFloat(argv[1]);
   // Limits the level to 0..1: "1.7" becomes 1 and "-0.2" becomes 0. A value that is not a number
   // fails the first comparison and also becomes 0.
   level = level > 0 ? (level < 1 ? level : 1.0f) : 0.0f;
   // A change under 0.001, such as 0.5 to 0.5004, is dropped before the shadows or the preference
   // are touched.
   if (std::fabs(level - sShadowDetailLevel) < 0.001f)
      return;
   // The shadows read the level when they are drawn.
   sShadowDetailLevel = level;
   Shadow::setGlobalDetailLevel(level);
   // The preference gets the limited level, not the text the script passed.
   Con::setVariableFloat("pref::Shadows", level);
}
