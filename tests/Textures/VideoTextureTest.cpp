// Video textures on streams made by the MPEG writer of tools/lib, read from
// an archive through the texture's own stream.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "Libraries/GraphicDK/Sources/MPEG/MPEGdecoder.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXvideo.h"
#include "TextureFixture.h"
#include "VideoWriter.h"
#include "fixtures/TestSupport.h"

namespace texturetest {
namespace {

using videotools::Picture;
using videotools::VideoDesc;

// Runs video textures, and the MPEG decoder beneath them, on short streams that are mostly
// generated in the test, and judges the pictures by their colour table cells or mean green. A
// stream is added to the archive under a key, the archive is opened, and a texture is created from
// kind data that names the key. After that each TEX_VideoUpdate or MPEG_DecodeNextPicture moves
// the stream on by one step, leaving the picture in the decoder input's frame pointer, which is
// null when the step gave none. Some tests leave out the texture and feed the decoder through
// their own read and rewind functions.
constexpr uint32_t kVideoKey = 0x27000001;
constexpr uint32_t kOptions = MPEG_C_BottomUp | MPEG_C_SwapRB;

// Lays out the eight bytes TEX_VideoCreate takes: a length word, then the stream's key, both in
// the machine's byte order. The length word has to equal the size of the block, 8; a test below
// passes 12 to have it refused.
Bytes KindData(uint32_t length_word, uint32_t key) {
    Bytes b(8);
    std::memcpy(b.data(), &length_word, 4);
    std::memcpy(b.data() + 4, &key, 4);
    return b;
}

// Luma of a stored pixel: the colour table's cell, back to its level.
uint32_t Green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }

// Dithering spreads a flat colour over several table cells, so a single pixel says little and an
// average is compared instead. Green keeps its place whether or not red and blue are exchanged. n
// must not be 0.
double MeanGreen(const uint32_t* pixels, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += Green(pixels[i]);
    return sum / static_cast<double>(n);
}

class VideoTexture : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        TEX_ProcInitKinds();
        // TextureOn returns pointers into this vector. A seventeenth texture would make it grow,
        // move its elements and leave those pointers dangling.
        textures_.reserve(16);
    }
    void TearDown() override {
        // The video states go before the base class closes the texture list. The pixel buffers
        // belong to this fixture, so they are deleted here separately.
        for (ProceduralTexture& t : textures_) TEX_VideoDestroy(&t);
        for (uint32_t* p : pixels_) delete[] p;
        TextureTest::TearDown();
    }

    // A video texture of w x h on the stream, as the texture file's reader
    // makes it.
    ProceduralTexture* Texture(const Bytes& stream, uint16_t w = 64, uint16_t h = 64) {
        // Streams have to be added before OpenFiles, which builds the archive from the files added
        // so far. A test with several streams calls Streams once and then TextureOn for each.
        Add(kVideoKey, stream);
        OpenFiles();
        return TextureOn(KindData(8, kVideoKey), w, h);
    }
    // Several streams in one archive, from key kVideoKey on.
    void Streams(const std::vector<Bytes>& streams) {
        for (size_t i = 0; i < streams.size(); ++i) Add(kVideoKey + static_cast<uint32_t>(i), streams[i]);
        OpenFiles();
    }
    ProceduralTexture* TextureOn(const Bytes& kind_data, uint16_t w, uint16_t h) {
        ProceduralTexture& t = textures_.emplace_back();
        t.w_Index = 0;
        t.uw_Width = w;
        t.uw_Height = h;
        t.pst_Kind = &ProceduralKindTable[3];
        t.p_State = TEX_VideoCreate(kind_data.data(), static_cast<uint32_t>(kind_data.size()), w, h);
        // The closing () zeroes the pixels. size_t{w} keeps the product out of int, which two
        // large 16-bit sizes would overflow.
        pixels_.push_back(new uint32_t[size_t{w} * h]());
        t.pul_Pixels = pixels_.back();
        return &t;
    }
    // A texture whose stream cannot be used still has a state. Its l_Position is then -1, so the
    // tests look at that field and not for a null pointer.
    static VideoTextureState* State(ProceduralTexture* t) { return static_cast<VideoTextureState*>(t->p_State); }
    static MpegDecoderInput& Input(ProceduralTexture* t) { return State(t)->st_Input; }

    std::vector<ProceduralTexture> textures_;
    std::vector<uint32_t*> pixels_;
};

