// Event-track list files built with the track-list writer, read through the
// loader in archive and stream form, resolved, shared, cloned and freed.

#include <cmath>
#include <cstring>
#include <functional>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "ScriptFixture.h"
#include "TrackListWriter.h"

namespace scripttest {
namespace {

using tracktools::Chars;
using tracktools::Floats;
using tracktools::Join;
using tracktools::Shorts;
using tracktools::Track;
using tracktools::TrackList;

// Each list in these tests is filed under this one key. The damaged-file test expects it in the
// report, and the sharing test uses it to find the loaded address.
constexpr uint32_t kList = 0x52000001;

// Builds a key event whose payload must hold the values that the type bits call for. The size is
// left alone, so a test that wants an odd or short block sets it afterwards.
tracktools::Event Key(uint16_t type, tracktools::Bytes payload, uint32_t flags = 0x0080, uint16_t duration = 10) {
    tracktools::Event e;
    e.duration = duration;
    e.flags = flags;
    e.keyType = type;
    e.payload = std::move(payload);
    return e;
}

// The reference holds the event index in its high half and the track index in its low half:
// 0x00030001 is event 3 of track 1. A mirrored event carries no payload.
tracktools::Event Mirror(uint32_t reference) {
    tracktools::Event e;
    e.flags = 0x0080 | 0x0020;
    e.reference = reference;
    return e;
}

// The payload of an event's block (after its header when it has one).
const uint8_t* Payload(const EVE_Track& t, const EVE_Event& e) {
    uint16_t size;
    // The block size is required by the call but not used here. A null block is passed on as null,
    // which the callers either assert on or hand to FloatsAt.
    const uint8_t* block = EVE_EventBlock(&t, &e, &size);
    if (!block) return nullptr;
    // An odd ul_Data is an inline descriptor whose block is bare data. Otherwise the block opens
    // with a 4-byte header that has to be skipped.
    return (e.ul_Data & 1) ? block : block + 4;
}

// A null pointer gives n zeros, so a missing payload shows up as a failed comparison and not as a
// crash. The copy also puts no alignment demand on p.
std::vector<float> FloatsAt(const uint8_t* p, size_t n) {
    std::vector<float> v(n);
    if (p) std::memcpy(v.data(), p, n * 4);
    return v;
}

std::vector<float> Quaternion(const EVE_Track& t, const EVE_Event& e) {
    float q[4];
    EVE_EventQuaternionGet(q, &t, &e);
    return {q[0], q[1], q[2], q[3]};
}

// The tolerance is far below one step of a stored short (1 / 32767, about 3e-5), so a rotation
// component that is off by a single unit still fails.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
}

struct Report {
    uint32_t key = 0;
    std::string fault;
};
// The handler is a plain function without a context argument of its own, so the report is kept at
// file scope. Only the latest one survives, and a test that loads several bad files must clear it
// before each load.
Report g_report;
void Note(uint32_t key, const char* fault, uint32_t) { g_report = {key, fault ? fault : ""}; }

// Adds track-list loading to the script fixture. Load and Close work as a pair and may be repeated
// within one test, each round with a new archive under the same key.
class TrackLists : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        AI_InitTables();
        g_report = {};
        EVE_SetLoadReportHandler(Note);
    }
    void TearDown() override {
        // The handler goes first, so nothing the base tear down releases can still report into
        // Note.
        EVE_SetLoadReportHandler(nullptr);
        ScriptTest::TearDown();
    }

    // Loads the list's file in the form given (a fresh archive each time).
    EVE_TrackData* Load(const TrackList& list, Form form) {
        // Files of an earlier round would otherwise be packed into this archive too.
        files_.clear();
        streamed_.clear();
        Add(kList, tracktools::BuildTrackList(list));
        // Open takes this form for the stream only, while the archive itself keeps the file form
        // added above. With Form::File no stream is written and this entry is not used.
        streamed_[kList] = tracktools::BuildTrackList(list, form);
        EVE_TrackData* data = nullptr;
        if (form == Form::Stream) {
            Open({kList});
            // Dynamic loading and speed mode must both be on while the callback runs, and both are
            // switched off again below. If the load throws in between, the base tear down ends
            // them.
            LOA_gb_DynamicLoading = 1;
            LOA_BeginSpeedMode(kList, 0);
            EXPECT_TRUE(LOA_IsSpeedModeReading());
            data = LoadFile<EVE_TrackData>(kList, EVE_ul_CallbackLoadTrackList);
            LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
        } else {
            Open();
            data = LoadFile<EVE_TrackData>(kList, EVE_ul_CallbackLoadTrackList);
        }
        return data;
    }

    // Frees the data and then shuts the archive so that the next Load can open another. Null is
    // accepted for loads that gave no data or data that its owners have already freed; the archive
    // is still closed.
    void Close(EVE_TrackData* data) {
        if (data) {
            // A freshly loaded list has a count of 0, and a test may leave another value. Setting
            // it to 1 makes the single release below the last one.
            data->l_NbRefs = 1;
            EVE_FreeTrackData(data);
        }
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        LOA_InitTables();
    }
};

