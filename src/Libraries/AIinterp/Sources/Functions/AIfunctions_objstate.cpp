// The object state functions: copies, destruction, the flag words and
// bytes, switching objects off and on, one object's physics step, the time
// factor, the wind, and moves between worlds.

#include <cmath>
#include <cstring>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/COLlision/COLcontact.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"

// Copies, destroys, flags, switches and moves game objects on behalf of scripts. A handler pops
// its arguments in reverse order, works on the target itself or through a direct body ending in
// _C, pushes a result if it has one and returns the next node. Much of the work depends on the
// current world, whose tables decide which objects are present and active. Destruction fills a
// list that the destroyed test searches by address, and destroying the running object returns a
// hold node so that its script stops.
#define AI_C_SrcObj "AIfunctions_obj"

using aiargs::PushObject;
using aiargs::PushVector;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// The upper half of the status word is what the status functions report; the lower half is read
// and changed by the control functions.
constexpr uint32_t kStatusMask = 0xFFFF0000u;
// Bits 8 to 15 of the status word, the part that the control-bit handlers may change.
constexpr uint32_t kControlBits = 0xFF00u;
// Raised by OBJDeactivate and lowered by OBJReactivate; separate from the Deactivated status flag.
constexpr uint32_t kScriptSwitchedOff = 0x4000000u;
// An object carrying this bit ignores OBJDeactivate.
constexpr uint32_t kMayNotSwitchOff = 0x8000000u;
// A bit of uc_ExtraFlags; while it is set, lifting the Deactivated flag does not run the
// activation events.
constexpr uint8_t kEventsDone = 0x01;

// The extended pointer is read only when the identity flag vouches for it. Null objects give null,
// so callers need just one test.
OBJ_tdst_Extended* Ext(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// The 32-bit script flags: the current custom flags in the low half, the
// flags as loaded in the high half.
uint32_t ScriptFlags(const OBJ_tdst_Extended* e) {
    // Custom flags 0x0012 and loaded flags 0x0003 give 0x00030012. SetScriptFlags splits the word
    // the same way.
    return uint32_t{e->uw_CustomFlags} | (uint32_t{e->uw_CustomFlagsLoaded} << 16);
}
void SetScriptFlags(OBJ_tdst_Extended* e, uint32_t flags) {
    e->uw_CustomFlags = static_cast<uint16_t>(flags);
    e->uw_CustomFlagsLoaded = static_cast<uint16_t>(flags >> 16);
}

// Events 5 then 4: the object came (back) into the world.
void RunActivationEvents(OBJ_tdst_GameObject* o) {
    // Objects without the AI flag get no events.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI)) return;
    AI_RunEventCallbacks(o, 5);
    AI_RunEventCallbacks(o, 4);
}

bool InObjectTable(WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
    return w && TAB_PFTableFind(&w->st_AllWorldObjects, o);
}

void EnterObjectTable(WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
    // The lookup first keeps an object from being entered twice, which a single removal would not
    // undo.
    if (w && !InObjectTable(w, o)) TAB_PushPair(&w->st_AllWorldObjects, o, 0);
}

// How many object words may be written at p: the count asked for, within
// the script storage that holds p and, when p starts an array, within the
// element count of its dimension word.
int32_t ArrayRoom(void* p, int32_t count) {
    if (count <= 0 || !p) return 0;
    // Room is counted in 4-byte words. With 400 bytes left, a dimension word of 10 elements and a
    // request for 20, the answer is 10.
    uint64_t room = AI_RoomAt(p) / 4;
    uint8_t* dim = static_cast<uint8_t*>(p) - 4;
    // The room four bytes earlier is exactly 4 larger only if that word lies in the same storage;
    // otherwise it must not be read.
    if (AI_RoomAt(dim) == AI_RoomAt(p) + 4) {
        uint32_t word;
        std::memcpy(&word, dim, 4);
        if (AI_ul_ElemCount(word) < room) room = AI_ul_ElemCount(word);
    }
    return room < static_cast<uint64_t>(count) ? static_cast<int32_t>(room) : count;
}

}  // namespace

