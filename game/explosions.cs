// Explosions and splashes. "alt x" on the play screen sets off an explosion
// eight units ahead of the mover: an orange cube (shapes/boom.dts) grows and
// shrinks as it turns, a boom sounds, sparks burst and smoking debris (bits
// of gun barrel) fly out, bounce on the ground and come to rest, a warm
// flash lights the ground and fades, and the view shakes while the mover is
// within 25 units. "alt w" throws a splash ahead of the mover: pale rings
// rise outwards and fall back. Both are the client's own effects, made from
// datablocks the server sends; the boom is silent without its sound file.

if (!$Net::clientOnly)
{
   // The shapes are written by tools/run-engine.sh: without them the
   // explosion shows no cube and its debris no barrels.
   $Explosions::boomShape = isFile("shapes/boom.dts") ? "shapes/boom.dts" : "";
   $Explosions::bitShape = isFile("shapes/gun.dts") ? "shapes/gun.dts" : "";
   datablock ParticleData(BoomSpark)
   {
      lifetimeMS = 600; lifetimeVarianceMS = 200;
      gravityCoefficient = 0.6; windCoefficient = 0; dragCoefficient = 0.5;
      colors[0] = "1 0.9 0.4 1"; colors[1] = "1 0.5 0.1 0.8"; colors[2] = "0.6 0.1 0 0";
      sizes[0] = 0.35; sizes[1] = 0.25; sizes[2] = 0.1;
      times[0] = 0; times[1] = 0.4; times[2] = 1;
   };
   datablock ParticleEmitterData(BoomSparks)
   {
      particles = "BoomSpark";
      ejectionPeriodMS = 10;
      ejectionVelocity = 9; velocityVariance = 4;
      thetaMin = 0; thetaMax = 85;
   };
   datablock ParticleData(DebrisSmoke)
   {
      lifetimeMS = 900; lifetimeVarianceMS = 200;
      gravityCoefficient = -0.2; windCoefficient = 0; dragCoefficient = 1;
      colors[0] = "0.4 0.4 0.4 0.6"; colors[1] = "0.3 0.3 0.3 0";
      sizes[0] = 0.2; sizes[1] = 0.8;
      useInvAlpha = true;
   };
   datablock ParticleEmitterData(DebrisSmokeTrail)
   {
      particles = "DebrisSmoke";
      ejectionPeriodMS = 30;
      ejectionVelocity = 0.5; velocityVariance = 0.3;
      thetaMin = 0; thetaMax = 30;
      useEmitterSizes = false;
   };
   datablock DebrisData(BoomDebris)
   {
      shapeFile = $Explosions::bitShape;
      emitters[0] = DebrisSmokeTrail;
      elasticity = 0.4; friction = 0.4;
      numBounces = 3; bounceVariance = 1;
      staticOnMaxBounce = true;
      minSpinSpeed = -400; maxSpinSpeed = 400;
      lifetime = 3; lifetimeVariance = 0.5;
   };
   if (isFile("sounds/boom.wav"))
   {
      datablock AudioDescription(BoomNear)
      {
         volume = 1.0;
         is3D = true;
         referenceDistance = 6;
         maxDistance = 120;
         type = 2;
      };
      datablock AudioProfile(BoomSound)
      {
         filename = "sounds/boom.wav";
         description = BoomNear;
         preload = true;
      };
   }
   datablock ExplosionData(MoverBoom)
   {
      explosionShape = $Explosions::boomShape;
      soundProfile = isObject(BoomSound) ? BoomSound : "";
      particleEmitter = BoomSparks;
      particleDensity = 80; particleRadius = 0.5;
      debris = BoomDebris;
      debrisNum = 8; debrisNumVariance = 2;
      debrisThetaMin = 10; debrisThetaMax = 60;
      debrisVelocity = 7; debrisVelocityVariance = 2;
      times[0] = 0; times[1] = 0.25; times[2] = 1;
      sizes[0] = "0.5 0.5 0.5"; sizes[1] = "4 4 4"; sizes[2] = "0.2 0.2 0.2";
      lightStartRadius = 14; lightEndRadius = 2;
      lightStartColor = "1 0.75 0.35 1"; lightEndColor = "0.4 0.1 0 1";
      shakeCamera = true;
      camShakeFreq = "9 10 11"; camShakeAmp = "0.4 0.4 0.4";
      camShakeDuration = 1; camShakeRadius = 25; camShakeFalloff = 8;
   };
   datablock SplashData(WaterSplash)
   {
      numSegments = 24;
      ejectionFreq = 15; ejectionAngle = 35;
      lifetimeMS = 500;
      velocity = 5; acceleration = -4;
      ringLifetime = 1.2; startRadius = 0.4;
      texture[0] = "shapes/ring";
      texWrap = 4; texFactor = 2;
      colors[0] = "0.8 0.9 1 1"; colors[1] = "0.5 0.7 1 1"; colors[2] = "0.3 0.5 0.9 1";
      times[0] = 0; times[1] = 0.5; times[2] = 1;
   };
}

/// The point dist units ahead of the client's mover, on its ground.
function effectAhead(%dist)
{
   %mover = isObject(ServerConnection) ? ServerConnection.getControlObject() : 0;
   if (!isObject(%mover))
      return "";
   %transform = %mover.getTransform();
   %ahead = MatrixMulVector(%transform, "0 " @ %dist @ " 0");
   return VectorAdd(getWords(%transform, 0, 2), %ahead);
}

function setOffExplosion()
{
   %place = effectAhead(8);
   if (%place $= "" || !isObject(MoverBoom))
      return;
   new Explosion() { dataBlock = MoverBoom; position = %place; };
   echo("Explosion at " @ %place);
}

function throwSplash()
{
   %place = effectAhead(6);
   if (%place $= "" || !isObject(WaterSplash))
      return;
   new Splash() { dataBlock = WaterSplash; position = %place; };
   echo("Splash at " @ %place);
}

echo("Explosions: alt x on the play screen sets one off ahead of the mover, alt w throws a splash.");
screenKey("Play", "alt x", "setOffExplosion();", "an explosion ahead of the mover (flash, boom, sparks, debris, shake)");
screenKey("Play", "alt w", "throwSplash();", "a splash of rings ahead of the mover");