// One list, the form it is loaded in, and the checks on the loaded records. The checks run before
// any resolution, so references and script nodes are still as the load left them.
struct ReadCase {
    const char* name;
    Form form;
    TrackList list;
    std::function<void(const EVE_TrackData&)> check;
};

TEST_F(TrackLists, FilesReadIntoTheirRecords) {
    TrackList unversioned;
    {
        Track t;
        t.flags = 0x0002;
        t.bone = 3;
        t.events = {Key(0x0001, Floats({1, 2, 3})), Key(0x0002, Floats({4, 5, 6, 7, 8, 9}), 0x0081, 20)};
        unversioned.tracks = {t};
    }
    TrackList versioned;
    versioned.version = 0x8001;
    // The check expects 0x0001 from these flags, so 0x8000 and 0x0002 do not reach the loaded
    // record.
    versioned.flags = 0x8003;
    {
        Track t;
        // The loaded flags are 16 bits wide: the high half 0xABCD is dropped, and so is 0x0002,
        // which leaves 0x0080.
        t.events = {Key(0x0001, Floats({1, 1, 1}), 0xABCD0082u)};
        versioned.tracks = {t};
    }
    TrackList shared_flags;
    {
        Track t;
        t.flags = 0x0800;
        // The later events are written with 0x0080 but must read back as 0x0081: they take the
        // first event's 0x0085 without 0x0004, not their own flags.
        t.events = {Key(0x0001, Floats({1, 0, 0}), 0x0085), Key(0x0001, Floats({2, 0, 0})),
                    Key(0x0001, Floats({3, 0, 0}))};
        shared_flags.tracks = {t};
    }
    TrackList byte_durations;
    {
        Track t;
        t.flags = 0x0200;
        // 200 does not fit a signed byte, so this also proves that the one-byte durations are read
        // as unsigned.
        t.events = {Key(0x0001, Floats({0, 0, 0}), 0x0080, 200), Key(0x0001, Floats({0, 0, 0}), 0x0080, 7)};
        byte_durations.tracks = {t};
    }
    TrackList compact;
    {
        Track t;
        t.flags = 0x8000 | 0x0001;
        // Only the low half, 0x5678, is kept, in uw_Extra. The 0x8000 bit that marks the compact
        // record is gone from the loaded flags, and the track has no events.
        t.compactValue = 0x12345678;
        compact.tracks = {t};
    }
    TrackList rotation_floats;
    rotation_floats.tracks = {Track{}};
    // Scaled by 32767 and rounded, 0.6 gives 19660 (from 19660.2) and 0.8 gives 26214 (from
    // 26213.6). The loaded type changes from 0x0010 to 0x1010 to say that the values are shorts.
    rotation_floats.tracks[0].events = {Key(0x0010, Floats({0, 0.6f, 0, 0.8f}))};
    // Floats a file can hold that no short can: they must not wrap round.
    TrackList rotation_out_of_range;
    rotation_out_of_range.tracks = {Track{}};
    rotation_out_of_range.tracks[0].events = {Key(0x0010, Floats({std::nanf(""), 3.0f, -1e30f, 1.0f}))};
    TrackList rotation_shorts;
    rotation_shorts.tracks = {Track{}};
    rotation_shorts.tracks[0].events = {Key(0x1010, Shorts({0, 19660, 0, 26214}))};
    TrackList compressed;
    {
        Track t;
        // The second key is a delta on the first, so their order matters: a delta with no rotation
        // before it is refused, as the damaged-file test shows.
        t.events = {Key(0x0090, Shorts({0, 0, 16384})), Key(0x0110, Join({Shorts({100}), Chars({-2, 3})})),
                    Key(0x2001, Join({Shorts({2048}), Chars({-8, 16})}))};
        compressed.tracks = {t};
    }
    TrackList one_size;
    {
        Track t;
        t.flags = 0x2000;
        t.events = {Key(0x0010, Floats({1, 0, 0, 0})), Key(0x0010, Floats({0, 1, 0, 0})),
                    Key(0x0010, Floats({0, 0, 0, 1}))};
        one_size.tracks = {t};
    }
    TrackList mirrored;
    {
        Track a, b;
        // The mirror names event 3 of track 1, which comes later in the file than the mirror
        // itself, so it cannot be bound while track 0 is being read.
        a.events = {Key(0x0001, Floats({1, 1, 1})), Mirror(0x00030001)};
        for (int i = 0; i < 4; ++i) b.events.push_back(Key(0x0001, Floats({float(i), 0, 0})));
        mirrored.tracks = {a, b};
    }
    TrackList ends;
    ends.tracks = {Track{}};
    ends.tracks[0].events = {Key(0x0041, Floats({1, 2, 3, 4, 5, 6})),
                             Key(0x0004, tracktools::MatrixBytes(worldtools::Matrix::Translation(1, 2, 3)))};
    TrackList curve;
    curve.tracks = {Track{}};
    // The two shorts 2 and 0 form the 32-bit count 2. Two rates then need three floats: the first
    // rate, the time at which it ends, and the second rate.
    curve.tracks[0].events = {Key(0x0009, Join({Floats({1, 2, 3}), Shorts({2, 0}), Floats({0.5f, 0.25f, 2.0f})}))};

    const ReadCase cases[] = {
        {"unversioned keys", Form::File, unversioned,
         [](const EVE_TrackData& d) {
             ASSERT_EQ(d.uw_NumTracks, 1);
             const EVE_Track& t = d.pst_AllTracks[0];
             EXPECT_EQ(t.uw_Flags, 0x0002);
             EXPECT_EQ(t.uw_Gizmo, 3);
             EXPECT_EQ(t.pst_GO, nullptr);
             ASSERT_EQ(t.uw_NumEvents, 2);
             EXPECT_EQ(t.pst_AllEvents[0].uw_NumFrames, 10);
             EXPECT_EQ(t.pst_AllEvents[1].uw_NumFrames, 20);
             EXPECT_EQ(t.pst_AllEvents[1].uw_Flags, 0x0081);
             EXPECT_EQ(EVE_EventTypeGet(&t, &t.pst_AllEvents[0]), 0x0001);
             EXPECT_EQ(FloatsAt(Payload(t, t.pst_AllEvents[0]), 3), (std::vector<float>{1, 2, 3}));
             EXPECT_EQ(FloatsAt(Payload(t, t.pst_AllEvents[1]), 6), (std::vector<float>{4, 5, 6, 7, 8, 9}));
         }},
        {"versioned: 32-bit event flags", Form::File, versioned,
         [](const EVE_TrackData& d) {
             EXPECT_EQ(d.uw_Flags, 0x0001);
             ASSERT_EQ(d.uw_NumTracks, 1);
             EXPECT_EQ(d.pst_AllTracks[0].pst_AllEvents[0].uw_Flags, 0x0080);
         }},
        {"shared flags keep 0x0004 on the first event only", Form::File, shared_flags,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             ASSERT_EQ(t.uw_NumEvents, 3);
             EXPECT_EQ(t.pst_AllEvents[0].uw_Flags, 0x0085);
             EXPECT_EQ(t.pst_AllEvents[1].uw_Flags, 0x0081);
             EXPECT_EQ(t.pst_AllEvents[2].uw_Flags, 0x0081);
             EXPECT_EQ(FloatsAt(Payload(t, t.pst_AllEvents[2]), 1), (std::vector<float>{3}));
         }},
        {"8-bit durations", Form::Stream, byte_durations,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             EXPECT_EQ(t.pst_AllEvents[0].uw_NumFrames, 200);
             EXPECT_EQ(t.pst_AllEvents[1].uw_NumFrames, 7);
         }},
        {"a compact record keeps its value and drives the owner", Form::File, compact,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             EXPECT_EQ(t.uw_Extra, 0x5678);
             EXPECT_EQ(t.uw_Flags, 0x0001);
             EXPECT_EQ(t.pst_GO, nullptr);
             EXPECT_EQ(t.uw_NumEvents, 0);
         }},
        {"a rotation of four floats is kept as shorts", Form::File, rotation_floats,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             EXPECT_EQ(EVE_EventTypeGet(&t, &t.pst_AllEvents[0]), 0x1010);
             uint16_t size;
             ASSERT_NE(EVE_EventBlock(&t, &t.pst_AllEvents[0], &size), nullptr);
             // The 4-byte header plus four shorts: 4 + 8 = 12, where four floats would have made
             // 20.
             EXPECT_EQ(size, 12);
             ExpectNear(Quaternion(t, t.pst_AllEvents[0]), {0, 19660 / 32767.0f, 0, 26214 / 32767.0f});
         }},
        {"a rotation's NaN becomes 0 and its floats out of range saturate", Form::File, rotation_out_of_range,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             // Shorts reach down to -32768, so the saturated value lies just below -1, at about
             // -1.00003.
             ExpectNear(Quaternion(t, t.pst_AllEvents[0]), {0, 1, -32768 / 32767.0f, 1});
         }},
        {"a stream's rotation is read as shorts", Form::Stream, rotation_shorts,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             ExpectNear(Quaternion(t, t.pst_AllEvents[0]), {0, 19660 / 32767.0f, 0, 26214 / 32767.0f});
         }},
        {"compressed rotations and positions", Form::File, compressed,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             ASSERT_EQ(t.uw_NumEvents, 3);
             // Absolute: z = 16384 / 32767, w = sqrt(1 - z^2) = 0.8660166 -> 28377.
             ExpectNear(Quaternion(t, t.pst_AllEvents[0]), {0, 0, 16384 / 32767.0f, 28377 / 32767.0f});
             // Delta on (0, 0, 16384): (100, -2, 16387); w = sqrt(1 - 0.2501155)
             // -> 28375; -2 / 32767 stored as trunc(-2 + 0.5) = -1.
             ExpectNear(Quaternion(t, t.pst_AllEvents[1]),
                        {100 / 32767.0f, -1 / 32767.0f, 16387 / 32767.0f, 28375 / 32767.0f});
             // Compressed positions count in steps of 1 / 1024, so 2048 becomes 2. All three
             // results are exact in binary, which is why they can be compared without a tolerance.
             EXPECT_EQ(FloatsAt(Payload(t, t.pst_AllEvents[2]), 3),
                       (std::vector<float>{2.0f, -8 / 1024.0f, 16 / 1024.0f}));
         }},
        {"one data size: inline descriptors into the track's block", Form::File, one_size,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             ASSERT_EQ(t.uw_NumEvents, 3);
             ASSERT_NE(t.p_DataBlock, nullptr);
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(t.pst_AllEvents[i].ul_Data & 1, 1u);
                 EXPECT_EQ(EVE_EventTypeGet(&t, &t.pst_AllEvents[i]), 0x1010);
                 // Each rotation is four shorts without a header, so the slices are 8 bytes apart:
                 // event 2 starts at byte 16 of the track's block.
                 EXPECT_EQ(Payload(t, t.pst_AllEvents[i]), t.p_DataBlock + 8 * i);
             }
             ExpectNear(Quaternion(t, t.pst_AllEvents[0]), {1, 0, 0, 0});
             ExpectNear(Quaternion(t, t.pst_AllEvents[1]), {0, 1, 0, 0});
             ExpectNear(Quaternion(t, t.pst_AllEvents[2]), {0, 0, 0, 1});
         }},
        {"a mirrored reference waits for resolution", Form::Stream, mirrored,
         [](const EVE_TrackData& d) {
             ASSERT_EQ(d.uw_NumTracks, 2);
             const EVE_Track& t = d.pst_AllTracks[0];
             EXPECT_NE(t.uw_Flags & EVE_C_Track_HasReferences, 0);
             // Until it is resolved, ul_Data is the raw reference and not an address. Its low bit
             // is set here only because the track index is 1, so Payload must not be used on such
             // an event.
             EXPECT_EQ(t.pst_AllEvents[1].ul_Data, 0x00030001u);
         }},
        {"a time curve follows its key", Form::File, curve,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             const uint8_t* p = Payload(t, t.pst_AllEvents[0]);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(FloatsAt(p, 3), (std::vector<float>{1, 2, 3}));
             uint32_t n;
             std::memcpy(&n, p + 12, 4);
             EXPECT_EQ(n, 2u);
             EXPECT_EQ(FloatsAt(p + 16, 3), (std::vector<float>{0.5f, 0.25f, 2.0f}));
             const EVE_Event* e = &t.pst_AllEvents[0];
             EXPECT_EQ(reinterpret_cast<const uint8_t*>(EVE_EventDataGet(&t, e)), p);
             EXPECT_EQ(EVE_EventTimeCurveGet(&t, e), p + 12);
             // Rate 0.5 until 0.25, then 2.
             EXPECT_FLOAT_EQ(EVE_EventTimeWarp(&t, e, 0.1f), 0.05f);
             EXPECT_FLOAT_EQ(EVE_EventTimeWarp(&t, e, 0.25f), 0.125f);
             // Traced: 0.25 at rate 0.5 gives 0.125, and the remaining 0.25 at rate 2 gives 0.5,
             // together 0.625.
             EXPECT_FLOAT_EQ(EVE_EventTimeWarp(&t, e, 0.5f), 0.625f);
         }},
        {"an end value and a matrix", Form::File, ends,
         [](const EVE_TrackData& d) {
             const EVE_Track& t = d.pst_AllTracks[0];
             ASSERT_EQ(t.uw_NumEvents, 2);
             const auto* end = EVE_EventEndValueGet(&t, &t.pst_AllEvents[0]);
             ASSERT_NE(end, nullptr);
             EXPECT_EQ(FloatsAt(end, 3), (std::vector<float>{4, 5, 6}));
             EXPECT_EQ(EVE_EventTimeCurveGet(&t, &t.pst_AllEvents[0]), nullptr);
             // Without a time curve the time comes back unchanged.
             EXPECT_FLOAT_EQ(EVE_EventTimeWarp(&t, &t.pst_AllEvents[0], 0.3f), 0.3f);
             const auto* m = EVE_EventMatrixGet(&t, &t.pst_AllEvents[1]);
             ASSERT_NE(m, nullptr);
             const tracktools::Bytes want = tracktools::MatrixBytes(worldtools::Matrix::Translation(1, 2, 3));
             EXPECT_EQ(std::memcmp(m, want.data(), want.size()), 0);
             // Type 0x0004 holds a matrix alone, so the getter for ordinary key values has nothing
             // to return.
             EXPECT_EQ(EVE_EventDataGet(&t, &t.pst_AllEvents[1]), nullptr);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EVE_TrackData* data = Load(c.list, c.form);
        ASSERT_NE(data, nullptr) << g_report.fault;
        EXPECT_EQ(g_report.fault, "");
        // Loading does not count as owning. The count rises when an object resolves the list, as
        // the sharing test shows.
        EXPECT_EQ(data->l_NbRefs, 0);
        // A failed ASSERT inside a check returns from the lambda only, so Close still runs and the
        // next case starts from a closed archive.
        c.check(*data);
        Close(data);
    }
}

