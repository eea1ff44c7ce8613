/*
 * Stands between the game and the sound engine: it starts and closes the engine, registers
 * callbacks through which the engine asks for positions, speeds, switch values and audibility, and
 * turns game objects and families into the engine's object numbers and types. Plays go through one
 * internal Play, which checks the on state and the gate, resolves the event, sends it, and logs
 * effects so that a rewind can stop them. RUXA_InitSound must run first, since object types stay
 * -1 until then. The listener, the emitter slots, the pitch blend and the effect log live here as
 * file state that the callbacks and update functions share.
 */
#include "ruxainterface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndldmap.h"
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsoundevents.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

uint8_t RUXA_gb_SoundOn = 0;
uint8_t RUXA_gb_SoundDisabled = 0;
// Decides how an event number is read: as an editor id when not 0, else as a 32-bit engine handle.
// It becomes 1 at the end of RUXA_InitSound.
uint32_t RUXA_gb_UseEditorIds = 0;
// While 0, only plays with a nonzero force argument get through.
uint32_t RUXA_gb_PlayGate = 1;

namespace {

// One place always stays free so that a full log differs from an empty one, which leaves room for
// 499 effects.
constexpr uint32_t kLogSize = 500;
constexpr uint64_t kRewindSpan = 9000000;  // the longest rewind the recorder keeps, microseconds

int32_t g_alTypes[4] = {-1, -1, -1, -1};  // music, voices, spare, effects
// One line fewer than the types, because the spare type shares the line of the effects.
SND_tdst_VolumeLine* g_apLines[3] = {};    // music, voices, effects
intptr_t g_lMicrophone = -1;

// Progress runs from 0 to 1. A duration of 0 means that no blend is running, and the defaults give
// a steady factor of 1.
struct PitchBlend {
    float progress = 1.0f, start = 1.0f, target = 1.0f, duration = 0.0f;
};
PitchBlend RUXA_PitchBlend;

struct LogEntry {
    int32_t instance;
    uint64_t time;
};
LogEntry g_astLog[kLogSize];
// Equal positions mean an empty log. Entries lie from g_ulRead up to, but not including,
// g_ulWrite, in the order they were played.
uint32_t g_ulWrite = 0, g_ulRead = 0;

MicrophoneManager* g_pMicro = nullptr;
RUXA_tdst_EmitterSlot* g_pSlots = nullptr;

bool On() { return RUXA_gb_SoundOn != 0 && RUXA_gb_SoundDisabled != 1; }

// Families are 0 music, 1 voices, and any other number effects, so the spare type cannot be
// reached this way; RUXA_GetSpareType gives it.
int32_t TypeOf(int32_t family) {
    switch (family) {
    case 0: return g_alTypes[0];
    case 1: return g_alTypes[1];
    default: return g_alTypes[3];
    }
}
SND_tdst_VolumeLine* LineOf(int32_t family) {
    switch (family) {
    case 0: return g_apLines[0];
    case 1: return g_apLines[1];
    default: return g_apLines[2];
    }
}

// An editor id is first turned into a handle, and the handle into a pointer. Callers have to test
// the result for null.
SND_tdst_BinEvent* Event(uint32_t id, bool editor) {
    uint32_t handle = editor ? SND_fn_hGetSoundEventHandleFromEditorId(id) : id;
    return static_cast<SND_tdst_BinEvent*>(plat::FromEngineAddress(handle));
}

// ------------------------------------------------------------ object callbacks

OBJ_tdst_GameObject* Obj(int32_t object) { return RUXA_GameObject(object); }

void Translation(int32_t object, float* out) {
    OBJ_tdst_GameObject* o = Obj(object);
    // Objects without matrices are placed at the origin instead of failing, since the engine needs
    // some position.
    if (!o || !o->pst_Matrices) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    out[0] = m.T.x, out[1] = m.T.y, out[2] = m.T.z;
}

void Velocity(const OBJ_tdst_GameObject* o, float* out) {
    out[0] = out[1] = out[2] = 0;
    // Objects without dynamics count as standing still.
    if (!o || !o->pst_Base || !o->pst_Base->pst_Dyna) return;
    MATH_tdst_Vector v;
    DYN_GetSpeed(o->pst_Base->pst_Dyna, &v);
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}
void DynamicsVelocity(int32_t object, float* out) { Velocity(Obj(object), out); }

void Row(int32_t object, int row, float* out) {
    OBJ_tdst_GameObject* o = Obj(object);
    out[0] = out[1] = out[2] = 0;
    if (!o || !o->pst_Matrices) return;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    // Reads three floats in a row from the first component, so it depends on x, y and z of an axis
    // lying next to each other in MATH_tdst_Matrix. Any row other than 0 and 1 gives the K axis.
    const float* r = row == 0 ? &m.Ix : row == 1 ? &m.Jx : &m.Kx;
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}
void Row0(int32_t o, float* out) { Row(o, 0, out); }
void Row1(int32_t o, float* out) { Row(o, 1, out); }
void Row2(int32_t o, float* out) { Row(o, 2, out); }
void Zero(int32_t, float* out) { out[0] = out[1] = out[2] = 0; }

// Gives the same pitch factor to sounds of all four types, which is how one call of
// RUXA_StartPitchBlend reaches everything; pan and volume stay neutral.
void ExtraInputCallback(int32_t, const SND_tdst_BinEvent*, float* pitch, float* pan, float* volume) {
    if (pitch) *pitch = RUXA_GetPitchBlend();
    if (pan) *pan = 1.0f;
    if (volume) *volume = 1.0f;
}

// Index 1 answers with the value last set by RUXA_SetObjectSoundParam. Index 0 asks for the
// material the object touches, trying three masks in order and taking the first that gives one. 0
// means no value.
int32_t SwitchValueCallback(int32_t object, uint32_t index) {
    OBJ_tdst_GameObject* o = Obj(object);
    if (!o) return 0;
    if (index == 1) {
        const OBJ_tdst_SoundParams* s = o->pst_Extended ? o->pst_Extended->pst_Sound : nullptr;
        return s ? static_cast<int32_t>(s->ul_Query1) : 0;
    }
    if (index == 0) {
        for (uint32_t mask : {0x40u, 0x80u, 0x100000u})
            if (uint32_t m = COL_GetContactMaterial(o, WOR_gpst_CurrentWorld, mask)) return static_cast<int32_t>(m);
    }
    return 0;
}

// Truncates `v` into lo..hi; a value the truncation cannot hold (NaN, huge)
// takes the nearer bound.
int32_t Clamped(double v, int32_t lo, int32_t hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int32_t>(v);
}

// Feeds the engine a whole number per index, limited to 20 for indices 0 and 1 and to 100 for 2
// and 3. Unknown indices and missing objects give 0.
int32_t MultiLayerCallback(int32_t object, uint32_t index, uint32_t) {
    OBJ_tdst_GameObject* o = Obj(object);
    if (!o) return 0;
    switch (index) {
    case 0: return Clamped(MDF_PointDynamics_SumValue(o), 0, 20);
    case 1: {
        float v[3];
        Velocity(o, v);
        // The length of the velocity, rounded to the nearest whole number: (3, 4, 0) gives 5.
        double n = std::nearbyint(std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]));
        return n > 20 ? 20 : static_cast<int32_t>(n);
    }
    case 2:
        // A recorder speed of 1 gives 50, and 2 or more gives the full 100.
        return EventTrackPlayerManager_gpst ? Clamped(double{EventTrackPlayerManager_gpst->f_Speed * 50.0f}, 0, 100)
                                            : 0;
    case 3: {
        MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
        const auto* d = m ? static_cast<const MDF_tdst_ScriptedPose*>(m->p_Data) : nullptr;
        if (!d || d->l_Count <= 0) return 0;
        // A percentage of the active parts: 3 of 8 gives 37. The count was tested above, so there
        // is no division by zero.
        return Clamped(100 * MDF_ScriptedPose_CountActive(m) / d->l_Count, 0, 100);
    }
    default: return 0;
    }
}

