/*
 * Turns engine time into gusting wind vectors and hands them to objects through receivers.
 * WindSource_Update writes a source's wind, which WindReceiver_GetWind later reads, either from
 * one linked source or as the mean of up to two sources found by WindList_GetWind with
 * WindSource_Reaches. A source must be attached to an owner before it can update or reach
 * anything. Sources are shared by counted references, so a pointer stored in a receiver is paired
 * with an AddRef and given back with a Release. The gust functions depend only on their arguments,
 * so equal times and settings give equal wind.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCtimer.h"

namespace {

WindList* g_list = nullptr;
constexpr int32_t kInitialSlots = 4;

// Clears the whole record first, so the minimum strength, the noise amplitude and the owner start
// at zero. The count is also zero here and WindSource_Create sets it afterwards.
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
    // Set after the copy, because the assignment brings over the count of the original. The owner
    // pointer and inverse frame are copied too and stay those of the original until
    // WindSource_Attach.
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
    // Works on a copy, so dropping the scale from the inverse leaves the owner's own matrix alone.
    // The inverse is taken once here, whereas WindSource_Update reads the owner's current matrix
    // each time.
    MATH_tdst_Matrix m = owner->pst_Matrices[0];
    if (m.ul_Type & MATH_Ci_TypeScale) {
        m.Sx = m.Sy = m.Sz = 0.0f;
        m.ul_Type &= ~MATH_Ci_TypeScale;
    }
    MATH_InvertMatrix(&s->st_InverseFrame, &m);
    s->st_DirectionNoise = {};
    s->st_DirectionNoise.y = 1.0f;
}

// Expects eleven readable words, as no size is passed in. The words are copied as raw bits into
// floats, not converted from integers.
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

// ------------------------------------------------------------------ noise

namespace {
// The integer hash of the noise; all arithmetic wraps in 32 bits.
uint32_t NoiseHash(int32_t n) {
    const uint32_t u = static_cast<uint32_t>(n);
    const uint32_t m = u ^ (u << 13);
    // The mask keeps 31 bits, so the result is never negative when read as signed. NoiseHash01 and
    // Smooth scale by that range.
    return (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
}
// Maps the hash to about -1 to 1: a hash of 0 gives 1 and a hash of 1073741824 gives 0.
float Smooth(int32_t n) { return 1.0f - static_cast<float>(NoiseHash(n)) / 1073741824.0f; }
}  // namespace

float NoiseHash01(int32_t n) { return static_cast<float>(NoiseHash(n)) / 2147483648.0f; }

// Weights the point by a half and its two neighbours by a quarter each, so the sum stays within
// the range of Smooth. The neighbours are computed unsigned so that the extreme integers wrap
// instead of overflowing.
float SmoothNoise1D(int32_t n) {
    const auto u = static_cast<uint32_t>(n);
    return Smooth(static_cast<int32_t>(u + 1)) / 4.0f + Smooth(static_cast<int32_t>(u - 1)) / 4.0f + Smooth(n) / 2.0f;
}

float ValueNoise1D(float x) {
    int32_t i = static_cast<int32_t>(x);
    // The cast truncates toward zero, so negative values step down one more: -0.25 gives cell -1
    // and fraction 0.75. A whole number such as -2 gives cell -3 with fraction 1, which still
    // yields the value at -2.
    if (x < 0.0f) --i;
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * SmoothNoise1D(i) + f * SmoothNoise1D(static_cast<int32_t>(static_cast<uint32_t>(i) + 1));
}

// Each unit cell of x is one half of a wave, rising in even cells and falling in odd ones. The
// steps are: find the cell, move its borders by jitter, bend the ramp by bias, smooth it, then
// vary the trough and crest levels.
float GustCurve(float x, float bias, float jitter, float level_randomness) {
    const auto i = static_cast<int32_t>(std::floor(x));
    float d = x - static_cast<float>(i);
    int32_t h = i;
    float u = d;
    if (jitter != 0.0f) {
        // Border i hashes 17 * i, so hash(0) is this cell's start and hash(17) its end. The next
        // cell computes the same value for the shared border, which keeps the two from overlapping
        // or leaving a gap.
        const auto m = static_cast<int32_t>(17u * static_cast<uint32_t>(i));
        auto hash = [m](int32_t k) { return NoiseHash01(static_cast<int32_t>(static_cast<uint32_t>(m) + static_cast<uint32_t>(k))); };
        float start = jitter * (hash(0) - 0.5f);
        float end = jitter * (hash(17) - 0.5f) + 1.0f;
        // A moved border can put x in the neighbouring cell. With jitter 0.4 and hash(0) = 0.75,
        // start is 0.1, so d = 0.05 belongs to cell i - 1: there the end becomes 1.1 and d becomes
        // 1.05.
        if (d < start) {
            h = i - 1;
            end = start + 1.0f;
            start = jitter * (hash(-17) - 0.5f);
            d += 1.0f;
        } else if (d > end) {
            h = i + 1;
            start = end - 1.0f;
            end = jitter * (hash(34) - 0.5f) + 1.0f;
            d -= 1.0f;
        }
        u = (d - start) / (end - start);
    }
    // Odd cells run downward. The test uses h and not i, since jitter may have moved x into the
    // neighbour.
    if (h & 1) u = 1.0f - u;
    // Bends the ramp while 0 and 1 stay in place for a bias strictly between -1 and 1. At u = 0.5,
    // a bias of -0.5 gives 1/3 and a bias of 0.5 gives 2/3.
    if (bias < 0.0f)
        u = (bias + 1.0f) * u / (bias * u + 1.0f);
    else if (bias > 0.0f)
        u = u / (bias * u + 1.0f - bias);
    // Smoothstep flattens the slope at both ends, so rising and falling cells meet without a
    // corner.
    float r = u * u * (3.0f - 2.0f * u);
    if (level_randomness != 0.0f) {
        // Neighbouring cells share their boundary levels, so the curve stays
        // continuous.
        const int32_t lo = (h & 1) ? h + 1 : h;
        const int32_t hi = (h & 1) ? h : h + 1;
        const float a = level_randomness * NoiseHash01(static_cast<int32_t>(97u * static_cast<uint32_t>(lo))) * 0.5f;
        const float b = level_randomness * NoiseHash01(static_cast<int32_t>(97u * static_cast<uint32_t>(hi))) * 0.5f;
        // Lifts the trough to a and lowers the crest to 1 - b. With a = 0.1 and b = 0.05 the curve
        // runs from 0.1 to 0.95.
        r = a + r * (1.0f - a - b);
    }
    return r;
}

// ------------------------------------------------------------------ sources at work

void WindSource_Update(WindSource* s) {
    if (!s || !s->pst_Owner) return;
    const float t = TIM_gf_CurrentTime;
    const float g = GustCurve(t * s->f_StrengthFrequency, s->f_Bias, s->f_Jitter, s->f_LevelRandomness);
    // Blends by the gust value: a minimum of 2, a maximum of 6 and g = 0.25 give a strength of 3.
    const float strength = s->f_MinStrength + g * (s->f_MaxStrength - s->f_MinStrength);
    s->st_DirectionNoise.x = ValueNoise1D(t * s->f_NoiseFrequency) * s->f_NoiseAmplitude;
    // The offset reads another stretch of the same noise, so the sideways x and z drifts do not
    // move in step.
    s->st_DirectionNoise.z = ValueNoise1D(t * s->f_NoiseFrequency + 46.71f) * s->f_NoiseAmplitude;
    s->st_DirectionNoise.y = 1.0f;
    MATH_tdst_Vector v;
    MATH_TransformVector(&v, &s->pst_Owner->pst_Matrices[0], &s->st_DirectionNoise);
    const float n2 = MATH_fSqrNormVector(&v);
    // A degenerate frame blows no wind rather than NaN.
    if (n2 > 0.0f) MATH_ScaleEqualVector(&v, 1.0f / std::sqrt(n2));
    MATH_ScaleVector(&s->st_Wind, &v, strength);
}

int WindSource_Reaches(WindSource* s, OBJ_tdst_GameObject* o, float* distance) {
    // Written before any early return, so a source that is ruled out reports a huge distance. A
    // sheltered object still gets its real distance along with the result 0.
    if (distance) *distance = 3.402822e38f;
    if (!s || !s->pst_Owner || !o || !o->pst_Matrices) return 0;
    MATH_tdst_Vector c = o->pst_Matrices[0].T;
    if (o->pst_BV) OBJ_GetBVCenter(o, &c);
    MATH_tdst_Vector p;
    MATH_TransformVertex(&p, &s->st_InverseFrame, &c);
    // Tested in the frame stored by WindSource_Attach. The box has no far end along Y, only the
    // plane at 0 and the two half sizes.
    if (p.y < 0.0f || std::fabs(p.x) > s->f_HalfWidth || std::fabs(p.z) > s->f_HalfDepth) return 0;
    const MATH_tdst_Vector J = MATH_GetRowJ(&s->pst_Owner->pst_Matrices[0]);
    float size = 0.0f;
    if (const float* v = o->pst_BV) {
        if (OBJ_BV_GetType(v) == OBJ_C_BV_AABBox) {
            // The world axis most aligned with the wind; Z before Y before X.
            const float ax = std::fabs(J.x), ay = std::fabs(J.y), az = std::fabs(J.z);
            const int k = (az >= ay && az >= ax) ? 2 : (ay >= ax ? 1 : 0);
            // Half the box's extent on that axis, with the minimum corner in v[0] to v[2] and the
            // maximum in v[3] to v[5].
            size = (v[3 + k] - v[k]) * 0.5f;
        } else {
            size = v[3];
        }
    }
    const float e = size * 0.5f;
    MATH_tdst_Vector start = c;
    float length = p.y;
    // Starts the ray a little toward the source from the centre and shortens it by the same
    // amount, so it still ends at the source plane. A half extent of 2 gives e = 1. An object
    // closer to the plane than e keeps the centre as start, as the length would otherwise turn
    // negative.
    if (p.y >= e) {
        MATH_AddScaleVector(&start, &c, &J, -e);
        length = p.y - e;
    }
    MATH_tdst_Vector back;
    MATH_NegVector(&back, &J);
    int clear = 1;
    COL_RayCastCobs(WOR_gpst_CurrentWorld, o, &start, &back, length, -1, 0, 0, &clear, 1, 1, 1, 0);
    if (distance) *distance = std::min(*distance, p.y);
    return clear ? 1 : 0;
}

void MDF_WindField_Apply(MDF_tdst_Modifier* m, void*) {
    if (m && m->p_Data) WindSource_Update(static_cast<MDF_tdst_WindField*>(m->p_Data)->pst_Source);
}

// ------------------------------------------------------------------ the list

void WindList_Init() { WindList_Create(); }

void WindList_Create() {
    // A second call keeps the existing list and its entries.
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
    // A source already listed keeps its slot, so the round robin does not meet it twice.
    if (void** e = TAB_PTableFind(list, s)) return static_cast<int32_t>(e - list->p_Table);
    if (list->p_NextElem > list->p_LastPointer) {
        const int32_t slots = list->i_NbElems + list->i_NbFreeElems;
        // The extra 1 guarantees growth when a tenth rounds away: 4 slots give 4.4, rounded to 4,
        // then 5.
        TAB_PTableResize(list, static_cast<int32_t>(std::lround(slots * 1.1)) + 1);
    }
    // Read only after the possible resize, so that the pointer and the returned index refer to the
    // current table.
    void** e = list->p_NextElem++;
    *e = s;
    ++list->i_NbElems;
    return static_cast<int32_t>(e - list->p_Table);
}

void WindList_Remove(WindList* list, WindSource* s) {
    if (list && s) TAB_PTableRemove(list, s);
}

int WindList_GetWind(WindList* list, OBJ_tdst_GameObject* o, WindReceiver* receiver, MATH_tdst_Vector* out) {
    if (!receiver) return 0;
    if (receiver->ul_Kind == WindReceiver_C_Linked) return WindReceiver_GetWind(receiver, out);
    if (receiver->ul_Kind != WindReceiver_C_Auto) return 0;
    auto* r = static_cast<WindReceiverAuto*>(receiver);
    // Repeated calls at the same engine time skip the search and return the wind of the sources
    // already held.
    if (r->f_Time != TIM_gf_CurrentTime) {
        if (list && list->i_NbElems > 0 && list->p_Table) {
            const auto written = static_cast<uint32_t>(list->p_NextElem - list->p_Table);
            // Starts after the slot tested last. The modulo also brings back an index left beyond
            // the end when the list has shrunk: with 3 slots, 2 leads to 0.
            uint32_t slot = written ? (r->ul_LastSlot + 1) % written : 0;
            WindSource* candidate = nullptr;
            // One round over the written slots, holes skipped.
            for (uint32_t n = 0; n < written; ++n, slot = (slot + 1) % written) {
                void* e = list->p_Table[slot];
                if (e && !TAB_IsFreeSlot(e)) {
                    candidate = static_cast<WindSource*>(e);
                    break;
                }
            }
            if (candidate) {
                r->ul_LastSlot = slot;
                // A held source is tested again when its turn comes, so one that no longer reaches
                // the object is dropped then, not at once.
                if (WindSource_Reaches(candidate, o, nullptr))
                    WindReceiverAuto_Add(r, candidate);
                else
                    WindReceiverAuto_Remove(r, candidate);
            }
        }
        r->f_Time = TIM_gf_CurrentTime;
    }
    return WindReceiver_GetWind(r, out);
}

WindReceiver* OBJ_GetWindReceiver(const OBJ_tdst_GameObject* o) {
    // The flag is checked before the extended pointer is read, so objects without the flag never
    // have it followed.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    return o->pst_Extended->pst_WindReceiver;
}

// ------------------------------------------------------------------ wind receivers

WindReceiverLinked* WindReceiverLinked_Create() {
    auto* r = OBJ_New<WindReceiverLinked>();
    // The static casts in the other functions rely on this tag alone to tell which derived record
    // they have.
    r->ul_Kind = WindReceiver_C_Linked;
    return r;
}

WindReceiverAuto* WindReceiverAuto_Create() {
    auto* r = OBJ_New<WindReceiverAuto>();
    r->ul_Kind = WindReceiver_C_Auto;
    return r;
}

int32_t WindReceiverLinked_Load(WindReceiverLinked* r, const uint8_t* data, uint32_t size) {
    // Checked before any read. The key is copied bytewise because the data pointer carries no
    // alignment promise.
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

// For a linked receiver, run this once pst_Linked is resolved: with no link, or another type of
// modifier first in the chain, it ends up with no source.
void WindReceiver_Refresh(WindReceiver* receiver) {
    if (!receiver) return;
    if (receiver->ul_Kind == WindReceiver_C_Linked) {
        auto* r = static_cast<WindReceiverLinked*>(receiver);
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
    } else if (receiver->ul_Kind == WindReceiver_C_Auto) {
        auto* r = static_cast<WindReceiverAuto*>(receiver);
        for (WindSource*& s : r->apst_Places) {
            WindSource_Release(s);
            s = nullptr;
        }
        r->ul_LastSlot = 0;
    }
}

// A linked receiver without a source leaves the output untouched, while an automatic one writes a
// zero vector and still returns 0. Callers should go by the result.
int WindReceiver_GetWind(const WindReceiver* receiver, MATH_tdst_Vector* out) {
    if (!receiver) return 0;
    if (receiver->ul_Kind == WindReceiver_C_Linked) {
        const auto* r = static_cast<const WindReceiverLinked*>(receiver);
        if (!r->pst_Source) return 0;
        *out = r->pst_Source->st_Wind;
        return 1;
    }
    if (receiver->ul_Kind != WindReceiver_C_Auto) return 0;
    MATH_tdst_Vector sum{};
    int count = 0;
    for (const WindSource* s : static_cast<const WindReceiverAuto*>(receiver)->apst_Places) {
        if (!s) continue;
        sum.x += s->st_Wind.x;
        sum.y += s->st_Wind.y;
        sum.z += s->st_Wind.z;
        ++count;
    }
    // Two sources are averaged, not added: winds (4, 0, 0) and (0, 2, 0) give (2, 1, 0).
    if (count > 1) {
        const float k = 1.0f / static_cast<float>(count);
        sum.x *= k;
        sum.y *= k;
        sum.z *= k;
    }
    *out = sum;
    return count ? 1 : 0;
}

// The references go back before the record is freed. Empty places are fine, as WindSource_Release
// ignores null.
void WindReceiver_Destroy(WindReceiver* r) {
    if (!r) return;
    if (r->ul_Kind == WindReceiver_C_Linked) {
        WindSource_Release(static_cast<WindReceiverLinked*>(r)->pst_Source);
    } else if (r->ul_Kind == WindReceiver_C_Auto) {
        for (WindSource* s : static_cast<WindReceiverAuto*>(r)->apst_Places) WindSource_Release(s);
    }
    OBJ_Free(r);
}

int WindReceiverAuto_Add(WindReceiverAuto* r, WindSource* s) {
    for (int i = 0; i < 2; ++i) {
        if (r->apst_Places[i] == s) return i;
    }
    // From empty, A goes to place 1 and B to place 0. A third source C then replaces B, and A
    // stays until it is removed or the receiver is refreshed.
    const int place = r->apst_Places[1] ? 0 : 1;
    // A replaced source gives back the reference this receiver counted.
    WindSource_Release(r->apst_Places[place]);
    r->apst_Places[place] = s;
    WindSource_AddRef(s);
    return 2;
}

void WindReceiverAuto_Remove(WindReceiverAuto* r, WindSource* s) {
    // Iterates by reference so that clearing p empties the place itself, leaving it free for
    // WindReceiverAuto_Add.
    for (WindSource*& p : r->apst_Places) {
        if (p && p == s) {
            WindSource_Release(p);
            p = nullptr;
        }
    }
}