TEST_F(TrackLists, ResolutionBindsReferencesAndConvertsNodesOnce) {
    TrackList list;
    Track a, b;
    a.events = {Key(0x0001, Floats({1, 1, 1})), Mirror(0x00030001)};
    for (int i = 0; i < 4; ++i) b.events.push_back(Key(0x0001, Floats({float(i), 0, 0})));
    tracktools::Event script;
    script.flags = 0x0040;
    // The value 5 stands first in a file node and the category last, and 31 is the category that
    // ends the list. Resolution turns these into AI_Node records in place.
    script.nodes = {{5, 33, 0, 1}, {0, 0, 0, 31}};
    b.events.push_back(script);
    list.tracks = {a, b};
    EVE_TrackData* data = Load(list, Form::File);
    ASSERT_NE(data, nullptr) << g_report.fault;
    const EVE_Track& t0 = data->pst_AllTracks[0];
    const EVE_Track& t1 = data->pst_AllTracks[1];
    // Track 1 has no mirrored event, but its script nodes also wait for resolution, so it carries
    // the same flag.
    EXPECT_NE(t1.uw_Flags & EVE_C_Track_HasReferences, 0);
    // The second pass must change nothing. Nodes that were already converted would be garbled if
    // they were converted again, and EVE_C_Data_Resolved tells that the work is done.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EVE_TrackListLoadShared(data);
        EXPECT_NE(data->uw_Flags & EVE_C_Data_Resolved, 0);
        // A resolved mirror holds the same ul_Data as its target, so both events use one block and
        // no values are copied.
        EXPECT_EQ(t0.pst_AllEvents[1].ul_Data, t1.pst_AllEvents[3].ul_Data);
        EXPECT_EQ(FloatsAt(Payload(t1, t0.pst_AllEvents[1]), 1), (std::vector<float>{3}));
        const auto* nodes = reinterpret_cast<const AI_Node*>(Payload(t1, t1.pst_AllEvents[4]));
        ASSERT_NE(nodes, nullptr);
        EXPECT_EQ(nodes[0].uc_Category, AI_C_CatConstant);
        EXPECT_EQ(nodes[0].w_Param, AI_C_TypeIndex_Int);
        EXPECT_EQ(nodes[0].l_Value, 5);
        EXPECT_EQ(nodes[1].uc_Category, AI_C_Category_End);
    }
    Close(data);
}

