/*
 * Implements the base class of the GUI tree: a control with bounds relative to its parent, a
 * reference-counted profile for its look, and children kept in draw order. Geometry, rendering,
 * focus and input travel along that tree, and most upward work is a walk over getParent that ends
 * at the canvas. A control must be awake to take focus, draw a tooltip or get beforeRender. awaken
 * and sleep handle children before the control itself, and onWake and onSleep take and drop a
 * second profile reference. Script callbacks may delete controls in mid-walk, so many loops copy
 * child ids and look each one up again. The console methods at the end expose the same operations
 * to script.
 */
#include "gui/core/guiControl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "console/simManager.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"
#include "i18n/lang.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"
#include "sim/actionMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ImplementConsoleClass(GuiControl);

namespace
{
   const EnumTable::Enums HorizEntries[] = {
      {GuiControl::horizResizeRight, "right"},   {GuiControl::horizResizeWidth, "width"},
      {GuiControl::horizResizeLeft, "left"},     {GuiControl::horizResizeCenter, "center"},
      {GuiControl::horizResizeRelative, "relative"},
   };
   // The count must match the number of entries in the array above; the same holds for the
   // vertical table.
   const EnumTable HorizTable(5, HorizEntries);

   const EnumTable::Enums VertEntries[] = {
      {GuiControl::vertResizeBottom, "bottom"},  {GuiControl::vertResizeHeight, "height"},
      {GuiControl::vertResizeTop, "top"},        {GuiControl::vertResizeCenter, "center"},
      {GuiControl::vertResizeRelative, "relative"},
   };
   const EnumTable VertTable(5, VertEntries);

   // Null and the empty string both count as unset.
   bool isSet(InternedString text) { return text && *text; }

   // One axis of the sizing rules: the new start and length of a child
   // whose parent's length goes from oldParent to newParent.
   void sizeAxis(S32 mode, S32 oldParent, S32 newParent, S32 &start, S32 &length)
   {
      // The cases are plain numbers so that one function serves both the horizontal and the
      // vertical setting. An unlisted mode leaves start and length as they were.
      const S32 delta = newParent - oldParent;
      switch (mode)
      {
      // Both edges keep their distance from the parent's edges: a parent going from 640 to 800
      // adds 160 to the length. A shrinking parent can push the length below zero here; resize
      // raises it to the minimum afterwards.
      case 1:
         length += delta;
         break;
      case 2:
         start += delta;
         break;
      // The old start is ignored. A child of length 100 in a parent of 800 starts at 350, and a
      // child longer than its parent gets a negative start.
      case 3:
         start = (newParent - length) >> 1;
         break;
      case 4:
         // A parent of length zero has no proportions to keep, and the division below would fail,
         // so the child stays as it is.
         if (oldParent != 0)
         {
            // Both edges are scaled and the length is their difference, so siblings that touched
            // still touch after rounding. With a parent going from 100 to 150, a child at 10 with
            // length 25 gets edges 15 and 52, so length 37; a neighbour that started at 35 also
            // starts at 52.
            const S32 newStart = newParent * start / oldParent;
            const S32 newEnd = newParent * (start + length) / oldParent;
            start = newStart;
            length = newEnd - newStart;
         }
         break;
      default:
         break;
      }
   }

   // The children of a control, by id: a walk that runs script callbacks
   // survives children deleted (or moved away) under it.
   Vector<SimObjectId> childIds(const SimSet &set)
   {
      Vector<SimObjectId> ids;
      for (SimObject *child : set)
         ids.pushBack(child->getId());
      return ids;
   }

   // Turns an id from childIds back into a pointer, or null if the object is gone, is no
   // GuiControl, or now belongs to another group. Callers must do this on each step and not keep
   // the pointer across a callback.
   GuiControl *childStillThere(GuiControl *parent, SimObjectId id)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(Sim::findObject(id));
      return child && child->getGroup() == parent ? child : nullptr;
   }
}

// A new control is asleep, inactive and without a profile. The profile comes from script or,
// failing that, from the search in onWake. The string members start as interned empty strings,
// which isSet treats as unset.
GuiControl::GuiControl()
   : mProfile(nullptr), mTooltipProfile(nullptr), mHorizSizing(horizResizeRight), mVertSizing(vertResizeBottom),
     mBounds(0, 0, 64, 64), mMinExtent(8, 2), mCanSave(true), mVisible(true),
     mConsoleVariable(StringTable->insert("")), mConsoleCommand(StringTable->insert("")),
     mAltConsoleCommand(StringTable->insert("")), mAcceleratorKey(StringTable->insert("")),
     mTooltip(StringTable->insert("")), mTipHoverTime(1000), mLangTableName(StringTable->insert("")),
     mClassName(StringTable->insert("")), mSuperClassName(StringTable->insert("")), mAwake(false), mActive(false),
     mLayer(0), mLangTable(nullptr), mFirstResponder(nullptr), mLinkCount(0), mWatchedProfile(nullptr),
     mWatchedTooltipProfile(nullptr)
{
   setCanSaveDynamicFields(false);
   // What script does to a control may change the screen.
   setWatchesMethodCalls();
}

// Reached through the setWatchesMethodCalls request in the constructor. A sleeping control is not
// on screen, so a call on it does not mark the canvas.
void GuiControl::onEngineMethodCall()
{
   if (mAwake && Canvas)
      Canvas->markChanged();
}

// Only the fields' own references are dropped here; the extra one of an awake control belongs to
// onSleep. A profile deleted earlier was already set to null by onDeleteNotify, so no dead object
// is touched.
GuiControl::~GuiControl()
{
   // The references the two profile fields hold.
   if (mProfile)
      mProfile->decRef();
   if (mTooltipProfile)
      mTooltipProfile->decRef();
}

