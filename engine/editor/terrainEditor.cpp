// The terrain editor's control: fields, attaching, terrain access, the mouse
// and the 30 ms repeat of the current action.
#include "editor/terrainEditor.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "editor/terrainActions.h"
#include "editor/worldEditor.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformString.h"
#include "sim/sceneObject.h"

#include <cmath>

// Turns mouse input and script calls into edits of one attached terrain block. A press opens an
// undo selection, runs the current action and starts a timed repeat, drags and ticks run the
// action again, and a release ends it and files the undo selection. Actions call back into the
// read, write and record methods here, and each height write widens a shared dirty rectangle that
// the refresh methods hand to the terrain and then empty. Changes to empty squares only raise a
// flag, which is settled once when the edit ends. A sequence number raised on press and release
// tells live ticks from stale ones.
ImplementConsoleClass(TerrainEditor);

namespace
{
// Seven weights falling evenly from 1 to 0 in steps of one sixth.
const char *const DefaultSoftSelectFilter = "1.000000 0.833333 0.666667 0.500000 0.333333 0.166667 0.000000";

// Posted every 30 ms while the button is held; stale once the editor's
// sequence moved on (the button was released).
class TerrainProcessActionEvent : public SimEvent
{
public:
   explicit TerrainProcessActionEvent(S32 sequence) : mSequence(sequence) {}
   // The cast is unchecked; it holds because both places that post this event pass the editor
   // itself as the target.
   void process(SimObject *object) override { static_cast<TerrainEditor *>(object)->tickAction(mSequence); }

private:
   S32 mSequence;
};

// Converts a height to the map's 1/32 units, dropping any remainder: 100.0 is stored as 3200, and
// 10.02 gives 320.64, stored as 320, which reads back as 10.0.
U16 storedHeight(F32 height)
{
   // Heights x 32 beyond 16 bits would wrap round to the other end.
   const F32 raw = height * 32.0f;
   // The negated test also sends a NaN height to 0, since every comparison with NaN is false.
   return !(raw > 0.0f) ? U16(0) : (raw >= 65535.0f ? U16(65535) : U16(raw));
}
} // namespace

// findAction compares against each action's own getName and does not consult this table, so a
// renamed action has to be changed in both places.
const char *const TerrainEditor::ActionNames[ActionCount] = {
   "select",        "softSelect",        "outlineSelect", "paintMaterial", "raiseHeight",   "lowerHeight",
   "setHeight",     "setEmpty",          "clearEmpty",    "scaleHeight",   "brushAdjustHeight",
   "adjustHeight",  "flattenHeight",     "smoothHeight",  "setMaterialGroup", "setModified", "clearModified",
};

// The dirty rectangle starts inverted, minimum above maximum, so the first square written replaces
// both corners. The current selection points at the editor's own default selection.
TerrainEditor::TerrainEditor()
   : mDirtyMin(255, 255), mDirtyMax(0, 0), mMouseSequence(0), mMousePos(0, 0, 0), mBrushSize(1, 1),
     mCurrentAction(nullptr), mUsesMouseBrush(true), mCurrentSelection(&mDefaultSelection), mBrushAdjustLock(false),
     mMouseCaptured(false), mCursorVisible(true), mRebuildEmpty(false), mIsDirty(false), mIsMissionDirty(false),
     mRenderBorder(true), mBorderHeight(10.0f), mBorderFillColor(0, 255, 0, 20), mBorderFrameColor(0, 255, 0, 128),
     mBorderLineMode(false), mSelectionHidden(false), mEnableSoftBrushes(false), mRenderVertexSelection(false),
     mProcessUsesBrush(false), mAdjustHeightVal(10.0f), mSetHeightVal(100.0f), mScaleVal(1.0f), mSmoothFactor(0.1f),
     mMaterialGroup(0), mSoftSelectRadius(50.0f), mSoftSelectFilter(StringTable->insert(DefaultSoftSelectFilter)),
     mDefaultSoftSelectFilter(StringTable->insert(DefaultSoftSelectFilter)), mAdjustHeightMouseScale(0.1f),
     mPaintMaterial(nullptr)
{
   mMouseBrush.reset(new BoxBrush(this));
   TerrainAction::makeAll(this, mActions);
   // mCurrentAction only borrows from mActions, which owns the actions. The mouse brush flag is a
   // copy of the action's answer and must be renewed whenever the current action changes, as
   // setAction does.
   mCurrentAction = mActions[0].get();
   mUsesMouseBrush = mCurrentAction->usesMouseBrush();
}

