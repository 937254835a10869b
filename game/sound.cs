// Sound: the OpenAL driver opens on the default device; without one the
// game runs silent. The server declares the sounds as datablocks, which
// every client receives and loads at once (preload); a client that lacks a
// file fetches it from the server. The files are sine tones written by the
// sound writer (tools/run-engine.sh): a click for the buttons and a chime
// that exists only as Ogg Vorbis, found through its ".wav" name. Without
// the files (the writer not run) the game declares no sounds, so joining
// copies are not sent to look for them.
$Sound::on = OpenALInitDriver();
if ($Sound::on)
   echo("Sound is on.");
else
   echo("Sound is off: no audio device.");

// Music: the menu's tune streams from its file and loops, on channel 3,
// whose volume the Options window's slider sets.
$Sound::musicChannel = 3;
new AudioDescription(MusicStream)
{
   volume = 0.7;
   isStreaming = true;
   isLooping = true;
   type = $Sound::musicChannel;
};

function setMusicVolume()
{
   if ($pref::Demo::volume $= "")
      $pref::Demo::volume = 1;
   alxSetChannelVolume($Sound::musicChannel, $pref::Demo::volume);
}

if ($Sound::on && isFile("sounds/music.ogg"))
{
   setMusicVolume();
   $Sound::music = alxCreateSource(MusicStream, "sounds/music.ogg");
   alxPlay($Sound::music);
   echo("Music: sounds/music.ogg, " @ mFloatLength(alxGetStreamDuration($Sound::music), 1) @ " s, looping.");
}

// CD audio: this platform has no CD drives to play from; typing
// redbookOpen() in the console and then redbookGetLastError() says so.
echo("CD drives: " @ redbookGetDeviceCount() @ (redbookGetDeviceCount() ? "" : " (no CD audio here)"));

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

// The mover's hum: a looping 3D sound that follows the host's mover every
// frame, fades with distance and falls silent beyond 40 units.
new AudioDescription(HumLoop)
{
   volume = 0.8;
   isLooping = true;
   is3D = true;
   referenceDistance = 3;
   maxDistance = 40;
   type = 2;
};

function followHum()
{
   cancel($Sound::humSchedule);
   if (!isObject(Driver))
   {
      if ($Sound::hum !$= "")
         alxStop($Sound::hum);
      $Sound::hum = "";
   }
   else
   {
      %place = getWords(Driver.getTransform(), 0, 2);
      if ($Sound::hum $= "")
      {
         $Sound::hum = alxCreateSource(HumLoop, "sounds/hum.wav", getWord(%place, 0), getWord(%place, 1),
                                       getWord(%place, 2));
         alxPlay($Sound::hum);
      }
      alxSource3f($Sound::hum, AL_POSITION, %place);
   }
   $Sound::humSchedule = schedule(32, 0, followHum);
}

if ($Sound::on && isFile("sounds/hum.wav"))
   followHum();

// "alt s" on the play screen: twenty chimes at once around the mover, the
// nearer ones louder; the sixteen loudest take the sources.
function fireChimes()
{
   if (!isObject(ChimeSound))
      return;
   %centre = isObject(Driver) ? getWords(Driver.getTransform(), 0, 2) : "0 0 0";
   %heard = 0;
   for (%i = 0; %i < 20; %i++)
   {
      %angle = %i * 0.314;
      %distance = 2 + %i * 2.5;
      %x = getWord(%centre, 0) + mCos(%angle) * %distance;
      %y = getWord(%centre, 1) + mSin(%angle) * %distance;
      if (alxPlay(ChimeSound, %x, %y, getWord(%centre, 2)) != 0)
         %heard++;
   }
   echo("Chimes: 20 fired, " @ %heard @ " playing.");
}
screenKey("Play", "alt s", "fireChimes();", "twenty chimes at once (the sixteen loudest are heard)");
