// volumeLight: a visible shaft of light. A textured rectangle (the foot) in
// the object's local x-y plane and two families of translucent fins that fan
// out from it toward positive local z, along rays from a virtual point light
// lpDistance behind the foot, shaded from FootColour at the foot to
// TailColour at the fins' far ends. It is a light object too: it registers
// its light and can carry a flare; its own fields only shape the shaft.
//
// Invariants a caller must know:
// - Without a loaded texture no render image is filed and nothing of the
//   shaft is drawn.
// - A subdivision count below 1 draws no fins that way; one above 256 (raw
//   32 bits from a server) is drawn as 256.
//
// Object update (after qnLightObject's, every update, no flag of its own):
//   transform BitStream::writeTransform
//   text      Texture (at most 255 characters)
//   F32 x 4   lpDistance, ShootDistance, Xextent, Yextent
//   S32 x 2   SubdivideU, SubdivideV
//   4 x U8 x 2  FootColour, TailColour
// A transform or float that is not finite is an invalid packet
// ("Invalid packet volumeLight::unpackUpdate()").
#pragma once
#include "core/tVector.h"
#include "lightingSystem/qnLightObject.h"

class volumeLight : public qnLightObject
{
   DeclareConsoleClass(volumeLight, qnLightObject);

public:
   static const S32 MaxSubdivisions = 256;

   /// One vertex of the shaft as it is drawn: quads, four vertices each.
   struct ShaftVertex
   {
      Point3F position;
      Point2F texCoord;
      ColorF colour;
   };

   volumeLight();
   ~volumeLight() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   void updateBox() override;

   /// The fins' quads in drawing order: across x (SubdivideU down to 0),
   /// then across y (0 to SubdivideV); two quads per fin. The foot is not
   /// among them.
   void buildFins(Vector<ShaftVertex> &out) const;
   /// The subdivision counts as drawn: 0 (no fins) below 1, at most 256.
   static S32 drawnSubdivisions(S32 count);

   void setTexture(const char *name);
   void setLpDistance(F32 value);
   void setShootDistance(F32 value);
   void setXExtent(F32 value);
   void setYExtent(F32 value);
   void setSubdivideU(S32 value);
   void setSubdivideV(S32 value);
   void setFootColour(const ColorF &colour);
   void setTailColour(const ColorF &colour);

   const char *getTextureName() const { return mTextureName; }
   const TextureRef &getTexture() const { return mTexture; }
   F32 getLpDistance() const { return mLpDistance; }
   F32 getShootDistance() const { return mShootDistance; }
   F32 getXExtent() const { return mXExtent; }
   F32 getYExtent() const { return mYExtent; }
   S32 getSubdivideU() const { return mSubdivideU; }
   S32 getSubdivideV() const { return mSubdivideV; }
   const ColorF &getFootColour() const { return mFootColour; }
   const ColorF &getTailColour() const { return mTailColour; }

private:
   /// The texture of the named file on a client (the server loads none).
   void loadTexture();
   /// After a change of place or size: box, world box and render transform.
   void placeShaft();
   /// The far end of the ray from the virtual light through a foot point.
   Point3F tip(const Point3F &foot) const;
   void markShaft();

   InternedString mTextureName;
   TextureRef mTexture;
   F32 mLpDistance;
   F32 mShootDistance;
   F32 mXExtent;
   F32 mYExtent;
   S32 mSubdivideU;
   S32 mSubdivideV;
   ColorF mFootColour;
   ColorF mTailColour;
   bool mShaftAdded;
};
