#include "Libraries/GraphicDK/Sources/MPEG/MPEGdecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

#include "Extern/Base/common/src/base/memory/allocator.h"

namespace {

// Sides above this are refused: a texture never shows more.
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kEndCode = 0x000001B7u;

constexpr uint8_t kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Coefficients {
    int32_t crv, cbu, cgu, cgv;
};

Coefficients CoefficientsFor(uint32_t matrix) {
    switch (matrix) {
        case 0:
        case 1: return {117504, 138453, 13954, 34903};
        case 4: return {104448, 132798, 24759, 53109};
        case 7: return {117579, 136230, 16907, 35559};
        default: return {104597, 132201, 25675, 53279};  // 2, 3, 5, 6 and any other
    }
}

uint32_t Clip(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

}  // namespace

// The decoder of one input: libmpeg2, the bytes it is given (which must stay
// in place until it asks for more), the system layer's position, and the two
// output buffers.
struct MpegDecoder {
    MpegDecoderInput* input = nullptr;
    mpeg2dec_t* dec = nullptr;
    bool program = false;
    // Raw input, as read.
    uint8_t raw[MPEG_C_BufferSize];
    uint32_t raw_at = 0, raw_length = 0;
    // Video bytes handed to libmpeg2 (program streams).
    uint8_t video[MPEG_C_BufferSize];
    // System layer: payload bytes left in the current packet, and whether
    // they are video.
    uint32_t packet_left = 0;
    bool packet_video = false;
    bool stream_ended = false;  // a program end or the end of the data was met
    bool system_error = false;
    // Pieces of end codes given after the data ended: before its first
    // sequence header libmpeg2 looks past end codes, so a stream without one
    // is cut off after a few.
    uint32_t feeds_after_end = 0;
    // Decoding.
    bool end_pending = false;  // the sequence ended: the next request restarts
    // Pictures begun since the last sequence header: the decoder frees its
    // frame buffers when a sequence starts again, so a picture it names
    // before a new one has begun may lie in freed memory.
    uint32_t pictures_begun = 0;
    bool second_field = false;
    uint32_t matrix = 5;
    uint32_t width = 0, height = 0;
    uint32_t* out[2] = {nullptr, nullptr};
    uint32_t colors[256];
    // The chroma column of every picture column.
    std::vector<uint32_t> chroma_column;
};

namespace {

// The dither by (row mod 4, column mod 4) and sample: the cell's luma part
// (L x 16) and its chroma parts (U x 4, V), looked up per pixel. They depend
// on nothing a stream gives, so they are made once, not at every sequence
// start (and so at every restart of a looping video).
struct DitherCells {
    uint8_t luma[16][256];
    uint8_t cb[16][256];
    uint8_t cr[16][256];
};

const DitherCells& Cells() {
    static const DitherCells cells = [] {
        DitherCells c{};
        for (uint32_t k = 0; k < 16; ++k) {
            for (uint32_t sample = 0; sample < 256; ++sample) {
                c.luma[k][sample] = static_cast<uint8_t>(MPEG_DitherIndex(sample, 128, 128, k / 4, k % 4) & 0xF0);
                c.cb[k][sample] = static_cast<uint8_t>(MPEG_DitherIndex(128, sample, 0, k / 4, k % 4) & 0x0C);
                c.cr[k][sample] = static_cast<uint8_t>(MPEG_DitherIndex(128, 0, sample, k / 4, k % 4) & 0x03);
            }
        }
        return c;
    }();
    return cells;
}

uint32_t* NewBuffer(uint32_t pixels) {
    auto* p = static_cast<uint32_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), pixels * 4));
    std::memset(p, 0, size_t{pixels} * 4);
    return p;
}

// ------------------------------------------------------------------ system layer

// Next raw byte, refilling through the input; false once nothing is left to
// refill with (never: the fill pads with end codes).
uint8_t NextSystemByte(MpegDecoder* d) {
    if (d->raw_at >= d->raw_length) {
        MPEG_FillBuffer(d->input, d->raw);
        d->raw_at = 0;
        d->raw_length = MPEG_C_BufferSize;
    }
    return d->raw[d->raw_at++];
}

