/*
 * Runs the bigfile command-line program as a child process and checks its exit status and the
 * exact text it prints. Inputs and archives live in the fixture's temporary folder, so arguments
 * can use bare file names. The first test builds an archive with the program, reads it back with
 * the engine's reader in this process, then compares the program's own listing with the raw bytes.
 * The later tests feed it damaged archives, hand-made streams and bad arguments. Where a test
 * needs a stream of unusual shape, the writer library builds it instead of the program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "ArchiveFixture.h"

namespace archivetest {
namespace {

using testsupport::ProcessResult;

class BigfileTool : public ArchiveTest {
protected:
    ProcessResult Run(const std::vector<std::string>& args) {
        return testsupport::RunProcess(testsupport::BinDir() + "/bigfile", args, dir_.path());
    }
    Bytes ReadBytes(const std::string& rel) {
        std::string s = dir_.Read(rel);
        return Bytes(s.begin(), s.end());
    }
};

struct ListLine {
    // The position is the byte offset of the entry's length word in the archive.
    uint32_t key, position, length;
    bool redirect;
};

// Parses the output of list strictly: three eight-digit fields with two spaces make 26 characters,
// and a redirect's trailing " R" makes 28. A malformed line fails the test but is still stored, so
// the caller sees as many entries as lines.
std::vector<ListLine> ParseList(const std::string& out) {
    std::vector<ListLine> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        ListLine l{};
        char r[4] = {};
        int n = std::sscanf(line.c_str(), "%8X %8X %8X %3s", &l.key, &l.position, &l.length, r);
        EXPECT_TRUE(n == 3 || (n == 4 && std::string(r) == "R")) << line;
        EXPECT_EQ(line.size(), n == 3 ? 26u : 28u) << line;
        l.redirect = n == 4;
        lines.push_back(l);
    }
    return lines;
}

TEST_F(BigfileTool, WritesAnArchiveThatTheGameReads) {
    // One input that packs well, one of three bytes and one that LZO cannot pack.
    const Bytes a = Pattern(300000, 1), b = Text("bee"), c = Noise(5000, 2);
    dir_.Write("a", a);
    dir_.Write("b", b);
    dir_.Write("c", c);
    // D is a redirect listing C and then B. The 0x prefix on C checks that both spellings of a key
    // are taken.
    ProcessResult r = Run({"create", "out.bf", "--universe", "3D000001", "--descriptor-size", "2",
                           "--stream", "FE000010=A,B", "--stream-packed-twice", "A=a", "B=b",
                           "0xC=c", "D=@C,B"});
    ASSERT_EQ(r.status, 0) << r.output;

    // The game's reader opens it.
    BIG_Open((dir_ / "out.bf").c_str());
    EXPECT_EQ(BIG_gst.st_ToSave.ul_UniverseKey, 0x3D000001u);
    // The six keys listed further down, at two per descriptor, fill three descriptors.
    EXPECT_EQ(BIG_gst.st_ToSave.ul_NumFat, 3u);
    EXPECT_EQ(ReadGlobal(0xA), a);
    // The fixture sets redirect index 4, past D's two targets, and the read gives C, the first
    // one. Index 1 gives B, as the cat call below shows.
    EXPECT_EQ(ReadGlobal(0xD), c);
    EXPECT_EQ(TAB_KeyArraySearch(0xFE000010u, &LOA_gst_StreamSizeTable),
              BIG_ul_GetLengthFile(Pos(0xFE000010u)) + 4);
    BIG_Close();

    // list: one line per key, ascending, each matching the archive's bytes.
    r = Run({"list", "out.bf"});
    ASSERT_EQ(r.status, 0) << r.output;
    const Bytes bytes = ReadBytes("out.bf");
    std::vector<ListLine> lines = ParseList(r.output);
    std::vector<uint32_t> keys;
    for (const ListLine& l : lines) {
        keys.push_back(l.key);
        // The top bit of the length word marks a redirect and the low 31 bits hold the length: a
        // word of 80000008 would be listed as length 00000008 with an R.
        uint32_t word = Load32(bytes, l.position);
        EXPECT_EQ(l.length, word & 0x7FFFFFFFu) << std::hex << l.key;
        EXPECT_EQ(l.redirect, (word & 0x80000000u) != 0) << std::hex << l.key;
    }
    // Comparing whole vectors also proves the ascending order and that no key appears twice.
    EXPECT_EQ(keys, (std::vector<uint32_t>{0xA, 0xB, 0xC, 0xD, 0x0D00C9B6u, 0xFE000010u}));
    EXPECT_EQ(lines[0].length, a.size());
    EXPECT_TRUE(lines[3].redirect);

    // cat follows redirects with the game's index, or the one given.
    r = Run({"cat", "out.bf", "A"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Bytes(r.output.begin(), r.output.end()), a);
    r = Run({"cat", "out.bf", "D"});
    EXPECT_EQ(Bytes(r.output.begin(), r.output.end()), c);
    r = Run({"cat", "out.bf", "D", "--redirect-index", "1"});
    EXPECT_EQ(r.output, "bee");

    // stream: the files in order, and extracted.
    r = Run({"stream", "out.bf", "FE000010", "--extract", dir_.path()});
    ASSERT_EQ(r.status, 0) << r.output;
    char want[64];
    // The sizes are those of the unpacked files: 300000 bytes print as 000493E0.
    std::snprintf(want, sizeof want, "0000000A %08zX\n0000000B 00000003\n", a.size());
    EXPECT_EQ(r.output, want);
    // Extraction names each file by its key in eight hex digits.
    EXPECT_EQ(ReadBytes("0000000A"), a);
    EXPECT_EQ(ReadBytes("0000000B"), b);
}

TEST_F(BigfileTool, DamagedArchivesGiveTheGameMessageAndStatusOne) {
    dir_.Write("big", Pattern(400000, 3));
    ASSERT_EQ(Run({"create", "good.bf", "--stream", "FD000001=1", "1=big"}).status, 0);
    const Bytes good = ReadBytes("good.bf");
    Bytes bad_magic = good;
    // One changed byte near the start of the archive is enough for the reader to reject it.
    bad_magic[2] = 'X';
    dir_.Write("bad_magic.bf", bad_magic);
    // The stream is the last file: cutting the archive cuts its last block,
    // while the size table still counts the whole stream.
    Bytes cut = good;
    cut.resize(cut.size() - 100);
    dir_.Write("cut.bf", cut);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"list", "bad_magic.bf"}, "Big file corrupt\n"},
        {{"list", "absent.bf"}, "Unable to open file (absent.bf)\n"},
        {{"list", "cut.bf"}, "Error while reading file\n"},
        {{"stream", "cut.bf", "FD000001"}, "Error while reading file\n"},
        {{"cat", "cut.bf", "FD000001"}, "Error while reading file\n"},
    };
    for (const Case& c : cases) {
        ProcessResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        // list prints the keys it read before the damaged one.
        EXPECT_TRUE(r.output.ends_with(c.message)) << r.output;
    }
}

TEST_F(BigfileTool, AStreamCutInsideABlockRunsOutOfData) {
    archive::StreamWriter s;
    s.AddFile(1, Pattern(100000, 4));
    s.AddFile(2, Pattern(200000, 5));
    Bytes stream = s.Finish();
    // The stream is shortened before it is put into the archive, so the archive's own lengths
    // agree with its contents. The reader therefore runs out of stream data instead of failing a
    // file read. File 1 (100000 bytes, 000186A0) is still printed, file 2 is not.
    stream.resize(stream.size() - 50);
    archive::ArchiveWriter w;
    w.AddStream(0xFD000002u, stream);
    w.Write(dir_ / "short.bf");
    ProcessResult r = Run({"stream", "short.bf", "FD000002"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              "00000001 000186A0\n\nReached End Of Stream. Looks like a key[00000000] was not "
              "found in the stream.\n\n");
}

TEST_F(BigfileTool, AStreamGoesOnBehindAFillerWord) {
    const Bytes first = Text("first"), second = Pattern(100000, 6), third = Pattern(60000, 7);
    archive::StreamWriter s;
    s.AddFile(1, first);
    // The filler sits between two files and must give no output line of its own, while both files
    // behind it still come out whole.
    s.AddFiller();
    s.AddFile(2, second);
    s.AddFile(3, third);
    archive::ArchiveWriter w;
    w.AddStream(0xFD000003u, s.Finish());
    w.Write(dir_ / "filler.bf");
    ProcessResult r = Run({"stream", "filler.bf", "FD000003", "--extract", dir_.path()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "00000001 00000005\n00000002 000186A0\n00000003 0000EA60\n");
    EXPECT_EQ(ReadBytes("00000002"), second);
    EXPECT_EQ(ReadBytes("00000003"), third);
}

TEST_F(BigfileTool, RefusesBadArguments) {
    // In turn: a key that is not hexadecimal, an input file that does not exist, a key 1 that a
    // stream and a redirect name but no argument supplies, and cat without a key.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"create", "x.bf", "G=zz"},
                                               {"create", "x.bf", "1=missing-file"},
                                               {"create", "x.bf", "--stream", "5=1", "2=@1"},
                                               {"cat", "x.bf"}}) {
        EXPECT_NE(Run(args).status, 0) << args[0] << " " << args.back();
    }
}

TEST_F(BigfileTool, RefusesInputsThatAreNoFilesAndTheEmptyEntryKey) {
    dir_.Write("folder/inside", "x");
    dir_.Write("file", "x");
    // Opening a fifo that has no writer blocks, and /dev/zero never ends, so the program has to
    // refuse both without trying to read them to their end.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"create", "x.bf", "1=folder"}, "bigfile: cannot read folder"},
        {{"create", "x.bf", "1=fifo"}, "bigfile: cannot read fifo"},
        {{"create", "x.bf", "1=/dev/zero"}, "bigfile: cannot read /dev/zero"},
        {{"create", "x.bf", "FFFFFFFF=file"}, "bigfile: key FFFFFFFF cannot name a file"},
        {{"list", "fifo"}, "Unable to open file"},
    };
    // The file given for key FFFFFFFF is an ordinary one, so only the key can cause that refusal.
    for (const Case& c : cases) {
        ProcessResult r = testsupport::RunProcess(testsupport::BinDir() + "/bigfile", c.args, dir_.path(), {}, 20);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A refused create must not leave a partial archive behind. The cases share the name x.bf,
        // so a leftover would also fail the cases after it.
        EXPECT_FALSE(dir_.Exists("x.bf"));
    }
}

}  // namespace
}  // namespace archivetest
