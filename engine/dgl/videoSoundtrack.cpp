/*
 * Keeps one factory pointer that create calls, giving null while none is set.
 */
#include "dgl/videoSoundtrack.h"

namespace
{
   VideoSoundtrack *(*soundtrackFactory)() = nullptr;
}

VideoSoundtrack *VideoSoundtrack::create()
{
   return soundtrackFactory ? soundtrackFactory() : nullptr;
}

void VideoSoundtrack::setFactory(VideoSoundtrack *(*factory)())
{
   soundtrackFactory = factory;
}
