// The Ogg Theora video texture: header parsing, the decode thread, the
// playback clock and YUV to RGB conversion.
//
// Ogg framing, Theora and Vorbis decoding are libogg, libtheora and
// libvorbis. A file is pages of 4096-byte reads fed to the sync state:
//
//   beginning-of-stream pages   one per logical stream; the first packet of
//                               each names its codec (Theora or Vorbis)
//   header packets              three Theora (info, comment, setup) and,
//                               with sound, three Vorbis
//   data pages                  Theora frames (granule position = time)
//                               and Vorbis audio, interleaved
#include "dgl/theoraTexture.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "dgl/gBitmap.h"
#include "dgl/videoSoundtrack.h"
#include "platform/mutex.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "platform/thread.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
   const U32 ReadSize = 4096;
   // With the 2 ms sleeps of waitOnce, 500 waits hold one frame back for about a second at the
   // least; after that decodeLoop shows the frame even if the clock has not reached it.
   const U32 MaxWaits = 500;
   const U32 WaitMilliseconds = 2;
   // Samples of all channels in one soundtrack buffer.
   const U32 SoundtrackSamples = 8192;

   // Fixed-point colour terms: the factors are scaled by 256 and the shift takes the scale out
   // again. The chroma offsets are the factor times 128 less 128, which centres the term on zero
   // and rounds to nearest: 409 x 128 - 128 = 52224, so rV[128] = 128 >> 8 = 0 and rV[240] = 45936
   // >> 8 = 179. Luma has 298 x 16 = 4768, so y[16] is 0.
   TheoraTexture::YuvTables buildTables()
   {
      TheoraTexture::YuvTables t;
      for (S32 i = 0; i < 256; i++)
      {
         t.rV[i] = (409 * i - 52224) >> 8;
         t.gV[i] = (208 * i - 26496) >> 8;
         t.gU[i] = (100 * i - 12672) >> 8;
         t.bU[i] = (516 * i - 65920) >> 8;
         t.y[i] = (298 * i - 4768) >> 8;
      }
      // The sums convertRow looks up run from -277 (y[0] + bU[0] = -19 - 258) to 534 (y[255] +
      // bU[255] = 278 + 256), well inside the -384 to 639 held here. Changing a factor above means
      // checking this range again.
      for (S32 i = -384; i < 640; i++)
         t.clamp[i + 384] = U8(i < 1 ? 0 : (i > 255 ? 255 : i));
      return t;
   }

   // The tables' terms, (c x i - k) >> 8, as arithmetic the compiler turns
   // into 16-bit vector lanes: c = 256a + b and k = 256q - r with b and r
   // under 256, so the term is a x i - q + ((b x i + r) >> 8), whose
   // product and sum stay under 65536. Equal to the tables for every i.
   inline S16 lumaTerm(U16 i) { return S16(i - 19 + U16(U16(42 * i + 96) >> 8)); }
   // 52224 is exactly 204 x 256, so this term has no remainder to add; 153 x 255 = 39015 still
   // fits 16 bits.
   inline S16 redTerm(U16 v) { return S16(v - 204 + U16(U16(153 * v) >> 8)); }
   // The sum of gU and gV. Each product is shifted by itself, as in the tables, since shifting
   // their sum could give a result one higher. 154 is 50 + 104, the two whole offsets.
   inline S16 greenTerm(U16 u, U16 v) { return S16(U16(U16(100 * u + 128) >> 8) + U16(U16(208 * v + 128) >> 8) - 154); }
   inline S16 blueTerm(U16 u) { return S16(2 * u - 258 + U16(U16(4 * u + 128) >> 8)); }
   // Returns U32 so that the caller can shift a byte into the top of a word without touching a
   // sign bit.
   inline U32 clampByte(S16 x) { return U32(U8(x < 0 ? 0 : (x > 255 ? 255 : x))); }

   // Where the bytes R, G, B, A of a pixel fall in a 32-bit word.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
   const U32 RedShift = 24, GreenShift = 16, BlueShift = 8, AlphaShift = 0;
#else
   const U32 RedShift = 0, GreenShift = 8, BlueShift = 16, AlphaShift = 24;
