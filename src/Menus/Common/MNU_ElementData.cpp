/*
 * Blends and copies the placement data that poses widgets. Each Interpolate casts both ends of the
 * record to its own class and computes its fields through MNU_InterpolateReal, directly or by way
 * of the integer and colour helpers. Image and text data let the rectangle base do its share first
 * and then add their own fields. An end of the wrong class, or a null one, fails the cast and
 * leaves that level's fields unchanged.
 */
#include "Menus/Common/MNU_ElementData.h"

#include "Menus/Common/MNU_Interpolator.h"

namespace {
// Integer fields are blended as floats and cut towards zero on the way back: 14.9 becomes 14 and
// -14.9 becomes -14.
template <class T>
T Lerp(T from, T to, const MNU_SInterpolation& r) {
    return static_cast<T>(MNU_InterpolateReal(static_cast<float>(from), static_cast<float>(to), r));
}
}  // namespace

float MNU_InterpolateReal(float from, float to, const MNU_SInterpolation& record) {
    MNU_CInterpolator* interpolator = MNU_CInterpolator::GetInstance();
    // Without an interpolator the value rests at the earlier key.
    if (!interpolator) return from;
    return interpolator->Compute(from, to, {record.fDuration, record.fElapsed, record.eInterpolation});
}

// Splits the colour into four bytes and blends each as a separate number, so no channel carries
// into the next. A byte going from 0 to 255 whose blend gives 127.5 is stored as 127. The mask
// wraps a result outside 0 to 255 instead of clamping it.
uint32_t MNU_InterpolateColor(uint32_t from, uint32_t to, const MNU_SInterpolation& record) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto a = static_cast<float>((from >> shift) & 0xFFu);
        auto b = static_cast<float>((to >> shift) & 0xFFu);
        auto v = static_cast<int32_t>(MNU_InterpolateReal(a, b, record));
        out |= (static_cast<uint32_t>(v) & 0xFFu) << shift;
    }
    return out;
}

void MNU_CPositionData::Interpolate(const MNU_SInterpolation& r) {
    auto* a = dynamic_cast<const MNU_CPositionData*>(r.pFrom);
    auto* b = dynamic_cast<const MNU_CPositionData*>(r.pTo);
    if (!a || !b) return;
    m_X = Lerp(a->m_X, b->m_X, r);
    m_Y = Lerp(a->m_Y, b->m_Y, r);
}

void MNU_CPositionData::Copy(const MNU_CElementData& other) {
    if (auto* o = dynamic_cast<const MNU_CPositionData*>(&other)) m_X = o->m_X, m_Y = o->m_Y;
}

// The sums are formed as int and narrowed to 16 bits, so 32767 + 1 wraps to -32768.
void MNU_CPositionData::Add(const MNU_CPositionData& p) {
    m_X = static_cast<int16_t>(m_X + p.m_X);
    m_Y = static_cast<int16_t>(m_Y + p.m_Y);
}

// Each edge is blended and truncated separately, so the size can waver by a unit during a move. A
// quarter of the way, left from -10 to 0 gives -7.5, stored as -7, and right from 11 to 21 gives
// 13.5, stored as 13: the width is 20, though both keys have 21.
void MNU_CRectData::Interpolate(const MNU_SInterpolation& r) {
    auto* a = dynamic_cast<const MNU_CRectData*>(r.pFrom);
    auto* b = dynamic_cast<const MNU_CRectData*>(r.pTo);
    if (!a || !b) return;
    m_fRotation = MNU_InterpolateReal(a->m_fRotation, b->m_fRotation, r);
    m_Rect.left = Lerp(a->m_Rect.left, b->m_Rect.left, r);
    m_Rect.right = Lerp(a->m_Rect.right, b->m_Rect.right, r);
    m_Rect.top = Lerp(a->m_Rect.top, b->m_Rect.top, r);
    m_Rect.bottom = Lerp(a->m_Rect.bottom, b->m_Rect.bottom, r);
}

void MNU_CRectData::Copy(const MNU_CElementData& other) {
    if (auto* o = dynamic_cast<const MNU_CRectData*>(&other)) {
        m_fRotation = o->m_fRotation;
        m_Rect = o->m_Rect;
    }
}

// Opposite edges move by the same amount, which keeps the size.
void MNU_CRectData::Add(const MNU_CPositionData& p) {
    m_Rect.left = static_cast<int16_t>(m_Rect.left + p.m_X);
    m_Rect.right = static_cast<int16_t>(m_Rect.right + p.m_X);
    m_Rect.top = static_cast<int16_t>(m_Rect.top + p.m_Y);
    m_Rect.bottom = static_cast<int16_t>(m_Rect.bottom + p.m_Y);
}

