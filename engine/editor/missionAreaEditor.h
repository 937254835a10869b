// MissionAreaEditor: the overhead map of the mission. A grey height image of
// the terrain, with the footprints of the larger objects, the mission area
// with its eight drag handles, the player camera's view wedge and, for
// symmetric maps, a mirror line and arrow. Dragging a handle or the inside
// resizes or moves the area (snapped to terrain squares); with editing off a
// click moves the player's control object there. centerWorld shifts the
// whole mission so that the area is centred on the world origin.
//
// Invariants a caller must know:
// - Screen = world x map scale + map offset; the map offset is the screen
//   point of world (0, 0), so world y grows down the map (terrain row 0 at
//   the top).
// - The area's x and y are always multiples of the square size and its
//   width and height multiples of twice it: every change goes through
//   snapArea, which needs a terrain; each accepted change calls "onUpdate".
// - Asleep it holds no area, no terrain and no bitmap.
// - centerWorld changes the terrain's grids and the objects in memory only.
// - Main thread only.
#pragma once
#include "console/simObject.h"
#include "game/missionArea.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiCursor.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"
#include "terrain/terrData.h"

class MissionAreaEditor : public GuiBitmapCtrl
{
   DeclareConsoleClass(MissionAreaEditor, GuiBitmapCtrl);

public:
   enum EditFlags
   {
      EditLeft = 1,
      EditRight = 2,
      EditTop = 4,
      EditBottom = 8,
      EditMove = 16,
   };
   enum Cursors
   {
      DefaultCursor = 0,
      HandCursor,
      MoveCursor,
      UpDownCursor,
      LeftRightCursor,
      DiagRightCursor,
      DiagLeftCursor,
      CursorCount
   };
   /// The type bits whose objects leave footprints, and water's own.
   enum
   {
      FootprintTypes = 0x16038,
      WaterType = 0x10,
      HandleSize = 7,
   };

   MissionAreaEditor();
   ~MissionAreaEditor() override;
   static void declareFields();

   bool onAdd() override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent) override;
   void beforeRender() override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;

   /// Snaps the rect and gives it to the mission area, then "onUpdate";
   /// nothing without an area or a terrain.
   void setArea(const RectI &area);
   /// x and y to multiples of the square size, width and height to
   /// multiples of twice it (halves away from zero); false without terrain.
   bool snapArea(RectI &area) const;
   /// The map of the terrain (this one's, else the first in
   /// "GhostAlwaysSet") as the bitmap "maTerrain"; false without terrain.
   bool updateTerrainBitmap(TerrainBlock *terrain = nullptr);
   void updateMapTransform(const Point2I &origin);
   Point2F worldToScreen(const Point2F &world) const;
   Point2F screenToWorld(const Point2F &screen) const;
   /// The area's corners on the screen as x, y, width and height.
   void getScreenArea(F32 &x, F32 &y, F32 &width, F32 &height) const;
   RectI getScreenArea() const;
   /// The edit flags of a point against the area on the screen (the
   /// control's own hit test of children stays as it is).
   using GuiBitmapCtrl::hitTest;
   S32 hitTest(const Point2I &point, const RectI &area) const;
   /// Moves the local client's control object to (x, y), onto the ground
   /// when the ground there is above it.
   void setControlObjPos(const Point2F &world);
   /// Shifts the terrain and the mission's objects to centre the area on
   /// the origin.
   void centerWorld();

   MissionArea *getMissionArea() const { return mMissionArea.get(); }
   TerrainBlock *getTerrain() const { return mTerrain.get(); }
   const Point2F &getMapScale() const { return mMapScale; }
   const Point2F &getMapOffset() const { return mMapOffset; }
   S32 getEditFlags() const { return mEditFlags; }
   GuiCursor *getCurrentCursor() const { return mCursors[mCursorIndex].get(); }
   GuiCursor *getCursor(S32 index) const { return mCursors[index].get(); }
   static S32 cursorIndexFor(S32 flags);
   /// The first TerrainBlock of "GhostAlwaysSet", or null.
   static TerrainBlock *findTerrain();
   /// Forgets the margins of the first parent resize (shared by all).
   static void resetStoredMargins() { smMarginsStored = false; }

private:
   bool grabCursors();
   void setCursor(S32 index) { mCursorIndex = index; }
   void onUpdate();
   void updateFlags(const Point2I &point);
   void shiftTerrain(TerrainBlock *terrain, S32 cx, S32 cy);
   void shiftObjects(SimSet *set, S32 cx, S32 cy);

   // Drawing (missionAreaEditorRender.cpp).
   void renderCross(const RectI &rect) const;
   void renderFootprints() const;
   void renderArea() const;
   void renderHandles() const;
   void renderCamera() const;
   void renderMirror(const RectI &rect) const;

   SimObjectRef<MissionArea> mMissionArea;
   SimObjectRef<TerrainBlock> mTerrain;
   Point2F mMapScale;
   Point2F mMapOffset;
   S32 mEditFlags;
   Point2I mLastMousePoint;
   SimObjectRef<GuiCursor> mCursors[CursorCount];
   S32 mCursorIndex;

   bool mEnableMirroring;
   S32 mMirrorIndex;
   ColorI mMirrorLineColor;
   ColorI mMirrorArrowColor;
   ColorI mHandleFrameColor;
   ColorI mHandleFillColor;
   ColorI mDefaultObjectColor;
   ColorI mWaterObjectColor;
   ColorI mMissionBoundsColor;
   ColorI mCameraColor;
   bool mSquareBitmap;
   bool mEnableEditing;
   bool mRenderCamera;

   static bool smMarginsStored;
   static Point2I smMargins;
};
