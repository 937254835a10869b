/*
 * Carries out the editor's script commands on the selected server objects and brings the local
 * client's copies along. Console methods at the end unpack script arguments and call the member
 * functions, most of which work on the shared selection. Commands that change placement either
 * write to both objects, as undo does, or change the server's and then call updateClientObjects.
 * Undo states and clipboard blocks are separate stores: the first hold transforms and scales by
 * object id, the second hold script text that creates new objects when evaluated. onAdd must
 * succeed first, because it fills the cursor table and loads the handle textures.
 */
#include "editor/worldEditor.h"

#include "game/shapeBase.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/memStream.h"
#include "editor/editManager.h"
#include "editor/worldEditorSelection.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiCursor.h"
#include "interior/interiorInstance.h"
#include "math/mathRoutineTable.h"
#include "math/mathTypes.h"
#include "platform/platformString.h"
#include "sim/container.h"

#include <cmath>

ImplementConsoleClass(WorldEditor);

namespace
{
// Maps the script spelling of dropType to the enum value that dropSelection switches on. A new
// drop type needs a row here, a higher count in DropTypeTable and a case in that switch.
const EnumTable::Enums DropTypeEntries[] = {
   {WorldEditor::DropAtOrigin, "atOrigin"},
   {WorldEditor::DropAtCamera, "atCamera"},
   {WorldEditor::DropAtCameraRot, "atCameraRot"},
   {WorldEditor::DropBelowCamera, "belowCamera"},
   {WorldEditor::DropAtScreenCenter, "screenCenter"},
   {WorldEditor::DropAtCentroid, "atCentroid"},
   {WorldEditor::DropToGround, "toGround"},
};
// The count is written by hand and must equal the number of rows above.
const EnumTable DropTypeTable(7, DropTypeEntries);

// Indexed by CursorIndex, so the order must follow that enum. Rotate and scale share one cursor
// object, which is why its name appears twice.
const char *const CursorNames[WorldEditor::CursorCount] = {
   "EditorHandCursor", "EditorRotateCursor", "EditorRotateCursor",
   "EditorMoveCursor", "EditorArrowCursor",  "DefaultCursor",
};

// Indexed by Mode. getModeName and setModeName both rely on the order move, rotate, scale matching
// the enum values 0 to 2.
const char *const ModeNames[] = {"move", "rotate", "scale"};

} // namespace

F32 snapFloat(F32 value, F32 step)
{
   // A zero step means no grid on this axis; it must leave before fmod, which gives NaN for a zero
   // divisor.
   if (step == 0.0f)
      return value;
   // fmod keeps the sign of value, so r is negative for negative input and value - r is the
   // multiple on the side of zero.
   const F32 r = std::fmod(value, step);
   // Past the half step the result moves one step further from zero. With step 10, 16 has r 6 and
   // gives 16 + 10 - 6 = 20, and -16 has r -6 and gives -16 - 10 + 6 = -20. Exactly 15 has r 5,
   // which is not greater than 5, and falls through to 10.
   if (std::fabs(r) > step / 2.0f)
      return value < 0.0f ? value - step - r : value + step - r;
   return value - r;
}

