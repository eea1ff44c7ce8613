/*
 * Moves the player's options between the live settings, the packed options word and the menu. The
 * stores read a setting and pack it into its bit field, the applies unpack the fields into the
 * settings, and both refresh the shared references first. Menu messages change the live settings
 * directly; some of them also store the word at once, while the others leave it as it was until a
 * later store. Volumes are read back from the sound system as levels, so the bars and the word
 * both follow what is really set.
 */
#include "GameScripts/GameFlow/MenusOptions.h"

#include <cmath>

#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

using namespace menus;

namespace {

// 10^(96/20) as a float: the amplitude of full volume over silence.
constexpr float kFullAmplitude = 63095.734375f;
constexpr uint32_t kMoveSound = 0xF00E0006u;
constexpr uint32_t kVoicePreview = 0xF00A0001u;
constexpr uint32_t kLanguageSound = 0xF0070070u;

// Without a game state the reference goes to a static dummy, so callers can read and write with no
// null test; what is written there never reaches a save.
int32_t& Word() {
    static int32_t none = 0;
    int32_t* w = GameStateWord(GameState_mi_Options);
    return w ? *w : none;
}
int32_t GameStateGet(int32_t offset) {
    const int32_t* w = GameStateWord(offset);
    return w ? *w : 0;
}
void GameStateSet(int32_t offset, int32_t v) {
    if (int32_t* w = GameStateWord(offset)) *w = v;
}
// Replaces one field and leaves the other bits alone. SetBits(4, 4, 3) builds mask 0xF0 and writes
// 0x30; a value too wide for the field loses its upper bits, so callers check ranges first. The
// count must stay below 32 for the shift.
void SetBits(int32_t first, int32_t count, int32_t value) {
    const uint32_t mask = ((1u << count) - 1u) << first;
    Word() = int32_t((uint32_t(Word()) & ~mask) | ((uint32_t(value) << first) & mask));
}
// The shift is done unsigned, so a set top bit is not smeared down into the field.
int32_t Bits(int32_t first, int32_t count) { return int32_t((uint32_t(Word()) >> first) & ((1u << count) - 1u)); }

}  // namespace

// Between the ends this comes to 20 * log10(level / 9): level 3 gives about -9.5 dB and level 8
// about -1 dB. Level 0 needs its own case because its logarithm has no finite value.
float Menus_VolumeOfLevel(int32_t level) {
    if (level < 1) return -96.0f;
    if (level > 8) return 0.0f;
    return 20.0f * std::log10(float(level) / 9.0f * kFullAmplitude) - 96.0f;
}

int32_t Menus_LevelOfVolume(float db) {
    // The bias keeps an exact level in place (3 becomes 3.4 and rounds to 3) but lifts a volume in
    // between: 3.2 becomes 3.6 and rounds to 4.
    const float level = std::pow(10.0f, (db + 96.0f) / 20.0f) / kFullAmplitude * 9.0f + 0.4f;
    const int32_t rounded = int32_t(std::lround(level));
    return rounded < 0 ? 0 : rounded > 9 ? 9 : rounded;
}

void Menus_fn_GetVolumeLevel(OBJ_tdst_GameObject*, int32_t* out, int32_t family) {
    *out = Menus_LevelOfVolume(AI_EvalFunc_SNDFamilyVolumeGet_C(family));
}

void Menus_fn_SetVolumeLevel(OBJ_tdst_GameObject*, int32_t* ok, int32_t family, int32_t level) {
    *ok = level >= 0 && level <= 9 ? 1 : 0;
    AI_EvalFunc_SNDFamilyVolumeSet_C(family, Menus_VolumeOfLevel(level));
}

void Menus_fn_StoreCameraOptions(OBJ_tdst_GameObject*) {
    Refresh();
    int32_t level = GameStateGet(GameState_mi_CameraLevel);
    // The field has two bits, so an unchecked 4 would be stored as 0; clamping keeps it at the
    // nearer end, 3.
    if (level < 0 || level > 3) {
        AI_DiagError("Menus : camera level out of range");
        level = level < 0 ? 0 : 3;
    }
    SetBits(0, 2, level);
    SetBits(2, 1, GameStateGet(GameState_mb_LookInversion) != 0);
    SetBits(3, 1, GameStateGet(GameState_mb_NavInversion) != 0);
}

