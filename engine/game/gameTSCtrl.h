// GameTSCtrl: the game's 3D view. Its camera is the client's control camera
// (through the game connection to the server), its world is the client
// scene graph, and over it go the full-screen overlays of the damage flash,
// white-out, black-out and invincible effect.
//
// Invariants a caller must know:
// - Without a game connection to a server, or with its damage flash,
//   white-out or black-out at 1 or more, the view draws no world and no
//   children; only the overlays (when the camera object is a ShapeBase).
// - The overlays tint the children only when "applyFilterToChildren" is set.
// - A mouse move over the view sets the mouse ray (from the camera, 1000
//   units through the pointer) unless "snapToggle" froze it.
// - Main thread only.
#pragma once
#include "gui/core/guiTSControl.h"

class GameTSCtrl : public GuiTSCtrl
{
   DeclareConsoleClass(GameTSCtrl, GuiTSCtrl);

public:
   static void declareFields() { Parent::declareFields(); }

   bool queryCamera(CameraView &camera) override;
   void renderScene(const RectI &updateRect) override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseMove(const GuiEventInfo &event) override;
};

/// The latest ray from the control camera through the mouse pointer.
struct GameMouseRay
{
   Point3F start = Point3F(0, 0, 0);
   Point3F end = Point3F(0, 1000, 0);
   /// Set by "snapToggle": mouse moves leave the ray as it is.
   bool frozen = false;
};
GameMouseRay &gameMouseRay();

/// The control camera of the game connection to the server: false without
/// one or when it gives no camera transform or field of view.
bool gameCameraQuery(CameraView &camera);
/// The client scene graph drawn with the loaded camera.
void GameRenderWorld();
/// The full-screen overlays over the world just drawn for camera.
void gameRenderFilters(const CameraView &camera);
/// A cube of the half size centred at (x, y, z), its six faces as line
/// loops with culling off, each corner in its own colour.
void drawWireCube(F32 halfSize, F32 x, F32 y, F32 z);
