// The Voodoo 2 display device: a 3dfx add-on board driven through 3dfx's own
// OpenGL driver, full screen only at 16-bit colour, with modes that depend
// on the board's frame-buffer memory and on whether two boards are linked
// (SLI).
//
// The probe looks for the Glide libraries ("libglide2x.so", "libglide3x.so")
// and the driver ("lib3dfxvgl.so"). No Linux machine has them, so the probe
// finds no board and the device is never offered here; the board's mode
// list, the mode choice and the gamma answers are the device's own and work
// from a board description (createForBoard), as a probe that found one
// would give it.
//
// Board flags (cleared by each probe): bit 0, the 800 x 600 mode exists
// (4 MB of frame-buffer memory or more); bit 1, SLI detected, 960 x 720 and
// 1024 x 768 exist (an SLI pair of 4 MB boards).
#pragma once
#include "platform/platformVideo.h"

class Voodoo2Device : public DisplayDevice
{
public:
   /// What the Glide queries tell of the board.
   struct BoardDescription
   {
      U32 boardCount;        ///< from the board query
      U32 frameBufferMB;     ///< the first board's frame-buffer memory
      bool sliDetected;
      const char *hardwareName;   ///< Glide 3's hardware name
   };

   enum BoardFlags : U8
   {
      Has800x600 = 1,
      HasSLI = 2,
   };

   /// The probe: the Glide libraries, then createForBoard.
   static Voodoo2Device *create();
   /// A device for a probed board, or null when there is none or it is not
   /// a "Voodoo2".
   static Voodoo2Device *createForBoard(const BoardDescription *board);
   static U8 getBoardFlags();

   Voodoo2Device();

   void initDevice() override;
   bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) override;
   void shutdown() override;
   bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint) override;
   void swapBuffers() override;
   /// Always 0.8.
   bool getGammaCorrection(F32 &gamma) override;
   /// Through the driver's gamma ramp; false without the driver.
   bool setGammaCorrection(F32 gamma) override;
   bool setVerticalSync(bool on) override;

   /// The listed mode equal to the request, else the nearest by
   /// |height - h| + |width - w| (depth plays no part), the first on a tie.
   Resolution chooseMode(U32 width, U32 height, U32 bpp) const;

   static const char *const GlideLibrary2;
   static const char *const GlideLibrary3;
   static const char *const DriverLibrary;
   static const char *const DriverGLULibrary;

protected:
   /// Changes the display to the mode's size; false when it is refused.
   /// Without a board the display never changes.
   virtual bool changeDisplay(U32 width, U32 height);
};