// ================================================================== direct bodies
OBJ_tdst_GameObject* AI_EvalFunc_OBJCreateCopy_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                                 OBJ_tdst_GameObject* place) {
    // The copy is made and entered in the current world, whichever world the source belongs to.
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!o || !w) return nullptr;
    OBJ_tdst_GameObject* c = OBJ_GameObject_Duplicate(w, o, 1, 0, position);
    if (!c) return nullptr;
    // The initial position is replaced before the initial matrix is restored; in the other order
    // the copy would be restored to the placement it was duplicated with.
    OBJ_SetInitialPosition(c, position);
    OBJ_RestoreInitialMatrix(c);
    COL_SAP_AddObjectToWorld(c, w);
    // Keeping the matrices preserves the placement just made. The events come after this, so
    // scripts find the copy placed and reset.
    OBJ_ResetInWorld(c, WOR_C_Reset_KeepMatrices);
    RunActivationEvents(c);
    // Comes last: the copy has started in the current world and then moves to the world of the
    // given object.
    if (place) OBJ_SetGroupWorld(c, place);
    return c;
}

OBJ_tdst_GameObject* AI_EvalFunc_AIMe_C() { return AI_gpst_CurrentGameObject; }

int32_t AI_EvalFunc_OBJDestroy_C(OBJ_tdst_GameObject* o) {
    if (!o) return AI_C_CodeCompiledEnd;
    // Chosen before any removal, because a generated object may no longer be used once it is
    // removed.
    const int32_t result = o == AI_gpst_CurrentGameObject ? static_cast<int32_t>(AI_C_CodeHold)
                                                          : static_cast<int32_t>(AI_C_CodeCompiledEnd);
    // Entries are for comparing addresses; a generated object is removed right after being listed,
    // so they must not be followed.
    if (AI_gul_NbDestroyed < AI_C_DestroyedListSize) AI_gapst_DestroyedList[AI_gul_NbDestroyed++] = o;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // Generated objects are removed entirely. Others stay in memory, hidden, deactivated and out
    // of the visible and active tables.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
        if (w) {
            OBJ_RemoveFromWorld(w, o);
            COL_SAP_RemoveObject(o, w);
        }
        // The object may belong to a world other than the current one and has to leave that one
        // too.
        if (o->pst_World && o->pst_World != w) OBJ_RemoveFromWorld(o->pst_World, o);
        OBJ_GameObject_Remove(o, 0);
        return result;
    }
    OBJ_SetStatusFlags(o, o->ul_StatusFlags | OBJ_C_StatusFlag_Hidden);
    // Reads the status word again, so that this call keeps the Hidden bit set by the previous one.
    OBJ_SetStatusFlags(o, o->ul_StatusFlags | OBJ_C_StatusFlag_Deactivated);
    if (w) {
        OBJ_RemoveFromVisibleList(o, w);
        OBJ_RemoveFromActiveTables(o, w);
    }
    aiobj::RuntimeDetach(o);
    return result;
}

void AI_EvalFunc_OBJEventRun_C(OBJ_tdst_GameObject* o, int32_t mode) {
    if (!o) return;
    OBJ_ResetInWorld(o, static_cast<uint32_t>(mode));
    // Bits 1 to 7 must all be set: modes 0xFE and 0xFF run the events, 0x7E does not.
    if ((mode & 0xFE) == 0xFE) RunActivationEvents(o);
}

int32_t AI_EvalFunc_OBJStatusFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    if (!o) return 0;
    // A bit present in both masks ends up set. In the upper half, 0x00600000 with set 0x00100000
    // and clear 0x00400000 becomes 0x00300000.
    const uint32_t flags = set | (o->ul_StatusFlags & ~clear & kStatusMask);
    OBJ_SetStatusFlags(o, flags);
    return static_cast<int32_t>(flags & kStatusMask);
}

