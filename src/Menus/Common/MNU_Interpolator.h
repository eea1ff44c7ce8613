#pragma once
// Easing curves for keyframe playback, precomputed as tables of samples.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Extern/zelko/engine/common/MNU_Singleton.h"

// Timing of one request: the interval's duration, the time elapsed in it and
// the curve (interpolation value).
struct MNU_SInterpolationTiming {
    float fDuration;
    float fElapsed;
    int32_t eTable;
};

class MNU_CInterpolator : public MNU_Singleton<MNU_CInterpolator> {
public:
    static constexpr int32_t DEFAULT_SAMPLES = 300;

    explicit MNU_CInterpolator(int32_t nSamples = DEFAULT_SAMPLES);

    // The value between `from` and `to` at the timing's progress. Progress
    // at or past the end gives `to`; progress below 0 gives `from`.
    float Compute(float from, float to, const MNU_SInterpolationTiming& timing) const;

    int32_t GetSampleCount() const { return m_nSamples; }
    float GetSample(int32_t eTable, int32_t i) const { return m_Tables[eTable][static_cast<size_t>(i)]; }

private:
    int32_t m_nSamples;
    std::vector<float> m_Tables[7];  // indexed by curve 1..6
};
