/*
 * Plays movies by pulling packets from an FFmpeg demuxer one at a time. Opening a movie sets up
 * the demuxer and video decoder and settles the frame count. After that, each DoFrame reads
 * packets until one picture is complete, and sound packets of the selected track met on the way go
 * through the resampler to the sound output. The picture stays in a shared frame until the next
 * decode, and CopyToBuffer converts it from there. Pacing is left to the caller: Wait tells
 * whether the next picture is due and NextFrame moves the due time, but neither of them decodes.
 */
#include "Platform/Movie/Movie.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/FixedClock.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Movie/MovieSound.h"

namespace plat {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Bounds both the list of sound streams and the volume array, so a track number below audio.size()
// is also a valid index into volumes.
constexpr uint32_t kMaxTracks = 16;

// The source behind the custom I/O callbacks. `at` never exceeds bytes.size(): reads stop at the
// end and seeks outside the data are refused, so the unsigned subtraction in ReadMemory cannot
// wrap.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size) {
    auto* m = static_cast<MemoryFile*>(opaque);
    const size_t n = std::min(static_cast<size_t>(size), m->bytes.size() - m->at);
    // FFmpeg expects the end as AVERROR_EOF, not as a count of 0. With 100 bytes and `at` at 90, a
    // request for 32768 copies 10, and the next one ends here.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, m->bytes.data() + m->at, n);
    m->at += n;
    return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<int64_t>(m->bytes.size());
    int64_t to = 0;
    // AVSEEK_FORCE is a flag that may be added to the whence value, so it is masked off before the
    // comparison. AVSEEK_SIZE asks for the length and must leave the position alone.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: to = offset; break;
        case SEEK_CUR: to = static_cast<int64_t>(m->at) + offset; break;
        case SEEK_END: to = size + offset; break;
        default: return -1;
    }
    // A target equal to the size is allowed and makes the next read report the end. In 100 bytes,
    // SEEK_END with -10 goes to 90, while +1 is refused.
    if (to < 0 || to > size) return -1;
    m->at = static_cast<size_t>(to);
    return to;
}

// Headless runs pace pictures on the fixed clock, as the frames are.
uint64_t Now() { return FixedClockOn() ? FixedClockTicks() : PerformanceCounter(); }

}  // namespace

// Owns the FFmpeg objects of one movie. A failed open leaves some of them null, and the destructor
// copes with that, so the open steps can return early without cleaning up. The I/O context holds
// the address of `memory`, so an Impl has to stay where it was allocated; Movie moves only the
// pointer to it.
struct Movie::Impl {
    MemoryFile memory;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int video = -1;
    AVCodecContext* video_decoder = nullptr;
    std::vector<int> audio;  // stream indices of the sound tracks, in order
    AVCodecContext* audio_decoder = nullptr;
    int audio_stream = -1;  // the stream the audio decoder serves
    SwrContext* resampler = nullptr;
    // What the resampler was made for: a damaged stream can change the
    // sound's layout, format or rate from one frame to the next.
    AVChannelLayout resampler_layout{};
    int resampler_format = -1;
    int resampler_rate = 0;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;     // the last decoded picture
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> bgra;    // the picture converted, before the copy
    std::vector<int16_t> samples;
    // Set by the first decoded picture and not cleared afterwards, even when a later decode fails.
    bool has_picture = false;
    bool at_end_of_file = false;
    bool ended_early = false;
    uint32_t width = 0, height = 0;
    uint32_t frame_count = 0;
    uint32_t last_frame = 0;
    uint64_t frame_ticks = 0;
    // Clock value at which the next picture is due; 0 until NextFrame is first called, which Wait
    // takes as due now.
    uint64_t next_due = 0;
    uint32_t track = 0;
    int32_t volumes[kMaxTracks];
    // The output in use, not owned through this pointer: either the caller's object or the one
    // held by own_output. Null means sound packets are dropped without being decoded.
    MovieSoundOutput* output = nullptr;
    std::unique_ptr<MovieSoundOutput> own_output;  // the device stream, when the movie made one