// Picture n at luma 40 + 80 n.
VideoDesc Steps(int frames) {
    VideoDesc s;
    s.frames = frames;
    // Three frames give 40, 120 and 200. A fourth would reach 280 and wrap to 24 in the byte, so
    // tests that expect rising brightness must stay at three.
    s.draw = [](int n, Picture& p) { p.Fill(static_cast<uint8_t>(40 + 80 * n), 128, 128); };
    return s;
}

TEST_F(VideoTexture, FlatMidGreyDithersToTheMiddleCells) {
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t column = 0; column < 4; ++column) {
            // The index is luma level x 16 + Cb level x 4 + Cr level. 128 lies halfway between
            // luma levels 7 and 8, which stand for 120 and 136, and between chroma levels 1 and 2,
            // which stand for 112 and 144, so the position in the 4 x 4 pattern decides which one
            // is taken.
            const uint32_t i = MPEG_DitherIndex(128, 128, 128, row, column);
            EXPECT_TRUE(i / 16 == 7 || i / 16 == 8) << i;
            EXPECT_TRUE((i / 4) % 4 == 1 || (i / 4) % 4 == 2) << i;
            EXPECT_TRUE(i % 4 == 1 || i % 4 == 2) << i;
        }
    }
    ProceduralTexture* t = Texture(videotools::WriteVideo(VideoDesc{}));
    ASSERT_NE(State(t)->l_Position, -1);
    EXPECT_EQ(Input(t).ul_CodedWidth, 64u);
    EXPECT_EQ(Input(t).ul_CodedHeight, 48u);
    ASSERT_EQ(TEX_VideoUpdate(t), 1);
    uint32_t table[256];
    // The table must be built as the texture's decoder builds its own, or no pixel would match:
    // matrix 5, which holds when the stream names none, and the bottom-up and exchanged options.
    MPEG_InitDither(table, 5, kOptions);
    std::set<uint32_t> allowed;
    // Two levels for each of three components make eight cells, and every pixel of the frame has
    // to be one of them.
    for (uint32_t l : {7u, 8u})
        for (uint32_t u : {1u, 2u})
            for (uint32_t v : {1u, 2u}) allowed.insert(table[l * 16 + u * 4 + v]);
    const uint32_t* frame = Input(t).pul_FramePixels;
    ASSERT_NE(frame, nullptr);
    for (uint32_t i = 0; i < 64 * 48; ++i) ASSERT_TRUE(allowed.count(frame[i])) << i << " " << std::hex << frame[i];
}

