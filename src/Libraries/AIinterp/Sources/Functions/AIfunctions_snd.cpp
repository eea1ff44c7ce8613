// Sound functions 15800-15830 (plays, stops, pauses) and 15855-15858 (the
// music state and the music clock).

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "PCShell/PCtimer.h"

namespace {

// Carries script sound calls to the sound layer: a table handler takes its arguments off the value
// stack, calls a direct body or the layer itself, pushes a result if the function has one, and
// returns the next node. Arguments come off last one first, and they come off before sound is
// tested, so the stack stays balanced while sound is off. Apart from the clock reset, nothing
// reaches the sound layer or the music clock unless sound is on. State 7 stands for no music
// playing.
constexpr uint32_t kNoState = 7;

bool On() { return RUXA_IsSoundOn(); }

// The slot's event position in seconds while it plays, else -1.
float SlotTime(const MusicSlot& slot) {
    // The cheap tests on the slot come first, so the layer is asked only about a real instance. A
    // playing slot can answer 0 at its very start, which is why "not playing" has to be -1.
    if (slot.ul_State >= kNoState || slot.l_Instance == -1 || !RUXA_IsSoundPlaying(slot.l_Instance)) return -1.0f;
    return SND_fn_rGetInstancePosition(slot.l_Instance);
}

// Null means either that sound is off or that there is no manager. The two clock functions below
// answer these cases differently, so they test sound themselves.
const MusicManager* Music() { return On() ? MusicManager::Get() : nullptr; }

}  // namespace

// The last argument, 0 here and 1 in the forced version, is the only difference between the two
// plays.
int32_t AI_EvalFunc_SNDEventPlay_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
    return On() ? RUXA_PlaySound(o, family, event, 0) : -1;
}

int32_t AI_EvalFunc_SNDEventPlayForced_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
    return On() ? RUXA_PlaySound(o, family, event, 1) : -1;
}

int32_t AI_EvalFunc_SNDMusicStateGet_C() {
    const MusicManager* m = Music();
    if (!m) return static_cast<int32_t>(kNoState);
    const MusicSlot& slot = m->st_Current;
    // A slot keeps its state number after its sound has ended, so the instance is asked as well.
    // State 3 with a playing instance gives 3, and the same slot with a finished instance gives 7.
    const bool plays = slot.ul_State < kNoState && slot.l_Instance != -1 && RUXA_IsSoundPlaying(slot.l_Instance);
    return static_cast<int32_t>(plays ? slot.ul_State : kNoState);
}

void AI_EvalFunc_SNDMusicClockSet_C() {
    if (!On()) return;
    const MusicManager* m = MusicManager::Get();
    // With sound on but no manager the clock becomes -1, the same as for an overlay that is not
    // playing.
    TIM_gf_MusicClock = m ? SlotTime(m->st_Overlay) : -1.0f;
}

void AI_EvalFunc_SNDMusicClockReset_C() {
    // Done without testing sound, so a position stored earlier can still be cleared after sound
    // goes off.
    TIM_gf_MusicClock = 0.0f;
    TIM_gf_MusicClockPrev = 0.0f;
}

float AI_EvalFunc_SNDMusicTimeGet_C() {
    // Sound off answers 0 while a silent overlay answers -1, so a caller can tell the two apart by
    // sign. The music clock itself is not touched.
    if (!On()) return 0.0f;
    const MusicManager* m = MusicManager::Get();
    return m ? SlotTime(m->st_Overlay) : -1.0f;
}

// ================================================================== table handlers
namespace {

// Handlers of one family argument that forward it while sound is on.
template <void (*F)(int32_t)>
AI_Node* FamilyCall(AI_Node* node) {
    const int32_t family = AI_TakeInt();
    if (On()) F(family);
    return node + 1;
}
template <void (*F)(OBJ_tdst_GameObject*, int32_t)>
AI_Node* ObjectFamilyCall(AI_Node* node) {
    // The family was pushed after the object, so it has to come off before the target.
    const int32_t family = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    if (On()) F(o, family);
    return node + 1;
}
template <void (*F)()>
AI_Node* Call(AI_Node* node) {
    if (On()) F();
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_SNDEventPlay(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    const int32_t family = AI_TakeInt();
    // The handle is dropped and nothing is pushed. A script that needs the handle uses
    // SNDEventPlayKeep.
    AI_EvalFunc_SNDEventPlay_C(aiargs::TakeTarget(), family, event);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDEventPlayForced(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    const int32_t family = AI_TakeInt();
    AI_EvalFunc_SNDEventPlayForced_C(aiargs::TakeTarget(), family, event);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDIsPlaying(AI_Node* node) {
    const int32_t handle = AI_TakeInt();
    // The handle is not looked up while sound is off; the answer is then 0.
    AI_PushInt(On() && RUXA_IsSoundPlaying(handle) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDStop(AI_Node* node) {
    const float fade = AI_TakeFloat();
    const int32_t handle = AI_TakeInt();
    if (On()) RUXA_StopSound(handle, fade);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDFamilyStop(AI_Node* node) { return FamilyCall<RUXA_StopFamily>(node); }

AI_Node* AI_EvalFunc_SNDFamilyLastEventGet(AI_Node* node) {
    const int32_t family = AI_TakeInt();
    // -1 while sound is off, so it cannot be confused with event 0.
    AI_PushInt(On() ? RUXA_GetLastEventOfFamily(family) : -1);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDAllPause(AI_Node* node) { return Call<RUXA_PauseAllSounds>(node); }
AI_Node* AI_EvalFunc_SNDAllResume(AI_Node* node) { return Call<RUXA_ResumeAllSounds>(node); }
AI_Node* AI_EvalFunc_SNDFamilyPause(AI_Node* node) { return FamilyCall<RUXA_PauseFamily>(node); }
AI_Node* AI_EvalFunc_SNDFamilyResume(AI_Node* node) { return FamilyCall<RUXA_ResumeFamily>(node); }
AI_Node* AI_EvalFunc_SNDAllButFamilyPause(AI_Node* node) { return FamilyCall<RUXA_PauseAllButFamily>(node); }
AI_Node* AI_EvalFunc_SNDAllButFamilyResume(AI_Node* node) { return FamilyCall<RUXA_ResumeAllButFamily>(node); }
AI_Node* AI_EvalFunc_SNDObjectFamilyPause(AI_Node* node) { return ObjectFamilyCall<RUXA_PauseObjectFamily>(node); }
AI_Node* AI_EvalFunc_SNDObjectFamilyResume(AI_Node* node) { return ObjectFamilyCall<RUXA_ResumeObjectFamily>(node); }

AI_Node* AI_EvalFunc_SNDMusicStateGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_SNDMusicStateGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMusicClockSet(AI_Node* node) {
    AI_EvalFunc_SNDMusicClockSet_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMusicClockReset(AI_Node* node) {
    AI_EvalFunc_SNDMusicClockReset_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMusicTimeGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_SNDMusicTimeGet_C());
    return node + 1;
}
