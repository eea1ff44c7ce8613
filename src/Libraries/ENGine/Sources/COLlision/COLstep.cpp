/*
 * Runs one collision step, for a whole world or a single object: boxes are stretched over the last
 * movement, the broad phase renews the partner lists, and the narrow phase adds to the world's
 * report array. The reports are then reduced and the surviving pushes applied. Objects that ask
 * for another test go through extra passes, and those still asking at the end return to their
 * previous position. The passes share COL_gst_Context, the report array and the state word of each
 * zone set. Previous matrices are stored last, because the next step measures movement from them.
 */
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"

#include <cmath>
#include <initializer_list>

#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLnarrow.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

constexpr float kStill = 0.00001f;
constexpr float kNoForce = 0.001f;
constexpr float kResting = 0.001f;
// Negative, so the nudge runs against a report's normal: a normal of (1,0,0) moves the object by
// -0.005 along x.
constexpr float kWallNudge = -0.005f;
// The extended record's flag bit that lets an object push bodies whatever
// its speed.
constexpr uint8_t kPushAlways = 0x10;

// A report with one of these bits stays in the array but is passed over by the reduction and the
// pushes.
constexpr uint32_t kOut = COL_C_Report_Discarded | COL_C_Report_Reserved | COL_C_Report_Superseded |
                          COL_C_Report_Ignored;

OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

uint16_t* State(const OBJ_tdst_GameObject* o) {
    COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    return set ? &set->uw_State : nullptr;
}

void SetState(const OBJ_tdst_GameObject* o, uint16_t bits) {
    if (uint16_t* s = State(o)) *s |= bits;
}

bool HasState(const OBJ_tdst_GameObject* o, uint16_t bits) {
    const uint16_t* s = State(o);
    return s && (*s & bits);
}

// Previous position minus current position (zero without a previous matrix).
MATH_tdst_Vector BackToPrevious(const OBJ_tdst_GameObject* o) {
    const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    // Adding this to the current position takes the object back. Zero for a missing matrix looks
    // like no movement, so callers that care test for the matrix too.
    MATH_tdst_Vector d = {0.0f, 0.0f, 0.0f};
    if (set && set->pst_PreviousMatrix) MATH_SubVector(&d, &set->pst_PreviousMatrix->T, &o->pst_Matrices[0].T);
    return d;
}

void MoveBy(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* d) {
    // Matrix and animation data get the same shift to stay together. The local matrix is not
    // touched, which is why COL_ApplyReports treats attached objects separately.
    MATH_AddEqualVector(&o->pst_Matrices[0].T, d);
    ANI_TranslateObject(o, d, 3);
}

bool AllBelow(const MATH_tdst_Vector& v, float e) {
    return std::fabs(v.x) < e && std::fabs(v.y) < e && std::fabs(v.z) < e;
}

bool PushesAlways(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended &&
           (o->pst_Extended->uc_FileByte & kPushAlways);
}

OBJ_tdst_GameObject* CameraOf(const WOR_tdst_World* w) {
    return w && w->pst_View && w->ul_NbViews ? w->pst_View[0].pst_Father : nullptr;
}

// Extra passes and the single-object step append to reports already handled; starting here keeps
// old pushes from being applied twice.
uint32_t RangeStart(const COL_tdst_Context* ctx) {
    return ctx->b_FromFirst ? static_cast<uint32_t>(ctx->l_FirstReport) : 0;
}

COL_tdst_Report* Reports(const COL_tdst_Context* ctx) { return ctx->pst_World->pst_Reports; }

// The first zone slot that collides and is active.
bool HasActiveZone(const OBJ_tdst_GameObject* o) {
    const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
    for (uint32_t i = 0; set && set->dpst_Slot && i < set->uc_NbZones; ++i) {
        const COL_tdst_Zone* z = set->dpst_Slot[i].pst_Zone;
        if (z && (z->uc_Flags & COL_C_Zone_Collides) && COL_IsZoneActive(set, static_cast<uint8_t>(i))) return true;
    }
    return false;
}

COL_tdst_PartnerList* PartnersOf(const OBJ_tdst_GameObject* o) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    return col ? col->pst_Partners : nullptr;
}