TerrainEditor::~TerrainEditor() {}

// The fields are bound to the members by offset and no setter is registered here, so code that
// uses a value has to cope with whatever script stored, as paintMaterialIndex does with an empty
// name.
void TerrainEditor::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("isDirty", TypeBool, FieldOffset(mIsDirty, TerrainEditor));
   addField("isMissionDirty", TypeBool, FieldOffset(mIsMissionDirty, TerrainEditor));
   addField("renderBorder", TypeBool, FieldOffset(mRenderBorder, TerrainEditor));
   addField("borderHeight", TypeF32, FieldOffset(mBorderHeight, TerrainEditor));
   addField("borderFillColor", TypeColorI, FieldOffset(mBorderFillColor, TerrainEditor));
   addField("borderFrameColor", TypeColorI, FieldOffset(mBorderFrameColor, TerrainEditor));
   addField("borderLineMode", TypeBool, FieldOffset(mBorderLineMode, TerrainEditor));
   addField("selectionHidden", TypeBool, FieldOffset(mSelectionHidden, TerrainEditor));
   addField("enableSoftBrushes", TypeBool, FieldOffset(mEnableSoftBrushes, TerrainEditor));
   addField("renderVertexSelection", TypeBool, FieldOffset(mRenderVertexSelection, TerrainEditor));
   addField("processUsesBrush", TypeBool, FieldOffset(mProcessUsesBrush, TerrainEditor));
   addField("adjustHeightVal", TypeF32, FieldOffset(mAdjustHeightVal, TerrainEditor));
   addField("setHeightVal", TypeF32, FieldOffset(mSetHeightVal, TerrainEditor));
   addField("scaleVal", TypeF32, FieldOffset(mScaleVal, TerrainEditor));
   addField("smoothFactor", TypeF32, FieldOffset(mSmoothFactor, TerrainEditor));
   addField("materialGroup", TypeS32, FieldOffset(mMaterialGroup, TerrainEditor));
   addField("softSelectRadius", TypeF32, FieldOffset(mSoftSelectRadius, TerrainEditor));
   addField("softSelectFilter", TypeString, FieldOffset(mSoftSelectFilter, TerrainEditor));
   addField("softSelectDefaultFilter", TypeString, FieldOffset(mDefaultSoftSelectFilter, TerrainEditor));
   addField("adjustHeightMouseScale", TypeF32, FieldOffset(mAdjustHeightMouseScale, TerrainEditor));
   addField("paintMaterial", TypeCaseString, FieldOffset(mPaintMaterial, TerrainEditor));
   endFieldGroup("Misc");
}

//------------------------------------------------------------------------------
// Adding, attaching, deletion

bool TerrainEditor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The arrow cursor must exist before the editor is added, or the add fails. setEditCursor falls
   // back on it when given null.
   GuiCursor *cursor = dynamic_cast<GuiCursor *>(Sim::findObject("EditorArrowCursor"));
   if (!cursor)
   {
      Con::printError("TerrainEditor::onAdd: failed to load cursor");
      return false;
   }
   mDefaultCursor = cursor;
   return true;
}

void TerrainEditor::onDeleteNotify(SimObject *object)
{
   Parent::onDeleteNotify(object);
   // Depends on the deleteNotify registration made in attach; other objects' notices leave the
   // attachment alone.
   if (object == mTerrain.get())
      detach();
}

// Harmless when nothing is attached. The notification is cleared first because that step still
// needs the pointer.
void TerrainEditor::detach()
{
   if (mTerrain)
      clearNotify(mTerrain);
   mTerrain = nullptr;
}

