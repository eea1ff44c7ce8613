/*
 * Encodes pictures drawn by a callback, with sound where the container has it, into MPEG or movie
 * bytes held in memory, using libavcodec and libavformat. WriteVideo checks the description and
 * picks a bare video stream or a program stream with silent sound; WriteMovie uses a named
 * container with one sound track per tone. All of them share EncodeVideo, which draws and encodes
 * the pictures and hands each packet to a callback. The muxing callbacks first encode sound up to
 * the end of that picture, so that both kinds of packet reach the muxer close together in time.
 * Setup runs in a fixed order: muxer, encoders, streams, output, header, and only then packets.
 */
#include "VideoWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace videotools {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("video writer: " + what); }

// The FFmpeg free functions take the address of a pointer and set it to null. Here that is the
// deleter's own copy, which is why the parameter is passed by value.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

Codec OpenVideo(const VideoDesc& desc, bool global_header) {
    // Every value but 2 selects MPEG-1 here; WriteVideo has already refused anything other than 1
    // and 2.
    const AVCodec* codec = avcodec_find_encoder(desc.mpeg == 2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) Fail("no MPEG video encoder");
    Codec c(avcodec_alloc_context3(codec));
    c->width = desc.width;
    c->height = desc.height;
    // One tick is one picture, so EncodeVideo can use the picture number as its time stamp.
    c->time_base = AVRational{1, desc.fps};
    c->framerate = AVRational{desc.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 12;
    // With B pictures the encoder holds pictures back and gives packets in coding order, not
    // display order. Callers must not expect one packet for each picture sent.
    c->max_b_frames = 2;
    // This flag makes the encoder work at a fixed quantiser taken from global_quality, which is in
    // lambda units, hence the factor. Size then varies with the content and quality does not.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * desc.quality;
    // Some containers keep the codec headers apart from the packets. A bare stream has nowhere
    // else to put them, so WriteElementary passes false and they stay in the stream.
    if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (desc.mpeg == 2 && desc.interlaced) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    if (desc.mpeg == 2) {
        // A matrix of 0 or more is written to the stream in a sequence display extension; a
        // negative one leaves the extension out. Both settings must be made before avcodec_open2.
        av_opt_set_int(c->priv_data, "seq_disp_ext", desc.matrix >= 0 ? 1 : 0, 0);
        if (desc.matrix >= 0) c->colorspace = static_cast<AVColorSpace>(desc.matrix);
    }
    if (avcodec_open2(c.get(), codec, nullptr) < 0) Fail("the encoder refuses the size or settings");
    return c;
}

Codec OpenAudio(bool global_header, bool pcm = false) {
    const AVCodec* codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2);
    if (!codec) Fail("no sound encoder");
    Codec c(avcodec_alloc_context3(codec));
    c->sample_rate = 44100;
    // Sound is 16-bit mono for both codecs. The silence in WriteProgram and the sine in
    // WriteMovieBytes count on one 2-byte sample per time step.
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 64000;
    c->time_base = AVRational{1, 44100};
    if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) < 0) Fail("the audio encoder refuses its settings");
    return c;
}

// Appends only, so it suits a muxer that never goes back; opaque is the Bytes vector given to
// avio_alloc_context.
int WriteToBytes(void* opaque, uint8_t* data, int size) {
    auto* out = static_cast<Bytes*>(opaque);
    out->insert(out->end(), data, data + size);
    return size;
}

// A seekable output in memory (containers that rewrite their header).
struct SeekableBytes {
    Bytes bytes;
    // The next write position. It can lie before the end, to overwrite, or past it after a seek.
    size_t at = 0;
};

int WriteSeekable(void* opaque, uint8_t* data, int size) {
    auto* out = static_cast<SeekableBytes*>(opaque);
    const size_t n = static_cast<size_t>(size);
    // Grows the vector only when the write passes its end. In a 10-byte output, 4 bytes at 4
    // replace old ones, and 4 bytes at 8 make it 12 long. A gap left by a seek past the end is
    // filled with zeros.
    if (out->at + n > out->bytes.size()) out->bytes.resize(out->at + n);
    std::memcpy(out->bytes.data() + out->at, data, n);
    out->at += n;
    return size;
}

int64_t SeekSeekable(void* opaque, int64_t offset, int whence) {
    auto* out = static_cast<SeekableBytes*>(opaque);
    // AVSEEK_SIZE is a question about the length, so the position must not move.
    if (whence == AVSEEK_SIZE) return static_cast<int64_t>(out->bytes.size());
    int64_t to = offset;
    if (whence == SEEK_CUR) to += static_cast<int64_t>(out->at);
    else if (whence == SEEK_END) to += static_cast<int64_t>(out->bytes.size());
    // A target before the start is refused and the old position kept. Any other value of whence
    // counts from the start.
    if (to < 0) return -1;
    out->at = static_cast<size_t>(to);
    return to;
}