#endif

   // Pixel pairs converted together; a fixed count lets the loop vectorise.
   const U32 BlockPairs = 16;

   // BlockPairs chroma samples and their 2 x BlockPairs luma samples into
   // RGBA pixels.
   void convertBlock(const U8 *__restrict y, const U8 *__restrict u, const U8 *__restrict v, U8 *__restrict out)
   {
      // Pixels are built as whole words in a local array, so the loop does plain 32-bit stores
      // whatever the alignment of out.
      U32 words[2 * BlockPairs];
      for (U32 pair = 0; pair < BlockPairs; pair++)
      {
         // The chroma terms are worked out once and serve both pixels of the pair. Green is
         // subtracted from the luma, red and blue are added.
         const S16 red = redTerm(v[pair]), green = greenTerm(u[pair], v[pair]), blue = blueTerm(u[pair]);
         const S16 left = lumaTerm(y[2 * pair]), right = lumaTerm(y[2 * pair + 1]);
         words[2 * pair] = clampByte(S16(left + red)) << RedShift | clampByte(S16(left - green)) << GreenShift |
                           clampByte(S16(left + blue)) << BlueShift | 255u << AlphaShift;
         words[2 * pair + 1] = clampByte(S16(right + red)) << RedShift |
                               clampByte(S16(right - green)) << GreenShift |
                               clampByte(S16(right + blue)) << BlueShift | 255u << AlphaShift;
      }
      // 32 words, 128 bytes: the same step by which convertRow advances out for each block.
      std::memcpy(out, words, sizeof(words));
   }
}

const TheoraTexture::YuvTables &TheoraTexture::yuvTables()
{
   // Built on the first call; the language makes this initialisation happen once even if two
   // threads arrive together.
   static const YuvTables tables = buildTables();
   return tables;
}

TheoraTexture::TheoraTexture()
   : mThread(nullptr),
     mTheoraSetup(nullptr),
     mTheoraDecoder(nullptr),
     mDspLive(false),
     mSoundtrack(nullptr),
     mStream(nullptr),
     mStreamFromResources(false),
     mIsReady(false),
     mSyncLive(false),
     mTheoraLive(false),
     mVorbisLive(false),
     mIsPlaying(false),
     mStopRequested(false),
     mHasAudio(false),
     mAudioTime(0),
     mStartTick(0),
     mFront(nullptr),
     mPending(nullptr),
     mBack(nullptr),
     mHasNewFrame(false),
     mFrameMutex(Mutex::create()),
     mFramesShown(0),
     mTestClock(nullptr),
     mWaitCount(0)
{
   // The info and comment records are not cleared here: openStream initialises them, and mSyncLive
   // keeps clearCodecs from touching them before that.
   std::memset(&mSync, 0, sizeof(mSync));
   std::memset(&mPage, 0, sizeof(mPage));
   std::memset(&mTheoraStream, 0, sizeof(mTheoraStream));
   std::memset(&mVorbisStream, 0, sizeof(mVorbisStream));
   std::memset(&mVorbisDsp, 0, sizeof(mVorbisDsp));
   std::memset(&mVorbisBlock, 0, sizeof(mVorbisBlock));
}

TheoraTexture::~TheoraTexture()
{
   // Must come before the mutex is destroyed: release ends the decode thread, which locks it, and
   // then locks it itself.
   release(false);
   Mutex::destroy(mFrameMutex);
}

bool TheoraTexture::setFile(const char *path, bool startPlaying, bool keepTexture)
{
   // The old file goes before the new one is looked up, so a missing file also ends the playback
   // that was running.
   release(keepTexture);
   Stream *stream = ResourceManager ? ResourceManager->openStream(path) : nullptr;
   if (!stream)
   {
      Con::printError("TheoraTexture::setFile - Theora file '%s' not found.", path);
      return false;
   }
   Con::printNormal("TheoraTexture - Loading file '%s'", path);
   return openStream(stream, true, startPlaying, keepTexture);
}

// Ownership passes with the call: when openStream fails, its release deletes the stream, so the
// caller must not delete it in either case.
bool TheoraTexture::setStream(Stream *stream, bool startPlaying, bool keepTexture)
{
   release(keepTexture);
   if (!stream)
      return false;
   return openStream(stream, false, startPlaying, keepTexture);
}