int32_t AlwaysAudible(int32_t, intptr_t) { return 1; }

int32_t AudibleCallback(int32_t object, intptr_t) {
    OBJ_tdst_GameObject* o = Obj(object);
    // The two main actors are heard whatever world they are in.
    if (o && (o == AI_gpst_MainActors[0] || o == AI_gpst_MainActors[1])) return 1;
    // Heard unless its world is one the ground under the player names as hidden.
    return WOR_KeyNotInGroundWorld(o && o->pst_World ? o->pst_World->h_Key : BIG_C_InvalidKey);
}

// Answers with positions in the object's own space. Sub key 2 is the emitter slot that
// RUXA_PlayEmitterSound fills, and 1 the centre of the object's sound event zone. Anything else,
// or a missing part, stays at zero.
void SubKeyPositionCallback(int32_t object, int32_t sub_key, float* out) {
    if (!out) return;
    out[0] = out[1] = out[2] = 0;
    OBJ_tdst_GameObject* o = Obj(object);
    if (!o) return;
    if (sub_key == 2) RUXA_GetEmitterPosition(o, out);
    if (sub_key == 1 && o->pst_Extended) {
        MDF_tdst_Modifier* m = MDF_FindModifier(o, MDF_C_Type_SoundEvents, 0, MDF_C_FindByPosition);
        if (m && m->p_Data) {
            MATH_tdst_Vector c{0, 0, 0};
            MDF_SoundEvents_GetZoneCentre(static_cast<const MDF_tdst_SoundEvents*>(m->p_Data), &c);
            out[0] = c.x, out[1] = c.y, out[2] = c.z;
        }
    }
}

// Lets an object bring its own distance values. Returning 0 leaves `out` untouched, which happens
// without a sound record or when bit 0 of l_Id is set.
int32_t RollOffCallback(int32_t object, float* out) {
    OBJ_tdst_GameObject* o = Obj(object);
    if (!o || !o->pst_Extended || !o->pst_Extended->pst_Sound) return 0;
    const OBJ_tdst_SoundParams* s = o->pst_Extended->pst_Sound;
    if (s->l_Id & 1) return 0;
    float satur, clamp;
    // The two words hold the bit patterns of floats, so they are copied byte by byte; a cast would
    // convert the number instead.
    std::memcpy(&satur, &s->ul_Word1, 4);
    std::memcpy(&clamp, &s->ul_Word2, 4);
    out[0] = satur;
    // Bit 1 of l_Id switches the object's own clamp off by passing -1.
    out[1] = (s->l_Id & 2) ? -1.0f : clamp;
    out[2] = s->f_Value1;
    out[3] = s->f_Value2;
    return 1;
}