TEST_F(VideoTexture, ColourTableFollowsTheFormula) {
    // The factors are 16.16 fixed point: 104597 / 65536 is about 1.596.
    const struct {
        uint32_t matrix;
        int32_t crv, cbu, cgu, cgv;
    } cases[] = {{1, 117504, 138453, 13954, 34903}, {5, 104597, 132201, 25675, 53279}};
    for (const auto& c : cases) {
        for (uint32_t options : {0u, kOptions}) {
            uint32_t table[256];
            MPEG_InitDither(table, c.matrix, options);
            for (uint32_t i = 0; i < 256; ++i) {
                const int32_t level = static_cast<int32_t>(i / 16);
                // The lowest and highest luma levels are left at zero in the table. The usable
                // levels 1 to 14 stand for luma 24 to 232.
                if (level < 1 || level > 14) {
                    EXPECT_EQ(table[i], 0u) << i;
                    continue;
                }
                // Each level stands for the middle of its step. Index 117 is luma level 7 with
                // both chroma levels 1: luma 120, Cb and Cr 112. With matrix 5, red is (76309 x
                // 104 - 104597 x 16 + 32768) >> 16 = 96.
                const int32_t y = 76309 * (16 * level + 8 - 16);
                const int32_t cb = 32 * static_cast<int32_t>((i / 4) % 4) + 80 - 128;
                const int32_t cr = 32 * static_cast<int32_t>(i % 4) + 80 - 128;
                auto clip = [](int32_t v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
                const uint32_t r = clip((y + c.crv * cr + 32768) >> 16);
                const uint32_t g = clip((y - c.cgu * cb - c.cgv * cr + 32768) >> 16);
                const uint32_t b = clip((y + c.cbu * cb + 32786) >> 16);
                const uint32_t want = options & MPEG_C_SwapRB ? (b << 16 | g << 8 | r) : (r << 16 | g << 8 | b);
                ASSERT_EQ(table[i], want) << c.matrix << " " << i;
            }
        }
    }
}

TEST_F(VideoTexture, SequenceDisplayExtensionGivesTheMatrix) {
    const struct {
        int matrix;
        uint32_t want;
    } cases[] = {{1, 1}, {-1, 5}, {6, 6}};
    for (const auto& c : cases) {
        VideoDesc s;
        s.mpeg = 2;
        s.matrix = c.matrix;
        MpegDecoderInput input{};
        // pfn_Read and pfn_Rewind are plain function pointers, so their lambdas cannot capture and
        // reach the stream through statics. These outlive each round of the loop and are set again
        // for every case.
        static const Bytes* stream;
        static size_t at;
        const Bytes bytes = videotools::WriteVideo(s);
        stream = &bytes;
        at = 0;
        input.pfn_Read = [](uint8_t* buffer) {
            // Hands out at most 2048 bytes a call, fewer at the end and then 0, which is how the
            // decoder learns that the stream is over.
            const size_t n = std::min<size_t>(2048, stream->size() - at);
            std::memcpy(buffer, stream->data() + at, n);
            at += n;
            return static_cast<uint32_t>(n);
        };
        input.pfn_Rewind = [] { at = 0; };
        ASSERT_TRUE(MPEG_InitDecoder(&input));
        EXPECT_EQ(MPEG_MatrixCoefficients(&input), c.want) << c.matrix;
        // The decoder is closed while bytes still exists, since its read function copies from it.
        MPEG_CloseDecoder(&input);
    }
}

// A 32 x 6 MPEG-1 sequence whose picture a picture coding extension makes a
// bottom field, then its first slice: a field under one macroblock row, whose
// slices the decoder would write far past its frame buffer. It is refused at
// the picture, before any slice is decoded.
TEST_F(VideoTexture, AFieldPictureUnderOneMacroblockRowIsRefused) {
    static const Bytes stream{0, 0, 1, 0xB3, 0x02, 0x00, 0x06, 0x00, 0xFF, 0xFF, 0xE0, 0, 0, 1, 0x00, 0x00,
                              0, 0, 1, 0xB5, 0x8F, 0xAE, 0xAE, 0, 0, 1, 0x01};
    static size_t at;
    // A static keeps its value when the test is repeated in one process, so the position is set
    // back before use.
    at = 0;
    MpegDecoderInput input{};
    input.pfn_Read = [](uint8_t* buffer) {
        const size_t n = std::min<size_t>(MPEG_C_BufferSize, stream.size() - at);
        std::memcpy(buffer, stream.data() + at, n);
        at += n;
        return static_cast<uint32_t>(n);
    };
    input.pfn_Rewind = [] { at = 0; };
    ASSERT_TRUE(MPEG_InitDecoder(&input));
    // The height of 6 is rounded up to a whole macroblock of 16 rows.
    EXPECT_EQ(input.ul_CodedHeight, 16u);
    EXPECT_EQ(MPEG_DecodeNextPicture(&input), -1);
    // The refusal has already taken the decoder down, so both pointers are null and the test has
    // nothing left to close.
    EXPECT_EQ(input.pst_Decoder, nullptr);
    EXPECT_EQ(input.pul_FramePixels, nullptr);
}

TEST_F(VideoTexture, ElementaryAndProgramStreamsGiveTheSamePictures) {
    VideoDesc program = Steps(3);
    program.program = true;  // a program stream carries an audio stream too
    Streams({videotools::WriteVideo(Steps(3)), videotools::WriteVideo(program)});
    for (uint32_t i : {0u, 1u}) {
        ProceduralTexture* t = TextureOn(KindData(8, kVideoKey + i), 64, 64);
        ASSERT_NE(State(t)->l_Position, -1) << i;
        std::vector<double> means;
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(TEX_VideoUpdate(t), 1);
            ASSERT_NE(Input(t).pul_FramePixels, nullptr) << i;
            means.push_back(MeanGreen(Input(t).pul_FramePixels, 64 * 48));
        }
        // Only the order of the means is checked, since the colour table and the dithering shift
        // their exact values. Rising means show that the three pictures came out in stream order.
        EXPECT_LT(means[0], means[1]) << i;
        EXPECT_LT(means[1], means[2]) << i;
        EXPECT_EQ(Input(t).ul_PictureCount, 3u);
    }
}

