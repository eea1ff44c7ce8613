/*
 * Keeps the microphones in a doubly linked list and works out how a sound is heard from them. The
 * conversion takes a public record, measures it against the first microphone through the roll-off,
 * pan and Doppler functions of sndmaths.cpp, and writes pitch, level and a pan or an angle into
 * the private record. The level query looks at the whole list instead and returns the loudest
 * result. List order therefore matters: the microphone created first is the one that shapes the
 * output until it is deleted.
 */
#include "sndmicro.h"

#include <cstring>

#include "Platform/Kernel/VirtualMemory.h"
#include "sndmaths.h"
#include "sndpc.h"
#include "sndreal.h"

namespace {

// first and last are both null when the list is empty; count and g_lMicroCount must change
// together with the links.
struct MicroList {
    SND_tdst_Microphone* first = nullptr;
    SND_tdst_Microphone* last = nullptr;
    uint32_t count = 0;
};

MicroList g_Micros;
int32_t g_lMicroCount = 0;
bool g_bWarnedNoMicrophone = false;

// Compares addresses without reading through m, so a pointer that has already been deleted can be
// tested.
bool InList(const SND_tdst_Microphone* m) {
    for (SND_tdst_Microphone* p = g_Micros.first; p; p = p->pNext) {
        if (p == m) return true;
    }
    return false;
}

// The first microphone hears the record when it is active and listed there
// with its enabled word set.
bool Hears(const SND_tdst_Microphone* m, const SND_tdst_SoundParams* pub) {
    if (!m || m->ulInactive) return false;
    uint32_t address = plat::ToEngineAddress(m);
    // The record has room for two microphones, so a larger count must not carry the loop past the
    // array.
    uint32_t n = pub->ulMicroCount < 2 ? pub->ulMicroCount : 2;
    for (uint32_t i = 0; i < n; ++i) {
        if (pub->ast_Micro[i].ulMicrophone == address && pub->ast_Micro[i].ulEnabled) return true;
    }
    return false;
}

SND_tdst_Vector Diff(const SND_tdst_Vector& a, const SND_tdst_Vector& b) {
    return {static_cast<SndReal>(static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x)),
            static_cast<SndReal>(static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y)),
            static_cast<SndReal>(static_cast<uint32_t>(a.z) - static_cast<uint32_t>(b.z))};
}

// Uses the record's own roll-off when its flag is set; otherwise the current default applies.
SndReal DistanceLevel(const SND_tdst_Microphone* m, const SND_tdst_SoundParams* pub) {
    SND_tdst_Vector d = Diff(pub->stPosition, m->st.stPosition);
    SndReal distance = SND_fn_rPseudoNormeVectorSnd(&d);
    return (pub->ulFlags & SND_C_PARAM_ROLL_OFF) ? SND_fn_rDistanceToVolumeEx(distance, &pub->stRollOff)
                                                  : SND_fn_rDistanceToVolume(distance);
}

SndReal AddDb(SndReal a, SndReal b) {
    int64_t s = int64_t{a} + b;
    if (s < SND_C_MIN_DB) return SND_C_MIN_DB;
    return s > INT32_MAX ? INT32_MAX : static_cast<SndReal>(s);
}

}  // namespace

// Forgets the list without freeing its nodes, so existing microphones have to be deleted
// beforehand.
bool SND_fn_bInitMicrophones() {
    g_Micros = {};
    g_lMicroCount = 0;
    return true;
}

SND_tdst_Microphone* SND_fn_pNewMicrophone(const SND_tdst_MicroVectors* vectors) {
    auto* m = static_cast<SND_tdst_Microphone*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_Microphone)));
    if (!m) return nullptr;
    std::memset(m, 0, sizeof *m);
    if (vectors) m->st = *vectors;
    // Without vectors the microphone joins the list but hears nothing until SND_fn_vSetMicrophone
    // gives it some.
    m->ulInactive = vectors ? 0 : 1;
    m->pPrevious = g_Micros.last;
    m->pList = &g_Micros;
    if (g_Micros.last) g_Micros.last->pNext = m;
    else g_Micros.first = m;
    g_Micros.last = m;
    ++g_Micros.count;
    ++g_lMicroCount;
    return m;
}

