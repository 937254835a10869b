/*
 * Lets the user move and resize the mission area on a grey height map, and can shift the world so
 * that the area is centred on the origin. onWake finds the area and the terrain, and the mouse and
 * area code work from those two pointers until onSleep clears them. A press picks the edges to
 * edit through hitTest, a drag changes the screen rectangle, and setArea snaps the result, stores
 * it and tells script. Screen and world are converted with the scale and offset that
 * updateMapTransform last stored, so it has to run before mouse positions mean anything.
 */
#include "editor/missionAreaEditor.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "dgl/gBitmap.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "gui/core/guiCursor.h"
#include "platform/platformString.h"
#include "terrain/terrData.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

ImplementConsoleClass(MissionAreaEditor);

bool MissionAreaEditor::smMarginsStored = false;
Point2I MissionAreaEditor::smMargins(0, 0);

namespace
{
// grabCursors stores the object named by entry i in mCursors[i], so the order here must follow the
// cursor constants that setCursor is called with. A name added here needs its constant at the same
// place.
const char *const CursorNames[MissionAreaEditor::CursorCount] = {
   "DefaultCursor",         "EditorHandCursor",      "EditorMoveCursor",     "EditorUpDownCursor",
   "EditorLeftRightCursor", "EditorDiagRightCursor", "EditorDiagLeftCursor",
};

// Rounds half away from zero.
S32 nearest(F64 value) { return S32(std::round(value)); }

// The work grids of centerWorld, made on first use and kept.
struct ShiftBuffers
{
   std::unique_ptr<U16[]> heights;
   std::unique_ptr<U8[]> baseMaterials;
   std::unique_ptr<TerrainMaterial[]> materials;
   std::unique_ptr<U8[]> alphas;
};

// One set serves all editors and lives until the program ends. The alphas grid is reused for one
// material slot after another.
ShiftBuffers &shiftBuffers()
{
   static ShiftBuffers buffers;
   return buffers;
}

// Makes just the grids still missing, so after a failure a later call keeps what it has and tries
// the rest again. shiftTerrain uses the grids unchecked, so this must have returned true first.
bool allocateShiftBuffers()
{
   ShiftBuffers &b = shiftBuffers();
   if (!b.heights)
      b.heights.reset(new (std::nothrow) U16[TerrainFile::SquareCount]);
   if (!b.baseMaterials)
      b.baseMaterials.reset(new (std::nothrow) U8[TerrainFile::SquareCount]);
   if (!b.materials)
      b.materials.reset(new (std::nothrow) TerrainMaterial[TerrainFile::SquareCount]);
   if (!b.alphas)
      b.alphas.reset(new (std::nothrow) U8[TerrainFile::SquareCount]);
   return b.heights && b.baseMaterials && b.materials && b.alphas;
}

// Rebuilds one grid so that square (i, j) holds the old ((i + rows),
// (j + columns)), both modulo 256; work is a grid of the same size.
template <class T>
void shiftGrid(T *grid, T *work, S32 rows, S32 columns)
{
   // The moved squares go to work first, since writing them straight into grid would overwrite
   // squares still to be read. With rows 0 and columns 20, square (0, 0) takes the old (0, 20) and
   // square (0, 250) wraps round to the old (0, 14).
   for (S32 i = 0; i < TerrainFile::BlockSize; i++)
      for (S32 j = 0; j < TerrainFile::BlockSize; j++)
         work[TerrainFile::indexOf(j, i)] = grid[TerrainFile::indexOf(j + columns, i + rows)];
   for (U32 k = 0; k < TerrainFile::SquareCount; k++)
      grid[k] = work[k];
}
} // namespace