// Sets the defaults that scripts see until they write the fields. The text fields are interned
// because they are held as InternedString, and the two selections are separate objects that the
// destructor must release.
WorldEditor::WorldEditor()
   : mIsDirty(false), mPlanarMovement(true), mUndoLimit(40), mDropType(DropAtScreenCenter),
     mProjectDistance(2000.0f), mBoundingBoxCollision(true), mRenderPlane(true), mRenderPlaneHashes(true),
     mGridColor(255, 255, 255, 20), mPlaneDim(500.0f), mGridSize(10, 10, 10), mRenderPopupBackground(true),
     mPopupBackgroundColor(100, 100, 100, 255), mPopupTextColor(255, 255, 0, 255),
     mObjectTextColor(255, 255, 255, 255), mObjectsUseBoxCenter(true), mAxisGizmoMaxScreenLen(200),
     mAxisGizmoActive(true), mMouseMoveScale(0.2f), mMouseRotateScale(0.01f), mMouseScaleScale(0.01f),
     mMinScaleFactor(0.1f), mMaxScaleFactor(4000.0f), mObjSelectColor(255, 0, 0, 255),
     mObjMouseOverSelectColor(0, 0, 255, 255), mObjMouseOverColor(0, 255, 0, 255), mShowMousePopupInfo(true),
     mDragRectColor(255, 255, 0, 255), mRenderObjText(true), mRenderObjHandle(true),
     mObjTextFormat(StringTable->insert("$id$: $name$")), mFaceSelectColor(0, 0, 100, 100),
     mRenderSelectionBox(true), mSelectionBoxColor(255, 255, 0, 255), mSelectionLocked(false), mSnapToGrid(false),
     mSnapRotations(false), mRotationSnap(15.0f), mToggleIgnoreList(false), mRenderNav(false),
     mSelectHandle(StringTable->insert("common/editor/SelectHandle")),
     mDefaultHandle(StringTable->insert("common/editor/DefaultHandle")),
     mLockedHandle(StringTable->insert("common/editor/LockedHandle")), mSelection(new Selection(true)),
     mDragSelection(new Selection(false)), mMode(MoveMode), mRedirectId(0), mDefaultClassEntry{nullptr, false},
     mAxisGizmoLength(0.0f), mSelectedAxis(-1), mGizmoHit(false), mMouseDown(false),
     mMouseDownCtrl(false), mDragSelect(false), mDragged(false), mRotationApplied(0.0f),
     mSelectionChangedByClick(false), mPlaneLines{0, 0}
{
   // The gizmo starts out aligned with the world axes.
   mAxisGizmoAxes[0].set(1, 0, 0);
   mAxisGizmoAxes[1].set(0, 1, 0);
   mAxisGizmoAxes[2].set(0, 0, 1);
}

WorldEditor::~WorldEditor()
{
   // Both selections are emptied before they are deleted, and they go through deleteObject rather
   // than a plain delete because they are console objects.
   for (Selection *selection : {mSelection, mDragSelection})
   {
      selection->clear();
      selection->deleteObject();
   }
}