    Impl() { std::fill(std::begin(volumes), std::end(volumes), kMovieFullVolume); }

    ~Impl() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_channel_layout_uninit(&resampler_layout);
        av_frame_free(&frame);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video_decoder);
        avcodec_free_context(&audio_decoder);
        // The format context goes before the I/O context it reads through. Closing it does not
        // free an AVIOContext supplied by the caller, so that is done below.
        if (format) avformat_close_input(&format);
        if (io) {
            // FFmpeg may have replaced the buffer given at allocation, so the one to free is the
            // context's current buffer; avio_context_free does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // With a path FFmpeg opens the file itself; with null it reads from `memory`, which must
    // already hold the bytes because probing starts here.
    bool OpenFormat(const std::string* path) {
        format = avformat_alloc_context();
        if (!format) return false;
        if (!path) {
            auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
            io = avio_alloc_context(buffer, kIoBufferSize, 0, &memory, ReadMemory, nullptr, SeekMemory);
            if (!io) {
                av_free(buffer);
                return false;
            }
            // Set before avformat_open_input, which then reads through these callbacks instead of
            // opening a file by name.
            format->pb = io;
        }
        // avformat_open_input frees the context when it fails.
        if (avformat_open_input(&format, path ? path->c_str() : nullptr, nullptr, nullptr) < 0) {
            format = nullptr;
            return false;
        }
        return avformat_find_stream_info(format, nullptr) >= 0;
    }

    // Why the movie cannot be played, or empty when it can.
    std::string OpenVideo() {
        const AVCodec* codec = nullptr;
        video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (video < 0 || !codec) return "no video stream the decoders read";
        AVStream* s = format->streams[video];
        if (s->codecpar->width <= 0 || s->codecpar->height <= 0) return "no picture size";
        width = static_cast<uint32_t>(s->codecpar->width);
        height = static_cast<uint32_t>(s->codecpar->height);
        if (width > kMovieMaxSide || height > kMovieMaxSide) {
            return "pictures of " + std::to_string(width) + "x" + std::to_string(height) + ", beyond " +
                   std::to_string(kMovieMaxSide) + "x" + std::to_string(kMovieMaxSide);
        }
        video_decoder = avcodec_alloc_context3(codec);
        constexpr const char* kUnopened = "a video stream the decoder cannot open";
        if (!video_decoder || avcodec_parameters_to_context(video_decoder, s->codecpar) < 0) return kUnopened;
        // One thread keeps decoding on the calling thread and avoids the extra pictures of delay
        // that frame threading brings.
        video_decoder->thread_count = 1;
        if (avcodec_open2(video_decoder, codec, nullptr) < 0) return kUnopened;
        // A track number is a position in this list, not a stream index: with video at stream 0
        // and sound at 1 and 2, track 1 is stream 2. Sound streams past the sixteenth are left
        // out.
        for (unsigned i = 0; i < format->nb_streams && audio.size() < kMaxTracks; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio.push_back(static_cast<int>(i));
        }
        AVRational rate = av_guess_frame_rate(format, s, nullptr);
        if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
        // Ticks per picture, rounded down. At 30000/1001 pictures a second and a clock of
        // 10,000,000 ticks, 10,000,000 * 1001 / 30000 gives 333,666.
        frame_ticks = static_cast<uint64_t>(static_cast<double>(PerformanceFrequency()) * rate.den / rate.num);
        frame = av_frame_alloc();
        sound = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !sound || !packet) return "no memory for its frames";
        // FFmpeg reports 0 when the container gives no count. That, or a value beyond a signed
        // 32-bit number, leads to the scan, which needs the packet allocated above.
        frame_count = s->nb_frames > 0 && s->nb_frames <= INT32_MAX ? static_cast<uint32_t>(s->nb_frames) : 0;
        if (frame_count == 0) frame_count = CountFrames();
        return frame_count > 0 ? std::string() : "no frames";
    }

    // A scan of the packets for containers that do not record the count.
    uint32_t CountFrames() {
        uint32_t n = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video) ++n;
            av_packet_unref(packet);
        }
        Rewind();
        return n;
    }

    // Besides the seek, the decoders must be flushed: one that was sent the end-of-stream packet
    // accepts no more data until then, and pictures kept from the old position would refer to the
    // wrong data.
    void Rewind() {
        av_seek_frame(format, video, 0, AVSEEK_FLAG_BACKWARD);
        avformat_flush(format);
        if (video_decoder) avcodec_flush_buffers(video_decoder);
        if (audio_decoder) avcodec_flush_buffers(audio_decoder);
        at_end_of_file = false;
    }

    // The movie ends here: its last frame is the one shown.
    void End() { frame_count = last_frame; }

    // Replaces the decoder with one for the given stream index. The resampler is dropped too,
    // since it was made for the former stream's sound. On failure audio_decoder is null and
    // audio_stream is -1, which PlaySound checks for.
    void OpenAudio(int stream) {
        avcodec_free_context(&audio_decoder);
        swr_free(&resampler);
        audio_stream = -1;
        const AVCodecParameters* p = format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        if (!codec) return;
        audio_decoder = avcodec_alloc_context3(codec);
        if (!audio_decoder || avcodec_parameters_to_context(audio_decoder, p) < 0 ||
            avcodec_open2(audio_decoder, codec, nullptr) < 0) {
            avcodec_free_context(&audio_decoder);
            return;
        }
        audio_stream = stream;
    }

    // Decodes one sound packet and passes the samples on at once. The packet remains the caller's.
    // A track without a stream, such as track 2 of a movie with two, is silent.
    void PlaySound(const AVPacket* p) {
        if (!output || track >= audio.size()) return;
        const int stream = audio[track];
        if (p->stream_index != stream) return;
        // A change by SetSoundTrack takes effect here, at the first packet of the new track, so
        // the decoder is opened on the thread that decodes.
        if (audio_stream != stream) OpenAudio(stream);
        if (!audio_decoder || avcodec_send_packet(audio_decoder, p) < 0) return;
        while (avcodec_receive_frame(audio_decoder, sound) == 0) {
            if (resampler && (sound->format != resampler_format || sound->sample_rate != resampler_rate ||
                              av_channel_layout_compare(&sound->ch_layout, &resampler_layout) != 0))
                swr_free(&resampler);
            if (!resampler) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kMovieSoundRate, &sound->ch_layout,
                                        static_cast<AVSampleFormat>(sound->format), sound->sample_rate, 0,
                                        nullptr) < 0 ||
                    swr_init(resampler) < 0) {
                    swr_free(&resampler);
                    av_frame_unref(sound);
                    return;
                }
                av_channel_layout_uninit(&resampler_layout);
                // A copy, not an assignment: a layout can own an allocated channel map, and the
                // frame's own is released by the unref below.
                if (av_channel_layout_copy(&resampler_layout, &sound->ch_layout) < 0) {
                    swr_free(&resampler);
                    av_frame_unref(sound);
                    return;
                }
                resampler_format = sound->format;
                resampler_rate = sound->sample_rate;
            }
            // An upper bound that includes samples the resampler still holds. 1024 samples at
            // 22050 Hz become about 2048 at 44100 Hz, which is about 4096 values in stereo.
            const int room = swr_get_out_samples(resampler, sound->nb_samples);
            if (room > 0) {
                samples.resize(static_cast<size_t>(room) * kMovieSoundChannels);
                auto* out = reinterpret_cast<uint8_t*>(samples.data());
                // Interleaved output has a single plane, so one pointer is enough. The result
                // counts samples per channel, which is the frame count Play takes.
                const int n = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(sound->extended_data),
                                          sound->nb_samples);
                if (n > 0) output->Play(track, volumes[track], samples.data(), static_cast<uint32_t>(n));
            }
            av_frame_unref(sound);
        }
    }

    // The next picture; false at the end of the data or on an error.
    bool DecodePicture() {
        // Asks the decoder first and feeds it only when it wants more (EAGAIN), because one packet
        // need not yield exactly one picture.
        for (;;) {
            const int got = avcodec_receive_frame(video_decoder, frame);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN)) return false;  // drained after the end, or an error
            // After the end there is nothing left to feed, so a decoder still asking for data must
            // stop the loop.
            if (at_end_of_file) return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                at_end_of_file = true;
                // The null packet starts draining: pictures the decoder held back for reordering
                // come out of the following receive calls. Read errors take this way too.
                avcodec_send_packet(video_decoder, nullptr);
                continue;
            }
            if (packet->stream_index == video) {
                const int sent = avcodec_send_packet(video_decoder, packet);
                av_packet_unref(packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
            } else {
                // Sound is handed over in file order while looking for a picture, so it flows only
                // as long as DoFrame is called.
                PlaySound(packet);
                av_packet_unref(packet);
            }
        }
    }
};