uint32_t NextSystemWord16(MpegDecoder* d) {
    const uint32_t hi = NextSystemByte(d);
    return (hi << 8) | NextSystemByte(d);
}

void SkipSystemBytes(MpegDecoder* d, uint32_t n) {
    while (n--) NextSystemByte(d);
}

// Reads a video packet's header after its length; false for a header the
// layer does not know. `left` is the packet length, lowered by the header.
bool ReadVideoPacketHeader(MpegDecoder* d, uint32_t& left) {
    auto take = [&]() -> int32_t {
        if (left == 0) return -1;
        --left;
        return NextSystemByte(d);
    };
    int32_t b = take();
    if (b < 0) return false;
    if ((b & 0xC0) == 0x80) {
        // MPEG-2: flags, header length, header.
        if (take() < 0) return false;
        const int32_t header = take();
        if (header < 0 || static_cast<uint32_t>(header) > left) return false;
        SkipSystemBytes(d, static_cast<uint32_t>(header));
        left -= static_cast<uint32_t>(header);
        return true;
    }
    // MPEG-1: stuffing, the buffer size, then the time stamps.
    for (int stuffing = 0; b == 0xFF; ++stuffing) {
        if (stuffing == 16) return false;
        b = take();
        if (b < 0) return false;
    }
    if ((b & 0xC0) == 0x40) {
        if (take() < 0) return false;
        b = take();
        if (b < 0) return false;
    }
    uint32_t stamps = 0;
    if ((b & 0xF0) == 0x20) stamps = 4;
    else if ((b & 0xF0) == 0x30) stamps = 9;
    else if (b != 0x0F) return false;
    if (stamps > left) return false;
    SkipSystemBytes(d, stamps);
    left -= stamps;
    return true;
}

// Moves to the next video payload; false at the end of the stream or on a
// system-layer error (system_error set).
bool NextVideoPacket(MpegDecoder* d) {
    for (;;) {
        if (d->packet_left && !d->packet_video) {
            SkipSystemBytes(d, d->packet_left);
            d->packet_left = 0;
        }
        const uint32_t code = (NextSystemWord16(d) << 16) | NextSystemWord16(d);
        if ((code >> 8) != 1) {
            d->system_error = true;
            return false;
        }
        const uint32_t id = code & 0xFF;
        if (id == 0xB9 || id == (kEndCode & 0xFF)) {
            d->stream_ended = true;
            return false;
        }
        if (id == 0xBA) {
            const uint32_t b = NextSystemByte(d);
            if ((b >> 6) == 1) {
                SkipSystemBytes(d, 8);
                SkipSystemBytes(d, NextSystemByte(d) & 7);
            } else if ((b >> 4) == 2) {
                SkipSystemBytes(d, 7);
            } else {
                d->system_error = true;
                return false;
            }
            continue;
        }
        if (id < 0xBB) {
            d->system_error = true;
            return false;
        }
        uint32_t length = NextSystemWord16(d);
        if (id == 0xE0) {
            if (!ReadVideoPacketHeader(d, length)) {
                d->system_error = true;
                return false;
            }
            d->packet_left = length;
            d->packet_video = true;
            if (length) return true;
            continue;
        }
        // System header, padding and every other stream: skipped.
        d->packet_left = length;
        d->packet_video = false;
    }
}

// The next piece of video for libmpeg2 (program streams): the payload of
// video packets, and end codes once the stream has ended.
void FeedProgram(MpegDecoder* d) {
    uint32_t n = 0;
    while (n < MPEG_C_BufferSize) {
        if (d->stream_ended || d->system_error) {
            // The end of the stream ends the sequence.
            while (n < MPEG_C_BufferSize) {
                const uint8_t code[4] = {0, 0, 1, 0xB7};
                d->video[n] = code[n % 4];
                ++n;
            }
            break;
        }
        if (!d->packet_left || !d->packet_video) {
            if (!NextVideoPacket(d)) continue;
        }
        while (d->packet_left && n < MPEG_C_BufferSize) {
            d->video[n++] = NextSystemByte(d);
            --d->packet_left;
        }
    }
    mpeg2_buffer(d->dec, d->video, d->video + MPEG_C_BufferSize);
}

