// The help page ("ctrl h" or the Help button on the start screen): the rich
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

HelpText.setText(loadHelpText("ui/help.ml"));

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
   Canvas.pushDialog(HelpDialog, 1);
   HelpText.scrollToTop();
   echo("Help shown: click the contents links, drag over text and press ctrl c, Escape closes.");
}

MainMenuGui.add(new GuiControl(HelpKey)
{
   Visible = false;
   Accelerator = "ctrl h";
   Command = "showHelp();";
});
MainMenuGui.add(new GuiButtonCtrl(MainMenuHelp)
{
   Profile = "GuiButtonProfile";
   HorizSizing = "center";
   Position = "360 6";
   Extent = "80 28";
   text = "Help";
   Command = "showHelp();";
});
%keys = "HelpKey HelpCloseKey HelpQuitKey";
for (%i = 0; %i < getWordCount(%keys); %i++)
   getWord(%keys, %i).setActive(true);
