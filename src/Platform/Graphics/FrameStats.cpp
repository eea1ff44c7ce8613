/*
 * Formats one frame's counters as a tab-separated line and stores captured frames as binary files.
 * FrameStatsHeader and FrameStatsLine work as a pair and must list the same columns in the same
 * order. WriteFrameCapture builds the whole file in memory through Put, field by field, and
 * ReadFrameCapture takes the same fields back through Reader, so their shared order is the file
 * format and a change to one needs the same change in the other.
 */
#include "Platform/Graphics/FrameStats.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace gfx {

std::string FrameStatsHeader() {
    return "frame\tdraws\tprimitives\tfullscreen\tstate_calls\tstate_changes\tprograms\ttex_uploads\ttex_bytes"
           "\tbuf_uploads\tbuf_bytes\tstatic_buf_bytes\ttarget_switches\tcopies\tclears\tpixels_cleared"
           "\tqueries\tquery_reads_same_frame\tquery_reads_later\tquery_reads_unready\tread_backs\tcreated\twall_ms\tuptime_ms\tgpu_ms"
           "\tpasses(target:draws:clears:copies:gpu_ms)";
}

std::string FrameStatsLine(const FrameStats& f) {
    char buf[512];
    double gpu = 0.0;
    bool timed = false;
    for (const PassStats& p : f.passes) {
        // A negative gpu_ms marks a pass without a timing; it is left out of the sum.
        if (p.gpu_ms >= 0.0) {
            gpu += p.gpu_ms;
            timed = true;
        }
    }
    std::snprintf(buf, sizeof buf,
                  "%" PRIu64 "\t%u\t%" PRIu64 "\t%u\t%u\t%u\t%u\t%u\t%" PRIu64 "\t%u\t%" PRIu64 "\t%" PRIu64
                  "\t%u\t%u\t%u\t%" PRIu64 "\t%u\t%u\t%u\t%u\t%u\t%u\t%.3f\t%.1f\t",
                  f.frame, f.draws, f.primitives, f.fullscreen_draws, f.state_calls, f.state_changes,
                  f.program_switches, f.texture_uploads, f.texture_bytes, f.buffer_uploads, f.buffer_bytes,
                  f.static_buffer_bytes, f.target_switches, f.copies, f.clears, f.pixels_cleared, f.queries_issued,
                  f.query_reads_same_frame, f.query_reads_later, f.query_reads_unready, f.read_backs, f.resources_created, f.wall_ms, f.uptime_ms);
    std::string line = buf;
    if (timed) {
        std::snprintf(buf, sizeof buf, "%.3f", gpu);
        line += buf;
    } else {
        // A dash keeps a frame with no timings apart from one measured at 0.000.
        line += "-";
    }
    line += '\t';
    for (size_t i = 0; i < f.passes.size(); ++i) {
        const PassStats& p = f.passes[i];
        if (i) line += ' ';
        // A pass on target `main` with 3 draws, 1 clear, no copies and 0.25 ms reads
        // main:3:1:0:0.250.
        if (p.gpu_ms >= 0.0) {
            std::snprintf(buf, sizeof buf, "%s:%u:%u:%u:%.3f", p.target.c_str(), p.draws, p.clears, p.copies,
                          p.gpu_ms);
        } else {
            std::snprintf(buf, sizeof buf, "%s:%u:%u:%u:-", p.target.c_str(), p.draws, p.clears, p.copies);
        }
        line += buf;
    }
    return line;
}

}  // namespace gfx

// ---------------------------------------------------------------- captures