constexpr uint32_t kFeedsAfterEnd = 4;

// Gives libmpeg2 its next piece; false once the stream is exhausted.
bool Feed(MpegDecoder* d) {
    if (d->stream_ended || d->system_error) {
        if (++d->feeds_after_end > kFeedsAfterEnd) return false;
    }
    if (d->program) {
        FeedProgram(d);
        return true;
    }
    if (MPEG_FillBuffer(d->input, d->raw) < MPEG_C_BufferSize) d->stream_ended = true;
    mpeg2_buffer(d->dec, d->raw, d->raw + MPEG_C_BufferSize);
    return true;
}

// ------------------------------------------------------------------ output stage

void MPEG_FreeOutputBuffers(MpegDecoder* d) {
    for (uint32_t*& b : d->out) {
        if (b) FreeToOwner(b);
        b = nullptr;
    }
}

// One output row from the source rows a and b (luma averaged; chroma of a).
void StoreRow(MpegDecoder* d, const mpeg2_sequence_t* seq, const mpeg2_fbuf_t* fb, uint32_t* out, uint32_t row,
              uint32_t a, uint32_t b) {
    // A picture the decoder gave without its planes (a damaged stream) leaves
    // the row as it was.
    if (!fb || !fb->buf[0] || !fb->buf[1] || !fb->buf[2]) return;
    const uint32_t w = d->width, h = d->height;
    const uint32_t cw = seq->chroma_width, ch = seq->chroma_height;
    const uint8_t* ya = fb->buf[0] + size_t{a} * w;
    const uint8_t* yb = fb->buf[0] + size_t{b} * w;
    const uint32_t crow = static_cast<uint32_t>(uint64_t{a} * ch / h);
    const uint8_t* u = fb->buf[1] + size_t{crow} * cw;
    const uint8_t* v = fb->buf[2] + size_t{crow} * cw;
    const uint32_t out_row = (d->input->ul_Options & MPEG_C_BottomUp) ? h - 1 - row : row;
    uint32_t* dst = out + size_t{out_row} * w;
    const uint32_t* cols = d->chroma_column.data();
    const uint32_t r4 = (row & 3) * 4;
    const DitherCells& cells = Cells();
    for (uint32_t x = 0; x < w; ++x) {
        const uint32_t y = (uint32_t{ya[x]} + yb[x]) >> 1;
        const uint32_t cx = cols[x];
        const uint32_t k = r4 + (x & 3);
        dst[x] = d->colors[cells.luma[k][y] + cells.cb[k][u[cx]] + cells.cr[k][v[cx]]];
    }
}

void MPEG_StoreFrameToPixels(MpegDecoder* d, const mpeg2_sequence_t* seq, const mpeg2_fbuf_t* fb, uint32_t* out) {
    for (uint32_t r = 0; r < d->height; ++r) StoreRow(d, seq, fb, out, r, r, r);
}

// A field's own lines, and between them the average of the two field lines
// around (the nearest one at the edges).
void StoreField(MpegDecoder* d, const mpeg2_sequence_t* seq, const mpeg2_fbuf_t* fb, uint32_t* out,
                uint32_t parity) {
    const uint32_t h = d->height;
    for (uint32_t r = 0; r < h; ++r) {
        if ((r & 1) == parity || h < 2) {
            StoreRow(d, seq, fb, out, r, r, r);
            continue;
        }
        uint32_t a = r >= 1 ? r - 1 : r + 1;
        uint32_t b = r + 1 < h ? r + 1 : a;
        if (r == 0) a = b;
        StoreRow(d, seq, fb, out, r, a, b);
    }
}