// Attaches to the named terrain, or with a null name to the first TerrainBlock found in the
// mission group. A missing mission group leaves the present attachment as it was; every later
// failure detaches.
bool TerrainEditor::attach(const char *nameOrId)
{
   TerrainBlock *terrain = nullptr;
   if (!nameOrId)
   {
      SimSet *missionGroup = dynamic_cast<SimSet *>(Sim::findObject("MissionGroup"));
      if (!missionGroup)
      {
         Con::printError("TerrainEditor::attach: no mission group found");
         return false;
      }
      for (SimSetIterator it(missionGroup); it.current() && !terrain; it.advance())
         terrain = dynamic_cast<TerrainBlock *>(it.current());
      if (!terrain)
      {
         Con::printError("TerrainEditor::attach: no TerrainBlock objects found!");
         detach();
         return false;
      }
   }
   else
   {
      terrain = dynamic_cast<TerrainBlock *>(Sim::findObject(nameOrId));
      if (!terrain)
      {
         Con::printError("TerrainEditor::attach: failed to attach to object '%s'", nameOrId);
         detach();
         return false;
      }
   }
   // A ghost is the client's copy of a server object, and edits have to start from the server's
   // block.
   if (terrain->isGhost())
   {
      Con::printError("TerrainEditor::attach: cannot attach to client TerrainBlock");
      detach();
      return false;
   }
   // Dropping the old block first also clears its delete notification, so attaching the same block
   // again does not register twice.
   detach();
   mTerrain = terrain;
   deleteNotify(terrain);
   return true;
}

// Returns null if there is no client counterpart; the callers then work on the attached block
// instead.
TerrainBlock *TerrainEditor::findClientTerrain() const
{
   return dynamic_cast<TerrainBlock *>(WorldEditor::getClientObject(mTerrain));
}

// Returns true when the caller must stop, and has then already printed the error under the
// operation's name.
bool TerrainEditor::notAttached(const char *operation) const
{
   if (mTerrain)
      return false;
   Con::printError("TerrainEditor::%s: not attached to a terrain block!", operation);
   return true;
}

//------------------------------------------------------------------------------
// Terrain access

namespace
{
bool inRange(const Point2I &square)
{
   return square.x >= 0 && square.x < TerrainFile::BlockSize && square.y >= 0 && square.y < TerrainFile::BlockSize;
}
} // namespace

// The point is filled in even for a square outside the block; the false result only reports that
// it lies outside. With squares of 8 units and an origin at -1024, square 3 lies at -1000.
bool TerrainEditor::squareToWorld(const Point2I &square, Point3F &point) const
{
   if (!mTerrain)
      return false;
   const F32 size = F32(mTerrain->getSquareSize());
   const Point3F origin = mTerrain->getPosition();
   point.set(size * F32(square.x) + origin.x, size * F32(square.y) + origin.y,
             F32(mTerrain->getFile()->getHeight(square.x, square.y)) / 32.0f);
   return inRange(square);
}

bool TerrainEditor::worldToSquare(const Point3F &point, Point2I &square) const
{
   if (!mTerrain)
      return false;
   const F32 size = F32(mTerrain->getSquareSize());
   const Point3F origin = mTerrain->getPosition();
   // Adding half a square before the floor picks the nearest grid point. With size 8 and origin
   // -1024, x = -997 gives 31 / 8, so square 3, while x = -996 gives 32 / 8, so square 4. A plain
   // cast would round towards zero and pull points just before the origin into square 0.
   square.x = S32(std::floor((point.x - origin.x + size * 0.5f) / size));
   square.y = S32(std::floor((point.y - origin.y + size * 0.5f) / size));
   return inRange(square);
}

bool TerrainEditor::readSquare(const Point2I &square, GridInfo &info) const
{
   // Reset first, so that without a terrain the caller gets defaults plus the position. The
   // position is kept exactly as passed, even out of range.
   info = GridInfo();
   info.gridPos = square;
   if (!mTerrain)
      return false;
   const TerrainFile *file = mTerrain->getFile();
   const U32 index = TerrainFile::indexOf(square.x, square.y);
   info.material = file->materialMap[index];
   info.height = F32(file->heightMap[index]) / 32.0f;
   info.materialGroup = file->baseMaterialMap[index];
   // A material slot may have no alpha map; it then reads as 0.
   for (U32 i = 0; i < TerrainFile::MaterialSlots; i++)
      info.materialAlpha[i] = file->materialAlphaMap[i] ? file->materialAlphaMap[i][index] : 0;
   return inRange(square);
}