// The narrow phase against every partner with cobs that is not the object's own child.
void TestPartners(COL_tdst_Context* ctx, OBJ_tdst_GameObject* o) {
    COL_tdst_PartnerList* list = PartnersOf(o);
    for (uint32_t i = 0; list && i < list->ul_NbObjects; ++i) {
        OBJ_tdst_GameObject* b = list->dpst_Object[i];
        if (!b || !(b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !(b->ul_StatusFlags & OBJ_C_StatusFlag_Active))
            continue;
        if ((b->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && Father(b) == o) continue;
        // The pair has to be set first, as the narrow phase is handed the context alone.
        COL_SetCurrentPair(o, b);
        COL_CollideZonesWithCobs(ctx);
    }
}

// Detection steps 6 to 8 for an object that is to be tested.
void PrepareAndTest(COL_tdst_Context* ctx, OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(o);
    if (dyna && (dyna->ul_DynFlags & DYN_C_Flag_Active)) {
        MATH_tdst_Vector v;
        DYN_GetSpeed(dyna, &v);
        const MATH_tdst_Vector d = BackToPrevious(o);
        // Height is left out, so vertical movement does not prevent resting. The ground flag is
        // read before the contact flags are cleared below. The resulting bit is used at the end of
        // COL_ApplyReports, which takes a resting object back.
        const bool resting = (dyna->ul_DynFlags & DYN_C_Flag_OnGround) && std::fabs(v.x) < kResting &&
                             std::fabs(v.y) < kResting && std::fabs(d.x) < kResting && std::fabs(d.y) < kResting;
        if (uint16_t* s = State(o)) {
            if (resting)
                *s |= COL_C_State_Resting;
            else
                *s &= ~COL_C_State_Resting;
        }
        dyna->ul_DynFlags &= ~DYN_C_Flag_ContactState;
    }
    if (Father(o)) OBJ_ComputeGlobalWithLocal(o);
    TestPartners(ctx, o);
}

void ExtraPasses(COL_tdst_Context* ctx) {
    uint8_t pass = 0;
    while (ctx->uc_NbRequeue && pass < COL_C_ExtraPasses) {
        ++pass;
        ctx->uc_Pass = pass;
        // On the last pass COL_ApplyReports finishes its work even with objects still queued; on
        // earlier passes it leaves that to the next one.
        COL_gb_LastPass = pass == COL_C_ExtraPasses ? 1 : 0;
        ctx->l_FirstReport = static_cast<int32_t>(ctx->ul_NbReports);
        ctx->b_FromFirst = 1;
        OBJ_tdst_GameObject* queued[COL_C_MaxRequeue];
        const uint32_t n = ctx->uc_NbRequeue;
        // The queue is copied and emptied because COL_ApplyReports fills the same array again for
        // the next pass.
        for (uint32_t i = 0; i < n; ++i) queued[i] = ctx->apst_Requeue[i];
        ctx->uc_NbRequeue = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (uint16_t* s = State(queued[i])) *s &= ~(COL_C_State_Ground | COL_C_State_Requeue);
            TestPartners(ctx, queued[i]);
        }
        COL_ApplyReports(ctx);
    }
    COL_gb_LastPass = 0;
}

// Objects still asking after the last pass go back to where they were.
void FallBack(COL_tdst_Context* ctx, bool keep_height_on_walls) {
    for (uint32_t i = 0; i < ctx->uc_NbRequeue; ++i) {
        OBJ_tdst_GameObject* o = ctx->apst_Requeue[i];
        MATH_tdst_Vector d = BackToPrevious(o);
        // An object with wall contacts and no ground contact keeps its new height, so a fall along
        // a wall goes on while the sideways move is undone.
        if (keep_height_on_walls && !COL_ObjectHasReport(o, ctx->pst_World, COL_C_Report_Ground) &&
            COL_ObjectHasReport(o, ctx->pst_World, COL_C_Report_Wall))
            d.z = 0.0f;
        MoveBy(o, &d);
        SetState(o, COL_C_State_SentBack);
    }
}

void RefreshBox(OBJ_tdst_GameObject* o) {
    float* bv = o->pst_BV;
    if (!bv) return;
    const int kind = OBJ_BV_GetType(bv);
    if (kind == OBJ_C_BV_Sphere || kind == OBJ_C_BV_Cylinder) return;
    // Entries 6 to 11 hold the unstretched box, copied afresh so that stretching does not build up
    // from step to step. Then the side facing the previous position grows on each axis: -1 to 1
    // with a move of +0.5 becomes -1.5 to 1, with a move of -0.5 it becomes -1 to 1.5.
    for (int i = 0; i < 6; ++i) bv[i] = bv[6 + i];
    const MATH_tdst_Vector back = BackToPrevious(o);
    const float d[3] = {-back.x, -back.y, -back.z};
    for (int a = 0; a < 3; ++a) {
        if (d[a] > 0.0f)
            bv[a] -= d[a];
        else
            bv[3 + a] -= d[a];
    }
}

// True when q should take r's place. A report without the overlap flag beats one with it; between
// two without it the longer push wins, between two with it the shorter. Squared lengths 9 and 4
// leave 9 in the first case and 4 in the second. Equal lengths change nothing.
bool BetterThan(const COL_tdst_Report& r, const COL_tdst_Report& q) {
    const bool r_overlap = r.ul_Flags & COL_C_Report_Overlap, q_overlap = q.ul_Flags & COL_C_Report_Overlap;
    const float rp = MATH_fSqrNorm(&r.st_Push), qp = MATH_fSqrNorm(&q.st_Push);
    if (!r_overlap) return !q_overlap && qp > rp;
    return !q_overlap || qp < rp;
}

// Hands the report to the partner if the partner has dynamics and the object either has them too
// or pushes always. On success r is superseded and the partner queued, so the caller is done with
// r.
void TryMirror(COL_tdst_Context* ctx, COL_tdst_Report& r, bool* mirrored) {
    *mirrored = false;
    if (!r.pst_B) return;
    const bool dyn_a = OBJ_GetDynamics(r.pst_A) != nullptr, dyn_b = OBJ_GetDynamics(r.pst_B) != nullptr;
    if (!((PushesAlways(r.pst_A) && dyn_b) || (dyn_a && dyn_b))) return;
    OBJ_tdst_GameObject* b = r.pst_B;
    if (COL_MirrorReport(&r, ctx)) {
        COL_RequeueObject(ctx, b, COL_C_State_Mirrored);
        *mirrored = true;
    }
}

}  // namespace