// Encodes the pictures, handing every packet to `take`.
template <typename Take>
void EncodeVideo(const VideoDesc& desc, AVCodecContext* c, Take take) {
    Frame frame(av_frame_alloc());
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    // Format and size have to be set first, as the buffer is allocated from them.
    if (av_frame_get_buffer(frame.get(), 0) < 0) Fail("no frame buffer");
    Packet packet(av_packet_alloc());
    // Takes every packet that is ready, which may be none or several after one picture. The packet
    // is reused and unreferenced after each call, so `take` must copy or hand on its data before
    // it returns.
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet.get()) == 0) {
            take(packet.get());
            av_packet_unref(packet.get());
        }
    };
    for (int n = 0; n < desc.frames; ++n) {
        // The encoder may still hold the buffer of an earlier picture. This call gives the frame a
        // buffer of its own in that case, so drawing does not change a picture waiting to be
        // coded.
        if (av_frame_make_writable(frame.get()) < 0) Fail("frame not writable");
        // Built anew for each picture, after the call above, because that call can change the
        // plane pointers.
        Picture p{desc.width, desc.height, frame->data[0], frame->linesize[0], frame->data[1], frame->data[2],
                  frame->linesize[1]};
        if (desc.draw) desc.draw(n, p);
        else p.Fill(128, 128, 128);
        frame->pts = n;
        frame->interlaced_frame = desc.interlaced ? 1 : 0;
        frame->top_field_first = desc.top_field_first ? 1 : 0;
        if (avcodec_send_frame(c, frame.get()) < 0) Fail("the encoder refuses a picture");
        drain();
    }
    // A null frame tells the encoder that no more pictures follow, and the last drain collects
    // those it held back. Without it the end of the video would be missing.
    avcodec_send_frame(c, nullptr);
    drain();
}

Bytes WriteElementary(const VideoDesc& desc) {
    Codec c = OpenVideo(desc, false);
    Bytes out;
    // There is no muxer here, so packets are joined in the order they are coded and their time
    // stamps are dropped.
    EncodeVideo(desc, c.get(), [&](AVPacket* p) { out.insert(out.end(), p->data, p->data + p->size); });
    return out;
}

Bytes WriteProgram(const VideoDesc& desc) {
    Bytes out;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, desc.mpeg == 2 ? "vob" : "mpeg", nullptr) < 0 || !fmt)
        Fail("no program-stream muxer");
    // Frees the format context on every way out, exceptions included. It does not free the I/O
    // context, which is why that is done by hand at the end.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(fmt, avformat_free_context);
    // Has to be known before the encoders are opened, since the flag cannot take effect
    // afterwards.
    const bool global = (fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    Codec video = OpenVideo(desc, global);
    Codec audio = OpenAudio(global);
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    AVStream* as = avformat_new_stream(fmt, nullptr);
    // Copied after the encoders are open, so that the headers they made on opening are included.
    avcodec_parameters_from_context(vs->codecpar, video.get());
    avcodec_parameters_from_context(as->codecpar, audio.get());
    // Only a proposal: avformat_write_header may choose another time base, so packets are later
    // rescaled to whatever the stream then holds.
    vs->time_base = video->time_base;
    as->time_base = audio->time_base;
    constexpr int kIoSize = 4096;
    // The buffer must come from av_malloc, because libavformat may free or replace it.
    auto* io_buffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    AVIOContext* io = avio_alloc_context(io_buffer, kIoSize, 1, &out, nullptr, WriteToBytes, nullptr);
    fmt->pb = io;
    if (avformat_write_header(fmt, nullptr) < 0) Fail("the muxer refuses its streams");

    // A second of silence per picture second, in the audio encoder's frames,
    // interleaved with the video.
    Frame samples(av_frame_alloc());
    samples->format = audio->sample_fmt;
    samples->nb_samples = audio->frame_size;
    av_channel_layout_copy(&samples->ch_layout, &audio->ch_layout);
    samples->sample_rate = audio->sample_rate;
    av_frame_get_buffer(samples.get(), 0);
    Packet apacket(av_packet_alloc());
    int64_t audio_pts = 0;
    // The length of the pictures in samples: 50 pictures at 25 a second give 88200. The 64-bit
    // operand keeps the product from overflowing an int.
    const int64_t audio_end = int64_t{desc.frames} * 44100 / desc.fps;
    auto audio_until = [&](int64_t until) {
        // Sound goes out in whole encoder frames, so it can run past the limit by part of a frame.
        // A limit already passed does nothing, which matters as B pictures make the limits go back
        // and forth.
        while (audio_pts < until && audio_pts < audio_end) {
            av_frame_make_writable(samples.get());
            std::memset(samples->data[0], 0, static_cast<size_t>(samples->nb_samples) * 2);
            samples->pts = audio_pts;
            audio_pts += samples->nb_samples;
            avcodec_send_frame(audio.get(), samples.get());
            while (avcodec_receive_packet(audio.get(), apacket.get()) == 0) {
                apacket->stream_index = as->index;
                av_packet_rescale_ts(apacket.get(), audio->time_base, as->time_base);
                av_interleaved_write_frame(fmt, apacket.get());
            }
        }
    };
    EncodeVideo(desc, video.get(), [&](AVPacket* p) {
        // The + 1 asks for sound up to the end of the picture. At 25 pictures a second the first
        // one needs 1764 samples, which takes two MP2 frames of 1152.
        audio_until(av_rescale_q(p->pts + 1, video->time_base, audio->time_base));
        p->stream_index = vs->index;
        av_packet_rescale_ts(p, video->time_base, vs->time_base);
        // The muxer takes over the packet's data and leaves the packet blank, so the unreference
        // in EncodeVideo then has nothing to release.
        av_interleaved_write_frame(fmt, p);
    });
    audio_until(audio_end);
    av_write_trailer(fmt);
    // The trailer may still be in the I/O buffer, so it is flushed to `out` before that buffer is
    // freed.
    avio_flush(io);
    // Frees io->buffer and not io_buffer, since libavformat may have put another buffer in its
    // place.
    av_freep(&io->buffer);
    avio_context_free(&io);
    // The owner frees fmt only on return, and must not find a pointer to the freed I/O context.
    fmt->pb = nullptr;
    return out;
}

