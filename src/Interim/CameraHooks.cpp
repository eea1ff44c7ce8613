#include "Interim/CameraHooks.h"

#include <cstring>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

namespace {

// The world last looked through, how many slots its object table had and the
// load count then: a world that holds no camera object is looked through
// again only once objects join it or a load or reinit has come since. The
// world's address alone does not tell: a world loaded again is likely to get
// the block of the one closed before it, and a reinit keeps its record but
// lets view 0 go.
const WOR_tdst_World* g_searched_world = nullptr;
ptrdiff_t g_searched_slots = -1;
uint32_t g_searched_load = 0;

// Objects keep no name in memory: it is read from the name block of the
// object's file in the archive (a file of version 2 or later, where the block
// follows the 16-byte header: magic, version, a word, identity flags). The
// loader knows the object by the archive position of its file, or by its key
// when the archive lacks it: a position beyond the archive is such a key.
bool FileNamesObject(uint32_t position, const char* name) {
    const uint64_t wanted = std::strlen(name);
    uint8_t head[20];
    if (uint64_t{position} + 4 + sizeof head + wanted > BIG_gst.ull_FileSize) return false;
    uint32_t word = 0;
    BIG_ReadAt(position, &word, sizeof word);
    if ((word & BIG_C_RedirectFlag) || (word & BIG_C_LengthMask) < sizeof head + wanted) return false;
    BIG_ReadAt(position + 4, head, sizeof head);
    uint32_t version = 0, name_length = 0;
    std::memcpy(&version, head + 4, 4);
    std::memcpy(&name_length, head + 16, 4);
    if (std::memcmp(head, ".gao", 4) != 0 || version < 2 || name_length != wanted) return false;
    char text[64];
    if (wanted > sizeof text) return false;
    BIG_ReadAt(position + 4 + sizeof head, text, static_cast<uint32_t>(wanted));
    return std::memcmp(text, name, wanted) == 0;
}

}  // namespace

void Camera_StartFollowingCameraObject(WOR_tdst_World* world) {
    if (!world || !world->pst_View || !world->ul_NbViews || world->pst_View[0].pst_Father) return;
    if (LOA_IsSpeedModeReading() || (cLoader_Exists() && !cLoader_IsIdle())) return;
    const TAB_tdst_PFTable& all = world->st_AllWorldObjects;
    const ptrdiff_t slots = all.p_Table ? all.p_NextElem - all.p_Table : 0;
    if (world == g_searched_world && slots == g_searched_slots && WOR_gul_LoadCounter == g_searched_load) return;
    g_searched_world = world;
    g_searched_slots = slots;
    g_searched_load = WOR_gul_LoadCounter;
    cLoader_LockHold hold(LOA_gst_Lock);
    for (TAB_tdst_PFElem* e = all.p_Table; e && e < all.p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        const uint32_t locator = LOA_GetKeyFromAddress(OBJ_ul_LoaderAddress(o));
        if (locator == BIG_C_InvalidKey || !FileNamesObject(locator, Camera_C_ObjectName)) continue;
        world->pst_View[0].pst_Father = o;
        return;
    }
}

// ------------------------------------------------------------------ cammodel56

int32_t CameraTrigger_mi_SnapFlags(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_SnapFlags", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_SnapFlags", 0);
}

int32_t CameraTrigger_mi_SnapEffect(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_SnapEffect", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_SnapEffect", 0);
}

// ------------------------------------------------------------------ camplace56

void Cinematic_fn_fGetCameraFov(OBJ_tdst_GameObject* cinematic, float* fov) {
    Interim_StandInRecord("Cinematic_fn_fGetCameraFov", {Interim_StandInObject(cinematic)});
    *fov = Interim_StandInAnswerFloat("Cinematic_fn_fGetCameraFov", 0);
}

// ------------------------------------------------------------------ herozones54

void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Interim_StandInRecord("Camera_fn_SetLookOffsetFlag", {Interim_StandInObject(camera), double(flag)});
}

// ------------------------------------------------------------------ enemy59a
void Cinematic_fn_bHasActor(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("Cinematic_fn_bHasActor", {Interim_StandInObject(cinematic), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerInt("Cinematic_fn_bHasActor", 0, 0);
}

void CAM_Manager_fn_RegisterCombatTarget(OBJ_tdst_GameObject* camera, float duration, float roll, float jitter,
                                         int32_t force, float ramp_in, float ramp_out) {
    Interim_StandInRecord("CAM_Manager_fn_RegisterCombatTarget",
                          {Interim_StandInObject(camera), double(duration), double(roll), double(jitter), double(force),
                           double(ramp_in), double(ramp_out)});
// ------------------------------------------------------------------ cam57mgr

void Cinematic_fn_bHasStarted(OBJ_tdst_GameObject* cinematic, int32_t* started) {
    Interim_StandInRecord("Cinematic_fn_bHasStarted", {Interim_StandInObject(cinematic)});
    *started = Interim_StandInAnswerInt("Cinematic_fn_bHasStarted", 0);
}

int32_t CameraTrigger_mi_State(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_State", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_State", 0);
}

float CameraTrigger_mf_ShotTime(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mf_ShotTime", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerFloat("CameraTrigger_mf_ShotTime", 0);
}