// The zero map scale means that no map has been laid out yet; screenToWorld and onMouseDown test
// for it.
MissionAreaEditor::MissionAreaEditor()
   : mMapScale(0.0f, 0.0f), mMapOffset(0.0f, 0.0f), mEditFlags(0), mLastMousePoint(0, 0),
     mCursorIndex(DefaultCursor), mEnableMirroring(false), mMirrorIndex(0), mMirrorLineColor(255, 0, 255, 128),
     mMirrorArrowColor(255, 0, 255, 128), mHandleFrameColor(255, 255, 255, 255), mHandleFillColor(0, 0, 0, 255),
     mDefaultObjectColor(0, 255, 0, 100), mWaterObjectColor(0, 0, 255, 100), mMissionBoundsColor(255, 0, 0, 255),
     mCameraColor(255, 0, 0, 255), mSquareBitmap(true), mEnableEditing(true), mRenderCamera(true)
{
}

MissionAreaEditor::~MissionAreaEditor() = default;

void MissionAreaEditor::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Mirror");
   addField("enableMirroring", TypeBool, FieldOffset(mEnableMirroring, MissionAreaEditor));
   addField("mirrorIndex", TypeS32, FieldOffset(mMirrorIndex, MissionAreaEditor));
   addField("mirrorLineColor", TypeColorI, FieldOffset(mMirrorLineColor, MissionAreaEditor));
   addField("mirrorArrowColor", TypeColorI, FieldOffset(mMirrorArrowColor, MissionAreaEditor));
   endFieldGroup("Mirror");
   beginFieldGroup("Misc");
   addField("handleFrameColor", TypeColorI, FieldOffset(mHandleFrameColor, MissionAreaEditor));
   addField("handleFillColor", TypeColorI, FieldOffset(mHandleFillColor, MissionAreaEditor));
   addField("defaultObjectColor", TypeColorI, FieldOffset(mDefaultObjectColor, MissionAreaEditor));
   addField("waterObjectColor", TypeColorI, FieldOffset(mWaterObjectColor, MissionAreaEditor));
   addField("missionBoundsColor", TypeColorI, FieldOffset(mMissionBoundsColor, MissionAreaEditor));
   addField("cameraColor", TypeColorI, FieldOffset(mCameraColor, MissionAreaEditor));
   addField("squareBitmap", TypeBool, FieldOffset(mSquareBitmap, MissionAreaEditor));
   addField("enableEditing", TypeBool, FieldOffset(mEnableEditing, MissionAreaEditor));
   addField("renderCamera", TypeBool, FieldOffset(mRenderCamera, MissionAreaEditor));
   endFieldGroup("Misc");
}

//------------------------------------------------------------------------------
// Life

bool MissionAreaEditor::grabCursors()
{
   for (S32 i = 0; i < CursorCount; i++)
   {
      SimObject *object = Sim::findObject(CursorNames[i]);
      if (!object)
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "MissionAreaEditor::grabCursors: failed to find cursor '%s'.",
                               CursorNames[i]);
         return false;
      }
      mCursors[i] = dynamic_cast<GuiCursor *>(object);
      if (!mCursors[i].get())
      {
         Con::printErrorOfType(ConsoleLogEntry::Script,
                               "MissionAreaEditor::grabCursors: object is not a cursor '%s'.", CursorNames[i]);
         return false;
      }
   }
   return true;
}

bool MissionAreaEditor::onAdd()
{
   // Returning false from onAdd refuses the registration, so a single missing cursor keeps the
   // control from being created.
   if (!Parent::onAdd() || !grabCursors())
      return false;
   setCursor(DefaultCursor);
   return true;
}

TerrainBlock *MissionAreaEditor::findTerrain()
{
   SimSet *set = Sim::gGhostAlwaysSet;
   if (!set)
      return nullptr;
   for (U32 i = 0; i < set->size(); i++)
      if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(set->at(i)))
         return terrain;
   return nullptr;
}

bool MissionAreaEditor::onWake()
{
   if (!Parent::onWake())
      return false;
   mMissionArea = MissionArea::getServerObject();
   if (!mMissionArea.get())
   {
      Con::printError("MissionAreaEditor::onWake: no MissionArea object.");
      // Without an area there is nothing to edit, so the control refuses to wake. A missing
      // terrain, tested next, still lets it wake, but with no map and no edits, since setArea
      // cannot snap.
      return false;
   }
   mTerrain = findTerrain();
   if (!mTerrain.get())
   {
      Con::printError("MissionAreaEditor::onWake: no TerrainBlock object.");
      return true;
   }
   updateTerrainBitmap();
   // mTerrain must be set by now, or setArea would drop the call. Giving the area its own value
   // snaps it, so waking can change a stored area that lies off the grid.
   setArea(mMissionArea->getArea());
   onUpdate();
   setActive(true);
   return true;
}

