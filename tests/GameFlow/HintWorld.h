#pragma once
// A world for the tutorial hints: the game state, the player, the
// interface (active), Global, the actor director and the hint manager with
// its text display and a bank of hint texts. Hint zones are described
// between Describe() and Finish().

#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/TextFile.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/HintManager.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace hinttest {

constexpr uint32_t kTextBank = 0x0B1019A0u;
constexpr uint32_t kTextGraphic = 0x0B1019A4u;
constexpr int32_t kMap = 0x4D000123;

// One voice line or voice event as the hint models asked for it.
struct Voice {
    OBJ_tdst_GameObject* speaker;
    int32_t bank, line;
    uint32_t event;
    int32_t mode;
    float delay;
};
inline std::vector<Voice> g_voices;
inline void WatchVoice(OBJ_tdst_GameObject* s, int32_t bank, int32_t line, uint32_t event, int32_t mode, float delay) {
    g_voices.push_back({s, bank, line, event, mode, delay});
}

class HintWorld : public flowtest::FlowTest {
protected:
    void TearDown() override {
        HintManager_gpfn_VoiceWatch = nullptr;
        TIM_gf_TimeFactor = 1.0f;
        text_.reset();
        FlowTest::TearDown();
    }

    // Everything but the zones; `manager` overrides the manager's values.
    void Describe(std::vector<std::string> manager = {}) {
        AddGameState(kMap);
        AddPlayer({0.0f, 0.0f, 0.0f});
        AddGlobal({0.0f, 8.0f, 0.0f});
        scriptmodel::ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = GameInterfaceManager_C_ObjectKey;
        ui.position = {0.0f, 9.0f, 0.0f};
        Add(ui);
        scriptmodel::ModelObject director;
        director.name = "Director";
        director.layout = "ActorDirector";
        director.key = 0x08002717u;
        director.position = {0.0f, 10.0f, 0.0f};
        Add(director);
        AddManifest("[text " + std::to_string(kTextGraphic) + "]\nchars = 1024\n");
        scriptmodel::ModelObject hm;
        hm.name = "HintManager";
        hm.layout = "HintManager";
        hm.key = HintManager_C_ObjectKey;
        hm.position = {0.0f, 12.0f, 0.0f};
        hm.tracks[0] = HintManager_C_Key_trk_SetPriorities;
        hm.tracks[1] = HintManager_C_Key_trk_Init;
        hm.functions = {HintManager_C_Key_trk_Main, HintManager_C_Key_trk_GlobalHints,
                        HintManager_C_Key_trk_BlockHints, HintManager_C_Key_trk_FadeIn,
                        HintManager_C_Key_trk_FadeOut};
        hm.fields = "identity+ = Visual\ngraphic = " + std::to_string(kTextGraphic) + "\n";
        // Each of the manager's own hints has a text of the bank.
        for (const char* t : {"mt_Hint0", "mt_Hint4", "mt_Hint6", "mt_Hint7", "mt_Hint8", "mt_Hint9", "mt_Hint15",
                              "mt_Hint16", "mt_Hint17", "mt_Hint18", "mt_Hint23", "mt_Hint24", "mt_Hint25",
                              "mt_Hint26", "mt_Hint84", "mt_Hint85"})
            hm.values.push_back(std::string(t) + " " + std::to_string(kTextBank) + " 1");
        for (std::string& v : manager) hm.values.push_back(std::move(v));
        Add(hm);
    }

    // Loads, registers the texts, keeps the hero out of every global hint
    // and runs the manager's start-up.
    void Finish() {
        ASSERT_NO_FATAL_FAILURE(Load());
        Texts({"Press the button", "Look around"});
        hm = Object(HintManager_C_ObjectKey);
        player = Object(0xCC000431u);
        state = Object(GameState_C_ObjectKey);
        director = Object(0x08002717u);
        ASSERT_NE(TXO_GetFromObject(hm), nullptr);
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        Hero("mi_BehaviourState", 0);
        Hero("mi_MoveId", 0);
        Hero("mi_TimeCharges", 0);
        Hero("mi_MaxTimeCharges", 1);
        Hero("mi_TimeUnits", 0);
        Hero("mi_TimeChargeFill", 0);
        Hero("mb_WeaponDrawn", 0);
        Hero("mi_Life", 100);
        Hero("mi_LifeMax", 100);
        g_voices.clear();
        HintManager_gpfn_VoiceWatch = WatchVoice;
        RunFrames(2);
    }

    void Texts(const std::vector<std::string>& texts) {
        text_ = std::make_unique<TextFile>(kTextBank, texts);
    }

    void Hero(std::string_view name, int32_t value) { SetInt(player, name, value); }
    int32_t Count(int n) { return GetInt(state, "ma_HintCounts", n); }
    void SetCount(int n, int32_t value) { SetInt(state, "ma_HintCounts", value, n); }
    int32_t Requested() { return GetInt(hm, "mi_Requested"); }
    int32_t Shown() { return GetInt(hm, "mi_Shown"); }
    int32_t Posted() { return GetInt(hm, "mi_Posted"); }
    float Level() { return GetFloat(hm, "mf_FadeLevel"); }
    // Posts with text 0 of the bank.
    void Post(int32_t n) {
        AI_TextRef t{kTextBank, 0};
        HintManager_fn_PostHint(hm, n, &t);
    }
    int32_t CanPost(int32_t n) {
        int32_t out = -7;
        HintManager_fn_bCanPostHint(hm, &out, n);
        return out;
    }
    // The hint is posted before each of `frames` frames.
    void PostFor(int32_t n, int frames) {
        for (int i = 0; i < frames; ++i) {
            Post(n);
            RunFrames(1);
        }
    }
    // Frames until the manager's request is `n` (or `limit` frames); the
    // seconds that took.
    double Until(int32_t n, int limit) {
        const double start = Seconds();
        for (int i = 0; i < limit && Requested() != n; ++i) RunFrames(1);
        return Seconds() - start;
    }
    // Alpha of the first character of a text entry.
    uint32_t Alpha(int entry) {
        TextObject2D* t = TXO_GetFromObject(hm);
        if (!t || TXO_GetEntryCharCount(t, entry) <= 0) return 0xFFFFFFFFu;
        return t->dst_Char[t->dst_Entry[entry].uw_First].ul_Color >> 24;
    }
    // Effect flag 0 of the text display.
    bool TextVisible() {
        EffectRecord** list = AI_EffectListOfId(HintManager_C_TextEffect);
        EffectRecord* e = list ? GFX_FindById(list, HintManager_C_TextEffect) : nullptr;
        return e && (e->uw_Flags & 1u);
    }

    OBJ_tdst_GameObject* hm = nullptr;
    OBJ_tdst_GameObject* player = nullptr;
    OBJ_tdst_GameObject* state = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    std::unique_ptr<TextFile> text_;
};

}  // namespace hinttest
