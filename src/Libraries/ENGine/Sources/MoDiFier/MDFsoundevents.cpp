/*
 * Plays a modifier's enter and exit sound lists as points move through zones fixed to its owner.
 * MDF_SoundEvents_Apply tests the listener and the main actor against the zones and calls
 * PlayEnter or PlayExit, which share PlayList. What was found is kept between calls as bits in the
 * data's ul_Flags. Apply records an entry, exit or change of side after the list has played
 * without a refusal, so a refused list is tried again on the next call. MDF_SoundEvents_Fire ends
 * the inside state from outside that cycle.
 */
#include "MDFsoundevents.h"

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

// kInside, kFront and kBack are state written here; kNoPosition and kCrossing are settings that
// are just read.
constexpr uint32_t kInside = 0x01, kNoPosition = 0x08, kCrossing = 0x10, kFront = 0x20, kBack = 0x40;

bool IsMusicFamily(uint32_t f) { return f == 0 || f == 3 || f == 4 || f == 5; }

// Music families go to the music manager as states; the others play on the
// owner. A refused play fails the list.
bool PlayList(MDF_tdst_Modifier* m, const MDF_tdst_SoundEvents* d, uint32_t count, const uint32_t* families,
              const uint32_t* events, int32_t force) {
    // With sound off the list counts as played. Apply has returned before this point, so it
    // matters to Fire, which then reports 1.
    if (!RUXA_IsSoundOn()) return true;
    bool ok = true;
    const int32_t sub_key = (d->ul_Flags & kNoPosition) ? -1 : 1;
    for (uint32_t i = 0; i < count; ++i) {
        // A zero event is an empty slot and does not fail the list.
        if (events[i] == 0) continue;
        const uint32_t family = families[i];
        if (IsMusicFamily(family)) {
            MusicManager::SetStateEvent(family, events[i]);
            continue;
        }
        // A refusal does not stop the loop: later entries are still issued, and a retry issues the
        // whole list again.
        if (RUXA_PlaySoundAt(sub_key, m->pst_GO, static_cast<int32_t>(family), events[i], force) == -1) ok = false;
    }
    return ok;
}

bool PlayEnter(MDF_tdst_Modifier* m, const MDF_tdst_SoundEvents* d) {
    return PlayList(m, d, d->ul_EnterCount, d->pul_EnterFamilies, d->pul_EnterEvents, 0);
}
bool PlayExit(MDF_tdst_Modifier* m, const MDF_tdst_SoundEvents* d) {
    return PlayList(m, d, d->ul_ExitCount, d->pul_ExitFamilies, d->pul_ExitEvents, 1);
}

MATH_tdst_Vector SphereCentre(const MDF_tdst_SoundZone* z, const MATH_tdst_Matrix* owner) {
    MATH_tdst_Vector local{z->pf_Data[0], z->pf_Data[1], z->pf_Data[2]}, world;
    MATH_TransformVertex(&world, owner, &local);
    return world;
}

// Shape 1 reads six floats, the low and high corners; shape 2 reads four, centre and radius. Other
// shapes contain nothing. A missing zone also answers false, so an inside modifier without an exit
// zone leaves on its next Apply.
bool PointInZone(const MATH_tdst_Vector* p, const MATH_tdst_Matrix* owner, const MDF_tdst_SoundZone* z) {
    if (!z || !z->pf_Data) return false;
    if (z->uc_Shape == 1) {
        MATH_tdst_Vector lo{z->pf_Data[0], z->pf_Data[1], z->pf_Data[2]};
        MATH_tdst_Vector hi{z->pf_Data[3], z->pf_Data[4], z->pf_Data[5]};
        return INT_PointInOrientedBox(&lo, &hi, owner, p) != 0;
    }
    if (z->uc_Shape == 2) {
        MATH_tdst_Vector c = SphereCentre(z, owner);
        return INT_PointInSphere(&c, z->pf_Data[3], p) != 0;
    }
    return false;
}