void SND_fn_vSetMicrophone(SND_tdst_Microphone* m, const SND_tdst_MicroVectors* vectors) {
    // Pointers that are not in the list are ignored rather than written through.
    if (!m || !vectors || !InList(m)) return;
    m->ulInactive = 0;
    m->st = *vectors;
}

void SND_fn_vDeleteMicrophone(SND_tdst_Microphone* m) {
    if (!m || !InList(m)) return;
    // A node without a neighbour on one side is an end of the list, so first or last has to move
    // in its place.
    if (m->pPrevious) m->pPrevious->pNext = m->pNext;
    else g_Micros.first = m->pNext;
    if (m->pNext) m->pNext->pPrevious = m->pPrevious;
    else g_Micros.last = m->pPrevious;
    --g_Micros.count;
    --g_lMicroCount;
    SND_fn_vFreeSnd(m);
}

int32_t SND_fn_lGetNumberOfMicrophones() { return g_lMicroCount; }

// Returns the direction in turns, 0 in front and 0.25 on the positive side axis, from the source's
// offset projected on the front and side vectors. Without a microphone or a position it returns 0.
float SND_fn_rAngleToMicrophone(const SND_tdst_Vector* position) {
    const SND_tdst_Microphone* m = g_Micros.first;
    if (!m || !position) return 0.0f;
    // Widens to 64 bits before subtracting, so distant coordinates do not overflow.
    float v[3] = {static_cast<float>(int64_t{position->x} - m->st.stPosition.x) / 65536.0f,
                  static_cast<float>(int64_t{position->y} - m->st.stPosition.y) / 65536.0f,
                  static_cast<float>(int64_t{position->z} - m->st.stPosition.z) / 65536.0f};
    auto dot = [&](const SND_tdst_Vector& a) {
        return v[0] * (a.x / 65536.0f) + v[1] * (a.y / 65536.0f) + v[2] * (a.z / 65536.0f);
    };
    float f = dot(m->st.stFront), s = dot(m->st.stSide);
    // The zero cases come first because s / f below needs a non-zero f.
    if (f == 0.0f && s == 0.0f) return 0.0f;
    if (f == 0.0f) return s > 0.0f ? 0.25f : 0.75f;
    if (s == 0.0f) return f > 0.0f ? 0.0f : 0.5f;
    float a = SND_fn_fTableAtanTurns(s / f);
    // The arctangent covers half a turn, so the signs pick the quadrant. Front 1 and side -1 give
    // -0.125 + 1 = 0.875; front -1 and side 1 give -0.125 + 0.5 = 0.375.
    if (f < 0.0f) return a + 0.5f;
    if (s < 0.0f) return a + 1.0f;
    return a;
}