void Name(int32_t object, char* text, uint32_t size, const char* prefix) {
    if (!text || size == 0) return;
    // -1 is the number RUXA_SoundObject gives for a null object.
    if (object == -1) std::snprintf(text, size, "Ghost Object");
    else std::snprintf(text, size, "%s0x%08x", prefix, static_cast<uint32_t>(object));
}
void MusicName(int32_t, char* text, uint32_t size) {
    if (text && size) std::snprintf(text, size, "music ???");
}
void VoicesName(int32_t o, char* text, uint32_t size) { Name(o, text, size, "Lips:"); }
void EffectsName(int32_t o, char* text, uint32_t size) { Name(o, text, size, "Perso:"); }

void RegisterObjectTypes() {
    // The volume lines come first because each type is registered with one.
    g_apLines[1] = SND_fn_pCreateVolumeLine();
    g_apLines[2] = SND_fn_pCreateVolumeLine();
    g_apLines[0] = SND_fn_pCreateVolumeLine();
    // Music has no place in the world: position, velocity and axes are zero, and it is always
    // audible.
    SND_tdst_ObjectTypeCallbacks still{Zero, Zero, ExtraInputCallback, nullptr, MultiLayerCallback, AlwaysAudible,
                                       Zero, Zero, Zero};
    SND_tdst_ObjectTypeCallbacks voices{Translation, DynamicsVelocity, ExtraInputCallback, SwitchValueCallback,
                                        MultiLayerCallback, AlwaysAudible, Row0, Row1, Row2};
    SND_tdst_ObjectTypeCallbacks spare{Zero, Zero, ExtraInputCallback, nullptr, nullptr, nullptr, Zero, Zero, Zero};
    // Differs from the voices only in AudibleCallback, so effects can be silenced by their world
    // while voices are not.
    SND_tdst_ObjectTypeCallbacks effects{Translation, DynamicsVelocity, ExtraInputCallback, SwitchValueCallback,
                                         MultiLayerCallback, AudibleCallback, Row0, Row1, Row2};
    g_alTypes[0] = SND_fn_lRegisterObjectType(&still, g_apLines[0]);
    g_alTypes[1] = SND_fn_lRegisterObjectType(&voices, g_apLines[1]);
    g_alTypes[2] = SND_fn_lRegisterObjectType(&spare, g_apLines[2]);
    g_alTypes[3] = SND_fn_lRegisterObjectType(&effects, g_apLines[2]);
    SND_tdst_SubKeyCallbacks sub{SubKeyPositionCallback, nullptr, nullptr, 0};
    for (int32_t t : g_alTypes) SND_fn_vSetObjectTypeCallbacks(t, &sub);
    SND_fn_vSetObjectTypeNameCallback(g_alTypes[0], MusicName);
    SND_fn_vSetObjectTypeNameCallback(g_alTypes[1], VoicesName);
    SND_fn_vSetObjectTypeNameCallback(g_alTypes[2], MusicName);
    SND_fn_vSetObjectTypeNameCallback(g_alTypes[3], EffectsName);
    // Only voices and effects ask objects for their own distance values.
    SND_fn_vSetObjectTypeCallback(g_alTypes[1], RollOffCallback);
    SND_fn_vSetObjectTypeCallback(g_alTypes[3], RollOffCallback);
}

// ------------------------------------------------------------ microphone callbacks

void MicPosition(intptr_t, float* out) { MicrophoneManager_GetPosition(out); }
void MicVelocity(intptr_t, float* out) { MicrophoneManager_GetVelocity(out); }
void MicFront(intptr_t, float* out) { MicrophoneManager_GetAxisY(out); }
void MicSide(intptr_t, float* out) { MicrophoneManager_GetAxisX(out); }

int32_t Play(int32_t sub_key, OBJ_tdst_GameObject* o, int32_t family, uint32_t id, int32_t force, bool editor,
             bool at) {
    // A nonzero force opens the gate for this play but does not override sound being off.
    if (!On() || (RUXA_gb_PlayGate == 0 && force == 0)) return -1;
    SND_tdst_BinEvent* e = Event(id, editor);
    if (!e) return -1;
    int32_t type = TypeOf(family);
    int32_t h;
    // Only unforced effects are logged, and only for family number 2 itself, although other
    // numbers also map to the effects type.
    bool logged = force == 0 && family == 2;
    if (at) {
        if (family == 0 || sub_key == -1) {
            // Without a sub key, or for music, the event is sent with no object at all, and it is
            // not logged.
            h = SND_fn_hSendEventAt(-1, -1, type, e, 0.0f);
            logged = false;
        } else {
            h = SND_fn_hSendEventAt(sub_key, RUXA_SoundObject(o), type, e, 0.0f);
        }
    } else {
        // Music is tied to no object even if the caller passes one.
        h = SND_fn_hSendEvent(family == 0 ? -1 : RUXA_SoundObject(o), type, e, 0.0f);
    }
    if (logged) RUXA_LogEffectForRewind(e, h);
    return h;
}

// When write has wrapped round behind read, one ring length is added: write 3 and read 498 give 3
// + 500 - 498 = 5.
uint32_t LogCount() { return g_ulWrite >= g_ulRead ? g_ulWrite - g_ulRead : g_ulWrite + kLogSize - g_ulRead; }

template <class F>
void UnderSoundLock(F f) {
    // The lock is entered only once the engine runs. It is held for the whole call of `f`, because
    // the instance list must not change while it is walked.
    if (!SND_fn_bIsSound3DStarted()) return;
    SND_fn_vEnterCriticalSectionThreadSnd_();
    SND_fn_vMouchardThreadsnd("ruxainterface", __LINE__);
    f();
    SND_fn_vQuitCriticalSectionThreadSnd();
}

}  // namespace

bool RUXA_IsSoundOn() { return On(); }

