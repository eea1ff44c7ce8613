/*
 * Stands in for a graphics device so that shader managers can be tested without a driver. A test
 * sets the answer it wants, lets a manager work through the gfx::Device interface, then reads the
 * public records and the live count. Creation and selection are tied together by the creation
 * number, which lets a test tell which shader was selected without keeping its pointer. The
 * remaining calls give fixed answers and keep no state.
 */
#pragma once
// A device that records what the shader managers ask of it: the shader texts
// it was given, the shaders and stage states selected, and how many shader
// objects are alive. It can be told to refuse texts. Nothing is drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

namespace shadertest {

class FakeShader;

class FakeDevice : public gfx::Device {
public:
    // How the next shader creations answer: accept, refuse the text (with a
    // line in the error) or fail the creation with `failure`.
    enum class Answer { Accept, RefuseText, FailCreation };
    // Stays in force for vertex and pixel shaders alike until the test changes it.
    Answer answer = Answer::Accept;
    // Returned only under FailCreation; RefuseText always gives D3DERR_INVALIDCALL.
    gfx::Result failure = gfx::E_OUTOFMEMORY;

    // Copied in before the answer is looked at, so refused and failed texts are here too and the
    // size counts attempts, not shaders.
    std::vector<std::string> vertexTexts;  // every CreateVertexShader, in order
    std::vector<std::string> pixelTexts;   // every CreatePixelShader, in order
    // Every SetVertexShader / SetPixelShader: the shader's creation number
    // (1 for the first shader made), 0 for none.
    std::vector<uint32_t> vertexSelections;
    // Both kinds draw on one counter: a vertex shader made first and a pixel shader made second
    // are selected as 1 here above and 2 in this list.
    std::vector<uint32_t> pixelSelections;
    // (stage, state, value) of every SetTextureStageState.
    struct StageSet {
        uint32_t stage, state, value;
        // Lets a test compare a whole recorded list with an expected one in a single check.
        bool operator==(const StageSet&) const = default;
    };
    std::vector<StageSet> stageSets;
    // Goes up as a shader is constructed and down as it is destroyed, so 0 after a manager's
    // release means that it kept none.
    int liveShaders = 0;

    FakeDevice() = default;
    ~FakeDevice() override = default;

    gfx::Result CreateVertexShader(std::string_view text, gfx::VertexShader** out, gfx::ShaderError* error) override;
    gfx::Result CreatePixelShader(std::string_view text, gfx::PixelShader** out, gfx::ShaderError* error) override;
    gfx::Result SetVertexShader(gfx::VertexShader* shader) override;
    gfx::Result SetPixelShader(gfx::PixelShader* shader) override;
    gfx::Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override {
        // Repeated values are recorded as well, so a test can see whether a caller skips redundant
        // calls.
        stageSets.push_back({stage, state, value});
        return gfx::S_OK;
    }

