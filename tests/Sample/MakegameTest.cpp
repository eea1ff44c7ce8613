// makegame refuses manifests that would give the game data it cannot load,
// naming the file and line, and leaves the game folder as it was.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SampleFolder.h"

namespace sampletest {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so the texts sought and the newlines counted
// later are those of the file itself. A file that cannot be opened gives an empty string rather
// than an error; the first search for a case's text then fails and stops the test.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Line number (from 1) of the first line holding `text`.
int LineOf(const std::string& file, const std::string& text) {
    // Only the first match counts. A text that spans lines gives the line it starts on, which is
    // how a row can single out one of several equal lines by adding the line that follows it. The
    // answer is one more than the newlines before the match, so a match in the very first line
    // gives 1, and the -1 for a missing text can't be taken for a line.
    size_t at = file.find(text);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Builds the game once from unchanged manifests, then tries one mistake at a time against that
// same game folder. A row passes when makegame exits with 1, names the expected line and leaves
// the archive of the good build byte for byte as it was.
TEST(Makegame, ManifestMistakesNameTheirLineAndLeaveTheFolderAlone) {
    // A row swaps the first match of `from` for `to`; `line` is then looked up in the changed
    // text, again by first match. The text must therefore still pick out one line after the
    // change. In the row with a key used twice, two headers read "[object 0x04000105]" once
    // changed, so the row goes by the remark "# hidden once loaded" instead.
    struct Case {
        const char* what;
        std::string from, to;  // the change made to Tarvo.txt
        std::string line;      // the text of the line the message names
    } cases[] = {
        {"a father that is not described", "father = 0x04000103", "father = 0x04000199", "[object 0x04000104]"},
        {"a key used twice", "[object 0x04000106]", "[object 0x04000105]", "# hidden once loaded"},
        {"a flag the engine does not know", "identity = BaseObject Visual ExtendedObject Msg AI Group ColMap\n",
         "identity = BaseObject Visul ExtendedObject Msg AI Group ColMap\n", "identity = BaseObject Visul"},
        {"a visual without its base part", "identity = BaseObject Visual ExtendedObject Msg AI Group ColMap\n",
         "identity = Visual ExtendedObject Msg AI Group ColMap\n", "[object 0x04000106]"},
        {"a modifier outside the extended part", "name = \"HeroStart\"\n", "name = \"HeroStart\"\nmodifier = Shadow texture=0\n",
         "modifier = Shadow texture=0"},
        {"a modifier type makegame does not write", "modifier = Shadow colour", "modifier = Shade colour",
         "modifier = Shade"},
        {"a language short of a text", "german = \"Nein\"\n", "", "[bank 0x05000040]"},
        {"a world list naming an unknown world", "world = 0x03000020\n", "world = 0x03000099\n",
         "[worldlist 0x0B015CEA]"},
        {"a paletted texture naming an unknown palette", "palette = 0x06000005\n", "palette = 0x06000099\n",
         "[texture 0x06000003]"},
        {"a font texture naming an unknown descriptor", "fontdesc = 0x06000008\n", "fontdesc = 0x06000098\n",
         "[texture 0x06000007]"},
        {"a texture type makegame does not write", "type = native\n", "type = jpeg\n", "[texture 0x06000006]"},
        {"a font grid without room for every character", "grid = 16 14", "grid = 16 13", "grid = 16 13"},
        {"a font pattern without room for every character", "pattern = font 0xFFFFFF 16 16",
         "pattern = font 0xFFFFFF 16 8", "pattern = font 0xFFFFFF 16 8"},
        {"a font pattern whose cells split pixels", "pattern = font 0xFFFFFF 16 16", "pattern = font 0xFFFFFF 16 15",
         "pattern = font 0xFFFFFF 16 15"},
        {"a visual naming an undescribed mesh", "graphic = 0x08000003\n", "graphic = 0x08000099\n",
         "[object 0x04000106]"},
        {"a multi-material naming an undescribed material", "material = 0x08000012\n", "material = 0x08000098\n",
         "[multimaterial 0x08000017]"},
        {"a triangle naming a point not given", "grid = 20 10\n", "point = 0 0 0\nelement = 0\ntriangle = 0 1 2\n",
         "triangle = 0 1 2"},
        {"a script on an object without AI", "Msg AI\n", "Msg\n", "script = 0x07A00010"},
        {"an object naming an unknown instance", "script = 0x07A00010", "script = 0x07A00099",
         "[object 0x04000105]"},
        {"a model naming an unknown function", "file = 0x07A00014 .ofc", "file = 0x07A00094 .ofc",
         "[model 0x07A00011]"},
        {"a draw mode makegame does not write", "draw = special", "draw = later", "draw = later"},
        {"an animated object with a visual", "identity = BaseObject Anims ExtendedObject",
         "identity = BaseObject Anims Visual ExtendedObject", "[object 0x04000105]"},
        {"a skeleton that is not a described group", "skeleton = 0x04000190", "skeleton = 0x04000199",
         "[object 0x04000105]"},
        {"a kit naming an animation as an action", "action = 0x04000182", "action = 0x04000184",
         "[actionkit 0x04000180]"},
        {"a kit slot named twice", "slot = 1 0x0400042C\n", "slot = 1 0x0400042C\nslot = 1 0x04000425\n",
         "slot = 1 0x04000425"},
        {"a kit slot naming an animation", "slot = 437 0x04000426", "slot = 437 0x04000429", "[actionkit 0x04000423]"},
        {"a kit slot past the action numbers", "slot = 437 0x04000426", "slot = 65536 0x04000426",
         "slot = 65536 0x04000426"},
        {"a transition to an action past the kit", "transition = 0 0 0 11", "transition = 0 2 0 11",
         "[action 0x04000182]"},
        {"transition keys that do not ascend", "transition = 0 1 0 5", "transition = 1 1 0 5\ntransition = 0 1 0 5",
         "transition = 0 1 0 5"},
        {"an item value past its 16 bits", "item = 0x04000B26\n", "item = 0x04000B26\nvalue = 0x12000\n",
         "value = 0x12000"},
        {"a hanging chain without links", "PointDynamics links=3", "PointDynamics links=0",
         "modifier = PointDynamics links=0"},
        {"matrices on an object without its matrix part", "identity = BaseObject Visual AdditionalMatrix HasInitialMatrix\nmatrices = 2",
         "identity = BaseObject Visual HasInitialMatrix\nmatrices = 2", "matrices = 2"},
        {"no matrices", "matrices = 2", "matrices = 0", "matrices = 0"},
        {"a pose slot that is no key", "slot1=0x07B300E0", "slot1=bat", "modifier = ScriptedPose slot0"},
        {"a pose slot past the five", "slot3=0x07B300E0", "slot5=0x07B300E0", "modifier = ScriptedPose slot0"},
        {"custom flags past their 16 bits", "custom_flags = 0x8000", "custom_flags = 0x18000",
         "custom_flags = 0x18000"},
        {"custom flags outside the extended part", "name = \"ForgeShed\"\n",
         "name = \"ForgeShed\"\ncustom_flags = 0x8000\n", "custom_flags = 0x8000\nidentity = BaseObject Visual\nposition = -6.2"},
        {"a grid list naming a grid that is not described", "also = 0x04008520", "also = 0x04008598",
         "also = 0x04008598"},
        {"an item value before any item", "[action 0x04000B24]             # stepping left: 1 m a second across its sight\nloop = 0\n",
         "[action 0x04000B24]             # stepping left: 1 m a second across its sight\nloop = 0\nvalue = 1\n",
         "value = 1"},
    };
    testsupport::TempDir dir;
    // Read from the source manifests, not from the copy that the cases overwrite, so it stays the
    // unchanged text throughout.
    const std::string original = ReadText(ManifestDir() + "/Tarvo.txt");
    const std::string game = dir / "game";
    // Takes whatever manifests lie in the copy at the moment of the call and always aims at the
    // same game folder, so each refused run meets a folder that is already built.
    auto run = [&] {
        return testsupport::RunProcess(testsupport::BinDir() + "/makegame", {dir / "manifests", game}, dir.path());
    };
    // Without the recursive option this copies the files directly in the folder and no subfolders.
    // The edits then touch only the copy.
    fs::copy(ManifestDir(), dir / "manifests");
    // The unchanged manifests have to pass first: otherwise a refusal below would say nothing
    // about the mistake put in, and there would be no archive to compare with.
    ASSERT_EQ(run().status, 0);
    const std::string built = dir.Read("game/Tarvo.BF");

    // Nothing has to be undone between rows, since each one starts from `original` and writes the
    // whole file again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed = original;
        size_t at = changed.find(c.from);
        // Stops the whole test when the manifest no longer holds the row's text. Going on would
        // make replace() throw on npos, and a row that changes nothing would test nothing.
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, c.from.size(), c.to);
        dir.Write("manifests/Tarvo.txt", changed);
        // Counted in the changed text because a change may add or drop lines. The "modifier =
        // Shadow texture=0" row, for example, inserts the very line that the message must name,
        // one below the "HeroStart" name.
        const int line = LineOf(changed, c.line);
        ASSERT_GT(line, 0);

        testsupport::ProcessResult r = run();
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("Tarvo.txt:" + std::to_string(line) + ": "), std::string::npos) << r.output;
        EXPECT_EQ(dir.Read("game/Tarvo.BF"), built);
    }
}