void GuiControl::declareFields()
{
   // Fields are bound to members by offset, so assigning one from script does not go through
   // setters such as setProfile or resize. What must follow a profile assignment is done in
   // onStaticModified, which compares against the names registered here; rename both together.
   Parent::declareFields();
   beginFieldGroup("Parent");
   addField("class", TypeString, FieldOffset(mClassName, GuiControl), "Script Class of object.");
   addField("superClass", TypeString, FieldOffset(mSuperClassName, GuiControl), "Script SuperClass of object.");
   addField("Profile", TypeGuiProfile, FieldOffset(mProfile, GuiControl));
   addFieldArray("HorizSizing", TypeEnum, FieldOffset(mHorizSizing, GuiControl), 1, &HorizTable);
   addFieldArray("VertSizing", TypeEnum, FieldOffset(mVertSizing, GuiControl), 1, &VertTable);
   addField("Position", TypePoint2I, FieldOffset(mBounds.point, GuiControl));
   addField("Extent", TypePoint2I, FieldOffset(mBounds.extent, GuiControl));
   addField("MinExtent", TypePoint2I, FieldOffset(mMinExtent, GuiControl));
   addField("canSave", TypeBool, FieldOffset(mCanSave, GuiControl));
   addField("Visible", TypeBool, FieldOffset(mVisible, GuiControl));
   addDeprecatedField("Modal");
   addDeprecatedField("SetFirstResponder");
   addField("Variable", TypeString, FieldOffset(mConsoleVariable, GuiControl));
   addField("Command", TypeString, FieldOffset(mConsoleCommand, GuiControl));
   addField("AltCommand", TypeString, FieldOffset(mAltConsoleCommand, GuiControl));
   addField("Accelerator", TypeString, FieldOffset(mAcceleratorKey, GuiControl));
   endFieldGroup("Parent");

   beginFieldGroup("ToolTip");
   addField("tooltipprofile", TypeGuiProfile, FieldOffset(mTooltipProfile, GuiControl));
   addField("tooltip", TypeString, FieldOffset(mTooltip, GuiControl));
   addField("hovertime", TypeS32, FieldOffset(mTipHoverTime, GuiControl));
   endFieldGroup("ToolTip");

   beginFieldGroup("I18N");
   addField("langTableMod", TypeString, FieldOffset(mLangTableName, GuiControl));
   endFieldGroup("I18N");
}

// The isMethod test makes every callback optional: a control whose script defines no such method
// is passed over quietly.
void GuiControl::callScript(const char *method)
{
   if (isMethod(method))
      Con::callMethod(this, 1, method);
}

//------------------------------------------------------------------------------
// Profiles: every profile pointer is watched, so a deleted profile is dropped.

void GuiControl::watchProfile(GuiControlProfile *&slot, GuiControlProfile *&watched)
{
   // The slot is the profile field as it is now, and watched is the profile its notification was
   // last registered for. Calling this after each change of the field brings the two back
   // together, and a call without a change costs nothing.
   if (slot == watched)
      return;
   // The other profile field may watch the same profile: one notification
   // serves both.
   GuiControlProfile *other = &watched == &mWatchedProfile ? mWatchedTooltipProfile : mWatchedProfile;
   // Clearing a notification the other field still depends on would leave that field pointing at a
   // deleted profile later.
   if (watched && watched != other)
      clearNotify(watched);
   watched = slot;
   if (slot && slot != other)
      deleteNotify(slot);
}

// Runs after a field has been written, so mProfile already holds the new value while
// mWatchedProfile still holds the old one. That difference is how the previous profile is found.
void GuiControl::onStaticModified(const char *slotName)
{
   Parent::onStaticModified(slotName);
   if (mAwake && Canvas)
      Canvas->markChanged();
   if (!slotName)
      return;
   if (strCompareNoCase(slotName, "Profile") == 0)
   {
      // The field moved its own reference; an awake control moves its wake
      // reference too.
      if (mAwake && mWatchedProfile != mProfile)
      {
         if (mWatchedProfile)
            mWatchedProfile->decRef();
         if (mProfile)
            mProfile->incRef();
      }
      // Must come after the reference move above, because it overwrites mWatchedProfile, the last
      // record of the old profile.
      watchProfile(mProfile, mWatchedProfile);
   }
   else if (strCompareNoCase(slotName, "tooltipprofile") == 0)
      watchProfile(mTooltipProfile, mWatchedTooltipProfile);
}

// Both fields are tested, since one profile may fill both. No reference is given back because the
// profile itself is going away. The control may stay awake without a profile, so code that draws
// or takes focus must test for null.
void GuiControl::onDeleteNotify(SimObject *object)
{
   if (object == mProfile)
   {
      mProfile = nullptr;
      mWatchedProfile = nullptr;
   }
   if (object == mTooltipProfile)
   {
      mTooltipProfile = nullptr;
      mWatchedTooltipProfile = nullptr;
   }
   Parent::onDeleteNotify(object);
}

// An asleep control holds one reference on its profile, for the field; an awake one holds two, the
// second taken in onWake. Both move here so that onSleep and the destructor later release the
// right object. A null profile is accepted.
void GuiControl::setProfile(GuiControlProfile *profile)
{
   if (profile == mProfile)
      return;
   if (mAwake)
   {
      if (mProfile)
         mProfile->decRef();
      if (profile)
         profile->incRef();
   }
   // The field's own reference follows the pointer.
   if (mProfile)
      mProfile->decRef();
   if (profile)
      profile->incRef();
   mProfile = profile;
   watchProfile(mProfile, mWatchedProfile);
}

//------------------------------------------------------------------------------
// Registration

bool GuiControl::onAdd()
{
   if (!Parent::onAdd())
      return false;

   // Builds a chain of script namespaces from general to specific: engine class, superClass,
   // class, object name. With superClass Base, class Panel and name MainPanel on a GuiControl, the
   // links are GuiControl to Base, Base to Panel and Panel to MainPanel.
   InternedString current = StringTable->insert(getClassName());
   const InternedString names[3] = {mSuperClassName, mClassName, getName()};
   mLinkCount = 0;
   for (InternedString name : names)
   {
      // An unset name or a failed link is skipped, and the next name attaches to the last one that
      // worked.
      if (!isSet(name) || !Con::linkNamespacesByName(current, name))
         continue;
      // Each successful pair is recorded, at most three, so that onRemove undoes exactly the links
      // made here.
      mLinkParent[mLinkCount] = current;
      mLinkChild[mLinkCount] = name;
      mLinkCount++;
      current = name;
   }
   // The last linked name is the most specific one, so method lookup begins there.
   Namespace *ns = Namespace::find(current);
   if (ns)
      setNamespace(ns);

   if (Sim::gGuiGroup && !getGroup())
      Sim::gGuiGroup->addObject(this);
   // Called last, when the namespace and the group are in place, so the callback resolves through
   // the full chain.
   callScript("onAdd");
   return true;
}