Movie::Movie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Movie::~Movie() = default;

// The flags are not used. A null path or a missing file returns null with `problem` left empty;
// the refusals below fill it in.
std::unique_ptr<Movie> Movie::Open(const char* path, uint32_t, std::string* problem) {
    if (problem) problem->clear();
    if (!path) return nullptr;
    const std::string resolved = ResolvePath(path);
    auto refuse = [&](std::string why) -> std::unique_ptr<Movie> {
        if (problem) *problem = std::move(why);
        return nullptr;
    };
    if (!FileExists(resolved)) return EntryExists(resolved) ? refuse("not a regular file") : nullptr;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(resolved, error);
    if (error) return refuse("its size cannot be read");
    if (size > kMovieMaxFileSize) {
        return refuse(std::to_string(size) + " bytes, beyond the " + std::to_string(kMovieMaxFileSize) +
                      " a movie file may hold");
    }
    // Opened ahead or not, the file is read as a stream.
    auto impl = std::make_unique<Impl>();
    if (!impl->OpenFormat(&resolved)) return refuse("not a movie the decoders read");
    if (std::string why = impl->OpenVideo(); !why.empty()) return refuse(why);
    return std::unique_ptr<Movie>(new Movie(std::move(impl)));
}

std::unique_ptr<Movie> Movie::OpenMemory(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    // The bytes move in before OpenFormat, which reads them through the callbacks. The caller gets
    // no reason on failure, just null.
    impl->memory.bytes = std::move(bytes);
    if (!impl->OpenFormat(nullptr) || !impl->OpenVideo().empty()) return nullptr;
    return std::unique_ptr<Movie>(new Movie(std::move(impl)));
}