// Binds script names to members by offset, so a script write lands straight in the member with no
// setter run. Code that uses these values has to cope with a change at any time, as addUndo does
// when undoLimit is lowered.
void WorldEditor::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("isDirty", TypeBool, FieldOffset(mIsDirty, WorldEditor));
   addField("planarMovement", TypeBool, FieldOffset(mPlanarMovement, WorldEditor));
   addField("undoLimit", TypeS32, FieldOffset(mUndoLimit, WorldEditor));
   // The enum table makes scripts read and write names such as "toGround" while the member holds
   // the number. The element count of 1 makes it a single value.
   addFieldArray("dropType", TypeEnum, FieldOffset(mDropType, WorldEditor), 1, &DropTypeTable);
   addField("projectDistance", TypeF32, FieldOffset(mProjectDistance, WorldEditor));
   addField("boundingBoxCollision", TypeBool, FieldOffset(mBoundingBoxCollision, WorldEditor));
   addField("renderPlane", TypeBool, FieldOffset(mRenderPlane, WorldEditor));
   addField("renderPlaneHashes", TypeBool, FieldOffset(mRenderPlaneHashes, WorldEditor));
   addField("gridColor", TypeColorI, FieldOffset(mGridColor, WorldEditor));
   addField("planeDim", TypeF32, FieldOffset(mPlaneDim, WorldEditor));
   addField("gridSize", TypePoint3F, FieldOffset(mGridSize, WorldEditor));
   addField("renderPopupBackground", TypeBool, FieldOffset(mRenderPopupBackground, WorldEditor));
   addField("popupBackgroundColor", TypeColorI, FieldOffset(mPopupBackgroundColor, WorldEditor));
   addField("popupTextColor", TypeColorI, FieldOffset(mPopupTextColor, WorldEditor));
   addField("objectTextColor", TypeColorI, FieldOffset(mObjectTextColor, WorldEditor));
   addField("objectsUseBoxCenter", TypeBool, FieldOffset(mObjectsUseBoxCenter, WorldEditor));
   addField("axisGizmoMaxScreenLen", TypeS32, FieldOffset(mAxisGizmoMaxScreenLen, WorldEditor));
   addField("axisGizmoActive", TypeBool, FieldOffset(mAxisGizmoActive, WorldEditor));
   addField("mouseMoveScale", TypeF32, FieldOffset(mMouseMoveScale, WorldEditor));
   addField("mouseRotateScale", TypeF32, FieldOffset(mMouseRotateScale, WorldEditor));
   addField("mouseScaleScale", TypeF32, FieldOffset(mMouseScaleScale, WorldEditor));
   addField("minScaleFactor", TypeF32, FieldOffset(mMinScaleFactor, WorldEditor));
   addField("maxScaleFactor", TypeF32, FieldOffset(mMaxScaleFactor, WorldEditor));
   addField("objSelectColor", TypeColorI, FieldOffset(mObjSelectColor, WorldEditor));
   addField("objMouseOverSelectColor", TypeColorI, FieldOffset(mObjMouseOverSelectColor, WorldEditor));
   addField("objMouseOverColor", TypeColorI, FieldOffset(mObjMouseOverColor, WorldEditor));
   addField("showMousePopupInfo", TypeBool, FieldOffset(mShowMousePopupInfo, WorldEditor));
   addField("dragRectColor", TypeColorI, FieldOffset(mDragRectColor, WorldEditor));
   addField("renderObjText", TypeBool, FieldOffset(mRenderObjText, WorldEditor));
   addField("renderObjHandle", TypeBool, FieldOffset(mRenderObjHandle, WorldEditor));
   addField("objTextFormat", TypeString, FieldOffset(mObjTextFormat, WorldEditor));
   addField("faceSelectColor", TypeColorI, FieldOffset(mFaceSelectColor, WorldEditor));
   addField("renderSelectionBox", TypeBool, FieldOffset(mRenderSelectionBox, WorldEditor));
   addField("selectionBoxColor", TypeColorI, FieldOffset(mSelectionBoxColor, WorldEditor));
   addField("selectionLocked", TypeBool, FieldOffset(mSelectionLocked, WorldEditor));
   addField("snapToGrid", TypeBool, FieldOffset(mSnapToGrid, WorldEditor));
   addField("snapRotations", TypeBool, FieldOffset(mSnapRotations, WorldEditor));
   addField("rotationSnap", TypeF32, FieldOffset(mRotationSnap, WorldEditor));
   addField("toggleIgnoreList", TypeBool, FieldOffset(mToggleIgnoreList, WorldEditor));
   addField("renderNav", TypeBool, FieldOffset(mRenderNav, WorldEditor));
   addField("selectHandle", TypeFilename, FieldOffset(mSelectHandle, WorldEditor));
   addField("defaultHandle", TypeFilename, FieldOffset(mDefaultHandle, WorldEditor));
   addField("lockedHandle", TypeFilename, FieldOffset(mLockedHandle, WorldEditor));
   endFieldGroup("Misc");
}

void WorldEditor::consoleInit()
{
}

//------------------------------------------------------------------------------
// Adding and waking

bool WorldEditor::grabCursors()
{
   // Each named cursor must already exist when the editor is added. The first one that is missing
   // or of another class stops the loop and makes onAdd fail.
   for (S32 i = 0; i < CursorCount; i++)
   {
      SimObject *object = Sim::findObject(CursorNames[i]);
      if (!object)
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "WorldEditor::grabCursors: failed to find cursor '%s'.",
                               CursorNames[i]);
         return false;
      }
      // The cast gives null for an object of another class, which the check below reports
      // separately from a missing name.
      mCursors[i] = dynamic_cast<GuiCursor *>(object);
      if (!mCursors[i].get())
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "WorldEditor::grabCursors: object is not a cursor '%s'.",
                               CursorNames[i]);
         return false;
      }
   }
   return true;
}