void MPEG_StoreFieldTop(MpegDecoder* d, const mpeg2_sequence_t* s, const mpeg2_fbuf_t* f, uint32_t* o) {
    StoreField(d, s, f, o, 0);
}
void MPEG_StoreFieldBottom(MpegDecoder* d, const mpeg2_sequence_t* s, const mpeg2_fbuf_t* f, uint32_t* o) {
    StoreField(d, s, f, o, 1);
}

void MPEG_ShowSecondField(MpegDecoder* d) {
    d->input->pul_FramePixels = d->out[1];
    d->second_field = false;
}

void MPEG_StorePicture(MpegDecoder* d, const mpeg2_info_t* info) {
    const mpeg2_sequence_t* seq = info->sequence;
    const mpeg2_picture_t* pic = info->display_picture;
    const mpeg2_fbuf_t* fb = info->display_fbuf;
    if (!seq || !fb || !d->out[0]) return;
    const bool progressive =
        (seq->flags & SEQ_FLAG_PROGRESSIVE_SEQUENCE) || !pic || (pic->flags & PIC_FLAG_PROGRESSIVE_FRAME);
    if (progressive) {
        MPEG_StoreFrameToPixels(d, seq, fb, d->out[0]);
        d->input->pul_FramePixels = d->out[0];
        return;
    }
    if (pic->flags & PIC_FLAG_TOP_FIELD_FIRST) {
        MPEG_StoreFieldTop(d, seq, fb, d->out[0]);
        MPEG_StoreFieldBottom(d, seq, fb, d->out[1]);
    } else {
        MPEG_StoreFieldBottom(d, seq, fb, d->out[0]);
        MPEG_StoreFieldTop(d, seq, fb, d->out[1]);
    }
    d->input->pul_FramePixels = d->out[0];
    d->second_field = true;
}

// Sequence values: size, output buffers, colour table. False for a size
// the decoder refuses.
bool SetupSequence(MpegDecoder* d, const mpeg2_sequence_t* seq) {
    if (seq->width == 0 || seq->height == 0 || seq->width > kMaxSide || seq->height > kMaxSide) return false;
    if (seq->chroma_width == 0 || seq->chroma_height == 0) return false;
    const uint32_t matrix = (seq->flags & SEQ_FLAG_COLOUR_DESCRIPTION) ? seq->matrix_coefficients : 5;
    if (seq->width != d->width || seq->height != d->height || !d->out[0]) {
        MPEG_FreeOutputBuffers(d);
        d->width = seq->width;
        d->height = seq->height;
        d->out[0] = NewBuffer(d->width * d->height);
        d->out[1] = NewBuffer(d->width * d->height);
        d->input->pul_FramePixels = nullptr;
    }
    d->matrix = matrix;
    MPEG_InitDither(d->colors, matrix, d->input->ul_Options);
    d->chroma_column.resize(d->width);
    for (uint32_t x = 0; x < d->width; ++x)
        d->chroma_column[x] = static_cast<uint32_t>(uint64_t{x} * seq->chroma_width / d->width);
    d->input->ul_CodedWidth = d->width;
    d->input->ul_CodedHeight = d->height;
    return true;
}

void ResetStream(MpegDecoder* d) {
    d->input->pfn_Rewind();
    d->raw_at = d->raw_length = 0;
    d->packet_left = 0;
    d->packet_video = false;
    d->stream_ended = d->system_error = false;
    d->feeds_after_end = 0;
    d->end_pending = d->second_field = false;
    d->pictures_begun = 0;
    // A decoder that starts again keeps its libmpeg2 instance (a full reset
    // forgets the sequence and its frames) rather than freeing and making
    // its megabyte of buffers anew at every loop of the video.
    if (d->dec) mpeg2_reset(d->dec, 1);
    else d->dec = mpeg2_init();
}

