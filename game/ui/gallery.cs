// The controls gallery's screen: its pages (ui/gallery*.gui) and its keys.
// Each dialog of the gallery adds its button and key with galleryDialog, in
// the file that makes the dialog.
exec("./gallery.gui");
exec("./galleryChoices.gui");
exec("./galleryName.gui");
addScreen("Gallery", GalleryGui, "Controls gallery");

/// A button in the gallery's dialogs column and the key that does the same.
function galleryDialog(%key, %title, %command, %description)
{
   addGalleryDialog(%title @ " (" @ %key @ ")", %command);
   screenKey("Gallery", %key, %command, %description);
}

galleryDialog("ctrl s", "Dialog", "Canvas.pushDialog(DemoDialog, 1);", "a dialog on layer 1 (Escape closes it)");
screenKey("Gallery", "escape", "showScreen(MainMenu);", "back to the main menu");
screenKey("Gallery", "F8", "galleryNextPage();", "the next page");

function galleryNextPage()
{
   %at = 0;
   for (%i = 0; %i < GalleryPages.getCount(); %i++)
      if (GalleryPages.getObject(%i).isVisible())
         %at = %i + 1;
   showGalleryPage(GalleryPages.getObject(%at % GalleryPages.getCount()));
}

function GalleryScreenShown()
{
   if ($Gallery::page $= "")
      showGalleryPage(GalleryChoicesPage);
}
