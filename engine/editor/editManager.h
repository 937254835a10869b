// EditManager: an invisible control that an editor's screen holds. While
// one is awake the engine is in editing mode: every object heard
// onEditorEnable when it woke and onEditorDisable when it slept, and the
// global editorActive is set. It also keeps ten camera bookmarks for the
// local player's control object.
//
// Invariants a caller must know:
// - editorActive stays set while any edit manager is awake.
// - Bookmarks start as the identity and are not saved; slots outside 0..9
//   and a missing control object are ignored silently.
// - A named manager answers script methods of its name's namespace.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathMatrix.h"

class GameBase;

class EditManager : public GuiControl
{
   DeclareConsoleClass(EditManager, GuiControl);

public:
   static const S32 BookmarkCount = 10;

   static void declareFields() { Parent::declareFields(); }

   bool onWake() override;
   void onSleep() override;

   void setBookmark(S32 slot);
   void gotoBookmark(S32 slot);
   const MatrixF &getBookmark(S32 slot) const { return mBookmarks[slot]; }

   // The control object of the local client's connection on the server, or
   // null.
   static GameBase *getControlObject();
   // Edit managers awake now.
   static S32 getAwakeCount() { return smAwakeCount; }

private:
   // Every object under the root group, nested groups entered, hears
   // onEditorEnable (true) or onEditorDisable (false).
   static void tellObjects(bool editing);

   MatrixF mBookmarks[BookmarkCount];
   static S32 smAwakeCount;
};
