// The script debugger's window: "-dbgview <address:port> <password>" makes
// this copy debug another one started with "-debugger <port> <password>".
// A TCPObject speaks the engine's telnet debugger protocol; the source view
// (a DbgFileView) shows the file where the other copy stops, "-" on every
// line that can take a breakpoint and "#" where one is set. A click in the
// margin sets or clears a breakpoint, "=>" marks the line where the game
// stopped, hovering a variable shows its value, a double click on one adds
// it to the watches, and F8 to F11 continue, step over, in and out.
//
// A copy started with "-debugger" runs a heartbeat every half second (the
// function below), so a breakpoint in it stops the game at once.

new GuiControlProfile(DbgViewProfile)
{
   fontType = "DejaVu Sans Mono";
   fontSize = 14;
   fontColor = "210 215 225 255";
   fontColorHL = "255 210 60 255";
   fillColorHL = "40 60 110 255";
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(DbgStatusProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "200 210 240 255";
};

new GuiControl(DebuggerGui)
{
   Profile = "GuiScreenProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";

   new GuiTextCtrl(DbgTitle)
   {
      Profile = "DbgStatusProfile";
      HorizSizing = "width";
      Position = "8 4";
      Extent = "784 20";
      text = "Script debugger";
   };
   new GuiScrollCtrl(DbgScroll)
   {
      Profile = "GuiScrollProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "8 28";
      Extent = "784 452";
      hScrollBar = "dynamic";
      vScrollBar = "alwaysOn";

      new DbgFileView(DbgSource)
      {
         Profile = "DbgViewProfile";
         Position = "0 0";
         Extent = "760 8";
      };
   };
   new GuiTextCtrl(DbgStatus)
   {
      Profile = "DbgStatusProfile";
      HorizSizing = "width";
      VertSizing = "top";
      Position = "8 486";
      Extent = "784 20";
      text = "";
   };
   new GuiTextCtrl(DbgHover)
   {
      Profile = "DbgStatusProfile";
      HorizSizing = "width";
      VertSizing = "top";
      Position = "8 508";
      Extent = "784 20";
      text = "";
   };
   new GuiTextCtrl(DbgWatches)
   {
      Profile = "DbgStatusProfile";
      HorizSizing = "width";
      VertSizing = "top";
      Position = "8 530";
      Extent = "784 20";
      text = "Watches: double-click a variable on the selected line.";
   };
   new GuiTextCtrl(DbgKeys)
   {
      Profile = "DbgStatusProfile";
      HorizSizing = "width";
      VertSizing = "top";
      Position = "8 566";
      Extent = "784 20";
      text = "Margin click: breakpoint. F8 continue, F9 over, F10 in, F11 out, ctrl f the heartbeat, ctrl q quit.";
   };
};

addScreen("Debugger", DebuggerGui, "Script debugger (-dbgview)");
screenKey("Debugger", "F8", "dbgViewSend(\"CONTINUE\");", "continue the stopped game");
screenKey("Debugger", "F9", "dbgViewSend(\"STEPOVER\");", "step over the stopped line");
screenKey("Debugger", "F10", "dbgViewSend(\"STEPIN\");", "step into the stopped line");
screenKey("Debugger", "F11", "dbgViewSend(\"STEPOUT\");", "step out of the stopped function");
screenKey("Debugger", "ctrl f", "dbgViewFindHeartbeat();", "find the game's heartbeat");

// The file the view opens first: this one, where the heartbeat lives.
$DbgView::file = "ui/debugger.cs";
$DbgView::address = "";
for (%i = 1; %i + 2 < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-dbgview")
   {
      $DbgView::address = $Game::argv[%i + 1];
      $DbgView::password = $Game::argv[%i + 2];
   }
for (%i = 1; %i + 2 < $Game::argc; %i++)
   if ($Game::argv[%i] $= "-debugger")
      schedule(500, 0, debuggerHeartbeat, new ScriptObject(DebuggerBeat) { beats = 0; });
if ($DbgView::address !$= "")
   schedule(0, 0, startDbgView);

// What a debugger stops in: every half second the heartbeat counts.
function debuggerHeartbeat(%obj)
{
   %obj.beats++;
   %obj.last = getSimTime();
   schedule(500, 0, debuggerHeartbeat, %obj);
}

function startDbgView()
{
   if (!isObject(Canvas))
   {
      echo("The debugger's window needs the game window.");
      return;
   }
   endSplash("skipped");
   showScreen(Debugger);
   DbgSource.open($DbgView::file);
   DbgTitle.setText("Script debugger: " @ $DbgView::file @ " of the game at " @ $DbgView::address);
   DbgStatus.setText("Connecting to " @ $DbgView::address @ "...");
   $DbgView::watchCount = 0;
   new TCPObject(DbgConnection);
   DbgConnection.connect($DbgView::address);
}

function dbgViewSend(%line)
{
   if (isObject(DbgConnection))
      DbgConnection.send(%line @ "\r\n");
}

// (Built of two words, so that the search meets the function, not this line.)
function dbgViewFindHeartbeat()
{
   dbgViewFind("function" SPC "debuggerHeartbeat");
}

function dbgViewFind(%text)
{
   if (!DbgSource.findString(%text))
      DbgStatus.setText("\"" @ %text @ "\" not found below: the next search starts at the top.");
}

function DbgConnection::onConnected(%this)
{
   // The password, unechoed: the protocol is plain text on 127.0.0.1.
   %this.send($DbgView::password @ "\r\n");
}

function DbgConnection::onConnectFailed(%this)
{
   DbgStatus.setText("No debugger answers at " @ $DbgView::address @ ".");
   echo("Debugger view: no debugger at " @ $DbgView::address @ ".");
}

function DbgConnection::onDisconnect(%this)
{
   DbgStatus.setText("The game closed the debugger's connection.");
   echo("Debugger view: disconnected.");
}

function DbgConnection::onLine(%this, %line)
{
   %command = firstWord(%line);
   %rest = restWords(%line);
   switch$ (%command)
   {
   case "PASS":
      if (%rest $= "Connected.")
      {
         DbgStatus.setText("Connected: the game runs. Click in the margin by a \"-\" to set a breakpoint.");
         echo("Debugger view: connected to " @ $DbgView::address @ ".");
         dbgViewSend("BREAKLIST " @ $DbgView::file);
      }
      else
      {
         DbgStatus.setText("The game refused the password.");
         echo("Debugger view: wrong password.");
      }
   case "BREAKLISTOUT":
      dbgViewBreakList(%rest);
   case "BREAK":
      dbgViewBreak(%rest);
   case "RUNNING":
      DbgSource.setCurrentLine(-1, true);
      DbgStatus.setText("The game runs.");
   case "EVALOUT":
      dbgViewEvalOut(firstWord(%rest), restWords(%rest));
   case "BRKMOV":
      // The engine moved a breakpoint to the next line that takes one.
      if (getWord(%rest, 0) $= $DbgView::file)
      {
         DbgSource.removeBreak(getWord(%rest, 1));
         DbgSource.setBreak(getWord(%rest, 2));
      }
   case "BRKCLR":
      if (getWord(%rest, 0) $= $DbgView::file)
         DbgSource.removeBreak(getWord(%rest, 1));
   case "LOAD":
      if (%rest $= $DbgView::file)
         dbgViewSend("BREAKLIST " @ $DbgView::file);
   case "DBGERR":
      DbgStatus.setText("The debugger says: " @ %rest);
   }
}

// "<file> <pairs> {<gap> <run>}": runs of lines that take a breakpoint,
// each after a gap of lines that do not.
function dbgViewBreakList(%text)
{
   if (getWord(%text, 0) !$= $DbgView::file)
      return;
   DbgSource.clearBreakPositions();
   %pairs = getWord(%text, 1);
   %line = 1;
   for (%p = 0; %p < %pairs; %p++)
   {
      %line += getWord(%text, 2 + %p * 2);
      %run = getWord(%text, 3 + %p * 2);
      for (%r = 0; %r < %run; %r++)
         DbgSource.setBreakPosition(%line + %r);
      %line += %run;
   }
   for (%i = 0; %i < $DbgView::breakCount; %i++)
      DbgSource.setBreak($DbgView::break[%i]);
   echo("Debugger view: break positions of " @ $DbgView::file @ " read.");
}

// "{<file> <line> <scope>}", innermost first.
function dbgViewBreak(%text)
{
   %file = getWord(%text, 0);
   %line = getWord(%text, 1);
   if (%file !$= $DbgView::file && DbgSource.open(%file))
   {
      $DbgView::file = %file;
      dbgViewSend("BREAKLIST " @ %file);
   }
   DbgSource.setCurrentLine(%line, true);
   DbgStatus.setText("Stopped at " @ %file @ " line " @ %line @ " in " @ getWord(%text, 2) @
                     ". F8 continues; hover a variable for its value.");
   echo("Debugger view: the game stopped at " @ %file @ " line " @ %line @ ".");
   for (%i = 0; %i < $DbgView::watchCount; %i++)
      dbgViewSend("EVAL watch" @ %i @ " 0 " @ $DbgView::watch[%i]);
}

function dbgViewEvalOut(%tag, %value)
{
   if (%tag $= "hover")
   {
      DbgHover.setText($DbgView::hoverVariable @ " = " @ %value);
      echo("Debugger view: " @ $DbgView::hoverVariable @ " = " @ %value);
      return;
   }
   %index = getSubStr(%tag, 5, 8);
   $DbgView::watchValue[%index] = %value;
   %text = "Watches:";
   for (%i = 0; %i < $DbgView::watchCount; %i++)
      %text = %text @ "  " @ $DbgView::watch[%i] @ " = " @ $DbgView::watchValue[%i];
   DbgWatches.setText(%text);
}

// The view asks for the value under the mouse (only while the game is
// stopped; the empty text when there is none).
function DbgSetCursorWatch(%variable)
{
   if (%variable $= "")
   {
      if (DbgHover.getText() !$= "")
         DbgHover.setText("");
      return;
   }
   $DbgView::hoverVariable = %variable;
   dbgViewSend("EVAL hover 0 " @ %variable);
}

function DbgSource::onSetBreakPoint(%this, %line)
{
   dbgViewSend("BRKSET " @ $DbgView::file @ " " @ %line @ " 0 0 1");
   %this.setBreak(%line);
   $DbgView::break[$DbgView::breakCount + 0] = %line;
   $DbgView::breakCount++;
   echo("Debugger view: breakpoint set at line " @ %line @ ".");
}

function DbgSource::onRemoveBreakPoint(%this, %line)
{
   dbgViewSend("BRKCLR " @ $DbgView::file @ " " @ %line);
   %this.removeBreak(%line);
   for (%i = 0; %i < $DbgView::breakCount; %i++)
      if ($DbgView::break[%i] == %line)
         $DbgView::break[%i] = "";
   echo("Debugger view: breakpoint cleared at line " @ %line @ ".");
}

function DbgSource::onSetWatch(%this, %variable)
{
   $DbgView::watch[$DbgView::watchCount] = %variable;
   $DbgView::watchValue[$DbgView::watchCount] = "?";
   dbgViewSend("EVAL watch" @ $DbgView::watchCount @ " 0 " @ %variable);
   $DbgView::watchCount++;
   echo("Debugger view: watching " @ %variable @ ".");
}