void GuiControl::onRemove()
{
   // The callback must run before the links below are undone, or methods of the script classes
   // could no longer be found.
   callScript("onRemove");
   // Links are undone in reverse order of creation, the most specific first.
   while (mLinkCount)
   {
      mLinkCount--;
      Con::unlinkNamespacesByName(mLinkParent[mLinkCount], mLinkChild[mLinkCount]);
   }
   // This makes the ancestors forget the control itself; the loop below covers its descendants.
   clearFirstResponder();
   // The children go with this control and may lose their parent chain
   // first: no ancestor may keep a focus memory anywhere in the subtree.
   for (GuiControl *ancestor = getParent(); ancestor; ancestor = ancestor->getParent())
      if (ancestor->mFirstResponder && isAncestorOf(ancestor->mFirstResponder))
         ancestor->mFirstResponder = nullptr;
   // Fetched before the base class runs, since removal may take the control out of its group and
   // getParent would then find nothing.
   GuiControl *parent = getParent();
   Parent::onRemove();
   if (parent)
      parent->onChildRemoved(this);
}

// Puts this one control to sleep while its fields are edited, without touching its children.
// onSleep clears mAwake, so it is set again as the mark by which inspectPostApply knows to wake
// the control. The canvas is left out of both steps.
void GuiControl::inspectPreApply()
{
   if (mAwake && !dynamic_cast<GuiCanvas *>(static_cast<SimObject *>(this)))
   {
      onSleep();
      mAwake = true;
   }
}

void GuiControl::inspectPostApply()
{
   // onWake refuses a control that already counts as awake, so the mark has to be cleared first.
   if (mAwake && !dynamic_cast<GuiCanvas *>(static_cast<SimObject *>(this)))
   {
      mAwake = false;
      onWake();
   }
}

// One ancestor with canSave off is enough to leave out this control and everything below it.
void GuiControl::write(Stream &stream, U32 tabStop, U32 flags)
{
   if (canSaveChain())
      Parent::write(stream, tabStop, flags);
}

// A control counts as its own ancestor, and null gives false. addObject relies on the first to
// refuse adding a control to itself, and rememberFirstResponder relies on it to accept the control
// itself.
bool GuiControl::isAncestorOf(const GuiControl *control) const
{
   for (const GuiControl *c = control; c; c = c->getParent())
      if (c == this)
         return true;
   return false;
}

// Objects that are not controls are ignored without a message, as is a control that is already a
// child here.
void GuiControl::addObject(SimObject *object)
{
   GuiControl *child = dynamic_cast<GuiControl *>(object);
   if (!child || child->getGroup() == this)
      return;
   // A cycle would make every walk over getParent endless.
   if (child->isAncestorOf(this))
   {
      Con::printWarning("GuiControl::addObject - a control cannot be added to itself or to one of its descendants.");
      return;
   }
   // The child joins the group before it wakes, because onWake reads the parent's layer and passes
   // focus up through the parent.
   Parent::addObject(child);
   if (mAwake)
      child->awaken();
   onChildAdded(child);
}

// The child sleeps while it is still linked to its parent; clearFirstResponder and releaseMouse in
// onSleep need that chain to reach the ancestors and the canvas.
void GuiControl::removeObject(SimObject *object)
{
   GuiControl *child = dynamic_cast<GuiControl *>(object);
   if (child && child->mAwake)
      child->sleep();
   Parent::removeObject(object);
}

GuiControl *GuiControl::getParent() const
{
   return dynamic_cast<GuiControl *>(getGroup());
}

// Gives null for a control without a parent, so a canvas at the top of the tree does not find
// itself, and also for a tree whose top is no canvas. Callers must test the result.
GuiCanvas *GuiControl::getRootCanvas() const
{
   const GuiControl *root = getParent();
   if (!root)
      return nullptr;
   while (root->getParent())
      root = root->getParent();
   return dynamic_cast<GuiCanvas *>(const_cast<GuiControl *>(root));
}

// Adds the position of this control and of each ancestor. For a control at (10, 5) in a parent at
// (100, 50), local (0, 0) becomes (110, 55).
Point2I GuiControl::toGlobal(const Point2I &local) const
{
   Point2I point = local;
   for (const GuiControl *c = this; c; c = c->getParent())
   {
      point.x += c->mBounds.point.x;
      point.y += c->mBounds.point.y;
   }
   return point;
}

// The inverse of toGlobal, subtracting the same chain of positions.
Point2I GuiControl::toLocal(const Point2I &global) const
{
   Point2I point = global;
   for (const GuiControl *c = this; c; c = c->getParent())
   {
      point.x -= c->mBounds.point.x;
      point.y -= c->mBounds.point.y;
   }
   return point;
}

//------------------------------------------------------------------------------
// Wake and sleep

void GuiControl::awaken()
{
   if (mAwake)
      return;
   const SimObjectId self = getId();
   // Children wake before their parent, so a script onWake callback can count on the controls
   // below it being awake. The ids are copied once, so a child added by a callback is not part of
   // this loop.
   for (SimObjectId id : childIds(*this))
   {
      GuiControl *child = childStillThere(this, id);
      if (child && !child->mAwake)
         child->awaken();
      // A child's script may have deleted this control.
      if (self && Sim::findObject(self) != this)
         return;
   }
   // A child's script may have woken this control meanwhile, and a second onWake would return
   // false and lead to the deletion below.
   if (mAwake)
      return;
   if (Canvas)
      Canvas->markChanged();
   // A control that cannot wake is deleted, so callers must not assume that it still exists after
   // awaken.
   if (!onWake())
   {
      Con::printError("GuiControl::awaken: failed onWake for obj: %s", getName() ? getName() : "");
      deleteObject();
   }
}

void GuiControl::sleep()
{
   if (!mAwake)
      return;
   for (SimObjectId id : childIds(*this))
   {
      GuiControl *child = childStillThere(this, id);
      if (child && child->mAwake)
         child->sleep();
   }
   // Tested again because a callback of a child may already have put this control to sleep.
   if (mAwake)
   {
      if (Canvas)
         Canvas->markChanged();
      onSleep();
   }
}