bool WorldEditor::onAdd()
{
   // The order matters: setCursor reads the table that grabCursors fills, so it can only run after
   // both calls succeed.
   if (!Parent::onAdd() || !grabCursors())
      return false;
   setCursor(DefaultCursor);
   // A handle bitmap that fails to load makes the whole add fail, and the ones after it are then
   // not tried.
   return mDefaultHandleTexture.set(mDefaultHandle) && mSelectHandleTexture.set(mSelectHandle) &&
          mLockedHandleTexture.set(mLockedHandle);
}

void WorldEditor::onEditorEnable()
{
   // Walks everything under the root group and brings the hidden flag of each client copy into
   // line with its server object. Ghosts are passed over because they are the copies themselves.
   for (SimGroupIterator it(Sim::getRootGroup()); it.current(); it.advance())
   {
      SceneObject *object = dynamic_cast<SceneObject *>(it.current());
      if (!object || object->isGhost())
         continue;
      if (SceneObject *copy = getClientObject(object))
         copy->setHidden(object->isHidden());
   }
}

void WorldEditor::updateGuiInfo()
{
   // The count given to callMethod includes the method name, so one empty argument makes 2.
   Con::callMethod(callbackTarget(), 2, "onGuiUpdate", "");
}

//------------------------------------------------------------------------------
// Helpers

SimObject *WorldEditor::callbackTarget()
{
   // The redirect is kept as an id and looked up on each call, so deleting that object simply
   // sends callbacks back to the editor. Id 0 means no redirect.
   if (mRedirectId)
      if (SimObject *redirect = Sim::findObject(mRedirectId))
         return redirect;
   return this;
}

void WorldEditor::callbackWithId(SimObject *target, const char *method, SimObjectId id)
{
   // Ten digits are enough for the largest 32-bit unsigned id, so 16 characters leave room for the
   // terminator.
   char text[16];
   strFormat(text, sizeof(text), "%u", id);
   Con::callMethod(target, 2, method, text);
}

// Goes from server object to client copy through the ghost index: the server's connection to the
// local client gives the index, and the client's connection to the server turns it back into an
// object. The result is null without both connections, or when the object is not ghosted at
// present, so callers must test it.
SceneObject *WorldEditor::getClientObject(SceneObject *object)
{
   NetConnection *toClient = NetConnection::getLocalClientConnection();
   NetConnection *server = NetConnection::getServerConnection();
   if (!object || !toClient || !server)
      return nullptr;
   const S32 index = toClient->findGhostIndex(object);
   if (index < 0)
      return nullptr;
   return dynamic_cast<SceneObject *>(server->ghostForIndex(index));
}

SceneObject *WorldEditor::getControlObject()
{
   return EditManager::getControlObject();
}

// The pointer returned points into mClassEntries and becomes invalid once ignoreObjClass appends
// an entry, so it must not be kept.
WorldEditor::ClassEntry *WorldEditor::findClassEntry(InternedString className)
{
   for (ClassEntry &entry : mClassEntries)
      if (strCompareNoCase(entry.name, className) == 0)
         return &entry;
   return nullptr;
}

bool WorldEditor::objClassIgnored(SceneObject *object)
{
   const ClassEntry *entry = findClassEntry(StringTable->insert(object->getClassName()));
   // The toggle turns the list into its opposite: only classes marked as ignored can then be
   // picked. With one class marked, normal mode refuses that class and toggled mode refuses all
   // the others. With nothing marked, toggled mode refuses everything.
   if (mToggleIgnoreList)
      return !(entry && entry->ignore);
   return entry && entry->ignore;
}

SceneObject *WorldEditor::findSceneObject(const char *nameOrId) const
{
   // Gives null both for an unknown name or id and for an object that is not a SceneObject.
   return dynamic_cast<SceneObject *>(Sim::findObject(nameOrId));
}

