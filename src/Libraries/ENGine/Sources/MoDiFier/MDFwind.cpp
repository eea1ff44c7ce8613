#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"

#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"

namespace {

WindList* g_list = nullptr;
constexpr int32_t kInitialSlots = 4;

void SetDefaults(WindSource* s) {
    *s = {};
    s->st_DirectionNoise.y = 1.0f;
    s->f_HalfWidth = s->f_HalfDepth = 10.0f;
    s->f_MaxStrength = 1.0f;
    s->f_StrengthFrequency = 1.0f;
    s->f_NoiseFrequency = 1.0f;
}

}  // namespace

WindSource* WindSource_Create(const WindSource* source) {
    auto* s = OBJ_New<WindSource>();
    if (source)
        *s = *source;
    else
        SetDefaults(s);
    s->l_RefCount = 1;
    return s;
}

void WindSource_AddRef(WindSource* s) {
    if (s) ++s->l_RefCount;
}

void WindSource_Release(WindSource* s) {
    if (s && --s->l_RefCount <= 0) OBJ_Free(s);
}

void WindSource_Attach(WindSource* s, OBJ_tdst_GameObject* owner) {
    s->pst_Owner = owner;
    MATH_tdst_Matrix m = owner->pst_Matrices[0];
    if (m.ul_Type & MATH_Ci_TypeScale) {
        m.Sx = m.Sy = m.Sz = 0.0f;
        m.ul_Type &= ~MATH_Ci_TypeScale;
    }
    MATH_InvertMatrix(&s->st_InverseFrame, &m);
    s->st_DirectionNoise = {};
    s->st_DirectionNoise.y = 1.0f;
}

uint32_t WindSource_Load(WindSource* s, const uint32_t* words) {
    float f[11];
    std::memcpy(f, words, sizeof f);
    // f[0] is not used.
    s->f_MinStrength = f[1];
    s->f_MaxStrength = f[2];
    s->f_LevelRandomness = f[3];
    s->f_Bias = f[4];
    s->f_Jitter = f[5];
    s->f_StrengthFrequency = f[6];
    s->f_HalfWidth = f[7];
    s->f_HalfDepth = f[8];
    s->f_NoiseAmplitude = f[9];
    s->f_NoiseFrequency = f[10];
    return 44;
}

void WindList_Init() { WindList_Create(); }

void WindList_Create() {
    if (g_list) return;
    g_list = OBJ_New<WindList>();
    TAB_PTableInit(g_list, kInitialSlots, 1.0f);
}

void WindList_Free() {
    if (!g_list) return;
    TAB_FreeTable(g_list);
    OBJ_Free(g_list);
    g_list = nullptr;
}

WindList* WindList_Get() { return g_list; }

int32_t WindList_Add(WindList* list, WindSource* s) {
    if (!list || !s) return -1;
    if (void** e = TAB_PTableFind(list, s)) return static_cast<int32_t>(e - list->p_Table);
    if (list->p_NextElem > list->p_LastPointer) {
        const int32_t slots = list->i_NbElems + list->i_NbFreeElems;
        TAB_PTableResize(list, static_cast<int32_t>(std::lround(slots * 1.1)) + 1);
    }
    void** e = list->p_NextElem++;
    *e = s;
    ++list->i_NbElems;
    return static_cast<int32_t>(e - list->p_Table);
}

void WindList_Remove(WindList* list, WindSource* s) {
    if (list && s) TAB_PTableRemove(list, s);
}

// ------------------------------------------------------------------ wind receivers

WindReceiver* WindReceiverLinked_Create() {
    auto* r = OBJ_New<WindReceiver>();
    r->ul_Kind = WindReceiver_C_Linked;
    return r;
}

WindReceiver* WindReceiverAuto_Create() {
    auto* r = OBJ_New<WindReceiver>();
    r->ul_Kind = WindReceiver_C_Auto;
    return r;
}

int32_t WindReceiverLinked_Load(WindReceiver* r, const uint8_t* data, uint32_t size) {
    if (size < 8) return -1;
    uint32_t key;
    std::memcpy(&key, data + 4, 4);
    if (key != BIG_C_InvalidKey) {
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&r->pst_Linked), OBJ_ul_CallbackLoadGameObject,
                        LOA_C_MustExist);
    }
    return 8;
}

uint32_t WindReceiver_Kind(const WindReceiver* r) { return r ? r->ul_Kind : WindReceiver_C_None; }

void WindReceiver_Refresh(WindReceiver* r) {
    if (!r) return;
    if (r->ul_Kind == WindReceiver_C_Linked) {
        WindSource_Release(r->pst_Source);
        r->pst_Source = nullptr;
        const OBJ_tdst_Extended* e = r->pst_Linked && (r->pst_Linked->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject)
                                         ? r->pst_Linked->pst_Extended
                                         : nullptr;
        // The linked object carries its WindField first in its chain.
        const MDF_tdst_Modifier* m = e ? e->pst_Modifiers : nullptr;
        if (m && m->pst_Type->ul_Type == MDF_C_Type_WindField && m->p_Data) {
            r->pst_Source = static_cast<const MDF_tdst_WindField*>(m->p_Data)->pst_Source;
            WindSource_AddRef(r->pst_Source);
        }
    } else if (r->ul_Kind == WindReceiver_C_Auto) {
        for (WindSource*& s : r->apst_Places) {
            WindSource_Release(s);
            s = nullptr;
        }
        r->ul_LastSlot = 0;
    }
}

int WindReceiver_GetWind(const WindReceiver* r, MATH_tdst_Vector* out) {
    if (!r) return 0;
    if (r->ul_Kind == WindReceiver_C_Linked) {
        if (!r->pst_Source) return 0;
        *out = r->pst_Source->st_Wind;
        return 1;
    }
    if (r->ul_Kind != WindReceiver_C_Auto) return 0;
    MATH_tdst_Vector sum{};
    int count = 0;
    for (const WindSource* s : r->apst_Places) {
        if (!s) continue;
        sum.x += s->st_Wind.x;
        sum.y += s->st_Wind.y;
        sum.z += s->st_Wind.z;
        ++count;
    }
    if (count > 1) {
        const float k = 1.0f / static_cast<float>(count);
        sum.x *= k;
        sum.y *= k;
        sum.z *= k;
    }
    *out = sum;
    return count ? 1 : 0;
}

void WindReceiver_Destroy(WindReceiver* r) {
    if (!r) return;
    WindSource_Release(r->pst_Source);
    for (WindSource* s : r->apst_Places) WindSource_Release(s);
    OBJ_Free(r);
}

int WindReceiverAuto_Add(WindReceiver* r, WindSource* s) {
    for (int i = 0; i < 2; ++i) {
        if (r->apst_Places[i] == s) return i;
    }
    const int place = r->apst_Places[1] ? 0 : 1;
    // A replaced source gives back the reference this receiver counted.
    WindSource_Release(r->apst_Places[place]);
    r->apst_Places[place] = s;
    WindSource_AddRef(s);
    return 2;
}

void WindReceiverAuto_Remove(WindReceiver* r, WindSource* s) {
    for (WindSource*& p : r->apst_Places) {
        if (p && p == s) {
            WindSource_Release(p);
            p = nullptr;
        }
    }
}
