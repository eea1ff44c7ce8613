// The game-flow functions 16500-16505.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"

#include <cstring>

#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"

namespace {

// Owned here while not null and allocated with new[]. It leaves through AI_PendingTextTake or is
// released by AI_PendingTextFree.
char* g_pending = nullptr;

}  // namespace

// The pointer is only lent: a later append changes the text behind it, and AI_PendingTextFree
// makes it invalid.
const char* AI_PendingText() { return g_pending; }

// The new owner must release the buffer with delete[]. Clearing g_pending keeps later appends from
// writing into a buffer that now belongs to someone else, and keeps AI_PendingTextFree from
// deleting it a second time.
char* AI_PendingTextTake() {
    char* p = g_pending;
    g_pending = nullptr;
    return p;
}

void AI_PendingTextFree() {
    delete[] g_pending;
    // Cleared so that a second call does nothing and the next append allocates again.
    g_pending = nullptr;
}

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_GAMESaveSlotSet_C(int32_t level_code) {
    PCHD_SetCurrentSaveSlot(static_cast<uint32_t>(AI_SaveLevelSlot(level_code)));
}

void AI_EvalFunc_GAMELoadingScreenStart_C() { PCVideoPlayer::GetInstance()->StartLoadingScreen(); }

void AI_EvalFunc_GAMEMovieSet_C(int32_t kind, int32_t number) { PCVideoPlayer::GetInstance()->SetMovie(kind, number); }

int32_t AI_EvalFunc_GAMESaveResultShow_C(int32_t status) {
    // The save state the scripts read: 1 written, 2 failed.
    return PCMenu_OnSaveResult(status == 1);
}

int32_t AI_EvalFunc_GAMELoadResultShow_C() { return PCMenu_OnLoadResult(); }

float AI_EvalFunc_TIMEEngineGet_C() { return PC_GetTimeSeconds(); }

// Packs the options into one word: bits 0-1 the frequency, bits 2, 3 and 9 set when look,
// navigation and tutorials are 0, and four bits for each volume from bit 16 up. Without settings
// the answer is 0.
int32_t AI_EvalFunc_GAMEOptionFlagsGet_C() {
    const GameSettingsMgr* g = PC_GetGameSettings();
    if (!g) return 0;
    const GameSettingsVideo& v = g->m.st_Video;
    uint32_t flags = static_cast<uint32_t>(v.l_Frequency) & 3u;
    if (v.l_LookNormal == 0) flags |= 0x4;
    if (v.l_NavNormal == 0) flags |= 0x8;
    if (v.l_Tutorials == 0) flags |= 0x200;
    // Volumes in fifteenths: effects, voices, music.
    const float* volume = g->m.st_Audio.af_Volume;
    // Expects 0 to 1 and rounds down: 0.5 gives 7.5 and so 7, 1.0 gives 15. The mask keeps each
    // volume out of its neighbour's bits.
    auto fifteenths = [](float f) { return static_cast<uint32_t>(f * 15.0f) & 0xFu; };
    flags |= fifteenths(volume[2]) << 16;
    flags |= fifteenths(volume[1]) << 20;
    flags |= fifteenths(volume[0]) << 24;
    return static_cast<int32_t>(flags);
}

void AI_EvalFunc_SEQTextAppend_C(const char* text) {
    if (!g_pending) {
        g_pending = new char[AI_C_PendingTextSize];
        g_pending[0] = '\0';
    }
    // Comes after the allocation, so a null text still leaves an empty buffer behind.
    if (!text) return;
    const size_t have = std::strlen(g_pending), add = std::strlen(text);
    // A text that does not fit is dropped whole, not cut: after 200 characters, 55 more fit and 56
    // do not, as one byte is kept for the terminator.
    if (have + add > AI_C_PendingTextSize - 1) return;
    // The extra byte copies the terminator. The text must not lie in the pending buffer itself,
    // since memcpy does not allow overlap.
    std::memcpy(g_pending + have, text, add + 1);
}

int32_t AI_EvalFunc_GAMEVideoPlayFile_C(const char* file, int32_t skippable, int32_t loop) {
    // Script text names the file: nothing outside the movie folder is opened.
    if (!file || !*file || std::strpbrk(file, "/\\:") || std::strstr(file, "..")) return 0;
    return VIDEO_Play(file, skippable, loop);
}

int32_t AI_EvalFunc_GAMEVideoPlay_C(int32_t kind, int32_t number, int32_t skippable, int32_t loop) {
    return VIDEO_PlayByType(kind, number, skippable, loop);
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_GAMESaveSlotSet(AI_Node* node) {
    AI_EvalFunc_GAMESaveSlotSet_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMELoadingScreenStart(AI_Node* node) {
    AI_EvalFunc_GAMELoadingScreenStart_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMEMovieSet(AI_Node* node) {
    const int32_t number = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    AI_EvalFunc_GAMEMovieSet_C(kind, number);
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMESaveResultShow(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_GAMESaveResultShow_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMELoadResultShow(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_GAMELoadResultShow_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_TIMEEngineGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_TIMEEngineGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMEVideoPlayFile(AI_Node* node) {
    // Arguments come off last first. The integers go into locals because C++ leaves the evaluation
    // order of call arguments open; only one take may stay inside the call.
    const int32_t loop = AI_TakeInt();
    const int32_t skippable = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GAMEVideoPlayFile_C(AI_TakeString(), skippable, loop));
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMEVideoPlay(AI_Node* node) {
    const int32_t loop = AI_TakeInt();
    const int32_t skippable = AI_TakeInt();
    const int32_t number = AI_TakeInt();
    const int32_t kind = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GAMEVideoPlay_C(kind, number, skippable, loop));
    return node + 1;
}

AI_Node* AI_EvalFunc_SEQTextAppend(AI_Node* node) {
    AI_EvalFunc_SEQTextAppend_C(AI_TakeString());
    return node + 1;
}
