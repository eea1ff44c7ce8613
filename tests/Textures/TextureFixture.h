#pragma once
// Texture tests: texture, palette and FONTDESC files made by the writers of
// tools/lib, put into an archive opened with the engine's reader; the
// texture list is started for every test and closed after it. The display
// is a record whose driver slots are the recording driver's.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Archive/ArchiveFixture.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"
#include "TextureWriter.h"
#include "fixtures/RecordingDriver.h"

namespace texturetest {

using texturetools::Bytes;

class TextureTest : public archivetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        TEX_InitList();
        display_ = std::make_unique<testsupport::TestDisplay>();
        testsupport::RecordingDriver::Install(display_->get());
        testsupport::RecordingDriver::Clear();
        testsupport::RecordingDriver::ResetAnswers();
        CurrentDisplay = Display();
    }

    void TearDown() override {
        for (TextureFileDesc* r : records_) TEX_FreeFileBuffers(r);
        TEX_CloseList();
        display_.reset();
        CurrentDisplay = nullptr;
        ArchiveTest::TearDown();
    }

    DisplayRecord* Display() const { return display_->get(); }
    // The display's texture-upload settings (the renderer's at creation).
    uint32_t* Settings() const { return display_->get()->aul_UploadSettings; }
    static std::vector<testsupport::DriverCall>& Calls() { return testsupport::RecordingDriver::Calls(); }
    // Argument n of a recorded call, as the signed index it was.
    static int64_t Arg(const testsupport::DriverCall& c, size_t n) { return static_cast<int64_t>(c.args.at(n)); }

    // Opens an archive of the files added so far.
    void OpenFiles() { Open(writer_); }

    void Add(uint32_t key, const Bytes& bytes) { writer_.AddFile(key, bytes); }
    void AddTexture(uint32_t key, const texturetools::Trailer& t, const Bytes& body) {
        writer_.AddFile(key, texturetools::BuildTextureFile(t, body));
    }

    // A record whose buffers the tear-down frees.
    TextureFileDesc* Record() {
        owned_.push_back(std::make_unique<TextureFileDesc>());
        *owned_.back() = TextureFileDesc{};
        records_.push_back(owned_.back().get());
        return owned_.back().get();
    }

    static texturetools::Trailer Tr(uint8_t type, uint8_t format, uint16_t w, uint16_t h, uint16_t flags = 0) {
        texturetools::Trailer t;
        t.type = type;
        t.format = format;
        t.width = w;
        t.height = h;
        t.flags = flags;
        return t;
    }

    archive::ArchiveWriter writer_;
    std::unique_ptr<testsupport::TestDisplay> display_;
    std::vector<std::unique_ptr<TextureFileDesc>> owned_;
    std::vector<TextureFileDesc*> records_;
};

inline uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace texturetest