uint32_t Movie::Width() const { return impl_->width; }
uint32_t Movie::Height() const { return impl_->height; }
uint32_t Movie::FrameCount() const { return impl_->frame_count; }
uint32_t Movie::LastFrame() const { return impl_->last_frame; }
uint32_t Movie::SoundTracks() const { return static_cast<uint32_t>(impl_->audio.size()); }
bool Movie::EndedEarly() const { return impl_->ended_early; }

bool Movie::Wait() const { return impl_->next_due != 0 && Now() < impl_->next_due; }

void Movie::DoFrame() {
    Impl& m = *impl_;
    // With three frames, the third call leaves last_frame at 3 and the fourth rewinds and decodes
    // frame 1 again. The test for 0 keeps a movie that has not decoded anything from rewinding.
    if (m.last_frame >= m.frame_count && m.last_frame > 0) {
        // Played out: a looping movie starts again.
        m.Rewind();
        m.last_frame = 0;
    }
    if (!m.DecodePicture()) {
        // If decoding stops after frame 40 of a recorded 100, ended_early is set and the count
        // drops to 40. The next call then finds the movie played out and starts again. The flag
        // stays set through later loops.
        if (m.last_frame < m.frame_count) m.ended_early = true;
        m.End();
        return;
    }
    m.has_picture = true;
    m.last_frame += 1;
    // A container that recorded too few frames: the count follows what plays.
    if (m.last_frame > m.frame_count) m.frame_count = m.last_frame;
}

