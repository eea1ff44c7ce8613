// Particle generators: the record and its file in every version band, the
// type's slots, the global particle pool and the instances with their systems.

#include <algorithm>
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PClog.h"

namespace {

// One fixed pool serves all generators. It is handed out in runs of whole blocks, with one bit per
// block in g_map telling whether it is taken.
Particle g_pool[PART_C_PoolParticles];
uint32_t g_map[PART_C_PoolBlocks / 32];
// Next system key. It starts at 2 because PART_ResetInstance gives key 1 to the first system of an
// instance.
uint32_t g_key_counter = 2;
// Object whose instance is rebuilt at once by PART_Reset and PART_Restart. It is a plain pointer,
// not owned here.
OBJ_tdst_GameObject* g_restart_target = nullptr;

ParticleGenerator* As(GraphicObject* go) {
    // The cast relies on the header being the start of the record, so the type number is checked
    // first. Null and other graphic types both give null.
    return go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Particles ? reinterpret_cast<ParticleGenerator*>(go) : nullptr;
}

// The upper bits of the block number choose the word and the low five the bit: block 37 is bit 5
// of word 1.
bool Used(uint32_t b) { return (g_map[b >> 5] >> (b & 31)) & 1u; }
void Mark(uint32_t b, bool used) {
    if (used) g_map[b >> 5] |= 1u << (b & 31);
    else g_map[b >> 5] &= ~(1u << (b & 31));
}
// Rounds up to whole blocks, so one particle takes a full block and a count of 0 takes none.
uint32_t Blocks(uint32_t count) { return (count + PART_C_BlockParticles - 1) / PART_C_BlockParticles; }

void ReleaseFollow(ParticleSystem& s) {
    if (s.h_Follow) LOA_ReleaseHandle(s.h_Follow);
    s.h_Follow = nullptr;
}

// The instance's particle count tells how many blocks to give back, so it must still be the count
// used at allocation. The slot itself stays in the array, ready for reuse.
void FreeSystem(const ParticleInstance* inst, ParticleSystem& s) {
    if (s.dst_Particle) PART_FreeBlocks(s.dst_Particle, inst->ul_NbParticles);
    s.dst_Particle = nullptr;
    OBJ_Free(s.dul_Extra);
    s.dul_Extra = nullptr;
    s.uw_NbParticles = 0;
    ReleaseFollow(s);
}

uint32_t NextKey() {
    const uint32_t k = g_key_counter;
    // Wraps back to 2, not 0 or 1, to keep clear of the first system's key.
    g_key_counter = g_key_counter >= PART_C_KeyWrap ? 2 : g_key_counter + 1;
    return k;
}

}  // namespace

// ------------------------------------------------------------------ module and slots

void PART_InitModule() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_Particles];
    t.pfn_Load = PART_Load;
    t.pfn_Duplicate = PART_DuplicateSlot;
    t.pfn_Release = PART_Release;
    t.pfn_MarkUsedTextures = TXO_MarkUsedTextures;
    t.pfn_Prepare = TXO_Prepare;
    t.pfn_Render = PART_RenderObject;
    t.pfn_Reset = PART_Reset;
    // Marks the whole pool as free, so no instance may still hold particles when this runs.
    std::memset(g_map, 0, sizeof g_map);
}

ParticleGenerator* PART_Create() {
    auto* g = OBJ_New<ParticleGenerator>();
    GOBJ_InitHeader(&g->st_Header, GOBJ_C_Type_Particles);
    g->ul_FloorSound = 0xFFFFFFFFu;
    MATH_SetIdentityMatrix(&g->st_WorkMatrix);
    return g;
}

