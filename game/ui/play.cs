// The play screen: the game's 3D view over the whole window (DriveViewGui,
// made by drive.cs) behind the mover the player drives, with the mover's map
// in the top right corner. The mouse turns the mover, so the cursor is off
// and the pointer held in the window while it shows. F2 comes here from any
// screen and goes back; Escape goes to the main menu.
addScreen("Play", DriveViewGui, "Play", DriveMap);
screenKey("Play", "escape", "showScreen(MainMenu);", "the main menu");
screenKeyHold("Everywhere", "F2", togglePlay, "play, and back to the screen before");

function showPlay()
{
   showScreen(Play);
}

function togglePlay(%val)
{
   if (!%val)
      return;
   if ($Screen::current $= "Play")
      showScreen($Screen::previous !$= "" && $Screen::previous !$= "Play" ? $Screen::previous : "MainMenu");
   else
      showPlay();
}

function PlayScreenShown()
{
   $Drive::on = true;
   DriveViewGui.add(DriveMapView);
   DriveMapView.HorizSizing = "left";
   DriveMapView.setPosition(getWord(DriveViewGui.getExtent(), 0) - getWord(DriveMapView.getExtent(), 0) - 16, 16);
   if (isObject(ServerConnection))
      ServerConnection.setFirstPerson(false);
   Canvas.cursorOff();
   lockMouse(true);
   echo("Driving: arrow keys or W A S D move, the mouse turns, V switches the view, F3 screenshot, F2 stops.");
}

function PlayScreenHidden()
{
   $Drive::on = false;
   lockMouse(false);
   Canvas.cursorOn();
   GalleryMapsPage.add(DriveMapView);
   DriveMapView.HorizSizing = "right";
   DriveMapView.setPosition(266, 0);
   echo("Driving stopped (F2 starts it again).");
}
