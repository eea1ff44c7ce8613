/*
 * Three track functions take turns on the area's object. Init prepares the variables once and
 * hands over to Watch; Watch tests the player's bones against the area's volume and falls back to
 * Idle when he is too far away; Idle does nothing but wait for him to come near again. The
 * distance is only a cheap first test, and contact itself is decided by the volume. Bone objects,
 * the squared radius and the waiting times live in the area's variables, so areas do not disturb
 * each other.
 */
#include "GameScripts/LevelContent/LVLbodyContact.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

// The position in this list is the slot number k used for the bone objects and the waiting times.
// Changing the order also changes which bones are left out of the contact test in Watch.
const int32_t BodyContactArea_gai_Bones[BodyContactArea_C_BoneCount] = {1, 10, 20, 22, 23, 11, 12, 13, 14};

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mk_Bones", BodyContactArea_mk_Bones, T::Object, BodyContactArea_C_BoneCount},
    {"mk_EntryTargetA", BodyContactArea_mk_EntryTargetA, T::Object},
    {"mk_EntryTargetB", BodyContactArea_mk_EntryTargetB, T::Object},
    {"mf_ContactStart", BodyContactArea_mf_ContactStart, T::Float},
    {"mf_Radius", BodyContactArea_mf_Radius, T::Float},
    {"mf_BoneNextTime", BodyContactArea_mf_BoneNextTime, T::Float, BodyContactArea_C_BoneCount},
};
// clang-format on

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr float kPulseSeconds = 0.15f;
constexpr float kPulseStrength = 85.0f;

// Used as indexes into kRefs and the cached values, so the order of both must agree.
enum : int { kPlayer, kRumble, kIdle, kWatch, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
    {AI_REF_Function, BodyContactArea_C_Key_trk_Idle},
    {AI_REF_Function, BodyContactArea_C_Key_trk_Watch},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Must come before Ref() and GoTo(), which read the cache refreshed here.
AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(BodyContactArea_C_BufferSize);
}
OBJ_tdst_GameObject* Ref(int ref) { return CAM_pst_ObjectRef(g_refs.aul_Values[ref]); }
// An ordinary call: the calling function carries on after it unless it returns by itself.
void GoTo(int ref) { AI_EvalFunc_AITrackCurChange_C(CAM_pst_FunctionRef(g_refs.aul_Values[ref], kRefs[ref].ul_Key)); }

float& Float(AI_Instance* i, int32_t offset) { return aivars::Float(i, offset); }

// The squared distance from the player to the area; none without a player.
bool PlayerDistance2(OBJ_tdst_GameObject* me, float* d2) {
    // Without a player d2 is not written, so callers must look at the result first. The distance
    // stays squared to match the stored radius.
    OBJ_tdst_GameObject* player = Ref(kPlayer);
    if (!player) return false;
    MATH_tdst_Vector a{}, b{};
    AI_EvalFunc_OBJPosGet_C(player, &a);
    AI_EvalFunc_OBJPosGet_C(me, &b);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    *d2 = dx * dx + dy * dy + dz * dz;
    return true;
}

void AddInstance(uint32_t target, const MATH_tdst_Vector& at) {
    static const MATH_tdst_Vector kX{1.0f, 0.0f, 0.0f}, kY{0.0f, 0.0f, 1.0f}, kZ{0.0f, 1.0f, 0.0f};
    // A generator the data left out is skipped (set-up reported it).
    if (OBJ_tdst_GameObject* o = AI_pst_LiveObject(target)) AI_EvalFunc_OBJVisualEntryAdd_C(o, &at, &kX, &kY, &kZ, nullptr);
}

}  // namespace

const AI_tdst_ModelLayout BodyContactArea_gst_Layout = {"BodyContactArea", 0, BodyContactArea_C_BufferSize, kVars};

// The limits are exclusive: exactly 2.0 s already gives 7, and exactly 5.0 s gives 15.
int32_t BodyContactArea_iPulseOdds(float seconds) { return seconds < 2.0f ? 3 : seconds < 5.0f ? 7 : 15; }

