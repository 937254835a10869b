// The GUI editor over the game's own screens (shift F11 opens and closes
// it): click a control to select it and see its fields in the inspector,
// drag it to move it, drag a knob to size it, Delete removes it; the
// palette adds a control of the chosen class. "Save" writes the edited
// screen to saved/gui/<screen>.gui, "Copy" and "Paste" write and read the
// selection (saved/gui/clipboard.gui), which a later run can paste again.
//
// The inspector's file and colour buttons call getLoadFilename, getColorI
// and getColorF, which open a pick list and call the row back with the
// choice.

new GuiControlProfile(GuiEditorLayerProfile)
{
   opaque = false;
};

new GuiControlProfile(GuiEditorProfile)
{
   opaque = false;
   modal = true;
   canKeyFocus = true;
};

new GuiControlProfile(GuiEditorRulerProfile)
{
   opaque = true;
   fillColor = "255 255 255 255";
};

new GuiControlProfile(GuiEditorPanelProfile)
{
   modal = true;
   opaque = true;
   fillColor = "26 32 58 255";
   border = 1;
   borderColor = "150 170 230 255";
};

new GuiControlProfile(GuiEditorLabelProfile)
{
   fontSize = 14;
};

// The panel's buttons leave the keys with the editor (Delete stays its).
new GuiControlProfile(GuiEditorButtonProfile : GuiButtonProfile)
{
   fontSize = 14;
   canKeyFocus = false;
   tab = false;
};

// The inspector's stack, its groups (the class-named profile of every
// GuiInspectorGroup), its rows and their editors.
new GuiControlProfile(GuiInspectorProfile)
{
   opaque = false;
};

new GuiControlProfile(GuiInspectorGroupProfile)
{
   modal = true;
   opaque = true;
   fontSize = 14;
   fillColor = "44 56 100 255";
   borderColor = "110 130 190 255";
   fillColorNA = "200 210 240 255";
   borderColorNA = "20 24 40 255";
   fontColor = "240 240 250 255";
};

new GuiControlProfile(GuiInspectorDynamicGroupProfile : GuiInspectorGroupProfile)
{
};

new GuiControlProfile(GuiInspectorFieldProfile)
{
   fontSize = 13;
   fillColor = "34 42 76 255";
   borderColor = "70 84 130 255";
   fontColor = "220 225 240 255";
};

new GuiControlProfile(GuiInspectorTextEditProfile)
{
   modal = true;
   opaque = true;
   canKeyFocus = true;
   tab = true;
   fontSize = 13;
   fillColor = "12 16 32 255";
   fillColorHL = "40 60 120 255";
   fontColor = "240 240 250 255";
   fontColorHL = "255 255 255 255";
   cursorColor = "255 220 80 255";
   border = 1;
   borderColor = "70 84 130 255";
};

new GuiControlProfile(InspectorTypeEnumProfile)
{
   modal = true;
   opaque = true;
   canKeyFocus = true;
   border = 1;
   fontSize = 13;
   fillColor = "40 52 100 255";
   fillColorNA = "70 90 160 255";
   borderColorHL = "170 190 240 255";
   fontColor = "230 235 250 255";
   fontColorHL = "255 230 120 255";
   fontColorSEL = "255 255 255 255";
   bitmap = "./scroll";
};

new GuiControlProfile(InspectorTypeCheckboxProfile : GuiCheckBoxProfile)
{
   fontSize = 13;
};

new GuiControlProfile(GuiInspectorTypeFileNameProfile : GuiEditorButtonProfile)
{
   fontSize = 13;
};