SND_tdst_BinEvent* RUXA_ResolveEvent(uint32_t id) { return Event(id, RUXA_gb_UseEditorIds != 0); }

// Objects travel through the engine as 32-bit numbers made from their engine addresses, with -1
// for none; RUXA_GameObject turns them back.
int32_t RUXA_SoundObject(const OBJ_tdst_GameObject* o) {
    return o ? static_cast<int32_t>(plat::ToEngineAddress(o)) : -1;
}
OBJ_tdst_GameObject* RUXA_GameObject(int32_t object) {
    return object == -1 ? nullptr
                        : static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(static_cast<uint32_t>(object)));
}

int32_t RUXA_GetFamilyType(int32_t family) { return TypeOf(family); }
int32_t RUXA_GetSpareType() { return g_alTypes[2]; }
SND_tdst_VolumeLine* RUXA_GetFamilyLine(int32_t family) { return LineOf(family); }

// ------------------------------------------------------------ start, close, language

void RUXA_InitSound() {
    if (RUXA_gb_SoundDisabled == 1 || RUXA_gb_SoundOn == 1) return;
    SND_tdst_StartRecord start{nullptr, nullptr, "Sound/"};
    if (!SND_fn_bInitSound3D(&start)) {
        RUXA_gb_SoundOn = 0;
        return;
    }
    // Set before the steps below, because RUXA_SetLanguage does nothing while On is false.
    RUXA_gb_SoundOn = 1;
    RUXA_RegisterMicrophone();
    RegisterObjectTypes();
    SND_fn_vSetMasterDirectory("sound/");
    RUXA_SetLanguage();
    // The directory and the language are already set when the project is loaded. If the load fails
    // sound is off again, but the managers are still created.
    if (!SND_fn_bLoadProject("gamesnd")) RUXA_gb_SoundOn = 0;
    MusicManager::Create();
    RUXA_CreateEmitterSlots();
    CVoiceManager::Create();
    // Comes after RUXA_SetLanguage, so on a first start that call sets the language without
    // reloading a bank set.
    RUXA_gb_UseEditorIds = 1;
}

void RUXA_CloseSound() {
    // The engine goes down first, before the listener, slots and managers that its callbacks and
    // sounds refer to are freed.
    SND_fn_vDesInitSound3D();
    MicrophoneManager_Destroy();
    MusicManager::Destroy();
    RUXA_FreeEmitterSlots();
    CVoiceManager::Destroy();
    g_lMicrophone = -1;
    for (int32_t& t : g_alTypes) t = -1;
    for (SND_tdst_VolumeLine*& l : g_apLines) l = nullptr;
}

void RUXA_SetLanguage() {
    if (!On()) return;
    // Sounds are stopped before the bank set they may come from is unloaded.
    RUXA_StopAllSounds();
    char key[16];
    std::snprintf(key, sizeof key, "0x%08x", WOR_gul_ListBankSetKey);
    // A reload is needed only once the project is in use and a list bank set is known; 0xFFFFFFFF
    // means there is none.
    bool reload = RUXA_gb_UseEditorIds != 0 && WOR_gul_ListBankSetKey != 0xFFFFFFFFu;
    if (reload) SND_fn_bUnloadBankSetSync(key);
    const char* name = "english";
    switch (TEXT_GetCurrentLanguage()) {
    case 1: case 6: name = "french"; break;
    case 2: case 7: name = "spanish"; break;
    case 3: name = "italian"; break;
    case 4: name = "german"; break;
    default: break;
    }
    SND_fn_vSetCurrentLanguage(name);
    if (reload) {
        // The old bank set is already gone here. "chglang" is loaded in its place and waited for,
        // then its unload and the load of the real set are requested and committed together.
        SND_fn_bLoadBankSetSync("chglang");
        SND_fn_pRequestBankSetUnload("chglang", 1);
        SND_fn_pRequestBankSetLoad(key, 1);
        SND_fn_vCommitBankSetRequests();
    }
}

// Takes the address of the caller's pointer so that it can be cleared, which makes a second call
// do nothing.
void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record) {
    if (!record || !*record) return;
    OBJ_Free(*record);
    *record = nullptr;
}

// ------------------------------------------------------------ plays

int32_t RUXA_PlaySound(OBJ_tdst_GameObject* o, int32_t family, uint32_t event, int32_t force) {
    return Play(-1, o, family, event, force, RUXA_gb_UseEditorIds != 0, false);
}
// Takes an editor id whatever RUXA_gb_UseEditorIds says, while RUXA_PlaySound reads its number by
// that setting.
int32_t RUXA_PlaySoundById(OBJ_tdst_GameObject* o, int32_t family, uint32_t editor_id, int32_t force) {
    return Play(-1, o, family, editor_id, force, true, false);
}
// The sub key tells SubKeyPositionCallback which point of the object to answer with; -1 plays
// without an object.
int32_t RUXA_PlaySoundAt(int32_t sub_key, OBJ_tdst_GameObject* o, int32_t family, uint32_t event, int32_t force) {
    return Play(sub_key, o, family, event, force, RUXA_gb_UseEditorIds != 0, true);
}
int32_t RUXA_PlaySoundAtById(int32_t sub_key, OBJ_tdst_GameObject* o, int32_t family, uint32_t editor_id,
                             int32_t force) {
    return Play(sub_key, o, family, editor_id, force, true, true);
}

bool RUXA_IsSoundPlaying(int32_t instance) {
    // -1, the result of a play that did not start, can be passed here and counts as not playing;
    // so does everything while sound is off.
    return On() && instance != -1 && SND_fn_bIsInstancePlaying(instance);
}

