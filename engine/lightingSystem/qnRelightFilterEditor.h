// qnRelightFilterEditor: what the light manager's relight filter needs of
// the world editor, which fills it in and hands itself to
// LightManager::renderRelightFilter while it draws.
//
// The filter only decides which interiors to show; the editor keeps its own
// ignore list and draws the boxes its own way.
#pragma once
#include "math/mathColor.h"

class SceneObject;

class qnRelightFilterEditor
{
public:
   virtual ~qnRelightFilterEditor() = default;
   /// The editor's ignore list holds the object's class.
   virtual bool objClassIgnored(SceneObject *object) = 0;
   /// Draws the object's box as six line loops in the colour.
   virtual void renderObjectBox(SceneObject *object, const ColorI &colour) = 0;
};