void COL_PrepareCollisionObjects(TAB_tdst_PFTable* table) {
    for (TAB_tdst_PFElem* e = table ? table->p_Table : nullptr; e && e < table->p_NextElem; ++e) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (!TAB_IsFreeSlot(o)) RefreshBox(o);
    }
}

// After this BackToPrevious gives zero for the stored objects until something moves them. An
// object whose previous matrix is its current one needs no copy.
void COL_StorePreviousMatrices(WOR_tdst_World* world) {
    for (int t : {WOR_Table_ZDM, WOR_Table_ZDE}) {
        TAB_tdst_PFTable& table = world->ast_FlagTables[t];
        for (TAB_tdst_PFElem* e = table.p_Table; e && e < table.p_NextElem; ++e) {
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            if (TAB_IsFreeSlot(o)) continue;
            COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
            if (set && set->pst_PreviousMatrix && set->pst_PreviousMatrix != &o->pst_Matrices[0])
                *set->pst_PreviousMatrix = o->pst_Matrices[0];
        }
    }
}

// Starts a fresh report list and tests the objects of one table that have an active zone and at
// least one partner. Objects that have not moved are mostly dropped before the narrow phase, while
// attached and rigid ones are tested even when still.
void COL_DetectWorldCollisions(WOR_tdst_World* world) {
    COL_tdst_Context* ctx = &COL_gst_Context;
    ctx->pst_World = world;
    ctx->ul_NbReports = 0;
    ctx->uc_NbRequeue = 0;
    ctx->l_FirstReport = 0;
    ctx->b_FromFirst = 0;
    world->ul_NbReports = 0;
    constexpr uint32_t kNeeded = OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Overlap;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_ZDM];
    for (ptrdiff_t i = 0; table.p_Table && i < table.p_NextElem - table.p_Table; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(table.p_Table[i].p_Pointer);
        if (TAB_IsFreeSlot(o)) continue;
        if ((o->ul_StatusFlags & kNeeded) != kNeeded || (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) continue;
        DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(o);
        if (dyna && (dyna->ul_DynFlags & DYN_C_Flag_SteppedElsewhere)) continue;
        if (!HasActiveZone(o)) continue;
        // The object joins the broad phase on first sight, and the update follows at once so that
        // its partner list, read next, already holds its pairs.
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs) && WOR_gpst_CurrentWorld) {
            o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
            COL_SAP_AddObject(o, WOR_gpst_CurrentWorld->pst_BroadPhase);
            COL_SAP_Update(WOR_gpst_CurrentWorld->pst_BroadPhase, 0);
        }
        COL_tdst_PartnerList* partners = PartnersOf(o);
        if (!partners || !partners->ul_NbObjects) continue;
        if (uint16_t* s = State(o)) *s = 0;

        // Rest tests.
        if (Father(o)) {
            if (dyna) dyna->ul_DynFlags |= DYN_C_Flag_Touching;
        } else if (dyna) {
            bool touching = false;
            if (dyna->ul_DynFlags & DYN_C_Flag_Rigid) touching = true;
            // One active partner with cobs and dynamics is enough, since it may move into this
            // object while the object itself stands still.
            for (uint32_t k = 0; k < partners->ul_NbObjects && !touching; ++k) {
                const OBJ_tdst_GameObject* b = partners->dpst_Object[k];
                touching = b && (b->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) &&
                           (b->ul_StatusFlags & OBJ_C_StatusFlag_Active) && OBJ_GetDynamics(b);
            }
            if (touching) {
                dyna->ul_DynFlags |= DYN_C_Flag_Touching;
            } else if (dyna->ul_DynFlags & DYN_C_Flag_Active) {
                MATH_tdst_Vector d = BackToPrevious(o);
                MATH_tdst_Vector v;
                DYN_GetSpeed(dyna, &v);
                // Either no force and no movement, or on the ground without horizontal speed.
                // Unless it was already touching, such an object is put back and loses its
                // momentum, so small drifts do not add up over many steps.
                const bool still = AllBelow(dyna->st_Force, kNoForce) && AllBelow(d, kStill);
                const bool on_ground = (dyna->ul_DynFlags & DYN_C_Flag_OnGround) && std::fabs(v.x) < kStill &&
                                       std::fabs(v.y) < kStill;
                if (!(dyna->ul_DynFlags & DYN_C_Flag_Touching) && (still || on_ground)) {
                    MoveBy(o, &d);
                    dyna->st_Momentum = {0.0f, 0.0f, 0.0f};
                    continue;
                }
            } else {
                const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
                // Without the test for a previous matrix, an object that has none would be taken
                // for still and never tested here.
                if (set && set->pst_PreviousMatrix && AllBelow(BackToPrevious(o), kStill)) continue;
            }
        } else {
            const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
            if (set && set->pst_PreviousMatrix && AllBelow(BackToPrevious(o), kStill)) continue;
        }
        PrepareAndTest(ctx, o);
    }
}

