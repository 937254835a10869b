// ShapeRenderState: the one record of render state that shape drawing
// shares. The shape instance fills its instance fields (texture-unit modes,
// fog, alpha, override texture) before it draws a detail level; meshes read
// them and keep the per-material state (current material, alpha terms)
// between TSMesh::beginMaterials and TSMesh::endMaterials.
//
// Invariants a caller must know:
// - The instance fields are valid between TSShapeInstance::setStatics and
//   TSShapeInstance::clearStatics of one draw; one instance draws at a time.
// - Main thread only.
//
// Modes (each field takes only its own numbers):
//   envMapMode     0 none, 1 own unit, 2 with reflectance over three units,
//                  3 second pass
//   detailMapMode  4 none, 5 own unit, 6 unit before the base (toward grey),
//                  7 second pass
//   fogMode        8 none, 9 fog colour in its own unit, 10 fog texture with
//                  generated coordinates, 11 and 12 second pass
//   secondMapMode  13 or 15 none in this pass (15: a second pass), 14 own unit
#pragma once
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"

struct ShapeRenderState
{
   enum EnvMapMode
   {
      NoEnvMap = 0,
      EnvMapOneUnit = 1,
      EnvMapThreeUnits = 2,
      EnvMapPass = 3,
   };
   enum DetailMapMode
   {
      NoDetailMap = 4,
      DetailMapOwnUnit = 5,
      DetailMapBeforeBase = 6,
      DetailMapPass = 7,
   };
   enum FogMode
   {
      NoFog = 8,
      FogColorUnit = 9,
      FogTextureUnit = 10,
      FogPass = 11,
      FogPassTexture = 12,
   };
   enum SecondMapMode
   {
      NoSecondMap = 13,
      SecondMapOwnUnit = 14,
      SecondMapPass = 15,
   };
   // The material index word that means no material.
   static const U32 NoMaterialIndex = 0x10000000;

   // Texturing decision of the instance (TSShapeInstance::setupTexturing).
   S32 envMapMode = NoEnvMap;
   S32 detailMapMode = NoDetailMap;
   S32 fogMode = NoFog;
   S32 secondMapMode = NoSecondMap;
   S32 baseUnit = 0;
   S32 envMapUnit = 1;
   S32 detailMapUnit = 1;
   S32 fogUnit = 1;
   S32 secondMapUnit = 1;
   F32 envMapAlpha = 1.0f;
   U32 envMapTexture = 0;
   F32 detailMapAlpha = 1.0f;
   F32 textureScale = 1.0f;

   // Per-material state of the mesh renderer.
   bool fading = false;
   bool lightingWasEnabled = false;
   U32 currentMaterialFlags = 0;
   U32 currentMaterialIndex = NoMaterialIndex;
   bool textureMatrixPushed = false;

   // Instance settings.
   bool alphaAlways = false;
   F32 alphaAlwaysValue = 1.0f;
   const Point3F *objectScale = nullptr;
   const MatrixF *nodeTransforms = nullptr;
   S32 nodeTransformCount = 0;
   const MatrixF *loadedTransform = nullptr;   // the node transform pushed on the modelview
   S32 detailLevel = -1;
   bool renderScaleOn = false;
   F32 renderScale = 1.0f;
   bool overrideTextureOn = false;
   TextureRef overrideTexture;
   F32 mergeFactor = 1.0f;
   // The global shape alpha that callers set around a draw (1 normally).
   F32 globalAlpha = 1.0f;

   // Fog.
   ColorF fogColor = ColorF(0, 0, 0, 0);   // alpha = fog amount
   F32 fogPlaneS[4] = {0, 0, 0, 0};
   F32 fogPlaneT[4] = {0, 0, 0, 0};
   U32 fogTexture = 0;      // GL name of the mode-10 texture (none yet: 0)
   U32 fogMapTexture = 0;   // GL name of the mode-9 texture ("fog_texture")
   bool useFogTexture = false;

   // The alpha record: combinedAlpha = fade x envTerm x fogTerm x instanceAlpha.
   F32 fade = 1.0f;
   F32 envTerm = 1.0f;
   F32 fogTerm = 1.0f;
   F32 instanceAlpha = 1.0f;
   F32 combinedAlpha = 1.0f;

   // Recomputes combinedAlpha; true when it moved by more than 0.001.
   bool updateAlpha();
   // The lighting system's object colour when it set one, else the colour.
   static ColorF lightingColor(const ColorF &color);
   // The GL name to bind for a texture: the reduced one when the texture
   // manager's reduced-texture switch is on and the texture has one.
   static U32 glNameOf(const TextureRef &texture);
};

extern ShapeRenderState gShapeRenderState;