// Reads into a local record and allocates only once the reader reports success. A damaged file
// therefore returns null with the cursor unmoved and nothing to free.
GraphicObject* PART_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    const bool ok = cursor && *cursor && end && end >= *cursor;
    OBJ_tdst_Reader r(ok ? *cursor : nullptr, ok ? static_cast<uint32_t>(end - *cursor) : 0);
    ParticleGenerator g{};
    g.ul_FloorSound = 0xFFFFFFFFu;
    uint32_t v = version;
    uint32_t keys[6] = {};  // source, death, end, end 2, particle object
    g.ul_NbParticles = r.Long();
    // Files below version 21 store their own version after the particle count, and that value
    // replaces the caller's for all later tests.
    if (v < 21) v = r.Long();
    auto reals = [&](int from, int to) {
        for (int i = from; i <= to; ++i) g.af_Param[i] = r.Float();
    };
    if (v >= 9) {
        // Version 9 stored 16-bit flags, which are widened with their sign: 0x8001 becomes
        // 0xFFFF8001.
        if (v == 9) g.ul_Flags = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r.Short())));
        else g.ul_Flags = r.Long();
        if (v >= 20) g.ul_Flags2 = r.Long();
        g.uc_EmitShape = r.Char();
        g.uc_VelocityMode = r.Char();
        // File order is not index order: the emit rate sits between parameters 3 and 4, and
        // parameter 18 comes after 22. Moving a read would shift all the fields after it.
        reals(0, 3);
        g.f_EmitRate = r.Float();
        reals(4, 17);
        reals(19, 21);
        g.af_Param[22] = r.Float();
        g.af_Param[18] = r.Float();
        if (v <= 10) {
            g.ul_ColorBirth = g.ul_ColorLife0 = g.ul_ColorLife1 = g.ul_ColorDeath = r.Long();
        } else {
            g.ul_ColorBirth = r.Long();
            g.ul_ColorLife0 = r.Long();
            g.ul_ColorLife1 = r.Long();
            g.ul_ColorDeath = r.Long();
        }
        reals(23, 30);
        if (v >= 12) {
            g.uc_AtlasColumns = r.Char();
            g.uc_AtlasRows = r.Char();
            const uint8_t ticks = r.Char();
            // Up to version 20 the ticks are multiplied by 4 and held at 255: 63 becomes 252,
            // while 64 and more become 255.
            g.uc_AtlasFrameTicks = v <= 20 ? (ticks < 64 ? static_cast<uint8_t>(4 * ticks) : 255) : ticks;
        }
        // Keys are only collected here. The references need the address of the final record, which
        // does not exist yet.
        keys[0] = r.Long();
        if (v >= 12) {
            keys[1] = r.Long();
            g.uw_DeathEmitCount = r.Short();
            keys[2] = r.Long();
            g.uw_EndEmitCount = r.Short();
            if (v >= 16) {
                keys[3] = r.Long();
                g.uw_EndEmitCount2 = r.Short();
            }
            if (v >= 14) keys[4] = r.Long();
            if (v >= 15) {
                for (float& f : g.af_Rotation2) f = r.Float();
            }
            if (v >= 17) {
                g.uc_QuadAxisA = r.Char();
                g.uc_QuadAxisB = r.Char();
            }
            // Reached only from version 12 on, so this sets the flag for versions 12 to 15.
            if (v < 16) g.ul_Flags |= PART_C_HalfHeight;
        }
    }
    // Colours of versions up to 12 are blended halfway towards 0, alpha included.
    if (v <= 12) {
        for (uint32_t* c : {&g.ul_ColorBirth, &g.ul_ColorLife0, &g.ul_ColorLife1, &g.ul_ColorDeath})
            *c = MATH_BlendColor(0, *c, 0.5f);
    }
    if (v >= 18) g.ul_FloorSound = r.Long();
    // The value is not kept, but it must be read so that the fields after it stay aligned.
    if (v >= 19) r.Long();
    if (v >= 22) {
        g.uc_MotionMode = r.Char();
        for (float& f : g.af_MotionParam) f = r.Float();
        if (v >= 23) {
            g.f_AttractorScale = r.Float();
            r.Vector(&g.st_AttractorSink);
        }
    }
    if (r.Failed()) {
        PC_DebugPrintf("PART_Load: file 0x%08X is damaged: %s (byte %u)\n", LOA_GetCurrentRefKey(), r.Error(),
                       r.ErrorOffset());
        return nullptr;
    }
    g.ul_NbSystems = 1;
    // An oversized count is replaced by 32, not cut to the limit.
    if (g.ul_NbParticles > PART_C_MaxLoadedParticles) g.ul_NbParticles = 32;
    // These start flags override the stored state: one clears the active bit, the other sets
    // motion.
    if (g.ul_Flags2 & PART_C_StartOff) g.ul_Flags &= ~PART_C_Active;
    if (g.ul_Flags2 & PART_C_StartMotion) g.ul_Flags |= PART_C_Motion;

    ParticleGenerator* out = PART_Create();
    // Copying the parsed record would wipe the header set up by PART_Create, so it is saved and
    // put back. The work matrix is overwritten too and is made identity again below.
    const GraphicObject header = out->st_Header;
    *out = g;
    out->st_Header = header;
    MATH_SetIdentityMatrix(&out->st_WorkMatrix);
    // Early versions name their source by its graphic object.
    auto* source_loader = v <= 11 ? GOBJ_LoadFromKey : OBJ_ul_CallbackLoadGameObject;
    // The order must match that of keys. The references receive addresses inside the heap record,
    // since the local one is gone after the return.
    OBJ_tdst_GameObject** fields[5] = {&out->pst_SourceObject, &out->pst_DeathEmitter, &out->pst_EndEmitter,
                                       &out->pst_EndEmitter2, &out->pst_ParticleObject};
    for (int i = 0; i < 5; ++i) {
        if (keys[i]) {
            LOA_MakeFileRef(keys[i], reinterpret_cast<void**>(fields[i]), i == 0 ? source_loader : OBJ_ul_CallbackLoadGameObject,
                            LOA_C_MustExist);
        }
    }
    *cursor = r.Position();
    return &out->st_Header;
}