void Menus_fn_StoreLanguage(OBJ_tdst_GameObject*) {
    Refresh();
    int32_t language = TEXT_GetCurrentLanguage();
    // The language field has four bits; an index the text system does not know is reported and
    // stored as language 0.
    if (language < 0 || language >= TEXT_GetLanguageCount()) {
        AI_DiagError("Menus : language out of range");
        language = 0;
    }
    SetBits(4, 4, language);
}

void Menus_fn_StorePadSetting(OBJ_tdst_GameObject*) {
    Refresh();
    SetBits(8, 1, AI_EvalFunc_INOScriptPadValueGet_C() != 0);
}

void Menus_fn_StoreTutorials(OBJ_tdst_GameObject*) {
    Refresh();
    // The bit is inverted: set means tutorials off, so a word of 0 has them on.
    // Menus_fn_ApplyTutorials inverts it back.
    SetBits(9, 1, GameStateGet(GameState_mb_TutorialsOn) == 0);
}

void Menus_fn_StoreVolumes(OBJ_tdst_GameObject* me) {
    Refresh();
    for (int32_t family = 0; family < 3; ++family) {
        int32_t level = 0;
        Menus_fn_GetVolumeLevel(me, &level, family);
        // Families 0, 1 and 2 go to bits 24-27, 20-23 and 16-19; Menus_fn_ApplyVolumes must use
        // the same places.
        SetBits(24 - 4 * family, 4, level);
    }
}

void Menus_fn_StoreOptions(OBJ_tdst_GameObject* me) {
    Menus_fn_StoreVolumes(me);
    Menus_fn_StoreCameraOptions(me);
    Menus_fn_StorePadSetting(me);
    Menus_fn_StoreTutorials(me);
    Menus_fn_StoreLanguage(me);
    // The profile bits are brought down first because SetBits shifts them up again: 0x5000 becomes
    // 5 and lands at 0x5000. The old field is replaced, not added to.
    SetBits(12, 4, int32_t((uint32_t(GameStateGet(GameState_mi_ProfileBits)) >> 12) & 0xFu));
    // Has to come last, since it copies the variables into the save buffer and would miss any
    // option stored after it.
    AI_EvalFunc_SAVVarsStore_C();
}

void Menus_fn_StoreAllOptions(OBJ_tdst_GameObject* me) {
    Menus_fn_StoreVolumes(me);
    Menus_fn_StoreCameraOptions(me);
    Menus_fn_StorePadSetting(me);
    Menus_fn_StoreTutorials(me);
    Menus_fn_StoreLanguage(me);
    // The OR never clears a bit: 0x1000 already in the word and 0x4000 in the profile give 0x5000.
    Word() |= GameStateGet(GameState_mi_ProfileBits) & 0xF000;
}

int32_t Menus_OptionFlagsAsLevels(int32_t flags) {
    // The settings keep volumes in fifteenths, the word in levels 0-9.
    uint32_t w = uint32_t(flags);
    for (int32_t first : {16, 20, 24}) {
        const uint32_t v = (w >> first) & 0xFu;
        // Scales by 9/15 and rounds to nearest: 15 gives 142 / 15 = 9, 8 gives 79 / 15 = 5, 1
        // gives 16 / 15 = 1 and 0 stays 0. A converted word must not be passed through again, as 9
        // would shrink to 5.
        const uint32_t level = (v * 9u + 7u) / 15u;
        w = (w & ~(0xFu << first)) | (level << first);
    }
    return int32_t(w);
}

void Menus_fn_ApplyAllOptions(OBJ_tdst_GameObject* me) {
    Refresh();
    // 0xF1F0 keeps bits 4-8 and 12-15 of the old word; the volume, camera and tutorial fields come
    // from the flags alone. The word must be complete before the applies below, which read it.
    Word() = Menus_OptionFlagsAsLevels(AI_EvalFunc_GAMEOptionFlagsGet_C()) | (Word() & 0xF1F0);
    Menus_fn_ApplyVolumes(me);
    Menus_fn_ApplyCameraOptions(me);
    Menus_fn_ApplyPadSetting(me);
    Menus_fn_ApplyTutorials(me);
}