void RUXA_StopSound(int32_t instance, float fade) {
    if (On()) SND_fn_vStopSoundInstance(instance, fade, 0);
}
void RUXA_StopAllSounds() {
    if (On()) SND_fn_vStopAllInstancesNow();
}
void RUXA_StopAllSoundsWithFade(float fade, uint32_t curve) {
    if (On()) SND_fn_vStopAllInstances(fade, curve);
}
void RUXA_StopFamily(int32_t family) {
    if (On()) SND_fn_vStopObjectType(TypeOf(family), 0.0f, 0);
}
void RUXA_StopFamilyWithFade(int32_t family, float fade, uint32_t curve) {
    if (On()) SND_fn_vStopObjectType(TypeOf(family), fade, curve);
}
void RUXA_ForgetObject(OBJ_tdst_GameObject* o, int32_t family) {
    if (On()) SND_fn_vObjectRemoved(RUXA_SoundObject(o), TypeOf(family));
}

int32_t RUXA_GetLastEventOfFamily(int32_t family) {
    if (!On()) return -1;
    SND_tdst_BinEvent* e = SND_fn_lGetObjectTypeLastEvent(TypeOf(family));
    // The result is an editor id, not a handle, whatever RUXA_gb_UseEditorIds says.
    return e ? SND_fn_lGetEventEditorId(e) : -1;
}

float RUXA_GetEventLength(uint32_t event) {
    SND_tdst_BinEvent* e = Event(event, RUXA_gb_UseEditorIds != 0);
    // An event that cannot be resolved has length 0, so after a rewind the voice manager takes
    // such a line as already over once its start has passed.
    return e ? SND_fn_rGetEventLength(e) : 0.0f;
}

// Gives 1 if either of the two lowest resource flags is set. The voice manager uses it to find
// lines that must wait while two or more music slots sound.
int32_t RUXA_TestEventFlags(uint32_t event) {
    SND_tdst_BinEvent* e = Event(event, RUXA_gb_UseEditorIds != 0);
    if (!e) return 0;
    SND_tdst_EventInfo info{};
    info.ulRequest = 8;
    SND_fn_vGetEventInfo(e, &info);
    return (info.ulResourceFlags & 3) != 0 ? 1 : 0;
}

void RUXA_SetObjectSoundParam(OBJ_tdst_GameObject* o, uint32_t value) {
    if (!o || !o->pst_Extended) return;
    if (!o->pst_Extended->pst_Sound)
        ERR_AssertFailed(0, "Libraries\\ENGine\\Sources\\Ruxa\\ruxainterface", __LINE__, "0",
                         "The SoundParam not allocated.", nullptr, 1);
    o->pst_Extended->pst_Sound->ul_Query1 = value;
}

// ------------------------------------------------------------ pause, resume

void RUXA_PauseAllSounds() {
    if (!On()) return;
    SND_fn_vPauseAllInstances();
    // The voice queue must stand still too, or a waiting line whose start time comes would begin
    // during the pause.
    CVoiceManager::SetPaused(1);
}
void RUXA_ResumeAllSounds() {
    if (!On()) return;
    SND_fn_vResumeAllInstances();
    // The event of the current state may have been changed meanwhile, so the music is brought up
    // to date after the old sounds are resumed.
    MusicManager::ApplyStateEvent();
    CVoiceManager::SetPaused(0);
}
void RUXA_ResumeAllSoundsWithFade(float fade, uint32_t curve) {
    if (!On()) return;
    SND_fn_vResumeAllInstancesWithFade(fade, curve);
    MusicManager::ApplyStateEvent();
    CVoiceManager::SetPaused(0);
}
void RUXA_PauseFamily(int32_t family) {
    if (!On()) return;
    SND_fn_vPauseObjectTypeInstances(TypeOf(family));
    // The queue is tied to family 1 alone; pausing music or effects leaves it running.
    if (family == 1) CVoiceManager::SetPaused(1);
}
void RUXA_ResumeFamily(int32_t family) {
    if (!On()) return;
    SND_fn_vResumeObjectTypeInstances(TypeOf(family));
    if (family == 1) CVoiceManager::SetPaused(0);
    if (family == 0) MusicManager::ApplyStateEvent();
}
void RUXA_PauseAllButFamily(int32_t family) {
    if (!On()) return;
    SND_fn_vPauseAllButObjectType(TypeOf(family));
    // The voices are among the paused families unless they are the one left out.
    if (family != 1) CVoiceManager::SetPaused(1);
}
void RUXA_ResumeAllButFamily(int32_t family) {
    if (!On()) return;
    SND_fn_vResumeAllButObjectType(TypeOf(family));
    if (family != 1) CVoiceManager::SetPaused(0);
    // Music is brought up to date only if it was among the families resumed.
    if (family != 0) MusicManager::ApplyStateEvent();
}
void RUXA_PauseObjectFamily(OBJ_tdst_GameObject* o, int32_t family) {
    if (!On()) return;
    int32_t object = RUXA_SoundObject(o), type = TypeOf(family);
    // An instance must match both the object and the type, so the other families of the same
    // object play on. The voice queue is not paused here, not even for family 1.
    UnderSoundLock([&] {
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
            if (i->lObject == object && i->lType == type) SND_fn_vPauseInstance(i);
    });
}
void RUXA_ResumeObjectFamily(OBJ_tdst_GameObject* o, int32_t family) {
    if (!On()) return;
    int32_t object = RUXA_SoundObject(o), type = TypeOf(family);
    UnderSoundLock([&] {
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
            if (i->lObject == object && i->lType == type) SND_fn_vResumeInstance(i);
    });
}