// The sizing and moving cursors the editor shows over knobs and while it
// moves the selection (tools/make-ui-bitmaps.py draws them).
new GuiCursor(LeftRightCursor) { bitmapName = "./cursorLeftRight"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(UpDownCursor) { bitmapName = "./cursorUpDown"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(NWSECursor) { bitmapName = "./cursorNWSE"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(NESWCursor) { bitmapName = "./cursorNESW"; hotSpot = "8 8"; renderOffset = "0 0"; };
new GuiCursor(MoveCursor) { bitmapName = "./cursorMove"; hotSpot = "8 8"; renderOffset = "0 0"; };

exec("./guiEditor.gui");
// The palette lists the classes when it is made; it starts on buttons.
GuiEditorClassList.setText("GuiButtonCtrl");
screenKey("Everywhere", "shift F11", "toggleGuiEditor();",
          "the GUI editor over the screen: click, drag, size by the knobs, Delete; the inspector edits fields");

function toggleGuiEditor()
{
   if (GuiEditorGui.isAwake())
   {
      closeGuiEditor();
      return;
   }
   %root = Canvas.getContent();
   if (!isObject(%root))
      return;
   GuiEditor.setRoot(%root);
   Canvas.pushDialog(GuiEditorGui, 90);
   // The screen's keys stay quiet while its controls are edited.
   $GuiEditor::screen = $Screen::current;
   if ($GuiEditor::screen !$= "")
      screenMap($GuiEditor::screen).pop();
   echo("GUI editor: editing " @ %root.getName() @ ".");
}

function closeGuiEditor()
{
   GuiEditorInspector.uninspect();
   Canvas.popDialog(GuiEditorGui);
   if ($GuiEditor::screen !$= "" && $GuiEditor::screen $= $Screen::current)
      screenMap($GuiEditor::screen).push();
   $GuiEditor::screen = "";
   echo("GUI editor: closed.");
}

/// A screen shown while the editor is open becomes what it edits, its keys
/// quiet as the first screen's were.
function guiEditorFollowScreen()
{
   if (!GuiEditorGui.isAwake() || $Screen::current $= $GuiEditor::screen)
      return;
   GuiEditorInspector.uninspect();
   GuiEditor.setRoot(Canvas.getContent());
   screenMap($Screen::current).pop();
   $GuiEditor::screen = $Screen::current;
   echo("GUI editor: editing " @ Canvas.getContent().getName() @ ".");
}

/// The control's class, name, position and extent, as the console shows it.
function guiEditorDescribe(%ctrl)
{
   %name = %ctrl.getName() $= "" ? %ctrl.getId() : %ctrl.getName();
   return %ctrl.getClassName() SPC %name @ " at " @ %ctrl.position @ " size " @ %ctrl.extent;
}

// Selecting, moving and sizing all end here: the console tells where the
// control now is whenever that changed.
function GuiEditor::onSelect(%this, %ctrl)
{
   %described = guiEditorDescribe(%ctrl);
   if (%described !$= $GuiEditor::described)
      echo("GUI editor: selected " @ %described @ ".");
   $GuiEditor::described = %described;
   GuiEditorInspector.inspect(%ctrl);
}

function GuiEditor::onAddSelected(%this, %ctrl)
{
   GuiEditorInspector.inspect(%ctrl);
}

function GuiEditor::onDelete(%this)
{
   GuiEditorInspector.uninspect();
   echo("GUI editor: deleted the selection.");
}

function guiEditorAddControl()
{
   %class = GuiEditorClassList.getText();
   // Only a class of the palette's own list is made.
   if (GuiEditorClassList.findText(%class) < 0)
      return;
   %ctrl = eval("return new " @ %class @ "();");
   if (!isObject(%ctrl))
      return;
   %ctrl.position = "40 40";
   %ctrl.extent = "120 30";
   if (%ctrl.isMemberOfClass("GuiButtonBaseCtrl") || %ctrl.isMemberOfClass("GuiTextCtrl"))
      %ctrl.setText("New " @ %class);
   GuiEditor.addNewCtrl(%ctrl);
   echo("GUI editor: added " @ guiEditorDescribe(%ctrl) @ ".");
}

function guiEditorSaveScreen()
{
   %root = Canvas.getContent();
   %file = "saved/gui/" @ %root.getName() @ ".gui";
   if (%root.save(%file))
      echo("GUI editor: saved " @ %root.getName() @ " to " @ %file @ ".");
   else
      echo("GUI editor: could not save " @ %file @ ".");
}

function guiEditorCopy()
{
   if (GuiEditor.getSelected() $= "")
      return;
   GuiEditor.saveSelection("saved/gui/clipboard.gui");
   echo("GUI editor: copied " @ getWordCount(GuiEditor.getSelected()) @ " controls to saved/gui/clipboard.gui.");
}

function guiEditorPaste()
{
   if (!isFile("saved/gui/clipboard.gui"))
      return;
   GuiEditor.loadSelection("saved/gui/clipboard.gui");
   %selected = GuiEditor.getSelected();
   for (%i = 0; %i < getWordCount(%selected); %i++)
      echo("GUI editor: pasted " @ guiEditorDescribe(getWord(%selected, %i)) @ ".");
}

//------------------------------------------------------------------------------
// The pick list of the inspector's buttons

/// Shows rows of "label<tab>value" (one per line); OK calls the callback
/// (a row's "<id>.apply") with the chosen value.
function showGuiEditorChoices(%title, %rows, %callback)
{
   GuiEditorChoiceTitle.setText(%title);
   GuiEditorChoiceList.clear();
   %count = getRecordCount(%rows);
   for (%i = 0; %i < %count; %i++)
   {
      %row = getRecord(%rows, %i);
      $GuiEditor::choiceValue[%i] = getField(%row, 1);
      GuiEditorChoiceList.addRow(%i, getField(%row, 0));
   }
   $GuiEditor::choiceCallback = %callback;
   Canvas.pushDialog(GuiEditorChoiceGui, 95);
}

function guiEditorChoose()
{
   %id = GuiEditorChoiceList.getSelectedId();
   if (%id $= "" || %id < 0)
      return;
   Canvas.popDialog(GuiEditorChoiceGui);
   // The value is passed as a quoted literal, escaped: it stays text.
   eval($GuiEditor::choiceCallback @ "(\"" @ expandEscape($GuiEditor::choiceValue[%id]) @ "\");");
}

function getLoadFilename(%filter, %callback, %current)
{
   %rows = "";
   for (%file = findFirstFile(%filter); %file !$= "" && getRecordCount(%rows) < 200; %file = findNextFile(%filter))
      %rows = %rows @ (%rows $= "" ? "" : "\n") @ %file TAB %file;
   showGuiEditorChoices("File (now " @ %current @ ")", %rows, %callback);
}

function guiEditorColourRows(%float)
{
   %names = "white black red green blue yellow grey";
   %values = "255 255 255 255\t0 0 0 255\t255 0 0 255\t0 255 0 255\t0 0 255 255\t255 255 0 255\t128 128 128 255";
   %rows = "";
   for (%i = 0; %i < getWordCount(%names); %i++)
   {
      %value = getField(%values, %i);
      if (%float)
         %value = getWord(%value, 0) / 255 SPC getWord(%value, 1) / 255 SPC getWord(%value, 2) / 255 SPC 1;
      %rows = %rows @ (%i ? "\n" : "") @ getWord(%names, %i) TAB %value;
   }
   return %rows;
}

function getColorI(%current, %callback)
{
   showGuiEditorChoices("Colour (now " @ %current @ ")", guiEditorColourRows(false), %callback);
}

function getColorF(%current, %callback)
{
   showGuiEditorChoices("Colour (now " @ %current @ ")", guiEditorColourRows(true), %callback);
}