int32_t AI_EvalFunc_OBJStatusFlagsGet_C(OBJ_tdst_GameObject* o) {
    return o ? static_cast<int32_t>(o->ul_StatusFlags & kStatusMask) : 0;
}

void AI_EvalFunc_OBJExtFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    // The masks reach both halves, so the loaded flags can change too, whereas the OBJExtFlagsSet
    // handler touches the low half alone. Set wins over clear.
    if (OBJ_tdst_Extended* e = Ext(o)) SetScriptFlags(e, (ScriptFlags(e) & ~clear) | set);
}

int32_t AI_EvalFunc_OBJExtFlagsTest_C(OBJ_tdst_GameObject* o, uint32_t mask) {
    const OBJ_tdst_Extended* e = Ext(o);
    // Gives the matching bits themselves, not 1, and tests the loaded flags as well.
    return e ? static_cast<int32_t>(ScriptFlags(e) & mask) : 0;
}

int32_t AI_EvalFunc_OBJCustomBitsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    // -1 cannot be mistaken for a result, which lies between 0 and 255.
    if (!o) return -1;
    // With bits 0x0F, set 0x10 and clear 0x03 the byte becomes 0x1C.
    o->uc_CustomBits = static_cast<uint8_t>((set | (o->uc_CustomBits & ~clear)) & 0xFF);
    return o->uc_CustomBits;
}

int32_t AI_EvalFunc_OBJCustomBitsGet_C(OBJ_tdst_GameObject* o) { return o ? o->uc_CustomBits : 0; }

int32_t AI_EvalFunc_OBJIdentityFlagsTest_C(OBJ_tdst_GameObject* o, uint32_t mask) {
    // One matching bit is enough.
    return o && (o->ul_IdentityFlags & mask) ? 1 : 0;
}

int32_t AI_EvalFunc_OBJStatusFlag200000Set_C(OBJ_tdst_GameObject* o, int32_t on) {
    if (!o) return 0;
    const bool hidden = o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden;
    // The flag setter is called only on a real change; asking for the present state does nothing.
    if (on && !hidden) OBJ_SetStatusFlags(o, o->ul_StatusFlags | OBJ_C_StatusFlag_Hidden);
    if (!on && hidden) OBJ_SetStatusFlags(o, o->ul_StatusFlags & ~OBJ_C_StatusFlag_Hidden);
    return static_cast<int32_t>(o->ul_StatusFlags & kStatusMask);
}

int32_t AI_EvalFunc_OBJActionStateGet_C(const OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* data = o ? OBJ_pst_GetAnimData(o) : nullptr;
    return data && (data->uw_Flags & ANI_C_Flag_LayerActive) ? 1 : 0;
}

void AI_EvalFunc_OBJStatusFlag400000Set_C(OBJ_tdst_GameObject* o, int32_t on) {
    if (!o) return;
    const bool off = o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated;
    // Already in the wanted state: leaving here avoids a second detach or a second run of the
    // events.
    if ((on != 0) == off) return;
    if (on) {
        OBJ_SetStatusFlags(o, o->ul_StatusFlags | OBJ_C_StatusFlag_Deactivated);
        // A deactivated object gives up its run-time father but keeps a link from its file.
        // Activating it again does not restore the dropped link.
        aiobj::RuntimeDetach(o);
    } else {
        OBJ_SetStatusFlags(o, o->ul_StatusFlags & ~OBJ_C_StatusFlag_Deactivated);
        if (!(o->uc_ExtraFlags & kEventsDone)) RunActivationEvents(o);
    }
}

int32_t AI_EvalFunc_WORObjectIsInWorld_C(OBJ_tdst_GameObject* o) {
    // Asks the current world's object table, not the object's own world pointer.
    return o && InObjectTable(WOR_gpst_CurrentWorld, o) ? 1 : 0;
}