bool TheoraTexture::openStream(Stream *stream, bool fromResources, bool startPlaying, bool keepTexture)
{
   // Stored before anything can fail, because the failure paths below rely on release to close or
   // delete the stream.
   mStream = stream;
   mStreamFromResources = fromResources;
   mClock.reset();

   ogg_sync_init(&mSync);
   th_info_init(&mTheoraInfo);
   th_comment_init(&mTheoraComment);
   vorbis_info_init(&mVorbisInfo);
   vorbis_comment_init(&mVorbisComment);
   // From here clearCodecs has records to clear. The flag is set only after all five inits, as it
   // covers them together.
   mSyncLive = true;

   if (!parseHeaders())
   {
      Con::printError("TheoraTexture::setFile - Failed to parse Ogg headers");
      release(keepTexture);
      return false;
   }

   // Frames the engine cannot hold or convert are refused before decoding.
   const th_info &info = mTheoraInfo;
   // convertFrame and convertRow halve both the row and the column to find a chroma sample, which
   // suits no other layout.
   if (info.pixel_fmt != TH_PF_420)
   {
      Con::printError("TheoraTexture::setFile - Only 4:2:0 Theora video is supported.");
      release(keepTexture);
      return false;
   }
   if (!GBitmap::isSizeAllowed(info.frame_width, info.frame_height, 3) || info.pic_width == 0 ||
       info.pic_height == 0)
   {
      Con::printError("TheoraTexture::setFile - Frame size %ux%u is too large.", info.frame_width,
                      info.frame_height);
      release(keepTexture);
      return false;
   }

   // Needs all three Theora headers, which parseHeaders has read into the info and the setup. The
   // setup stays allocated until clearCodecs frees it.
   mTheoraDecoder = th_decode_alloc(&mTheoraInfo, mTheoraSetup);
   if (!mTheoraDecoder)
   {
      Con::printError("TheoraTexture::setFile - Failed to parse Ogg headers");
      release(keepTexture);
      return false;
   }
   Con::printNormal("   Ogg logical stream %x is Theora %dx%d %.02f fps video", U32(mTheoraStream.serialno),
                    S32(info.frame_width), S32(info.frame_height),
                    info.fps_denominator ? F64(info.fps_numerator) / F64(info.fps_denominator) : 0.0);
   Con::printNormal("      - Frame content is %dx%d with offset (%d,%d).", S32(info.pic_width),
                    S32(info.pic_height), S32(info.pic_x), S32(info.pic_y));

   if (mHasAudio)
   {
      Con::printNormal("   Ogg logical stream %x is Vorbis %d channel %d Hz audio.", U32(mVorbisStream.serialno),
                       mVorbisInfo.channels, S32(mVorbisInfo.rate));
      // Sound that cannot be opened does not fail the file. dropAudio clears mHasAudio, so
      // decodeLoop skips the sound and playbackTime uses the tick count.
      if (!openSoundtrack())
         dropAudio();
   }

   // The texture has the size of the visible picture, not of the coded frame, which may be larger.
   // On failure a kept texture is already gone, hence release(false).
   if (!makeTexture(info.pic_width, info.pic_height))
   {
      release(false);
      return false;
   }
   // Set before startThread, which refuses to run without it.
   mIsReady = true;

   if (startPlaying)
      startThread();
   return true;
}

// May return false with part of the work done; the caller then calls dropAudio, which undoes what
// exists.
bool TheoraTexture::openSoundtrack()
{
   mClock.reset();
   mSoundtrack = VideoSoundtrack::create();
   if (!mSoundtrack)
   {
      Con::printError("Could not alxCreateSource for oggMixedStream.\n");
      return false;
   }
   // More than two channels would play as stereo noise.
   if (mVorbisInfo.channels < 1 || mVorbisInfo.channels > 2 || mVorbisInfo.rate <= 0)
   {
      Con::printError("TheoraTexture::setFile - Only mono and stereo sound is supported.");
      return false;
   }
   if (vorbis_synthesis_init(&mVorbisDsp, &mVorbisInfo) != 0)
      return false;
   vorbis_block_init(&mVorbisDsp, &mVorbisBlock);
   // Tells dropAudio that both the synthesis state and the block need clearing, so it is set after
   // both inits.
   mDspLive = true;
   return mSoundtrack->open();
}

// Moves up to ReadSize bytes from the file into the sync state; false at the end of the file or
// when nothing could be read. A 10000-byte file gives 4096, 4096 and 1808 bytes, then false.
bool TheoraTexture::readChunk()
{
   const U32 position = mStream->getPosition();
   const U32 size = mStream->getSize();
   const U32 count = position < size ? std::min(ReadSize, size - position) : 0;
   if (count == 0)
      return false;
   char *buffer = ogg_sync_buffer(&mSync, long(count));
   if (!buffer)
      return false;
   mStream->readBytes(count, buffer);
   // The count comes from how far the stream moved, so after a short read no unread buffer bytes
   // are reported to libogg as data.
   const U32 read = mStream->getPosition() - position;
   ogg_sync_wrote(&mSync, long(read));
   return read > 0;
}

// Takes the next page, reading more file data until one is complete, and offers it to both
// streams. ogg_stream_pagein rejects a page with another serial number, so each stream keeps its
// own. A page fetched for video can therefore queue sound packets and the reverse, which lets
// readyAudio and readyVideo share this method.
bool TheoraTexture::readPage()
{
   while (ogg_sync_pageout(&mSync, &mPage) <= 0)
      if (!readChunk())
         return false;
   if (mTheoraLive)
      ogg_stream_pagein(&mTheoraStream, &mPage);
   if (mVorbisLive)
      ogg_stream_pagein(&mVorbisStream, &mPage);
   return true;
}

