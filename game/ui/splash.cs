// The splash at start-up: a picture over the whole window that emerges from
// black, stays a moment and sinks back, shown above the start screen. Any key
// or click ends it early; otherwise it goes once the control reports "done"
// (polled: the control raises no callback at its end).
new GuiControlProfile(SplashProfile)
{
   canKeyFocus = true;
   modal = true;
};

new GuiControl(SplashGui)
{
   Profile = "SplashProfile";
   HorizSizing = "width";
   VertSizing = "height";
   Position = "0 0";
   Extent = "800 600";

   new GuiFadeinBitmapCtrl(SplashPicture)
   {
      Profile = "SplashProfile";
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      bitmap = "ui/splash";
      fadeinTime = 500;
      waitTime = 1000;
      fadeoutTime = 500;
   };
};

function showSplash()
{
   Canvas.pushDialog(SplashGui, 99);
   SplashPicture.makeFirstResponder(true);
   echo("Splash shown: a key or click skips it.");
   schedule(100, 0, pollSplash);
}

function pollSplash()
{
   if (!SplashGui.isAwake())
      return;
   if (SplashPicture.done)
      endSplash("done");
   else
      schedule(100, 0, pollSplash);
}

function SplashPicture::click(%this)
{
   endSplash("skipped");
}

function endSplash(%how)
{
   if (!SplashGui.isAwake())
      return;
   Canvas.popDialog(SplashGui);
   echo("Splash " @ %how @ ".");
}
