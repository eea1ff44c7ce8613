// Writes the seed corpus of the fuzz targets: for each target a folder of
// small, valid files made by the data writers.
//   fuzzseeds <folder>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <fstream>
#include <string>

#include "ActionWriter.h"
#include "CollisionWriter.h"
#include "DataPackWriter.h"
#include "GroupWriter.h"
#include "HardwareIniWriter.h"
#include "ImageFileWriter.h"
#include "LightWriter.h"
#include "MenuFontWriter.h"
#include "MeshWriter.h"
#include "ModifierWriter.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "PackFileWriter.h"
#include "ProfileWriter.h"
#include "WorldWriter.h"
#include "TextureWriter.h"
#include "VideoWriter.h"
#include "ScriptWriter.h"
#include "TrackListWriter.h"
#include "SoundProjectWriter.h"
#include "SoundBankWriter.h"
#include "SoundMapsWriter.h"
#include "SoundCodecWriter.h"

namespace fs = std::filesystem;
using qartools::Bytes;

namespace {

// The corpus root. main sets it from its argument before the first seed is written; Seed and the
// hardware ini path both build on it.
fs::path g_root;

// Writes one corpus file at root/target/name and makes the folders on the way. The path comes from
// target and name alone, so two seeds of one target need different names.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::path folder = g_root / target;
    fs::create_directories(folder);
    qartools::WriteFileBytes((folder / name).string(), bytes);
}

// Inputs a target once failed on are kept as seeds, written here in base64.
Bytes FromBase64(const std::string& text) {
    // The position of a character in this string is its six-bit value, so the order of the
    // characters is the base64 alphabet itself and must not change.
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = digits.find(c);
        if (v == std::string::npos) continue;  // padding
        // Old bits are never cleared: they move up and out of the unsigned word, and the cast
        // below keeps the low eight. With "TWFu", T = 19 and W = 22 give 1238 and twelve bits
        // held; 1238 >> 4 = 77 is the first byte, and four bits stay for the next round. Bits left
        // over at the end of the text are dropped.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        // At most six bits are held before a digit adds six more, so one digit completes at most
        // one byte and a plain test is enough here.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return out;
}

// Puts the byte by which a fuzz target chooses how to read the rest in front of the data. Calls
// can be nested, and the outer tag comes first: Tagged(1, Tagged(0, x)) gives 1, 0, x.
Bytes Tagged(uint8_t tag, const Bytes& rest) {
    Bytes out(rest.size() + 1);
    out[0] = tag;
    std::copy(rest.begin(), rest.end(), out.begin() + 1);
    return out;
}