bool GuiControl::onWake()
{
   if (mAwake)
      return false;
   // Drops the cached language table so that the next getLangTable looks it up afresh.
   mLangTable = nullptr;

   if (!mProfile)
   {
      GuiControlProfile *profile = nullptr;
      const char *className = getClassName();
      // The default profile is named after the class, with everything from the first Ctrl on
      // replaced: GuiButtonCtrl looks for GuiButtonProfile, and GuiControl, which contains no
      // Ctrl, for GuiControlProfile. A class name that begins with Ctrl would leave an empty
      // prefix and goes straight to GuiDefaultProfile.
      if (strncmp(className, "Ctrl", 4) != 0)
      {
         char name[256];
         const char *ctrl = strstr(className, "Ctrl");
         const size_t length = ctrl ? size_t(ctrl - className) : strlen(className);
         // The prefix is cut at 200 characters, which with the suffix fits the buffer of 256.
         std::snprintf(name, sizeof(name), "%.*sProfile", S32(length < 200 ? length : 200), className);
         Sim::findObject(name, profile);
      }
      if (!profile)
         Sim::findObject("GuiDefaultProfile", profile);
      if (!profile)
      {
         Con::printError("GuiControl::onWake - no profile for %s (%s): neither %sProfile nor GuiDefaultProfile "
                         "exists.",
                         getName() ? getName() : getIdText(), className, className);
         return false;
      }
      // mAwake is still false here, so setProfile takes only the field's reference; the waking
      // reference is added further down.
      setProfile(profile);
   }

   // Set before the focus calls below, since both findFirstTabable and setFirstResponder test it.
   mAwake = true;
   // Layers pass down from parent to child, except that a direct child of the canvas keeps its
   // own.
   GuiControl *parent = getParent();
   if (parent && !dynamic_cast<GuiCanvas *>(parent))
      mLayer = parent->mLayer;
   // Children woke earlier, and one that took focus has already set this memory through the parent
   // chain; it must not be overwritten by the first tab stop.
   if (!mFirstResponder)
      mFirstResponder = findFirstTabable();
   if (mProfile->mTabable && mProfile->mCanKeyFocus)
      setFirstResponder();
   // The reference that lasts while the control is awake. It is taken before the callback, because
   // a script calling setProfile there moves this reference along with the field's.
   mProfile->incRef();
   callScript("onWake");
   return true;
}

// Undoes onWake. The profile may have been deleted in the meantime, hence the null test. mAwake is
// cleared last, so the script callback still sees an awake control.
void GuiControl::onSleep()
{
   if (!mAwake)
      return;
   if (mProfile)
      mProfile->decRef();
   clearFirstResponder();
   releaseMouse();
   callScript("onSleep");
   mAwake = false;
}

void GuiControl::beforeRender() {}

//------------------------------------------------------------------------------
// Geometry

void GuiControl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   // Each axis is clamped on its own: with a minimum of (8, 2), a request for (5, 40) gives (8,
   // 40).
   const Point2I extent(newExtent.x > mMinExtent.x ? newExtent.x : mMinExtent.x,
                        newExtent.y > mMinExtent.y ? newExtent.y : mMinExtent.y);
   // A pure move ends here. Children are placed relative to this control, so they need no new
   // layout, and the parent is not told.
   if (extent.x == mBounds.extent.x && extent.y == mBounds.extent.y)
   {
      mBounds.point = newPosition;
      return;
   }
   // Called once with the old bounds and again after the change, so that both the area left behind
   // and the new area are redrawn.
   invalidate();
   const Point2I oldExtent = mBounds.extent;
   // The children are laid out while mBounds still holds the old extent; handlers that run in this
   // loop must use the extents passed to them.
   for (SimObjectId id : childIds(*this))
      if (GuiControl *child = childStillThere(this, id))
         child->onParentResized(oldExtent, extent);
   mBounds.point = newPosition;
   mBounds.extent = extent;
   if (GuiControl *parent = getParent())
      parent->onChildResized(this);
   invalidate();
}

// These setters all go through resize, so the minimum extent, the children's layout and the notice
// to the parent apply whichever one is used.
void GuiControl::setPosition(const Point2I &position) { resize(position, mBounds.extent); }
void GuiControl::setExtent(const Point2I &extent) { resize(mBounds.point, extent); }
void GuiControl::setBounds(const RectI &bounds) { resize(bounds.point, bounds.extent); }
void GuiControl::setLeft(S32 x) { resize(Point2I(x, mBounds.point.y), mBounds.extent); }
void GuiControl::setTop(S32 y) { resize(Point2I(mBounds.point.x, y), mBounds.extent); }
void GuiControl::setWidth(S32 width) { resize(mBounds.point, Point2I(width, mBounds.extent.y)); }
void GuiControl::setHeight(S32 height) { resize(mBounds.point, Point2I(mBounds.extent.x, height)); }
void GuiControl::onChildResized(GuiControl *) {}

// Works on copies and passes the result to resize, which clamps it and carries the change down to
// the next level. A child of width 100 in mode 1 whose parent shrinks from 300 to 180 comes out at
// -20 and ends at its minimum width.
void GuiControl::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   Point2I position = mBounds.point, extent = mBounds.extent;
   sizeAxis(mHorizSizing, oldParentExtent.x, newParentExtent.x, position.x, extent.x);
   sizeAxis(mVertSizing, oldParentExtent.y, newParentExtent.y, position.y, extent.y);
   resize(position, extent);
}

void GuiControl::setVisible(bool visible)
{
   mVisible = visible;
   invalidate();
   // Showing and hiding both make the ancestors forget any direct child they remembered as
   // focused. Each call covers that child alone, not the controls below it.
   for (SimObject *object : *this)
      if (GuiControl *child = dynamic_cast<GuiControl *>(object))
         child->clearFirstResponder();
   // Visibility counts as a size change for the parent, so a parent that overrides onChildResized
   // can lay out its children again.
   if (GuiControl *parent = getParent())
      parent->onChildResized(this);
}

void GuiControl::scrollLineSizes(U32 *rowHeight, U32 *columnWidth)
{
   *rowHeight = 30;
   *columnWidth = 30;
}

void GuiControl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &)
{
   cursor = nullptr;
   showCursor = true;
}

// The right and bottom edges are outside: a control at x 10 with width 64 takes 10 to 73, and a
// neighbour starting at 74 shares no pixel with it.
bool GuiControl::pointInControl(const Point2I &parentCoordPoint)
{
   const S32 x = parentCoordPoint.x - mBounds.point.x, y = parentCoordPoint.y - mBounds.point.y;
   return x >= 0 && x < mBounds.extent.x && y >= 0 && y < mBounds.extent.y;
}

GuiControl *GuiControl::hitTest(const Point2I &point, S32 initialLayer)
{
   // Runs backwards because drawChildren draws forwards: the last child lies on top and must be
   // asked first. The signed index lets an empty control start at -1 and skip the loop.
   for (S32 i = S32(size()) - 1; i >= 0; i--)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(at(U32(i)));
      // A negative initialLayer turns the layer test off. The recursion below passes -1, so layers
      // matter only among the direct children of the first control asked.
      if (!child || !child->mVisible || (initialLayer >= 0 && child->mLayer > initialLayer))
         continue;
      if (!child->pointInControl(point))
         continue;
      // The point is in this control's coordinates, and the child expects it in its own.
      GuiControl *hit = child->hitTest(Point2I(point.x - child->mBounds.point.x, point.y - child->mBounds.point.y), -1);
      // A hit whose profile is not modal lets the point through to the siblings underneath. If
      // none of them takes it, this control is returned, modal or not, and the caller one level up
      // makes the same test.
      if (hit->mProfile && hit->mProfile->mModal)
         return hit;
   }
   return this;
}

