// The host screen's script: opening the port (net.cs serves on it).
exec("./host.gui");
addScreen("Host", HostGui, "Host");
screenKey("Host", "escape", "showScreen(MainMenu);", "the main menu");
screenKeyNote("Host", "Return", "in the port field: host and play");
if ($Host::port $= "")
   $Host::port = 28000;

function HostPort::onReturn(%this)
{
   hostGame();
}

function hostGame()
{
   %port = HostPort.getText();
   if (netHost(%port))
      showPlay();
   else
      HostStatus.setText("Port " @ %port @ " did not open.");
}