// ------------------------------------------------------------ volumes

float RUXA_GetFamilyVolume(int32_t family) { return On() ? SND_fn_rGetVolumeLine(LineOf(family)) : 0.0f; }
void RUXA_SetFamilyVolume(int32_t family, float db) {
    if (On()) SND_fn_vSetVolumeLine(LineOf(family), db);
}
float RUXA_GetObjectVolume(OBJ_tdst_GameObject* o, int32_t family) {
    return On() ? SND_fn_rGetObjectVolume(RUXA_SoundObject(o), TypeOf(family)) : 0.0f;
}
void RUXA_SetObjectVolume(OBJ_tdst_GameObject* o, int32_t family, float db) {
    if (On()) SND_fn_vSetObjectVolume(RUXA_SoundObject(o), TypeOf(family), db);
}
// 0 dB is the neutral level, so the object is neither raised nor lowered.
void RUXA_ResetObjectVolume(OBJ_tdst_GameObject* o, int32_t family) {
    if (On()) SND_fn_vSetObjectVolume(RUXA_SoundObject(o), TypeOf(family), 0.0f);
}
float RUXA_GetTypeVolume(int32_t family) { return On() ? SND_fn_rGetTypeVolume(TypeOf(family)) : 0.0f; }
void RUXA_SetTypeVolume(int32_t family, float db) {
    if (!On()) return;
    // 7 stands for all three families here; RUXA_GetTypeVolume has no such case and reads 7 as
    // effects.
    if (family == 7) {
        for (int32_t f = 0; f < 3; ++f) SND_fn_vSetTypeVolume(TypeOf(f), db);
        return;
    }
    SND_fn_vSetTypeVolume(TypeOf(family), db);
}

// ------------------------------------------------------------ blend, Doppler, output

void RUXA_StartPitchBlend(float target, float duration) {
    // Read before the other fields change, so a blend started in the middle of another goes on
    // from the factor heard at that moment. The duration must be above 0, because
    // RUXA_UpdatePitchBlend does not move the progress otherwise.
    RUXA_PitchBlend.start = RUXA_GetPitchBlend();
    RUXA_PitchBlend.target = target;
    RUXA_PitchBlend.duration = duration;
    RUXA_PitchBlend.progress = 0.0f;
}

void RUXA_UpdatePitchBlend() {
    PitchBlend& b = RUXA_PitchBlend;
    // Also written so that a NaN duration counts as no blend.
    if (!(b.duration > 0.0f)) return;
    // Each call adds the frame's share: 0.5 seconds of a 2 second blend add 0.25. Calling it twice
    // in a frame would double the speed.
    b.progress += TIM_gf_FrameTime / b.duration;
    if (b.progress >= 1.0f) {
        b.progress = 1.0f;
        // Ends the blend; from then on RUXA_GetPitchBlend gives the target itself.
        b.duration = 0.0f;
    }
}

float RUXA_GetPitchBlend() {
    const PitchBlend& b = RUXA_PitchBlend;
    if (b.progress <= 0.0f) return b.start;
    if (b.progress >= 1.0f) return b.target;
    // From 1.0 to 0.5 at progress 0.25 this gives 0.75 * 1.0 + 0.25 * 0.5 = 0.875.
    return (1.0f - b.progress) * b.start + b.progress * b.target;
}

void RUXA_SetDopplerFactor(float factor) {
    if (On()) SND_fn_vSetDopplerFactorReal(factor);
}
// Gives true while sound is off, whereas RUXA_SetOutputMode1 gives false then.
bool RUXA_IsOutputMode1() { return !On() || SND_fn_lGetOutputMode() == 1; }
bool RUXA_SetOutputMode1() { return On() && SND_fn_bSetOutputModeLocked(1); }
void RUXA_SetChannelValue(float value, float time, int32_t channel) {
    if (On()) SND_fn_vSetChannelValueReal(value, time, 0, channel, 0);
}
bool RUXA_ChangeSubMap(int32_t sub_map) { return On() && SND_fn_bChangeSubMap(sub_map); }

bool SND_fn_bGetPlatformDigit(char* out) {
    if (out) *out = '0';
    return true;
}
bool SND_fn_bSetOutputModeLocked(int32_t mode) { return SND_fn_bSetOutputModeTool(mode); }

// ------------------------------------------------------------ rewind log

void RUXA_LogEffectForRewind(SND_tdst_BinEvent* event, int32_t instance) {
    SND_tdst_EventInfo info{};
    info.ulRequest = 1;
    SND_fn_vGetEventInfo(event, &info);
    // Events of these two kinds are left out of the log, so a rewind does not stop them.
    if (info.ulKind == 3 || info.ulKind == 4) return;
    uint32_t next = (g_ulWrite + 1) % kLogSize;
    // A full log keeps its old entries and drops the new one, so RUXA_TrimEffectLog has to run
    // often enough to make room.
    if (next == g_ulRead) return;
    g_astLog[g_ulWrite] = {instance, TIM_gull_CurrentTime};
    g_ulWrite = next;
}