// Each row replaces one manifest as a whole and expects exit status 1 with that file's own
// message. The second row shows that a comment and a bare section header don't count as a setting.
// The last two go together: once Sound/Sound is given, the message moves on to Sound/SoundLocal.
TEST(Makegame, ManifestsTheGameCannotDoWithoutAreNamed) {
    struct Case {
        const char* file;
        std::string text;
        const char* message;
    } cases[] = {
        {"Hardware.txt", "", "Hardware.txt: holds no setting"},
        {"RUXA.txt", "# nothing\n[Options]\n", "RUXA.txt: holds no setting"},
        {"Sound.txt", "", "Sound.txt: no [pack Sound/Sound]"},
        {"Sound.txt", "[pack Sound/Sound]\nA = \"a\"\n", "Sound.txt: no [pack Sound/SoundLocal]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new folder for each row, so that the manifest spoilt by the row before is whole again
        // and no archive exists before the run. The last check of the loop depends on that.
        testsupport::TempDir dir;
        fs::copy(ManifestDir(), dir / "manifests");
        dir.Write(std::string("manifests/") + c.file, c.text);
        testsupport::ProcessResult r =
            testsupport::RunProcess(testsupport::BinDir() + "/makegame", {dir / "manifests", dir / "game"}, dir.path());
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // Standard library filesystem exceptions commonly begin their text with these words. The
        // refusal has to come from makegame's own check of the manifests, not from a file
        // operation that failed later on.
        EXPECT_EQ(r.output.find("filesystem error"), std::string::npos) << r.output;
        EXPECT_FALSE(dir.Exists("game/Tarvo.BF"));
    }
}

}  // namespace
}  // namespace sampletest

