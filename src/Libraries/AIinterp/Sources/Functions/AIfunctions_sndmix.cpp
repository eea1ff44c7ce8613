// Sound functions 15803-15854 beyond the plain plays and pauses: volumes and
// mixing, the microphone, the music states and the voice lines.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsoundevents.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

// Links the script functions for mixing, microphone, music states and voice lines to the sound
// layer and its managers. Handlers unload their arguments in reverse order, then go through a
// direct body or call the layer themselves, and push an answer where the script expects one. Most
// calls are dropped while sound is off, but the master fade, the object parameter and the modifier
// events are forwarded regardless. Voice lines depend on order: a bank has to be ready before one
// of its lines is played.
constexpr int32_t kVoiceFamily = 1;

bool On() { return RUXA_IsSoundOn(); }

}  // namespace

int32_t AI_EvalFunc_SNDEventPlayKeep_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
    const int32_t handle = AI_EvalFunc_SNDEventPlay_C(o, family, event);
    // The handle is stored even when the play gave -1, so a voice that did not start replaces the
    // handle of the one before it.
    if (family == kVoiceFamily) PCMenu_SetVoiceHandle(handle);
    return handle;
}

void AI_EvalFunc_SNDAllStop_C(float fade, int32_t option) {
    if (On()) SND_fn_vStopAllInstances(fade, static_cast<uint32_t>(option));
}

float AI_EvalFunc_SNDFamilyVolumeGet_C(int32_t family) { return On() ? RUXA_GetFamilyVolume(family) : 0.0f; }

void AI_EvalFunc_SNDFamilyVolumeSet_C(int32_t family, float db) {
    if (On()) RUXA_SetFamilyVolume(family, db);
}

// The blend of the extra events' pitch input: the sound layer runs it
// whether or not sound is on.
void AI_EvalFunc_SNDMasterFadeStart_C(float target, float duration) { RUXA_StartPitchBlend(target, duration); }

void AI_EvalFunc_SNDModifierEventsFire_C(int32_t world) {
    TAB_tdst_PFTable& worlds = WOR_gst_WorldTable;
    // The used part of the table runs from p_Table to p_NextElem, so with 3 used entries only
    // worlds 0 to 2 pass.
    if (!worlds.p_Table || world < 0 || world >= worlds.p_NextElem - worlds.p_Table) return;
    void* pw = worlds.p_Table[world].p_Pointer;
    // A free slot can hold a pointer that is not null, so both tests are needed before the cast to
    // a world.
    if (!pw || TAB_IsFreeSlot(pw)) return;
    TAB_tdst_PFTable& objects = static_cast<WOR_tdst_World*>(pw)->st_AllWorldObjects;
    // The bounds are read again on each pass, so the loop follows the table if firing a modifier
    // changes its size.
    for (ptrdiff_t i = 0; objects.p_Table && i < objects.p_NextElem - objects.p_Table; ++i) {
        void* po = objects.p_Table[i].p_Pointer;
        if (!po || TAB_IsFreeSlot(po)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(po);
        // The modifier chain is asked for only on extended objects; the flag has to be tested
        // before MDF_GetChain.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject)) continue;
        // The next link is read after the modifier has fired, so firing must leave that modifier
        // in memory. An object with several sound-event modifiers fires them all, in chain order.
        for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
            if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_SoundEvents) MDF_SoundEvents_Fire(m);
        }
    }
}

void AI_EvalFunc_SNDMicrophoneObjectSet_C(OBJ_tdst_GameObject* o) {
    if (On()) MicrophoneManager_SetObject(o);
}

void AI_EvalFunc_SNDMicrophoneOrientationSet_C(OBJ_tdst_GameObject* o) {
    if (On()) MicrophoneManager_SetOrientation(o);
}

int32_t AI_EvalFunc_SNDMusicStatePlay_C(int32_t state) {
    // The state goes on as unsigned, so a negative one arrives as a very large number and not as
    // -1.
    return On() ? MusicManager::PlayState(static_cast<uint32_t>(state)) : -1;
}

