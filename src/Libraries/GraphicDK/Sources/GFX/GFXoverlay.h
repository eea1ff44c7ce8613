/*
 * Gives overlay elements one common interface, so that script-facing operations can reach an
 * element by host and slot index without knowing its kind. Setters that a kind does not override
 * do nothing, and the getter then returns 0. Panel kinds differ in the shape they supply through
 * Build and in which of the flash, second and highlight passes they override; object kinds differ
 * in PrepareLayer and LayerFactor. Flags, level, flash state and the flash stopwatch live in the
 * shared base, while position, size and sub-material numbers belong to the panel branch.
 */
#pragma once
// Interface overlay elements: small polymorphic objects in the 64 slots of an
// overlay host (effect type 24). Panel elements (bar, counter, dial, picture)
// draw 2D shapes through the temporary mesh with sub-materials of the host
// owner's material; object elements draw a game object at a screen place.
// Main thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "PCShell/PCtimer.h"

struct MaterialLayer;

// Separate bits, so they can be combined freely in ul_Flags; GFX_OverlaySetFlags takes one mask of
// bits to set and another of bits to clear.
enum : uint32_t {
    GFX_C_Overlay_Shown = 0x1,
    GFX_C_Overlay_Turn = 0x10,
    GFX_C_Overlay_AllLayers = 0x100,
    GFX_C_Overlay_Depth1 = 0x1000,
    GFX_C_Overlay_Depth2 = 0x2000,
    GFX_C_Overlay_FlashPass = 0x10000,
    GFX_C_Overlay_Glow = 0x20000,
};

struct OverlayElement {
    explicit OverlayElement(uint32_t flags) : ul_Flags(flags) {}
    virtual ~OverlayElement() = default;
    // Elements are handled by pointer. Deleting the copies also keeps a derived element from being
    // sliced down to this base.
    OverlayElement(const OverlayElement&) = delete;
    OverlayElement& operator=(const OverlayElement&) = delete;

    // Slot 0: destroys the element and frees its memory.
    void Destroy();
    virtual void Draw(OverlayHostEffect* host) = 0;
    // The default does not read f_Value: a kind that does not override this reports 0 whatever its
    // fields hold.
    virtual float GetValue() { return 0.0f; }
    virtual void SetValue(float) {}
    // Ignored except by OverlayPictureElement, the one kind here that overrides it.
    virtual void SetFour(float, float, float, float) {}
    // Ignored by the object elements; panel elements take it as x, y, w, h, material and second
    // material.
    virtual void SetSix(float, float, float, float, int32_t, int32_t) {}

    // One flash step of the host render.
    void StepFlash();

    uint32_t ul_Flags;
    // Starts at 0, and OverlayObjectFadeElement returns it as its layer factor, so a new fade
    // element has factor 0 until this is set.
    float f_Value = 0.0f;
    float f_Value2 = 0.0f;
    uint8_t uc_Level = 255;
    uint8_t uc_Flash = 0;
    // Both material numbers are signed bytes, so they hold -128 to 127, although
    // GFX_OverlaySetBytes takes 32-bit arguments.
    int8_t c_HighlightMaterial = -1;
    int8_t c_FlashMaterial = -1;
    PCStopwatch st_FlashTimer;
};

// ------------------------------------------------------------------ object elements
struct OverlayObjectElement : OverlayElement {
    OverlayObjectElement(uint32_t flags, OBJ_tdst_GameObject* object) : OverlayElement(flags), pst_Object(object) {}
    void Draw(OverlayHostEffect* host) override;
    // Two hooks for the derived object kinds. The defaults are neutral: the layer is left alone
    // and the factor is 1.
    virtual void PrepareLayer(MaterialLayer*) {}
    virtual float LayerFactor() { return 1.0f; }
    // Not owned: no destructor in this hierarchy releases it, so the game object has to stay valid
    // for as long as the element may draw it.
    OBJ_tdst_GameObject* pst_Object;
};

struct OverlayObjectFadeElement : OverlayObjectElement {
    using OverlayObjectElement::OverlayObjectElement;
    float LayerFactor() override { return f_Value; }
};

// Changes the layer through PrepareLayer only; LayerFactor keeps its neutral 1.
struct OverlayObjectOffsetElement : OverlayObjectElement {
    OverlayObjectOffsetElement(uint32_t flags, OBJ_tdst_GameObject* object, float from, float to)
        : OverlayObjectElement(flags, object), f_From(from), f_To(to) {}
    void PrepareLayer(MaterialLayer* layer) override;
    float f_From, f_To;
};