//------------------------------------------------------------------------------
// Rendering

void GuiControl::render(Point2I offset, const RectI &updateRect)
{
   // A control left without a profile (its profile was deleted) draws nothing.
   if (!mProfile)
      return;
   // The offset is the control's place on screen, worked out by the caller. Fill, border and
   // children follow in that order, each over the last.
   const RectI rect(offset, mBounds.extent);
   if (mProfile->mOpaque)
      dgl::FillRect(rect, mProfile->mFillColor);
   if (mProfile->mBorder)
      DrawProfileBorder(rect, mProfile);
   drawChildren(offset, updateRect);
}

void GuiControl::drawChildren(Point2I offset, const RectI &updateRect)
{
   for (SimObjectId id : childIds(*this))
   {
      GuiControl *child = childStillThere(this, id);
      if (!child || !child->mVisible)
         continue;
      // Positions are summed on the way down, so no child has to walk up its parents to learn
      // where it is on screen.
      const Point2I childPosition(offset.x + child->mBounds.point.x, offset.y + child->mBounds.point.y);
      RectI clip(childPosition, child->mBounds.extent);
      // The clip is reduced to the part of the child inside the update area, and a child wholly
      // outside it is not drawn. Passing the reduced clip on keeps grandchildren inside every
      // control above them.
      if (!clip.intersect(updateRect))
         continue;
      // Set anew for each child, because drawing the previous one left the clip at that child or
      // at one of its descendants.
      dgl::SetClipRect(clip);
      glDisable(GL_CULL_FACE);
      child->render(childPosition, clip);
   }
}

// The position is local and converted here. Outside a canvas nothing happens, which is why
// invalidate may be called at any time.
void GuiControl::setUpdateRegion(const Point2I &position, const Point2I &extent)
{
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->addUpdateRegion(toGlobal(position), extent);
}

// Children come before their parent, so a parent's beforeRender sees what theirs have done.
// Children of a sleeping control are still visited; only the control's own beforeRender is
// skipped.
void PreRenderPass(GuiControl *control)
{
   // A beforeRender may run script that deletes controls of the tree.
   for (SimObjectId id : childIds(*control))
      if (GuiControl *child = childStillThere(control, id))
         PreRenderPass(child);
   if (control->isAwake())
      control->beforeRender();
}

void GuiControl::renderJustifiedText(Point2I offset, Point2I extent, const char *text)
{
   if (!mProfile || !mProfile->mFont || !text)
      return;
   GFont *font = mProfile->mFont.operator->();
   // The start is relative to the box given by extent, so the offset is added when drawing.
   const Point2I start = JustifiedTextStart(mProfile->mAlignment, font->measure(text), S32(font->getHeight()), extent);
   dgl::DrawString(font, Point2I(offset.x + start.x, offset.y + start.y), text, mProfile->mFontColors, 9);
}

void GuiControl::invalidate() { setUpdateRegion(Point2I(0, 0), mBounds.extent); }

// Returns true only if a tooltip was drawn. The early exits come before the clip is changed, so
// they have nothing to restore.
bool GuiControl::drawTooltip(const Point2I &cursorPosition, const char *text)
{
   GuiCanvas *canvas = getRootCanvas();
   if (!mAwake || !canvas)
      return false;
   // Text given by the caller wins over the control's own tooltip.
   const char *tip = text && *text ? text : mTooltip;
   if (!tip || !*tip)
      return false;
   // The fallback is stored in the field, not just used once: a later change of mProfile does not
   // change the tooltip's profile.
   if (!mTooltipProfile && mProfile)
   {
      // Taken as the field takes it: one reference, watched.
      mTooltipProfile = mProfile;
      mTooltipProfile->incRef();
      watchProfile(mTooltipProfile, mWatchedTooltipProfile);
   }
   if (!mTooltipProfile || !mTooltipProfile->mFont)
      return false;
   GFont *font = mTooltipProfile->mFont.operator->();
   S32 windowWidth = 0, windowHeight = 0;
   Platform::getWindowSize(windowWidth, windowHeight);
   // Below the canvas's default cursor (height 0 without one).
   GuiCursor *cursor = canvas->getDefaultCursor();
   const RectI box = placeTooltip(cursorPosition, font->measure(tip), font->getHeight(),
                                  cursor ? cursor->getExtent().y : 0, Point2I(windowWidth, windowHeight));
   const S32 x = box.point.x, y = box.point.y;
   const RectI previous = dgl::GetClipRect();
   dgl::SetClipRect(box);
   // Filled, then outlined with exact corners.
   DrawFilledBorder(box, mTooltipProfile->mBorderColor, mTooltipProfile->mFillColor);
   dgl::SetBitmapTint(mTooltipProfile->mFontColor.toColorF());
   // The inset of 4 and 2 is half of the 8 and 4 that placeTooltip adds to the text size, which
   // centres the text in the box.
   dgl::DrawString(font, Point2I(x + 4, y + 2), tip, mProfile ? mProfile->mFontColors : nullptr, 9);
   dgl::SetClipRect(previous);
   return true;
}

RectI GuiControl::placeTooltip(const Point2I &cursorPosition, S32 textWidth, S32 fontHeight, S32 cursorHeight,
                               const Point2I &windowSize)
{
   S32 x = cursorPosition.x;
   // Keeps the box off the right edge. In a window 800 wide, text of 100 at cursor 700 needs 813,
   // so x becomes 687 and the box of 108 ends at 795. Text wider than the window gives a negative
   // x.
   if (windowSize.x < textWidth + x + 13)
      x = windowSize.x - textWidth - 13;
   S32 y = cursorPosition.y + cursorHeight;
   // When there is no room below the cursor, the box goes above it. In a window 600 high with
   // cursor at 570, cursor height 20 and font height 14, y would be 590 and 613 exceeds 600, so y
   // becomes 547 and the box ends at 565.
   if (windowSize.y < fontHeight + y + 9)
      y = cursorPosition.y - fontHeight - 9;
   return RectI(x, y, textWidth + 8, fontHeight + 4);
}

//------------------------------------------------------------------------------
// Values, variables, language table

void GuiControl::onChildRemoved(GuiControl *) {}
void GuiControl::onChildAdded(GuiControl *) {}
const char *GuiControl::getValue() { return nullptr; }
void GuiControl::setValue(const char *) {}

