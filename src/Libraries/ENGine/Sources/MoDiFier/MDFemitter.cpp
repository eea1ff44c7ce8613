/*
 * Makes the particle generator of another object emit from the geometry of the modifier's owner.
 * The work hangs on the unapply entry alone: it finds the linked object's generator and drives it.
 * Driving marks the generator with the no-emission and no-step flags, then steps and renders its
 * instance here with the frame time.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFemitter.h"

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "PCShell/PCtimer.h"

using mdfload::Data;

void MDF_ParticleEmitter_Drive(ParticleGenerator* g, OBJ_tdst_GameObject* particles, OBJ_tdst_GameObject* emitter,
                               int surface) {
    if (!g || !particles) return;
    g->pst_SourceObject = emitter;
    g->ul_Flags |= PART_C_NoEmission | PART_C_NoStep;
    if (surface) g->ul_Flags |= PART_C_Surface;
    else g->ul_Flags &= ~PART_C_Surface;
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(particles);
    if (!v) return;
    // The render calls below take this instance, so it is created on the first drive, even outside
    // the main loop.
    if (!v->pst_ParticleData) PART_CreateInstance(v);
    // Loading screens are drawn outside the loop: set up, but not advanced.
    if (!ENG_gb_InMainLoop) return;
    auto* inst = static_cast<ParticleInstance*>(v->pst_ParticleData);
    PART_Render(particles, g, inst, TIM_gf_FrameTime, 0, true);
    PART_RenderAlt(particles, g, inst, TIM_gf_FrameTime, true);
}

void MDF_ParticleEmitter_Unapply(MDF_tdst_Modifier* m, void*) {
    const auto* d = Data<MDF_tdst_ParticleEmitter>(m);
    if (!d || !d->pst_Object) return;
    MDF_ParticleEmitter_Drive(PART_GetGenerator(d->pst_Object), d->pst_Object, m->pst_GO,
                              (d->ul_Flags & MDF_C_ParticleEmitterSurface) != 0);
}

void MDF_FillEmitterTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_ParticleEmitter].pfn_Unapply = MDF_ParticleEmitter_Unapply;
}