namespace gfx {

namespace {

constexpr char kCaptureMagic[8] = {'Q', 'A', 'R', 'F', 'C', 'A', 'P', '1'};
// A capture is of one 800 x 600 class frame: these bound what a reader
// allocates before it has seen the bytes.
constexpr uint32_t kMaxCaptureSide = 8192;
constexpr uint32_t kMaxCaptureItems = 1u << 20;

void Put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <typename T>
void Put(std::string& out, T v) {
    // Writes the bytes of the value as they lie in memory, so the file has the machine's byte
    // order and no padding between fields.
    Put(out, &v, sizeof v);
}

struct Reader {
    const std::string& data;
    size_t at = 0;
    bool Get(void* p, size_t n) {
        // `at` never passes the end, so the subtraction cannot wrap; a failed read copies nothing
        // and does not advance.
        if (n > data.size() - at) return false;
        std::memcpy(p, data.data() + at, n);
        at += n;
        return true;
    }
    template <typename T>
    bool Get(T& v) {
        return Get(&v, sizeof v);
    }
};

}  // namespace

bool WriteFrameCapture(const std::string& path, const FrameCapture& c) {
    std::string out;
    Put(out, kCaptureMagic, sizeof kCaptureMagic);
    Put(out, c.frame);
    Put(out, c.width);
    Put(out, c.height);
    Put(out, static_cast<uint32_t>(c.textures.size()));
    for (const CapturedTexture& t : c.textures) {
        Put(out, t.width);
        Put(out, t.height);
        // The length is not stored: the reader derives it as width * height * 4, so rgba must hold
        // exactly that.
        Put(out, t.rgba.data(), t.rgba.size());
    }
    Put(out, static_cast<uint32_t>(c.draws.size()));
    for (const CapturedDraw& d : c.draws) {
        Put(out, d.texture);
        // Bit 0 is blend, bit 1 depth test, bit 2 depth write: blend and depth write without the
        // test give 5.
        uint8_t flags = (d.blend ? 1 : 0) | (d.depth_test ? 2 : 0) | (d.depth_write ? 4 : 0);
        Put(out, flags);
        Put(out, d.blend_src);
        Put(out, d.blend_dst);
        Put(out, d.blend_op);
        Put(out, d.depth_func);
        // A corner is 12 floats and a partial one is dropped: 30 floats are stored as 2 corners,
        // 24 floats.
        Put(out, static_cast<uint32_t>(d.corners.size() / 12));
        Put(out, d.corners.data(), d.corners.size() / 12 * 12 * sizeof(float));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because it flushes the buffered bytes.
    return std::fclose(f) == 0 && ok;
}

// `out` is replaced only after the whole file has been accepted; failure leaves it as it was.
bool ReadFrameCapture(const std::string& path, FrameCapture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string data;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
    std::fclose(f);
    Reader r{data};
    char magic[sizeof kCaptureMagic];
    FrameCapture c;
    uint32_t count = 0;
    if (!r.Get(magic, sizeof magic) || std::memcmp(magic, kCaptureMagic, sizeof magic) != 0) return false;
    if (!r.Get(c.frame) || !r.Get(c.width) || !r.Get(c.height) || !r.Get(count) || count > kMaxCaptureItems)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CapturedTexture t;
        if (!r.Get(t.width) || !r.Get(t.height) || t.width > kMaxCaptureSide || t.height > kMaxCaptureSide)
            return false;
        size_t bytes = static_cast<size_t>(t.width) * t.height * 4;
        // Checked before the resize, so a claimed size larger than the rest of the file allocates
        // nothing, and the Get below cannot fail.
        if (bytes > data.size() - r.at) return false;
        t.rgba.resize(bytes);
        r.Get(t.rgba.data(), bytes);
        c.textures.push_back(std::move(t));
    }
    if (!r.Get(count) || count > kMaxCaptureItems) return false;
    for (uint32_t i = 0; i < count; ++i) {
        CapturedDraw d;
        uint8_t flags = 0;
        uint32_t corners = 0;
        if (!r.Get(d.texture) || !r.Get(flags) || !r.Get(d.blend_src) || !r.Get(d.blend_dst) || !r.Get(d.blend_op) ||
            !r.Get(d.depth_func) || !r.Get(corners))
            return false;
        // -1 is accepted besides the indexes of the textures read above.
        if (d.texture < -1 || d.texture >= static_cast<int32_t>(c.textures.size())) return false;
        size_t bytes = static_cast<size_t>(corners) * 12 * sizeof(float);
        if (corners > kMaxCaptureItems || bytes > data.size() - r.at) return false;
        d.corners.resize(static_cast<size_t>(corners) * 12);
        r.Get(d.corners.data(), bytes);
        d.blend = flags & 1;
        d.depth_test = flags & 2;
        d.depth_write = flags & 4;
        c.draws.push_back(std::move(d));
    }
    // Bytes left over mean the file does not match the format, so it is rejected.
    if (r.at != data.size()) return false;
    out = std::move(c);
    return true;
}

}  // namespace gfx