void Menus_fn_ApplyCameraOptions(OBJ_tdst_GameObject*) {
    Refresh();
    GameStateSet(GameState_mb_LookInversion, Bits(2, 1));
    GameStateSet(GameState_mb_NavInversion, Bits(3, 1));
    // The shake level goes through the camera object, so without one the level in the word is not
    // applied.
    if (OBJ_tdst_GameObject* camera = Object(kRefCamera)) CAM_Manager_fn_SetShakeLevel(camera, Bits(0, 2));
}

void Menus_fn_ApplyPadSetting(OBJ_tdst_GameObject*) {
    Refresh();
    // Passes the bit in place, so on is 0x100 here and not 1; the store tests for nonzero rather
    // than comparing with 1.
    AI_EvalFunc_INOScriptPadValueSet_C(Word() & 0x100);
}

void Menus_fn_ApplyTutorials(OBJ_tdst_GameObject*) {
    Refresh();
    GameStateSet(GameState_mb_TutorialsOn, Bits(9, 1) == 0 ? 1 : 0);
}

void Menus_fn_ApplyVolumes(OBJ_tdst_GameObject* me) {
    Refresh();
    int32_t ok = 0;
    // A four-bit field can hold 10-15; such a level comes out as full volume, and the ok result is
    // ignored.
    Menus_fn_SetVolumeLevel(me, &ok, 0, Bits(24, 4));
    Menus_fn_SetVolumeLevel(me, &ok, 1, Bits(20, 4));
    Menus_fn_SetVolumeLevel(me, &ok, 2, Bits(16, 4));
}

void Menus_fn_RefreshVolumeBars(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    for (int32_t family = 0; family < 3; ++family) {
        int32_t level = 0;
        Menus_fn_GetVolumeLevel(me, &level, family);
        // The bar takes a fraction of the full scale, so level 3 gives 0.33 and level 9 gives 1.
        AI_EvalFunc_GFXFloatParamSet_C(me, Elem(self, Menus_ai_VolumeBars, family), 23004, float(level) / 9.0f);
    }
}

void Menus_fn_SetGlobalStrings(OBJ_tdst_GameObject*) {
    for (int32_t i = 0; i < 7; ++i) {
        // Fetched again by index after each language change made here; a missing text becomes an
        // empty string rather than null.
        const char* t = AI_TEXTGet(0x0B00461Du, uint32_t(i));
        TXO_SetGlobalString(i, t ? t : "");
    }
}

