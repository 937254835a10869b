// GuiControl: the base of every element of the GUI. A control is a SimGroup
// whose members are its child controls, so a screen is a tree of groups that
// scripts build, name and find like other objects.
//
// Invariants a caller must know:
// - A control is awake exactly while it is in a tree that reaches an awake
//   root; waking takes a reference on its profile (font and bitmap loaded),
//   sleeping gives it back. A control whose onWake fails is deleted.
// - Position and Extent are in the parent's coordinates; children draw in
//   group order and are hit in reverse order (later children lie on top).
// - A control is never its own ancestor: adding a control to itself or to
//   one of its descendants is refused with a warning.
// - A deleted profile is dropped by every control that held it; a control
//   without a profile draws nothing.
// - Input reaches controls through the canvas: mouse moves, wheels and keys
//   that a control does not take pass up to its parent. A control's own
//   first-responder memory always names a control of its subtree (or none);
//   a control that sleeps or goes is forgotten by every ancestor.
// - onAction runs "Command" (with "$ThisControl" set) or script "onAction";
//   either may delete the control, so callers touch nothing after it.
// - Main thread only.
#pragma once
#include "console/simSet.h"
#include "gui/core/guiControlProfile.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"
#include "platform/event.h"

class GuiCanvas;
class GuiCursor;

/// What every mouse and key handler of a control receives. The canvas keeps
/// one and updates the fields each event carries; the others keep their last
/// values.
struct GuiEventInfo
{
   U16 ascii = 0;             ///< character of a key event, 0 when none
   U8 modifier = 0;           ///< InputModifier bits
   U8 keyCode = 0;            ///< KeyCode (the low 8 bits of the event's object instance)
   Point2I mousePoint = Point2I(0, 0);   ///< canvas coordinates
   U8 mouseClickCount = 0;    ///< 1 single, 2 double, ...
};

class LangTable;

class GuiControl : public SimGroup
{
   DeclareConsoleClass(GuiControl, SimGroup);

public:
   enum HorizSizing
   {
      horizResizeRight = 0,
      horizResizeWidth = 1,
      horizResizeLeft = 2,
      horizResizeCenter = 3,
      horizResizeRelative = 4,
   };
   enum VertSizing
   {
      vertResizeBottom = 0,
      vertResizeHeight = 1,
      vertResizeTop = 2,
      vertResizeCenter = 3,
      vertResizeRelative = 4,
   };

   GuiControl();
   ~GuiControl() override;
   static void declareFields();

   // SimObject and SimSet operations.
   bool onAdd() override;
   void onRemove() override;
   void inspectPreApply() override;
   void inspectPostApply() override;
   void write(Stream &stream, U32 tabStop, U32 flags = 0) override;
   void addObject(SimObject *object) override;
   void removeObject(SimObject *object) override;
   void onDeleteNotify(SimObject *object) override;
   void onStaticModified(const char *slotName) override;
   void onEngineMethodCall() override;

