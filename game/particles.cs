// Particles by the start: a smoke stack (a placed ParticleEmitterNode) whose
// grey puffs rise, spread and fade, and a fountain of blue drops drawn as
// quads along their flight and blended alpha-over, falling back under
// gravity. The server places both in the mission; each client's copy emits
// on its own. A red lamp hangs over the smoke stack and lights its puffs;
// "alt p" on the play screen toggles dynamic particle lighting
// ($pref::LightManager::qnDynamicParticleSystemLighting), and the puffs go
// back to grey.

if (!$Net::clientOnly)
{
   datablock ParticleData(SmokePuff)
   {
      lifetimeMS = 2400; lifetimeVarianceMS = 400;
      dragCoefficient = 0.6; windCoefficient = 0; gravityCoefficient = -0.15;
      spinRandomMin = -60; spinRandomMax = 60;
      colors[0] = "0.5 0.5 0.5 0.0"; colors[1] = "0.6 0.6 0.6 0.6"; colors[2] = "0.3 0.3 0.3 0.0";
      sizes[0] = 0.6; sizes[1] = 1.6; sizes[2] = 2.8;
      times[0] = 0; times[1] = 0.3; times[2] = 1.0;
      useInvAlpha = true;
      allowLighting = true;
   };
   datablock ParticleEmitterData(SmokeStackEmitter)
   {
      particles = "SmokePuff";
      ejectionPeriodMS = 60; periodVarianceMS = 20;
      ejectionVelocity = 1.5; velocityVariance = 0.5;
      thetaMin = 0; thetaMax = 15;
   };
   datablock ParticleData(FountainDrop)
   {
      lifetimeMS = 1600; lifetimeVarianceMS = 200;
      gravityCoefficient = 1; windCoefficient = 0;
      colors[0] = "0.6 0.8 1.0 1.0"; colors[1] = "0.3 0.5 1.0 0.5";
      sizes[0] = 0.25; sizes[1] = 0.15;
      useInvAlpha = true;
   };
   datablock ParticleEmitterData(FountainEmitter)
   {
      particles = "FountainDrop";
      ejectionPeriodMS = 8;
      ejectionVelocity = 9; velocityVariance = 1;
      thetaMin = 0; thetaMax = 12;
      orientParticles = true; orientOnVelocity = true;
   };
   datablock ParticleEmitterNodeData(SteadyNode) { timeMultiple = 1; };

   MissionGroup.add(new ParticleEmitterNode(SmokeStack)
      { dataBlock = SteadyNode; emitter = SmokeStackEmitter; position = "-5 -10 -3"; });
   MissionGroup.add(new ParticleEmitterNode(Fountain)
      { dataBlock = SteadyNode; emitter = FountainEmitter; position = "5 -10 -3"; velocity = 0; });
   // Every client sees them wherever its camera is.
   SmokeStack.setScopeAlways();
   Fountain.setScopeAlways();
   echo("Particles: a smoke stack and a fountain stand by the start.");
}

// The smoke stack's lamp (each client's own).
new DemoLight(SmokeLamp) { color = "1 0.1 0.05 1"; position = "-5 -10 -1"; radius = 3; lightingModel = "QN - Near Linear (Lumagrid)"; };

if ($pref::LightManager::qnDynamicParticleSystemLighting $= "")
   $pref::LightManager::qnDynamicParticleSystemLighting = true;

function toggleParticleLighting(%val)
{
   if (!%val)
      return;
   $pref::LightManager::qnDynamicParticleSystemLighting = !$pref::LightManager::qnDynamicParticleSystemLighting;
   echo("Particle lighting: " @ ($pref::LightManager::qnDynamicParticleSystemLighting ? "on" : "off"));
}

screenKeyHold("Play", "alt p", toggleParticleLighting, "dynamic lighting of particles on or off");