bool TheoraTexture::parseHeaders()
{
   // The stream may be handed over at any position; the headers are at its start.
   mStream->setPosition(0);
   const char *noTheora = "TheoraTexture::parseHeaders - No theora stream headers found.";
   if (!readChunk())
   {
      Con::printError("%s", noTheora);
      return false;
   }

   S32 theoraPackets = 0;
   S32 vorbisPackets = 0;
   ogg_packet packet;

   // Beginning-of-stream pages: each names one logical stream.
   bool pastStarts = false;
   while (!pastStarts)
   {
      if (ogg_sync_pageout(&mSync, &mPage) <= 0)
      {
         if (!readChunk())
            break;
         continue;
      }
      // The first page that does not begin a stream ends the search. It has already left the sync
      // state, so it must go to the streams now or its packets, often the next headers, would be
      // lost.
      if (!ogg_page_bos(&mPage))
      {
         if (mTheoraLive)
            ogg_stream_pagein(&mTheoraStream, &mPage);
         if (mVorbisLive)
            ogg_stream_pagein(&mVorbisStream, &mPage);
         pastStarts = true;
         break;
      }
      ogg_stream_state test;
      // A scratch stream with the page's serial number, used to get at the first packet before the
      // codec is known.
      ogg_stream_init(&test, ogg_page_serialno(&mPage));
      ogg_stream_pagein(&test, &mPage);
      if (ogg_stream_packetout(&test, &packet) != 1)
      {
         ogg_stream_clear(&test);
         continue;
      }
      // Each codec is asked in turn whether the packet is its header. The live flags make the
      // first stream of each kind win; further ones fall through and are cleared.
      if (!mTheoraLive && th_decode_headerin(&mTheoraInfo, &mTheoraComment, &mTheoraSetup, &packet) > 0)
      {
         // The copy takes over the buffers that test points to, so test must not be cleared on
         // this path or the next.
         std::memcpy(&mTheoraStream, &test, sizeof(test));
         mTheoraLive = true;
         theoraPackets = 1;
      }
      else if (!mVorbisLive && vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) >= 0)
      {
         std::memcpy(&mVorbisStream, &test, sizeof(test));
         mVorbisLive = true;
         mHasAudio = true;
         vorbisPackets = 1;
      }
      else
         ogg_stream_clear(&test);
   }
   if (!mTheoraLive)
   {
      Con::printError("%s", noTheora);
      return false;
   }

   // The remaining header packets, reading pages as needed.
   while (theoraPackets < 3 || (mVorbisLive && vorbisPackets < 3))
   {
      S32 result;
      // Zero from packetout means that another page is needed and leaves the loop; a negative
      // result is a gap in the data, which is fatal among headers.
      while (theoraPackets < 3 && (result = ogg_stream_packetout(&mTheoraStream, &packet)) != 0)
      {
         if (result < 0)
         {
            Con::printError("TheoraPlayer::parseHeaders - Error parsing Theora stream headers; corrupt stream? "
                            "(nothing read?)");
            return false;
         }
         // Zero is refused too: it means a video packet came before the three headers were
         // complete.
         if (th_decode_headerin(&mTheoraInfo, &mTheoraComment, &mTheoraSetup, &packet) <= 0)
         {
            Con::printError("TheoraPlayer::parseHeaders - Error parsing Theora stream headers; corrupt stream?  "
                            "(failed to decode)");
            return false;
         }
         theoraPackets++;
      }
      while (mVorbisLive && vorbisPackets < 3 && (result = ogg_stream_packetout(&mVorbisStream, &packet)) != 0)
      {
         if (result < 0)
         {
            Con::printError("Error parsing vorbis stream headers; corrupt stream? (nothing read?)");
            return false;
         }
         if (vorbis_synthesis_headerin(&mVorbisInfo, &mVorbisComment, &packet) < 0)
         {
            Con::printError("Error parsing Vorbis stream headers; corrupt stream? (bad synthesis_headerin)");
            return false;
         }
         vorbisPackets++;
      }
      // Leaves before another page is fetched. Otherwise a file that ends right after its headers
      // would be reported as cut short.
      if (theoraPackets >= 3 && (!mVorbisLive || vorbisPackets >= 3))
         break;
      if (ogg_sync_pageout(&mSync, &mPage) > 0)
      {
         ogg_stream_pagein(&mTheoraStream, &mPage);
         if (mVorbisLive)
            ogg_stream_pagein(&mVorbisStream, &mPage);
      }
      else if (!readChunk())
      {
         Con::printError("TheoraTexture::parseHeaders - End of file while searching for codec headers.");
         return false;
      }
   }
   return true;
}