uint32_t ZoneSide(const MATH_tdst_Vector* p, const MATH_tdst_Matrix* owner, const MDF_tdst_SoundZone* z) {
    if (!PointInZone(p, owner, z)) return 0;
    MATH_tdst_Vector ref = z->uc_Shape == 2 ? SphereCentre(z, owner) : owner->T;
    // The sign of the offset along the owner's J axis picks the side. With J = (0, 1, 0) and the
    // reference at the origin, y = 2 is front; y = 0, on the plane, is back.
    const float along = (p->x - ref.x) * owner->Jx + (p->y - ref.y) * owner->Jy + (p->z - ref.z) * owner->Jz;
    return along > 0.0f ? kFront : kBack;
}

}  // namespace

void MDF_SoundEvents_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = static_cast<MDF_tdst_SoundEvents*>(m->p_Data);
    if (!d || !RUXA_IsSoundOn() || (m->ul_Flags & MDF_C_Frozen)) return;
    OBJ_tdst_GameObject* owner = m->pst_GO;
    if (!owner || !owner->pst_Matrices) return;
    const MATH_tdst_Matrix* matrix = &owner->pst_Matrices[0];
    float mic[3];
    MicrophoneManager_GetPosition(mic);
    const MATH_tdst_Vector listener{mic[0], mic[1], mic[2]};
    OBJ_tdst_GameObject* actor = AI_gpst_MainActors[0];
    const MATH_tdst_Vector* actor_at = actor && actor->pst_Matrices ? &actor->pst_Matrices[0].T : nullptr;
    if (!(d->ul_Flags & kCrossing)) {
        if (d->ul_Flags & kInside) {
            // Either point holds the modifier inside; the exit list waits until both are out.
            const bool in = PointInZone(&listener, matrix, d->pst_ExitZone) ||
                            (actor_at && PointInZone(actor_at, matrix, d->pst_ExitZone));
            if (!in && PlayExit(m, d)) d->ul_Flags &= ~kInside;
            return;
        }
        // A rewind blocks entering but not leaving, which was handled above.
        if (EventTrackPlayerManager::IsRewinding()) return;
        const bool in = PointInZone(&listener, matrix, &d->st_EnterZone) ||
                        (actor_at && PointInZone(actor_at, matrix, &d->st_EnterZone));
        if (in && PlayEnter(m, d)) d->ul_Flags |= kInside;
        return;
    }
    if (!actor_at) return;
    switch (ZoneSide(actor_at, matrix, &d->st_EnterZone)) {
    case kFront:
        // The side's bit stops a repeat while the actor stays there. Leaving the zone clears both
        // bits, so coming back plays again.
        if (!(d->ul_Flags & kFront) && PlayEnter(m, d)) d->ul_Flags = (d->ul_Flags | kFront) & ~kBack;
        break;
    case kBack:
        if (!(d->ul_Flags & kBack) && PlayExit(m, d)) d->ul_Flags = (d->ul_Flags | kBack) & ~kFront;
        break;
    default:
        d->ul_Flags &= ~(kFront | kBack);
        break;
    }
}

int32_t MDF_SoundEvents_Fire(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_SoundEvents*>(m->p_Data);
    if (!d) return 0;
    int32_t result = static_cast<int32_t>(d->ul_Flags);
    const bool play = (d->ul_Flags & kInside) && !(d->ul_Flags & kCrossing);
    if (play) result = PlayExit(m, d) ? 1 : 0;
    // Cleared even when the exit list was refused: unlike Apply, there is no retry.
    if (d->ul_Flags & kInside) d->ul_Flags &= ~(kInside | kFront | kBack);
    return result;
}

void MDF_SoundEvents_GetZoneCentre(const MDF_tdst_SoundEvents* d, MATH_tdst_Vector* out) {
    const MDF_tdst_SoundZone& z = d->st_EnterZone;
    if (!z.pf_Data) return;
    if (z.uc_Shape == 1) {
        *out = {(z.pf_Data[0] + z.pf_Data[3]) * 0.5f, (z.pf_Data[1] + z.pf_Data[4]) * 0.5f,
                (z.pf_Data[2] + z.pf_Data[5]) * 0.5f};
    } else if (z.uc_Shape == 2) {
        *out = {z.pf_Data[0], z.pf_Data[1], z.pf_Data[2]};
    }
}