void GuiControl::setActive(bool active)
{
   mActive = active;
   // An inactive control must not stay remembered as the focused one. Activating it again does not
   // give focus back.
   if (!active)
      clearFirstResponder();
   if (mVisible && mAwake)
      invalidate();
}

void GuiControl::setVariable(const char *value)
{
   if (isSet(mConsoleVariable))
      Con::setVariableString(mConsoleVariable, value);
}

void GuiControl::setVariable(S32 value)
{
   if (isSet(mConsoleVariable))
      Con::setVariableInt(mConsoleVariable, value);
}

void GuiControl::setVariable(F32 value)
{
   if (isSet(mConsoleVariable))
      Con::setVariableFloat(mConsoleVariable, value);
}

const char *GuiControl::getVariable() const
{
   // Null tells a control without a variable apart from one whose variable is empty.
   return isSet(mConsoleVariable) ? Con::getVariableString(mConsoleVariable) : nullptr;
}

// The nearest control upward that has a table or names one decides. The result is cached on the
// control that holds the name, so everything below it shares one lookup until that control's next
// onWake.
LangTable *GuiControl::getLangTable()
{
   for (GuiControl *c = this; c; c = c->getParent())
   {
      if (c->mLangTable)
         return c->mLangTable;
      if (isSet(c->mLangTableName))
      {
         // If the lookup fails, null is returned without asking higher controls, and the next call
         // tries again because nothing was cached.
         c->mLangTable = Con::getModLangTable(c->mLangTableName);
         return c->mLangTable;
      }
   }
   return nullptr;
}

const char *GuiControl::getLocalizedString(S32 id)
{
   LangTable *table = getLangTable();
   return table ? table->getString(id) : nullptr;
}

bool GuiControl::canSaveChain() const
{
   for (const GuiControl *c = this; c; c = c->getParent())
      if (!c->mCanSave)
         return false;
   return true;
}

//------------------------------------------------------------------------------
// Input defaults: mouse moves, wheels and keys pass up to the parent; the rest
// do nothing.

bool GuiControl::onInputEvent(const InputEvent &) { return false; }
void GuiControl::onMouseUp(const GuiEventInfo &) {}
void GuiControl::onMouseDown(const GuiEventInfo &) {}

void GuiControl::onMouseMove(const GuiEventInfo &event)
{
   if (!mVisible || !mAwake)
      return;
   if (GuiControl *parent = getParent())
      parent->onMouseMove(event);
}

void GuiControl::onMouseDragged(const GuiEventInfo &) {}
void GuiControl::onMouseEnter(const GuiEventInfo &) {}
void GuiControl::onMouseLeave(const GuiEventInfo &) {}

bool GuiControl::onMouseWheelUp(const GuiEventInfo &event)
{
   // A hidden or sleeping control reports the wheel event as handled, which stops it here. An
   // event passed all the way up without a taker returns false.
   if (!mVisible || !mAwake)
      return true;
   GuiControl *parent = getParent();
   return parent ? parent->onMouseWheelUp(event) : false;
}

bool GuiControl::onMouseWheelDown(const GuiEventInfo &event)
{
   if (!mVisible || !mAwake)
      return true;
   GuiControl *parent = getParent();
   return parent ? parent->onMouseWheelDown(event) : false;
}

void GuiControl::onRightMouseDown(const GuiEventInfo &) {}
void GuiControl::onRightMouseUp(const GuiEventInfo &) {}
void GuiControl::onRightMouseDragged(const GuiEventInfo &) {}
void GuiControl::onMiddleMouseDown(const GuiEventInfo &) {}
void GuiControl::onMiddleMouseUp(const GuiEventInfo &) {}
void GuiControl::onMiddleMouseDragged(const GuiEventInfo &) {}
bool GuiControl::onMouseDownEditor(const GuiEventInfo &, Point2I) { return false; }
bool GuiControl::onMouseUpEditor(const GuiEventInfo &, Point2I) { return false; }
bool GuiControl::onRightMouseDownEditor(const GuiEventInfo &, Point2I) { return false; }
bool GuiControl::onMouseDraggedEditor(const GuiEventInfo &, Point2I) { return false; }

bool GuiControl::onKeyDown(const GuiEventInfo &event)
{
   // Unlike the wheel, keys are passed up without regard to visibility or waking.
   GuiControl *parent = getParent();
   return parent ? parent->onKeyDown(event) : false;
}

bool GuiControl::onKeyUp(const GuiEventInfo &event)
{
   GuiControl *parent = getParent();
   return parent ? parent->onKeyUp(event) : false;
}

// A held key counts as repeated presses, so a control handling onKeyDown needs no separate code
// for repeats.
bool GuiControl::onKeyRepeat(const GuiEventInfo &event) { return onKeyDown(event); }
void GuiControl::onMessage(GuiControl *, S32) {}
void GuiControl::onDialogPush() { callScript("onDialogPush"); }
void GuiControl::onDialogPop() { callScript("onDialogPop"); }

void GuiControl::messageSiblings(S32 message)
{
   GuiControl *parent = getParent();
   if (!parent)
      return;
   for (SimObjectId id : childIds(*parent))
   {
      GuiControl *sibling = childStillThere(parent, id);
      if (sibling && sibling != this)
         sibling->onMessage(this, message);
   }
}

//------------------------------------------------------------------------------
// Tab order: depth first, children in order. The searches share two working
// values, reset by the call that starts a search.

namespace
{
   // Holds the latest candidate met in the walk. Only the outermost call may pass firstCall as
   // true; a nested reset would forget stops found in earlier branches.
   GuiControl *lastTabStopPassed = nullptr;
   bool currentTabStopFound = false;

   // Looks at the profile alone; searches that also need the control awake, visible or active test
   // that themselves.
   bool isTabStop(const GuiControl *control)
   {
      return control->getProfile() && control->getProfile()->mTabable;
   }
}

// Passing null clears the memory.
void GuiControl::rememberFirstResponder(GuiControl *control)
{
   // A search may pass a tab stop of an earlier sibling's subtree; only a
   // control of this subtree is remembered, so that the memory is always
   // one that clearFirstResponder can reach.
   mFirstResponder = control && isAncestorOf(control) ? control : nullptr;
}

// Children are asked before the control itself, so a container that is a tab stop gives way to one
// inside it. Each control on the path to the result remembers it; a search that finds nothing
// leaves the memory alone.
GuiControl *GuiControl::findFirstTabable()
{
   for (SimObject *object : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      if (!child)
         continue;
      if (GuiControl *found = child->findFirstTabable())
      {
         mFirstResponder = found;
         return found;
      }
   }
   return isTabStop(this) && mAwake && mVisible ? this : nullptr;
}