   // The operations GuiControl adds, in order.
   virtual void setVisible(bool visible);
   virtual void scrollLineSizes(U32 *rowHeight, U32 *columnWidth);
   virtual void cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event);
   virtual void resize(const Point2I &newPosition, const Point2I &newExtent);
   virtual void setPosition(const Point2I &position);
   virtual void setExtent(const Point2I &extent);
   virtual void setBounds(const RectI &bounds);
   virtual void setLeft(S32 x);
   virtual void setTop(S32 y);
   virtual void setWidth(S32 width);
   virtual void setHeight(S32 height);
   virtual void onChildResized(GuiControl *child);
   virtual void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent);
   virtual void render(Point2I offset, const RectI &updateRect);
   virtual bool drawTooltip(const Point2I &cursorPosition, const char *text = nullptr);
   /// The tooltip's box for a text and font at the cursor, moved left of the
   /// window's right edge and above the cursor near the bottom.
   static RectI placeTooltip(const Point2I &cursorPosition, S32 textWidth, S32 fontHeight, S32 cursorHeight,
                             const Point2I &windowSize);
   virtual void invalidate();
   virtual bool onWake();
   virtual void onSleep();
   virtual void beforeRender();
   virtual void onChildRemoved(GuiControl *child);
   virtual void onChildAdded(GuiControl *child);
   virtual const char *getValue();
   virtual void setValue(const char *value);
   virtual bool pointInControl(const Point2I &parentCoordPoint);
   virtual GuiControl *hitTest(const Point2I &point, S32 initialLayer = -1);
   virtual bool onInputEvent(const InputEvent &event);
   virtual void onMouseUp(const GuiEventInfo &event);
   virtual void onMouseDown(const GuiEventInfo &event);
   virtual void onMouseMove(const GuiEventInfo &event);
   virtual void onMouseDragged(const GuiEventInfo &event);
   virtual void onMouseEnter(const GuiEventInfo &event);
   virtual void onMouseLeave(const GuiEventInfo &event);
   virtual bool onMouseWheelUp(const GuiEventInfo &event);
   virtual bool onMouseWheelDown(const GuiEventInfo &event);
   virtual void onRightMouseDown(const GuiEventInfo &event);
   virtual void onRightMouseUp(const GuiEventInfo &event);
   virtual void onRightMouseDragged(const GuiEventInfo &event);
   virtual void onMiddleMouseDown(const GuiEventInfo &event);
   virtual void onMiddleMouseUp(const GuiEventInfo &event);
   virtual void onMiddleMouseDragged(const GuiEventInfo &event);
   virtual bool onMouseDownEditor(const GuiEventInfo &event, Point2I offset);
   virtual bool onMouseUpEditor(const GuiEventInfo &event, Point2I offset);
   virtual bool onRightMouseDownEditor(const GuiEventInfo &event, Point2I offset);
   virtual bool onMouseDraggedEditor(const GuiEventInfo &event, Point2I offset);
   virtual GuiControl *findFirstTabable();
   virtual GuiControl *findLastTabable(bool firstCall = true);
   virtual GuiControl *findPrevTabable(GuiControl *current, bool firstCall = true);
   virtual GuiControl *findNextTabable(GuiControl *current, bool firstCall = true);
   virtual bool controlIsChild(GuiControl *child);
   virtual void setFirstResponder();
   virtual void setFirstResponder(GuiControl *firstResponder);
   virtual void makeFirstResponder(bool value);
   virtual void focusLost();
   virtual void registerAccelerators();
   virtual void acceleratorKeyPress(U32 index);
   virtual void acceleratorKeyRelease(U32 index);
   virtual bool onKeyDown(const GuiEventInfo &event);
   virtual bool onKeyUp(const GuiEventInfo &event);
   virtual bool onKeyRepeat(const GuiEventInfo &event);
   virtual void onAction();
   virtual void onMessage(GuiControl *sender, S32 message);
   virtual void onDialogPush();
   virtual void onDialogPop();

   // Tree and geometry.
   GuiControl *getParent() const;
   GuiCanvas *getRootCanvas() const;
   Point2I toGlobal(const Point2I &local) const;
   Point2I toLocal(const Point2I &global) const;
   void awaken();
   void sleep();
   void drawChildren(Point2I offset, const RectI &updateRect);
   void setUpdateRegion(const Point2I &position, const Point2I &extent);
   /// One line of text in the profile's font and colours, placed in the
   /// extent by the profile's "justify" and centred vertically; the caller
   /// sets the text colour (the bitmap tint) first.
   void renderJustifiedText(Point2I offset, Point2I extent, const char *text);
   bool isAncestorOf(const GuiControl *control) const;

   // Profile, state and variable.
   void setProfile(GuiControlProfile *profile);
   GuiControlProfile *getProfile() const { return mProfile; }
   void setActive(bool active);
   bool isActive() const { return mActive; }
   bool isAwake() const { return mAwake; }
   bool isVisible() const { return mVisible; }
   void setVariable(const char *value);
   void setVariable(S32 value);
   void setVariable(F32 value);
   const char *getVariable() const;
   /// The table "langTableMod" names here or on the nearest ancestor that
   /// names one (cached where it is named).
   LangTable *getLangTable();
   const char *getLocalizedString(S32 id);
   bool canSaveChain() const;

   // Focus, mouse capture and sibling messages.
   /// Every ancestor that remembers this control as its first responder
   /// forgets it (the canvas's memory is the keyboard focus).
   void clearFirstResponder();
   bool isFirstResponder() const;
   GuiControl *getFirstResponder() const { return mFirstResponder; }
   void captureMouse();
   void captureMouseFor(GuiControl *control);
   void releaseMouse();
   bool hasMouseCapture() const;
   void messageSiblings(S32 message);

   const Point2I &getPosition() const { return mBounds.point; }
   const Point2I &getExtent() const { return mBounds.extent; }
   const Point2I &getMinExtent() const { return mMinExtent; }
   const RectI &getBounds() const { return mBounds; }
   S32 getLayer() const { return mLayer; }
   void setLayer(S32 layer) { mLayer = layer; }
   void setCanSave(bool canSave) { mCanSave = canSave; }

   /// Lets the control loop of waking and sleeping call the script callbacks
   /// of these names only when the object has them.
   void callScript(const char *method);

   GuiControlProfile *mProfile;
   GuiControlProfile *mTooltipProfile;
   S32 mHorizSizing;
   S32 mVertSizing;
   RectI mBounds;
   Point2I mMinExtent;
   bool mCanSave;
   bool mVisible;
   InternedString mConsoleVariable;
   InternedString mConsoleCommand;
   InternedString mAltConsoleCommand;
   InternedString mAcceleratorKey;
   InternedString mTooltip;
   S32 mTipHoverTime;
   InternedString mLangTableName;
   InternedString mClassName;
   InternedString mSuperClassName;

protected:
   bool mAwake;
   bool mActive;
   S32 mLayer;
   LangTable *mLangTable;
   GuiControl *mFirstResponder;

private:
   void rememberFirstResponder(GuiControl *control);
   void watchProfile(GuiControlProfile *&slot, GuiControlProfile *&watched);

   // The namespace links made at registration, undone at removal.
   InternedString mLinkParent[3];
   InternedString mLinkChild[3];
   U32 mLinkCount;
   GuiControlProfile *mWatchedProfile;
   GuiControlProfile *mWatchedTooltipProfile;
};

/// Calls beforeRender on every awake control of the subtree, children
/// before their parent (once per frame, before drawing).
void PreRenderPass(GuiControl *control);
