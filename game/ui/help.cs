// The help page ("ctrl h" anywhere, or the menu's Help button): the rich
// text of ui/help.ml in a window. Contents links ("gamelink<n>") scroll to
// tag <n>; every link click echoes "link: <target>".
exec("./help.gui");

function loadHelpText(%fileName)
{
   %file = new FileObject();
   %text = "";
   if (%file.openForRead(%fileName))
   {
      while (!%file.isEOF())
         %text = %text @ %file.readLine() @ "\n";
      %file.close();
   }
   else
      echo("Help: " @ %fileName @ " could not be read.");
   %file.delete();
   return %text;
}

$Help::text = loadHelpText("ui/help.ml");

function HelpText::onURL(%this, %target)
{
   echo("link: " @ %target);
   // From the bottom, the tag's line comes into view at the top.
   if (strstr(strlwr(%target), "gamelink") == 0)
   {
      %this.scrollToBottom();
      %this.scrollToTag(getSubStr(%target, 8, 12));
   }
}

function showHelp()
{
   HelpText.setText(strreplace($Help::text, "@keys@\n", helpKeysText()));
   Canvas.pushDialog(HelpDialog, 1);
   HelpText.scrollToTop();
   echo("Help shown: click the contents links, drag over text and press ctrl c, Escape closes.");
}

// The Keys section lists every screen's keys as they are bound now (layers
// add theirs after this file runs).
function helpKeysText()
{
   %text = "";
   %lines = screenKeyLines();
   %screen = "";
   for (%i = 0; %i < getRecordCount(%lines); %i++)
   {
      %line = getRecord(%lines, %i);
      if (%line $= "")
         continue;
      if (getField(%line, 0) !$= %screen)
      {
         %screen = getField(%line, 0);
         %text = %text @ "<font:DejaVu Sans:15><color:ffd070>" @ %screen @ "<font:DejaVu Sans:14><color:e0e6f0>\n";
      }
      %text = %text @ "<tab:24,150>\t" @ getField(%line, 1) @ "\t" @ getField(%line, 2) @ "\n";
   }
   return %text;
}

%keys = "HelpCloseKey HelpQuitKey";
for (%i = 0; %i < getWordCount(%keys); %i++)
   getWord(%keys, %i).setActive(true);