void MissionAreaEditor::onSleep()
{
   setBitmapHandle(TextureRef());
   mMissionArea = nullptr;
   mTerrain = nullptr;
   Parent::onSleep();
}

// Keeps the gaps to the parent's right and bottom edges. A parent 640 wide with the control at 10
// and 600 wide leaves a gap of 30; when the parent grows to 800, the control becomes 800 - 10 - 30
// = 760 wide. The gaps are measured at the first resize and kept in static members, so later
// resizes of any editor reuse them.
void MissionAreaEditor::onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent)
{
   if (!smMarginsStored)
   {
      smMargins.set(oldParentExtent.x - mBounds.point.x - mBounds.extent.x,
                    oldParentExtent.y - mBounds.point.y - mBounds.extent.y);
      smMarginsStored = true;
   }
   resize(mBounds.point, Point2I(newParentExtent.x - mBounds.point.x - smMargins.x,
                                 newParentExtent.y - mBounds.point.y - smMargins.y));
}

void MissionAreaEditor::onUpdate()
{
   if (!isMethod("onUpdate") || !mMissionArea.get())
      return;
   const RectI &area = mMissionArea->getArea();
   char text[64];
   std::snprintf(text, sizeof(text), "%d %d %d %d", area.point.x, area.point.y, area.extent.x, area.extent.y);
   Con::callMethod(this, 2, "onUpdate", text);
}

//------------------------------------------------------------------------------
// The area

bool MissionAreaEditor::snapArea(RectI &area) const
{
   const TerrainBlock *terrain = mTerrain.get();
   if (!terrain)
      return false;
   const F64 square = F64(terrain->getSquareSize());
   if (!(square > 0.0))
      return false;
   // With squares of 8, a corner at 13 is 1.625 squares, rounds to 2 and lands on 16.
   area.point.set(S32(square) * nearest(area.point.x / square), S32(square) * nearest(area.point.y / square));
   // Sizes snap to an even number of squares, so half a size is whole squares and the centre lies
   // on a grid corner, as centerWorld needs. With squares of 8, 100 / 16 = 6.25 becomes 6 * 16 =
   // 96, and a size under one square becomes 0.
   area.extent.set(2 * S32(square) * nearest(area.extent.x / (2.0 * square)),
                   2 * S32(square) * nearest(area.extent.y / (2.0 * square)));
   return true;
}

// Dragging, script and centerWorld change the area through here, so what is stored is snapped and
// script hears of it. Without an area object or a usable terrain nothing is stored and onUpdate is
// not called.
void MissionAreaEditor::setArea(const RectI &area)
{
   if (!mMissionArea.get())
      return;
   RectI snapped = area;
   if (!snapArea(snapped))
      return;
   mMissionArea->setArea(snapped);
   onUpdate();
}

//------------------------------------------------------------------------------
// The map

bool MissionAreaEditor::updateTerrainBitmap(TerrainBlock *terrain)
{
   // A terrain passed in wins, then the one found on waking, then a fresh search, so the call can
   // also work while the control sleeps.
   if (!terrain)
      terrain = mTerrain.get() ? mTerrain.get() : findTerrain();
   if (!terrain)
      return false;
   const TerrainFile *file = terrain->getFile();
   const F32 low = F32(terrain->getLowHeight()) / 32.0f, high = F32(terrain->getHighHeight()) / 32.0f;
   // A flat terrain has no range to spread: it maps to black.
   const F32 range = high - low;
   GBitmap *bitmap = new GBitmap(TerrainFile::BlockSize, TerrainFile::BlockSize, false, GBitmap::RGB);
   U8 *bits = bitmap->getBits();
   for (S32 i = 0; i < TerrainFile::BlockSize; i++)
      for (S32 j = 0; j < TerrainFile::BlockSize; j++)
      {
         const F32 height = F32(file->getHeight(j, i)) / 32.0f;
         // The lowest height becomes 0 and the highest 255. With low 100 and high 300, a height of
         // 150 gives 0.25 * 255 = 63.75, cut to 63.
         const U8 grey = range > 0.0f ? U8((height - low) / range * 255.0f) : 0;
         U8 *pixel = bits + 3 * (i * TerrainFile::BlockSize + j);
         pixel[0] = pixel[1] = pixel[2] = grey;
      }
   setBitmapHandle(TextureRef("maTerrain", bitmap, TextureKind::OneLevelKeep));
   return true;
}