void TerrainEditor::growDirtyRect(const Point2I &square)
{
   // Coordinates are wrapped into the block, so a brush crossing the edge yields a wide rectangle:
   // with a mask of 255, squares -1 and 0 become 255 and 0, and the range covers the full width.
   const S32 x = square.x & TerrainFile::BlockMask, y = square.y & TerrainFile::BlockMask;
   mDirtyMin.x = x < mDirtyMin.x ? x : mDirtyMin.x;
   mDirtyMin.y = y < mDirtyMin.y ? y : mDirtyMin.y;
   mDirtyMax.x = x > mDirtyMax.x ? x : mDirtyMax.x;
   mDirtyMax.y = y > mDirtyMax.y ? y : mDirtyMax.y;
}

void TerrainEditor::emptyDirtyRect()
{
   // The minimum lies beyond any wrapped coordinate and the maximum at the lowest, so the next
   // square written sets both.
   mDirtyMin.set(TerrainFile::BlockSize, TerrainFile::BlockSize);
   mDirtyMax.set(0, 0);
}

// Stores the height and marks the square dirty, nothing more: recording undo beforehand and
// refreshing afterwards are up to the caller. Without a terrain file neither the map nor the
// rectangle changes.
void TerrainEditor::writeHeight(const Point2I &square, F32 height)
{
   if (!mTerrain || !mTerrain->hasFile())
      return;
   mTerrain->getFile()->heightMap[TerrainFile::indexOf(square.x, square.y)] = storedHeight(height);
   growDirtyRect(square);
}

void TerrainEditor::writeSquare(const GridInfo &info)
{
   if (!mTerrain || !mTerrain->hasFile())
      return;
   writeHeight(info.gridPos, info.height);
   TerrainFile *file = mTerrain->getFile();
   const U32 index = TerrainFile::indexOf(info.gridPos.x, info.gridPos.y);
   // Has to compare before the material is overwritten below, or the old Empty flag would be lost.
   // Only a flip of that flag asks for a rebuild, so pure height edits avoid the cost.
   if ((file->materialMap[index].flags ^ info.material.flags) & TerrainMaterial::Empty)
      mRebuildEmpty = true;
   file->materialMap[index] = info.material;
   // The material group goes to the client block's per-square group
   // operation, which the terrain leaves empty: the base material map
   // keeps its own value.
   if (info.materialChanged)
      mTerrain->setMaterialAlphas(info.gridPos.x, info.gridPos.y, info.materialAlpha);
}

// Both corners are passed as inclusive squares. Emptying the rectangle afterwards keeps the next
// refresh from repeating this region.
void TerrainEditor::refreshGridRegion()
{
   if (!mTerrain || dirtyRectEmpty())
      return;
   mTerrain->updateGridRegion(mDirtyMin.x, mDirtyMin.y, mDirtyMax.x, mDirtyMax.y);
   emptyDirtyRect();
}

void TerrainEditor::refreshMaterialRegion()
{
   if (!mTerrain || dirtyRectEmpty())
      return;
   TerrainBlock *client = findClientTerrain();
   (client ? client : mTerrain.get())->updateMaterials(mDirtyMin.x, mDirtyMin.y, mDirtyMax.x, mDirtyMax.y);
   mTerrain->updateGridRegion(mDirtyMin.x, mDirtyMin.y, mDirtyMax.x, mDirtyMax.y);
   emptyDirtyRect();
}

// Deferred to the end of an edit, so a long stroke rebuilds the empty squares once and not at
// every step.
void TerrainEditor::refreshEmptySquares()
{
   if (!mRebuildEmpty || !mTerrain)
      return;
   mTerrain->rebuildEmptyFlags();
   mTerrain->packEmptySquares();
   mRebuildEmpty = false;
}

// Returns -1 if no material is chosen or no terrain is attached. Otherwise the call may add to the
// block's material list, so it is more than a lookup.
S32 TerrainEditor::paintMaterialIndex()
{
   if (!mPaintMaterial || !mPaintMaterial[0] || !mTerrain)
      return -1;
   TerrainBlock *client = findClientTerrain();
   return (client ? client : mTerrain.get())->addMaterial(mPaintMaterial);
}