// Parses until the first sequence header; false when the stream has none,
// or a size the decoder refuses.
bool ReadSequence(MpegDecoder* d) {
    for (;;) {
        const mpeg2_state_t state = mpeg2_parse(d->dec);
        switch (state) {
            case STATE_BUFFER:
                if (d->system_error || !Feed(d)) return false;
                break;
            case STATE_SEQUENCE:
            case STATE_SEQUENCE_MODIFIED:
                return SetupSequence(d, mpeg2_info(d->dec)->sequence);
            case STATE_END:
            case STATE_INVALID_END:
                return false;
            default:
                break;
        }
    }
}

void Destroy(MpegDecoder* d) {
    if (d->dec) mpeg2_close(d->dec);
    MPEG_FreeOutputBuffers(d);
    delete d;
}

}  // namespace

uint32_t MPEG_FillBuffer(MpegDecoderInput* input, uint8_t* buffer) {
    uint32_t n = input->pfn_Read ? input->pfn_Read(buffer) : 0;
    n = std::min(n, MPEG_C_BufferSize);
    if (n == MPEG_C_BufferSize) return n;
    uint32_t at = (n + 3) & ~3u;
    std::memset(buffer + n, 0, at - n);
    for (; at < MPEG_C_BufferSize; at += 4) {
        buffer[at] = 0;
        buffer[at + 1] = 0;
        buffer[at + 2] = 1;
        buffer[at + 3] = 0xB7;
    }
    return n;
}

namespace {

// The start on a stream. `reuse`, when given, is the input's decoder, started
// again on its rewound input: it keeps its libmpeg2 instance, and its output
// buffers while the picture size stays.
bool Start(MpegDecoderInput* input, MpegDecoder* reuse) {
    if (!reuse) MPEG_CloseDecoder(input);
    // A stream that no longer starts leaves no decoder behind.
    const auto refuse = [&] {
        if (reuse) MPEG_CloseDecoder(input);
        return false;
    };
    input->pfn_Rewind();
    uint8_t first[MPEG_C_BufferSize];
    const uint32_t n = MPEG_FillBuffer(input, first);
    if (n == 0 || first[0] == 0x47) return refuse();  // nothing, or a transport stream
    uint32_t code = 0xFFFFFFFFu;
    uint32_t i = 0;
    for (; i < n; ++i) {
        code = (code << 8) | first[i];
        if ((code >> 8) == 1) break;
    }
    if (i == n) return refuse();
    bool program;
    if (code == 0x1B3) program = false;
    else if (code == 0x1BA || code == 0x1E0) program = true;
    else return refuse();

    MpegDecoder* d = reuse ? reuse : new MpegDecoder;
    d->input = input;
    d->program = program;
    input->pst_Decoder = d;
    ResetStream(d);
    if (!ReadSequence(d)) {
        MPEG_CloseDecoder(input);
        return false;
    }
    input->ul_PictureCount = 0;
    return true;
}

}  // namespace

bool MPEG_InitDecoder(MpegDecoderInput* input) { return Start(input, nullptr); }

namespace {

// Starts the decoder again on the same input, as a new start would; 1, or
// -1 when the stream no longer starts (the decoder is closed then).
int32_t Restart(MpegDecoderInput* input) {
    const uint32_t options = input->ul_Options;
    if (!Start(input, input->pst_Decoder)) return -1;
    input->ul_Options = options;
    return 1;
}

// A field picture (one field, every other row) in a sequence under 32 rows:
// its field holds less than one row of macroblocks, and libmpeg2's row limit
// for it wraps below zero, so its slices would be written past the frame
// buffer. Only a damaged stream has one (an interlaced sequence's height is
// a multiple of 32).
bool FieldTooShort(const mpeg2_info_t* info, const mpeg2_picture_t* picture) {
    return picture && picture->nb_fields == 1 && info->sequence && info->sequence->height < 32;
}

int32_t Undecodable(MpegDecoderInput* input) {
    MPEG_CloseDecoder(input);
    return -1;
}

}  // namespace