// The walk visits a control before its children and overwrites the candidate at each stop, so the
// last one standing is the answer: a parent with children B and C, all tab stops, gives C.
GuiControl *GuiControl::findLastTabable(bool firstCall)
{
   if (firstCall)
      lastTabStopPassed = nullptr;
   if (isTabStop(this))
      lastTabStopPassed = this;
   for (SimObject *object : *this)
      if (GuiControl *child = dynamic_cast<GuiControl *>(object))
         child->findLastTabable(false);
   rememberFirstResponder(lastTabStopPassed);
   return lastTabStopPassed;
}

// Walks in the same order as findLastTabable and takes the first usable stop after the current
// control. With children B and C and current B, the flag is set at B, B's own children are tried,
// then C is returned. The result is null if nothing follows or current is not in the tree.
GuiControl *GuiControl::findNextTabable(GuiControl *current, bool firstCall)
{
   if (firstCall)
      currentTabStopFound = false;
   if (this == current)
      currentTabStopFound = true;
   else if (currentTabStopFound && isTabStop(this) && mAwake && mVisible && mActive)
      return this;
   GuiControl *found = nullptr;
   for (SimObject *object : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      if (child && (found = child->findNextTabable(current, false)) != nullptr)
         break;
   }
   // A branch without a result loses its memory here, since found is then null.
   rememberFirstResponder(found);
   return found;
}

GuiControl *GuiControl::findPrevTabable(GuiControl *current, bool firstCall)
{
   if (firstCall)
      lastTabStopPassed = nullptr;
   // The candidate passed just before current is the answer: for a parent with children B and C,
   // current C gives B. If current is the first stop, the candidate is null and the search ends
   // with null.
   if (this == current)
      return lastTabStopPassed;
   if (isTabStop(this) && mAwake && mVisible && mActive)
      lastTabStopPassed = this;
   GuiControl *found = nullptr;
   for (SimObject *object : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      if (child && (found = child->findPrevTabable(current, false)) != nullptr)
         break;
   }
   rememberFirstResponder(found);
   return found;
}

bool GuiControl::controlIsChild(GuiControl *child)
{
   // True at any depth, not only for direct children, and also for the control itself.
   return isAncestorOf(child);
}

//------------------------------------------------------------------------------
// Keyboard focus: each control remembers the last focused control of its
// subtree; the canvas's memory is the first responder.

void GuiControl::setFirstResponder()
{
   // A control that is asleep, hidden, without a profile or not allowed key focus ignores the
   // request.
   if (!mAwake || !mVisible || !mProfile || !mProfile->mCanKeyFocus)
      return;
   GuiControl *parent = getParent();
   if (!parent)
      return;
   // The request goes through the parent so that every control up to the top remembers the new
   // responder.
   parent->setFirstResponder(this);
   invalidate();
}

void GuiControl::setFirstResponder(GuiControl *firstResponder)
{
   // A null or unfocusable control leaves the memory here unchanged, though the call still goes on
   // to the parent.
   if (firstResponder && firstResponder->mProfile && firstResponder->mProfile->mCanKeyFocus)
      mFirstResponder = firstResponder;
   if (GuiControl *parent = getParent())
      parent->setFirstResponder(firstResponder);
}

void GuiControl::makeFirstResponder(bool value)
{
   if (value)
      setFirstResponder();
   else
      clearFirstResponder();
}

void GuiControl::focusLost() { invalidate(); }

void GuiControl::clearFirstResponder()
{
   // Every ancestor forgets this control, not only the nearest ones: a
   // higher control that still remembered it would hand focus to a deleted
   // control later.
   for (GuiControl *ancestor = getParent(); ancestor; ancestor = ancestor->getParent())
      if (ancestor->mFirstResponder == this)
         ancestor->mFirstResponder = nullptr;
   // Only a memory of itself is dropped; a remembered descendant stays.
   if (mFirstResponder == this)
      mFirstResponder = nullptr;
}

bool GuiControl::isFirstResponder() const
{
   // Asks the canvas and not mFirstResponder, which only tells what was last focused in this
   // subtree.
   GuiCanvas *canvas = getRootCanvas();
   return canvas && canvas->getFirstResponder() == this;
}

//------------------------------------------------------------------------------
// Mouse capture and accelerators

void GuiControl::captureMouse() { captureMouseFor(this); }

void GuiControl::captureMouseFor(GuiControl *control)
{
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseLock(control);
}

void GuiControl::releaseMouse()
{
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseUnlock(this);
}

bool GuiControl::hasMouseCapture() const
{
   GuiCanvas *canvas = getRootCanvas();
   return canvas && canvas->getMouseLockedControl() == this;
}

void GuiControl::registerAccelerators()
{
   if (isSet(mAcceleratorKey))
   {
      EventDescriptor descriptor;
      GuiCanvas *canvas = getRootCanvas();
      // Only keyboard descriptors are registered; text that does not parse, or that names another
      // kind of event, is passed over. An inactive control is registered as well, since onAction
      // tests mActive when the key is pressed.
      if (canvas && ActionMap::createEventDescriptor(mAcceleratorKey, &descriptor) &&
          descriptor.eventType == KeyObjectType)
         canvas->addAcceleratorKey(this, 0, descriptor.eventCode, descriptor.flags);
   }
   // Children are covered even if this control has no accelerator of its own.
   for (SimObjectId id : childIds(*this))
      if (GuiControl *child = childStillThere(this, id))
         child->registerAccelerators();
}

void GuiControl::acceleratorKeyPress(U32) { onAction(); }
void GuiControl::acceleratorKeyRelease(U32) {}

void GuiControl::onAction()
{
   if (!mActive)
      return;
   // A command set on the control replaces the script method onAction; the two never both run.
   if (isSet(mConsoleCommand))
   {
      // The command text has no argument for its sender, so the id is put in a global variable
      // just before it runs. Another control's action overwrites it, so script that needs the id
      // later must copy it.
      Con::setVariableInt("$ThisControl", S32(getId()));
      // The command may delete this control: nothing here touches it after.
      Con::evaluateText(mConsoleCommand, false);
   }
   else
      Con::callMethod(this, 1, "onAction");
}

//------------------------------------------------------------------------------
// Script methods

namespace
{
   const char *formatPoint(S32 x, S32 y)
   {
      // Two 32-bit numbers of up to 11 characters, a space and the terminator need 24 bytes. The
      // buffer belongs to the console and must not be freed.
      char *buffer = Con::allocReturnBuffer(64);
      std::snprintf(buffer, 64, "%d %d", x, y);
      return buffer;
   }
}