TEST_F(VideoTexture, EndRestartsOnceWithoutAPictureThenDecodesTheFirstAgain) {
    ProceduralTexture* t = Texture(videotools::WriteVideo(Steps(3)));
    // These calls bypass the texture and use up the three pictures, so that the next
    // TEX_VideoUpdate is the one that meets the end of the stream.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MPEG_DecodeNextPicture(&Input(t)), 0) << i;
        ASSERT_NE(Input(t).pul_FramePixels, nullptr);
    }
    const double last = MeanGreen(Input(t).pul_FramePixels, 64 * 48);
    // The texture keeps the last picture through the restart.
    ASSERT_EQ(TEX_VideoUpdate(t), 1);
    EXPECT_EQ(Input(t).pul_FramePixels, nullptr);
    EXPECT_EQ(Input(t).ul_PictureCount, 0u);  // started again
    ASSERT_EQ(TEX_VideoUpdate(t), 1);
    ASSERT_NE(Input(t).pul_FramePixels, nullptr);
    // The last picture has luma 200 and the first 40, which is far more than 100 apart in green.
    // The margin therefore tells the first picture from a repeated last one.
    EXPECT_LT(MeanGreen(Input(t).pul_FramePixels, 64 * 48), last - 100);
}

// The restart at the end starts the same decoder again: each loop gives the
// same pictures, byte for byte, in the output buffers of the first loop (a
// looping video does not free and clear them at every loop).
TEST_F(VideoTexture, EveryLoopGivesTheSamePicturesInTheSameBuffers) {
    VideoDesc interlaced = Steps(3);
    interlaced.mpeg = 2;
    interlaced.interlaced = true;
    VideoDesc program = Steps(3);
    program.program = true;
    Streams({videotools::WriteVideo(Steps(3)), videotools::WriteVideo(interlaced), videotools::WriteVideo(program)});
    for (uint32_t s : {0u, 1u, 2u}) {
        ProceduralTexture* t = TextureOn(KindData(8, kVideoKey + s), 64, 64);
        MpegDecoderInput& in = Input(t);
        ASSERT_NE(in.pst_Decoder, nullptr) << s;
        const size_t n = size_t{in.ul_CodedWidth} * in.ul_CodedHeight;
        std::vector<std::vector<uint32_t>> loops[2];
        std::vector<const uint32_t*> buffers[2];
        for (int l = 0; l < 2; ++l) {
            // The limit only stops a decoder that never reports its restart: the longest loop here
            // is six pictures and the restart, seven steps.
            for (int step = 0; step < 12; ++step) {
                const int32_t r = MPEG_DecodeNextPicture(&in);
                ASSERT_GE(r, 0) << s;
                if (r == 1) break;  // the restart: the loop is over
                ASSERT_NE(in.pul_FramePixels, nullptr) << s;
                // The pixels are copied because the next loop writes into the same buffers. The
                // address is kept beside them, to be compared with that of the same picture in the
                // second loop.
                loops[l].emplace_back(in.pul_FramePixels, in.pul_FramePixels + n);
                buffers[l].push_back(in.pul_FramePixels);
            }
        }
        ASSERT_EQ(loops[0].size(), s == 1 ? 6u : 3u) << s;  // two fields per interlaced frame
        ASSERT_EQ(loops[1].size(), loops[0].size()) << s;
        for (size_t i = 0; i < loops[0].size(); ++i) {
            EXPECT_EQ(loops[1][i], loops[0][i]) << s << " picture " << i;
            EXPECT_EQ(buffers[1][i], buffers[0][i]) << s << " picture " << i;
        }
    }
}

