// TheoraTexture: an Ogg Theora video played into a texture.
//
// setFile parses the file's headers, makes an RGBA texture of the picture's
// size and (optionally) starts the decode thread. The thread decodes frames
// paced by the playback clock and converts each due frame into a back
// bitmap; refreshTexture, on the main thread, uploads only frames that are
// new since its last call. A Vorbis stream (one or two channels), when the
// file has one, is decoded by the same thread into the buffers of a
// VideoSoundtrack, and the clock then follows the buffer playing; without
// a soundtrack the sound is dropped and the platform tick count paces the
// video.
//
// Invariants a caller must know:
// - setFile, stop, release, refreshTexture and playbackTime belong to the
//   main thread. Only the main thread asks the decode thread to stop; stop
//   returns at once from the thread's waits and after the thread has ended.
// - The texture and its last frame outlive playback (until release without
//   keepTexture). A new file larger than a kept texture gets a new texture.
// - Frames must be 4:2:0 and no larger than a bitmap may be; other files
//   are refused before anything is decoded.
#pragma once
#include "core/stringTable.h"
#include "dgl/magicalTrevor.h"
#include "dgl/textureManager.h"
#include "platform/types.h"

#include <atomic>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

class GBitmap;
class Stream;
class Thread;
class VideoSoundtrack;

class TheoraTexture
{
public:
   TheoraTexture();
   ~TheoraTexture();

   // Loads a file found through the resource manager; true when it is ready.
   bool setFile(const char *path, bool startPlaying, bool keepTexture);
   // As setFile over a stream that the texture owns and deletes (no resource
   // manager needed); for memory-held files.
   bool setStream(Stream *stream, bool startPlaying, bool keepTexture);

   // Starts the decode thread when ready and not playing; whether a thread
   // is running now.
   bool startThread();
   void stop();
   void release(bool keepTexture);

   // Main thread: uploads the newest decoded frame, if any is new.
   void refreshTexture();
   // Seconds of playback.
   F64 playbackTime();

   bool isReady() const { return mIsReady; }
   bool isPlaying() const { return mIsPlaying.load(); }
   bool hasAudio() const { return mHasAudio; }
   const TextureRef &getTexture() const { return mTexture; }
   // The shown frame (the texture's bitmap), or null.
   const GBitmap *getBitmap() const { return mFront; }
   U32 getFramesShown() const { return mFramesShown.load(); }

   // Decodes and converts frames on the calling thread, without pacing,
   // until count frames are shown or the file ends; the number shown. For
   // tools and tests; not while the thread plays.
   U32 decodeFrames(U32 count);

   // The colour tables (filled on first use).
   struct YuvTables
   {
      S32 rV[256], gV[256], gU[256], bU[256], y[256];
      U8 clamp[1024];   // index + 384 for values -384 to 639
   };
   static const YuvTables &yuvTables();
   // Pixels first to first + count - 1 of a picture row into opaque RGBA
   // (out holds 4 x count bytes): luma from yLine at the column, Cb and Cr
   // at half the column, at most chromaLast.
   static void convertRow(const U8 *yLine, const U8 *uLine, const U8 *vLine, U32 first, U32 count, U32 chromaLast,
                          U8 *out);

   // Test clock: when set, playbackTime answers this many seconds (no sound)
   // and the thread's 2 ms waits are counted.
   void setTestClock(std::atomic<F64> *seconds) { mTestClock = seconds; }
   U32 getWaitCount() const { return mWaitCount.load(); }

private:
   static void threadEntry(void *self);
   void decodeLoop();
   bool parseHeaders();
   bool readChunk();
   bool readPage();
   bool readyVideo(F64 lastShown, F64 &frameTime);
   bool readyAudio();
   bool openSoundtrack();
   void convertFrame();
   void publishFrame();
   bool makeTexture(U32 width, U32 height);
   bool openStream(Stream *stream, bool fromResources, bool startPlaying, bool keepTexture);
   void dropAudio();
   void clearCodecs();
   void waitOnce();

   Thread *mThread;
   ogg_sync_state mSync;
   ogg_page mPage;
   ogg_stream_state mTheoraStream;
   ogg_stream_state mVorbisStream;
   th_info mTheoraInfo;
   th_comment mTheoraComment;
   th_setup_info *mTheoraSetup;
   th_dec_ctx *mTheoraDecoder;
   vorbis_info mVorbisInfo;
   vorbis_comment mVorbisComment;
   vorbis_dsp_state mVorbisDsp;
   vorbis_block mVorbisBlock;
   bool mDspLive;              // the synthesis state and block
   VideoSoundtrack *mSoundtrack;   // while the sound plays
   Stream *mStream;
   bool mStreamFromResources;
   bool mIsReady;
   bool mSyncLive;             // the sync state and the info records
   bool mTheoraLive;           // the Theora stream
   bool mVorbisLive;           // the Vorbis stream
   std::atomic<bool> mIsPlaying;   // the thread runs (cleared by it at its end)
   std::atomic<bool> mStopRequested; // written by the main thread only
   bool mHasAudio;
   F64 mAudioTime;             // under mFrameMutex
   U32 mStartTick;
   MagicalTrevor mClock;

   TextureRef mTexture;
   GBitmap *mFront;            // the texture's bitmap: main thread
   GBitmap *mPending;          // a finished frame: under mFrameMutex
   GBitmap *mBack;             // being converted: decode thread
   bool mHasNewFrame;          // under mFrameMutex
   void *mFrameMutex;
   std::atomic<U32> mFramesShown;

   std::atomic<F64> *mTestClock;
   std::atomic<U32> mWaitCount;

   TheoraTexture(const TheoraTexture &) = delete;
   TheoraTexture &operator=(const TheoraTexture &) = delete;
};