// Sizes in the file need not keep blocks aligned; in memory a block of its
// own starts on a 4-byte boundary, so nodes and floats are read in place.
TEST_F(TrackLists, BlocksOfOddSizesLandAligned) {
    TrackList list;
    Track t;
    tracktools::Event odd = Key(0x0001, Floats({1, 2, 3}));
    // The key needs 16 bytes, 4 of header and 12 of floats. One byte more puts the script block
    // that follows at an odd offset in the file.
    odd.size = 17;
    tracktools::Event script;
    script.flags = 0x0040;
    script.nodes = {{5, 33, 0, 1}, {0, 0, 0, 31}};
    t.events = {odd, script, Key(0x0001, Floats({4, 5, 6}))};
    list.tracks = {t};
    EVE_TrackData* data = Load(list, Form::File);
    ASSERT_NE(data, nullptr) << g_report.fault;
    const EVE_Track& track = data->pst_AllTracks[0];
    for (int i = 0; i < 3; ++i) {
        // Alignment also keeps the low bit of the address clear. With that bit set, the block
        // would be taken for an inline descriptor.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(track.pst_AllEvents[i].ul_Data) % 4, 0u) << i;
    }
    const auto* nodes = reinterpret_cast<const AI_Node*>(Payload(track, track.pst_AllEvents[1]));
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes[0].l_Value, 5);
    EXPECT_EQ(nodes[1].uc_Category, AI_C_Category_End);
    EXPECT_EQ(FloatsAt(Payload(track, track.pst_AllEvents[2]), 3), (std::vector<float>{4, 5, 6}));
    Close(data);
}

