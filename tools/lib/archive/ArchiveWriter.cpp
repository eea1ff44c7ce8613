/*
 * Builds compressed stream data and whole archives in memory. StreamWriter gathers bytes in a
 * pending block, passes each full or ended block through EncodeBlock and appends the result to its
 * encoded output, which Finish returns. That data goes to ArchiveWriter::AddStream, which stores
 * it as an ordinary file and notes its size. Build then fixes the position of every descriptor,
 * table and file before it writes any of them, since the descriptors and tables at the front point
 * to what lies behind.
 */
#include "archive/ArchiveWriter.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace archive {

namespace {

void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes already in the buffer, so at + 4 must not exceed its size; Put32 is the
// one that grows it.
void Set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Compress(std::span<const uint8_t> in, Compression compression) {
    static const bool initialised = lzo_init() == LZO_E_OK;
    if (!initialised) throw std::runtime_error("LZO cannot be initialised");
    // LZO can expand data that does not compress, so the buffer has room for its worst case: a
    // full block of 131072 bytes gets 139331.
    Bytes out(in.size() + in.size() / 16 + 64 + 3);
    lzo_uint length = out.size();
    // The compressors' work memory needs no clearing: one buffer per thread,
    // kept, instead of a fresh zeroed one per block (the fuzz targets that
    // build a stream for every input spent much of their time clearing it).
    static thread_local Bytes work;
    int result;
    if (compression == Compression::Best) {
        // The buffer only grows, so a thread can switch between the two compressors and still have
        // enough work memory for either.
        if (work.size() < LZO1X_999_MEM_COMPRESS) work.resize(LZO1X_999_MEM_COMPRESS);
        result = lzo1x_999_compress(in.data(), in.size(), out.data(), &length, work.data());
    } else {
        if (work.size() < LZO1X_1_MEM_COMPRESS) work.resize(LZO1X_1_MEM_COMPRESS);
        result = lzo1x_1_compress(in.data(), in.size(), out.data(), &length, work.data());
    }
    if (result != LZO_E_OK) throw std::runtime_error("LZO compression failed");
    out.resize(length);
    return out;
}

}  // namespace

