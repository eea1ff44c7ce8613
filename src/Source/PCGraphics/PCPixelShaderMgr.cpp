/*
 * Builds the renderer's numbered pixel shaders and selects them on the device. Create empties the
 * slots, puts the fixed-function object in slot 0 and makes the others from the text table; Set
 * then forwards to the chosen slot's object. A shader object can also read its text from a file
 * through the file manager. Release destroys the objects, and with them their device shaders, so
 * it must run before the device is reset or released.
 */
#include "Source/PCGraphics/PCPixelShaderMgr.h"

#include <cstring>
#include <string>
#include <string_view>

#include "Extern/Base/common/src/base/bytestreamreader.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Source/PCGraphics/PCD3DError.h"

PCPixelShaderMgr g_PixelShaderMgr;

namespace {

// The index is the slot number that callers pass to Set, so the texts must not be reordered.
// Constants are part of the contract too: slot 8, for instance, returns c7, which the caller has
// to load first.
constexpr const char* kSlotTexts[10] = {
    nullptr,
    "ps.1.1\ntex t0\nmul_x2 r0.rgb, v0, t0\n+mul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\nmul r0, c0, t0\nmad r0, c1, t1, r0\nmad r0, c2, t2, r0\n"
    "mad r0, c3, t3, r0\n",
    "ps.1.1\ntex t0\nmov r0.rgb, v0\nmul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\nmul r0.rgb, t0, v0\nmov r0.a, v0\n",
    "ps.1.1\ntex t0\nmov r0, t0\nmov r0.a, v0.a\n",
    "ps.1.1\ntex t0\ntex t1\nmov r0.rgb, t0\nmov_sat r0.a, t0.a\nmov r1, t1\nmul_x2 r0.rgb, r0, v0\n"
    "mul_x2 r1.rgb, r1, c0\nlrp r0, r0.a, r1, r0\n",
    "ps.1.1\ndef c0, 0.0f, 0.0f, 0.0f, 0.1f ; specular coefficient stored in c0.a\n"
    "def c1, 0.0f, 0.0f, 0.0f, 0.085f ; constant coefficient stored in c1.a\n"
    "def c2, 1.0f, 1.0f, 1.0f, 1.0f  ; constant 1\n; source textures\ntexcoord t0\ntex t1\ntex t2\ntex t3\n"
    "; if fetching above water texels,\n; use non-perturbed UVs\nlrp_sat r1,t2.a,t2,t3\nlrp r1,r1.a,r1,t1\n"
    "; blend water constant color with texel color\nlrp r1,c1.a,v0,r1\n; blend specular with current color\n"
    "lrp r0,c0.a,t0,r1\nmov r0.a,c2.a\n",
    "ps.1.1\n; use c7 as a constant color\nmov r0,c7\n",
    "ps.1.1\ntex t0\ntex t1\nmul_x2 r0, c0, t0\nmul_x2 r1, c0, t1\nadd r0, r0, r1\n",
};

// The order the slots are filled in after slot 0.
constexpr uint32_t kCreationOrder[9] = {1, 3, 4, 5, 6, 2, 8, 9, 7};

// A whole file read through the file manager; false when it cannot be
// opened or read.
bool ReadWholeFile(const char* native_path, std::string& out) {
    char path[kVirtualPathRoom];
    FileManager::NativeToVirtual(native_path, path, sizeof path);
    FileManager* manager = FileManager::GetInstance();
    if (!manager) return false;
    DeviceFile* file = nullptr;
    try {
        file = manager->OpenFile(path, FILE_MODE_READ | FILE_MODE_OPEN_EXISTING);
    } catch (const zun::Exception&) {
        return false;
    }
    // Deletes the file on each return below. It is declared before the source and the reader, so
    // it is destroyed after them and they do not outlive the file they use.
    struct Closer {
        DeviceFile* file;
        ~Closer() { delete file; }
    } closer{file};
    const uint64_t size = file->GetSize();
    // Shader texts are a few hundred bytes; anything past 1 MB is not one.
    if (size > (1u << 20)) return false;
    zun::FileBlockSource source(file);
    zun::ByteStreamReader stream(&source);
    out.resize(size);
    const uint32_t got = size ? stream.Read(out.data(), static_cast<uint32_t>(size)) : 0;
    // A short read counts as a failure, while an empty file succeeds with an empty text.
    return got == size && !source.HasFailed();
}

}  // namespace