void AI_EvalFunc_OBJIdentityFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    if (!o) return;
    // Goes through the change function with both the new and the old flags, rather than writing
    // the word directly as the control bits are.
    OBJ_ChangeIdentityFlags(o, set | (o->ul_IdentityFlags & ~clear), o->ul_IdentityFlags);
}

void AI_EvalFunc_OBJExtFlags2Set_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    if (OBJ_tdst_Extended* e = Ext(o)) e->uw_RecorderFlags = static_cast<uint16_t>(set | (e->uw_RecorderFlags & ~clear));
}

void AI_EvalFunc_OBJExtValueFromVolume_C(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Extended* e = Ext(o);
    if (!e) return;
    // Stays zero for an object with no volume or with a sphere, which makes the stored value 8.
    MATH_tdst_Vector v{0.0f, 0.0f, 0.0f};
    if (o->pst_BV && OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_Sphere) {
        const float* box = o->pst_BV + 6;
        float c[3];
        // Takes the larger distance from the origin on each axis. Corners (-1, -2, 0) and (3, 1,
        // 4) give (3, 2, 4), and so 9 + 16 + 4 + 8 = 37.
        for (int i = 0; i < 3; ++i) c[i] = MATH_fMax(std::fabs(box[i]), std::fabs(box[3 + i]));
        v = {c[0], c[1], c[2]};
    }
    e->uw_RecorderFlags |= 0x8;
    const float value = MATH_fSqrNormVector(&v) + 8.0f;
    // The field is an integer, so the float's bit pattern is copied instead of its value being
    // converted.
    std::memcpy(&e->ul_FileValue, &value, 4);
}

int32_t AI_EvalFunc_OBJCobFlag2Get_C(OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Extended* e = Ext(o);
    if (!e || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !e->pst_Col) return 0;
    const COL_tdst_CobSet* set = e->pst_Col->pst_CobSet;
    if (!set || !set->dpst_Cob || !set->uc_NbCobs || !set->dpst_Cob[0]) return 0;
    // Looks at the first entry of the set alone and gives 2 or 0, so callers should test for
    // nonzero.
    return set->dpst_Cob[0]->uc_Flags & 0x02;
}

void AI_EvalFunc_OBJTimeFactorSet_C(OBJ_tdst_GameObject* o, float factor) {
    if (OBJ_tdst_Extended* e = Ext(o)) e->f_TimeFactor = factor;
}

float AI_EvalFunc_OBJTimeFactorGet_C(OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Extended* e = Ext(o);
    // An object without an extended record runs at the neutral factor 1.
    return e ? e->f_TimeFactor : 1.0f;
}

void AI_EvalFunc_OBJWorldCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    if (o && other) OBJ_SetGroupWorld(o, other);
}

int32_t AI_EvalFunc_OBJSameWorld_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    // Two objects that both have no world count as being in the same one.
    return a && b && a->pst_World == b->pst_World ? 1 : 0;
}

void AI_EvalFunc_OBJDeactivate_C(OBJ_tdst_GameObject* o) {
    // Objects that are not active, or are protected from it, are left alone.
    if (!o || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || (o->ul_StatusFlags & kMayNotSwitchOff)) return;
    o->ul_StatusFlags |= kScriptSwitchedOff;
    OBJ_RemoveFromActiveTables(o, WOR_gpst_CurrentWorld);
}

void AI_EvalFunc_OBJReactivate_C(OBJ_tdst_GameObject* o) {
    if (!o) return;
    // Done whether or not the object was switched off before; the broad phase is then told to
    // refresh, since the active set may have changed.
    o->ul_StatusFlags &= ~kScriptSwitchedOff;
    OBJ_AddToActiveTables(o, WOR_gpst_CurrentWorld);
    COL_gb_RefreshBroadPhase = 1;
}

void AI_EvalFunc_OBJWindGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    *out = {0.0f, 0.0f, 0.0f};
    if (!o) return;
    const OBJ_tdst_Extended* e = Ext(o);
    // No wind leaves the zero vector.
    WindList_GetWind(WindList_Get(), o, e ? e->pst_WindReceiver : nullptr, out);
}