void MissionAreaEditor::updateMapTransform(const Point2I &origin)
{
   const TerrainBlock *terrain = mTerrain.get();
   if (!terrain)
      return;
   const F32 size = F32(TerrainFile::BlockSize * terrain->getSquareSize());
   if (!(size > 0.0f))
      return;
   // Pixels per world unit. 256 squares of 8 make 2048 units, so a control of 512 by 256 gets 0.25
   // and 0.125; with mSquareBitmap both become 0.125, and the whole terrain fits without being
   // stretched.
   mMapScale.set(F32(mBounds.extent.x) / size, F32(mBounds.extent.y) / size);
   if (mSquareBitmap)
   {
      const F32 smaller = mMapScale.x < mMapScale.y ? mMapScale.x : mMapScale.y;
      mMapScale.set(smaller, smaller);
   }
   const Point3F position = terrain->getTransform().getPosition();
   // Makes the terrain's position land on origin: at -1024, with a scale of 0.125 and an origin of
   // 10, the offset is 138, and -1024 * 0.125 + 138 is 10 again.
   mMapOffset.set(F32(origin.x) - position.x * mMapScale.x, F32(origin.y) - position.y * mMapScale.y);
}

// y is not flipped: a lower world y lies higher on the screen, so the top edge in the mouse code
// is the area's lowest y.
Point2F MissionAreaEditor::worldToScreen(const Point2F &world) const
{
   return Point2F(world.x * mMapScale.x + mMapOffset.x, world.y * mMapScale.y + mMapOffset.y);
}

Point2F MissionAreaEditor::screenToWorld(const Point2F &screen) const
{
   const F32 x = mMapScale.x != 0.0f ? (screen.x - mMapOffset.x) / mMapScale.x : 0.0f;
   const F32 y = mMapScale.y != 0.0f ? (screen.y - mMapOffset.y) / mMapScale.y : 0.0f;
   return Point2F(x, y);
}

// The corners are converted without rounding, so a drag works in fractions of a pixel; the RectI
// version rounds for hit tests. Without an area object the current area of MissionArea stands in.
void MissionAreaEditor::getScreenArea(F32 &x, F32 &y, F32 &width, F32 &height) const
{
   const RectI &area = mMissionArea.get() ? mMissionArea->getArea() : MissionArea::getCurrentArea();
   const Point2F a = worldToScreen(Point2F(F32(area.point.x), F32(area.point.y)));
   const Point2F b = worldToScreen(Point2F(F32(area.point.x + area.extent.x), F32(area.point.y + area.extent.y)));
   x = a.x;
   y = a.y;
   width = b.x - a.x;
   height = b.y - a.y;
}

RectI MissionAreaEditor::getScreenArea() const
{
   F32 x, y, width, height;
   getScreenArea(x, y, width, height);
   return RectI(nearest(x), nearest(y), nearest(width), nearest(height));
}

//------------------------------------------------------------------------------
// Mouse