Point3F WorldEditor::selectionCenter()
{
   // The point that drops line up with their target; objectsUseBoxCenter chooses between the two
   // centres.
   return mObjectsUseBoxCenter ? mSelection->getBoxCentroid() : mSelection->getCentroid();
}

Point3F WorldEditor::snapPoint(const Point3F &point) const
{
   if (!mSnapToGrid)
      return point;
   // Each axis snaps with its own step. With a grid of 10 on all axes, (14, -16, 5) becomes (10,
   // -20, 0).
   return Point3F(snapFloat(point.x, mGridSize.x), snapFloat(point.y, mGridSize.y), snapFloat(point.z, mGridSize.z));
}

// Must follow any change made to the server objects alone, or the view keeps showing the old
// placement until the network update. Members with no client copy are skipped.
void WorldEditor::updateClientObjects(Selection &selection)
{
   for (SceneObject *member : selection.members())
   {
      SceneObject *copy = getClientObject(member);
      if (!copy)
         continue;
      // An interior that is not using GL lighting is switched to it before it is moved, and script
      // is told that a relight is needed.
      if (InteriorInstance *interior = dynamic_cast<InteriorInstance *>(copy))
         if (!interior->getUseGLLighting())
         {
            interior->setDoesGLLighting(true);
            Con::callFunction(1, "onNeedRelight");
         }
      copy->setTransform(member->getTransform());
      copy->setScale(member->getScale());
   }
}

//------------------------------------------------------------------------------
// Selection commands

void WorldEditor::ignoreObjClass(const char *className)
{
   InternedString name = StringTable->insert(className);
   // A class already listed, in any letter case, is marked again rather than added twice.
   if (ClassEntry *entry = findClassEntry(name))
      entry->ignore = true;
   else
      mClassEntries.push_back(ClassEntry{name, true});
}

void WorldEditor::clearIgnoreList()
{
   // Entries stay in the list with the flag off, so ignoring the class again reuses them.
   for (ClassEntry &entry : mClassEntries)
      entry.ignore = false;
}

void WorldEditor::clearSelection()
{
   if (mSelectionLocked)
      return;
   // Script is called before the clear, so the handler can still read the old selection.
   Con::callMethod(this, 1, "onClearSelection");
   mSelection->clear();
}

void WorldEditor::selectObject(const char *nameOrId)
{
   if (mSelectionLocked)
      return;
   SceneObject *object = findSceneObject(nameOrId);
   if (!object || objClassIgnored(object))
      return;
   // Selection callbacks go to the editor itself, not to the redirect object that receives
   // onGuiUpdate and onClick.
   callbackWithId(this, "onSelect", object->getId());
   // The callback may have deleted it.
   if (findSceneObject(nameOrId) == object)
      mSelection->addObject(object);
}

void WorldEditor::unselectObject(const char *nameOrId)
{
   if (mSelectionLocked)
      return;
   SceneObject *object = findSceneObject(nameOrId);
   if (!object || objClassIgnored(object))
      return;
   // Here the change comes first, so the onUnSelect handler sees a selection without the object.
   mSelection->removeObject(object);
   callbackWithId(this, "onUnSelect", object->getId());
}

void WorldEditor::deleteSelection()
{
   if (mSelection->empty())
      return;
   mIsDirty = true;
   // Each deletion takes the member out of the selection.
   while (!mSelection->empty())
      (*mSelection)[0]->deleteObject();
}

void WorldEditor::hideSelection(bool hide)
{
   // Both sides change together or not at all: a member without a client copy keeps its current
   // state.
   for (SceneObject *member : mSelection->members())
      if (SceneObject *copy = getClientObject(member))
      {
         copy->setHidden(hide);
         member->setHidden(hide);
      }
}

void WorldEditor::lockSelection(bool lock)
{
   for (SceneObject *member : mSelection->members())
      member->setLocked(lock);
}