TEST_F(VideoTexture, InterlacedFramesShowTheirFieldsInDisplayOrder) {
    // Top field white, bottom field black.
    std::vector<Bytes> streams;
    // The order matters: the stream with the top field first gets kVideoKey and the other one the
    // next key, and the loop below picks its key accordingly.
    for (bool top_first : {true, false}) {
        VideoDesc s;
        s.mpeg = 2;
        s.interlaced = true;
        s.top_field_first = top_first;
        s.frames = 2;
        s.width = 64;
        s.height = 64;
        s.draw = [](int, Picture& p) {
            p.Fill(128, 128, 128);
            // Even rows form the top field and are white, odd rows form the bottom field and are
            // black, so a row's brightness tells which field it came from.
            for (int r = 0; r < p.height; ++r) std::memset(p.y + r * p.y_stride, r % 2 ? 16 : 235, p.width);
        };
        streams.push_back(videotools::WriteVideo(s));
    }
    Streams(streams);
    for (bool top_first : {true, false}) {
        ProceduralTexture* t = TextureOn(KindData(8, kVideoKey + (top_first ? 0 : 1)), 64, 64);
        ASSERT_NE(State(t)->l_Position, -1);
        EXPECT_EQ(Input(t).ul_CodedHeight, 64u);
        ASSERT_EQ(MPEG_DecodeNextPicture(&Input(t)), 0);
        const uint32_t* first = Input(t).pul_FramePixels;
        ASSERT_NE(first, nullptr);
        // Every row, the interpolated ones too, shows the first field only.
        std::vector<double> rows;
        for (int r = 0; r < 64; ++r) rows.push_back(MeanGreen(first + r * 64, 64));
        // One limit of each pair does the work. For a white field 1000 lies above any green value
        // and switches the upper check off; for a black field 0 only asks that a row is not wholly
        // zero.
        const double bright = top_first ? 150 : 0, dark = top_first ? 1000 : 60;
        for (int r = 0; r < 64; ++r) {
            EXPECT_GT(rows[r], bright) << top_first << " row " << r;
            EXPECT_LT(rows[r], dark) << top_first << " row " << r;
        }
        // The next request shows the second field without decoding.
        ASSERT_EQ(MPEG_DecodeNextPicture(&Input(t)), 0);
        ASSERT_NE(Input(t).pul_FramePixels, nullptr);
        // The second field has a buffer of its own, so the pointer to the first one still names
        // the first field's pixels.
        EXPECT_NE(Input(t).pul_FramePixels, first);
        const double second = MeanGreen(Input(t).pul_FramePixels, 64 * 64);
        if (top_first) EXPECT_LT(second, 60);
        else EXPECT_GT(second, 150);
    }
}

TEST_F(VideoTexture, LargerVideoIsScaledByNearestRowsBottomUp) {
    VideoDesc s;
    s.width = 320;
    s.height = 240;
    s.frames = 1;
    // Upper half white, lower half black.
    s.draw = [](int, Picture& p) {
        p.Fill(128, 128, 128);
        for (int r = 0; r < p.height; ++r) std::memset(p.y + r * p.y_stride, r < 120 ? 235 : 16, p.width);
    };
    ProceduralTexture* t = Texture(videotools::WriteVideo(s), 256, 256);
    ASSERT_EQ(TEX_VideoUpdate(t), 1);
    // Texture row y shows buffer row trunc(y x 240 / 256), which holds
    // picture row 239 minus that: the black half comes first.
    for (int y : {0, 60, 120, 127}) EXPECT_LT(MeanGreen(t->pul_Pixels + y * 256, 256), 60) << y;
    // The checks come close to the edge on both sides. Row 127 reads buffer row 119, so picture
    // row 120, the first black one; row 129 reads buffer row 120, so picture row 119, the last
    // white one.
    for (int y : {129, 200, 255}) EXPECT_GT(MeanGreen(t->pul_Pixels + y * 256, 256), 150) << y;
}