S32 MissionAreaEditor::hitTest(const Point2I &point, const RectI &area) const
{
   if (!mEnableEditing || mEnableMirroring)
      return 0;
   const S32 x = area.point.x, y = area.point.y, w = area.extent.x, h = area.extent.y;
   const S32 r = x + w - 1, b = y + h - 1;
   const S32 midX = (r + x) >> 1, midY = (b + y) >> 1;
   auto near = [&point](S32 px, S32 py) { return std::abs(point.x - px) <= 3 && std::abs(point.y - py) <= 3; };
   // The handles are 7 by 7 pixels and come before the inside test because they overlap the
   // inside. On a tiny area several handles can match, and the first one in this order wins.
   if (near(x, y))
      return EditLeft | EditTop;
   if (near(midX, y))
      return EditTop;
   if (near(r, y))
      return EditRight | EditTop;
   if (near(x, b))
      return EditLeft | EditBottom;
   if (near(midX, b))
      return EditBottom;
   if (near(r, b))
      return EditRight | EditBottom;
   if (near(x, midY))
      return EditLeft;
   if (near(r, midY))
      return EditRight;
   if (point.x >= x && point.x < x + w && point.y >= y && point.y < y + h)
      return EditMove;
   return 0;
}

// Opposite corners share a diagonal cursor, and 0 falls to the default. The hand shows while
// hovering over the inside; onMouseDown swaps in the move cursor for the drag, and the release
// comes back here.
S32 MissionAreaEditor::cursorIndexFor(S32 flags)
{
   switch (flags)
   {
   case EditLeft:
   case EditRight:
      return LeftRightCursor;
   case EditTop:
   case EditBottom:
      return UpDownCursor;
   case EditMove:
      return HandCursor;
   case EditLeft | EditTop:
   case EditRight | EditBottom:
      return DiagLeftCursor;
   case EditRight | EditTop:
   case EditLeft | EditBottom:
      return DiagRightCursor;
   default:
      return DefaultCursor;
   }
}

void MissionAreaEditor::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &)
{
   cursor = getCurrentCursor();
   showCursor = true;
}

void MissionAreaEditor::updateFlags(const Point2I &point)
{
   if (!mMissionArea.get())
      return;
   mEditFlags = hitTest(point, getScreenArea());
   setCursor(cursorIndexFor(mEditFlags));
}

void MissionAreaEditor::onMouseMove(const GuiEventInfo &event) { updateFlags(event.mousePoint); }

void MissionAreaEditor::onMouseUp(const GuiEventInfo &event) { updateFlags(event.mousePoint); }

void MissionAreaEditor::onMouseEnter(const GuiEventInfo &)
{
   mEditFlags = 0;
   setCursor(DefaultCursor);
}

void MissionAreaEditor::onMouseLeave(const GuiEventInfo &)
{
   mEditFlags = 0;
   setCursor(DefaultCursor);
}

void MissionAreaEditor::onMouseDown(const GuiEventInfo &event)
{
   if (!mMissionArea.get())
      return;
   if (!mEnableEditing || mEnableMirroring)
   {
      // Without a terrain no map was laid out: no world point lies under
      // the mouse, and the object stays where it is.
      if (mTerrain.get() && mMapScale.x != 0.0f && mMapScale.y != 0.0f)
         setControlObjPos(screenToWorld(Point2F(F32(event.mousePoint.x), F32(event.mousePoint.y))));
      return;
   }
   mEditFlags = hitTest(event.mousePoint, getScreenArea());
   if (mEditFlags == EditMove)
      setCursor(MoveCursor);
   mLastMousePoint = event.mousePoint;
}

void MissionAreaEditor::onMouseDragged(const GuiEventInfo &event)
{
   if (!mMissionArea.get() || mEditFlags == 0)
      return;
   F32 x, y, w, h;
   getScreenArea(x, y, w, h);
   F32 dx = F32(event.mousePoint.x - mLastMousePoint.x), dy = F32(event.mousePoint.y - mLastMousePoint.y);
   // hitTest gives EditMove alone or one or two edge flags, so a corner runs two of the edge
   // blocks below, while a move runs just this one.
   if (mEditFlags & EditMove)
   {
      x += dx;
      y += dy;
   }
   if (mEditFlags & EditLeft)
   {
      // The left edge stops one pixel short of the right one: with w 20 and dx 25, dx becomes 19
      // and w ends at 1. Moving x and shrinking w by the same amount holds the right edge still.
      if (dx >= w)
         dx = w - 1.0f;
      x += dx;
      w -= dx;
   }
   if (mEditFlags & EditRight)
   {
      if (dx + w <= 0.0f)
         dx = -(w - 1.0f);
      w += dx;
   }
   if (mEditFlags & EditTop)
   {
      if (dy >= h)
         dy = h - 1.0f;
      y += dy;
      h -= dy;
   }
   if (mEditFlags & EditBottom)
   {
      if (dy + h <= 0.0f)
         h = 1.0f;
      else
         h += dy;
   }
   const Point2F a = screenToWorld(Point2F(x, y)), b = screenToWorld(Point2F(x + w, y + h));
   setArea(RectI(nearest(a.x), nearest(a.y), nearest(b.x - a.x), nearest(b.y - a.y)));
   mLastMousePoint = event.mousePoint;
}

