// The Direct3D-wrapper display device: the engine's OpenGL drawing run on
// Direct3D through a wrapper pair of libraries that export the GL 1.1 and GLU
// entries. A twin of the OpenGL device that runs no card profiles: a fixed
// set of preferences is applied when a new card is seen, and the features
// the wrapper lacks are switched off.
//
// The probe loads the wrapper ("libopengl2d3d.so", "libglu2d3d.so") through
// the GL binding. Linux has no Direct3D, so no such libraries exist, the
// probe finds nothing and the device is never offered here. Its mode list,
// depth rules and preferences are the device's own and work from a
// description of what the wrapper would offer (createForWrapper).
#pragma once
#include "platform/platformVideo.h"

class D3DDevice : public DisplayDevice
{
public:
   /// What a working wrapper offers: the display's modes and whether the
   /// engine runs in 16-bit colour.
   struct WrapperDescription
   {
      Vector<Resolution> displayModes;
      bool use16BitColor;
      U32 desktopDepth;
   };

   /// The probe: null unless the wrapper libraries load and describe a
   /// pixel format.
   static D3DDevice *create();
   static D3DDevice *createForWrapper(const WrapperDescription &wrapper);

   explicit D3DDevice(const WrapperDescription &wrapper);

   void initDevice() override;
   bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) override;
   void shutdown() override;
   bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool force, bool repaint) override;
   void swapBuffers() override;
   bool getGammaCorrection(F32 &gamma) override;
   bool setGammaCorrection(F32 gamma) override;
   /// Always false.
   bool setVerticalSync(bool on) override;

   /// The fixed preferences for a new card.
   static void applyProfile(const char *vendor, const char *renderer);
   /// The depth a mode runs at: 16 full screen on a full-screen-only device;
   /// in a window 16 in 16-bit colour, else the desktop's.
   U32 chooseDepth(U32 bpp, bool fullScreen) const;
   /// The preferences forced after activation, whatever the wrapper says.
   static void disableMissingFeatures();

   static const char *const GLLibrary;
   static const char *const GLULibrary;

private:
   WrapperDescription mWrapper;
};