const char *WorldEditor::getModeName() const
{
   // Guards the array index below.
   if (mMode < MoveMode || mMode > ScaleMode)
   {
      Con::printWarning("worldEditor.getMode: unknown mode");
      return "";
   }
   return ModeNames[mMode];
}

bool WorldEditor::setModeName(const char *name)
{
   for (S32 i = MoveMode; i <= ScaleMode; i++)
      if (strCompareNoCase(name, ModeNames[i]) == 0)
      {
         mMode = i;
         return true;
      }
   // An unknown name leaves the current mode as it was.
   Con::printWarning("worldEditor.setMode: invalid mode '%s'", name);
   return false;
}

bool WorldEditor::anyMemberLocked()
{
   for (SceneObject *member : mSelection->members())
      if (member->isLocked())
         return true;
   return false;
}

//------------------------------------------------------------------------------
// Undo

std::unique_ptr<WorldEditor::UndoState> WorldEditor::createUndo(Selection &selection)
{
   std::unique_ptr<UndoState> state(new UndoState);
   // Objects are remembered by id rather than pointer, so processUndo can notice one that has been
   // deleted since. Only placement is stored, so a state cannot bring a deleted object back.
   for (SceneObject *member : selection.members())
      state->entries.push_back(UndoEntry{member->getTransform(), member->getScale(), member->getId()});
   return state;
}

void WorldEditor::addUndo(UndoList &list, std::unique_ptr<UndoState> state)
{
   // The newest state goes to the front, so trimming from the back drops the oldest. With a limit
   // of 40, the fortieth state pushes one out and 39 remain; a limit of 1 keeps none, and 0 or
   // less turns trimming off.
   list.insert(list.begin(), std::move(state));
   // At most undoLimit - 1 states stay; a limit lowered since trims too.
   while (mUndoLimit > 0 && list.size() >= size_t(mUndoLimit))
      list.pop_back();
   mIsDirty = true;
}

// Serves undo and redo alike, with the two lists swapped. If an object was recorded at x = 0 and
// then moved to 5, undo stores 5 in the redo list and puts it back at 0; redo then stores 0 in the
// undo list and returns it to 5.
bool WorldEditor::processUndo(UndoList &from, UndoList &to)
{
   if (from.empty())
      return false;
   std::unique_ptr<UndoState> state = std::move(from.front());
   from.erase(from.begin());
   // The placement this state replaces goes to the other list, so that the
   // other list's command returns it.
   std::unique_ptr<UndoState> present(new UndoState);
   for (const UndoEntry &entry : state->entries)
   {
      SceneObject *object = dynamic_cast<SceneObject *>(Sim::findObject(entry.id));
      if (!object)
         continue;
      // The current placement has to be read before the writes below, or the opposite command
      // would have nothing to return to.
      present->entries.push_back(UndoEntry{object->getTransform(), object->getScale(), entry.id});
      if (SceneObject *copy = getClientObject(object))
      {
         copy->setTransform(entry.transform);
         copy->setScale(entry.scale);
      }
      object->setTransform(entry.transform);
      object->setScale(entry.scale);
   }
   addUndo(to, std::move(present));
   // Members were moved directly, not through the selection, so its cached centre is out of date.
   mSelection->invalidateCentroid();
   return true;
}

// Call this before changing the selection, since it saves the placement as it is now. A new edit
// also drops the redo states, which belong to the edits it replaces.
void WorldEditor::addUndoState()
{
   addUndo(mUndoList, createUndo(*mSelection));
   clearRedo();
}

//------------------------------------------------------------------------------
// Clipboard