// The size must be read before left and top are overwritten. A rectangle with left 10, right 30,
// top 5 and bottom 15 moved to (100, 50) keeps its 20 by 10 and ends at right 120, bottom 60.
void MNU_CRectData::SetPosition(int16_t x, int16_t y) {
    int16_t width = static_cast<int16_t>(m_Rect.right - m_Rect.left);
    int16_t height = static_cast<int16_t>(m_Rect.bottom - m_Rect.top);
    m_Rect.left = x;
    m_Rect.top = y;
    m_Rect.right = static_cast<int16_t>(x + width);
    m_Rect.bottom = static_cast<int16_t>(y + height);
}

// The base checks the ends for itself, so two ends that are only rectangles still move the
// rectangle while the image fields stay.
void MNU_CImageData::Interpolate(const MNU_SInterpolation& r) {
    MNU_CRectData::Interpolate(r);
    auto* a = dynamic_cast<const MNU_CImageData*>(r.pFrom);
    auto* b = dynamic_cast<const MNU_CImageData*>(r.pTo);
    if (!a || !b) return;
    m_RotationCenterX = Lerp(a->m_RotationCenterX, b->m_RotationCenterX, r);
    m_RotationCenterY = Lerp(a->m_RotationCenterY, b->m_RotationCenterY, r);
    m_fTilingU = MNU_InterpolateReal(a->m_fTilingU, b->m_fTilingU, r);
    m_fTilingV = MNU_InterpolateReal(a->m_fTilingV, b->m_fTilingV, r);
    m_fOffsetU = MNU_InterpolateReal(a->m_fOffsetU, b->m_fOffsetU, r);
    m_fOffsetV = MNU_InterpolateReal(a->m_fOffsetV, b->m_fOffsetV, r);
    for (int i = 0; i < 4; ++i) m_Colors[i] = MNU_InterpolateColor(a->m_Colors[i], b->m_Colors[i], r);
}

// Text data is a rectangle too: copying from it takes over the rectangle and rotation and leaves
// the image fields alone.
void MNU_CImageData::Copy(const MNU_CElementData& other) {
    MNU_CRectData::Copy(other);
    if (auto* o = dynamic_cast<const MNU_CImageData*>(&other)) {
        m_RotationCenterX = o->m_RotationCenterX;
        m_RotationCenterY = o->m_RotationCenterY;
        m_fTilingU = o->m_fTilingU, m_fTilingV = o->m_fTilingV;
        m_fOffsetU = o->m_fOffsetU, m_fOffsetV = o->m_fOffsetV;
        for (int i = 0; i < 4; ++i) m_Colors[i] = o->m_Colors[i];
    }
}

// Heights and the float offset change smoothly, while the shadow offsets and the extra offset go
// through Lerp and step in whole units.
void MNU_CTextData::Interpolate(const MNU_SInterpolation& r) {
    MNU_CRectData::Interpolate(r);
    auto* a = dynamic_cast<const MNU_CTextData*>(r.pFrom);
    auto* b = dynamic_cast<const MNU_CTextData*>(r.pTo);
    if (!a || !b) return;
    m_Color = MNU_InterpolateColor(a->m_Color, b->m_Color, r);
    m_ShadowColor = MNU_InterpolateColor(a->m_ShadowColor, b->m_ShadowColor, r);
    m_fHeight = MNU_InterpolateReal(a->m_fHeight, b->m_fHeight, r);
    m_ShadowOffsetX = Lerp(a->m_ShadowOffsetX, b->m_ShadowOffsetX, r);
    m_ShadowOffsetY = Lerp(a->m_ShadowOffsetY, b->m_ShadowOffsetY, r);
    m_fOffsetY = MNU_InterpolateReal(a->m_fOffsetY, b->m_fOffsetY, r);
    m_ExtraOffsetY = Lerp(a->m_ExtraOffsetY, b->m_ExtraOffsetY, r);
}

// As with images, the rectangle part is copied from any rectangle-based data, the rest only from
// text data.
void MNU_CTextData::Copy(const MNU_CElementData& other) {
    MNU_CRectData::Copy(other);
    if (auto* o = dynamic_cast<const MNU_CTextData*>(&other)) {
        m_Color = o->m_Color;
        m_ShadowColor = o->m_ShadowColor;
        m_fHeight = o->m_fHeight;
        m_ShadowOffsetX = o->m_ShadowOffsetX, m_ShadowOffsetY = o->m_ShadowOffsetY;
        m_fOffsetY = o->m_fOffsetY;
        m_ExtraOffsetY = o->m_ExtraOffsetY;
    }
}