Bytes WriteMovieBytes(const MovieDesc& desc) {
    SeekableBytes out;
    AVFormatContext* fmt = nullptr;
    if (avformat_alloc_output_context2(&fmt, nullptr, desc.container.c_str(), nullptr) < 0 || !fmt)
        Fail("no muxer " + desc.container);
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(fmt, avformat_free_context);
    const bool global = (fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    const AVCodec* vcodec = avcodec_find_encoder(desc.mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_MPEG1VIDEO);
    if (!vcodec) Fail("no video encoder");
    Codec video(avcodec_alloc_context3(vcodec));
    video->width = desc.width;
    video->height = desc.height;
    video->time_base = AVRational{1, desc.fps};
    video->framerate = AVRational{desc.fps, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->gop_size = 12;
    // Without B pictures the packets come in display order, so the sound limits below only rise.
    video->max_b_frames = 0;
    video->flags |= AV_CODEC_FLAG_QSCALE;
    video->global_quality = FF_QP2LAMBDA * 3;
    if (global) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.get(), vcodec, nullptr) < 0) Fail("the video encoder refuses its settings");
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    avcodec_parameters_from_context(vs->codecpar, video.get());
    vs->time_base = video->time_base;
    // audio, streams and written run parallel to desc.tones: index t is the same track in all
    // four.
    std::vector<Codec> audio;
    std::vector<AVStream*> streams;
    for (size_t t = 0; t < desc.tones.size(); ++t) {
        audio.push_back(OpenAudio(global, desc.pcm));
        AVStream* as = avformat_new_stream(fmt, nullptr);
        avcodec_parameters_from_context(as->codecpar, audio.back().get());
        as->time_base = audio.back()->time_base;
        streams.push_back(as);
    }
    constexpr int kIoSize = 4096;
    auto* io_buffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    // Unlike WriteProgram this passes a seek function, so a muxer can go back and fill in sizes in
    // its header.
    AVIOContext* io = avio_alloc_context(io_buffer, kIoSize, 1, &out, nullptr, WriteSeekable, SeekSeekable);
    fmt->pb = io;
    if (avformat_write_header(fmt, nullptr) < 0) Fail("the muxer refuses its streams");

    std::vector<int64_t> written(audio.size(), 0);
    // Every track ends with the pictures, whatever its tone.
    const int64_t audio_end = int64_t{desc.frames} * 44100 / desc.fps;
    Packet apacket(av_packet_alloc());
    auto audio_until = [&](int64_t until) {
        for (size_t t = 0; t < audio.size(); ++t) {
            AVCodecContext* c = audio[t].get();
            // PCM has no frame size of its own and reports 0, so a chunk of 1024 samples is used;
            // MP2 must get exactly its frame size.
            const int chunk = c->frame_size > 0 ? c->frame_size : 1024;
            while (written[t] < until && written[t] < audio_end) {
                Frame samples(av_frame_alloc());
                samples->format = c->sample_fmt;
                samples->nb_samples = chunk;
                av_channel_layout_copy(&samples->ch_layout, &c->ch_layout);
                samples->sample_rate = c->sample_rate;
                av_frame_get_buffer(samples.get(), 0);
                auto* s16 = reinterpret_cast<int16_t*>(samples->data[0]);
                for (int i = 0; i < chunk; ++i) {
                    // The phase comes from the sample's number in the whole track, not in the
                    // chunk, so the wave runs on without a jump between chunks. A tone of 441
                    // repeats every 100 samples.
                    const double phase = 2.0 * 3.14159265358979 * desc.tones[t] * static_cast<double>(written[t] + i) / 44100.0;
                    s16[i] = static_cast<int16_t>(desc.tones[t] ? 8000.0 * std::sin(phase) : 0.0);
                }
                samples->pts = written[t];
                written[t] += chunk;
                avcodec_send_frame(c, samples.get());
                while (avcodec_receive_packet(c, apacket.get()) == 0) {
                    apacket->stream_index = streams[t]->index;
                    av_packet_rescale_ts(apacket.get(), c->time_base, streams[t]->time_base);
                    av_interleaved_write_frame(fmt, apacket.get());
                }
            }
        }
    };
    // EncodeVideo takes only the drawing, size, picture count and field order from this; codec and
    // quality were settled when `video` was opened.
    VideoDesc pictures;
    pictures.width = desc.width;
    pictures.height = desc.height;
    pictures.frames = desc.frames;
    pictures.draw = desc.draw ? desc.draw : [](int n, Picture& p) {
        // Each picture is 20 steps brighter than the last, which tells pictures apart: 20, 40 and
        // so on to 240 for n = 11. After that the cast wraps, and n = 12 gives 4.
        p.Fill(static_cast<uint8_t>(20 + 20 * n), 128, 128);
    };
    EncodeVideo(pictures, video.get(), [&](AVPacket* p) {
        audio_until(av_rescale_q(p->pts + 1, video->time_base, AVRational{1, 44100}));
        p->stream_index = vs->index;
        av_packet_rescale_ts(p, video->time_base, vs->time_base);
        av_interleaved_write_frame(fmt, p);
    });
    audio_until(audio_end);
    for (size_t t = 0; t < audio.size(); ++t) {
        // Ends each sound encoder as EncodeVideo ends the video one, to get the packets it still
        // holds. It must come before the trailer, after which no packet can be written.
        avcodec_send_frame(audio[t].get(), nullptr);
        while (avcodec_receive_packet(audio[t].get(), apacket.get()) == 0) {
            apacket->stream_index = streams[t]->index;
            av_packet_rescale_ts(apacket.get(), audio[t]->time_base, streams[t]->time_base);
            av_interleaved_write_frame(fmt, apacket.get());
        }
    }
    av_write_trailer(fmt);
    avio_flush(io);
    av_freep(&io->buffer);
    avio_context_free(&io);
    fmt->pb = nullptr;
    return out.bytes;
}

}  // namespace