// ------------------------------------------------------------------ panel elements
struct OverlayPanelElement : OverlayElement {
    OverlayPanelElement(uint32_t flags, float x, float y, float w, float h, int32_t material, int32_t second);
    void Draw(OverlayHostEffect* host) override;
    // Reads and writes f_Value3, a field apart from f_Value and f_Value2 of the base. Setting one
    // of the three leaves the other two as they were.
    float GetValue() override { return f_Value3; }
    void SetValue(float v) override { f_Value3 = v; }
    void SetSix(float x, float y, float w, float h, int32_t material, int32_t second) override;
    // Slot 6: the shape in the temporary mesh; its point count (0: nothing drawn).
    virtual int32_t Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) = 0;
    // Empty by default, so a kind overrides just the passes it needs: the bar and the counter take
    // all three, the picture the second and highlight passes, the dial the highlight pass alone.
    virtual void FlashPass(OverlayHostEffect*) {}
    virtual void SecondPass(OverlayHostEffect*) {}
    virtual void HighlightPass(OverlayHostEffect*) {}

    float f_X, f_Y, f_W, f_H;
    float f_Value3 = 0.0f;
    // Stored as signed bytes although the constructor and SetSix take 32-bit numbers, so a
    // sub-material number above 127 does not fit.
    int8_t c_Material;
    int8_t c_SecondMaterial;
};

struct OverlayBarElement : OverlayPanelElement {
    OverlayBarElement(uint32_t flags, float x, float y, float w, float h, int32_t material, int32_t second);
    int32_t Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) override;
    void FlashPass(OverlayHostEffect* host) override;
    void SecondPass(OverlayHostEffect* host) override;
    void HighlightPass(OverlayHostEffect* host) override;
    // These have no default initialiser, unlike the fields of the base classes, so the constructor
    // must give them values before anything reads them.
    float f_P0, f_P1, f_P2, f_P3;

private:
    int32_t FillTriangles();
    float mf_X = 0, mf_Y = 0, mf_H = 0, mf_Inner = 0;
};

// By the rounding rule of Count, a value of 2.5 shows 2 and 2.8 shows 3, while 15.8 reaches 16,
// leaves the range and shows 0.
struct OverlayCounterElement : OverlayPanelElement {
    using OverlayPanelElement::OverlayPanelElement;
    int32_t Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) override;
    void FlashPass(OverlayHostEffect* host) override;
    void SecondPass(OverlayHostEffect* host) override;
    void HighlightPass(OverlayHostEffect* host) override;
    // The count shown: truncate(value + 0.3), 0 outside 0-15.
    int32_t Count() const;

private:
    void MainElement(int32_t n);
    bool HighlightPossible() const;
};

struct OverlayDialElement : OverlayPanelElement {
    using OverlayPanelElement::OverlayPanelElement;
    int32_t Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) override;
    void HighlightPass(OverlayHostEffect* host) override;

private:
    int32_t mi_Points = 0;
    bool mb_Soft = false;
};

struct OverlayPictureElement : OverlayPanelElement {
    OverlayPictureElement(uint32_t flags, float x, float y, float w, float h, int32_t material, int32_t second);
    void SetFour(float a, float b, float c, float d) override;
    int32_t Build(OverlayHostEffect* host, float x, float y, float w, float h, float depth) override;
    void SecondPass(OverlayHostEffect* host) override;
    void HighlightPass(OverlayHostEffect* host) override;
    float f_P0, f_P1, f_P2, f_P3;
};

// ------------------------------------------------------------------ script-facing operations
void GFX_OverlayAttach(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, OverlayElement* element);
void GFX_OverlayCreateObject1(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags);
void GFX_OverlayCreateObject2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags);
void GFX_OverlayCreateObject3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float from,
                              float to);
void GFX_OverlayCreateKind1(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second);
void GFX_OverlayCreateKind2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second);
void GFX_OverlayCreateKind3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second);
void GFX_OverlayCreateKind4(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t flags, float x, float y,
                            float w, float h, int32_t material, int32_t second);
uint32_t GFX_OverlayGetFlags(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
void GFX_OverlaySetFlags(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, uint32_t set, uint32_t clear);
float GFX_OverlayGetFloat(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
void GFX_OverlaySetFloat(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value);
float GFX_OverlayGetFloat2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
void GFX_OverlaySetFloat2(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value);
// The level sits between the two material arguments, which is not the order of the fields in
// OverlayElement; check the position of each argument when calling.
void GFX_OverlaySetBytes(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, int32_t flash_material,
                         int32_t level, int32_t highlight_material);
void GFX_OverlayRestart(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
float GFX_OverlayGetValue(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
// The argument lists of this call and the next two match SetValue, SetFour and SetSix, so their
// effect depends on what the element's kind overrides.
void GFX_OverlayCall3(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float value);
void GFX_OverlayCall4(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float a, float b, float c, float d);
void GFX_OverlayCall5(OBJ_tdst_GameObject* caller, int32_t host, int32_t index, float x, float y, float w, float h,
                      int32_t material, int32_t second);
// The element in a slot of a host (tests and the operations above); null when
// the host is not found, is not an overlay host, or the slot is empty or out of range.
OverlayElement* GFX_OverlayElementAt(OBJ_tdst_GameObject* caller, int32_t host, int32_t index);
// The pass colour: host opacity x f1 x f2 (bytes of 255 count as 256) as alpha.
uint32_t GFX_OverlayPassColor(float host_alpha, uint32_t f1, uint32_t f2);
