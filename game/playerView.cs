// The start screen's player view: alt y shows the mover as a menu would show
// a character, in its "blue" skin and holding its gun (a GuiPlayerView);
// drag with the left button to turn it, with the right one to move nearer
// or farther. alt y again (or Escape) closes it.

new GuiControlProfile(PlayerViewScreenProfile) { modal = false; opaque = false; };
new GuiControlProfile(PlayerViewProfile) { modal = true; opaque = true; fillColor = "20 24 36 255"; };
new GuiControlProfile(PlayerViewFrameProfile : GuiBorderLabelProfile) { modal = false; };

new GuiControl(PlayerViewGui)
{
   Profile = "PlayerViewScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";

   new GuiControl(PlayerViewFrame)
   {
      Profile = "PlayerViewProfile";
      HorizSizing = "center";
      VertSizing = "center";
      Position = "250 150";
      Extent = "300 300";

      new GuiPlayerView(PlayerView)
      {
         Profile = "PlayerViewProfile";
         HorizSizing = "width";
         VertSizing = "height";
         Position = "0 0";
         Extent = "300 276";
      };
      new GuiTextCtrl(PlayerViewCaption)
      {
         Profile = "PlayerViewFrameProfile";
         HorizSizing = "width";
         VertSizing = "top";
         Position = "0 276";
         Extent = "300 24";
         text = "Left drag turns, right drag zooms, alt y closes";
      };
   };
};

function togglePlayerView()
{
   if (PlayerViewGui.isAwake())
   {
      Canvas.popDialog(PlayerViewGui);
      return;
   }
   Canvas.pushDialog(PlayerViewGui, 80);
   PlayerView.setModel("shapes/mover.dts", "blue");
   echo("Player view: the mover in its blue skin with its gun; drag to turn it.");
}
screenKey("MainMenu", "alt y", "togglePlayerView();", "the player view: the mover in its blue skin (drag to turn)");
