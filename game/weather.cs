// The mission's weather (made on the serving copy; every client receives it
// and keeps its own drops). Half a minute after the start rain rolls in over
// ten seconds and falls round the camera wherever it goes, its streaks
// turned along their fall and leaning as the mover speeds through them,
// splashing on the ground and never under the house's roof. "alt r" on the
// play screen fades the weather on: rain, then snow (soft flakes that sway
// as they fall, without splashes), then a clear sky, over three seconds
// each. On the serving copy's console "Rain.modifyStorm(0, 10);" clears the
// rain over ten seconds and "Rain.setPercentage(1);" brings it back at once.
//
// At times a fireball falls out of the sky somewhere round the player,
// burning and trailing smoke (a FireballAtmosphere drops one every half
// minute). Behind the start, to the south-west, a pool of lava stands on
// the ground: walking into it, or "alt j" (which takes what the client
// controls into it and back), puts the eye under its surface, and the view
// wobbles under the lava's shimmering overlay. The pictures come from
// tools/make-weather-textures.py.

$Weather::lavaPool = "-48 -56";
$Weather::states = "rain snow clear";

function startWeather()
{
   if (isObject(Rain))
      return;
   if (!isFile("data/weather/drop.png"))
   {
      echo("Weather: data/weather/drop.png is missing (tools/make-weather-textures.py writes it); no weather.");
      return;
   }
   datablock PrecipitationData(RainDrops)
   {
      dropTexture = "data/weather/drop";
      splashTexture = "data/weather/splash";
      dropSize = 0.2;
      splashSize = 0.2;
      splashMS = 250;
      useTrueBillboards = false;
   };
   datablock PrecipitationData(SnowFlakes)
   {
      dropTexture = "data/weather/flake";
      dropSize = 0.15;
      useTrueBillboards = true;
   };
   MissionGroup.add(new Precipitation(Rain)
   {
      dataBlock = RainDrops;
      numDrops = 800;
      boxWidth = 40;
      boxHeight = 30;
      minSpeed = 1.1;
      maxSpeed = 1.5;
   });
   MissionGroup.add(new Precipitation(Snow)
   {
      dataBlock = SnowFlakes;
      numDrops = 600;
      boxWidth = 40;
      boxHeight = 25;
      minSpeed = 0.08;
      maxSpeed = 0.14;
      minMass = 0.8;
      maxMass = 1.2;
      useTurbulence = true;
      maxTurbulence = 0.5;
      turbulenceSpeed = 0.12;
   });
   // The sky is clear at first; the rain rolls in half a minute later.
   Rain.setPercentage(0);
   Snow.setPercentage(0);
   $Weather::state = 2;
   schedule(30000, 0, nextWeather, 10);
   startFireballs();
   startLavaPool();
   echo("Weather: a clear sky; rain rolls in in half a minute, alt r turns it to snow, a clear sky and back.");
}

function startFireballs()
{
   datablock ParticleData(FireballFlame)
   {
      lifetimeMS = 700; lifetimeVarianceMS = 200;
      gravityCoefficient = -0.3; windCoefficient = 0; dragCoefficient = 0.8;
      colors[0] = "1 0.9 0.3 1"; colors[1] = "1 0.4 0.05 0.7"; colors[2] = "0.3 0.3 0.3 0";
      sizes[0] = 1.2; sizes[1] = 1.8; sizes[2] = 2.6;
      times[0] = 0; times[1] = 0.3; times[2] = 1;
   };
   datablock ParticleEmitterData(FireballFlames)
   {
      particles = "FireballFlame";
      ejectionPeriodMS = 15;
      ejectionVelocity = 1; velocityVariance = 0.5;
      thetaMin = 0; thetaMax = 90;
      useEmitterSizes = false;
   };
   datablock DebrisData(Fireball)
   {
      shapeFile = $Explosions::bitShape;
      emitters[0] = FireballFlames;
      emitters[1] = DebrisSmokeTrail;
      numBounces = 1;
      staticOnMaxBounce = true;
      elasticity = 0.2; friction = 0.6;
      minSpinSpeed = -200; maxSpinSpeed = 200;
      lifetime = 14; lifetimeVariance = 2;
   };
   datablock FireballAtmosphereData(FireballShower) { fireball = Fireball; };
   MissionGroup.add(new FireballAtmosphere(Fireballs)
   {
      dataBlock = FireballShower;
      dropRadius = 90;
      dropsPerMinute = 2;
      dropHeight = 160;
      startVelocity = 30;
      dropDir = "0.3 0.2 -1";
      minDropAngle = 0;
      maxDropAngle = 15;
   });
}

function startLavaPool()
{
   %x = getWord($Weather::lavaPool, 0);
   %y = getWord($Weather::lavaPool, 1);
   %ground = isObject(Terrain) ? getTerrainHeight(%x SPC %y) : 0;
   // A block 16 on a side whose surface stands 3 above the ground at its
   // corner; the eye of whoever walks in is under it.
   MissionGroup.add(new WaterBlock(LavaPool)
   {
      position = (%x - 8) SPC (%y - 8) SPC (%ground - 2);
      scale = "16 16 5";
      liquidType = "Lava";
      surfaceTexture = "data/weather/lavaSurface";
      ShoreTexture = "data/weather/lavaSurface";
      envMapOverTexture = "data/water/envOver";
      envMapUnderTexture = "data/water/envUnder";
      specularMaskTex = "data/water/specular";
      submergeTexture[0] = "data/weather/lava0";
      submergeTexture[1] = "data/weather/lava1";
      waveMagnitude = 0.2;
      surfaceOpacity = 1;
      envMapIntensity = 0;
      FlowAngle = 60;
      FlowRate = 0.01;
      TessSurface = 8;
      TessShore = 8;
   });
   echo("Weather: a lava pool at " @ $Weather::lavaPool @ ".");
}

// Rain, then snow, then a clear sky, each fading in over the seconds as the
// last fades out.
function nextWeather(%seconds)
{
   if (!isObject(Rain))
      return;
   $Weather::state = ($Weather::state + 1) % 3;
   %name = getWord($Weather::states, $Weather::state);
   Rain.modifyStorm(%name $= "rain", %seconds);
   Snow.modifyStorm(%name $= "snow", %seconds);
   echo("Weather: " @ %name @ ".");
}

function serverCmdNextWeather(%client)
{
   nextWeather(3);
}

function serverCmdIntoLava(%client)
{
   %object = %client.getControlObject();
   if (!isObject(%object) || !isObject(LavaPool))
      return;
   if (%object.beforeLava $= "")
   {
      %object.beforeLava = %object.getTransform();
      %ground = isObject(Terrain) ? getTerrainHeight($Weather::lavaPool) : 0;
      %object.setTransform($Weather::lavaPool SPC %ground SPC "0 0 1 0");
      echo("Into the lava at " @ %object.getPosition() @ ".");
   }
   else
   {
      %object.setTransform(%object.beforeLava);
      %object.beforeLava = "";
      echo("Back out of the lava at " @ %object.getPosition() @ ".");
   }
}

screenKey("Play", "alt r", "commandToServer('NextWeather');", "the weather fades on: rain, snow, a clear sky");
screenKey("Play", "alt j", "commandToServer('IntoLava');",
          "the mover or the walking player into the lava pool south-west of the start (the view wobbles) and back");

if ($Net::hosting)
   startWeather();