TEST_F(VideoTexture, ReadAtTheEndIsFollowedByEndCodes) {
    MpegDecoderInput input{};
    input.pfn_Read = [](uint8_t* buffer) {
        std::memset(buffer, 0xAA, 5);
        return 5u;
    };
    uint8_t buffer[MPEG_C_BufferSize];
    // The fill differs from the data, the zeros and the end codes, so a byte that MPEG_FillBuffer
    // left untouched would show up.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(MPEG_FillBuffer(&input, buffer), 5u);
    EXPECT_EQ(buffer[4], 0xAA);
    EXPECT_EQ(buffer[5], 0);
    EXPECT_EQ(buffer[7], 0);
    // Zeros first bring the five bytes up to a multiple of four. From there to the end of the
    // buffer each group of four is 00 00 01 B7, the MPEG sequence end code, so a parser running
    // past the data meets an end wherever it looks.
    for (size_t at = 8; at < sizeof buffer; at += 4) {
        ASSERT_EQ(buffer[at], 0);
        ASSERT_EQ(buffer[at + 1], 0);
        ASSERT_EQ(buffer[at + 2], 1);
        ASSERT_EQ(buffer[at + 3], 0xB7);
    }
    // Through the archive: the last read of a 3000-byte file brings 952 bytes.
    Add(kVideoKey, Bytes(3000, 0));
    OpenFiles();
    ProceduralTexture* t = TextureOn(KindData(8, 0x27FFFFFF), 8, 8);  // no stream: reads nothing
    // TEX_VideoRead and TEX_VideoRewind take no texture, so the state they work on has to be put
    // in this global before the call.
    TEX_gpst_CurrentVideo = State(t);
    EXPECT_EQ(TEX_VideoRead(buffer), 0u);
    VideoTextureState s{};
    uint32_t position = 0;
    ASSERT_TRUE(BIG_b_FindKey(kVideoKey, &position));
    s.l_Position = static_cast<int32_t>(position);
    // The file's data begins four bytes after the position BIG_b_FindKey reports. Rewinding must
    // come back to this place and not to the position itself.
    s.ul_ReadPosition = position + 4;
    s.ul_EndPosition = s.ul_ReadPosition + 3000;
    TEX_gpst_CurrentVideo = &s;
    EXPECT_EQ(TEX_VideoRead(buffer), 2048u);
    EXPECT_EQ(TEX_VideoRead(buffer), 952u);
    EXPECT_EQ(TEX_VideoRead(buffer), 0u);
    TEX_VideoRewind();
    EXPECT_EQ(s.ul_ReadPosition, position + 4);
    // s lives on this function's stack, so the global must not keep pointing at it after the test.
    TEX_gpst_CurrentVideo = nullptr;
}