int32_t AI_EvalFunc_SNDMusicStateEventSet_C(int32_t state, uint32_t event) {
    return On() ? MusicManager::SetStateEvent(static_cast<uint32_t>(state), event) : -1;
}

void AI_EvalFunc_SNDMusicStateStop_C(int32_t state) {
    if (On()) MusicManager::StopState(static_cast<uint32_t>(state));
}

int32_t AI_EvalFunc_SNDVoiceBankAdd_C(OBJ_tdst_GameObject* o, int32_t bank, int32_t count, const uint32_t* events) {
    // A negative count is refused before the cast below, where -1 would become 4294967295. An
    // empty bank may come with a null event list, a filled one may not.
    if (!On() || count < 0 || (count > 0 && !events)) return 0;
    return static_cast<int32_t>(
        CVoiceManager::AddBank(o, static_cast<uint32_t>(bank), static_cast<uint32_t>(count), events, 1));
}

void AI_EvalFunc_SNDVoiceBankRemove_C(int32_t bank) {
    if (On()) CVoiceManager::RemoveBank(static_cast<uint32_t>(bank));
}

// Needs a ready bank and a line number of at least 0; otherwise the call ends without a sound and
// without telling the script. The line is tested while still signed, because the cast would hide a
// negative value.
void AI_EvalFunc_SNDVoicePlay_C(OBJ_tdst_GameObject* o, int32_t bank, int32_t line, int32_t mode, float delay) {
    // The sound layer ends the game on a line of a bank that is not ready;
    // a script that forgot to wait loses the line instead.
    if (!On() || line < 0 || !CVoiceManager::IsBankReady(static_cast<uint32_t>(bank))) return;
    CVoiceManager::PlayVoice(o, static_cast<uint32_t>(bank), static_cast<uint32_t>(line), mode, delay);
}

// Takes an event directly instead of a bank and a line, so no bank has to be ready for this check.
void AI_EvalFunc_SNDVoiceQueue_C(OBJ_tdst_GameObject* o, uint32_t event, int32_t mode, float delay) {
    if (On()) CVoiceManager::QueueVoice(o, event, mode, delay);
}

// Sound off counts as empty, so a script that waits for the queue to drain is not held up. The
// conditional applies to the whole "or" expression, not just to its second half.
int32_t AI_EvalFunc_SNDVoiceQueueIsEmpty_C() { return !On() || CVoiceManager::GetQueueState() == 0 ? 1 : 0; }

void AI_EvalFunc_SNDVoiceStop_C() {
    // Goes through SkipCurrent, unlike SNDVoiceCurrentStop below, which stops the sound but leaves
    // the request in place.
    if (On()) CVoiceManager::SkipCurrent(1);
}