// Turns A against B into B against A, so that B gives way. Two pushable bodies do this only for
// walls and ceilings, and not while A carries the mirrored state, which keeps a push from going
// back and forth. Otherwise, unless A pushes always, A needs at least B's priority and less
// horizontal momentum: (1,2) counts 3 and (4,0) counts 4, so A may hand over to B. A refusal or a
// full array returns 0 and changes nothing.
int COL_MirrorReport(COL_tdst_Report* report, COL_tdst_Context* ctx) {
    COL_tdst_Report& r = *report;
    OBJ_tdst_GameObject *a = r.pst_A, *b = r.pst_B;
    const DYN_tdst_Dynamics *da = OBJ_GetDynamics(a), *db = OBJ_GetDynamics(b);
    if (da && db && (da->ul_DynFlags & DYN_C_Flag_Pushable) && (db->ul_DynFlags & DYN_C_Flag_Pushable)) {
        if (!(r.ul_Flags & (COL_C_Report_Wall | COL_C_Report_Ceiling))) return 0;
        if (HasState(a, COL_C_State_Mirrored)) return 0;
    } else if (!PushesAlways(a)) {
        const COL_tdst_ZoneSet *sa = COL_pst_ZoneSet(a), *sb = COL_pst_ZoneSet(b);
        if (!sb || !sa || sa->uc_Priority < sb->uc_Priority) return 0;
        const float ma = da ? std::fabs(da->st_Momentum.x) + std::fabs(da->st_Momentum.y) : 0.0f;
        const float mb = db ? std::fabs(db->st_Momentum.x) + std::fabs(db->st_Momentum.y) : 0.0f;
        if (!(ma < mb)) return 0;
    }
    WOR_tdst_World* w = ctx->pst_World;
    if (ctx->ul_NbReports >= COL_C_NbReports) return 0;
    const uint32_t at = ctx->ul_NbReports;
    COL_tdst_Report& m = w->pst_Reports[at];
    // The copy has to come before r is marked superseded, or the new report would be out from the
    // start.
    m = r;
    m.pst_A = b;
    m.pst_B = a;
    MATH_NegVector(&m.st_Push, &r.st_Push);
    MATH_NegVector(&m.st_Normal, &r.st_Normal);
    m.pst_Material = nullptr;
    const COL_tdst_CollisionData* col_a = OBJ_pst_GetCollision(a);
    const COL_tdst_CobSet* cobs = col_a ? col_a->pst_CobSet : nullptr;
    if (cobs && cobs->uc_NbCobs && cobs->dpst_Cob && cobs->dpst_Cob[0] &&
        cobs->dpst_Cob[0]->uc_Kind != COL_C_Cob_Triangles)
        m.pst_Material = COL_GetElementMaterial(cobs->dpst_Cob[0], nullptr);
    w->ul_NbReports = ++ctx->ul_NbReports;
    r.ul_Flags |= COL_C_Report_Superseded;
    // B may already have its own report against A. The longer push of the two stays, the new one
    // winning a tie, and the search ends at the first such report.
    for (uint32_t i = RangeStart(ctx); i < at; ++i) {
        COL_tdst_Report& x = w->pst_Reports[i];
        if ((x.ul_Flags & kOut) || x.pst_A != b || x.pst_B != a) continue;
        if (MATH_fSqrNorm(&r.st_Push) < MATH_fSqrNorm(&x.st_Push))
            m.ul_Flags |= COL_C_Report_Superseded;
        else
            x.ul_Flags |= COL_C_Report_Superseded;
        break;
    }
    return 1;
}