// Prepares three bitmaps: one shown, one finished and waiting, one being written. mIsReady can
// still be true here only when release was told to keep the texture, and then all three bitmaps
// are reused.
bool TheoraTexture::makeTexture(U32 width, U32 height)
{
   // A kept texture serves the new file only when the picture fits it exactly.
   if (mIsReady && mFront && mFront->getWidth() == width && mFront->getHeight() == height && !mTexture.isNull())
      return true;
   // Stays false if anything below fails, so that a half-built texture is not taken for a kept one
   // next time.
   mIsReady = false;
   // The texture entry points at mFront, so it is let go before the bitmaps are deleted.
   mTexture.release();
   mTexture = TextureRef();
   delete mFront;
   delete mPending;
   delete mBack;
   mFront = mPending = mBack = nullptr;

   if (!TextureManager::isActive())
   {
      Con::printError("TheoraTexture::setFile - No texture manager for the video texture.");
      return false;
   }
   // Fills the tables now, on the calling thread, so that the first frame does not pay for it.
   yuvTables();
   // RGBA, opaque: GL takes the frames as they are, with nothing to repack.
   mFront = new GBitmap(width, height, false, GBitmap::RGBA);
   mPending = new GBitmap(width, height, false, GBitmap::RGBA);
   mBack = new GBitmap(width, height, false, GBitmap::RGBA);
   // The texture shows opaque black until refreshTexture brings the first frame.
   U8 *black = mFront->getBits();
   for (U32 i = 0; i < width * height; i++, black += 4)
   {
      black[0] = black[1] = black[2] = 0;
      black[3] = 255;
   }
   CachedTexture *entry = TextureManager::registerTexture(nullptr, mFront, TextureKind::CallerOwned, true);
   if (!entry)
   {
      delete mFront;
      delete mPending;
      delete mBack;
      mFront = mPending = mBack = nullptr;
      return false;
   }
   mTexture = TextureRef(entry);
   return true;
}

bool TheoraTexture::startThread()
{
   // A thread that reached the end of the file has cleared mIsPlaying but left its object behind,
   // which would block a new start below.
   if (mThread && !mIsPlaying.load())
   {
      // The last run ended by itself: its thread object goes now.
      delete mThread;
      mThread = nullptr;
   }
   // The decoder is checked as well as mIsReady, since a kept texture leaves mIsReady true even
   // when the next file failed to open.
   if (mIsReady && !mThread && mTheoraDecoder)
   {
      // All of this is set before the thread exists. Setting mIsPlaying afterwards could overwrite
      // the false that a very short run stores at its end.
      mStopRequested = false;
      mIsPlaying = true;
      mAudioTime = 0;
      mStartTick = Platform::getRealMilliseconds();
      mThread = new Thread(&TheoraTexture::threadEntry, this, true);
   }
   return mThread != nullptr;
}

void TheoraTexture::threadEntry(void *self)
{
   static_cast<TheoraTexture *>(self)->decodeLoop();
}

void TheoraTexture::stop()
{
   // The request must come before the delete, which waits for a loop that ends early only when it
   // sees this flag. With no thread running the whole method is harmless.
   mStopRequested = true;
   delete mThread;       // waits for the thread to end
   mThread = nullptr;
   mIsPlaying = false;
}

void TheoraTexture::waitOnce()
{
   mWaitCount++;
   Platform::sleep(WaitMilliseconds);
}

// Picks the first clock that applies: the test clock, then the sound, then ticks since
// startThread. Besides the main thread, the decode thread calls it for pacing, which is why
// mAudioTime is updated under the lock.
F64 TheoraTexture::playbackTime()
{
   if (mTestClock)
      return mTestClock->load();
   if (mHasAudio && mSoundtrack)
   {
      // The clock stands at the end of the buffer playing now.
      MutexHandle lock(mFrameMutex);
      // Buffer 0 means none is playing; the time then stands still.
      if (const U32 buffer = mSoundtrack->getCurrentBuffer())
         mAudioTime += mClock.advancetime(buffer);
      return mAudioTime;
   }
   return F64(Platform::getRealMilliseconds() - mStartTick) * 0.001;
}

