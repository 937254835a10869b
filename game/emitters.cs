// Placed sounds: audio emitters of the mission, sent to every copy and
// played there. A hum stands beside the start (louder as the mover or the
// camera comes near, panned by side), a bird calls from the hill after
// random gaps of 1 to 3 seconds, a wind blows everywhere at once (2D), and
// a loudspeaker is loud only in front of it (its cone). While the mission
// is edited (F6) each draws its box, green while heard, and the 3D ones a
// spinning field of points: red inside the cone, magenta in the outer cone,
// blue behind. Standing in the house fades the outside sounds.
// The sound files come from the sound writer (tools/run-engine.sh).
if ($Net::hosting && $Sound::on && isFile("sounds/hum.wav") && isFile("sounds/bird.wav"))
{
   new AudioEmitter(GeneratorHum)
   {
      position = "12 -6 1";
      fileName = "sounds/hum.wav";
      volume = 0.6;
      ReferenceDistance = 3;
      maxDistance = 50;
   };
   new AudioEmitter(BirdCall)
   {
      position = "-20 30 6";
      fileName = "sounds/bird.wav";
      minLoopGap = 1000;
      maxLoopGap = 3000;
      ReferenceDistance = 5;
      maxDistance = 80;
   };
   new AudioEmitter(Wind)
   {
      position = "0 0 0";
      fileName = "sounds/wind.wav";
      is3D = false;
      volume = 0.15;
   };
   new AudioEmitter(Loudspeaker)
   {
      position = "-12 -6 2";
      rotation = "0 0 1 90";
      fileName = "sounds/speaker.wav";
      coneInsideAngle = 60;
      coneOutsideAngle = 150;
      coneOutsideVolume = 0.15;
      ReferenceDistance = 4;
      maxDistance = 60;
   };
   echo("Audio emitters: GeneratorHum, BirdCall, Wind and Loudspeaker.");
}
