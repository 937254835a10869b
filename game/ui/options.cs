// The Options window, opened by the start screen's Options button: a volume
// slider (0 to 1, 9 ticks) writing "$pref::Demo::volume", a label that its
// AltCommand keeps up to date, a progress bar bound to the same variable,
// a bubble text that explains itself when clicked, a "Bind key" button whose
// dialog reports the next key or button and closes, and a mouse pad that
// echoes what the mouse does over it (it holds the mouse while a button is
// down). Escape closes the window; ctrl q still quits.
new GuiControlProfile(GuiSliderProfile)
{
   modal = true;
   fontSize = 14;
   fontColor = "230 230 240 255";
   fillColor = "90 110 180 255";
   bevelColorHL = "170 190 240 255";
   bevelColorLL = "20 30 60 255";
   borderColor = "40 50 90 255";
};

new GuiControlProfile(GuiProgressProfile)
{
   fontSize = 14;
   fontColor = "255 255 255 255";
   fillColor = "60 170 80 255";
   border = 1;
   borderColor = "150 160 200 255";
   justify = "center";
};

new GuiControlProfile(GuiBubbleLabelProfile)
{
   modal = true;
   fontSize = 14;
   fontColor = "255 220 120 255";
};

// The bubble's three profiles: a layer that lets the mouse through, the
// bubble's filled box and its rich text.
new GuiControlProfile(GuiModelessDialogProfile)
{
   modal = false;
};

new GuiControlProfile(GuiBubblePopupProfile)
{
   opaque = true;
   fillColor = "250 240 160 255";
   border = 1;
   borderColor = "40 30 10 255";
};

new GuiControlProfile(GuiBubbleTextProfile)
{
   fontSize = 14;
   fontColor = "20 20 20 255";
};

// The input control takes the keyboard focus: its profile must allow it.
new GuiControlProfile(GuiInputCtrlProfile)
{
   modal = true;
   canKeyFocus = true;
};

new GuiControlProfile(GuiMousePadProfile)
{
   modal = true;
   opaque = true;
   fillColor = "30 40 70 255";
   border = 1;
   borderColor = "150 160 200 255";
};

exec("ui/options.gui");
// Accelerators answer only on active controls.
OptionsCloseKey.setActive(true);
OptionsQuitKey.setActive(true);

if ($pref::Demo::volume $= "")
   $pref::Demo::volume = 0.5;

function showVolume()
{
   OptionsVolumeLabel.setText("Volume " @ mFloatLength($pref::Demo::volume, 2));
}

// The slider writes its value to the variable when it wakes: it starts from
// the saved one.
function showOptions()
{
   OptionsVolume.value = $pref::Demo::volume;
   Canvas.pushDialog(OptionsDialog, 1);
   showVolume();
}

// The bind dialog takes the next key (with its modifiers), mouse button or
// lone modifier, shows it and closes.
function OptionsBindInput::onInputEvent(%this, %device, %action, %make)
{
   echo("onInputEvent " @ %device @ ", " @ %action @ ", " @ %make);
   OptionsBindLabel.setText("Bound: " @ %device @ " " @ %action);
   Canvas.popDialog(OptionsBindDialog);
}

function OptionsPad::report(%this, %what, %modifier, %point, %count)
{
   echo(%what @ " " @ %modifier @ " " @ %point @ " " @ %count);
   OptionsPadLabel.setText(%what @ " at " @ %point @ " (clicks " @ %count @ ", modifiers " @ %modifier @ ")");
}

function OptionsPad::onMouseDown(%this, %m, %p, %c) { %this.report("onMouseDown", %m, %p, %c); }
function OptionsPad::onMouseUp(%this, %m, %p, %c) { %this.report("onMouseUp", %m, %p, %c); }
function OptionsPad::onMouseDragged(%this, %m, %p, %c) { %this.report("onMouseDragged", %m, %p, %c); }
function OptionsPad::onMouseEnter(%this, %m, %p, %c) { %this.report("onMouseEnter", %m, %p, %c); }
function OptionsPad::onMouseLeave(%this, %m, %p, %c) { %this.report("onMouseLeave", %m, %p, %c); }
function OptionsPad::onRightMouseDown(%this, %m, %p, %c) { %this.report("onRightMouseDown", %m, %p, %c); }
function OptionsPad::onRightMouseUp(%this, %m, %p, %c) { %this.report("onRightMouseUp", %m, %p, %c); }
function OptionsPad::onRightMouseDragged(%this, %m, %p, %c) { %this.report("onRightMouseDragged", %m, %p, %c); }
