#pragma once
// The sound parameter record of an instance, as the voices and the renderer
// receive it, and the renderer's private form of it.

#include <cstdint>

#include "sndldbin.h"
#include "sndtypes.h"
#include "sndvect.h"

enum : uint32_t {
    SND_C_PARAM_2D = 1,          // not positioned
    SND_C_PARAM_NO_DOPPLER = 2,
    SND_C_PARAM_ROLL_OFF = 4,    // the record's own roll-off
};

struct SND_tdst_MicroEntry {
    uint32_t ulMicrophone;  // engine address of the microphone
    uint32_t ulEnabled;
};

struct SND_tdst_SoundParams {
    SndReal rPitch;
    SndReal rVolume;
    uint32_t ulPan;  // 0..128, 64 centre
    SND_tdst_Vector stPosition;
    SND_tdst_Vector stVelocity;
    uint32_t ulFlags;
    uint32_t ulMicroCount;
    SND_tdst_MicroEntry ast_Micro[2];
    SND_tdst_RollOff stRollOff;
    uint32_t ulSwitchValuesSet;
    uint32_t aul_SwitchValues[2];
};
static_assert(sizeof(SND_tdst_SoundParams) == 22 * 4);

// Output modes of the private record.
enum : uint32_t { SND_C_MODE_PAN = 0, SND_C_MODE_PAN_DOLBY = 1, SND_C_MODE_ANGLE = 2 };

struct SND_tdst_PrivSndPar {
    SndReal rPitch;
    SndReal rLevel;
    uint32_t ulMode;
    uint8_t ucPan;     // modes 0 and 1
    uint8_t ucDolby;   // mode 1
    uint32_t ulAngle;  // mode 2: whole degrees 0..359
};