GraphicObject* PART_DuplicateSlot(GraphicObject* go) {
    ParticleGenerator* g = As(go);
    if (!g) return nullptr;
    auto* copy = OBJ_New<ParticleGenerator>();
    *copy = *g;
    // The copy is shallow, so both records point at the same game objects. It starts with no
    // references of its own.
    copy->st_Header.l_RefCount = 0;
    return &copy->st_Header;
}

GraphicObject* PART_Duplicate(GraphicObject* go, int, int) {
    GraphicObject* copy = PART_DuplicateSlot(go);
    // For anything that is not a particle generator the original object comes back, not null.
    return copy ? copy : go;
}

int32_t PART_Release(GraphicObject* go) {
    ParticleGenerator* g = As(go);
    if (!g) return 0;
    // With 2 references this returns 1 and keeps the record; with 1 or fewer it goes on to free
    // it. The loader must forget the address before the memory is released.
    if (go->l_RefCount-- > 1) return go->l_RefCount;
    OBJ_ForgetLoadedAddress(go);
    OBJ_Free(g);
    return 0;
}

void PART_Reset(GraphicObject* go) {
    ParticleGenerator* g = As(go);
    if (!g) return;
    // Raising the count makes the stamps of bound instances stale; each is rebuilt at its next
    // PART_BindInstance. Only the restart target is rebuilt right away, and only if it uses this
    // generator.
    ++g->ul_RestartCount;
    if (ParticleInstance* inst = PART_GetInstance(g_restart_target)) {
        if (PART_GetGenerator(g_restart_target) == g) PART_BindInstance(g, inst);
    }
}

// ------------------------------------------------------------------ pool

Particle* PART_AllocBlocks(uint32_t count) {
    const uint32_t need = Blocks(count);
    if (!need || need > PART_C_PoolBlocks) return nullptr;
    for (uint32_t b = 0; b + need <= PART_C_PoolBlocks; ++b) {
        uint32_t run = 0;
        while (run < need && !Used(b + run)) ++run;
        if (run == need) {
            for (uint32_t i = 0; i < need; ++i) Mark(b + i, true);
            return &g_pool[b * PART_C_BlockParticles];
        }
        // Jumps to the used block that ended the run, and the loop's own step passes it. Needing 3
        // from block 4 with block 6 used, run is 2, so the search resumes at 7.
        b += run;
    }
    return nullptr;
}

void PART_FreeBlocks(Particle* particles, uint32_t count) {
    // Pointers outside the pool are ignored. The count must equal the one given to
    // PART_AllocBlocks, or too few or too many blocks are marked free.
    if (!particles || particles < g_pool || particles >= g_pool + PART_C_PoolParticles) return;
    const uint32_t first = static_cast<uint32_t>(particles - g_pool) / PART_C_BlockParticles;
    const uint32_t last = std::min(first + Blocks(count), PART_C_PoolBlocks);
    for (uint32_t b = first; b < last; ++b) Mark(b, false);
}

