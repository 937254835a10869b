// The chat dialog ("ctrl j" on the start screen): the lines of the
// MessageVector "ChatHistory" in a wrapped chat view inside a scroll, with
// colour codes and a URL among the seeded lines. Return in the entry sends
// the line (netChat.cs); a click on a URL echoes "url: <text>" (the text is never
// opened or run); "Save log" dumps the history to logs/chat.txt. Beside it
// the "Notes" rich text editor: tags typed there take effect as typed.
new GuiControlProfile(GuiChatProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   modal = true;
   opaque = true;
   fillColor = "20 24 40 255";
   fontColor = "230 230 240 255";
   // The colour codes \c1 .. \c3 of the seeded lines.
   fontColors[1] = "120 220 120 255";
   fontColors[2] = "240 200 90 255";
   fontColors[3] = "240 110 110 255";
};

// The notes beside the chat: rich text typed as CrelixML.
new GuiControlProfile(GuiNotesProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   modal = true;
   opaque = true;
   canKeyFocus = true;
   fillColor = "235 235 225 255";
   fontColor = "20 20 30 255";
   cursorColor = "200 30 30 255";
};

new MessageVector(ChatHistory);
ChatHistory.pushBackLine("\c1server:\c0 welcome to the Crelix demonstration chat.", 1);
ChatHistory.pushBackLine("\c2host:\c0 the engine's notes live at https://crelix.example/notes - click the link.", 2);
ChatHistory.pushBackLine("\c3warning:\c0 long lines wrap at the last space that fits, and the rows after the first are indented so a reader sees where a line goes on.", 3);

exec("ui/chat.gui");

function ChatDialog::onWake(%this)
{
   ChatView.attach(ChatHistory);
   ChatEntry.makeFirstResponder(true);
}

function ChatEntry::onReturn(%this)
{
   %text = %this.getValue();
   if (%text $= "")
      return;
   chatSend(%text);
   %this.setValue("");
}

function ChatView::urlClickCallback(%this, %url)
{
   echo("url: " @ %url);
   ChatHistory.pushBackLine("\c2clicked:\c0 " @ %url, 0);
}

function saveChatLog()
{
   if (ChatHistory.dump("logs/chat.txt", "Crelix demo chat"))
      echo("Chat log saved to logs/chat.txt (" @ ChatHistory.getNumLines() @ " lines).");
   else
      echo("Chat log could not be saved.");
}

ChatDialogCloseKey.setActive(true);
ChatDialogQuitKey.setActive(true);