// Settles ground reports first, then walls and ceilings. An object with both keeps the ground one
// and is queued, to meet the walls again from its new height. Mirroring appends reports while the
// loops run, so they read the count afresh on each turn and reach the new ones too.
void COL_ReduceReports(COL_tdst_Context* ctx) {
    COL_tdst_Report* all = Reports(ctx);
    const uint32_t start = RangeStart(ctx);
    OBJ_tdst_GameObject* camera = CameraOf(ctx->pst_World);

    constexpr uint32_t kGroundOut = kOut | COL_C_Report_Ceiling | COL_C_Report_Wall;
    for (uint32_t i = start; i < ctx->ul_NbReports; ++i) {
        COL_tdst_Report& r = all[i];
        if (r.ul_Flags & kGroundOut) continue;
        bool mirrored;
        TryMirror(ctx, r, &mirrored);
        if (mirrored) continue;
        OBJ_tdst_GameObject* a = r.pst_A;
        if (a == camera) SetState(a, COL_C_State_NotGround);
        bool marked = false;
        for (uint32_t j = start; j < ctx->ul_NbReports; ++j) {
            COL_tdst_Report& q = all[j];
            if (j == i || q.pst_A != a || !(q.ul_Flags & (COL_C_Report_Wall | COL_C_Report_Ceiling)) ||
                (q.ul_Flags & COL_C_Report_Reserved))
                continue;
            q.ul_Flags |= COL_C_Report_Superseded;
            marked = true;
        }
        if (marked) COL_RequeueObject(ctx, a, COL_C_State_WallDropped);
        constexpr uint32_t kNotGround = COL_C_Report_Ceiling | COL_C_Report_Superseded | COL_C_Report_Ignored |
                                        COL_C_Report_Wall;
        for (uint32_t j = i + 1; j < ctx->ul_NbReports; ++j) {
            COL_tdst_Report& q = all[j];
            if (q.pst_A != a || (q.ul_Flags & kNotGround)) continue;
            // The highest lift is kept: z pushes of 0.1 and 0.3 leave 0.3. The flags are copied
            // before q is marked, or the kept report would take over the superseded bit.
            if (q.st_Push.z > r.st_Push.z) {
                r.pst_B = q.pst_B;
                r.st_Push = q.st_Push;
                r.st_Normal = q.st_Normal;
                r.ul_Flags = q.ul_Flags;
            }
            q.ul_Flags |= COL_C_Report_Superseded;
        }
        if (HasState(a, COL_C_State_NotGround))
            COL_RequeueObject(ctx, a, COL_C_State_Marked);
        else if (!(r.ul_Flags & COL_C_Report_Overlap))
            COL_RequeueObject(ctx, a, COL_C_State_SweptGround);
    }

    constexpr uint32_t kOtherOut = kOut | COL_C_Report_Ground;
    for (uint32_t i = start; i < ctx->ul_NbReports; ++i) {
        if (all[i].ul_Flags & kOtherOut) continue;
        OBJ_tdst_GameObject* a = all[i].pst_A;
        SetState(a, COL_C_State_NotGround);
        bool mirrored;
        TryMirror(ctx, all[i], &mirrored);
        if (mirrored) continue;
        for (uint32_t j = i + 1; j < ctx->ul_NbReports; ++j) {
            COL_tdst_Report& q = all[j];
            if (q.pst_A != a || (q.ul_Flags & kOtherOut)) continue;
            if (BetterThan(all[i], q)) {
                // The reports are exchanged whole, so the winner sits at i for the next comparison
                // and the mark below falls on the loser.
                const COL_tdst_Report keep = all[i];
                all[i] = q;
                q = keep;
            }
            q.ul_Flags |= COL_C_Report_Superseded;
        }
        COL_RequeueObject(ctx, a, COL_C_State_Reduced);
    }
}

