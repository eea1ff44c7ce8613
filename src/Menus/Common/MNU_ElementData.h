#pragma once
// Placement data of elements: a position or a rectangle in menu units with a
// rotation, and the richer image and text data that keyframes carry.

#include <cstdint>

#include "Menus/Common/MNU_Visitor.h"

// Left, right, top, bottom in menu units, y downwards.
struct MNU_SRect {
    int16_t left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const MNU_SRect&) const = default;
    // Edges included.
    bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// What an element hands its widget's data to move it between two keys.
struct MNU_SInterpolation {
    float fDuration = 0.0f;
    float fElapsed = 0.0f;
    int32_t eInterpolation = 0;
    int32_t iUnused = 1;
    const MNU_CElementData* pFrom = nullptr;
    const MNU_CElementData* pTo = nullptr;
};

class MNU_CPositionData;

class MNU_CElementData : public MNU_CObject {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitElementData(this); }
    virtual void Interpolate(const MNU_SInterpolation& record) = 0;
    // Copies from data of the same kind (other kinds are ignored).
    virtual void Copy(const MNU_CElementData& other) = 0;
    virtual void Add(const MNU_CPositionData& position) = 0;
    virtual void GetPosition(int16_t& x, int16_t& y) const = 0;
    virtual void SetPosition(int16_t x, int16_t y) = 0;
    virtual void SetRotation(float f) { m_fRotation = f; }
    virtual float GetRotation() const { return m_fRotation; }

    float m_fRotation = 0.0f;
};

class MNU_CPositionData : public MNU_CElementData {
public:
    MNU_CPositionData() = default;
    MNU_CPositionData(int16_t x, int16_t y, float rotation) : m_X(x), m_Y(y) { m_fRotation = rotation; }
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitPositionData(this); }
    void Interpolate(const MNU_SInterpolation& record) override;
    void Copy(const MNU_CElementData& other) override;
    void Add(const MNU_CPositionData& position) override;
    void GetPosition(int16_t& x, int16_t& y) const override { x = m_X, y = m_Y; }
    void SetPosition(int16_t x, int16_t y) override { m_X = x, m_Y = y; }

    int16_t m_X = 0, m_Y = 0;
};

class MNU_CRectData : public MNU_CElementData {
public:
    MNU_CRectData() { m_Rect = {0, 20, 20, 0}; }
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitRectData(this); }
    void Interpolate(const MNU_SInterpolation& record) override;
    void Copy(const MNU_CElementData& other) override;
    void Add(const MNU_CPositionData& position) override;
    void GetPosition(int16_t& x, int16_t& y) const override { x = m_Rect.left, y = m_Rect.top; }
    void SetPosition(int16_t x, int16_t y) override;

    MNU_SRect m_Rect;
};

class MNU_CImageData : public MNU_CRectData {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitImageData(this); }
    void Interpolate(const MNU_SInterpolation& record) override;
    void Copy(const MNU_CElementData& other) override;

    int16_t m_RotationCenterX = 5, m_RotationCenterY = 5;
    float m_fTilingU = 1.0f, m_fTilingV = 1.0f;
    float m_fOffsetU = 0.0f, m_fOffsetV = 0.0f;
    uint32_t m_Colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

class MNU_CTextData : public MNU_CRectData {
public:
    void Accept(MNU_CVisitor* pVisitor) override { pVisitor->VisitTextData(this); }
    void Interpolate(const MNU_SInterpolation& record) override;
    void Copy(const MNU_CElementData& other) override;

    uint32_t m_Color = 0xFFFFFFFFu;
    uint32_t m_ShadowColor = 0xFFFFFFFFu;
    float m_fHeight = 10.0f;
    int8_t m_ShadowOffsetX = 0, m_ShadowOffsetY = 0;
    float m_fOffsetY = 0.0f;
    int32_t m_ExtraOffsetY = 0;
};

// One interpolated value of each field kind (the record's curve and time).
float MNU_InterpolateReal(float from, float to, const MNU_SInterpolation& record);
// A colour, byte by byte from the lowest, each truncated.
uint32_t MNU_InterpolateColor(uint32_t from, uint32_t to, const MNU_SInterpolation& record);
