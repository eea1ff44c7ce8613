/*
 * Answers shader creation and selection for the fake device. Both Create methods log the text,
 * then share one template that picks the outcome from the device's answer; a success takes the
 * next number from a counter common to both kinds. The Set methods turn the pointer back into that
 * number.
 */
#include "FakeDevice.h"

namespace shadertest {

namespace {

// Both kinds of shader object: numbered in creation order, counted while alive.
template <class Base>
class Counted : public Base {
public:
    Counted(uint32_t number, int& live) : number_(number), live_(live) { ++live_; }
    ~Counted() override { --live_; }
    uint32_t Number() const { return number_; }

private:
    uint32_t number_;
    // Refers to the device's liveShaders, so a shader must be destroyed before the device goes.
    int& live_;
};

using FakeVertexShader = Counted<gfx::VertexShader>;
using FakePixelShader = Counted<gfx::PixelShader>;

template <class Shader, class Base>
gfx::Result Make(FakeDevice::Answer answer, gfx::Result failure, uint32_t& made, int& live, Base** out,
                 gfx::ShaderError* error) {
    *out = nullptr;
    // Only this branch fills the error; neither failure uses up a number.
    if (answer == FakeDevice::Answer::RefuseText) {
        if (error) error->message = "line 2: unknown instruction";
        return gfx::D3DERR_INVALIDCALL;
    }
    if (answer == FakeDevice::Answer::FailCreation) return failure;
    *out = new Shader(++made, live);
    return gfx::S_OK;
}

}  // namespace

gfx::Result FakeDevice::CreateVertexShader(std::string_view text, gfx::VertexShader** out, gfx::ShaderError* error) {
    vertexTexts.emplace_back(text);
    return Make<FakeVertexShader>(answer, failure, made_, liveShaders, out, error);
}

gfx::Result FakeDevice::CreatePixelShader(std::string_view text, gfx::PixelShader** out, gfx::ShaderError* error) {
    pixelTexts.emplace_back(text);
    return Make<FakePixelShader>(answer, failure, made_, liveShaders, out, error);
}

gfx::Result FakeDevice::SetVertexShader(gfx::VertexShader* shader) {
    // The cast holds only for shaders made by this kind of device.
    vertexSelections.push_back(shader ? static_cast<FakeVertexShader*>(shader)->Number() : 0);
    return gfx::S_OK;
}

gfx::Result FakeDevice::SetPixelShader(gfx::PixelShader* shader) {
    pixelSelections.push_back(shader ? static_cast<FakePixelShader*>(shader)->Number() : 0);
    return gfx::S_OK;
}

}  // namespace shadertest