TEST_F(VideoTexture, UndecodableStreamsLeaveTheTextureWithoutOne) {
    Bytes transport(4096, 0xFF);
    // A transport stream is made of 188-byte packets that each begin with the sync byte 0x47.
    for (size_t i = 0; i < transport.size(); i += 188) transport[i] = 0x47;
    Bytes bad_packet = videotools::WriteVideo([] {
        VideoDesc s;
        s.program = true;
        s.frames = 12;
        // Busy pictures, so that the video takes several packets.
        s.draw = [](int n, Picture& p) {
            p.Fill(128, 128, 128);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) p.y[y * p.y_stride + x] = static_cast<uint8_t>((x * 37 + y * 91 + n * 53) * 7);
        };
        return s;
    }());
    // The last video packet's start code broken.
    for (size_t i = bad_packet.size() - 4; i > 0; --i) {
        if (bad_packet[i] == 0 && bad_packet[i + 1] == 0 && bad_packet[i + 2] == 1 && bad_packet[i + 3] == 0xE0) {
            bad_packet[i + 3] = 0x05;
            break;
        }
    }
    const struct {
        const char* name;
        Bytes stream;
        bool starts;
    } cases[] = {{"transport", transport, false},
                 {"first start code", Bytes{0, 0, 1, 0xB5, 1, 2, 3, 4}, false},
                 {"bad packet", bad_packet, true}};
    Streams({cases[0].stream, cases[1].stream, cases[2].stream});
    uint32_t key = kVideoKey;
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        // Set before the texture is created, because two of the cases already fail then. Each case
        // has its own directory, so a line from an earlier case cannot satisfy the search.
        setenv("QAR_DEBUG_LOG", (dir / "debug.txt").c_str(), 1);
        ProceduralTexture* t = TextureOn(KindData(8, key), 64, 64);
        EXPECT_EQ(State(t)->l_Position != -1, c.starts) << c.name;
        int updates = 0;
        // The limit ends the loop if the damaged stream never fails; the check of l_Position below
        // then reports it.
        while (State(t)->l_Position != -1 && updates < 20) {
            TEX_VideoUpdate(t);
            ++updates;
        }
        unsetenv("QAR_DEBUG_LOG");
        EXPECT_EQ(State(t)->l_Position, -1) << c.name;
        EXPECT_EQ(TEX_VideoUpdate(t), 0) << c.name;
        char line[64];
        std::snprintf(line, sizeof line, "the video 0x%08X cannot be decoded", key);
        EXPECT_NE(dir.Read("debug.txt").find(line), std::string::npos) << c.name;
        ++key;
    }
    // Kind data whose length word does not match: no key, no stream, nothing read.
    ProceduralTexture* t = TextureOn(KindData(12, kVideoKey), 8, 8);
    EXPECT_EQ(State(t)->ul_VideoKey, BIG_C_InvalidKey);
    EXPECT_EQ(State(t)->l_Position, -1);
    EXPECT_EQ(TEX_VideoUpdate(t), 0);
}

// An MPEG-1 picture of red 253, 0, 0 that FFmpeg 5.1 encoded
// (tests/data/video/red_mpeg1.m1v; FFmpeg decodes it flat at Y 81, Cb 90,
// Cr 239). The colour table holds chroma at four levels a channel, from 80
// to 176, so saturated colours come out far inside: every pixel is one of the
// table's cells for that sample, and the dithered mean is 152, 52, 16.
TEST_F(VideoTexture, AFullySaturatedPictureFromAnotherEncoderKeepsToTheColourTable) {
    std::ifstream in(testsupport::SourceDir() + "/tests/data/video/red_mpeg1.m1v", std::ios::binary);
    ASSERT_TRUE(in.good());
    const Bytes stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ProceduralTexture* t = Texture(stream, 32, 32);
    ASSERT_EQ(TEX_VideoUpdate(t), 1);
    ASSERT_EQ(Input(t).ul_CodedWidth, 32u);
    ASSERT_EQ(Input(t).ul_CodedHeight, 32u);
    const uint32_t* frame = Input(t).pul_FramePixels;
    ASSERT_NE(frame, nullptr);
    uint32_t table[256];
    MPEG_InitDither(table, 5, kOptions);
    // Luma 81 lies between the levels for 72 and 88, and Cb 90 between 80 and 112, while Cr 239 is
    // beyond the highest level, 176. The set gathers the cells of all 16 positions in the dither
    // pattern.
    std::set<uint32_t> cells;
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t column = 0; column < 4; ++column) cells.insert(table[MPEG_DitherIndex(81, 90, 239, row, column)]);
    double sum[3] = {};
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        ASSERT_TRUE(cells.count(frame[i])) << i << " " << std::hex << frame[i];
        // Red and blue exchanged in store.
        sum[0] += frame[i] & 0xFF;
        sum[1] += (frame[i] >> 8) & 0xFF;
        sum[2] += (frame[i] >> 16) & 0xFF;
    }
    // The frame has 32 x 32 = 1024 pixels, so these are the mean red, green and blue.
    EXPECT_NEAR(sum[0] / 1024, 152, 1);
    EXPECT_NEAR(sum[1] / 1024, 52, 1);
    EXPECT_NEAR(sum[2] / 1024, 16, 1);
}

}  // namespace
}  // namespace texturetest