Bytes WriteMovie(const MovieDesc& desc) { return WriteMovieBytes(desc); }

void Picture::Fill(uint8_t luma, uint8_t cb, uint8_t cr) {
    // Filled row by row, because a row in memory may be longer than the picture is wide; the bytes
    // between width and stride stay as they are.
    for (int r = 0; r < height; ++r) std::memset(y + r * y_stride, luma, static_cast<size_t>(width));
    // The two colour planes have half the width and half the height of the luma plane and share
    // one stride.
    for (int r = 0; r < height / 2; ++r) {
        std::memset(u + r * c_stride, cb, static_cast<size_t>(width / 2));
        std::memset(v + r * c_stride, cr, static_cast<size_t>(width / 2));
    }
}

Bytes WriteVideo(const VideoDesc& desc) {
    // Checked before any encoder is opened, as OpenVideo would quietly treat a wrong number as
    // MPEG-1 and ignore the interlaced setting there.
    if (desc.mpeg != 1 && desc.mpeg != 2) Fail("MPEG-1 or MPEG-2 only");
    if (desc.interlaced && desc.mpeg != 2) Fail("interlaced pictures need MPEG-2");
    Bytes out = desc.program ? WriteProgram(desc) : WriteElementary(desc);
    // The bare stream gets its ending here, after the last packet; in a program stream the muxer's
    // trailer closes the file.
    if (!desc.program) {
        const uint8_t end[4] = {0, 0, 1, 0xB7};
        out.insert(out.end(), end, end + 4);
    }
    return out;
}

}  // namespace videotools