// Tests a segment reaching 1000 times the event's direction vector from its start. A miss leaves
// point untouched.
bool TerrainEditor::castTerrainRay(const Gui3DEventInfo &event, Point3F &point) const
{
   if (!mTerrain)
      return false;
   const Point3F start = event.pos;
   const Point3F end = start.plus(event.vec.times(1000.0f));
   Point3F localStart, localEnd;
   mTerrain->getWorldTransform().transformPointTo(start, localStart);
   mTerrain->getWorldTransform().transformPointTo(end, localEnd);
   RayHit hit;
   if (!mTerrain->castRay(localStart, localEnd, &hit, true))
      return false;
   // The hit's fraction along the segment is the same in local and world space, so the point is
   // found on the world segment without transforming back: t = 0.25 lies 250 direction lengths
   // from the start.
   point = start.plus(end.minus(start).times(hit.t));
   return true;
}

void TerrainEditor::setEditCursor(GuiCursor *cursor)
{
   mCurrentCursor = cursor ? cursor : mDefaultCursor.get();
}

void TerrainEditor::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   Parent::cursorFor(cursor, showCursor, event);
   // Overrides whatever the parent chose.
   cursor = mCurrentCursor;
   showCursor = mCursorVisible;
}

//------------------------------------------------------------------------------
// Actions

TerrainAction *TerrainEditor::findAction(const char *name) const
{
   // Case is ignored, and a null name matches nothing.
   for (const std::unique_ptr<TerrainAction> &action : mActions)
      if (name && strCompareNoCase(action->getName(), name) == 0)
         return action.get();
   return nullptr;
}

bool TerrainEditor::setAction(const char *name)
{
   TerrainAction *action = findAction(name);
   // An unknown name keeps the current action, so mCurrentAction is never set to null here.
   if (!action)
      return false;
   mCurrentAction = action;
   mUsesMouseBrush = action->usesMouseBrush();
   return true;
}

void TerrainEditor::recordUndo(const GridInfo &info)
{
   // Outside an edit there is no undo selection, and the change goes unrecorded.
   if (mUndoSelection)
      mUndoSelection->add(info);
}

void TerrainEditor::runCurrentAction(Selection *selection, const Gui3DEventInfo &event, bool selectionChanged,
                                     ActionType type)
{
   mCurrentAction->process(selection, event, selectionChanged, type);
}

bool TerrainEditor::setBrushSize(S32 width, S32 height)
{
   if (width < 1 || width > MaxBrushDimension || height < 1 || height > MaxBrushDimension)
   {
      Con::printError("TerrainEditor::cSetBrushSize: invalid brush dimension. [1-%d].", S32(MaxBrushDimension));
      return false;
   }
   mBrushSize.set(width, height);
   mMouseBrush->setSize(mBrushSize);
   return true;
}

bool TerrainEditor::setBrushType(const char *type)
{
   Brush *brush = nullptr;
   if (strCompareNoCase(type, "box") == 0)
      brush = new BoxBrush(this);
   else if (strCompareNoCase(type, "ellipse") == 0)
      brush = new EllipseBrush(this);
   else if (strCompareNoCase(type, "selection") == 0)
      brush = new SelectionBrush(this);
   // An unknown type leaves the old brush in place.
   if (!brush)
      return false;
   // The new brush stands where the old one stood until it is moved.
   brush->setGridPosition(mMouseBrush->getPosition());
   // Deletes the old brush, so its position has to be copied before this.
   mMouseBrush.reset(brush);
   return true;
}

//------------------------------------------------------------------------------
// Mouse and ticks

void TerrainEditor::on3DMouseDown(const Gui3DEventInfo &event)
{
   if (!mTerrain)
      return;
   mBrushAdjustLock = false;
   mMouseCaptured = true;
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseLock(this);
   // Ticks left from an earlier press become stale before the new chain starts, and the undo
   // selection must be open before Begin, because the action may record squares at once.
   mMouseSequence++;
   mUndoSelection.reset(new Selection);
   runCurrentAction(mMouseBrush.get(), event, true, Begin);
   Sim::postEvent(this, new TerrainProcessActionEvent(mMouseSequence), Sim::getCurrentTime() + TickMilliseconds);
}

void TerrainEditor::on3DMouseMove(const Gui3DEventInfo &event)
{
   if (!mTerrain)
      return;
   Point3F hit;
   if (!castTerrainRay(event, hit))
   {
      // Off the terrain the brush is emptied and the pointer shown again, even for brush actions.
      mMouseBrush->reset();
      mCursorVisible = true;
      return;
   }
   if (mUsesMouseBrush)
      mCursorVisible = false;
   mMousePos = hit;
   mMouseBrush->setPosition(hit);
}