void AI_EvalFunc_OBJWorldReset_C(OBJ_tdst_GameObject* o) {
    WOR_tdst_World* target = WOR_gpst_DefaultWorld;
    if (!o || !o->pst_World || !target || o->pst_World == target) return;
    // The table entry moves while pst_World still names the old world. For objects that are not
    // generated, the world pointer alone changes.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
        TAB_PFTableRemove(&o->pst_World->st_AllWorldObjects, o);
        EnterObjectTable(target, o);
    }
    o->pst_World = target;
}

void AI_EvalFunc_OBJWorldSet_C(OBJ_tdst_GameObject* o, uint32_t key) {
    if (!o || !o->pst_World || o->pst_World->h_Key == key) return;
    uint32_t position;
    if (!BIG_b_FindKey(key, &position)) return;
    const uint32_t address = LOA_GetAddressFromKey(position);
    // Either value means that no loaded world stands behind the key, and the object stays where it
    // is.
    if (address == 0 || address == BIG_C_InvalidKey) return;
    auto* world = static_cast<WOR_tdst_World*>(plat::FromEngineAddress(address));
    // A key naming a file that is no world of the world table is left alone:
    // the object would otherwise point its world at foreign data.
    if (WOR_GetWorldTableIndex(world) < 0) return;
    // The old world is needed here, so the pointer is replaced afterwards. An object leaving the
    // default world keeps its entry there.
    if (o->pst_World != WOR_gpst_DefaultWorld) TAB_PFTableRemove(&o->pst_World->st_AllWorldObjects, o);
    o->pst_World = world;
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_OBJCreateCopy(AI_Node* node) {
    // The script pushes the position, then the placing object, so the object comes off first.
    OBJ_tdst_GameObject* place = TakeObject();
    const MATH_tdst_Vector position = TakeVector();
    PushObject(AI_EvalFunc_OBJCreateCopy_C(TakeTarget(), &position, place));
    return node + 1;
}

AI_Node* AI_EvalFunc_AIMe(AI_Node* node) {
    PushObject(AI_EvalFunc_AIMe_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJ_Destroy(AI_Node* node) {
    OBJ_tdst_GameObject* o = TakeTarget();
    // A script may not destroy its own object from inside a called function, where the stack level
    // is not 0. Other targets are allowed at every level.
    if (!(AI_gi_FunctionStackLevel == 0 || o != AI_gpst_CurrentGameObject)) {
        AI_RunFail(AI_C_SrcObj, 1480, "AI_gi_FunctionStackLevel == 0 || pst_GO != AI_gpst_CurrentGameObject",
                   "The function [OBJ_Destroy] cannot be use inside a function");
    }
    // The hold node replaces the next one, so the script does not carry on for an object that is
    // being destroyed.
    if (AI_EvalFunc_OBJDestroy_C(o) == static_cast<int32_t>(AI_C_CodeHold)) return AI_CodeNode(AI_C_CodeHold);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJEventRun(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    AI_EvalFunc_OBJEventRun_C(TakeTarget(), mode);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJStatusFlagsSet(AI_Node* node) {
    // The clear mask is on top of the stack because the script pushes the set mask first; the
    // other set and clear handlers take them in the same order.
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(AI_EvalFunc_OBJStatusFlagsSet_C(TakeTarget(), set, clear));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJStatusFlagsGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_OBJStatusFlagsGet_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlWordGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    AI_PushInt(o ? static_cast<int32_t>(o->ul_StatusFlags & 0xFFFFu) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJIdentityFlagsGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    AI_PushInt(o ? static_cast<int32_t>(o->ul_IdentityFlags) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlBitsSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    // Both masks are cut to bits 8 to 15, so a script cannot reach the rest of the status word
    // from here.
    if (OBJ_tdst_GameObject* o = TakeTarget())
        o->ul_StatusFlags = (o->ul_StatusFlags & ~(clear & kControlBits)) | (set & kControlBits);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlBitsGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    AI_PushInt(o ? static_cast<int32_t>(o->ul_StatusFlags & kControlBits) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtFlagsSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    // Changes the current custom flags; the flags as loaded remain as they were.
    if (OBJ_tdst_Extended* e = Ext(TakeTarget()))
        e->uw_CustomFlags = static_cast<uint16_t>((e->uw_CustomFlags & ~clear) | set);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtFlagsGet(AI_Node* node) {
    const OBJ_tdst_Extended* e = Ext(TakeTarget());
    AI_PushInt(e ? e->uw_CustomFlags : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlBitsTest(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    const OBJ_tdst_GameObject* o = TakeTarget();
    AI_PushInt(o && (o->ul_StatusFlags & mask & kControlBits) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlBitsToggle(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    OBJ_tdst_GameObject* o = TakeTarget();
    if (o) o->ul_StatusFlags ^= mask & kControlBits;
    // Pushes the whole status word after the toggle, not just the control bits.
    AI_PushInt(o ? static_cast<int32_t>(o->ul_StatusFlags) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtFlagsTest(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    const OBJ_tdst_Extended* e = Ext(TakeTarget());
    AI_PushInt(e && (e->uw_CustomFlags & mask) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJCustomBitsSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(AI_EvalFunc_OBJCustomBitsSet_C(TakeTarget(), set, clear));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJCustomBitsGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_OBJCustomBitsGet_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlByteSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    if (OBJ_tdst_GameObject* o = TakeTarget())
        o->uc_ControlFlags = static_cast<uint8_t>(set | (o->uc_ControlFlags & ~clear));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlByteMark(AI_Node* node) {
    const uint32_t bits = static_cast<uint32_t>(AI_TakeInt());
    // Can only add bits 2 and 3; other bits of the argument are ignored and none is cleared.
    if (OBJ_tdst_GameObject* o = TakeTarget()) o->uc_ControlFlags |= static_cast<uint8_t>(bits & 0x0C);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJIdentityFlagsTest(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(AI_EvalFunc_OBJIdentityFlagsTest_C(TakeTarget(), mask));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLevelGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    // Scales the byte to the range 0 to 1: 51 gives 0.2 and 255 gives 1.
    AI_PushFloat(o ? static_cast<float>(o->uc_LOD) * (1.0f / 255.0f) : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRangeGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    const int32_t code = o ? o->uc_LODDistance : 0;
    // Codes below 128 count in steps of 8, higher ones in steps of 64. The two parts join evenly:
    // 127 gives 1016, 128 gives 1024 and 255 gives 9152.
    AI_PushFloat(static_cast<float>(code < 128 ? code * 8 : (code - 112) * 64));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtFlagsToggle(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    OBJ_tdst_Extended* e = Ext(TakeTarget());
    // The toggled value is cut to 16 bits, and the new flags are pushed.
    if (e) e->uw_CustomFlags = static_cast<uint16_t>(e->uw_CustomFlags ^ mask);
    AI_PushInt(e ? e->uw_CustomFlags : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJStatusFlag200000Set(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_OBJStatusFlag200000Set_C(TakeTarget(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJStatusFlag400000Set(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_OBJStatusFlag400000Set_C(TakeTarget(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJChildrenGet(AI_Node* node) {
    const int32_t capacity = AI_TakeInt();
    void* array = AI_TakeEntry().p_Value;
    OBJ_tdst_GameObject* o = TakeTarget();
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The capacity comes from the script, so it is limited to what the array can really hold
    // before anything is written.
    const int32_t room = ArrayRoom(array, capacity);
    int32_t n = 0;
    if (o && w && room > 0) {
        OBJ_tdst_GameObject* found[256];
        // The local buffer caps the result at 256 children, even when the array has more room.
        const int32_t max = room < 256 ? room : 256;
        n = OBJ_CollectChildren(&w->st_ActivObjects, o, found, max);
        for (int32_t i = 0; i < n; ++i) {
            // Script arrays hold 32-bit engine addresses, so each pointer is converted before it
            // is stored.
            const uint32_t word = plat::ToEngineAddress(found[i]);
            std::memcpy(static_cast<uint8_t*>(array) + 4 * i, &word, 4);
        }
    }
    AI_PushInt(n);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORObjectIsInWorld(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_WORObjectIsInWorld_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJIdentityFlagsSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_OBJIdentityFlagsSet_C(TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJControlByteGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    // The byte is read as signed: 0xFF is pushed as -1.
    AI_PushInt(o ? static_cast<int8_t>(o->uc_ControlFlags) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJIgnore2(AI_Node* node) {
    // The two arguments have no effect but must leave the stack, or later handlers would take them
    // as their own.
    AI_Drop(2);
    TakeTarget();
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtFlags2Set(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_OBJExtFlags2Set_C(TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtValueSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    // Stores the float's bits in the integer field, as OBJExtValueFromVolume does, but without
    // raising the recorder flag.
    if (OBJ_tdst_Extended* e = Ext(TakeTarget())) std::memcpy(&e->ul_FileValue, &value, 4);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJExtValueFromVolume(AI_Node* node) {
    AI_EvalFunc_OBJExtValueFromVolume_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJCobFlag2Get(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_OBJCobFlag2Get_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJPhysicsStep(AI_Node* node) {
    OBJ_tdst_GameObject* o = TakeTarget();
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (o && w) {
        // The report count is taken before the step, so that the contact pass can start at the
        // reports this step adds.
        const uint32_t n = w->ul_NbReports;
        DYN_UpdateObject(o);
        COL_ObjectCollisionStep(o);
        COL_ResolveContacts(w, static_cast<int>(n));
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJIsDestroyed(AI_Node* node) {
    const OBJ_tdst_GameObject* other = TakeObject();
    int32_t found = 0;
    // A null object is never found. Addresses are compared without being followed, so this works
    // for objects already removed.
    for (uint32_t i = 0; other && i < AI_gul_NbDestroyed; ++i) {
        if (AI_gapst_DestroyedList[i] == other) found = 1;
    }
    AI_PushInt(found);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJTimeFactorSet(AI_Node* node) {
    const float factor = AI_TakeFloat();
    AI_EvalFunc_OBJTimeFactorSet_C(TakeTarget(), factor);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJTimeFactorGet(AI_Node* node) {
    // Scripts get the whole part: a factor of 1.75 reads as 1 and 0.5 as 0, while the direct body
    // returns the exact value.
    AI_PushFloat(std::trunc(AI_EvalFunc_OBJTimeFactorGet_C(TakeTarget())));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJWorldCopy(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_EvalFunc_OBJWorldCopy_C(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSameWorld(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_PushInt(AI_EvalFunc_OBJSameWorld_C(TakeTarget(), other));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJDeactivate(AI_Node* node) {
    AI_EvalFunc_OBJDeactivate_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJReactivate(AI_Node* node) {
    AI_EvalFunc_OBJReactivate_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJWindGet(AI_Node* node) {
    MATH_tdst_Vector v;
    // The body zeroes the vector before its null check, so it holds a value even without a target.
    AI_EvalFunc_OBJWindGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJWorldReset(AI_Node* node) {
    AI_EvalFunc_OBJWorldReset_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJWorldSet(AI_Node* node) {
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_OBJWorldSet_C(TakeTarget(), key);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJTextConsume(AI_Node* node) {
    // The string, one more argument and the target are used up without effect, and the answer is 1
    // whatever they were.
    AI_TakeString();
    AI_Drop(1);
    TakeTarget();
    AI_PushInt(1);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMinusOneGet(AI_Node* node) {
    // The target is taken although its value is unused, so that the pair is reset for the next
    // call.
    TakeTarget();
    AI_PushInt(-1);
    return node + 1;
}
