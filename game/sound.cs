// Sound: the OpenAL driver opens on the default device; without one the
// game runs silent. The server declares the sounds as datablocks, which
// every client receives and loads at once (preload); a client that lacks a
// file fetches it from the server. The files are sine tones written by the
// sound writer (tools/run-engine.sh): a click for the buttons and a chime
// that exists only as Ogg Vorbis, found through its ".wav" name. Without
// the files (the writer not run) the game declares no sounds, so joining
// copies are not sent to look for them.
if (OpenALInitDriver())
   echo("Sound is on.");
else
   echo("Sound is off: no audio device.");

if ($Net::hosting && isFile("sounds/click.wav") && isFile("sounds/chime.ogg"))
{
   datablock AudioDescription(AudioInterface)
   {
      volume = 0.8;
      type = 1;
   };
   datablock AudioDescription(AudioNearby)
   {
      volume = 1.0;
      is3D = true;
      referenceDistance = 4;
      maxDistance = 60;
      type = 2;
   };
   datablock AudioProfile(ClickSound)
   {
      filename = "sounds/click.wav";
      description = AudioInterface;
      preload = true;
   };
   datablock AudioProfile(ChimeSound)
   {
      filename = "sounds/chime.wav";
      description = AudioNearby;
      preload = true;
   };
   echo("Sound profiles: ClickSound (" @ ClickSound.filename @ "), ChimeSound (" @ ChimeSound.filename @ ").");
   // The menu's buttons click when pressed.
   GuiButtonProfile.soundButtonDown = ClickSound;
}