namespace sampletest {
namespace {

// The tests' folders give the universe another model: the folder then holds
// another engine archive, a model that is not described is refused like any
// manifest mistake, and a key that does not parse is a usage error that
// writes nothing.
TEST(Makegame, TheUniverseModelOptionChangesOnlyWhatTheUniverseRuns) {
    testsupport::TempDir dir;
    // The arguments come by value, so the two folders are added to a copy, after the options. The
    // manifests are read in place here because no run changes them; each game goes to a folder of
    // its own name under `dir`.
    auto make = [&](std::vector<std::string> args, const std::string& game) {
        args.push_back(ManifestDir());
        args.push_back(dir / game);
        return testsupport::RunProcess(testsupport::BinDir() + "/makegame", args, dir.path(), {}, 600);
    };
    testsupport::ProcessResult r = make({}, "road");
    ASSERT_EQ(r.status, 0) << r.output;
    r = make({"--universe-model", SampleFolder::kHarbourFirst}, "harbour");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string road = dir.Read("road/Tarvo.BF"), harbour = dir.Read("harbour/Tarvo.BF");
    // The engine archive must differ, or the option did nothing, while the data pack must match
    // byte for byte. The second check also needs the pack to come out the same from two separate
    // builds, so anything that varies from run to run would break it.
    EXPECT_NE(road, harbour);
    EXPECT_EQ(dir.Read("road/QARData.BF"), dir.Read("harbour/QARData.BF"));

    // This key is well formed but names no model, so it ends with status 1 like a manifest
    // mistake. The keys below fail as arguments and end with status 2 and the usage text.
    r = make({"--universe-model", "0x07B9FFFF"}, "undescribed");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_FALSE(dir.Exists("undescribed/Tarvo.BF"));
    // Four ways to be no key: zero, a word, a number of 33 bits where a key has 32, and digits
    // with a letter left over at the end.
    for (const char* bad : {"0", "harbour", "0x1FFFFFFFF", "12x"}) {
        SCOPED_TRACE(bad);
        r = make({"--universe-model", bad}, "bad");
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("usage: makegame"), std::string::npos) << r.output;
        // Stricter than the check above: not even the folder may be made. The four keys share the
        // name, so a folder left by one would fail those after it too.
        EXPECT_FALSE(dir.Exists("bad"));
    }
}

}  // namespace
}  // namespace sampletest