    // Everything else is not used by the managers.
    gfx::Result ReleaseContext() override { return gfx::S_OK; }
    gfx::Result AcquireContext() override { return gfx::S_OK; }
    // Stays true even after ReleaseContext, which changes nothing here.
    bool HoldsContext() const override { return true; }
    gfx::Result TestCooperativeLevel() override { return gfx::S_OK; }
    gfx::Result Reset(const gfx::PresentParams&) override { return gfx::S_OK; }
    // Succeeds without writing to the caps, so the caller's own starting values stand.
    gfx::Result GetDeviceCaps(gfx::Caps&) const override { return gfx::S_OK; }
    gfx::Result BeginScene() override { return gfx::S_OK; }
    gfx::Result EndScene() override { return gfx::S_OK; }
    gfx::Result Present() override { return gfx::S_OK; }
    gfx::Result GetFrontBufferData(gfx::Surface*) override { return gfx::E_FAIL; }
    void SetGammaRamp(const gfx::GammaRamp&) override {}
    void GetGammaRamp(gfx::GammaRamp&) const override {}
    // Fails without touching the out pointer, as do the other surface getters; the caller must go
    // by the result.
    gfx::Result GetBackBuffer(gfx::Surface**) override { return gfx::E_FAIL; }
    gfx::Result GetDepthStencilSurface(gfx::Surface**) override { return gfx::E_FAIL; }
    gfx::Result SetRenderTarget(uint32_t, gfx::Surface*) override { return gfx::S_OK; }
    gfx::Result GetRenderTarget(uint32_t, gfx::Surface**) override { return gfx::E_FAIL; }
    gfx::Result SetDepthStencilSurface(gfx::Surface*) override { return gfx::S_OK; }
    gfx::Result SetViewport(const gfx::Viewport&) override { return gfx::S_OK; }
    gfx::Result GetViewport(gfx::Viewport&) const override { return gfx::S_OK; }
    gfx::Result Clear(uint32_t, const gfx::Rect*, uint32_t, uint32_t, float, uint32_t) override { return gfx::S_OK; }
    gfx::Result SetRenderState(uint32_t, uint32_t) override { return gfx::S_OK; }
    // As with the caps, success leaves the caller's value as it was.
    gfx::Result GetRenderState(uint32_t, uint32_t&) const override { return gfx::S_OK; }
    gfx::Result SetSamplerState(uint32_t, uint32_t, uint32_t) override { return gfx::S_OK; }
    gfx::Result SetTexture(uint32_t, gfx::Texture*) override { return gfx::S_OK; }
    // Resource creation fails and leaves the out pointer alone, unlike shader creation, which
    // nulls it first.
    gfx::Result CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, gfx::Texture**) override {
        return gfx::E_FAIL;
    }
    gfx::Result CreateRenderTarget(uint32_t, uint32_t, uint32_t, gfx::Surface**) override { return gfx::E_FAIL; }
    gfx::Result CreateOffscreenPlainSurface(uint32_t, uint32_t, uint32_t, uint32_t, gfx::Surface**) override {
        return gfx::E_FAIL;
    }
    gfx::Result CreateVertexBuffer(uint32_t, uint32_t, uint32_t, uint32_t, gfx::VertexBuffer**) override {
        return gfx::E_FAIL;
    }
    gfx::Result CreateIndexBuffer(uint32_t, uint32_t, uint32_t, uint32_t, gfx::IndexBuffer**) override {
        return gfx::E_FAIL;
    }
    gfx::Result CreateVertexDeclaration(const gfx::VertexElement*, gfx::VertexDeclaration**) override {
        return gfx::E_FAIL;
    }
    // The usual Direct3D 9 answer for an unsupported query type, rather than a general failure.
    gfx::Result CreateQuery(uint32_t, gfx::Query**) override { return gfx::D3DERR_NOTAVAILABLE; }
    gfx::Result UpdateTexture(gfx::Texture*, gfx::Texture*) override { return gfx::E_FAIL; }
    gfx::Result StretchRect(gfx::Surface*, const gfx::Rect*, gfx::Surface*, const gfx::Rect*, uint32_t) override {
        return gfx::E_FAIL;
    }
    gfx::Result SetVertexDeclaration(gfx::VertexDeclaration*) override { return gfx::S_OK; }
    gfx::Result SetFVF(uint32_t) override { return gfx::S_OK; }
    gfx::Result SetStreamSource(uint32_t, gfx::VertexBuffer*, uint32_t, uint32_t) override { return gfx::S_OK; }
    gfx::Result SetIndices(gfx::IndexBuffer*) override { return gfx::S_OK; }
    gfx::Result SetVertexShaderConstantF(uint32_t, const float*, uint32_t) override { return gfx::S_OK; }
    gfx::Result SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return gfx::S_OK; }
    // Draws succeed whatever is bound, so success here says nothing about the shaders selected.
    gfx::Result DrawPrimitive(uint32_t, uint32_t, uint32_t) override { return gfx::S_OK; }
    gfx::Result DrawIndexedPrimitive(uint32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
        return gfx::S_OK;
    }
    gfx::Result CreateTextureFromFileInMemory(const void*, size_t, uint32_t, gfx::Texture**) override {
        return gfx::E_FAIL;
    }
    gfx::Result SaveSurfaceToBmp(const char*, gfx::Surface*, const gfx::Rect*) override { return gfx::E_FAIL; }
    gfx::Result FilterTexture(gfx::Texture*) override { return gfx::E_FAIL; }

private:
    // Raised before use and only on success: the first shader gets 1, which leaves 0 free to mean
    // none, and failed attempts leave no gaps.
    uint32_t made_ = 0;
};

}  // namespace shadertest