int32_t MPEG_DecodeNextPicture(MpegDecoderInput* input) {
    MpegDecoder* d = input->pst_Decoder;
    if (!d) return -1;
    input->ul_PictureCount += 1;
    if (d->second_field) {
        MPEG_ShowSecondField(d);
        return 0;
    }
    input->pul_FramePixels = nullptr;
    if (d->end_pending) return Restart(input);
    for (;;) {
        const mpeg2_state_t state = mpeg2_parse(d->dec);
        const mpeg2_info_t* info = mpeg2_info(d->dec);
        switch (state) {
            case STATE_BUFFER:
                if (d->system_error) return Undecodable(input);
                if (!Feed(d)) return Restart(input);
                break;
            case STATE_SEQUENCE:
            case STATE_SEQUENCE_MODIFIED:
                d->pictures_begun = 0;
                if (!SetupSequence(d, info->sequence)) return Undecodable(input);
                break;
            case STATE_PICTURE:
                if (FieldTooShort(info, info->current_picture)) return Undecodable(input);
                d->pictures_begun += 1;
                break;
            case STATE_PICTURE_2ND:
                if (FieldTooShort(info, info->current_picture_2nd)) return Undecodable(input);
                break;
            case STATE_SLICE:
                if (info->display_fbuf && d->pictures_begun) {
                    MPEG_StorePicture(d, info);
                    return 0;
                }
                break;
            case STATE_END:
            case STATE_INVALID_END:
                if (d->system_error) return Undecodable(input);
                if (info->display_fbuf && d->pictures_begun) {
                    d->end_pending = true;
                    MPEG_StorePicture(d, info);
                    return 0;
                }
                return Restart(input);
            default:
                break;
        }
    }
}

void MPEG_CloseDecoder(MpegDecoderInput* input) {
    if (!input || !input->pst_Decoder) return;
    Destroy(input->pst_Decoder);
    input->pst_Decoder = nullptr;
    input->pul_FramePixels = nullptr;
}

uint32_t MPEG_MatrixCoefficients(const MpegDecoderInput* input) {
    return input && input->pst_Decoder ? input->pst_Decoder->matrix : 0;
}

uint32_t MPEG_DitherIndex(uint32_t y, uint32_t cb, uint32_t cr, uint32_t row, uint32_t column) {
    const int32_t dither = kDither[row & 3][column & 3];
    const int32_t l = static_cast<int32_t>(y) + dither - 8;
    const int32_t level = l < 16 ? 1 : std::min(l >> 4, 14);
    const int32_t u = std::clamp((static_cast<int32_t>(cb / 2) + dither - 40) >> 4, 0, 3);
    const int32_t v = std::clamp((static_cast<int32_t>(cr / 2) + dither - 40) >> 4, 0, 3);
    return static_cast<uint32_t>(level * 16 + u * 4 + v);
}

void MPEG_InitDither(uint32_t* table, uint32_t matrix_coefficients, uint32_t options) {
    const Coefficients c = CoefficientsFor(matrix_coefficients);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t level = i >> 4;
        if (level < 1 || level > 14) {
            table[i] = 0;
            continue;
        }
        const int32_t yv = static_cast<int32_t>(16 * level + 8);
        const int32_t cb = static_cast<int32_t>(32 * ((i >> 2) & 3) + 80);
        const int32_t cr = static_cast<int32_t>(32 * (i & 3) + 80);
        const int32_t y = 76309 * (yv - 16);
        const uint32_t r = Clip((y + c.crv * (cr - 128) + 32768) >> 16);
        const uint32_t g = Clip((y - c.cgu * (cb - 128) - c.cgv * (cr - 128) + 32768) >> 16);
        const uint32_t b = Clip((y + c.cbu * (cb - 128) + 32786) >> 16);
        table[i] = (options & MPEG_C_SwapRB) ? (b << 16) | (g << 8) | r : (r << 16) | (g << 8) | b;
    }
}