//------------------------------------------------------------------------------
// The control object

void MissionAreaEditor::setControlObjPos(const Point2F &world)
{
   GameConnection *connection = dynamic_cast<GameConnection *>(NetConnection::getLocalClientConnection());
   GameBase *control = connection ? connection->getControlObject() : nullptr;
   if (!control)
   {
      Con::printError("MissionAreaEditor::setControlObjPos: could not get a control object!");
      return;
   }
   MatrixF transform = control->getTransform();
   F32 z = transform.getPosition().z;
   if (const TerrainBlock *terrain = mTerrain.get())
   {
      const Point3F origin = terrain->getTransform().getPosition();
      F32 height = 0.0f;
      // An empty square has no ground: the object keeps its height.
      if (terrain->getHeight(Point2F(world.x - origin.x, world.y - origin.y), &height) && height > z)
         z = height + 10.0f;
   }
   transform.setPosition(Point3F(world.x, world.y, z));
   control->setTransform(transform);
}

//------------------------------------------------------------------------------
// Centring the world

void MissionAreaEditor::shiftTerrain(TerrainBlock *terrain, S32 cx, S32 cy)
{
   const S32 square = terrain->getSquareSize();
   if (square <= 0 || !terrain->hasFile())
      return;
   // The squares shift by the same distance as the objects. With squares of 8, a cx of 160 is 20
   // columns, so column 20 moves to column 0; a cy of -32 is -4 rows, masked to 252, the same step
   // modulo 256.
   const S32 columns = cx / square, rows = (cy / square) & TerrainFile::BlockMask;
   if (columns == 0 && rows == 0)
      return;
   TerrainFile *file = terrain->getFile();
   ShiftBuffers &work = shiftBuffers();
   shiftGrid(file->heightMap, work.heights.get(), rows, columns);
   shiftGrid(file->baseMaterialMap, work.baseMaterials.get(), rows, columns);
   shiftGrid(file->materialMap, work.materials.get(), rows, columns);
   // The texture alpha maps move with the squares they paint.
   for (U32 slot = 0; slot < TerrainFile::MaterialSlots; slot++)
      if (file->materialAlphaMap[slot])
         shiftGrid(file->materialAlphaMap[slot], work.alphas.get(), rows, columns);
   // These calls come after the last shiftGrid, so they find the maps in their new places.
   terrain->rebuildGridLevels();
   terrain->rebuildEmptyFlags();
   terrain->packEmptySquares();
   updateTerrainBitmap(terrain);
}

// A terrain keeps its transform and has its squares moved instead, which is why it is tested
// before SceneObject. The walk enters nested groups but not plain sets: an object is in one
// SimGroup at a time, while a set could list it again and move it twice.
void MissionAreaEditor::shiftObjects(SimSet *set, S32 cx, S32 cy)
{
   for (U32 i = 0; i < set->size(); i++)
   {
      SimObject *object = set->at(i);
      if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(object))
         shiftTerrain(terrain, cx, cy);
      else if (SceneObject *sceneObject = dynamic_cast<SceneObject *>(object))
      {
         MatrixF transform = sceneObject->getTransform();
         const Point3F position = transform.getPosition();
         transform.setPosition(Point3F(position.x - F32(cx), position.y - F32(cy), position.z));
         sceneObject->setTransform(transform);
      }
      else if (SimGroup *group = dynamic_cast<SimGroup *>(object))
         shiftObjects(group, cx, cy);
   }
}