// For each kind of damage the load must return null and report the list's key with the exact fault
// text, without ending in a fatal error.
TEST_F(TrackLists, DamagedFilesAreReportedAndGiveNoData) {
    auto one = [](Track t) {
        TrackList l;
        l.tracks = {std::move(t)};
        return l;
    };
    Track too_small;
    too_small.events = {Key(0x0001, Floats({1, 2, 3}))};
    too_small.dataSize = 8;
    Track short_block;
    short_block.events = {Key(0x0001, Floats({1, 2, 3}))};
    short_block.events[0].size = 8;
    Track one_size;
    one_size.flags = 0x2000;
    one_size.events = {Key(0x0001, Floats({1, 2, 3})), Key(0x0001, Floats({1, 2, 3}))};
    // Two events of three floats need at least 24 bytes, and the track claims 12.
    one_size.dataSize = 12;
    Track no_end;
    tracktools::Event script;
    script.flags = 0x0040;
    script.nodes = {{5, 33, 0, 1}};
    no_end.events = {script};
    Track delta;
    delta.events = {Key(0x0110, Join({Shorts({1}), Chars({1, 1})}))};
    Track missing;
    // Event 9 of track 0, which has only two events.
    missing.events = {Key(0x0001, Floats({1, 2, 3})), Mirror(0x00090000)};
    Track self;
    self.events = {Mirror(0x00000000)};
    Track curve;
    // The count becomes 0x7FFF7FFF with no floats behind it. Multiplied by 4 it no longer fits 32
    // bits, so a bounds check that wraps would let it through.
    curve.events = {Key(0x0009, Join({Floats({1, 2, 3}), Shorts({0x7FFF, 0x7FFF})}))};
    TrackList many;
    many.trackCount = 500;
    struct Case {
        const char* name;
        TrackList list;
        const char* fault;
    } cases[] = {
        {"more tracks than the file holds", many, "track count runs past the end"},
        {"a data size short of its events", one(too_small), "event data runs past the track's data size"},
        {"a key block short of its values", one(short_block), "key data runs past its block"},
        {"one data size short of its events", one(one_size), "events need more than the track's data size"},
        {"a node list without its end", one(no_end), "node list has no end node"},
        {"a delta rotation first", one(delta), "delta rotation without a previous key"},
        {"a reference to a missing event", one(missing), "mirrored reference to a missing event"},
        {"a reference to itself", one(self), "mirrored reference to an event without data of its own"},
        {"a time curve past the end", one(curve), "time curve runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the report of the previous case could stand in for one that never came.
        g_report = {};
        EVE_TrackData* data = Load(c.list, Form::File);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(g_report.key, kList);
        EXPECT_EQ(g_report.fault, c.fault);
        Close(data);
    }
    // A file cut anywhere inside gives no data either.
    TrackList whole = one(too_small);
    // With the wrong size removed the file is whole, so each failure below is due to the cut
    // alone.
    whole.tracks[0].dataSize.reset();
    const tracktools::Bytes bytes = tracktools::BuildTrackList(whole);
    // Stops one byte short of the full size, since the uncut file would load. The fault text
    // depends on where the cut falls, so only its presence is checked.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        files_.clear();
        Add(kList, tracktools::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        Open();
        g_report = {};
        EVE_TrackData* data = LoadFile<EVE_TrackData>(kList, EVE_ul_CallbackLoadTrackList);
        EXPECT_EQ(data, nullptr);
        EXPECT_NE(g_report.fault, "");
        Close(data);
    }
}

TEST_F(TrackLists, SharedDataLivesUntilItsLastOwnerAndAClonesIsItsOwn) {
    TrackList list;
    Track t;
    t.events = {Key(0x0001, Floats({1, 2, 3})), Key(0x0001, Floats({4, 5, 6}))};
    list.tracks = {t, t};
    EVE_TrackData* data = Load(list, Form::File);
    ASSERT_NE(data, nullptr);
    OBJ_tdst_GameObject* owners[2];
    for (OBJ_tdst_GameObject*& o : owners) {
        o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        EVE_AllocObjectTrackList(o);
        // The new track list comes with data of its own, which must be released before the pointer
        // is replaced or it would leak.
        EVE_FreeTrackData(o->pst_Extended->pst_Events->pst_SharedData);
        o->pst_Extended->pst_Events->pst_SharedData = data;
        // Resolving counts the object as an owner and gives it its own playback states, one for
        // each of the two tracks. The events themselves stay shared.
        EVE_TrackListResolve(o, 1);
        ASSERT_NE(o->pst_Extended->pst_Events->p_States, nullptr);
        EXPECT_EQ(o->pst_Extended->pst_Events->ul_NbStates, 2u);
    }
    EXPECT_EQ(data->l_NbRefs, 2);

    // The clone: its own data, tracks and blocks, with the same events.
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    EVE_TrackListCopy(owners[0], copy, 0);
    const EVE_TrackData* cloned = copy->pst_Extended->pst_Events->pst_SharedData;
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, data);
    EXPECT_EQ(cloned->l_NbRefs, 1);
    ASSERT_EQ(cloned->uw_NumTracks, 2);
    const EVE_Track& ct = cloned->pst_AllTracks[1];
    EXPECT_NE(ct.p_DataBlock, data->pst_AllTracks[1].p_DataBlock);
    const uint8_t* p = Payload(ct, ct.pst_AllEvents[1]);
    // The upper bound relies on the clone placing a track's data block below its event array in
    // memory.
    EXPECT_TRUE(p >= ct.p_DataBlock && p < reinterpret_cast<const uint8_t*>(ct.pst_AllEvents));
    EXPECT_EQ(FloatsAt(p, 3), (std::vector<float>{4, 5, 6}));
    EVE_FreeObjectTrackList(copy);
    OBJ_GameObject_Remove(copy, 0);

    // Loaded addresses are looked up by file position, not by key, so the position is fetched
    // while the archive is open.
    const uint32_t locator = BIG_ul_SearchKeyToPos(kList);
    EVE_FreeObjectTrackList(owners[0]);
    EXPECT_EQ(data->l_NbRefs, 1);
    EXPECT_EQ(LOA_GetAddressFromKey(locator), plat::ToEngineAddress(data));
    EVE_FreeObjectTrackList(owners[1]);
    // The last release also takes the address out of the loader's table, so a later load cannot be
    // handed freed memory. From here on data dangles, which is why Close gets null.
    EXPECT_EQ(LOA_GetAddressFromKey(locator), BIG_C_InvalidKey);
    for (OBJ_tdst_GameObject* o : owners) OBJ_GameObject_Remove(o, 0);
    Close(nullptr);
}

