// Loads arbitrary bytes as a track-list file in a tool-built archive. The
// first byte chooses the form: even the archive form, odd the speed-mode
// stream form. The data is resolved (mirrored references, script nodes),
// every event's data read through the accessors, the list played a few
// steps forwards and backwards on an object with a two-bone skeleton, cloned
// onto another object, and everything freed again. Wait flags are cleared
// before playing: those events end the program by design. The list's key is chosen so that the
// input never names it, and an input that names its archive position is
// passed over: the loader tables take a key the archive lacks as its own
// locator, so a track's object key could alias the list itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/streamreader.h"
#include "FuzzSupport.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "PCShell/PCtimer.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "archive/ArchiveWriter.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }
void Quiet(uint32_t, const char*, uint32_t) {}

uint32_t g_sink = 0;

// Plays the owner's list a few steps each way, as the world pass does.
void Play(OBJ_tdst_GameObject* owner) {
    EVE_TrackData* data = owner->pst_Extended->pst_Events->pst_SharedData;
    for (uint16_t i = 0; data && data->pst_AllTracks && i < data->uw_NumTracks; ++i) {
        EVE_Track& t = data->pst_AllTracks[i];
        for (uint16_t k = 0; t.pst_AllEvents && k < t.uw_NumEvents; ++k) t.pst_AllEvents[k].uw_Flags &= ~0x0018u;
    }
    const float steps[] = {0.05f, 0.3f, 0.05f, -0.07f, -0.5f, -0.07f, 0.0f};
    const float saved = TIM_gf_FrameTime;
    ENG_gb_EventTracksRunning = 1;
    AI_gb_NodeBudgetOn = 1;
    for (float dt : steps) {
        AI_gull_NodeBudget = 2000;
        TIM_gf_FrameTime = dt;
        EVE_gpst_Context->pst_Owner = owner;
        try {
            EVE_PlayTrackList(owner->pst_Extended->pst_Events, nullptr);
        } catch (const Fatal&) {
            AI_ResetContext();
        }
    }
    AI_gb_NodeBudgetOn = 0;
    ENG_gb_EventTracksRunning = 0;
    TIM_gf_FrameTime = saved;
    *EVE_gpst_Context = {};
}

// Reads every event's data as the player would find it.
void Visit(const EVE_TrackData* data) {
    for (uint16_t i = 0; i < data->uw_NumTracks; ++i) {
        const EVE_Track& t = data->pst_AllTracks[i];
        for (uint16_t k = 0; t.pst_AllEvents && k < t.uw_NumEvents; ++k) {
            const EVE_Event& e = t.pst_AllEvents[k];
            if ((e.uw_Flags & EVE_C_EventTypeMask) != EVE_C_EventType_Keys) continue;
            uint16_t size = 0;
            const uint8_t* block = EVE_EventBlock(&t, &e, &size);
            // Every byte of the block is read: the sanitizer checks the bounds.
            const uint32_t bytes = (e.ul_Data & 1) ? (size >= 4 ? size - 4u : 0u) : size;
            for (uint32_t b = 0; block && b < bytes; ++b) g_sink += block[b];
            (void)EVE_EventTypeGet(&t, &e);
            float q[4];
            EVE_EventQuaternionGet(q, &t, &e);
        }
    }
}

void LoadTrackList(bool stream, const std::vector<uint8_t>& input) {
    uint32_t key = 0;
    for (uint32_t candidate = 0x45000001; candidate < 0x4F000000 && !key; candidate += 0x01000000) {
        if (!fuzzsupport::Mentions(input, candidate)) key = candidate;
    }
    if (!key) return;
    archive::ArchiveWriter writer;
    writer.AddFile(key, input);
    if (stream) {
        archive::StreamWriter s;
        s.AddFile(key, input);
        writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(key), s.Finish());
    }
    const std::string path = (fuzzsupport::EnterWorkFolder() / "tracks.bf").string();
    const archive::Bytes bytes = writer.Build();
    fuzzsupport::WriteFile(path, bytes.data(), bytes.size());
    LOA_InitTables();
    try {
        BIG_Open(path.c_str());
        uint32_t position = 0;
        if (BIG_b_FindKey(key, &position) && !fuzzsupport::Mentions(input, position)) {
            if (stream) {
                LOA_gb_DynamicLoading = 1;
                LOA_BeginSpeedMode(key, 0);
            }
            EVE_TrackData* data = nullptr;
            try {
                LOA_MakeFileRef(key, reinterpret_cast<void**>(&data), EVE_ul_CallbackLoadTrackList, LOA_C_MustExist);
                LOA_Resolve();
            } catch (const Fatal&) {
            }
            if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
            if (data) {
                try {
                    EVE_TrackListLoadShared(data);
                } catch (const Fatal&) {
                }
                Visit(data);
                OBJ_tdst_GameObject* owner = OBJ_GameObject_Create(
                    OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
                // Its skeleton: two bones, the second under the first under the owner.
                OBJ_tdst_GameObject* bones[2];
                for (auto& b : bones) {
                    b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy |
                                              OBJ_C_IdentityFlag_Bone);
                }
                OBJ_pst_GetLink(bones[0])->pst_Father = OBJ_pst_GetLink(bones[0])->pst_FatherInit = owner;
                OBJ_pst_GetLink(bones[1])->pst_Father = OBJ_pst_GetLink(bones[1])->pst_FatherInit = bones[0];
                GRP_tdst_Group* skeleton = GRP_CreateGroup();
                for (auto* b : bones) GRP_AddObject(skeleton, b);
                OBJ_pst_GetAnimData(owner)->pst_Group = skeleton;
                OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
                EVE_AllocObjectTrackList(owner);
                EVE_FreeTrackData(owner->pst_Extended->pst_Events->pst_SharedData);
                owner->pst_Extended->pst_Events->pst_SharedData = data;
                EVE_TrackListResolve(owner, 1);
                Play(owner);
                EVE_TrackListCopy(owner, copy, 0);
                Visit(copy->pst_Extended->pst_Events->pst_SharedData);
                EVE_FreeObjectTrackList(copy);
                EVE_FreeObjectTrackList(owner);
                OBJ_GameObject_Remove(copy, 0);
                OBJ_pst_GetAnimData(owner)->pst_Group = nullptr;
                GRP_Free(skeleton);
                OBJ_GameObject_Remove(owner, 0);
                for (auto* b : bones) OBJ_GameObject_Remove(b, 0);
            }
        }
    } catch (const Fatal&) {
    }
    if (LOA_IsSpeedModeReading()) LOA_EndSpeedMode();
    LOA_gb_DynamicLoading = 0;
    BIG_Close();
    LOA_InitKeyIndexTable(0);
    LOA_FreeTables();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    BIG_CreateStreamReader();
    BIG_SetFailureHandler(Throw);
    AI_SetLoadFailureHandler(Throw);
    AI_SetRunFailureHandler(Throw);
    EVE_SetLoadReportHandler(Quiet);
    AI_InitTables();
    LOA_SetRedirectIndex(4);
    TAB_InitRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    LoadTrackList(data[0] & 1, std::vector<uint8_t>(data + 1, data + size));
    LOA_gul_CurrentStreamKey = 0;
    AI_ClearDynAINodeStacks();
    AI_ResetDynAIFunctions();
    return 0;
}