void Movie::CopyToBuffer(void* pixels, uint32_t pitch, uint32_t rows) {
    Impl& m = *impl_;
    // A pitch shorter than a row is refused, as the rows would overlap and the last could run past
    // the buffer.
    if (!m.has_picture || !pixels || pitch < m.width * 4) return;
    AVFrame* f = m.frame;
    // avcodec_receive_frame clears the frame before it tries to decode, so after a failed decode
    // the frame is empty although has_picture is still true. The caller's buffer then keeps what
    // it held.
    if (f->width <= 0 || f->height <= 0) return;
    // Reuses the scaler while its parameters match and replaces it otherwise. A stream that
    // changes picture size midway is scaled to the size found at the open, which the caller's
    // texture was told.
    m.scaler = sws_getCachedContext(m.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                    static_cast<int>(m.width), static_cast<int>(m.height), AV_PIX_FMT_BGRA,
                                    SWS_POINT, nullptr, nullptr, nullptr);
    if (!m.scaler) return;
    // The scaler's vector code writes whole blocks of pixels, past the end of
    // a row whose width is not a multiple of them (a picture of 2 x 2 had 16
    // bytes written after its 16): its rows are 64-byte aligned and a row more
    // follows the last.
    const size_t line = (size_t{m.width} * 4 + 63) & ~size_t{63};
    m.bgra.resize(line * (size_t{m.height} + 1));
    uint8_t* dst[4] = {m.bgra.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(line), 0, 0, 0};
    sws_scale(m.scaler, f->data, f->linesize, 0, f->height, dst, stride);
    const uint32_t n = std::min(rows, m.height);
    auto* out = static_cast<uint8_t*>(pixels);
    for (uint32_t y = 0; y < n; ++y) {
        uint8_t* row = out + size_t{y} * pitch;
        // Copies just the visible pixels, so padding between the row's end and `pitch` is left
        // untouched in the caller's memory.
        std::memcpy(row, m.bgra.data() + size_t{y} * line, size_t{m.width} * 4);
        // In BGRA order the fourth byte of a pixel is its alpha.
        for (uint32_t x = 0; x < m.width; ++x) row[4 * x + 3] = 0xFF;
    }
}

void Movie::NextFrame() {
    Impl& m = *impl_;
    const uint64_t now = Now();
    // After a pause the movie goes on from now rather than racing to catch up.
    if (m.next_due == 0 || m.next_due + m.frame_ticks < now) m.next_due = now;
    m.next_due += m.frame_ticks;
}

void Movie::SetSoundTrack(uint32_t track) { impl_->track = track; }

void Movie::SetVolume(uint32_t track, int32_t volume) {
    // Numbers beyond the array are ignored. A new volume applies from the next samples played, and
    // may be set before the track is selected.
    if (track < kMaxTracks) impl_->volumes[track] = volume;
}

// The output stays the caller's and must outlive its use here. The pointer is switched before the
// movie's own stream is destroyed, so it does not point at a dead object.
void Movie::SetSoundOutput(MovieSoundOutput* output) {
    impl_->output = output;
    impl_->own_output.reset();
}

void Movie::SetSoundDevice(audio::SoundDevice* device) {
    // Cleared first because the assignment below destroys the former stream, to which `output` may
    // still point.
    impl_->output = nullptr;
    impl_->own_output = MakeDeviceSoundOutput(device);
    impl_->output = impl_->own_output.get();
}

}  // namespace plat
