#include "game/fx/particleEmitter.h"

void ParticleEmitter::renderObject(SceneState *, SceneRenderImage *)
{
}