// The kinds of resource the sample's harbour bank holds (a looping stereo
// sample with an attack, a positioned loop, a one-shot, a streamed sample, a
// random container of three cries and a theme of two software parts), with
// samples of a few dozen frames: the sample's own bank is 380 kB of tones,
// which made every mutation and every run of the bank target slow.
qartools::SoundBank ShortHarbourBank() {
    using namespace qartools;
    constexpr uint32_t rate = 22050;
    SoundBank b;
    std::vector<uint8_t> hard, soft;
    // Returns the size the block had before the append, which is where the new sample starts
    // within that block. The order of the calls therefore fixes the offsets: the first sample of a
    // block gets 0, the next one the length of the first.
    auto add = [](std::vector<uint8_t>& block, const std::vector<uint8_t>& bytes) {
        const auto at = static_cast<uint32_t>(block.size());
        block.insert(block.end(), bytes.begin(), bytes.end());
        return at;
    };
    const std::vector<uint8_t> swell = ToneBytes(48, 2, 110, rate, 6000);
    StoredSampleSpec a;
    a.id = 0;
    a.channels = 2;
    a.offset = add(hard, swell);
    a.attack_bytes = 64;
    // The attack and the loop together cover the swell exactly. The subtraction is unsigned, so a
    // swell shorter than the 64 attack bytes would wrap to a huge loop length; keep the tone
    // longer than the attack.
    a.loop_bytes = static_cast<uint32_t>(swell.size()) - a.attack_bytes;
    a.loop = true;
    b.resources.push_back(StoredSample(a));
    const std::vector<uint8_t> creak = ToneBytes(32, 1, 330, rate, 12000);
    StoredSampleSpec c;
    c.id = 1;
    c.offset = add(hard, creak);
    c.loop_bytes = static_cast<uint32_t>(creak.size());
    c.loop = true;
    c.is3d = true;
    b.resources.push_back(StoredSample(c));
    // The streamed sample adds nothing to the hard or soft block. It names a file instead, and its
    // lengths and byte rate are given by hand because there are no bytes here to measure.
    StoredSampleSpec m;
    m.id = 2;
    m.streamed = true;
    m.software = true;
    m.encoding = 2;
    m.file = "harbour.str";
    m.attack_bytes = 64;
    m.attack_frames = 112;
    m.bytes_per_second = 32768;
    b.resources.push_back(StoredSample(m));
    std::vector<uint32_t> cries;
    for (uint32_t k = 0; k < 3; ++k) {
        StoredSampleSpec g;
        g.id = 4 + k;
        g.offset = add(hard, ToneBytes(24, 1, 1200 + 300 * k, rate, 9000));
        // Written by hand, so it has to follow the tone's length: 24 mono frames at two bytes a
        // frame are 48 bytes.
        g.attack_bytes = 48;
        // Three words for each cry, the first being the id of its sample. After the loop the table
        // reads 4, 0x5000, 0, 5, 0x5000, 0, 6, 0x5000, 0, and the random container below is told
        // that it has three entries.
        cries.insert(cries.end(), {4 + k, 0x5000, 0});
        b.resources.push_back(StoredSample(g));
    }
    // The container can only be made once the table of cries is complete, yet its id is 3. At this
    // point the list holds the ids 0, 1, 2, 4, 5, 6, so inserting at index 3 puts it between 2 and
    // 4 and keeps each resource at the index equal to its id.
    b.resources.insert(b.resources.begin() + 3, StoredRandom(3, AppendWords(b.data, cries), 3, 0x1000, false));
    for (uint32_t k = 0; k < 2; ++k) {
        StoredSampleSpec p;
        p.id = 7 + k;
        p.software = true;
        // The software parts go to the soft block, whose offsets start again from 0. An offset has
        // a meaning only together with the block it was added to.
        p.offset = add(soft, ToneBytes(32, 1, 440 + 220 * k, rate, 8000));
        p.attack_bytes = 64;
        b.resources.push_back(StoredSample(p));
    }
    // Ten words for two parts, five words each. The first word of each part is the id of a
    // software sample made just above, 7 and then 8; changing those ids means changing this table
    // too.
    b.resources.push_back(StoredTheme(9, AppendWords(b.data, {7, 0, 0, 0, 0, 8, 0, 0, 0, 0}), 2, 0, false,
                                      0xFFFFFFFFu, 0));
    // The blocks are handed over after the last add call. Done earlier, the bank would hold blocks
    // that lack the samples added later, and their offsets would point past the end.
    b.sub_blocks.push_back({0, hard});
    b.sub_blocks.push_back({1, soft});
    // Only these five resources get a play event. The cries 4 to 6 and the parts 7 and 8 have none
    // of their own: they are named by the tables of container 3 and theme 9.
    for (uint32_t id : {0u, 1u, 2u, 3u, 9u}) {
        PlayEventSpec e;
        // The editor id follows the resource id, not the position in this list: the theme's event
        // is the fifth but has the id 0x109.
        e.editor_id = 0x100 + id;
        e.resource = id;
        e.is3d = id == 1 || id == 3;
        b.events.push_back(PlayEvent(e));
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is taken, the corpus folder. Anything else ends with status 2 before a
    // file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds <folder>\n");
        return 2;
    }
    g_root = argv[1];

    std::vector<PCInputBindingRecord> bindings = {
        {0, 0, 0, 0, 0, 57}, {7, 1, 1, 0, 0, 1}, {12, 2, 2, 0x045E, 0x028E, 4}};
    // Kept in a variable because it is used twice: as chunk 1 of the whole profile and, by itself,
    // as a seed of the gamepads target further down.
    Bytes input = qartools::InputChunkBody(bindings, 0.44f);
    GameSettingsVideo video = qartools::DefaultVideo();
    qartools::ProfileFile profile{0x34524151, u"Seed",
                                  {{1, input},
                                   {2, qartools::VideoChunkBody(video)},
                                   {4, qartools::AudioChunkBody(qartools::DefaultAudio())},
                                   {8, qartools::GameChunkBody(1, 1, 2, 1)}}};
    Seed("profile", "whole", profile.Build());
    // The profile seeds differ in their chunks: "whole" has four, this one has none, and "default"
    // has only those numbered 2 and 4.
    Seed("profile", "header", qartools::ProfileFile{0x34524151, u"Default", {}}.Build());
    Seed("profile", "default",
         qartools::ProfileFile{0x34524151, u"Default",
                               {{2, qartools::VideoChunkBody(video)},
                                {4, qartools::AudioChunkBody(qartools::DefaultAudio())}}}
             .Build());

    qartools::SaveFile save;
    save.savePoint = 3;
    save.gameSeconds = 600;
    save.data.assign(36220, 0);
    // Every 97th byte gets the low eight bits of its own index: 0, 97, 194, then 291 - 256 = 35,
    // and so on. All bytes between stay zero, so the data is sparse but not uniform.
    for (size_t i = 0; i < save.data.size(); i += 97) save.data[i] = static_cast<uint8_t>(i);
    Seed("save", "whole", save.Build());
    // A copy, so the save point and the game time stay the same and only the data is cut. The
    // first 64 bytes are all zero, since the pattern above writes 0 at index 0 and its next value
    // at 97.
    qartools::SaveFile small = save;
    small.data.resize(64);
    Seed("save", "small", small.Build());

    // Save-game script buffers: a header, saved variables naming the two
    // registered objects by key, and two factory records.
    Bytes buffer(36220, 0);
    // Writes a 32-bit word with the lowest byte first: put(4, 600) stores 58 02 00 00 in
    // hexadecimal from offset 4. The offset is not checked against the buffer, so it must leave
    // room for four bytes.
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 0x1000 | 111);
    put(4, 600);
    put(12, 327880);
    // Fills 25 slots of eight bytes, from 16 up to 208. Only the first word of a slot is set; the
    // second stays zero. The remainder alternates between 0 and 8, so the slots name 0x04000002,
    // 0x04000001, 0x04000002 and so on, beginning and ending with the former.
    for (size_t at = 16; at < 216; at += 8) put(at, at % 16 ? 0x04000001 : 0x04000002);
    // The keys of the two records stand at 220 and 256, 36 bytes apart; two records of that length
    // take the 72 bytes given here. A third record would change this word as well.
    put(216, 72);
    put(220, 0x04000001);
    put(256, 0x04000002);
    Seed("savebuffer", "two-records", buffer);

    qartools::DataPackWriter pack;
    pack.Add("qar4pclocal.dat", qartools::DefaultLocalSettings().Text());
    pack.Add("gamepads.dat", qartools::BuildGamepads({{0x045E, 0x028E, 1.0f, {}}}));
    pack.Add("a", "x");
    Seed("datapack", "single", Tagged(0, pack.BuildSingle()));
    // Index and data come from the same writer with the same three files as the single form above,
    // so the two seeds describe equal contents in different layouts.
    Bytes fat = pack.BuildIndex(), big = pack.BuildData();
    // The pair form splits the rest in halves: pad the smaller part.
    if (fat.size() < big.size()) fat.resize(big.size(), 0);
    // With an index of 100 bytes and data of 300, the index has been filled up to 300, so a cut in
    // the middle of the 600 bytes falls exactly between the two parts.
    Bytes pair = fat;
    pair.insert(pair.end(), big.begin(), big.end());
    Seed("datapack", "pair", Tagged(1, pair));

    qartools::LocalSettingsText text = qartools::DefaultLocalSettings();
    // Both sections use the key IOD_0_1 with different values, so a reader has to keep sections
    // apart. They are added before either seed is written, and the two files differ only in how
    // the text is put out.
    text.Section("Keys").Key("IOD_0_1", "Esc").Key("IOD_2_3", "B3");
    text.Section("KeysLong").Key("IOD_0_1", "Escape key of the keyboard").Comment(" a comment");
    Seed("localsettings", "default", qartools::ToBytes(text.Text()));
    Seed("localsettings", "lf", qartools::ToBytes(text.Text("\n")));

    // menu67: the sample's menu packages (the seeds are written from the
    // project's root folder), alone and as pairs that link across packages,
    // and a small package of every keyword group.
    const fs::path menus = "data/sample/menu";
    // The path is relative to the current folder. Run from elsewhere, the program leaves out the
    // sample packages without a message and still writes the other seeds.
    if (fs::is_directory(menus)) {
        std::vector<std::pair<std::string, Bytes>> packages;
        for (const auto& entry : fs::directory_iterator(menus)) {
            std::ifstream in(entry.path(), std::ios::binary);
            packages.emplace_back(entry.path().filename().string(),
                                  Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        // A directory is listed in no fixed order. Sorting the pairs compares the names first,
        // which makes the run repeatable and brings the common package to the front, where the
        // pairs below take it from.
        std::sort(packages.begin(), packages.end());
        for (const auto& [name, bytes] : packages) {
            Seed("menupackage", name, bytes);
            // The common package is the first half of each pair, so it is not paired with itself.
            // Taking the front element below is valid on an empty folder too, as the loop body
            // then never runs.
            if (name == "QAR4Common.ZLK") continue;
            Bytes pair = packages.front().second;  // QAR4Common.ZLK sorts first
            // A single zero byte separates the two packages of a pair.
            pair.push_back(0);
            pair.insert(pair.end(), bytes.begin(), bytes.end());
            Seed("menupackage", "Common+" + name, pair);
        }
    }
    {
        Seed("menufont", "sample", qartools::BuildMenuFont(qartools::SampleMenuFont("Sample")));
        qartools::MenuFont tiny;
        tiny.name = "Tiny";
        tiny.size = 2;
        // The last four numbers mark the glyph's part of the atlas as fractions. In the atlas of 4
        // x 2 this one covers half the width and the full height, which is 2 x 2 pixels; the next
        // covers the full width of the lower row, 4 x 1. The eight atlas bytes below are one for
        // each pixel.
        tiny.glyphs['A'] = {2, 2, 0, 2, 3, 0.0f, 0.0f, 0.5f, 1.0f};
        tiny.glyphs['@'] = {4, 1, -1, 1, 5, 0.0f, 0.5f, 1.0f, 1.0f};
        tiny.atlas_width = 4;
        tiny.atlas_height = 2;
        tiny.atlas = {0, 64, 128, 255, 255, 128, 64, 0};
        Seed("menufont", "tiny", qartools::BuildMenuFont(tiny));
    }
    // One package that links only to itself. The image's two keyframes send the area back and
    // forth: frame 0 goes to frame 5, and frame 5 goes to frame 0. The second link spells the area
    // "a" although it is named "A", so looking it up also meets the question of case. The text and
    // the list have empty KEYFRAMES elements.
    Seed("menupackage", "keywords", qartools::ToBytes(R"(<PACKAGE><NAME>K</NAME><VERSION>4.5</VERSION>
<PAGESIZE>800 600</PAGESIZE><MATERIALS><M><NAME>m</NAME><STAGE><BLENDOP>1</BLENDOP><FILE>\t.tga</FILE>
<REGION>0 0 8 8</REGION></STAGE></M></MATERIALS><FONTSUBST><External><NAME>S</NAME><SIZE>9</SIZE>
<OFFSETY>1</OFFSETY><REPLACES>F</REPLACES></External></FONTSUBST><FONTS><Pixmap><NAME>F</NAME></Pixmap></FONTS>
<CHILDREN><AREA><NAME>A</NAME><FRAMERATE>10</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN>
<IMAGE><NAME>I</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><COLOR1>-1</COLOR1>
<LEFT>0</LEFT><RIGHT>9</RIGHT><TOP>0</TOP><BOTTOM>9</BOTTOM><ACTIONS><GotoFrame><AREALINK><PACKAGE>K</PACKAGE>
<AREA>A</AREA></AREALINK><FRAMEIDX>5</FRAMEIDX></GotoFrame></ACTIONS></K><K><IDX>5</IDX>
<INTERPOLATION>Sin</INTERPOLATION><LEFT>5</LEFT><RIGHT>9</RIGHT><TOP>0</TOP><BOTTOM>9</BOTTOM><ACTIONS>
<GotoFrame><AREALINK><PACKAGE>K</PACKAGE><AREA>a</AREA></AREALINK><FRAMEIDX>0</FRAMEIDX></GotoFrame>
</ACTIONS></K></KEYFRAMES><MATERIAL>m</MATERIAL></IMAGE><TEXT><NAME>T</NAME><KEYFRAMES/><FONT>F</FONT>
<STRING>&lt;x&gt;</STRING></TEXT><LIST><NAME>L</NAME><KEYFRAMES/><ITEMLINK><PACKAGE>K</PACKAGE><AREA>A</AREA>
</ITEMLINK><NEIGHBORS><UP>T</UP></NEIGHBORS></LIST></CHILDREN></AREA><CURSOR><NAME>C</NAME>
<FRAMERATE>0</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN/><HOTSPOT>3 4</HOTSPOT></CURSOR></CHILDREN>
</PACKAGE>)"));

    // menu68b: a list with header, footer and item template and a slot
    // count past the menu space.
    Seed("menupackage", "list", qartools::ToBytes(R"(<PACKAGE><NAME>L</NAME><VERSION>4.5</VERSION><MATERIALS/>
<CHILDREN><BUTTON><NAME>B</NAME><FRAMERATE>25</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN><PLACEHOLDER>
<NAME>H</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>0</LEFT><RIGHT>200</RIGHT>
<TOP>0</TOP><BOTTOM>20</BOTTOM></K></KEYFRAMES></PLACEHOLDER></CHILDREN><TIMINGS><ENABLED>0</ENABLED>
<PRESSED>10</PRESSED><DISABLED>20</DISABLED><SELECTED>30</SELECTED><OVER>40</OVER></TIMINGS></BUTTON>
<PAGE><NAME>P</NAME><FRAMERATE>25</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN><LIST><NAME>I</NAME>
<KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><POSITION>10 10</POSITION></K></KEYFRAMES>
<BUTTONCOUNT>2147483647</BUTTONCOUNT><HEADERFOOTERPOS>Left and Right</HEADERFOOTERPOS><ITEMLINK><PACKAGE>L</PACKAGE>
<AREA>B</AREA></ITEMLINK><HEADERLINK><PACKAGE>L</PACKAGE><AREA>B</AREA></HEADERLINK><FOOTERLINK><PACKAGE>L</PACKAGE>
<AREA>B</AREA></FOOTERLINK></LIST></CHILDREN></PAGE></CHILDREN></PACKAGE>)"));

    fs::path ini = g_root / "hardwareini" / "typical";
    // The ini writer takes a path and writes the file itself, so this seed does not pass through
    // Seed and its folder has to be made here.
    fs::create_directories(ini.parent_path());
    qartools::WriteHardwareIni(ini.string(), qartools::HardwareDesc::Typical());

    PCGamepadDesc pad{0x045E, 0x028E, 0.75f, {}};
    // Each control gets its own index as value, 0 to 22, so a control read from the wrong place
    // would show. The same pad is then written twice, which makes a list with a duplicate
    // identity.
    for (int i = 0; i < 23; ++i) pad.auc_Controls[i] = static_cast<uint8_t>(i);
    Seed("gamepads", "two", qartools::BuildGamepads({pad, pad}));
    Seed("gamepads", "input", input);

    std::vector<uint32_t> pixels(6 * 4);
    // The first nine of the 24 pixels are equal. With rows of six, that run fills the first row
    // and half of the second, so the run-length seed meets a run that is longer than a row. The
    // pixels after it all differ.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i < 9 ? 0x80FF0000 : 0x40000000u + uint32_t(i);
    Seed("image", "tga32", qartools::BuildTga(6, 4, pixels, {32, true, false, 0}));
    Seed("image", "tga24_rle_bottom", qartools::BuildTga(6, 4, pixels, {24, false, true, 2}));
    // The data sizes follow from blocks of 4 x 4 pixels at eight bytes each: 8 x 4 needs two
    // blocks, 16 bytes, and the levels 4 x 2, 2 x 1 and 1 x 1 still need one whole block each. The
    // next seed has blocks of 16 bytes, so its single block is 16 bytes long.
    Seed("image", "dds_dxt1", qartools::BuildDds(0x31545844, 8, 4, {Bytes(16, 0x55), Bytes(8, 0xAA), Bytes(8, 0x11), Bytes(8, 0x22)}));
    Seed("image", "dds_dxt5", qartools::BuildDds(0x35545844, 4, 4, {Bytes(16, 0x5A)}));
    Seed("image", "dds_argb", qartools::BuildDds(21, 2, 2, {Bytes(16, 0x33), Bytes(4, 0x44)}));
    // Five pixels of 24 bits make 15 bytes, which a BMP row rounds up to 16, so this width makes a
    // reader step over padding. The pixel count passed has to be width times height: 15 here, 6 in
    // the next seed.
    Seed("image", "bmp24", qartools::BuildBmp(5, 3, 24, false, std::vector<uint32_t>(pixels.begin(), pixels.begin() + 15)));
    Seed("image", "bmp32_top", qartools::BuildBmp(3, 2, 32, true, std::vector<uint32_t>(pixels.begin(), pixels.begin() + 6)));
    // fuzz_world: its first byte chooses the kind of the rest. The world is
    // built under keys the target passes over, so that its own files keep
    // their shape.
    worldtools::SampleWorld world = worldtools::BuildSampleWorld(0x3E000000);
    // Looks a file up by key with a linear search. An unknown key gives empty bytes and no error,
    // so a wrong key here would show only as a seed that holds nothing but its tag.
    auto file_of = [&world](uint32_t key) {
        for (const auto& [k, bytes] : world.files) {
            if (k == key) return bytes;
        }
        return Bytes();
    };
    // The tags are the values fuzz_world takes from the first byte modulo 5. Kind 4 uses
    // objects[2] because that is the file the target replaces with its input; kind 0 is parsed
    // from memory and can be any object file.
    Seed("world", "object", Tagged(0, file_of(world.objects[0])));
    Seed("world", "world", Tagged(1, file_of(world.world)));
    Seed("world", "objectlist", Tagged(2, file_of(world.objectList)));
    Seed("world", "keylist", Tagged(3, file_of(world.keyList)));
    Seed("world", "worldobject", Tagged(4, file_of(world.objects[2])));
    // fuzz_graphicobjects: [form] then a graphic object file (0 archive, 1 stream).
    {
        meshtools::MeshDesc box = meshtools::BoxMesh(1, 2, 3);
        box.colors.assign(box.points.size(), 0xFF336699);
        // The box is completed before its two seeds are written, so the archive form and the
        // stream form describe the same mesh with colours and a sprite list.
        box.spriteLists = {{1.0f, 2.0f, 0, {0, 1}}};
        Seed("graphicobjects", "mesh", Tagged(0, meshtools::BuildMesh(box)));
        Seed("graphicobjects", "mesh_stream", Tagged(1, meshtools::BuildMesh(box, meshtools::Form::Stream)));
        meshtools::MeshDesc prebuilt = meshtools::GridMesh(2, 1);
        prebuilt.prebuiltKey = 0x4E000010;  // the file beside it
        Seed("graphicobjects", "mesh_prebuilt", Tagged(0, meshtools::BuildMesh(prebuilt)));
        meshtools::MeshDesc strips = meshtools::GridMesh(2, 1);
        strips.flags = 1;
        strips.elements[0].strips = {{{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false}};
        meshtools::Bone bone;
        // Weights are given as the bits of a float: 0x3F800000 is 1.0.
        bone.weights = {0x3F800000u};
        strips.bones = {bone};
        strips.version = 6;
        Seed("graphicobjects", "mesh_strips_skin", Tagged(0, meshtools::BuildMesh(strips)));
        meshtools::MaterialDesc material;
        material.layers = {{0x100, 0x2001, 0x3F800000, 0x40000000, 0x8010, 0x4E000020}};
        Seed("graphicobjects", "material", Tagged(0, meshtools::BuildSingleMaterial(material)));
        // The same material again as version 2 and in stream form; its one layer is kept. Several
        // descriptions in this block are changed in place like this, so the order of the
        // statements decides what each seed contains.
        material.version = 2;
        Seed("graphicobjects", "material_v2", Tagged(1, meshtools::BuildSingleMaterial(material, meshtools::Form::Stream)));
        // The first of the two keys is 0xFFFFFFFF, the value an archive uses for empty entries and
        // which therefore names no file.
        Seed("graphicobjects", "multimaterial", Tagged(0, meshtools::BuildMultiMaterial({0xFFFFFFFF, 0x4E000010})));
        gobjtools::LightDesc fog;
        fog.flags = 0x00200003;
        fog.objects = {{0x4E000010, {1, 2, 3}, 0.5f}};
        // The sixteen numbers after the two corners form a 4 x 4 identity matrix.
        fog.boxes = {{{-1, -1, -1}, {1, 1, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0}};
        Seed("graphicobjects", "light_fog", Tagged(0, gobjtools::BuildLightFile(fog)));
        fog.stream = true;
        Seed("graphicobjects", "light_fog_stream", Tagged(1, gobjtools::BuildLightFile(fog)));
        gobjtools::LightDesc old;
        old.version = 2;
        old.flags = 0x8;
        Seed("graphicobjects", "light_v2", Tagged(0, gobjtools::BuildLightFile(old)));
        gobjtools::LodDesc lod;
        lod.level_count = 2;
        lod.thresholds = {100, 0, 0, 0, 0, 0};
        // One key for each of the two levels counted above. The second is 0xFFFFFFFF, so that
        // level has no file behind it.
        lod.level_keys = {0x4E000010, 0xFFFFFFFF};
        Seed("graphicobjects", "lod", Tagged(0, gobjtools::BuildLodFile(lod)));
        gobjtools::TriangleListDesc trl;
        trl.geometry_key = 0x4E000010;
        trl.elements = {{1, {{0, 1, 2, 0, 1, 2}}}};
        Seed("graphicobjects", "trianglelist", Tagged(0, gobjtools::BuildTriangleListFile(trl)));
        trl.version = 0;
        trl.stream = true;
        Seed("graphicobjects", "trianglelist_v0", Tagged(1, gobjtools::BuildTriangleListFile(trl)));
        Seed("graphicobjects", "type6", Tagged(0, gobjtools::BuildType6File(0, {1, 2, 3, 4})));
        gobjtools::Type13Desc t13;
        Seed("graphicobjects", "type13", Tagged(0, gobjtools::BuildType13File(t13)));
        t13.version = 0;
        Seed("graphicobjects", "type13_v0", Tagged(0, gobjtools::BuildType13File(t13)));
    }
    // Texture data: [what, target size] then the file (see fuzz_texture).
    namespace tt = texturetools;
    auto texture = [](uint8_t target, const tt::Trailer& t, const Bytes& body) {
        Bytes file = tt::BuildTextureFile(t, body);
        // Two bytes go in front: 0 for "what", meaning a texture file, and then the target size.
        // The palette and font seeds further down build the same two-byte start with nested Tagged
        // calls.
        file.insert(file.begin(), {0, target});
        return file;
    };
    // Shortens the seeds below: only the fields that vary are passed, and flags default to none.
    // The sides given here are repeated in the image builders' arguments, so both have to be
    // changed together.
    auto trailer = [](uint8_t type, uint8_t format, uint16_t w, uint16_t h, uint16_t flags = 0) {
        tt::Trailer t;
        t.type = type;
        t.format = format;
        t.width = w;
        t.height = h;
        t.flags = flags;
        return t;
    };
    Seed("texture", "tga32", texture(0, trailer(tt::kTga, tt::kFmt32, 8, 8), tt::BuildTga(8, 8, 32, tt::Checker(8, 8, 32, 1, 2, 2), false)));
    Seed("texture", "tga24rle", texture(0x1A, trailer(tt::kTga, tt::kFmt24, 8, 4), tt::BuildTga(8, 4, 24, tt::Checker(8, 4, 24, 1, 2, 3), true)));
    // The 48 palette bytes at 24 bits an entry are 16 colours. The pixels all hold index 1, which
    // lies within them.
    Seed("texture", "tga8", texture(0, trailer(tt::kTga, tt::kFmt8, 4, 4), tt::BuildTga(4, 4, 8, Bytes(16, 1), false, Bytes(48, 9), 24)));
    Seed("texture", "bmp16", texture(0x92, trailer(tt::kBmp, tt::kFmt1555, 4, 4), tt::BuildBmp(4, 4, 16, Bytes(32, 7))));
    Seed("texture", "raw8", texture(0x09, trailer(tt::kRaw, tt::kFmt8, 8, 8), Bytes(64, 3)));
    Seed("texture", "paletted", texture(0, trailer(tt::kPaletted, tt::kFmt8, 16, 16), tt::BuildPalettedRef(0x24000002, 0x24000003)));
    // The data length is computed from the same format, sides and level count as are passed to the
    // builder, so the two agree. Changing one of them in only one place would give a seed whose
    // data is too short or too long.
    Seed("texture", "native0", texture(0x12, trailer(tt::kNative, tt::kFmt32, 8, 8, tt::kFlagMipmaps), tt::BuildNative(3, 0, 8, 8, 1, Bytes(tt::NativeDataSize(0, 8, 8, 1), 5))));
    Seed("texture", "native1", texture(0, trailer(tt::kNative, tt::kFmt8, 8, 8), tt::BuildNative(2, 1, 8, 8, 0, Bytes(64, 2), 0x24000003)));
    Seed("texture", "dxt1", texture(0, trailer(tt::kNative, 0, 16, 16, tt::kFlagMipmaps), tt::BuildNative(2, 5, 16, 16, 2, Bytes(tt::NativeDataSize(5, 16, 16, 2), 0))));
    Seed("texture", "dxt12", texture(0, trailer(tt::kNative, 0, 8, 8), tt::BuildNative(2, 12, 8, 8, 0, Bytes(64, 0))));
    Seed("texture", "description", texture(0, trailer(tt::kDescription, 0, 0, 0), tt::BuildDescription({})));
    Seed("texture", "procedural", texture(0, trailer(tt::kProcedural, 0, 16, 16), tt::BuildProcedural(1, 16, 16, 1, Bytes(4, 0))));
    Seed("texture", "animated", texture(0, trailer(tt::kAnimated, 0, 8, 8), tt::BuildAnimated(0, {{0x24000002, 3}, {0x24000001, 4}})));
    tt::Trailer unmarked = trailer(tt::kTga, 0, 2, 2, 0x8);
    unmarked.marks = false;
    Seed("texture", "unmarked", texture(0, unmarked, tt::BuildTga(2, 2, 24, Bytes(12, 4), false)));
    std::vector<uint32_t> colors(256);
    // The three low bytes grow by 1, 2 and 3 for each step, with carries between them: entry 1 is
    // 0xFF010203. For the last entries the product no longer fits 24 bits, but the excess is ORed
    // into the top byte, which is already full, so that byte stays 0xFF.
    for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i * 0x010203u;
    // The same 256 colours written at six lengths. 48 and 64 fit sixteen colours of three and four
    // bytes, 768 and 1024 fit 256 of them; 256 and 2176 match neither pattern.
    for (uint32_t length : {48u, 64u, 256u, 768u, 1024u, 2176u}) {
        Seed("texture", "palette" + std::to_string(length), Tagged(1, Tagged(0, tt::BuildPalette(colors, length))));
    }
    // 16 x 14 makes the 224 glyphs, and 32 + 224 = 256, so they reach the end of the one-byte
    // character codes.
    Seed("texture", "fontdesc", Tagged(2, Tagged(0, tt::BuildFontDesc(tt::GridGlyphs(32, 224, 16, 14)))));
    // The codes are out of order, and 31 lies just below the first code of the seed above.
    Seed("texture", "fontdesc31", Tagged(2, Tagged(0, tt::BuildFontDesc({{65, {1, 2, 3, 4}}, {31, {0, 0, 0, 0}}}))));
    // Script files: the first byte is file (0-4) + 5 x form (0 archive, 1 stream).
    const uint32_t script_files[] = {scripttools::SampleFile::Instance, scripttools::SampleFile::Model,
                                     scripttools::SampleFile::Vars, scripttools::SampleFile::Track,
                                     scripttools::SampleFile::Table};
    for (int form = 0; form < 2; ++form) {
        const auto files = scripttools::BuildSampleScript(0x40000000u, form ? scripttools::Form::Stream
                                                                            : scripttools::Form::File);
        for (uint8_t which = 0; which < 5; ++which) {
            // The place in script_files is the file number of the tag, so the order of that array
            // matters. The track file has number 3: its archive seed is tagged 3 and its stream
            // seed 3 + 5 = 8.
            Seed("script", "file" + std::to_string(which) + (form ? "-stream" : "-archive"),
                 Tagged(static_cast<uint8_t>(which + 5 * form), files[script_files[which]]));
        }
    }
    // Track lists: the first byte is the form (0 archive, 1 stream).
    {
        namespace tl = tracktools;
        tl::Event key;
        key.duration = 10;
        key.flags = 0x0080;
        key.keyType = 0x0001;
        key.payload = tl::Floats({1, 2, 3});
        // The events are built by copying: rotation starts from key, and delta from rotation. Both
        // keep the duration and the flags of key and replace only the key type and the payload, so
        // a change to key reaches them as well.
        tl::Event rotation = key;
        rotation.keyType = 0x0090;
        rotation.payload = tl::Shorts({0, 0, 16384});
        tl::Event delta = rotation;
        delta.keyType = 0x0110;
        // One 16-bit value followed by two 8-bit values, four bytes in all, where the rotation it
        // was copied from has three 16-bit values.
        delta.payload = tl::Join({tl::Shorts({100}), tl::Chars({-2, 3})});
        // Starts from a default event rather than a copy, so it gets no key type and no payload
        // here, only a reference.
        tl::Event mirror;
        mirror.flags = 0x00A0;
        mirror.reference = 0x00000001;
        tl::Event script;
        script.flags = 0x0040;
        script.nodes = {{5, 33, 0, 1}, {0, 0, 0, 31}};
        tl::Track keys, rotations, shared;
        keys.flags = 0x0002;
        keys.events = {key, key, script};
        rotations.events = {rotation, delta, mirror};
        shared.flags = 0x2000 | 0x0800;
        shared.events = {key, key, key};
        tl::TrackList list;
        list.tracks = {keys, rotations, shared};
        // Same tracks, other version word. With the two forms in the loop below this makes four
        // seeds, and the copy has to come after the tracks are set.
        tl::TrackList versioned = list;
        versioned.version = 0x8001;
        for (int form = 0; form < 2; ++form) {
            const tl::Form f = form ? tl::Form::Stream : tl::Form::File;
            const std::string suffix = form ? "-stream" : "-archive";
            Seed("tracklist", "tracks" + suffix, Tagged(static_cast<uint8_t>(form), tl::BuildTrackList(list, f)));
            Seed("tracklist", "versioned" + suffix,
                 Tagged(static_cast<uint8_t>(form), tl::BuildTrackList(versioned, f)));
        }
    }
    qartools::SoundProject project;
    project.reverb_ids = {1};
    project.channels = {{"music", 2}};
    project.bank_sets = {{"0x02000010", {"harbour"}}};
    project.toc = {{"harbour.sb0", false}, {"voice.sb0", true}};
    Seed("soundproject", "bank", qartools::BuildSoundProject(project));
    // The project is reused, so the map seed keeps the channels, bank sets and file list of the
    // bank seed. The trailing blank is part of the value.
    project.load_kind = "MAP ";
    project.localised = 1;
    Seed("soundproject", "map", qartools::BuildSoundProject(project));
    Seed("soundbank", "harbour-short", qartools::BuildSoundBank(ShortHarbourBank()));
    {
        qartools::SoundBank small;
        small.resources.push_back(qartools::StoredSilence(0, 0x8000));
        small.events.push_back({});
        small.sub_blocks.push_back({2, std::vector<uint8_t>(16, 1)});
        Seed("soundbank", "small", qartools::BuildSoundBank(small));
    }
    {
        // A map with a silence, a SubMap fix and a SubMap of two samples,
        // and a map fix.
        qartools::SoundMap map;
        map.name = "Harbour";
        map.map_id = 1;
        map.resources.push_back(qartools::StoredSilence(0, 0x8000));
        qartools::StoredSampleSpec sample;
        sample.id = 1;
        sample.attack_bytes = 200;
        map.resources.push_back(qartools::StoredSample(sample));
        // The description is reused for the second sample, which therefore also has 200 attack
        // bytes. That is the length of each of the two blocks given to the SubMap below.
        sample.id = 2;
        sample.software = true;
        map.resources.push_back(qartools::StoredSample(sample));
        qartools::PlayEventSpec play;
        play.editor_id = 0x100;
        map.events.push_back(qartools::PlayEvent(play));
        play.editor_id = 0x101;
        play.resource = 1;
        map.events.push_back(qartools::PlayEvent(play));
        qartools::SoundMap::SubMap samples;
        samples.id = 5;
        // The first number of each pair is the id of one of the two samples above. Renumbering the
        // samples means changing these too.
        samples.refs = {{1, 0}, {2, 0}};
        samples.blocks = {{0, std::vector<uint8_t>(200, 1)}, {1, std::vector<uint8_t>(200, 2)}};
        map.sub_maps = {qartools::SoundMap::SubMap{}, samples};
        qartools::SoundMap fix;
        fix.name = "Fix";
        fix.fix = true;
        fix.map_id = 2;
        fix.resources.push_back(qartools::StoredSilence(0, 0x8000));
        fix.sub_maps = {qartools::SoundMap::SubMap{}};
        qartools::SoundMaps maps;
        // The map must stay second: the pitch seed below reaches it as maps[1]. The list holds
        // copies, so later changes have to be made there and not in the variable map.
        maps.maps = {fix, map};
        Seed("soundmaps", "harbour", qartools::BuildSoundMaps(maps));
        // Random pitch ranges at both ends of a word.
        play.resource = 0;
        play.random_pitch = INT32_MAX;
        // Replaces both earlier events with one. The description still has the editor id 0x101
        // from its last use, so the second event gets 0x102 to stay distinct.
        maps.maps[1].events = {qartools::PlayEvent(play)};
        play.editor_id = 0x102;
        play.random_pitch = INT32_MIN;
        maps.maps[1].events.push_back(qartools::PlayEvent(play));
        Seed("soundmaps", "pitch-range-limits", qartools::BuildSoundMaps(maps));
    }

    // Sound decoders: the first byte chooses the target (IMA, ADPCM,
    // multitrack), the channels and the track count.
    {
        const auto mono = qartools::SynthTone(700, 1, 22050, 440, 8000);
        const auto stereo = qartools::SynthStereoTones(700, 22050, 440, 660, 8000);
        // In the tags used here the low two bits are 0 for IMA, 1 for ADPCM and 2 for multitrack,
        // and 4 is added for stereo: 0x40 + 4 + 1 = 0x45 is stereo ADPCM.
        Seed("sounddecoders", "ima-mono", Tagged(0x40, qartools::EncodeIma(mono, 1)));
        Seed("sounddecoders", "ima-stereo", Tagged(0x44, qartools::EncodeIma(stereo, 2)));
        qartools::AdpcmOptions o;
        o.codes_per_block = 128;
        o.blocks_per_group = 2;
        Seed("sounddecoders", "adpcm-mono", Tagged(0x41, qartools::EncodeAdpcm(mono, 1, o)));
        // The options are reused, so the stereo seed keeps 128 codes a block and two blocks a
        // group, and adds joint coding and six bits to them.
        o.joint = 1;
        o.bits = 6;
        Seed("sounddecoders", "adpcm-stereo", Tagged(0x45, qartools::EncodeAdpcm(stereo, 2, o)));
        // Two tracks of different kinds: plain mono samples, and stereo ADPCM made with the
        // default options instead of those set above.
        std::vector<qartools::MultiTrackTrack> tracks = {qartools::SplitTrack(qartools::PcmBytes(mono), 1),
                                                         qartools::SplitTrack(qartools::EncodeAdpcm(stereo, 2), 2)};
        Seed("sounddecoders", "multitrack", Tagged(0x42, qartools::WriteMultiTrack(tracks, 512)));
    }

    // Modifier chains (0 archive, 1 stream) and the network files.
    for (uint8_t form = 0; form < 2; ++form) {
        // The records are built for the same form as the tag announces. If the two disagreed, the
        // target would read the chain by the wrong layout.
        const auto records = mdftools::EveryTypeRecords(form ? worldtools::Form::Stream : worldtools::Form::File);
        Seed("modifiers", form ? "chain-stream" : "chain-archive", Tagged(form, mdftools::BuildChain(records, true)));
    }
    // The zero in the middle leaves a gap between two keys, so a reader has to step over an empty
    // place and go on. The member lists further down have the same gap.
    const uint32_t networks[] = {0x51000001, 0, 0x51000003};
    Seed("modifiers", "network-list", Tagged(2, mdftools::BuildNetworkList(networks)));
    Seed("modifiers", "network", Tagged(3, mdftools::BuildNetwork(0x51000004, 7)));
    Seed("modifiers", "waypoint-links",
         Tagged(4, mdftools::BuildWaypointLinks({{0x51000001, {{1, 0x51000005, 2, 3}, {4, 0xFFFFFFFFu, 5, 6}}, {}}})));

    // Groups (0) and their object lists (1 archive, 2 stream).
    Seed("groups", "group", Tagged(0, grptools::BuildGroup(0x52000001, 0x10)));
    const uint32_t members[] = {0x52000002, 0, 0x52000003};
    Seed("groups", "list-archive", Tagged(1, worldtools::BuildObjectList(members)));
    Seed("groups", "list-stream", Tagged(2, worldtools::BuildObjectList(members, worldtools::Form::Stream)));
    // Video textures: small MPEG-1 and MPEG-2 streams, elementary and in
    // program streams, progressive and interlaced.
    {
        // One description is changed from seed to seed, and what is set stays set: the last seed
        // is still MPEG-2, interlaced and with the matrix of the one before. At 32 x 32, twelve
        // pictures come to 12288 pixels, far below the budget of 2^20 in fuzz_videotexture, so
        // size does not cut the run short.
        videotools::VideoDesc v;
        v.width = 32;
        v.height = 32;
        v.frames = 3;
        Seed("videotexture", "mpeg1_es", videotools::WriteVideo(v));
        v.program = true;
        Seed("videotexture", "mpeg1_ps", videotools::WriteVideo(v));
        v.mpeg = 2;
        v.interlaced = true;
        v.matrix = 1;
        Seed("videotexture", "mpeg2_ps_interlaced", videotools::WriteVideo(v));
        v.program = false;
        v.top_field_first = false;
        Seed("videotexture", "mpeg2_es_bottom_first", videotools::WriteVideo(v));
    }
    // Movies: MPEG-4 with MP2 tracks, MPEG-1 with PCM, in two containers.
    {
        videotools::MovieDesc m;
        m.width = 32;
        m.height = 32;
        m.frames = 3;
        m.tones = {440, 880};
        Seed("movie", "avi_mpeg4_mp2", videotools::WriteMovie(m));
        // Only the container, the video kind and the sound kind change; size, frame count and both
        // tones are those of the first movie.
        m.container = "nut";
        m.mpeg4 = false;
        m.pcm = true;
        Seed("movie", "nut_mpeg1_pcm", videotools::WriteMovie(m));
    }
    // Collision files (tag: file x 2 + stream bit) and grid files.
    for (uint8_t form = 0; form < 2; ++form) {
        const auto f = form ? worldtools::Form::Stream : worldtools::Form::File;
        const std::string suffix = form ? "-stream" : "-archive";
        // The materials builder takes no form, so the archive and the stream seed hold the same
        // bytes behind different tags. The same is true of the collision sets and the grid lists
        // below.
        Seed("collision", "materials" + suffix, Tagged(form, coltools::BuildGameMaterials({{.id = 2, .flags = 0x1000}, {.id = 9}})));
        coltools::CobDesc cob = coltools::CobFromMesh(meshtools::GridMesh(10, 8));
        cob.materialsKey = 0x53000001;
        cob.flags = 0x08;
        size_t triangles = 0;
        for (const auto& e : cob.elements) triangles += e.triangles.size();
        // There has to be one entry for each triangle of the whole object, not of one element,
        // which is why the triangles of all elements are added up first.
        cob.neighbours = std::vector<std::array<uint16_t, 3>>(triangles, {0xFFFF, 0xFFFF, 0xFFFF});
        cob.cells = {{.max = {5, 5, 0}, .min = {-5, -5, 0}, .lists = {{0, {0, 1, 2}}}}};
        // The tag is twice the file number plus the stream bit: collision objects are file 1, so 2
        // in an archive and 3 in a stream.
        Seed("collision", "cob-triangles" + suffix, Tagged(2 + form, coltools::BuildCob(cob, f)));
        coltools::CobDesc box;
        box.shape = {1, 1, 1, -1, -1, -1};
        Seed("collision", "cob-box" + suffix, Tagged(2 + form, coltools::BuildCob(box, f)));
        Seed("collision", "cobset" + suffix, Tagged(4 + form, coltools::BuildCobSet({0x53000002, 0x53000003}, 3)));
        coltools::ZoneDefinitionDesc def;
        def.zones = {{.flags = 1, .shape = 2, .data = {0, 0, 1, 0.5f}}, {.shape = 1, .data = {1, 1, 1, 0, 0, 0}}};
        def.zdeToZone[0] = 0;
        Seed("collision", "zonedef" + suffix, Tagged(6 + form, coltools::BuildZoneDefinition(def, f)));
        coltools::ZoneSetDesc zones{.definitionKey = 0x53000004, .slots = {0, 1}, .ownZones = {{.shape = 3, .data = {0, 0, 0, 1, 2}}}};
        zones.ownMask = 2;
        Seed("collision", "zoneset" + suffix, Tagged(8 + form, coltools::BuildZoneSet(zones, f)));
        const uint32_t collision_members[] = {0x53000020, 0, 0x53000021};
        Seed("collision", "objectlist" + suffix, Tagged(10 + form, worldtools::BuildObjectList(collision_members, f)));

        Seed("grids", "list" + suffix, Tagged(form, coltools::BuildGridList({{0x53000005}, {0}, {0x53000006}})));
        std::vector<uint8_t> cells(32 * 32);
        // The step of 13 does not divide the row length of 32, so the marked cells move from row
        // to row: 0, 13 and 26 in the first, then 39, which is column 7 of the second. This keeps
        // the blocks from all being alike.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = i % 13 == 0 ? 0x20 : static_cast<uint8_t>(i % 5);
        const coltools::PackedGrid packed = coltools::PackGrid(cells, 32, 32, 8);
        coltools::GridDesc grid;
        // Four blocks of eight cells give the 32 cells a side that were packed above; these
        // numbers and the call to PackGrid have to change together. The window is two blocks, or
        // 16 cells, a side.
        grid.blocksX = grid.blocksY = 4;
        grid.windowBlocksX = grid.windowBlocksY = 2;
        grid.blockSize = 8;
        grid.offsets = packed.offsets;
        Seed("grids", "gri" + suffix, Tagged(2 + form, coltools::BuildGri(grid, f)));
        // This seed is the block data by itself: first the offset table, each offset as four bytes
        // with the lowest first, then the packed blocks. Both come from the same PackGrid result,
        // so the offsets fit the data.
        Bytes data;
        for (uint32_t o : packed.offsets)
            for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>(o >> (8 * b)));
        data.insert(data.end(), packed.data.begin(), packed.data.end());
        Seed("grids", "blocks" + suffix, Tagged(4 + form, data));
    }

    // Inputs a target once failed on. The first: a zone set of the tool-built
    // world that names itself as its definition, beside a second set that
    // shares the world's definition.
    Seed("collision", "zoneset-names-itself",
         FromBase64("CDEAAFMEAABTAgEBAAABAAMAAAAEAG8AbloAZQAAAAAAAAAAAAAAAAAAAIA/AAAAPf//AgAAAAAAAAAAAA=="));

    // Sound packs: [flags, index length (u16)], the index, the data (see
    // fuzz_soundpack): as the sound pack, as the localised pack, with
    // partial streams.
    {
        qartools::PackFileWriter pack;
        pack.Add("a", Bytes(3000, 0x5A));
        pack.Add("sound/gamesnd.sp0", Bytes(40, 1));
        pack.Add("sound/harbour.sb0", Bytes(700, 2));
        // A file of no bytes, so the index also has an entry without data.
        pack.Add("empty", Bytes());
        const Bytes index = pack.BuildIndex(), data = pack.BuildData();
        for (uint8_t flags : {0, 1, 2}) {
            Bytes seed;
            seed.reserve(3 + index.size() + data.size());
            seed.push_back(flags);
            // The index length goes in two bytes, low byte first: 300 would be stored as 44 and 1.
            // Higher bits would be lost in the cast, so the index must stay below 65536 bytes or
            // the data would be taken to start too early.
            seed.push_back(static_cast<uint8_t>(index.size()));
            seed.push_back(static_cast<uint8_t>(index.size() >> 8));
            seed.insert(seed.end(), index.begin(), index.end());
            seed.insert(seed.end(), data.begin(), data.end());
            Seed("soundpack", "pack" + std::to_string(flags), seed);
        }
    }

    // Screen texts: [entry, start, length, operation, flags] then the text
    // (see fuzz_text): every operation, on texts with each escape the layout
    // reads (line breaks, hanging marks, fonts, colours, codes, positions,
    // sizes, global strings, buttons and the underline).
    {
        // Start and length are signed so that -1 can be written plainly; it is stored as the byte
        // 255.
        auto text = [](uint8_t entry, int8_t start, int8_t length, uint8_t op, uint8_t flags,
                       const std::string& body) {
            Bytes out = {entry, static_cast<uint8_t>(start), static_cast<uint8_t>(length), op, flags};
            out.insert(out.end(), body.begin(), body.end());
            return out;
        };
        // The doubled backslash puts a backslash and the letter n into the text, not a line feed.
        // The escapes in these seeds are there for the layout to read.
        Seed("text", "set", text(0, 0, 0, 0, 0, "Harbour gate\\nOpen at dawn"));
        Seed("text", "insert", text(3, 2, 0, 1, 1, "ab\\-cd\\m3\\ef"));
        Seed("text", "delete", text(5, 1, 4, 2, 0, "one two three\\nfour five"));
        Seed("text", "ranges", text(7, 0, 12, 4 + 3, 0x41, "\\P1\\Big \\cFF8020\\red\\P0\\ small\\a65\\"));
        Seed("text", "layout", text(9, -1, -1, 8 + 3, 0x10, "\\x12.5\\\\y3\\\\w0.5\\\\h2\\wide\\ntall"));
        Seed("text", "globals", text(11, 0, 20, 3, 1, "Press \\d2 then \\d0x and \\p01A to go; \\u3ab\\u0c"));
        // Sixteen letters with a break between each two, so the text has sixteen lines.
        Seed("text", "lines", text(63, 0, 3, 3, 0, "a\\nb\\nc\\nd\\ne\\nf\\ng\\nh\\ni\\nj\\nk\\nl\\nm\\nn\\no\\np"));
        // The part added at the end holds real control bytes: a carriage return, a line feed and
        // the bytes 0x80 and 0xFF, which lie outside ASCII. The \\n before it is again only an
        // escape in the text.
        Seed("text", "controls", text(2, 4, 8, 0, 1, std::string("tab\\tcr\\rlf\\n\\xff\\") + "\r\n\200\377"));
    }

    // Action kits (0 archive, 1 stream), actions (2, 3), bone tables (4) and
    // the action of a kit in a world (5).
    Seed("actions", "kit-archive", Tagged(0, acttools::BuildActionKit({0x53000001, 0, 0x53000002})));
    Seed("actions", "kit-stream",
         Tagged(1, acttools::BuildActionKit({0x53000001, 0, 0x53000002}, worldtools::Form::Stream)));
    acttools::Action action;
    action.loopItem = 0;
    acttools::Item item;
    item.animations[0] = 0x53000003;
    item.boneTable = 0x53000004;
    item.transitions = {{0, 0, 0x10, 3}, {1, 1, 0x41, 0x45}, {0xFFFD, 0, 0, 2}, {0xFFFE, 0, 0, 2}};
    // Two items, the second with defaults only. The loop item 0 set above is the first of them,
    // the one with the animation, the bone table and the transitions.
    action.items = {item, acttools::Item{}};
    Seed("actions", "action-archive", Tagged(2, acttools::BuildAction(action)));
    Seed("actions", "action-stream", Tagged(3, acttools::BuildAction(action, worldtools::Form::Stream)));
    Seed("actions", "bone-table", Tagged(4, acttools::BuildBoneTable({{0, 0, 1}, {3, 7, 2}})));
    // The same bytes as the action-archive seed. Only the tag differs, which sends them through a
    // kit in a world instead of reading the action by itself.
    Seed("actions", "world-action", Tagged(5, acttools::BuildAction(action)));
    return 0;
}
