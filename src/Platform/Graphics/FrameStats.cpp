#include "Platform/Graphics/FrameStats.h"

#include <cinttypes>
#include <cstdio>

namespace gfx {

std::string FrameStatsHeader() {
    return "frame\tdraws\tprimitives\tfullscreen\tstate_calls\tstate_changes\tprograms\ttex_uploads\ttex_bytes"
           "\tbuf_uploads\tbuf_bytes\tstatic_buf_bytes\ttarget_switches\tcopies\tclears\tpixels_cleared"
           "\tqueries\tquery_reads_same_frame\tquery_reads_later\tquery_reads_unready\tread_backs\tgpu_ms"
           "\tpasses(target:draws:clears:copies:gpu_ms)";
}

std::string FrameStatsLine(const FrameStats& f) {
    char buf[512];
    double gpu = 0.0;
    bool timed = false;
    for (const PassStats& p : f.passes) {
        if (p.gpu_ms >= 0.0) {
            gpu += p.gpu_ms;
            timed = true;
        }
    }
    std::snprintf(buf, sizeof buf,
                  "%" PRIu64 "\t%u\t%" PRIu64 "\t%u\t%u\t%u\t%u\t%u\t%" PRIu64 "\t%u\t%" PRIu64 "\t%" PRIu64
                  "\t%u\t%u\t%u\t%" PRIu64 "\t%u\t%u\t%u\t%u\t%u\t",
                  f.frame, f.draws, f.primitives, f.fullscreen_draws, f.state_calls, f.state_changes,
                  f.program_switches, f.texture_uploads, f.texture_bytes, f.buffer_uploads, f.buffer_bytes,
                  f.static_buffer_bytes, f.target_switches, f.copies, f.clears, f.pixels_cleared, f.queries_issued,
                  f.query_reads_same_frame, f.query_reads_later, f.query_reads_unready, f.read_backs);
    std::string line = buf;
    if (timed) {
        std::snprintf(buf, sizeof buf, "%.3f", gpu);
        line += buf;
    } else {
        line += "-";
    }
    line += '\t';
    for (size_t i = 0; i < f.passes.size(); ++i) {
        const PassStats& p = f.passes[i];
        if (i) line += ' ';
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
