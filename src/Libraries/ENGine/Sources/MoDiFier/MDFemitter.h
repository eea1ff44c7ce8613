#pragma once
// The particle-emitter modifier: after each drawn mesh of its owner, the
// generator of another object emits from the owner's geometry, and only this
// modifier steps and feeds it.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct ParticleGenerator;

// Flag bit 0 of the record: the generator emits on the emitter's surface.
constexpr uint32_t MDF_C_ParticleEmitterSurface = 0x1;

void MDF_ParticleEmitter_Unapply(MDF_tdst_Modifier* m, void* geometry);
// Makes `emitter` the generator's source, leaves the generator's own
// display drawing only, gives the particle object its instance, and in the
// main loop steps and emits for this frame.
void MDF_ParticleEmitter_Drive(ParticleGenerator* g, OBJ_tdst_GameObject* particles, OBJ_tdst_GameObject* emitter,
                               int surface);

void MDF_FillEmitterTypeEntries(MDF_tdst_ModifierDesc* table);
