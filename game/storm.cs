// A thunderstorm over the mission. The server's Lightning (Storm) strikes
// about ten times a minute within 120 units of the start: every copy draws
// three branching bolts from the top of its box down to the ground, hears
// the crack where they land and the thunder later the farther away they
// struck (sound covers 330 units a second). A strike may hit the walking player
// ("ctrl w") when it stands under open sky near the point; StormData's
// "applyDamage" then damages it by a tenth and flashes its view. Far to the north a
// WeatherLightning (FarStorm) flickers on the horizon with its own glow,
// flash and distant thunder.
//
// On a serving copy's console, "Storm.strikeRandomPoint();" strikes at once
// (as "alt l" while playing does from any copy) and "Storm.warningFlashes();"
// shows a strike that hits nothing. The sounds come from the sound writer
// (tools/run-engine.sh), the textures from tools/make-lightning-textures.py.

if ($Net::hosting)
{
   %sounds = isFile("sounds/crack.wav") && isFile("sounds/thunder.wav");
   if (%sounds)
   {
      datablock AudioDescription(StormCrackDescription)
      {
         volume = 1.0;
         is3D = true;
         referenceDistance = 30;
         maxDistance = 600;
         type = 2;
      };
      datablock AudioDescription(StormThunderDescription) { volume = 0.9; type = 2; };
      datablock AudioProfile(StormCrack)
      {
         filename = "sounds/crack.wav";
         description = StormCrackDescription;
         preload = true;
      };
      datablock AudioProfile(StormThunder)
      {
         filename = "sounds/thunder.wav";
         description = StormThunderDescription;
         preload = true;
      };
   }

   datablock LightningData(StormData)
   {
      category = "Weather";
      strikeTextures[0] = "data/lightning/bolt";
   };
   datablock WeatherLightningData(FarStormData)
   {
      category = "Weather";
      strikeTextures[0] = "data/lightning/bolt";
      flashTextures[0] = "data/lightning/flash";
      fuzzyTextures[0] = "data/lightning/fuzzy";
   };
   if (%sounds)
   {
      StormData.strikeSound = StormCrack;
      StormData.thunderSounds[0] = StormThunder;
      FarStormData.strikeSound = StormCrack;
      FarStormData.thunderSounds[0] = StormThunder;
   }

   MissionGroup.add(new Lightning(Storm)
   {
      dataBlock = StormData;
      position = "0 0 150";
      scale = "240 240 300";
      strikesPerMinute = 10;
      strikeWidth = 2.5;
      strikeRadius = 15;
      chanceToHitTarget = 0.4;
      boltStartRadius = 20;
   });
   MissionGroup.add(new WeatherLightning(FarStorm)
   {
      dataBlock = FarStormData;
      position = "0 420 110";
      scale = "700 120 220";
      strikesPerMinute = 15;
   });
   echo("Storm: lightning round the start, ten strikes a minute; weather lightning on the northern horizon.");
}

// A strike that finds the player under open sky: a tenth of its damage and a
// white flash over its view.
function StormData::applyDamage(%this, %lightning, %target, %position, %normal)
{
   %target.applyDamage(0.1 * %target.getDataBlock().maxDamage);
   %target.setDamageFlash(0.5);
   echo("Storm: lightning " @ %lightning @ " struck " @ %target @ " at " @ %position @ " (" @ %normal @ ").");
}

// "alt l" while playing: a strike now, from the host or a joined copy.
function serverCmdStormStrike(%client)
{
   if (isObject(Storm))
      Storm.strikeRandomPoint();
}
screenKey("Play", "alt l", "commandToServer('StormStrike');", "a lightning strike round the start now");