bool WorldEditor::copySelection()
{
   mClipboard.clear();
   // With this prefix, evaluating a block yields the object it creates, which pasteSelection needs
   // in order to find and select it.
   static const char Prefix[] = "return ";
   for (SceneObject *member : mSelection->members())
   {
      char block[ClipboardBlockChars + 1];
      MemStream stream(ClipboardBlockChars, block);
      stream.writeBytes(sizeof(Prefix) - 1, Prefix);
      member->write(stream, 0, 0);
      // A member whose text does not fit fails the whole copy and empties the clipboard, so a
      // partial set is never left to paste.
      if (stream.getStatus() != Stream::Ok)
      {
         mClipboard.clear();
         return false;
      }
      // The length comes from the stream position, so the block needs no terminator.
      mClipboard.emplace_back(block, stream.getPosition());
   }
   return true;
}

bool WorldEditor::pasteSelection()
{
   // A locked selection is kept as it is: the pasted objects are still created but do not join it.
   if (!mSelectionLocked)
      mSelection->clear();
   for (const std::string &block : mClipboard)
   {
      SceneObject *object = findSceneObject(Con::evaluateText(block.c_str()));
      if (object && !mSelectionLocked)
         mSelection->addObject(object);
   }
   dropSelection();
   if (!mSelection->empty() && isMethod("onClick"))
      callbackWithId(callbackTarget(), "onClick", (*mSelection)[0]->getId());
   return true;
}

//------------------------------------------------------------------------------
// Drops

void WorldEditor::dropSelection()
{
   if (mSelection->empty())
      return;
   mIsDirty = true;
   // Most cases shift the whole group by target minus centre, which keeps the members' spacing.
   // For a centre of (4, 2, 0), a drop at the origin offsets by (-4, -2, 0).
   const Point3F centre = selectionCenter();
   const Point3F &camera = sCameraPosition;
   switch (mDropType)
   {
   case DropAtOrigin:
      mSelection->offset(centre.times(-1.0f));
      break;
   case DropAtCamera:
      mSelection->offset(camera.minus(centre));
      break;
   case DropAtCameraRot:
      mSelection->offset(camera.minus(centre));
      mSelection->orient(sCameraMatrix);
      break;
   case DropBelowCamera:
      // The target lies 15 units below the camera on the world z axis, whichever way the camera
      // faces.
      mSelection->offset(camera.minus(centre).minus(Point3F(0, 0, 15)));
      break;
   case DropAtScreenCenter:
   {
      // The middle is worked out in global screen coordinates. A view at (100, 50) sized 800 by
      // 600 gives (500, 350).
      const Point2I corner = toGlobal(Point2I(0, 0));
      const Point2I middle(corner.x + getExtent().x / 2, corner.y + getExtent().y / 2);
      // Before the first frame there is no projection to unproject with:
      // the camera is the target then.
      Point3F farPoint;
      // The camera position also remains the target when the ray through the middle of the view
      // hits nothing.
      Point3F target = camera;
      if (unproject(Point3F(F32(middle.x), F32(middle.y), 1.0f), farPoint))
      {
         Gui3DEventInfo event;
         event.pos = camera;
         event.vec = farPoint.minus(camera);
         mathNormalize3F(event.vec);
         RayHit hit;
         if (collide(event, hit))
            target = hit.point;
      }
      mSelection->offset(target.minus(centre));
      break;
   }
   case DropAtCentroid:
      break;
   case DropToGround:
      // Members are placed one by one, each with its own origin on the terrain, so their relative
      // heights can change. The vertical probe covers z from -2000 to 2000, and a member with no
      // terrain in that range stays where it is.
      for (SceneObject *member : mSelection->members())
      {
         const Point3F p = member->getPosition();
         RayHit hit;
         const Point3F start(p.x, p.y, -2000.0f), end(p.x, p.y, 2000.0f);
         const bool found = mBoundingBoxCollision
                               ? gServerContainer.castRayVisual(start, end, GameBase::TerrainObjectType, &hit)
                               : gServerContainer.castRay(start, end, GameBase::TerrainObjectType, &hit);
         if (!found)
            continue;
         MatrixF transform = member->getTransform();
         // Only the position is replaced; the member's rotation is kept.
         transform.setPosition(hit.point);
         member->setTransform(transform);
      }
      mSelection->invalidateCentroid();
      break;
   default:
      break;
   }
   updateClientObjects(*mSelection);
}

