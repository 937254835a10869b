// Scene lighting: the run that computes the light maps of interiors and
// terrain. So far only its in-progress state exists, which views read to
// draw nothing while a run is active.
#pragma once

class SceneLighting
{
public:
   static bool isLighting() { return smLighting; }
   /// True from the start of a lighting run to its end.
   static bool smLighting;
};