// ================================================================== table handlers
namespace {

// The value is worked out before this body runs, so any argument taken inside the call is off the
// stack before the result goes on.
AI_Node* PushInt(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}
AI_Node* PushFloat(AI_Node* node, float v) {
    AI_PushFloat(v);
    return node + 1;
}

// Handlers of one bank id that forward it while sound is on.
template <void (*F)(uint32_t)>
AI_Node* BankCall(AI_Node* node) {
    // Taken before the sound test, so the bank id never stays behind on the stack.
    const int32_t bank = AI_TakeInt();
    if (On()) F(static_cast<uint32_t>(bank));
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_SNDEventPlayKeep(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    const int32_t family = AI_TakeInt();
    // C++ does not fix the order in which call arguments are evaluated, so no call here may hold
    // more than one take. The others go into locals first, in stack order.
    return PushInt(node, AI_EvalFunc_SNDEventPlayKeep_C(aiargs::TakeTarget(), family, event));
}

AI_Node* AI_EvalFunc_SNDAllStop(AI_Node* node) {
    const int32_t option = AI_TakeInt();
    const float fade = AI_TakeFloat();
    AI_EvalFunc_SNDAllStop_C(fade, option);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDFamilyStopLocked(AI_Node* node) {
    const int32_t curve = AI_TakeInt();
    const float fade = AI_TakeFloat();
    const int32_t family = AI_TakeInt();
    // The script passes family, fade, curve, so they come off the other way round.
    if (On()) RUXA_StopFamilyWithFade(family, fade, static_cast<uint32_t>(curve));
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDFamilyVolumeGet(AI_Node* node) {
    return PushFloat(node, AI_EvalFunc_SNDFamilyVolumeGet_C(AI_TakeInt()));
}

AI_Node* AI_EvalFunc_SNDFamilyVolumeSet(AI_Node* node) {
    const float db = AI_TakeFloat();
    // The volume lies above the family and must already be off when this take runs.
    AI_EvalFunc_SNDFamilyVolumeSet_C(AI_TakeInt(), db);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDObjectVolumeGet(AI_Node* node) {
    const int32_t family = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    // 0 is the answer while sound is off, and the object is taken off in either case.
    return PushFloat(node, On() ? RUXA_GetObjectVolume(o, family) : 0.0f);
}

AI_Node* AI_EvalFunc_SNDObjectVolumeSet(AI_Node* node) {
    const float db = AI_TakeFloat();
    const int32_t family = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    if (On()) RUXA_SetObjectVolume(o, family, db);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDObjectVolumeReset(AI_Node* node) {
    const int32_t family = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    if (On()) RUXA_ResetObjectVolume(o, family);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDTypeVolumeGet(AI_Node* node) {
    const int32_t family = AI_TakeInt();
    return PushFloat(node, On() ? RUXA_GetTypeVolume(family) : 0.0f);
}

AI_Node* AI_EvalFunc_SNDTypeVolumeSet(AI_Node* node) {
    const float db = AI_TakeFloat();
    const int32_t family = AI_TakeInt();
    if (On()) RUXA_SetTypeVolume(family, db);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDDopplerFactorSet(AI_Node* node) {
    const float factor = AI_TakeFloat();
    if (On()) RUXA_SetDopplerFactor(factor);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMixParameterSet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    const float b = AI_TakeFloat();
    const float a = AI_TakeFloat();
    // The script order is a, b, index; the locals restore it for the call.
    if (On()) RUXA_SetChannelValue(a, b, index);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDSubMapChange(AI_Node* node) {
    const int32_t sub_map = AI_TakeInt();
    // 0 covers both sound being off and a change the layer did not make.
    AI_PushBool(On() && RUXA_ChangeSubMap(sub_map) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMasterFadeStart(AI_Node* node) {
    const float duration = AI_TakeFloat();
    // The target value was pushed before the duration, so it is the second to come off.
    AI_EvalFunc_SNDMasterFadeStart_C(AI_TakeFloat(), duration);
    return node + 1;
}

// Answers 1 while sound is off, without asking the layer.
AI_Node* AI_EvalFunc_SNDIsOutputMode1(AI_Node* node) { return PushInt(node, !On() || RUXA_IsOutputMode1() ? 1 : 0); }

AI_Node* AI_EvalFunc_SNDOutputMode1Set(AI_Node* node) {
    (void)AI_TakeInt();  // passed by the scripts, never read
    if (On()) RUXA_SetOutputMode1();
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDObjectParamSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeObject();
    // Forwarded without a sound test, unlike the volume setters above.
    RUXA_SetObjectSoundParam(o, static_cast<uint32_t>(value));
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDModifierEventsFire(AI_Node* node) {
    AI_EvalFunc_SNDModifierEventsFire_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMicrophoneObjectSet(AI_Node* node) {
    AI_EvalFunc_SNDMicrophoneObjectSet_C(aiargs::TakeObject());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMicrophoneObjectsSet(AI_Node* node) {
    const float blend = AI_TakeFloat();
    OBJ_tdst_GameObject* b = aiargs::TakeObject();
    OBJ_tdst_GameObject* a = aiargs::TakeObject();
    // The second object comes off first, so swapping the two takes would reverse the direction of
    // the blend.
    if (On()) MicrophoneManager_SetObjects(a, b, blend);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMicrophoneOrientationSet(AI_Node* node) {
    AI_EvalFunc_SNDMicrophoneOrientationSet_C(aiargs::TakeObject());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMusicStatePlay(AI_Node* node) {
    return PushInt(node, AI_EvalFunc_SNDMusicStatePlay_C(AI_TakeInt()));
}

AI_Node* AI_EvalFunc_SNDMusicStateEventSet(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    return PushInt(node, AI_EvalFunc_SNDMusicStateEventSet_C(AI_TakeInt(), event));
}

AI_Node* AI_EvalFunc_SNDMusicStateStop(AI_Node* node) {
    AI_EvalFunc_SNDMusicStateStop_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDMusicOverlayPlay(AI_Node* node) {
    const uint32_t event = aiargs::TakeWord();
    // -1 while sound is off, as for a music state.
    return PushInt(node, On() ? MusicManager::PlayOverlay(event) : -1);
}

AI_Node* AI_EvalFunc_SNDVoiceBankAdd(AI_Node* node) {
    // The array is the last argument, so it comes off first; its elements are read as 4-byte
    // events.
    const AI_tdst_ArrayArg events = AI_TakeArray(sizeof(uint32_t));
    const int32_t count = AI_TakeInt();
    const int32_t bank = AI_TakeInt();
    // The count is held to the array the script passed.
    const auto n = static_cast<int32_t>(AI_BoundCount(count, events.ul_Capacity));
    // The result of the registration is dropped, so the script learns about the bank only through
    // SNDVoiceBankIsReady.
    AI_EvalFunc_SNDVoiceBankAdd_C(aiargs::TakeTarget(), bank, n, static_cast<const uint32_t*>(events.p_First));
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDVoiceBankRemove(AI_Node* node) {
    AI_EvalFunc_SNDVoiceBankRemove_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDVoiceBankLoad(AI_Node* node) { return BankCall<CVoiceManager::LoadBank>(node); }
AI_Node* AI_EvalFunc_SNDVoiceBankUnload(AI_Node* node) { return BankCall<CVoiceManager::UnloadBank>(node); }
AI_Node* AI_EvalFunc_SNDVoiceBankSwitch(AI_Node* node) { return BankCall<CVoiceManager::SwitchBank>(node); }

AI_Node* AI_EvalFunc_SNDVoiceBankIsReady(AI_Node* node) {
    const int32_t bank = AI_TakeInt();
    // 0 while sound is off, the same answer as for a bank that is not ready.
    return PushInt(node, On() ? CVoiceManager::IsBankReady(static_cast<uint32_t>(bank)) : 0);
}

AI_Node* AI_EvalFunc_SNDVoicePlay(AI_Node* node) {
    const float delay = AI_TakeFloat();
    const int32_t mode = AI_TakeInt();
    const int32_t line = AI_TakeInt();
    const int32_t bank = AI_TakeInt();
    // The object was pushed first and is therefore taken last, after delay, mode, line and bank.
    AI_EvalFunc_SNDVoicePlay_C(aiargs::TakeTarget(), bank, line, mode, delay);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDVoiceQueue(AI_Node* node) {
    const float delay = AI_TakeFloat();
    const int32_t mode = AI_TakeInt();
    const uint32_t event = aiargs::TakeWord();
    AI_EvalFunc_SNDVoiceQueue_C(aiargs::TakeTarget(), event, mode, delay);
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDVoiceQueueIsEmpty(AI_Node* node) { return PushInt(node, AI_EvalFunc_SNDVoiceQueueIsEmpty_C()); }

AI_Node* AI_EvalFunc_SNDVoiceStop(AI_Node* node) {
    AI_EvalFunc_SNDVoiceStop_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_SNDVoiceCurrentStop(AI_Node* node) {
    // There are no arguments to take, so leaving early keeps the stack balanced.
    if (!On()) return node + 1;
    // The line stays at the head of the ring, with no sound of its own.
    if (CVoiceManager::StopCurrent(1) == 1) {
        CVoiceManager* v = CVoiceManager::Get();
        v->ast_Requests[v->l_Current].l_Instance = -1;
    }
    return node + 1;
}