// In these console methods the argument counts include the method name and the object, so script
// arguments begin at argv[2].
ConsoleMethod(GuiControl, setCanSave, void, 3, 3, "Sets whether this control can serialize itself to the hard disk")
{
   object->setCanSave(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, pointInControl, bool, 4, 4,
              "returns true if the point is in the control, point is in parent coords")
{
   return object->pointInControl(Point2I(std::atoi(argv[2]), std::atoi(argv[3])));
}

ConsoleMethod(GuiControl, addGuiControl, void, 3, 3, "S32 controlId")
{
   GuiControl *child = nullptr;
   // An unknown object, or one that is no control, is ignored. The limits of addObject apply as
   // well.
   if (Sim::findObject(argv[2], child) && child)
      object->addObject(child);
}

ConsoleMethod(GuiControl, reorderChild, void, 4, 4,
              " (child1, child2) uses simset reorder to push child 1 after child 2 - both must already be child "
              "controls of this control")
{
   // Ids must be given as numbers: std::atoi turns an object name into 0.
   GuiControl *first = dynamic_cast<GuiControl *>(Sim::findObject(SimObjectId(std::atoi(argv[2]))));
   GuiControl *second = dynamic_cast<GuiControl *>(Sim::findObject(SimObjectId(std::atoi(argv[3]))));
   if (first && second)
      object->reorder(first, second);
}

ConsoleMethod(GuiControl, getParent, S32, 2, 2, "returns the Id of the parent control")
{
   GuiControl *parent = object->getParent();
   // Script gets 0, which tests as false, when there is no parent.
   return parent ? S32(parent->getId()) : 0;
}

ConsoleMethod(GuiControl, setValue, void, 3, 3, "(string value)")
{
   object->setValue(argv[2]);
}

ConsoleMethod(GuiControl, getValue, const char *, 2, 2, "")
{
   const char *value = object->getValue();
   // Null, which the base getValue returns, becomes an empty string for script.
   return value ? value : "";
}

ConsoleMethod(GuiControl, setActive, void, 3, 3, "(bool active)")
{
   object->setActive(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, isActive, bool, 2, 2, "")
{
   return object->isActive();
}

ConsoleMethod(GuiControl, setVisible, void, 3, 3, "(bool visible)")
{
   object->setVisible(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, makeFirstResponder, void, 3, 3, "(bool isFirst)")
{
   object->makeFirstResponder(strToBool(argv[2]));
}

ConsoleMethod(GuiControl, isVisible, bool, 2, 2, "")
{
   return object->isVisible();
}

ConsoleMethod(GuiControl, isAwake, bool, 2, 2, "")
{
   return object->isAwake();
}

ConsoleMethod(GuiControl, setProfile, void, 3, 3, "(GuiControlProfile p)")
{
   GuiControlProfile *profile = nullptr;
   // A name that is not found leaves the current profile in place, so script cannot clear a
   // profile this way.
   if (Sim::findObject(argv[2], profile) && profile)
      object->setProfile(profile);
}

ConsoleMethod(GuiControl, resize, void, 6, 6, "(int x, int y, int w, int h)")
{
   object->resize(Point2I(std::atoi(argv[2]), std::atoi(argv[3])), Point2I(std::atoi(argv[4]), std::atoi(argv[5])));
}

ConsoleMethod(GuiControl, getPosition, const char *, 2, 2, "")
{
   return formatPoint(object->getPosition().x, object->getPosition().y);
}

ConsoleMethod(GuiControl, getCenter, const char *, 2, 2, " returns center of control, as space seperated ints")
{
   const Point2I &p = object->getPosition(), &e = object->getExtent();
   // The centre is in the parent's coordinates, and halves are cut off: position 10 with width 25
   // gives 22.
   return formatPoint(p.x + e.x / 2, p.y + e.y / 2);
}

ConsoleMethod(GuiControl, setCenter, void, 4, 4, " sets control position, by center - coords are local not global")
{
   const Point2I &e = object->getExtent();
   // Uses the same integer halving as getCenter, so setting the centre it reported gives the old
   // position back: 22 with width 25 returns to 10.
   object->setPosition(Point2I(std::atoi(argv[2]) - e.x / 2, std::atoi(argv[3]) - e.y / 2));
}

ConsoleMethod(GuiControl, getGlobalCenter, const char *, 2, 2, " returns center of control, as space seperated ints")
{
   // toGlobal includes the control's own position, so its local origin gives its top left corner
   // on screen.
   const Point2I origin = object->toGlobal(Point2I(0, 0));
   const Point2I &e = object->getExtent();
   return formatPoint(origin.x + e.x / 2, origin.y + e.y / 2);
}

ConsoleMethod(GuiControl, getGlobalPosition, const char *, 2, 2, "")
{
   const Point2I origin = object->toGlobal(Point2I(0, 0));
   return formatPoint(origin.x, origin.y);
}

ConsoleMethod(GuiControl, setPositionGlobal, void, 4, 4, "int x,y in global screen space")
{
   const Point2I origin = object->toGlobal(Point2I(0, 0));
   // Taking the control's own position off its global origin leaves the parent's. With the parent
   // at (100, 50) and the control at (10, 5), a request for (130, 60) stores (30, 10).
   const Point2I parentOrigin(origin.x - object->getPosition().x, origin.y - object->getPosition().y);
   object->mBounds.point.set(std::atoi(argv[2]) - parentOrigin.x, std::atoi(argv[3]) - parentOrigin.y);
}

ConsoleMethod(GuiControl, setPosition, void, 4, 4, "int x,y in local space")
{
   // The stored position is relative to the parent, not to the control itself.
   object->mBounds.point.set(std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleMethod(GuiControl, getExtent, const char *, 2, 2, "Get the width and height of the control.")
{
   return formatPoint(object->getExtent().x, object->getExtent().y);
}

ConsoleMethod(GuiControl, setExtent, void, 4, 4, " sets the width & height of the control.")
{
   // Goes through resize, so the result may be larger than asked for, and the children are laid
   // out again.
   object->setExtent(Point2I(std::atoi(argv[2]), std::atoi(argv[3])));
}

ConsoleMethod(GuiControl, getMinExtent, const char *, 2, 2, "Get the minimum allowed size of the control.")
{
   return formatPoint(object->getMinExtent().x, object->getMinExtent().y);
}

ConsoleMethod(GuiControl, setFirstResponder, void, 2, 2, "Sets this control as the first responder")
{
   // The request has no effect, and gives no message, while the control is asleep, hidden or
   // unable to take key focus.
   object->setFirstResponder();
}
