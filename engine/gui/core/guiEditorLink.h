// What controls know of the GUI editor: the one editor that is awake, if
// any, its current add set and a way to make a control its selection. The
// editor fills this in at its wake and clears it at its sleep (the last one
// to wake or sleep wins); controls only read it, inside their editor
// mouse handlers.
#pragma once

class GuiControl;

class GuiEditorLink
{
public:
   virtual ~GuiEditorLink() {}
   /// The control into which new controls go; null until the editor needs one.
   virtual GuiControl *getCurrentAddSet() = 0;
   /// Makes the control the editor's single selection.
   virtual void setSelection(GuiControl *control) = 0;
};

/// The awake GUI editor, or null while none is awake.
extern GuiEditorLink *awakeGuiEditor;