// A packed form is kept only if it is smaller than the data; otherwise the packed word equals the
// unpacked size and the bytes are stored as they are. For 1000 bytes that pack to 400 and then to
// 380, with a padding of 4, the words are 1000 and 0x80000000 | 384.
Bytes EncodeBlock(std::span<const uint8_t> data, const StreamOptions& options) {
    if (data.empty() || data.size() > kBlockSize) {
        throw std::invalid_argument("a block holds 1 to 131072 bytes");
    }
    const auto unpacked = static_cast<uint32_t>(data.size());
    Bytes packed;
    uint32_t packed_word = unpacked;
    if (options.compression != Compression::Store) {
        Bytes once = Compress(data, options.compression);
        if (once.size() < unpacked) {
            packed = std::move(once);
            packed_word = static_cast<uint32_t>(packed.size());
            if (options.packed_twice) {
                Bytes twice = Compress(packed, options.compression);
                if (twice.size() < packed.size()) {
                    packed = std::move(twice);
                    // Block sizes stay far below the top bit, which leaves it free to mark the
                    // second pass.
                    packed_word = static_cast<uint32_t>(packed.size()) | kDoublePacked;
                }
            }
            packed.insert(packed.end(), options.packed_padding, 0);
            packed_word += options.packed_padding;
        }
    }
    Bytes out;
    Put32(out, unpacked);
    Put32(out, packed_word);
    if (packed.empty()) {
        out.insert(out.end(), data.begin(), data.end());
    } else {
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

// Header and data go through AddBytes, so a file may start in one block and end in a later one.
void StreamWriter::AddFile(uint32_t key, std::span<const uint8_t> data) {
    Bytes header;
    Put32(header, static_cast<uint32_t>(data.size()));
    Put32(header, 0);
    Put32(header, key);
    AddBytes(header);
    AddBytes(data);
}

void StreamWriter::AddBytes(std::span<const uint8_t> bytes) {
    decoded_.insert(decoded_.end(), bytes.begin(), bytes.end());
    while (!bytes.empty()) {
        // Fills the pending block first: with 131000 bytes waiting, a call with 200 adds 72, ends
        // the block and leaves 128. A full block is ended at once, so there is always room for at
        // least one byte and the loop advances.
        size_t n = std::min<size_t>(kBlockSize - pending_.size(), bytes.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (pending_.size() == kBlockSize) EndBlock();
    }
}

void StreamWriter::EndBlock() {
    // Ending an empty block does nothing; EncodeBlock would throw on it, and Finish can therefore
    // follow a block that has just filled up.
    if (pending_.empty()) return;
    if (options_.raw_blocks) {
        encoded_.insert(encoded_.end(), pending_.begin(), pending_.end());
    } else {
        Bytes block = EncodeBlock(pending_, options_);
        encoded_.insert(encoded_.end(), block.begin(), block.end());
    }
    pending_.clear();
}

void StreamWriter::AddFiller() {
    // Pending bytes must go out first, or the filler would land ahead of data added before it.
    EndBlock();
    Put32(encoded_, 0);
}

Bytes StreamWriter::Finish() {
    EndBlock();
    // The trailing filler goes into a copy, so more files can be added after Finish and a later
    // call does not carry the earlier filler in its middle.
    Bytes out = encoded_;
    if (options_.trailing_filler && !options_.raw_blocks) Put32(out, 0);
    return out;
}

void ArchiveWriter::AddFile(uint32_t key, Bytes data) {
    // The size has to be read before the vector is moved into the entry.
    auto length = static_cast<uint32_t>(data.size());
    entries_.push_back({key, length, std::move(data)});
}

void ArchiveWriter::AddRedirect(uint32_t key, const std::vector<uint32_t>& keys) {
    Bytes table;
    for (uint32_t k : keys) {
        Put32(table, k);
        Put32(table, 0);
    }
    auto length = static_cast<uint32_t>(table.size());
    // The top bit of the length word marks a redirect; three keys give a 24-byte table and the
    // word 0x80000018.
    entries_.push_back({key, length | kRedirectFlag, std::move(table)});
}

void ArchiveWriter::AddRawFile(uint32_t key, uint32_t length_word, Bytes data) {
    entries_.push_back({key, length_word, std::move(data)});
}

void ArchiveWriter::AddEmptyEntry() {
    entries_.push_back({kEmptyKey, 0, {}});
}

void ArchiveWriter::AddStream(uint32_t stream_key, Bytes data, bool enter_size) {
    auto length = static_cast<uint32_t>(data.size());
    // The noted size includes the length word that Build puts before the data, so 1000 bytes are
    // entered as 1004.
    if (enter_size) stream_sizes_.emplace_back(stream_key, length + 4);
    AddFile(stream_key, std::move(data));
}

bool ArchiveWriter::Has(uint32_t key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [key](const Entry& e) { return e.key == key; });
}

// Works on a copy of the entries, so the size table is not added to the writer itself and Build
// can be called again after more files.
Bytes ArchiveWriter::Build() const {
    std::vector<Entry> entries = entries_;
    if (!stream_sizes_.empty()) {
        // A second entry under this key would be ambiguous, so the clash is refused. Without noted
        // streams no table is made and the key is free for a file.
        if (Has(kStreamSizeTableKey)) {
            throw std::invalid_argument("the stream size table's key is taken by a file");
        }
        Bytes table;
        for (auto [key, size] : stream_sizes_) {
            Put32(table, key);
            Put32(table, size);
        }
        // Ahead of the files, so that streams added last stay at the end.
        auto length = static_cast<uint32_t>(table.size());
        entries.insert(entries.begin(), Entry{kStreamSizeTableKey, length, std::move(table)});
    }

    const uint32_t per = std::max<uint32_t>(options_.descriptor_size, 1);
    const auto count = static_cast<uint32_t>(entries.size());
    // Rounded up: 2500 entries at 1000 per descriptor need three, the last one holding 500. The
    // minimum of 1 above keeps the division valid.
    const uint32_t descriptors = (count + per - 1) / per;
    uint32_t keys = 0;
    // Empty entries take a table slot but are left out of the header's key count.
    for (const Entry& e : entries) keys += e.key != kEmptyKey;

    // Descriptors first (with a 24-byte gap after each jump), then the file
    // tables, then the files.
    std::vector<uint32_t> des_pos(descriptors);
    // Positions are 32-bit offsets from the start of the archive, the first descriptor following
    // the 44-byte header. This pass must reserve exactly what the later loops write.
    uint32_t at = 44;
    for (uint32_t i = 0; i < descriptors; ++i) {
        des_pos[i] = at;
        at += 24;
        if (i < options_.jumps.size() && options_.jumps[i]) at += 24;
    }
    std::vector<uint32_t> table_pos(descriptors);
    for (uint32_t i = 0; i < descriptors; ++i) {
        table_pos[i] = at;
        at += 8 * std::min(per, count - i * per);
    }
    std::vector<uint32_t> file_pos(count);
    for (uint32_t i = 0; i < count; ++i) {
        file_pos[i] = at;
        at += 4 + static_cast<uint32_t>(entries[i].data.size());
    }

    // Starting from zeros leaves unset header words and the four bytes reserved for an empty entry
    // at 0.
    Bytes out(at, 0);
    std::memcpy(out.data(), "BIG", 4);
    Set32(out, 8, keys);
    Set32(out, 36, descriptors);
    Set32(out, 40, options_.universe_key);
    for (uint32_t i = 0; i < descriptors; ++i) {
        const uint32_t n = std::min(per, count - i * per);
        const size_t d = des_pos[i];
        Set32(out, d, n);
        Set32(out, d + 4, per);
        Set32(out, d + 8, table_pos[i]);
        // The last descriptor has no successor, so a jump asked of it reserves a gap but leaves
        // its link word at 0xFFFFFFFF.
        bool jump = i + 1 < descriptors && i < options_.jumps.size() && options_.jumps[i];
        Set32(out, d + 12, jump ? des_pos[i + 1] + 24 : 0xFFFFFFFFu);
        // The gap is not a descriptor: a reader that misses the jump fails.
        if (jump) std::fill(out.begin() + d + 24, out.begin() + d + 48, uint8_t{0xEE});
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t e = i * per + j;
            // An empty entry gets position 0 in place of the space reserved for it.
            Set32(out, table_pos[i] + 8 * j, entries[e].key == kEmptyKey ? 0 : file_pos[e]);
            Set32(out, table_pos[i] + 8 * j + 4, entries[e].key);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].key == kEmptyKey) continue;
        Set32(out, file_pos[i], entries[i].length_word);
        std::copy(entries[i].data.begin(), entries[i].data.end(), out.begin() + file_pos[i] + 4);
    }
    return out;
}

void ArchiveWriter::Write(const std::string& path) const {
    // Built before the file is opened, so an exception from Build leaves an existing file at this
    // path untouched.
    Bytes bytes = Build();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace archive