void MissionAreaEditor::centerWorld()
{
   if (!mMissionArea.get())
   {
      Con::printError("MissionAreaEditor::cCenterWorld: no MissionArea obj!");
      return;
   }
   SimSet *missionGroup = dynamic_cast<SimSet *>(Sim::findObject("missionGroup"));
   if (!missionGroup)
   {
      Con::printError("MissionAreaEditor::cCenterWorld: no mission group found!");
      return;
   }
   // Done before anything moves, so running out of memory leaves the world as it was.
   if (!allocateShiftBuffers())
   {
      Con::printError("MissionAreaEditor::cCenterWorld: out of memory!");
      return;
   }
   // Snapping first puts the centre on whole squares, so that the terrain and the objects can move
   // by the same distance.
   setArea(mMissionArea->getArea());
   RectI area = mMissionArea->getArea();
   // An area at (64, -96) sized 192 by 128 has its centre at (160, -32) and ends up at (-96, -64),
   // centred on the origin.
   const S32 cx = area.point.x + area.extent.x / 2, cy = area.point.y + area.extent.y / 2;
   if (cx == 0 || cy == 0)
      return;
   shiftObjects(missionGroup, cx, cy);
   if (isMethod("onWorldOffset"))
   {
      char text[96];
      // The offset that was added to the objects: a centre of (160, -32) gives "-160 32 -0". The
      // objects have moved when script gets this call, but the mission area follows after it.
      std::snprintf(text, sizeof(text), "%g %g %g", -F64(cx), -F64(cy), -0.0);
      Con::callMethod(this, 2, "onWorldOffset", text);
   }
   area.point.set(area.point.x - cx, area.point.y - cy);
   setArea(area);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(MissionAreaEditor, centerWorld, void, 2, 2,
              "Realign the world so that the mission area is centered.\n\n"
              "The terrain's squares and every object of the mission group move by the area's centre, in memory "
              "only; saving the mission and the terrain keeps the change.")
{
   object->centerWorld();
}

ConsoleMethod(MissionAreaEditor, getArea, const char *, 2, 2,
              "Return a 4-tuple: area_x area_y area_width are_height")
{
   const MissionArea *area = object->getMissionArea();
   if (!area)
   {
      Con::printError("MissionAreaEditor::cGetArea: no MissionArea obj!");
      return "";
   }
   static char buffer[64];
   const RectI &rect = area->getArea();
   std::snprintf(buffer, sizeof(buffer), "%d %d %d %d", rect.point.x, rect.point.y, rect.extent.x, rect.extent.y);
   return buffer;
}

ConsoleMethod(MissionAreaEditor, setArea, void, 3, 6,
              "(int x, int y, int w, int h)Set the mission area to the specified co-ordinates/extents.")
{
   RectI rect;
   bool valid = false;
   // Takes one string holding four numbers, or four separate arguments. An argc of 4 or 5 passes
   // the registered range of 3 to 6 but ends in the error below, as does a string with fewer than
   // four numbers.
   if (argc == 3)
      valid = std::sscanf(argv[2], "%d %d %d %d", &rect.point.x, &rect.point.y, &rect.extent.x, &rect.extent.y) == 4;
   else if (argc == 6)
   {
      rect.set(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]), strToInt(argv[5]));
      valid = true;
   }
   if (!valid)
   {
      Con::printError("MissionAreaEditor::cSetArea: invalid number of arguments!");
      return;
   }
   if (!object->getMissionArea())
   {
      Con::printError("MissionAreaEditor::cSetArea: no MissionArea obj!");
      return;
   }
   object->setArea(rect);
}

ConsoleMethod(MissionAreaEditor, updateTerrain, void, 2, 2,
              "Update the terrain bitmap that is rendered as background in the control.")
{
   // Searched for again rather than read from mTerrain, which is null while the control sleeps.
   TerrainBlock *terrain = MissionAreaEditor::findTerrain();
   if (!terrain)
   {
      Con::printError("MissionAreaEditor::cUpdateTerrain: no terrain found!");
      return;
   }
   object->updateTerrainBitmap(terrain);
}