int32_t BodyContactArea_trk_Init() {
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    float& radius = Float(self, BodyContactArea_mf_Radius);
    // Squares the radius in place, so a set-up value of 4 becomes 16. This must happen only once
    // per area; a second run would make it 256.
    radius *= radius;
    OBJ_tdst_GameObject* player = Ref(kPlayer);
    for (int32_t k = 0; k < BodyContactArea_C_BoneCount; ++k) {
        // The bones are looked up here and not again later. Without a player every slot gets a
        // null object, and Watch passes over slots with no live object.
        OBJ_tdst_GameObject* bone = player ? AI_EvalFunc_ANIBoneObjectGet_C(player, BodyContactArea_gai_Bones[k]) : nullptr;
        aivars::At<uint32_t>(self, BodyContactArea_mk_Bones, k) = plat::ToEngineAddress(bone);
    }
    if (!AI_pst_LiveObject(aivars::Ref(self, BodyContactArea_mk_EntryTargetA)))
        AI_DiagError("Body contact area: no first particle generator");
    if (!AI_pst_LiveObject(aivars::Ref(self, BodyContactArea_mk_EntryTargetB)))
        AI_DiagError("Body contact area: no second particle generator");
    // Starts in Watch without checking the distance, as Watch itself changes to Idle if the player
    // is far off.
    GoTo(kWatch);
    return AI_C_CodeCompiledEnd;
}

int32_t BodyContactArea_trk_Idle() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self || !AI_EvalFunc_AIFrameSlot11_C(me)) return AI_C_CodeCompiledEnd;
    float d2 = 0.0f;
    if (PlayerDistance2(me, &d2) && d2 < Float(self, BodyContactArea_mf_Radius)) {
        Float(self, BodyContactArea_mf_ContactStart) = AI_EvalFunc_TIMEGet_C();
        GoTo(kWatch);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t BodyContactArea_trk_Watch() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    const float now = AI_EvalFunc_TIMEGet_C();
    float d2 = 0.0f;
    // The extra 1.0 is added to the squared radius and keeps the area from flickering between the
    // two tracks at the border. With a radius of 4, Idle hands over below 16 and Watch gives up
    // above 17, a distance of about 4.12. There is no return here, so the bones are still tested
    // in this run.
    if (!PlayerDistance2(me, &d2) || d2 > Float(self, BodyContactArea_mf_Radius) + 1.0f) GoTo(kIdle);
    bool contact = false;
    for (int32_t k = 0; k < BodyContactArea_C_BoneCount; ++k) {
        float& next = aivars::At<float>(self, BodyContactArea_mf_BoneNextTime, k);
        // The stored time is that of the last pair plus the random spread, and the wait comes on
        // top. A pair added at 10.00 s with a spread of 0.03 stores 10.03, so the bone is due
        // again from 10.23 s.
        if (now - next < BodyContactArea_C_BoneWait) continue;
        OBJ_tdst_GameObject* bone = AI_pst_LiveObject(aivars::At<uint32_t>(self, BodyContactArea_mk_Bones, k));
        if (!bone) continue;
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(bone, &at);
        if (!AI_EvalFunc_COLPointInBVTest_C(me, &at)) continue;
        next = now + AI_EvalFunc_MATHRandFloat_C(0.0f, BodyContactArea_C_BoneSpread);
        AddInstance(aivars::Ref(self, BodyContactArea_mk_EntryTargetA), at);
        AddInstance(aivars::Ref(self, BodyContactArea_mk_EntryTargetB), at);
        // k is the slot, not the bone number: slots 1 and 2 hold bones 10 and 20. On their own
        // they lead neither to a pulse nor to a new contact time for the player.
        if (k != 1 && k != 2) contact = true;
    }
    if (!contact) {
        Float(self, BodyContactArea_mf_ContactStart) = now;
        return AI_C_CodeCompiledEnd;
    }
    const int32_t odds = BodyContactArea_iPulseOdds(now - Float(self, BodyContactArea_mf_ContactStart));
    // The engine's integer draw leaves out its upper bound: 0..odds-1.
    if (AI_EvalFunc_MATHRandInt_C(0, odds) == 0) {
        if (OBJ_tdst_GameObject* rumble = Ref(kRumble))
            PadRumbleManager_fn_AddPulse(rumble, 1, kPulseSeconds, kPulseStrength, kPulseStrength);
    }
    // Written whether or not a pulse was drawn above. The player's variables belong to another
    // model, hence the size passed along and the check for null.
    if (AI_Instance* player = CAM_pst_OwnVars(Ref(kPlayer), Tarvo_C_VarBufferSize))
        aivars::Float(player, Tarvo_mf_LastContactTime) = now;
    return AI_C_CodeCompiledEnd;
}