void TerrainEditor::on3DMouseDragged(const Gui3DEventInfo &event)
{
   // While the adjust lock is set the brush stays put and drags run no action; the ticks still do.
   if (!mTerrain || !mMouseCaptured || mBrushAdjustLock)
      return;
   Point3F hit;
   if (!castTerrainRay(event, hit))
   {
      mMouseBrush->reset();
      return;
   }
   Point2I oldSquare, newSquare;
   // The old square must be taken before mMousePos is overwritten. The action runs only when the
   // drag enters another square; movement within one square just moves the brush.
   worldToSquare(mMousePos, oldSquare);
   worldToSquare(hit, newSquare);
   mMousePos = hit;
   mMouseBrush->setPosition(hit);
   if (!oldSquare.equals(newSquare))
      runCurrentAction(mMouseBrush.get(), event, true, Update);
}

void TerrainEditor::on3DMouseUp(const Gui3DEventInfo &event)
{
   if (!mTerrain || !mMouseCaptured)
      return;
   mMouseCaptured = false;
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseUnlock(this);
   // Ends the repeat: if the press made the sequence 5, this makes it 6, and the pending tick
   // carrying 5 returns without posting another.
   mMouseSequence++;
   // End runs while the undo selection is still open, so what it changes belongs to the same undo
   // step; finishEdit must come after.
   runCurrentAction(mMouseBrush.get(), event, false, End);
   setEditCursor(nullptr);
   finishEdit();
}

// Moves the undo selection to the undo list, which takes ownership. An edit that recorded nothing
// is freed instead and leaves the redo list intact, while a recorded one makes the redo steps
// obsolete.
void TerrainEditor::finishEdit()
{
   std::unique_ptr<Selection> undo(mUndoSelection.release());
   if (undo && !undo->empty())
   {
      pushUndoSelection(mUndoList, undo.release());
      clearSelectionList(mRedoList);
   }
   refreshEmptySquares();
}

void TerrainEditor::tickAction(S32 sequence)
{
   if (sequence != mMouseSequence || !mTerrain)
      return;
   // Each live tick posts its successor, so returning above is all it takes to end the chain.
   Sim::postEvent(this, new TerrainProcessActionEvent(sequence), Sim::getCurrentTime() + TickMilliseconds);
   // A tick has no mouse event of its own, so the last one stands in, and the selection is
   // reported as unchanged.
   runCurrentAction(mMouseBrush.get(), mLastEvent, false, Update);
   // The view shows the change although nothing else moved.
   invalidate();
}

//------------------------------------------------------------------------------
// Script actions and the GUI info

void TerrainEditor::processAction(const char *name)
{
   if (notAttached("processAction"))
      return;
   // A null name runs the current action; a given name is used for this call only and does not
   // change the current one.
   TerrainAction *action = mCurrentAction;
   if (name)
   {
      action = findAction(name);
      if (!action)
      {
         Con::printError("TerrainEditor::cProcessAction: invalid action name '%s'.", name);
         return;
      }
   }
   // An empty selection ends the call early unless the brush is to be used, so existing undo and
   // redo steps stay untouched.
   if (mCurrentSelection->empty() && !mProcessUsesBrush)
      return;
   mUndoSelection.reset(new Selection);
   // A script call has no mouse ray, so the action gets a default event and the Process type, and
   // must do its whole work in this one call.
   Gui3DEventInfo event;
   action->process(mProcessUsesBrush ? mMouseBrush.get() : mCurrentSelection, event, true, Process);
   refreshEmptySquares();
   std::unique_ptr<Selection> undo(mUndoSelection.release());
   if (!undo->empty())
   {
      pushUndoSelection(mUndoList, undo.release());
      clearSelectionList(mRedoList);
   }
}

// Sends script the brush's square count and average height, then the same for the default
// selection: "25 100 40 96.5" means 25 brush squares averaging 100 and 40 selected squares
// averaging 96.5.
void TerrainEditor::updateGuiInfo()
{
   char text[96];
   strFormat(text, sizeof(text), "%d %g %d %g", S32(mMouseBrush->size()), F64(mMouseBrush->averageHeight()),
             S32(mDefaultSelection.size()), F64(mDefaultSelection.averageHeight()));
   Con::callMethod(this, 2, "onGuiUpdate", text);
}