void COL_ApplyReports(COL_tdst_Context* ctx) {
    WOR_tdst_World* w = ctx->pst_World;
    COL_tdst_Report* all = Reports(ctx);
    const uint32_t start = RangeStart(ctx);
    if (ctx->ul_NbReports > start) {
        COL_ReduceReports(ctx);
        bool noted = false;
        for (uint32_t i = start; i < ctx->ul_NbReports; ++i) {
            COL_tdst_Report& r = all[i];
            if (r.ul_Flags & kOut) continue;
            // Attached objects wait for the second loop, when the unattached ones have moved,
            // because their local matrix depends on where the father ends up.
            if (Father(r.pst_A)) {
                noted = true;
                continue;
            }
            if (DYN_tdst_Dynamics* d = OBJ_GetDynamics(r.pst_A))
                d->ul_DynFlags |= (r.ul_Flags & COL_C_Report_Ground) ? DYN_C_Flag_OnGround : DYN_C_Flag_Touching;
            MoveBy(r.pst_A, &r.st_Push);
        }
        for (uint32_t i = start; noted && i < ctx->ul_NbReports; ++i) {
            COL_tdst_Report& r = all[i];
            if ((r.ul_Flags & kOut) || !Father(r.pst_A)) continue;
            OBJ_tdst_GameObject* a = r.pst_A;
            DYN_tdst_Dynamics *da = OBJ_GetDynamics(a), *db = r.pst_B ? OBJ_GetDynamics(r.pst_B) : nullptr;
            if (da && db) {
                da->ul_DynFlags |= DYN_C_Flag_Touching;
                db->ul_DynFlags |= DYN_C_Flag_Touching;
            }
            if (da && !(r.ul_Flags & COL_C_Report_Ground)) da->ul_DynFlags |= DYN_C_Flag_Touching;
            MATH_AddEqualVector(&a->pst_Matrices[0].T, &r.st_Push);
            MATH_tdst_Vector* local = &a->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
            // The animation data of an attached object is shifted by the change of its local
            // position, which can differ from the world push when the father is turned.
            const MATH_tdst_Vector before = *local;
            OBJ_ComputeLocalFromGlobal(a);
            MATH_tdst_Vector change;
            MATH_SubVector(&change, local, &before);
            ANI_TranslateObject(a, &change, 3);
        }
    }
    // With objects still queued, the corrections below wait for the extra pass that calls this
    // again. When they run they cover the reports from index 0, not just the latest range.
    if (ctx->uc_NbRequeue && !COL_gb_LastPass) return;

    OBJ_tdst_GameObject* camera = CameraOf(w);
    const uint32_t n = ctx->ul_NbReports;
    constexpr uint32_t kNudgeOut = COL_C_Report_Discarded | COL_C_Report_Touching | COL_C_Report_Ignored |
                                   COL_C_Report_Superseded | 0x800 | COL_C_Report_Ground | COL_C_Report_Swept;
    for (uint32_t i = 0; i < n; ++i) {
        const COL_tdst_Report& r = all[i];
        if ((r.ul_Flags & kNudgeOut) || r.pst_A == camera) continue;
        const COL_tdst_ZoneSet* set = COL_pst_ZoneSet(r.pst_A);
        if (!set || !set->ul_WallNudge || (set->uw_State & (COL_C_State_Resting | COL_C_State_SentBack))) continue;
        const MATH_tdst_Vector v = {r.st_Normal.x * kWallNudge, r.st_Normal.y * kWallNudge, 0.0f};
        if (Father(r.pst_A))
            MATH_AddEqualVector(&r.pst_A->pst_Base->pst_Hierarchy->st_LocalMatrix.T, &v);
        else
            MATH_AddEqualVector(&r.pst_A->pst_Matrices[0].T, &v);
        ANI_TranslateObject(r.pst_A, &v, 3);
    }
    constexpr uint32_t kHoldOut = COL_C_Report_Discarded | COL_C_Report_Touching | COL_C_Report_Ignored |
                                  COL_C_Report_Superseded;
    for (uint32_t i = 0; i < n; ++i) {
        const COL_tdst_Report& r = all[i];
        // A resting object that still has a live contact goes back to where it was, which undoes
        // this step's pushes. Clearing the bit lets its remaining reports pass it over.
        if ((r.ul_Flags & kHoldOut) || !OBJ_GetDynamics(r.pst_A) || !HasState(r.pst_A, COL_C_State_Resting)) continue;
        const MATH_tdst_Vector d = BackToPrevious(r.pst_A);
        MoveBy(r.pst_A, &d);
        *State(r.pst_A) &= ~COL_C_State_Resting;
    }
}