// Each turn tops up the sound, decodes up to the next frame worth showing, waits until it is due,
// then converts and publishes it. Sound and video end separately, and the loop runs until both
// have ended or a stop is requested.
void TheoraTexture::decodeLoop()
{
   F64 lastShown = 0;
   F64 frameTime = 0;
   bool audioGoing = mHasAudio, videoGoing = true, soundStarted = false;
   while (!mStopRequested.load())
   {
      if (audioGoing)
         audioGoing = readyAudio();
      if (videoGoing)
         videoGoing = readyVideo(lastShown, frameTime);
      if (!videoGoing && !audioGoing)
         break;
      // Play starts only after readyAudio has had its first chance to fill the buffers.
      if (mHasAudio && !soundStarted)
      {
         mSoundtrack->play();
         soundStarted = true;
      }
      if (!videoGoing)
      {
         waitOnce();   // only sound is left to queue
         continue;
      }
      // The clock is read again after each short sleep, so a stop request or a jump of the clock
      // is noticed within one wait.
      for (U32 i = 0; i < MaxWaits && !mStopRequested.load() && frameTime >= playbackTime(); i++)
         waitOnce();
      // The wait may have ended because of a stop; the frame is then dropped, not published.
      if (mStopRequested.load())
         break;
      convertFrame();
      publishFrame();
      lastShown = playbackTime();
   }
   if (mSoundtrack)
      mSoundtrack->stop();
   // Comes last: once this is false, startThread may delete the thread object and start another
   // run.
   mIsPlaying = false;
}

// Fills every free soundtrack buffer. True means that the buffers are full and more sound may
// follow; false means that the file ended or a stop was requested.
bool TheoraTexture::readyAudio()
{
   PROFILE_SCOPE(TheoraTexture_readyAudio);
   S16 samples[SoundtrackSamples];
   const S32 channels = mVorbisInfo.channels;
   // Counted in frames, one sample per channel: 4096 for stereo, 8192 for mono. openSoundtrack has
   // limited channels to 1 or 2, so the division is sound.
   const S32 room = S32(SoundtrackSamples) / channels;
   while (!mStopRequested.load())
   {
      const U32 buffer = mSoundtrack->getFreeBuffer();
      if (!buffer)
         return true;
      // Decoded blocks until the buffer is full or the file ends.
      S32 count = 0;
      bool ended = false;
      while (count < room && !ended)
      {
         float **pcm = nullptr;
         // Reports the decoded frames that are waiting without using them up;
         // vorbis_synthesis_read below does that.
         const S32 frames = vorbis_synthesis_pcmout(&mVorbisDsp, &pcm);
         if (frames <= 0)
         {
            ogg_packet packet;
            const S32 result = ogg_stream_packetout(&mVorbisStream, &packet);
            // A packet that fails to decode, or a gap (negative result), is passed over and the
            // loop asks for the next one.
            if (result > 0 && vorbis_synthesis(&mVorbisBlock, &packet) == 0)
               vorbis_synthesis_blockin(&mVorbisDsp, &mVorbisBlock);
            else if (result == 0)
               ended = !readPage();
            continue;
         }
         // What does not fit stays in the decoder for the next buffer: with room for 4096, 3584
         // filled and 1024 waiting, 512 are taken and 512 left.
         const S32 take = std::min(frames, room - count);
         for (S32 frame = 0; frame < take; frame++)
            for (S32 c = 0; c < channels; c++)
            {
               const S32 value = S32(pcm[c][frame] * 32767.0f);
               // Decoded sound can go beyond full scale, so it is clamped: 1.2 becomes 39320 and
               // is stored as 32767 instead of wrapping to a negative value. Channels are
               // interleaved.
               samples[(count + frame) * channels + c] = S16(std::max(-32768, std::min(32767, value)));
            }
         vorbis_synthesis_read(&mVorbisDsp, take);
         count += take;
      }
      if (count > 0)
      {
         // The length in seconds is posted before the samples are queued, so the clock knows the
         // buffer before it can play. 4096 frames at 44100 Hz last about 0.093 s.
         mClock.postBuffer(buffer, F64(count) / F64(mVorbisInfo.rate));
         mSoundtrack->queueSamples(buffer, samples, U32(count), U32(channels), U32(mVorbisInfo.rate));
      }
      // Checked after queueing, so that a partly filled last buffer is still heard.
      if (ended)
         return false;
   }
   return false;
}

// Decodes until a frame is worth showing and leaves it in the decoder for convertFrame. False
// means the end of the file or a stop request.
bool TheoraTexture::readyVideo(F64 lastShown, F64 &frameTime)
{
   PROFILE_SCOPE(TheoraTexture_readyVideo);
   ogg_packet packet;
   while (!mStopRequested.load())
   {
      const S32 result = ogg_stream_packetout(&mTheoraStream, &packet);
      if (result == 0)
      {
         if (!readPage())
            return false;
         continue;
      }
      if (result < 0)
         continue;   // a hole in the stream
      ogg_int64_t granule = -1;
      // Late frames are decoded too, because later Theora frames build on earlier ones; what is
      // saved for them is the conversion and the upload.
      if (th_decode_packetin(mTheoraDecoder, &packet, &granule) < 0)
         continue;   // a corrupt frame is skipped
      frameTime = th_granule_time(mTheoraDecoder, granule);
      const F64 now = playbackTime();
      // A late frame is dropped unless nothing has been shown for a second, so a slow machine
      // still sees some movement. At 2.05 s a frame for 2.0 s is dropped if the last one was shown
      // at 1.9 s, but shown if that was at 1.0 s.
      if (frameTime - now >= 0 || now - lastShown >= 1.0)
         return true;
   }
   return false;
}

