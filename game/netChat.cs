// Chat between copies: a line typed in the chat dialog ("ctrl j") shows at
// once as "you: ..." and goes to the server, which passes it to every other
// client as "<name>: ..." (the host is "host", a joined copy "player <id>").
// Each copy masks listed words in the lines it shows while
// $pref::enableBadWordFilter is true; the lines are also echoed as
// "Chat: <line>".

function chatSend(%text)
{
   chatShowLine("you", %text);
   commandToServer('chatMessage', %text);
}

function serverCmdChatMessage(%client, %text)
{
   %name = %client.getAddress() $= "local" ? "host" : "player " @ %client.playerId;
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
   {
      %other = ClientGroup.getObject(%i);
      if (%other != %client)
         commandToClient(%other, 'chatMessage', %name, %text);
   }
}

function clientCmdChatMessage(%name, %text)
{
   chatShowLine(%name, %text);
}

function chatShowLine(%name, %text)
{
   if ($pref::enableBadWordFilter)
      %text = filterString(%text);
   ChatHistory.pushBackLine(%name @ ": " @ %text, 0);
   echo("Chat: " @ %name @ ": " @ %text);
}
