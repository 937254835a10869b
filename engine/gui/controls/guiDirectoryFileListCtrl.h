// GuiDirectoryFileListCtrl: a list box filled with the names of the files in
// one directory below the engine's working directory that match a filter of
// space-separated wildcard patterns (ignoring case). Scripts set the
// directory and the filter and read the selected names; a double click on a
// row is reported once to the script method "onDoubleClick" (by the list
// box itself: the file list adds no second call).
//
// Invariants a caller must know:
// - Every wake resets the path to the working directory and the filter to
//   "*.*"; setPath and setFilter refill the list at once (clearing the
//   selection). Later changes on disk show only after the next refill.
// - setPath refuses (false, nothing changed, a console error) a path that is
//   no directory, one holding a ".." component, and one too long for the
//   512-byte path buffers (never cut short).
// - Names that are not valid UTF-8 are left out with a warning.
// - Main thread only.
#pragma once
#include "gui/controls/guiListBoxCtrl.h"

class GuiDirectoryFileListCtrl : public GuiListBoxCtrl
{
   DeclareConsoleClass(GuiDirectoryFileListCtrl, GuiListBoxCtrl);

public:
   GuiDirectoryFileListCtrl();

   bool setPath(const char *path, const char *filter = nullptr);
   void setFilter(const char *filter);
   void update();
   const char *getPath() const { return mFilePath; }
   const char *getFilter() const { return mFilter; }
   /// The selected item's name, or "".
   const char *getSelectedFile() const;
   /// Every selected name in list order joined by single spaces, or "".
   const char *getSelectedFiles() const;

   bool onWake() override;

private:
   InternedString mFilePath;
   InternedString mFilter;
};
