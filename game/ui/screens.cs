// The game's screens and their keys.
//
// A screen is a content control of the canvas with an action map of its own
// ("<Screen>Map"): showScreen sets the content, pops the map of the screen
// before and pushes the new one, so a screen's keys answer only while it
// shows. A pushed map hears only what the controls leave: a text field
// keeps its letters.
//
//    addScreen("Gallery", GalleryGui, "Controls gallery");
//    screenKey("Gallery", "ctrl f", "showFileBrowser();", "the file browser");
//    screenKeyNote("Gallery", "Escape", "the main menu");   // listed only
//    showScreen("Gallery");   // calls PlayScreenHidden() and GalleryScreenShown() if defined
//
// Every key bound here is listed on the Help screen, screen by screen, in the
// order they were added; "Everywhere" holds the global action map's keys. A
// layer's script (game/<layer>.cs) adds its own keys the same way, and the
// screen-walking test checks that no key is given twice on one screen.

$Screen::count = 0;
$Screen::current = "";

/// Makes the screen known: its content control, its title on the Help screen
/// and its action map ("<name>Map" unless named). "Everywhere" is the global
/// action map.
function addScreen(%name, %gui, %title, %map)
{
   if ($Screen::gui[%name] !$= "")
      return;
   $Screen::name[$Screen::count] = %name;
   $Screen::count++;
   $Screen::gui[%name] = %gui;
   $Screen::title[%name] = %title;
   $Screen::keyCount[%name] = 0;
   $Screen::map[%name] = %name $= "Everywhere" ? "GlobalActionMap" : (%map !$= "" ? %map : %name @ "Map");
   if (!isObject($Screen::map[%name]))
      new ActionMap($Screen::map[%name]);
}
addScreen("Everywhere", "", "Everywhere");

/// The action map whose keys answer on the screen.
function screenMap(%name)
{
   return $Screen::map[%name];
}

/// Lists the key for the screen's Help entry without binding it (a key a
/// control answers itself). A key given twice on one screen, or on a screen
/// and everywhere (the global map hears it first), is reported.
function screenKeyNote(%name, %key, %description)
{
   %clash = screenKeyClash(%name, %key);
   if (%clash $= "" && %name !$= "Everywhere")
      %clash = screenKeyClash("Everywhere", %key);
   for (%s = 0; %clash $= "" && %name $= "Everywhere" && %s < $Screen::count; %s++)
      %clash = screenKeyClash($Screen::name[%s], %key);
   if (%clash !$= "")
      error("Screen " @ %name @ ": the key \"" @ %key @ "\" (" @ %description @ ") is given already: " @ %clash);
   $Screen::key[%name, $Screen::keyCount[%name]] = %key TAB %description;
   $Screen::keyCount[%name]++;
}

/// "<screen>: <what it does>" where the screen lists the key, or "".
function screenKeyClash(%name, %key)
{
   for (%i = 0; %i < $Screen::keyCount[%name]; %i++)
      if (getField($Screen::key[%name, %i], 0) $= %key)
         return $Screen::title[%name] @ ": " @ getField($Screen::key[%name, %i], 1);
   return "";
}

/// Binds the key on the screen's map to run the command when pressed, and
/// lists it.
function screenKey(%name, %key, %command, %description)
{
   screenKeyNote(%name, %key, %description);
   screenMap(%name).bindCmd(keyboard, %key, %command, "");
}

/// Binds the key on the screen's map to the function, which is called with
/// 1 when it goes down and 0 when it comes up, and lists it.
function screenKeyHold(%name, %key, %function, %description)
{
   screenKeyNote(%name, %key, %description);
   screenMap(%name).bind(keyboard, %key, %function);
}

/// Shows the screen: its content on the canvas and its keys.
function showScreen(%name)
{
   if ($Screen::gui[%name] $= "" || %name $= "Everywhere")
   {
      error("showScreen: no screen " @ %name);
      return;
   }
   if ($Screen::current !$= "" && $Screen::current !$= %name)
   {
      screenMap($Screen::current).pop();
      if (isFunction($Screen::current @ "ScreenHidden"))
         eval($Screen::current @ "ScreenHidden();");
   }
   if ($Screen::current !$= %name)
      screenMap(%name).push();
   $Screen::previous = $Screen::current;
   $Screen::current = %name;
   if (isObject(Canvas))
      Canvas.setContent($Screen::gui[%name]);
   if (isFunction("guiEditorFollowScreen"))
      guiEditorFollowScreen();
   if (isFunction(%name @ "ScreenShown"))
      eval(%name @ "ScreenShown();");
   echo("Screen: " @ $Screen::title[%name] @ ".");
}

/// Every screen's keys as tab-separated lines ("screen", key, what it does),
/// for the Help screen and the README's table.
function screenKeyLines()
{
   %text = "";
   for (%s = 0; %s < $Screen::count; %s++)
   {
      %name = $Screen::name[%s];
      for (%i = 0; %i < $Screen::keyCount[%name]; %i++)
         %text = %text @ $Screen::title[%name] TAB $Screen::key[%name, %i] @ "\n";
   }
   return %text;
}