// Expects the clock to be back at the earlier time already. Effects logged later than that belong
// to the stretch taken back and are stopped, newest first.
void RUXA_StopEffectsAfterRewind() {
    uint32_t count = LogCount();
    if (count == 0) {
        g_ulWrite = g_ulRead = 0;
        return;
    }
    for (uint32_t i = 1; i <= count; ++i) {
        uint32_t at = (g_ulWrite + kLogSize - i) % kLogSize;
        if (g_astLog[at].time > TIM_gull_CurrentTime) {
            SND_fn_vStopSoundInstanceNow(g_astLog[at].instance);
            continue;
        }
        // Times rise through the log, so the first entry not later than now ends the search. With
        // write at 5 and entries 4 and 3 stopped, entry 2 stays and write becomes 3.
        g_ulWrite = (at + 1) % kLogSize;
        return;
    }
    g_ulWrite = g_ulRead = 0;
}

void RUXA_TrimEffectLog() {
    uint32_t count = LogCount();
    if (count == 0) {
        g_ulWrite = g_ulRead = 0;
        return;
    }
    // With the clock at 30000000 the limit is 21000000; entries before it lie further back than a
    // rewind can reach.
    uint64_t oldest = TIM_gull_CurrentTime - kRewindSpan;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = (g_ulRead + i) % kLogSize;
        if (g_astLog[at].time >= oldest) {
            // The first entry young enough becomes the new read position; if none is, the log is
            // emptied below.
            g_ulRead = at;
            return;
        }
    }
    g_ulWrite = g_ulRead = 0;
}

// ------------------------------------------------------------ listener

MicrophoneManager* MicrophoneManager_Create() {
    if (!g_pMicro) g_pMicro = static_cast<MicrophoneManager*>(GetMainGameAllocator()->Malloc(sizeof(MicrophoneManager)));
    if (!g_pMicro) return nullptr;
    // Also done when the manager already exists, so another call puts the listener back on the
    // first main actor.
    g_pMicro->pst_A = g_pMicro->pst_Orientation = AI_gpst_MainActors[0];
    g_pMicro->pst_B = nullptr;
    g_pMicro->f_Factor = 0.0f;
    return g_pMicro;
}
MicrophoneManager* MicrophoneManager_Get() { return g_pMicro; }
void MicrophoneManager_Destroy() {
    if (g_pMicro) OBJ_Free(g_pMicro);
    g_pMicro = nullptr;
}
void MicrophoneManager_SetObject(OBJ_tdst_GameObject* o) {
    if (!g_pMicro) return;
    g_pMicro->pst_A = o;
    // A null second object means the listener follows one object alone. The orientation object is
    // separate and stays as it was.
    g_pMicro->pst_B = nullptr;
}
void MicrophoneManager_SetObjects(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, float factor) {
    if (!g_pMicro) return;
    g_pMicro->pst_A = a;
    g_pMicro->pst_B = b;
    g_pMicro->f_Factor = factor;
}
void MicrophoneManager_SetOrientation(OBJ_tdst_GameObject* o) {
    if (g_pMicro) g_pMicro->pst_Orientation = o;
}

void RUXA_Vec3Blend(float* out, const float* a, const float* b, float t) {
    // t is the weight of a: 1 gives a and 0 gives b. With a at 10, b at 0 and t at 0.25 the result
    // is 2.5.
    for (int k = 0; k < 3; ++k) out[k] = b[k] + t * (a[k] - b[k]);
}

void MicrophoneManager_GetPosition(float* out) {
    out[0] = out[1] = out[2] = 0;
    if (!g_pMicro || !g_pMicro->pst_A) return;
    float a[3];
    Translation(RUXA_SoundObject(g_pMicro->pst_A), a);
    if (g_pMicro->pst_B) {
        float b[3];
        Translation(RUXA_SoundObject(g_pMicro->pst_B), b);
        RUXA_Vec3Blend(out, a, b, g_pMicro->f_Factor);
    } else {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
    }
}

// With two objects this is the plain mean of both velocities; unlike the position, it does not use
// f_Factor.
void MicrophoneManager_GetVelocity(float* out) {
    out[0] = out[1] = out[2] = 0;
    if (!g_pMicro || !g_pMicro->pst_A) return;
    float a[3];
    Velocity(g_pMicro->pst_A, a);
    if (g_pMicro->pst_B) {
        float b[3];
        Velocity(g_pMicro->pst_B, b);
        for (int k = 0; k < 3; ++k) out[k] = 0.5f * (a[k] + b[k]);
    } else {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
    }
}

// The axis of the orientation object is handed over with its sign turned. Without such an object a
// fixed unit axis is given, so that the engine gets a direction rather than zeros.
void MicrophoneManager_GetAxisY(float* out) {
    if (!g_pMicro || !g_pMicro->pst_Orientation) {
        out[0] = 0, out[1] = 1, out[2] = 0;
        return;
    }
    Row(RUXA_SoundObject(g_pMicro->pst_Orientation), 1, out);
    for (int k = 0; k < 3; ++k) out[k] = -out[k];
}

void MicrophoneManager_GetAxisX(float* out) {
    if (!g_pMicro || !g_pMicro->pst_Orientation) {
        out[0] = 1, out[1] = 0, out[2] = 0;
        return;
    }
    Row(RUXA_SoundObject(g_pMicro->pst_Orientation), 0, out);
    for (int k = 0; k < 3; ++k) out[k] = -out[k];
}

void RUXA_RegisterMicrophone() {
    // The listener object and the callbacks are in place before the engine's microphone is
    // created.
    MicrophoneManager_Create();
    SND_tdpfnMicroCallback callbacks[4] = {MicPosition, MicVelocity, MicFront, MicSide};
    SND_fn_vSetMicrophoneCallbacks(callbacks);
    g_lMicrophone = SND_fn_lCreateMicrophone();
}