//------------------------------------------------------------------------------
// Console methods

ConsoleMethod(WorldEditor, ignoreObjClass, void, 3, 0, "(string class_name, ...)")
{
   // Script arguments start at index 2, after the method name and the object. The maximum of 0 in
   // the declaration means no upper limit, so several classes can be given in one call.
   for (S32 i = 2; i < argc; i++)
      object->ignoreObjClass(argv[i]);
}

ConsoleMethod(WorldEditor, clearIgnoreList, void, 2, 2, "")
{
   object->clearIgnoreList();
}

ConsoleMethod(WorldEditor, undo, void, 2, 2, "")
{
   object->undo();
}

ConsoleMethod(WorldEditor, redo, void, 2, 2, "")
{
   object->redo();
}

ConsoleMethod(WorldEditor, clearSelection, void, 2, 2, "")
{
   object->clearSelection();
}

ConsoleMethod(WorldEditor, selectObject, void, 3, 3, "(SceneObject obj)")
{
   object->selectObject(argv[2]);
}

ConsoleMethod(WorldEditor, unselectObject, void, 3, 3, "(SceneObject obj)")
{
   object->unselectObject(argv[2]);
}

ConsoleMethod(WorldEditor, getSelectionSize, S32, 2, 2, "")
{
   return S32(object->getSelection().size());
}

ConsoleMethod(WorldEditor, getSelectedObject, S32, 3, 3, "(int index)")
{
   const S32 index = strToInt(argv[2]);
   // Valid indices run from 0 to size - 1, so an empty selection refuses every index. The check
   // comes before the cast to U32, which would turn a negative index into a huge one.
   if (index < 0 || index >= S32(object->getSelection().size()))
   {
      Con::printError("WorldEditor::getSelectedObject: invalid object index");
      return -1;
   }
   return S32(object->getSelection()[U32(index)]->getId());
}

ConsoleMethod(WorldEditor, getSelectionCentroid, const char *, 2, 2, "")
{
   // Uses getCentroid whatever objectsUseBoxCenter says, so the result can differ from the centre
   // that dropSelection uses.
   return scriptPointText(object->getSelection().getCentroid());
}

ConsoleMethod(WorldEditor, dropSelection, void, 2, 2, "")
{
   object->dropSelection();
}

ConsoleMethod(WorldEditor, deleteSelection, void, 2, 2, "")
{
   object->deleteSelection();
}

ConsoleMethod(WorldEditor, copySelection, void, 2, 2, "")
{
   // The result is not passed to script; after a failed copy, canPasteSelection returns false.
   object->copySelection();
}

ConsoleMethod(WorldEditor, pasteSelection, void, 2, 2, "")
{
   object->pasteSelection();
}

ConsoleMethod(WorldEditor, canPasteSelection, bool, 2, 2, "")
{
   return object->canPasteSelection();
}

ConsoleMethod(WorldEditor, hideSelection, void, 3, 3, "(bool hide)")
{
   object->hideSelection(strToBool(argv[2]));
}

ConsoleMethod(WorldEditor, lockSelection, void, 3, 3, "(bool lock)")
{
   object->lockSelection(strToBool(argv[2]));
}

ConsoleMethod(WorldEditor, redirectConsole, void, 3, 3, "( int objID )")
{
   // The id is stored without a lookup, so the object may be created later; passing 0 ends the
   // redirect.
   object->redirectConsole(SimObjectId(strToInt(argv[2])));
}

ConsoleMethod(WorldEditor, getMode, const char *, 2, 2, "")
{
   return object->getModeName();
}

ConsoleMethod(WorldEditor, setMode, void, 3, 3, "(string newMode)Sets the mode to one of move, rotate, scale.")
{
   object->setModeName(argv[2]);
}

ConsoleMethod(WorldEditor, addUndoState, void, 2, 2, "")
{
   object->addUndoState();
}
