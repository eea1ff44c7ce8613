/*
 * Feeds an MPEG file from the archive to the decoder and scales each decoded picture into a
 * procedural texture. The decoder's read and rewind callbacks receive no texture, so they work on
 * TEX_gpst_CurrentVideo, which must name the right state before any decoder call that may read. A
 * position of -1 means there is no stream: reads then return 0 and updates report no change.
 */
#include "Libraries/GraphicDK/Sources/TEXture/TEXvideo.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "PCShell/PClog.h"

VideoTextureState* TEX_gpst_CurrentVideo = nullptr;

namespace {

constexpr uint32_t kOptions = MPEG_C_BottomUp | MPEG_C_SwapRB;

// The MPEG file is no part of any load stream: while a world's stream is
// read (a video texture is made as the world's textures load), its length
// and its bytes still come from the archive itself, or they would be taken
// out of the stream and every file after them misread.
class ArchiveReads {
public:
    ArchiveReads() : saved_(BIG_gi_SpeedModeState) {
        // Only the reading mode is replaced; any other value stays in force during the reads.
        if (saved_ == BIG_C_SpeedModeReading) BIG_gi_SpeedModeState = 0;
    }
    // Running in the destructor restores the mode on every way out of the scope, an exception
    // included.
    ~ArchiveReads() { BIG_gi_SpeedModeState = saved_; }
    ArchiveReads(const ArchiveReads&) = delete;
    ArchiveReads& operator=(const ArchiveReads&) = delete;

private:
    int32_t saved_;
};

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    // Copied bytewise because the kind data need not be aligned for a 32-bit load.
    std::memcpy(&v, p, 4);
    return v;
}

// The stream cannot be decoded: the texture keeps its last picture and
// stops; the game goes on.
void LoseStream(VideoTextureState* s) {
    PC_DebugPrintf("TEX_Video: the video 0x%08X cannot be decoded; its texture stops\n", s->ul_VideoKey);
    MPEG_CloseDecoder(&s->st_Input);
    s->l_Position = -1;
}

}  // namespace

void* TEX_VideoCreate(const uint8_t* data, uint32_t length, uint16_t, uint16_t) {
    auto* s = static_cast<VideoTextureState*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(VideoTextureState)));
    std::memset(s, 0, sizeof *s);
    s->st_Input.ul_Options = kOptions;
    s->st_Input.pfn_Read = TEX_VideoRead;
    s->st_Input.pfn_Rewind = TEX_VideoRewind;
    s->ul_VideoKey = BIG_C_InvalidKey;
    // Set before the checks, since the zero left by the memset would count as a stream. The early
    // returns below thus give a valid state without a video.
    s->l_Position = -1;
    if (!data || length < 8 || Load32(data) != length) return s;
    s->ul_VideoKey = Load32(data + 4);
    uint32_t position = 0;
    if (!BIG_b_FindKey(s->ul_VideoKey, &position)) return s;
    // Lives until the function returns, so it covers both the length lookup and whatever the
    // decoder reads while starting.
    ArchiveReads from_archive;
    s->l_Position = static_cast<int32_t>(position);
    // The file's data follows a four-byte length word. A file at 1000 with length 500 is read from
    // 1004 up to 1504.
    s->ul_ReadPosition = position + 4;
    s->ul_EndPosition = s->ul_ReadPosition + BIG_ul_GetLengthFile(position);
    // Has to precede the decoder's start, whose reads go through this pointer.
    TEX_gpst_CurrentVideo = s;
    if (!MPEG_InitDecoder(&s->st_Input)) LoseStream(s);
    return s;
}

uint32_t TEX_VideoRead(uint8_t* buffer) {
    VideoTextureState* s = TEX_gpst_CurrentVideo;
    if (!s || s->l_Position == -1 || s->ul_ReadPosition >= s->ul_EndPosition) return 0;
    // The last piece may be shorter than the buffer; after it the positions meet and the next call
    // returns 0.
    const uint32_t n = std::min(s->ul_EndPosition - s->ul_ReadPosition, MPEG_C_BufferSize);
    ArchiveReads from_archive;
    BIG_ReadAt(s->ul_ReadPosition, buffer, n);
    s->ul_ReadPosition += n;
    return n;
}

void TEX_VideoRewind() {
    VideoTextureState* s = TEX_gpst_CurrentVideo;
    if (s && s->l_Position != -1) s->ul_ReadPosition = static_cast<uint32_t>(s->l_Position) + 4;
}

int32_t TEX_VideoUpdate(ProceduralTexture* texture) {
    auto* s = static_cast<VideoTextureState*>(texture->p_State);
    if (!s) return 0;
    TEX_gpst_CurrentVideo = s;
    if (s->l_Position == -1) return 0;
    if (MPEG_DecodeNextPicture(&s->st_Input) < 0) {
        LoseStream(s);
        return 0;
    }
    const MpegDecoderInput& in = s->st_Input;
    if (in.pul_FramePixels && texture->pul_Pixels) {
        // Both records only borrow their pixels, from the decoder and from the texture, so neither
        // may be passed to TEX_FreeFileBuffers.
        TextureFileDesc from{};
        from.uw_Width = static_cast<uint16_t>(in.ul_CodedWidth);
        from.uw_Height = static_cast<uint16_t>(in.ul_CodedHeight);
        from.puc_Pixels = reinterpret_cast<uint8_t*>(in.pul_FramePixels);
        from.ul_PixelBytes = in.ul_CodedWidth * in.ul_CodedHeight * 4;
        TextureFileDesc to{};
        to.uw_Width = texture->uw_Width;
        to.uw_Height = texture->uw_Height;
        to.puc_Pixels = reinterpret_cast<uint8_t*>(texture->pul_Pixels);
        to.ul_PixelBytes = uint32_t{texture->uw_Width} * texture->uw_Height * 4;
        TEX_ScaleNearest32(&from, &to);
    }
    return 1;
}

void TEX_VideoDestroy(ProceduralTexture* texture) {
    auto* s = static_cast<VideoTextureState*>(texture->p_State);
    if (!s) return;
    // The decoder input lies inside the state, so it is closed before the state is freed.
    MPEG_CloseDecoder(&s->st_Input);
    // Cleared only if it names this state; another video's pointer must survive.
    if (TEX_gpst_CurrentVideo == s) TEX_gpst_CurrentVideo = nullptr;
    FreeToOwner(s);
    texture->p_State = nullptr;
}