// ------------------------------------------------------------ emitter slots

void RUXA_CreateEmitterSlots() {
    if (!g_pSlots)
        g_pSlots = static_cast<RUXA_tdst_EmitterSlot*>(
            GetMainGameAllocator()->Malloc(sizeof(RUXA_tdst_EmitterSlot) * RUXA_C_EmitterSlots));
    if (!g_pSlots) return;
    // The memory is not cleared by Malloc, so each slot is marked free here. A later call clears
    // slots in use too, without stopping their sounds.
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k) g_pSlots[k] = {nullptr, -1, {0, 0, 0}};
}
RUXA_tdst_EmitterSlot* RUXA_GetEmitterSlots() { return g_pSlots; }
void RUXA_ResetEmitterSlots() {
    if (!g_pSlots) return;
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k) {
        g_pSlots[k].pst_Object = nullptr;
        g_pSlots[k].l_Instance = -1;
    }
}
void RUXA_FreeEmitterSlots() {
    if (g_pSlots) OBJ_Free(g_pSlots);
    g_pSlots = nullptr;
}
// Frees the slots whose sound has ended. Those already free have instance -1, which counts as not
// playing, so clearing them again changes nothing.
void RUXA_PurgeEmitterSlots() {
    if (!g_pSlots) return;
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k)
        if (!RUXA_IsSoundPlaying(g_pSlots[k].l_Instance)) {
            g_pSlots[k].pst_Object = nullptr;
            g_pSlots[k].l_Instance = -1;
        }
}

// Gives an object one emitter sound at a time, at a fixed point on it. 1 means that a slot was
// taken, even if the play gave no handle; the next purge frees such a slot again.
int32_t RUXA_PlayEmitterSound(uint32_t editor_id, OBJ_tdst_GameObject* o, const float* position) {
    if (!g_pSlots || !o || !o->pst_Matrices) return 0;
    RUXA_PurgeEmitterSlots();
    RUXA_tdst_EmitterSlot* free_slot = nullptr;
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k) {
        // The search goes through all slots, since the object may stand behind a free one; the
        // last free slot found is used.
        if (g_pSlots[k].pst_Object == o) return 0;
        if (g_pSlots[k].l_Instance == -1) free_slot = &g_pSlots[k];
    }
    if (!free_slot) return 0;
    MATH_tdst_Matrix inverse;
    // The world position is turned into the object's own space, so the point moves with the
    // object: for an unturned, unscaled object at (10, 0, 0), the position (12, 0, 0) is kept as
    // (2, 0, 0).
    MATH_InvertMatrix(&inverse, &o->pst_Matrices[0]);
    MATH_tdst_Vector world{position[0], position[1], position[2]}, local;
    MATH_TransformVertex(&local, &inverse, &world);
    // The slot is the object's before the play asks for its position.
    *free_slot = {o, -1, {local.x, local.y, local.z}};
    free_slot->l_Instance = RUXA_PlaySoundAtById(2, o, 2, editor_id, 0);
    return 1;
}

int32_t RUXA_UpdateEmitterSlot(RUXA_tdst_EmitterSlot* slots, uint32_t editor_id, OBJ_tdst_GameObject* o,
                               const float* position) {
    // Only the table owned here is accepted; any other pointer gives 0 and plays nothing.
    if (!slots || slots != g_pSlots) return 0;
    return RUXA_PlayEmitterSound(editor_id, o, position);
}

void RUXA_GetEmitterPosition(OBJ_tdst_GameObject* o, float* out) {
    // Stays zero, the object's own origin, when no slot belongs to the object.
    out[0] = out[1] = out[2] = 0;
    if (!g_pSlots) return;
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k)
        if (g_pSlots[k].pst_Object == o) {
            out[0] = g_pSlots[k].af_Local[0], out[1] = g_pSlots[k].af_Local[1], out[2] = g_pSlots[k].af_Local[2];
            return;
        }
}

// Clears the pointers to an object that is going away, since the listener callbacks would
// otherwise read it later. It stops no sound. Losing pst_A puts the listener at the origin, while
// losing only pst_B leaves it at pst_A.
void RUXA_ObjectRemoved(OBJ_tdst_GameObject* o) {
    if (!o) return;
    if (g_pMicro) {
        if (g_pMicro->pst_A == o) g_pMicro->pst_A = nullptr;
        if (g_pMicro->pst_B == o) g_pMicro->pst_B = nullptr;
        if (g_pMicro->pst_Orientation == o) g_pMicro->pst_Orientation = nullptr;
    }
    if (g_pSlots)
        for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k)
            if (g_pSlots[k].pst_Object == o) g_pSlots[k] = {nullptr, -1, {0, 0, 0}};
}

namespace ruxa {
// Resets flags, types, lines, blend and log positions. The listener and the emitter slots are not
// freed here and keep their contents.
void ResetForTests() {
    RUXA_gb_SoundOn = 0;
    RUXA_gb_SoundDisabled = 0;
    RUXA_gb_UseEditorIds = 0;
    RUXA_gb_PlayGate = 1;
    RUXA_PitchBlend = PitchBlend{};
    g_ulWrite = g_ulRead = 0;
    for (int32_t& t : g_alTypes) t = -1;
    for (SND_tdst_VolumeLine*& l : g_apLines) l = nullptr;
    g_lMicrophone = -1;
}
uint32_t EffectLogCount() { return LogCount(); }
}  // namespace ruxa