TEST_F(TrackLists, RingTracksKeepTheirLatestEvents) {
    // Two ring tracks of three events and one of five. The list holds the only reference to its
    // data and one state per track.
    EVE_TrackList* list = EVE_AllocTrackList(2, 3, 1, 5);
    ASSERT_NE(list, nullptr);
    EVE_TrackData* data = list->pst_SharedData;
    ASSERT_EQ(data->uw_NumTracks, 3);
    EXPECT_EQ(data->l_NbRefs, 1);
    ASSERT_EQ(list->ul_NbStates, 3u);
    const uint16_t capacities[3] = {3, 3, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data->pst_AllTracks[i].uw_Flags, EVE_C_Track_Ring);
        EXPECT_EQ(data->pst_AllTracks[i].uw_Gizmo, 0xFFFF);
        EXPECT_EQ(data->pst_AllTracks[i].uw_NumEvents, 0);
        EXPECT_EQ(list->p_States[i].uw_RingSize, capacities[i]);
    }
    EVE_Track* t = &data->pst_AllTracks[0];
    EVE_TrackState* s = &list->p_States[0];
    // Five events appended to a ring of three: the last three stay, oldest
    // first.
    for (uint16_t n = 0; n < 5; ++n) {
        EVE_Event* e = EVE_AddKeyEvent(t, s, t->uw_NumEvents);
        ASSERT_NE(e, nullptr);
        // From the fourth append on, a used slot is handed out again, so this proves that its old
        // duration was cleared.
        EXPECT_EQ(e->uw_NumFrames, 0);
        e->uw_NumFrames = static_cast<uint16_t>(100 + n);
    }
    EXPECT_EQ(t->uw_NumEvents, 3);
    // Once the ring is full, each append moves the start by one: five events in three slots leave
    // it at 2. Slot 2 then holds 102, and slots 0 and 1 hold 103 and 104.
    EXPECT_EQ(s->uw_RingStart, 2);
    for (uint32_t i = 0; i < 3; ++i) {
        const EVE_Event* e = EVE_GetKeyEvent(t, s, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->uw_NumFrames, 102 + i);
    }
    EXPECT_EQ(EVE_GetKeyEvent(t, s, 3), nullptr);
    // A track that is no ring answers only inside its events.
    EVE_Track plain{};
    plain.pst_AllEvents = t->pst_AllEvents;
    plain.uw_NumEvents = 2;
    // The state passed in still has its ring start at 2. A track without the ring flag ignores it
    // and uses the index directly.
    EXPECT_EQ(EVE_AddKeyEvent(&plain, s, 1), &t->pst_AllEvents[1]);
    EXPECT_EQ(EVE_AddKeyEvent(&plain, s, 2), nullptr);
    EXPECT_EQ(EVE_GetKeyEvent(&plain, s, 2), nullptr);

    // Slices of the key type's size, one per ring event.
    EVE_AllocEventData(t, s, EVE_C_EventType_Keys, 0x0011);
    ASSERT_NE(t->p_DataBlock, nullptr);
    for (uint16_t i = 0; i < 3; ++i) {
        const EVE_Event& e = t->pst_AllEvents[i];
        EXPECT_EQ(e.uw_Flags, EVE_C_EventType_Keys);
        // Slices follow the array slots, not the ring order. Each is 32 bytes: 4 of header, 12 for
        // type bit 0x0001 and 16 for 0x0010.
        EXPECT_EQ(e.ul_Data, reinterpret_cast<uintptr_t>(t->p_DataBlock + 32 * i));
        uint16_t size = 0;
        ASSERT_NE(EVE_EventBlock(t, &e, &size), nullptr);
        EXPECT_EQ(size, 32);
        EXPECT_EQ(EVE_EventTypeGet(t, &e), 0x0011);
    }
    EVE_FreeTrackListEvents(list);
}

// The size is the 4-byte header plus a part for each type bit: 12 for 0x0001, 24 for 0x0002, 68
// for 0x0004 and 16 for 0x0010. Bit 0x0040 adds end values: 0x0041 is 4 + 12 + 12 = 28. With
// 0x0003 the end part is only 12 bytes, not 36. Rotations count as four floats here, before any
// packing into shorts.
TEST(TrackListSizes, KeyBlocksByTheirTypeBits) {
    struct Case {
        uint16_t type;
        uint32_t bytes;
    } cases[] = {
        {0x0000, 4},        {0x0001, 16},       {0x0003, 40},        {0x0004, 72},
        {0x0010, 20},       {0x0011, 32},       {0x0014, 88},        {0x0041, 28},
        {0x0044, 140},      {0x0050, 36},       {0x0053, 4 + 36 + 16 + 12 + 16},
        {0x0057, 4 + 36 + 16 + 68 + 12 + 68 + 16},
    };
    for (const Case& c : cases) EXPECT_EQ(EVE_KeyBlockSize(c.type), c.bytes) << std::hex << c.type;
}

}  // namespace
}  // namespace scripttest