void SND_fn_vSndParToPrivSndPar(const SND_tdst_SoundParams* pub, SND_tdst_PrivSndPar* priv, uint32_t mode) {
    if (!pub || !priv) return;
    // A mode above SND_C_MODE_ANGLE leaves the mode already in priv in force, so that field must
    // be valid on entry.
    if (mode <= SND_C_MODE_ANGLE) priv->ulMode = mode;
    uint32_t out = priv->ulMode;
    // A 2D record skips the microphones: its own pitch, volume and pan go straight through.
    if (pub->ulFlags & SND_C_PARAM_2D) {
        priv->rPitch = pub->rPitch;
        priv->rLevel = pub->rVolume;
        if (out == SND_C_MODE_PAN) {
            priv->ucPan = static_cast<uint8_t>(pub->ulPan);
        } else if (out == SND_C_MODE_PAN_DOLBY) {
            priv->ucPan = static_cast<uint8_t>(pub->ulPan);
            priv->ucDolby = 0;
        } else {
            priv->ulAngle = 0;
        }
        return;
    }
    if (g_Micros.first == nullptr) {
        // Warns once, until the flag is reset, since this path can be taken for each sound.
        if (!g_bWarnedNoMicrophone) {
            g_bWarnedNoMicrophone = true;
            SND_fn_vDisplayError(SND_ERR_WARNING, "You should define a microphone to play a 3D Sound");
        }
        priv->rPitch = SND_C_ONE;
        priv->rLevel = 0;
        if (out == SND_C_MODE_ANGLE) {
            priv->ulAngle = 0;
        } else {
            priv->ucPan = 64;
            if (out == SND_C_MODE_PAN_DOLBY) priv->ucDolby = 0;
        }
        return;
    }
    // Only the first microphone of the list counts.
    const SND_tdst_Microphone* m = g_Micros.first;
    // These neutral values stand when the first microphone does not hear the record: centre pan,
    // no distance loss and no pitch shift.
    uint8_t pan = 64, dolby = 0;
    uint32_t angle = 0;
    SndReal level = 0, pitch = SND_C_ONE;
    if (Hears(m, pub)) {
        level = DistanceLevel(m, pub);
        if (out == SND_C_MODE_PAN || out == SND_C_MODE_PAN_DOLBY)
            pan = SND_fn_ucPositionToPan(&pub->stPosition, &m->st.stPosition, 0, &m->st.stSide);
        if (out == SND_C_MODE_PAN_DOLBY)
            dolby = SND_fn_ucPositionToDolby(&pub->stPosition, &m->st.stPosition, &m->st.stFront);
        if (out == SND_C_MODE_ANGLE)
            angle = static_cast<uint32_t>(SND_fn_rAngleToMicrophone(&pub->stPosition) * 360.0f);
        if (!(pub->ulFlags & SND_C_PARAM_NO_DOPPLER))
            pitch = SND_fn_rDopplerPitch(&pub->stPosition, &pub->stVelocity, &m->st.stPosition, &m->st.stVelocity);
    }
    // Doppler multiplies the record's pitch, while the distance level, being in decibels, is added
    // to its volume.
    priv->rPitch = SND_fn_rMulRealRealSnd(pitch, pub->rPitch);
    priv->rLevel = AddDb(level, pub->rVolume);
    if (out == SND_C_MODE_ANGLE) {
        priv->ulAngle = angle;
    } else {
        priv->ucPan = pan;
        if (out == SND_C_MODE_PAN_DOLBY) priv->ucDolby = dolby;
    }
}

void SND_fn_vBestConvertionForSndParToPrivSndPar(const SND_tdst_SoundParams* pub, SND_tdst_PrivSndPar* priv,
                                                 uint32_t mode, uint32_t channels, bool is_sample,
                                                 uint32_t first_field) {
    if (!pub || !priv) return;
    uint32_t used = mode;
    // A sample with several channels is forced to plain pan, and so is a 2D record that asked for
    // an angle, as it has no position to take one from.
    if (is_sample && channels > 1) used = SND_C_MODE_PAN;
    if ((pub->ulFlags & SND_C_PARAM_2D) && mode == SND_C_MODE_ANGLE) used = SND_C_MODE_PAN;
    SND_fn_vSndParToPrivSndPar(pub, priv, used);
    // Has to follow the conversion, which may write ucPan itself.
    if (channels >= 2 && first_field == 0) priv->ucPan = 64;
}

// Gives the loudest distance level over all microphones, without the record's own volume. A 2D
// record counts as 0 dB, and one that no microphone hears as -96 dB.
SndReal SND_fn_rGetNormeSxd(const SND_tdst_SoundParams* pub) {
    if (!pub) return SND_C_MIN_DB;
    if (pub->ulFlags & SND_C_PARAM_2D) return 0;
    SndReal best = SND_C_MIN_DB;
    for (const SND_tdst_Microphone* m = g_Micros.first; m; m = m->pNext) {
        SndReal l = Hears(m, pub) ? DistanceLevel(m, pub) : SND_C_MIN_DB;
        if (l > best) best = l;
    }
    return best;
}

namespace snd {
// Deletes before initialising, because the initialiser only drops the links.
void ResetMicrophonesForTests() {
    while (g_Micros.first) SND_fn_vDeleteMicrophone(g_Micros.first);
    SND_fn_bInitMicrophones();
    g_bWarnedNoMicrophone = false;
}
}  // namespace snd
