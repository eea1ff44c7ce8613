#pragma once
// Pixel shaders of the renderer: eleven slots, of which 0-9 are filled when
// the device is created: slot 0 the fixed-function set-up (no shader, stage 0
// texture x diffuse), slots 1-9 fixed ps.1.1 texts. The post passes, shadows,
// blend stages, clears and the special pass select them by number. Main
// thread (the holder of the device's context).

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

// A slot's object: destroyed by the manager, selected by Set.
class PCPixelShader {
public:
    virtual ~PCPixelShader() = default;
    virtual void Set() = 0;
};

// Slot 0: no pixel shader; stage 0 colour = texture x diffuse x 2, alpha =
// texture x diffuse; stage 1 disabled.
class PCFixedPixelShader : public PCPixelShader {
public:
    explicit PCFixedPixelShader(gfx::Device* device) : mp_Device(device) {}
    void Set() override;

private:
    gfx::Device* mp_Device;
};

// A shader built from a ps.1.1 text, given as the text itself (length counts
// the terminating zero) or as the name of a file read through the file
// manager. A text the device refuses is reported and leaves no shader:
// selecting it then selects none.
class PCProgrammablePixelShader : public PCPixelShader {
public:
    PCProgrammablePixelShader(gfx::Device* device, const char* source, bool from_text, uint32_t length);
    ~PCProgrammablePixelShader() override;
    void Set() override;
    bool HasShader() const { return mp_Shader != nullptr; }

private:
    gfx::Device* mp_Device;
    gfx::PixelShader* mp_Shader = nullptr;
};

class PCPixelShaderMgr {
public:
    static constexpr uint32_t kSlotCount = 11;  // slot 10 stays empty

    PCPixelShaderMgr() = default;
    ~PCPixelShaderMgr();
    PCPixelShaderMgr(const PCPixelShaderMgr&) = delete;
    PCPixelShaderMgr& operator=(const PCPixelShaderMgr&) = delete;

    // Fills slots 0-9 (slot 0, then 1, 3, 4, 5, 6, 2, 8, 9, 7).
    void Create(gfx::Device* device);
    // Selects a slot's shader; an empty slot (or a number past the slots)
    // does nothing.
    void Set(uint32_t slot);
    // Destroys every slot object (before a reset and at close).
    void Release();

    // The ps.1.1 text of slots 1-9; null for the others.
    static const char* SlotText(uint32_t slot);
    // For tests: the object of a slot, null when empty.
    PCPixelShader* GetSlot(uint32_t slot) const { return slot < kSlotCount ? mapo_Slots[slot] : nullptr; }

private:
    PCPixelShader* mapo_Slots[kSlotCount] = {};
};

// The renderer's instance, set up and released with the device.
extern PCPixelShaderMgr g_PixelShaderMgr;