void PCFixedPixelShader::Set() {
    // With no pixel shader bound, the texture stage states below decide the result. Because colour
    // is doubled, a diffuse value of 0.5 leaves the texture's brightness unchanged.
    mp_Device->SetPixelShader(nullptr);
    mp_Device->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE2X);
    mp_Device->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE);
    mp_Device->SetTextureStageState(0, gfx::TSS_COLORARG2, gfx::TA_DIFFUSE);
    mp_Device->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_MODULATE);
    mp_Device->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
    mp_Device->SetTextureStageState(0, gfx::TSS_ALPHAARG2, gfx::TA_DIFFUSE);
    mp_Device->SetTextureStageState(1, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
}

PCProgrammablePixelShader::PCProgrammablePixelShader(gfx::Device* device, const char* source, bool from_text,
                                                     uint32_t length)
    : mp_Device(device) {
    std::string text;
    const char* assemble_call = from_text ? "D3DXAssembleShader" : "D3DXAssembleShaderFromFile";
    if (from_text) {
        // The length counts the terminating zero; the text ends at the first zero.
        std::string_view given(source, length);
        // If no zero is found, find gives npos and substr keeps the whole given length.
        text = given.substr(0, given.find('\0'));
    } else if (!ReadWholeFile(source, text)) {
        PCGraphics_ReportD3DError("PCProgrammablePixelShader::PCProgrammablePixelShader", assemble_call,
                                  gfx::E_FAIL);
        return;
    }
    gfx::ShaderError error;
    gfx::PixelShader* shader = nullptr;
    const gfx::Result result = mp_Device->CreatePixelShader(text, &shader, &error);
    if (gfx::Failed(result) || !shader) {
        // An assembler message means the text itself was refused, so the assemble call is named in
        // the report; without one the device call is named. Either way mp_Shader stays null.
        PCGraphics_ReportD3DError("PCProgrammablePixelShader::PCProgrammablePixelShader",
                                  error.message.empty() ? "IDirect3DDevice9::CreatePixelShader" : assemble_call,
                                  result);
        return;
    }
    mp_Shader = shader;
}

PCProgrammablePixelShader::~PCProgrammablePixelShader() {
    if (mp_Shader) mp_Shader->Release();
}

// A null shader is passed on as it is, which puts the device back to its texture stage states as
// last set.
void PCProgrammablePixelShader::Set() { mp_Device->SetPixelShader(mp_Shader); }

PCPixelShaderMgr::~PCPixelShaderMgr() { Release(); }

const char* PCPixelShaderMgr::SlotText(uint32_t slot) { return slot < 10 ? kSlotTexts[slot] : nullptr; }

void PCPixelShaderMgr::Create(gfx::Device* device) {
    // Makes a second Create replace the old objects instead of leaking them.
    Release();
    mapo_Slots[0] = new PCFixedPixelShader(device);
    // Slot 0 must stay out of this list, as its text is null and strlen would read through it.
    for (uint32_t slot : kCreationOrder) {
        const char* text = kSlotTexts[slot];
        mapo_Slots[slot] =
            new PCProgrammablePixelShader(device, text, true, static_cast<uint32_t>(std::strlen(text) + 1));
    }
}

void PCPixelShaderMgr::Set(uint32_t slot) {
    if (slot < kSlotCount && mapo_Slots[slot]) mapo_Slots[slot]->Set();
}

void PCPixelShaderMgr::Release() {
    for (PCPixelShader*& slot : mapo_Slots) {
        delete slot;
        // The nulls let Release run again, as the destructor does after a normal close, and make
        // Set skip the slot.
        slot = nullptr;
    }
}
