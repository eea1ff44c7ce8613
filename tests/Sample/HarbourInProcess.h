#pragma once
// The sample harbour run inside the test program: its archive opened, the
// universe's start played for a few frames, then world frames of chosen
// lengths, with the objects found by their manifest names.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/SpawnerLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Kernel.h"
#include "SampleFolder.h"
#include "fixtures/RecordingDriver.h"

namespace sampletest {

struct HarbourFatal {
    std::string message;
};

inline void ThrowHarbourFatal(const char*, int, const char*, const char* message, const char*) {
    throw HarbourFatal{message ? message : ""};
}

class HarbourInProcess {
protected:
    HarbourInProcess() = default;
    // A variant folder instead of the shared sample.
    explicit HarbourInProcess(SampleFolder& game) : game_(game) {}

    // Opens the game's archive from its folder; `dynamic` loads the worlds
    // from the streams rather than from the archive.
    void OpenHarbour(bool dynamic) {
        ASSERT_TRUE(game_.Built()) << game_.output();
        previous_ = plat::CurrentFolder();
        ASSERT_TRUE(plat::SetCurrentFolder(game_.path()));
        BIG_SetFailureHandler(ThrowHarbourFatal);
        PC_OpenLog();
        LOA_gb_DynamicLoading = dynamic ? 1 : 0;
        ENG_InitModules();
        LOA_SetRedirectIndex(4);
        try {
            BIG_Open("Tarvo.BF");
        } catch (const HarbourFatal& f) {
            FAIL() << f.message;
        }
        opened_ = true;
        saved_now_ = TIM_gull_CurrentTime;
        saved_delta_ = TIM_gull_FrameDelta;
    }
    void CloseHarbour() {
        ENG_gpst_MainDisplay = nullptr;
        if (opened_) {
            WOR_CloseUniverse();
            ENG_CloseEngine();
            BIG_Close();
            LOA_InitKeyIndexTable(0);
            ENG_gb_Quit = 1;
            BIG_FreeGlobalBuffers();
            ENG_gb_Quit = 0;
        }
        LOA_gb_DynamicLoading = 0;
        WOR_gb_FirstList = 1;
        TEXT_gi_Language = 0;
        BIG_SetFailureHandler(nullptr);
        TIM_gull_CurrentTime = saved_now_;
        TIM_gull_FrameDelta = saved_delta_;
        if (!previous_.empty()) plat::SetCurrentFolder(previous_);
    }

    // The main loop from the universe's start for a few frames: its script
    // loads the first world list.
    void Start(testsupport::TestDisplay& display) {
        testsupport::RecordingDriver::Install(display.get());
        StartOn(display.get());
    }
    // The same start drawn on `display` with the driver it has.
    void StartOn(DisplayRecord* display) {
        ENG_gpst_MainDisplay = display;
        ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
        WOR_guc_PendingWorldChange = 254;
        ENG_SetFrameLimit(2);
        try {
            ENG_MainLoop();
        } catch (const HarbourFatal& f) {
            FAIL() << f.message;
        }
        ENG_SetFrameLimit(0);
        ENG_pfn_EngineUpdate = nullptr;
    }

    OBJ_tdst_GameObject* Loaded(const char* name) const {
        for (const samplegame::Section* s : OfKind(manifest_, "object")) {
            if (samplegame::Unquote(s->Get("name"), *s) == name) {
                return static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
            }
        }
        throw std::runtime_error(std::string("no object ") + name);
    }

    // The harbour guard in play: the guard spawner's copy of its template,
    // made as the harbour starts; null before that and once it is dead.
    OBJ_tdst_GameObject* Guard() const {
        return AI_pst_LiveObject(Var<uint32_t>(Loaded("GuardSpawner"), Spawner_Elem(Spawner_mak_Children, 0)));
    }

    // A variable of an object's script block; zero when it has none.
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = o ? AI_pst_GetInstance(o) : nullptr;
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    // How far apart two objects stand, across the ground.
    static float Apart(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
        const MATH_tdst_Vector& p = a->pst_Matrices[0].T;
        const MATH_tdst_Vector& q = b->pst_Matrices[0].T;
        return std::hypot(p.x - q.x, p.y - q.y);
    }
    // Puts an object at a place facing a horizontal direction: put there,
    // not moved there, so that collision sweeps nothing from where it stood.
    static void PlaceAt(OBJ_tdst_GameObject* o, MATH_tdst_Vector at, MATH_tdst_Vector facing) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJPosSet_C(o, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(o, &at);
        AI_EvalFunc_OBJSightBankingSet_C(o, &facing, &up);
    }

    // The orbit camera round the hero, whatever zones the harbour has, for
    // the runs written for it: the manager asks for it (its state 2, whose
    // track scans no zones), and any zone the first frames gave the camera
    // is dropped. Call it after Start.
    void HoldOrbitCamera() const {
        AI_Instance* cam = AI_pst_GetInstance(Loaded("HarbourCamera"));
        AI_Instance* mgr = AI_pst_GetInstance(Loaded("CameraManager"));
        ASSERT_TRUE(cam && cam->pc_VarsBuffer && mgr && mgr->pc_VarsBuffer);
        *reinterpret_cast<int32_t*>(mgr->pc_VarsBuffer + CAM_Manager_mi_RequestedState) = 2;
        *reinterpret_cast<uint32_t*>(cam->pc_VarsBuffer + Camera_mk_CurrentZone) = 0;
        for (int32_t k = 0; k < Camera_mk_ActiveZones_Count; ++k)
            *reinterpret_cast<uint32_t*>(cam->pc_VarsBuffer + Camera_mk_ActiveZones + 4 + 4 * k) = 0;
    }

    // One world frame of `us` microseconds, recorded while the recorder records.
    static void Frame(uint64_t us) {
        TIM_gull_CurrentTime += us;
        TIM_gull_FrameDelta = us;
        TIM_gf_FrameTime = static_cast<float>(us) * 1e-6f;
        ENG_UpdateWorlds();
        if (EventTrackPlayerManager::IsRecording()) EventTrackPlayerManager::Update();
    }

    SampleFolder& game_ = SampleFolder::Shared();
    std::string previous_;
    bool opened_ = false;
    uint64_t saved_now_ = 0, saved_delta_ = 0;
    std::vector<samplegame::Section> manifest_ = Manifest("Tarvo.txt");
};

}  // namespace sampletest