void TheoraTexture::convertRow(const U8 *yLine, const U8 *uLine, const U8 *vLine, U32 first, U32 count,
                              U32 chromaLast, U8 *out)
{
   const YuvTables &t = yuvTables();
   // Shifted by 384 so that negative sums index the table directly.
   const U8 *clamp = t.clamp + 384;
   // One chroma sample serves two neighbouring pixels. Whole pairs whose
   // sample lies inside the chroma row go in blocks, then one pair at a
   // time with the terms looked up once per pair; the rest (an odd first
   // or last pixel, or planes narrower than they should be) take the
   // clamped path.
   U32 column = first;
   const U32 end = first + count;
   auto clampedPixel = [&]() {
      const U32 chroma = std::min(column >> 1, chromaLast);
      const U8 u = uLine[chroma], v = vLine[chroma];
      const S32 luma = t.y[yLine[column]];
      out[0] = clamp[luma + t.rV[v]];
      out[1] = clamp[luma - (t.gU[u] + t.gV[v])];
      out[2] = clamp[luma + t.bU[u]];
      out[3] = 255;
      out += 4;
      column++;
   };
   // An odd first column is the second half of a chroma pair; after this pixel the column is even
   // and whole pairs can follow.
   if ((column & 1) != 0 && column < end)
      clampedPixel();
   const U32 chromaStart = column >> 1;
   // Pairs are limited both by the pixels left and by the chroma samples left. With first 3, count
   // 70 and enough chroma: pixel 3 alone, then 34 pairs from column 4 (two blocks of 16 and two
   // single pairs), then pixel 72 alone.
   const U32 pairs = chromaStart <= chromaLast ? std::min((end - column) / 2, chromaLast + 1 - chromaStart) : 0;
   const U8 *y = yLine + column, *u = uLine + chromaStart, *v = vLine + chromaStart;
   U32 pair = 0;
   for (; pair + BlockPairs <= pairs; pair += BlockPairs, out += 8 * BlockPairs)
      convertBlock(y + 2 * pair, u + pair, v + pair, out);
   for (; pair < pairs; pair++)
   {
      const S32 red = t.rV[v[pair]], green = t.gU[u[pair]] + t.gV[v[pair]], blue = t.bU[u[pair]];
      const S32 left = t.y[y[2 * pair]], right = t.y[y[2 * pair + 1]];
      out[0] = clamp[left + red];
      out[1] = clamp[left - green];
      out[2] = clamp[left + blue];
      out[3] = 255;
      out[4] = clamp[right + red];
      out[5] = clamp[right - green];
      out[6] = clamp[right + blue];
      out[7] = 255;
      out += 8;
   }
   // The loops above moved out but not column, which has to catch up before the remaining pixels
   // are done.
   column += 2 * pairs;
   while (column < end)
      clampedPixel();
}

void TheoraTexture::convertFrame()
{
   th_ycbcr_buffer planes;
   // The planes point into the decoder's own memory and hold until the next packet is decoded, so
   // the conversion runs on the thread that decodes.
   if (th_decode_ycbcr_out(mTheoraDecoder, planes) != 0 || !mBack)
      return;

   // Only the picture area is converted; libtheora keeps it inside the
   // coded frame, and the bounds below keep every read inside the planes.
   const U32 picX = mTheoraInfo.pic_x, picY = mTheoraInfo.pic_y;
   // If the picture offset lies beyond the plane, the difference is negative; max turns it into 0
   // before the unsigned cast, and nothing is converted.
   const U32 width = std::min(mBack->getWidth(), U32(std::max(0, planes[0].width - S32(picX))));
   const U32 height = std::min(mBack->getHeight(), U32(std::max(0, planes[0].height - S32(picY))));
   for (U32 row = 0; row < height; row++)
   {
      const U32 lumaRow = picY + row;
      // Two luma rows share one chroma row: rows 4 and 5 both use row 2. The minimum holds the
      // last row when the chroma plane is short.
      const U32 chromaRow = std::min(lumaRow >> 1, U32(planes[1].height - 1));
      // The row offset is a signed 64-bit product, so planes stored bottom-up with a negative
      // stride work as well.
      convertRow(planes[0].data + S64(lumaRow) * planes[0].stride, planes[1].data + S64(chromaRow) * planes[1].stride,
                 planes[2].data + S64(chromaRow) * planes[2].stride, picX, width, U32(planes[1].width - 1),
                 mBack->getPixelAddress(0, row));
   }
}

