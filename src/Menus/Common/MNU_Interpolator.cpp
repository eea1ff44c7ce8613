/*
 * Samples six easing curves into tables once, at construction, and then blends between two values
 * by looking up the curve at the elapsed share of the interval. Sample i stands for progress i /
 * m_nSamples, so the tables stop one step short of 1 and Compute handles the end of the interval
 * itself.
 */
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Interpolator.h"

#include <cmath>

#include "Menus/Common/MNU_Util.h"

// At least one sample is kept, so the step below does not divide by zero.
MNU_CInterpolator::MNU_CInterpolator(int32_t nSamples) : m_nSamples(nSamples > 0 ? nSamples : 1) {
    const double step = 1.0 / m_nSamples;
    for (int curve = E_LINEAR; curve <= E_CIRCLEDECEL; ++curve) m_Tables[curve].resize(static_cast<size_t>(m_nSamples));
    auto circle = [&](int32_t i) {
        double t = i * step;
        return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
    };
    for (int32_t i = 0; i < m_nSamples; ++i) {
        double t = i * step;
        size_t s = static_cast<size_t>(i);
        m_Tables[E_LINEAR][s] = static_cast<float>(t);
        m_Tables[E_SQUARE][s] = static_cast<float>(t * t);
        m_Tables[E_ROOT][s] = static_cast<float>(std::sqrt(t));
        m_Tables[E_SIN][s] = static_cast<float>(std::sin(i * step * 1.570796326794895));
        m_Tables[E_CIRCLE][s] = static_cast<float>(circle(i));
        // Runs the circle curve backwards and upside down: the last sample is 1 - circle(0) = 1.
        m_Tables[E_CIRCLEDECEL][s] = static_cast<float>(1.0 - circle(m_nSamples - 1 - i));
    }
}

float MNU_CInterpolator::Compute(float from, float to, const MNU_SInterpolationTiming& timing) const {
    const int32_t eTable = timing.eTable;
    MNU_ASSERT_TEXT(eTable != E_NONE, "eTable != E_NONE", ".\\Common\\MNU_Interpolator.cpp");
    if (eTable <= E_NONE || eTable >= E_NB_INTERPOLATIONS) return from;
    // A zero duration gives infinity or, for 0 / 0, NaN. The negated test below catches NaN as
    // well, which must not reach the cast to an index.
    const float p = timing.fElapsed / timing.fDuration;
    // Past the end (or a zero-length interval) the movement is over; no
    // table is read past its last sample.
    if (!(p < 1.0f)) return std::isnan(p) ? from : to;
    if (p < 0.0f) return from;
    if (eTable == E_LINEAR) return from + p * (to - from);
    // With 300 samples, 50 elapsed of 200 gives p = 0.25 and index 75. On the square curve that is
    // 0.0625, so going from 10 to 20 yields 10.625.
    int32_t index = static_cast<int32_t>(p * static_cast<float>(m_nSamples));
    if (index >= m_nSamples) index = m_nSamples - 1;
    return from + (to - from) * m_Tables[eTable][static_cast<size_t>(index)];
}
