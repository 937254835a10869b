// EditTSCtrl: the 3D view the editors build on. It shows the mission through
// the local player's control camera and adds:
// - 3D mouse events: every GUI mouse event becomes a Gui3DEventInfo, the
//   event plus the camera position and the unit world ray under the mouse,
//   handed to the on3D operations subclasses override;
// - the mission area as translucent walls, and an "onEditorRender" pass in
//   which every object of "MissionGroup" may draw decorations through
//   renderSphere, renderCircle, renderTriangle and renderLine;
// - mouse look: the right button held locks the pointer to the window and
//   hides the cursor; its release (seen by every control) undoes it.
//
// Invariants a caller must know:
// - The render methods draw only inside the "onEditorRender" pass.
// - sCameraMatrix and sCameraPosition hold the camera of the last camera
//   query of any edit view.
// - Main thread only.
#pragma once
#include "gui/core/guiTSControl.h"
#include "math/mathColor.h"

struct Gui3DEventInfo : GuiEventInfo
{
   Point3F vec = Point3F(0, 0, 1);   ///< unit ray direction
   Point3F pos;                      ///< where the ray starts (the camera)
};

class EditTSCtrl : public GuiTSCtrl
{
   DeclareConsoleClass(EditTSCtrl, GuiTSCtrl);

public:
   EditTSCtrl();
   static void declareFields();
   static void consoleInit();

   void render(Point2I offset, const RectI &updateRect) override;
   bool queryCamera(CameraView &camera) override;
   void renderScene(const RectI &updateRect) override;
   void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event) override;
   bool onInputEvent(const InputEvent &event) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   void onRightMouseUp(const GuiEventInfo &event) override;
   void onRightMouseDragged(const GuiEventInfo &event) override;

   virtual void updateGuiInfo() {}
   virtual void renderEditorScene(const RectI &) {}
   virtual void on3DMouseUp(const Gui3DEventInfo &) {}
   virtual void on3DMouseDown(const Gui3DEventInfo &) {}
   virtual void on3DMouseMove(const Gui3DEventInfo &) {}
   virtual void on3DMouseDragged(const Gui3DEventInfo &) {}
   virtual void on3DMouseEnter(const Gui3DEventInfo &) {}
   virtual void on3DMouseLeave(const Gui3DEventInfo &) {}
   virtual void on3DRightMouseDown(const Gui3DEventInfo &) {}
   virtual void on3DRightMouseUp(const Gui3DEventInfo &) {}
   virtual void on3DRightMouseDragged(const Gui3DEventInfo &) {}
   virtual void get3DCursor(GuiCursor *&cursor, bool &showCursor, const Gui3DEventInfo &);

   // The editor camera for a control camera transform: near 0.1, far the
   // visible distance but at least 50, a field of view of 1.57075; also
   // stored as sCameraMatrix and sCameraPosition.
   static void setEditorCamera(CameraView &camera, const MatrixF &transform);
   // The GUI event with the ray through its point.
   void make3DEvent(Gui3DEventInfo &out, const GuiEventInfo &event) const;

   // The script render methods (no-ops outside the "onEditorRender" pass).
   // Each returns the triangles it filled (renderLine: lines drawn).
   U32 renderSphere(const Point3F &pos, S32 radius, S32 level);
   U32 renderCircle(const Point3F &pos, const Point3F &normal, S32 radius, S32 segments);
   U32 renderTriangle(const Point3F &a, const Point3F &b, const Point3F &c);
   U32 renderLine(const Point3F &start, const Point3F &end, S32 width);

   // The walls; false (and "renderMissionArea" cleared) without a
   // "MissionArea" or a "Terrain".
   bool drawMissionArea();

   S32 getSphereLevel() const { return mConsoleSphereLevel; }
   S32 getCircleSegments() const { return mConsoleCircleSegments; }
   S32 getLineWidth() const { return mConsoleLineWidth; }
   bool getRenderMissionArea() const { return mRenderMissionArea; }
   void setConsoleRendering(bool on) { mConsoleRendering = on; }
   const Gui3DEventInfo &getLastEvent() const { return mLastEvent; }

   static MatrixF sCameraMatrix;
   static Point3F sCameraPosition;
   /// "pref::Editor::visibleDistance": the editor camera's far plane.
   static F32 smVisibleDistance;

protected:
   Gui3DEventInfo mLastEvent;
   bool mRenderMissionArea;
   ColorI mMissionAreaFillColor;
   ColorI mMissionAreaFrameColor;
   ColorI mConsoleFrameColor;
   ColorI mConsoleFillColor;
   S32 mConsoleSphereLevel;
   S32 mConsoleCircleSegments;
   S32 mConsoleLineWidth;
   bool mConsoleRendering;
   bool mRightMouseLook;

private:
   // Whether an outline (fill) is drawn, and the blend state around one shape.
   bool drawsFrame() const { return mConsoleFrameColor.alpha != 0; }
   bool drawsFill() const { return mConsoleFillColor.alpha != 0; }
   void beginShape() const;
   // Pops the matrices the scene render pushed; 2D drawing in the rectangle.
   static void popSceneState(const RectI &updateRect);
   void endShape() const;
};