bool PART_BlockUsed(uint32_t block) { return block < PART_C_PoolBlocks && Used(block); }
Particle* PART_PoolBase() { return g_pool; }

// ------------------------------------------------------------------ instances and systems

ParticleGenerator* PART_GetGenerator(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    return v ? As(v->pst_GO) : nullptr;
}

ParticleInstance* PART_GetInstance(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    // The visual's particle data is cast only if its graphic object is a particle generator.
    return v && As(v->pst_GO) ? static_cast<ParticleInstance*>(v->pst_ParticleData) : nullptr;
}

void PART_CreateInstance(OBJ_tdst_Visual* visual) {
    if (!visual) return;
    auto* inst = OBJ_New<ParticleInstance>();
    visual->pst_ParticleData = inst;
    // A stamp of 0 could equal the count of a generator that was never restarted, and
    // PART_BindInstance would then return without building systems.
    inst->ul_RestartStamp = 0xFFFFFFFFu;
    if (ParticleGenerator* g = As(visual->pst_GO)) PART_BindInstance(g, inst);
}

void PART_BindInstance(ParticleGenerator* g, ParticleInstance* inst) {
    if (!g || !inst || inst->ul_RestartStamp == g->ul_RestartCount) return;
    // Must come before the new sizes are stored, since freeing relies on the old system and
    // particle counts.
    PART_FreeInstanceSystems(inst);
    if (g->ul_NbSystems == 0) g->ul_NbSystems = 1;
    inst->l_MaxSystems = g->ul_NbSystems;
    inst->ul_NbParticles = g->ul_NbParticles;
    // With no particles there is no system array, which is why the other functions test dst_System
    // for null.
    if (inst->ul_NbParticles) inst->dst_System = OBJ_NewArray<ParticleSystem>(inst->l_MaxSystems);
    PART_ResetInstance(inst);
    inst->ul_RestartStamp = g->ul_RestartCount;
}

void PART_ResetInstance(ParticleInstance* inst) {
    if (!inst || !inst->dst_System) return;
    inst->ul_NbSystems = 1;
    ParticleSystem& s = inst->dst_System[0];
    s.ul_Key = 1;
    MATH_SetIdentityMatrix(&s.st_Matrix);
    s.st_Matrix.ul_Type = 0;  // follows its owner
    s.l_EmitBudget = inst->ul_NbParticles;
    ReleaseFollow(s);
}

void PART_FreeInstanceSystems(void* instance) {
    auto* inst = static_cast<ParticleInstance*>(instance);
    if (!inst) return;
    if (inst->dst_System) {
        // Walks the full capacity, not just the systems in use. This works because spare slots are
        // kept zeroed.
        for (uint32_t i = 0; i < inst->l_MaxSystems; ++i) FreeSystem(inst, inst->dst_System[i]);
        OBJ_Free(inst->dst_System);
        inst->dst_System = nullptr;
    }
    inst->ul_NbSystems = 0;
    inst->ul_NbParticles = 0;
}