// Id 1 selects a language, id 2 toggles or steps the option named by param, 1013 stops the
// previews, and ids from 2000 set an option to a given value. Id 2 does not write the options
// word, whereas 2000-2002 and 2006 store their part of it at once.
void Menus_OptionMessage(OBJ_tdst_GameObject* me, int32_t id, int32_t param) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    switch (id) {
    case 1: {
        const int32_t n = TEXT_GetLanguageCount();
        if (param < 0 || param >= n) {
            AI_DiagError("Menus : no such language");
        } else if (param != TEXT_GetCurrentLanguage()) {
            TEXT_SetLanguage(param);
            Menus_fn_SetGlobalStrings(me);
            AI_EvalFunc_SNDEventPlay_C(me, kMusicFamily, AI_SoundEvent(kLanguageSound));
            // The sound was just started in the music family, so with the menu open that family is
            // paused again.
            if (Int(self, Menus_mb_MenuOpen)) RUXA_PauseFamily(kMusicFamily);
        }
        AI_EvalFunc_SEQClose_C(-1, 0);
        return;
    }
    case 2: {
        if (param == 0 || param == 10) return;
        if (param == 4 || param == 5) {
            const int32_t offset = param == 4 ? GameState_mb_LookInversion : GameState_mb_NavInversion;
            GameStateSet(offset, GameStateGet(offset) == 0);
            return;
        }
        if (param == 6 || param == 7) {
            int32_t c = GameStateGet(GameState_mi_CameraLevel) + (param == 6 ? 1 : -1);
            // A step past either end is clamped and stays silent: from 3, one up gives 4 and falls
            // back to 3 without the move sound.
            if (c < 0) c = 0;
            else if (c > 3) c = 3;
            else AI_EvalFunc_SNDEventPlay_C(me, kEffectFamily, AI_SoundEvent(kMoveSound));
            if (OBJ_tdst_GameObject* camera = Object(kRefCamera)) CAM_Manager_fn_SetShakeLevel(camera, c);
            return;
        }
        if (param == 8) {
            AI_EvalFunc_INOScriptPadValueSet_C(AI_EvalFunc_INOScriptPadValueGet_C() == 0);
            return;
        }
        if (param == 9) {
            GameStateSet(GameState_mb_TutorialsOn, GameStateGet(GameState_mb_TutorialsOn) == 0);
            return;
        }
        if (param == 1000 || param == 1001) {
            const int32_t offset = param == 1000 ? GameState_mb_DebugKeys : GameState_mi_DebugOption2;
            GameStateSet(offset, GameStateGet(offset) == 0);
            return;
        }
        if (param == 1002) {
            const int32_t v = GameStateGet(GameState_mi_DebugOption3) == 0;
            GameStateSet(GameState_mi_DebugOption3, v);
            AI_EvalFunc_GFXFlagsSet_C(me, 1, 0, v);
            return;
        }
        if (param == 1003) {
            // The track stops by itself once the index passes 24, so a second run needs the reset.
            Int(self, Menus_mi_CycleIndex) = 0;
            if (AI_Function* cycle = Function(kRefCycleMessageBoxes)) AI_EvalFunc_AITrackSet_C(3, cycle);
            return;
        }
        // The size of param picks the family and its sign the direction: -2 gives family 1, one
        // level down. Positive 4 to 9 were handled above, and other values leave at the range
        // test.
        const int32_t k = (param < 0 ? -param : param) - 1;
        const int32_t step = param > 0 ? 1 : -1;
        if (k < 0 || k > 2) return;
        int32_t level = 0, ok = 0;
        Menus_fn_GetVolumeLevel(me, &level, k);
        Menus_fn_SetVolumeLevel(me, &ok, k, level + step);
        // At the ends the new level is -1 or 10, so ok is 0: the volume stays at its limit and no
        // sound is played.
        if (ok) {
            AI_EvalFunc_SNDEventPlay_C(me, kEffectFamily, AI_SoundEvent(kMoveSound));
            int32_t voice = -1;
            Menus_fn_GetPlayingVoice(me, &voice);
            // The sample voice is for family 1 alone, and it is skipped while a voice is playing,
            // so quick steps do not pile up samples.
            if (k == 1 && voice == -1) {
                Int(self, Menus_mi_VoicePreview) = AI_EvalFunc_SNDEventPlayKeep_C(me, kVoiceFamily, AI_SoundEvent(kVoicePreview));
            }
        }
        Menus_fn_RefreshVolumeBars(me);
        return;
    }
    case 1013:
        Menus_fn_StopPreviewSound(me);
        Menus_fn_StopPreviewVoice(me);
        // Track slot 3 is shared with the box cycling and the save wait, so this ends whichever of
        // them is running there.
        AI_EvalFunc_AITrackClear_C(3);
        return;
    case 2000: GameStateSet(GameState_mb_LookInversion, param != 0); Menus_fn_StoreCameraOptions(me); return;
    case 2001: GameStateSet(GameState_mb_NavInversion, param != 0); Menus_fn_StoreCameraOptions(me); return;
    case 2002:
        if (OBJ_tdst_GameObject* camera = Object(kRefCamera)) CAM_Manager_fn_SetShakeLevel(camera, param);
        Menus_fn_StoreCameraOptions(me);
        return;
    case 2003: GameStateSet(GameState_mb_DebugKeys, param != 0); return;
    case 2004: GameStateSet(GameState_mi_DebugOption2, param != 0); return;
    case 2005: GameStateSet(GameState_mi_DebugOption3, param != 0); return;
    case 2006: GameStateSet(GameState_mb_TutorialsOn, param != 0); Menus_fn_StoreTutorials(me); return;
    default: return;
    }
}
