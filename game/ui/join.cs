// The join screen's script: the server list from one query to the typed
// address (querySingleServer; nothing is broadcast), and joining.
exec("./join.gui");
addScreen("Join", JoinGui, "Join");
screenKey("Join", "escape", "showScreen(MainMenu);", "the main menu");
screenKey("Join", "ctrl f", "findServers();", "find: ask the server at the address");
screenKeyNote("Join", "Return", "in the address field: find; on a listed server: join it");
if ($Join::address $= "")
   $Join::address = "127.0.0.1:28000";

function JoinAddress::onReturn(%this)
{
   findServers();
}

function findServers()
{
   JoinList.clear();
   %address = JoinAddress.getText();
   JoinStatus.setText("Asking " @ %address @ "...");
   // The query goes out from a port of this copy's own: any free one, unless
   // it already serves on one.
   if ($Net::port $= "")
      setNetPort(0);
   querySingleServer(%address, 0);
}

// The query's progress; "done" once the server answered or timed out.
function onServerQueryStatus(%state, %message, %value)
{
   if (%state !$= "done")
      return;
   JoinList.clear();
   for (%i = 0; %i < getServerCount(); %i++)
      if (setServerInfo(%i))
         JoinList.addRow(%i, $ServerInfo::Name TAB $ServerInfo::PlayerCount @ "/" @ $ServerInfo::MaxPlayers TAB
                              $ServerInfo::Address);
   if (JoinList.rowCount() > 0)
      JoinList.setSelectedRow(0);
   %found = JoinList.rowCount() @ " server(s) found";
   JoinStatus.setText(%found @ (JoinList.rowCount() > 0 ? ": Join plays on the picked one." : "."));
   echo("Join: " @ %found @ " at " @ JoinAddress.getText() @ ".");
}

function joinPickedServer()
{
   %row = JoinList.getSelectedId();
   %address = JoinList.rowCount() > 0 && %row >= 0 ? getField(JoinList.getRowTextById(%row), 2) : JoinAddress.getText();
   if (netJoin(%address))
      showPlay();
}