// Starts an extra system and returns its key, or -1 if there is no instance or no room. Growing
// may move the array, so pointers to systems taken before the call must not be used after it.
int32_t PART_AddInstance(ParticleGenerator* g, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                         const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j, const MATH_tdst_Vector* axis_k,
                         OBJ_tdst_GameObject* follow) {
    ParticleInstance* inst = PART_GetInstance(o);
    if (!g || !inst || !inst->dst_System) return -1;
    if (inst->ul_NbSystems >= inst->l_MaxSystems) {
        PART_RemoveFinishedSystems(g, inst);
        if (inst->ul_NbSystems >= inst->l_MaxSystems) {
            // Capacity grows by 2 while it is at most 31, so from 1 it goes 3, 5 and so on up to
            // 33.
            if (inst->l_MaxSystems > 31) return -1;
            const uint32_t grown = inst->l_MaxSystems + 2;
            inst->dst_System = static_cast<ParticleSystem*>(
                OBJ_p_Realloc(inst->dst_System, sizeof(ParticleSystem) * grown));
            // Reallocation leaves the added slots undefined, and PART_FreeInstanceSystems would
            // try to free what they seem to hold.
            std::memset(inst->dst_System + inst->l_MaxSystems, 0, sizeof(ParticleSystem) * 2);
            inst->l_MaxSystems = grown;
        }
    }
    o->uc_ExtraFlags &= static_cast<uint8_t>(~PART_C_IdleBit);
    ParticleSystem& s = inst->dst_System[inst->ul_NbSystems++];
    s = {};
    s.ul_Key = NextKey();
    s.l_EmitBudget = inst->ul_NbParticles;
    if (follow) s.h_Follow = LOA_GetHandleByAddress(follow);
    const MATH_tdst_Vector zero{0, 0, 0};
    if (!axis_i || !axis_j || !axis_k || (axis_i->x == 0 && axis_i->y == 0 && axis_i->z == 0)) {
        s.st_Matrix = o->pst_Matrices[0];
        if (position) s.st_Matrix.T = *position;
        // The type becomes nonzero, so the system keeps this matrix instead of following its
        // owner.
        s.st_Matrix.ul_Type |= 2;
    } else {
        const MATH_tdst_Vector one{1, 1, 1};
        MATH_MakeMatrix(&s.st_Matrix, axis_i, axis_j, axis_k, position ? position : &zero, &one, 0.0f, 6);
    }
    s.st_LocalMatrix = s.st_Matrix;
    return static_cast<int32_t>(s.ul_Key);
}

void PART_RemoveSystemByKey(ParticleInstance* inst, uint32_t key) {
    if (!inst || !inst->dst_System) return;
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
        if (inst->dst_System[i].ul_Key != key) continue;
        FreeSystem(inst, inst->dst_System[i]);
        const uint32_t last = inst->ul_NbSystems - 1;
        // The last system fills the gap, so order is not kept. Its old slot is cleared next,
        // otherwise two slots would own the same blocks.
        if (i != last) inst->dst_System[i] = inst->dst_System[last];
        inst->dst_System[last] = {};
        --inst->ul_NbSystems;
        return;
    }
}

void PART_RemoveFinishedSystems(ParticleGenerator* g, ParticleInstance* inst) {
    if (!g || !inst || !inst->dst_System || !(g->ul_Flags & PART_C_Limited)) return;
    // Starts at 1, so the first system is never removed here. After a removal i stays put, because
    // another system may have moved into that slot.
    for (uint32_t i = 1; i < inst->ul_NbSystems;) {
        const ParticleSystem& s = inst->dst_System[i];
        if (s.l_EmitBudget == 0 && s.uw_NbParticles == 0) PART_RemoveSystemByKey(inst, s.ul_Key);
        else ++i;
    }
}

void PART_Restart(ParticleGenerator* g, int32_t value) {
    if (!g) return;
    ++g->ul_RestartCount;
    // A value of -1 only raises the count and leaves rebuilding to a later bind. Other values also
    // bind the restart target, which does nothing if its own generator's count has not changed.
    if (value == -1) return;
    if (PART_GetGenerator(g_restart_target) && PART_GetInstance(g_restart_target))
        PART_BindInstance(PART_GetGenerator(g_restart_target), PART_GetInstance(g_restart_target));
}

void PART_SetRestartTarget(OBJ_tdst_GameObject* o) { g_restart_target = o; }
uint32_t PART_GetGlobalCounter() { return g_key_counter; }
// The value is the next key handed out, so it should be at least 2 to stay clear of key 1.
void PART_SetGlobalCounter(uint32_t value) { g_key_counter = value; }

bool PART_AllocSystemParticles(ParticleGenerator* g, ParticleInstance* inst, ParticleSystem* s) {
    // Blocks are taken when first needed and then kept, so repeated calls are cheap. False means
    // the pool had no long enough run, and the system stays without particles.
    if (s->dst_Particle) return true;
    s->dst_Particle = PART_AllocBlocks(inst->ul_NbParticles);
    if (!s->dst_Particle) return false;
    if (g->ul_Flags & PART_C_Objects) {
        OBJ_Free(s->dul_Extra);
        // Two words per particle, the Y and Z angles that PART_DrawObjects reads.
        s->dul_Extra = OBJ_NewArray<uint32_t>(2 * static_cast<size_t>(inst->ul_NbParticles));
    }
    return true;
}