// Boxes must be stretched before the broad phase reads them, and partners renewed before detection
// uses them. The fallback still needs the old previous matrices, so they are replaced after it.
void COL_WorldCollisionStep(WOR_tdst_World* world) {
    if (!world || !world->pst_Reports) return;
    COL_tdst_Context* ctx = &COL_gst_Context;
    ctx->uc_Pass = 0;
    ctx->b_OneObject = 0;
    COL_PrepareCollisionObjects(&world->ast_FlagTables[WOR_Table_ZDM]);
    COL_SAP_Update(world->pst_BroadPhase, 0);
    COL_DetectWorldCollisions(world);
    if (ctx->ul_NbReports) COL_ApplyReports(ctx);
    ExtraPasses(ctx);
    FallBack(ctx, true);
    COL_StorePreviousMatrices(world);
}

// Takes one object through the same chain. Its reports go behind those already in the world, and
// the range start keeps the older pushes from being applied again. The broad-phase update and the
// stored matrices still cover the whole world, and the fallback here undoes height as well.
void COL_ObjectCollisionStep(OBJ_tdst_GameObject* o) {
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!o || !world || !world->pst_Reports) return;
    COL_tdst_Context* ctx = &COL_gst_Context;
    RefreshBox(o);
    ctx->pst_World = world;
    ctx->ul_NbReports = world->ul_NbReports < COL_C_NbReports ? world->ul_NbReports : COL_C_NbReports;
    ctx->l_FirstReport = static_cast<int32_t>(ctx->ul_NbReports);
    ctx->b_FromFirst = 1;
    COL_gb_LastPass = 0;
    ctx->uc_Pass = 0;
    ctx->uc_NbRequeue = 0;
    if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) return;
    ctx->b_OneObject = 1;
    COL_SAP_Update(world->pst_BroadPhase, 0);
    const COL_tdst_PartnerList* partners = PartnersOf(o);
    if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) && HasActiveZone(o) && partners && partners->ul_NbObjects) {
        if (uint16_t* s = State(o)) *s = 0;
        PrepareAndTest(ctx, o);
        COL_ApplyReports(ctx);
        ExtraPasses(ctx);
        FallBack(ctx, false);
        COL_StorePreviousMatrices(world);
    }
    ctx->b_OneObject = 0;
}