void TheoraTexture::publishFrame()
{
   {
      MutexHandle lock(mFrameMutex);
      // If the main thread has not fetched the previous frame, that one comes back as mBack and is
      // overwritten: the newest frame wins and the decode thread does not wait for the upload.
      std::swap(mBack, mPending);
      mHasNewFrame = true;
   }
   mFramesShown++;
}

void TheoraTexture::refreshTexture()
{
   bool fresh = false;
   {
      MutexHandle lock(mFrameMutex);
      if (mHasNewFrame)
      {
         // Only pointers change hands under the lock; the slower upload happens after it is
         // released.
         std::swap(mFront, mPending);
         mHasNewFrame = false;
         fresh = true;
      }
   }
   CachedTexture *entry = mTexture.getEntry();
   if (!fresh || !entry)
      return;
   // The entry must follow the swap: the bitmap it pointed to is now mPending and will soon be
   // written by the decode thread.
   entry->bitmap = mFront;
   TextureManager::refresh(entry);
}

U32 TheoraTexture::decodeFrames(U32 count)
{
   // Also refuses while the object of a finished thread remains; stop removes it.
   if (!mIsReady || mThread || !mTheoraDecoder)
      return 0;
   // release ends through stop, which leaves the flag set, and readyVideo would return false at
   // once.
   mStopRequested = false;
   U32 shown = 0;
   F64 frameTime = 0;
   // Every frame is due: the clock stands before the first one.
   std::atomic<F64> *saved = mTestClock;
   // With the clock at -1e9 no frame counts as late, so readyVideo returns each one it decodes.
   // The variable is local, so the former clock pointer must be put back before returning.
   std::atomic<F64> never(-1e9);
   mTestClock = &never;
   while (shown < count && readyVideo(-1e9, frameTime))
   {
      convertFrame();
      publishFrame();
      shown++;
   }
   mTestClock = saved;
   return shown;
}

// Used both when sound cannot be opened and on every release, so each step copes with parts that
// were not set up. The block is cleared before the synthesis state it was made from, and both
// before clearCodecs clears the Vorbis info they refer to.
void TheoraTexture::dropAudio()
{
   delete mSoundtrack;   // stops the sound
   mSoundtrack = nullptr;
   mClock.reset();
   if (mDspLive)
   {
      vorbis_block_clear(&mVorbisBlock);
      vorbis_dsp_clear(&mVorbisDsp);
   }
   mDspLive = false;
   if (mVorbisLive)
      ogg_stream_clear(&mVorbisStream);
   // From now on readPage no longer feeds the Vorbis stream, whose buffers are gone.
   mVorbisLive = false;
   mHasAudio = false;
}

// Each part is freed only if its flag or pointer says it exists, and that is reset at once, so a
// second call does nothing.
void TheoraTexture::clearCodecs()
{
   dropAudio();
   if (mTheoraLive)
      ogg_stream_clear(&mTheoraStream);
   mTheoraLive = false;
   if (mTheoraDecoder)
      th_decode_free(mTheoraDecoder);
   mTheoraDecoder = nullptr;
   if (mTheoraSetup)
      th_setup_free(mTheoraSetup);
   mTheoraSetup = nullptr;
   if (mSyncLive)
   {
      vorbis_comment_clear(&mVorbisComment);
      vorbis_info_clear(&mVorbisInfo);
      th_comment_clear(&mTheoraComment);
      th_info_clear(&mTheoraInfo);
      ogg_sync_clear(&mSync);
   }
   mSyncLive = false;
}

void TheoraTexture::release(bool keepTexture)
{
   // Has to be first: the decode thread uses the codecs, the stream and the bitmaps freed below.
   stop();
   mClock.reset();
   clearCodecs();
   if (mStream)
   {
      // A stream from the resource manager goes back to it; one given to setStream is deleted
      // here.
      if (mStreamFromResources && ResourceManager)
         ResourceManager->closeStream(mStream);
      else
         delete mStream;
   }
   mStream = nullptr;
   {
      MutexHandle lock(mFrameMutex);
      // A frame of the old file still waiting must not be uploaded after the file has been let go.
      mHasNewFrame = false;
   }
   if (!keepTexture)
   {
      mIsReady = false;
      mTexture.release();
      mTexture = TextureRef();
      delete mFront;
      delete mPending;
      delete mBack;
      mFront = mPending = mBack = nullptr;
   }
}
