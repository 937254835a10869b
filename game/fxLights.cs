// Effect lights by the start: a torch (an fxLight) flickers on the mover (which
// takes the frame's lights while a sun is up: "ctrl l") as its brightness
// keys "AZMZA" play twice a second, and shows its lens flare,
// which fades within a tenth of a second when a wall comes between it and
// the camera (drive north behind the shed and look back). The mission's sun
// flare (an fxSunLight locked to the real sun, low in the north while the
// mission has none) sits where the sun lights from and fades when the mover
// goes behind the shed. On a serving copy the console's
// "SunFlare.setFlareColour(1, 0, 0);" turns it red, "Torch.setEnable(false);"
// puts the torch out; F6's editing shows the icon of a light without a flare.

if (!$Net::clientOnly)
{
   datablock fxLightData(TorchLight)
   {
      LightOn = true;
      Radius = 8;
      Colour = "1 0.6 0.25 1";
      AnimBrightness = true;
      BrightnessKeys = "AZMZA";
      BrightnessTime = 0.5;
      MinBrightness = 0.2;
      MaxBrightness = 1.0;
      FlareOn = true;
      FlareBitmap = "common/lighting/corona";
      NearSize = 1.2;
      FarSize = 0.3;
      NearDistance = 5;
      FarDistance = 40;
      FadeTime = 0.1;
   };
   // A lamp without a flare beside the torch: only its icon shows, while
   // editing.
   datablock fxLightData(PostLight) { LightOn = true; Radius = 4; Colour = "0.4 0.6 1 1"; };

   %ground = getTerrainHeight("-2 -8");
   MissionGroup.add(new fxLight(Torch) { dataBlock = TorchLight; position = "-2 -8" SPC (%ground + 2); });
   MissionGroup.add(new fxLight(Post) { dataBlock = PostLight; position = "-4 -8" SPC (%ground + 1); });
   MissionGroup.add(new fxSunLight(SunFlare)
   {
      LockToRealSun = true;
      SunAzimuth = 15;
      SunElevation = 2;
      Colour = "1 0.9 0.7 1";
      FlareSize = 0.15;
      FadeTime = 0.1;
   });
   echo("Effect lights: a flickering torch with its flare by the start, and the sun's flare.");
}
