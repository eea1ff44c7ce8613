#pragma once
// Writer of sound bank files "<bank>.SB0": the 28-byte header, the 100-byte
// events, the 128-byte stored resources, the data area, the sub-block table
// {kind, size} and the sub-blocks. Also the stored records of every resource
// type and the tables composites keep in the data area. Little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qartools {

using StoredRecord = std::array<uint8_t, 128>;

struct SoundBank {
    uint32_t version = 0x000A0004;
    std::vector<std::array<uint8_t, 100>> events;
    std::vector<StoredRecord> resources;
    std::vector<uint8_t> data;  // the data area
    struct SubBlock {
        uint32_t kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<SubBlock> sub_blocks;
};

std::vector<uint8_t> BuildSoundBank(const SoundBank& bank);

// Sets a word of a stored record or table.
void PutWord(uint8_t* at, uint32_t value);

// A 16-bit PCM sample. `offset` is where its bytes lie in the sub-block that
// the sub-block choice names (software 1 -> kind 1; pairs == limit -> kind 2;
// else kind 0), or in nothing when streamed (then `file` names its file).
struct StoredSampleSpec {
    uint32_t id = 0;
    uint32_t offset = 0;
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint32_t attack_bytes = 0;  // the whole sample when it does not loop
    uint32_t loop_bytes = 0;
    bool loop = false;
    bool software = false;
    bool streamed = false;
    bool is3d = false;
    bool pan = true;
    int32_t volume = 0;  // 16.16 dB
    uint32_t encoding = 1;
    uint32_t pairs = 0;
    int32_t limit = -1;
    std::string file;
    uint32_t attack_frames = 0;     // 0: from the bytes
    uint32_t bytes_per_second = 0;  // 0: from the rate
};
StoredRecord StoredSample(const StoredSampleSpec& s);
StoredRecord StoredSilence(uint32_t id, int32_t seconds_16_16);
// type 4: elements at `table` (one id each).
StoredRecord StoredSequence(uint32_t id, uint32_t table, uint32_t count, bool loop, uint32_t loop_start,
                            uint32_t loop_end, uint32_t loop_count);
// type 8: elements {id, key} at `table`.
StoredRecord StoredSwitch(uint32_t id, uint32_t table, uint32_t count, uint32_t slot, uint32_t default_key,
                          bool dynamic);
// type 10: elements {id, weight 16.16, repeat allowed} at `table`.
StoredRecord StoredRandom(uint32_t id, uint32_t table, uint32_t count, int32_t silence_weight, bool silence_twice);
// type 12: parts {id, group, group end, repeat, 0} at `table`; `ending` from the
// table's start, -1 none.
StoredRecord StoredTheme(uint32_t id, uint32_t table, uint32_t parts, uint32_t loop_index, bool no_loop,
                         uint32_t ending, uint32_t transition_mode);
// type 13: a streamed multitrack file of the packs, `tracks` records of 5
// words (rate, bits | channels << 16, decoder type, level, length) at `table`.
StoredRecord StoredMultiTrack(uint32_t id, uint32_t channel, uint32_t table, uint32_t tracks, const std::string& file,
                              uint32_t size, bool loop);
// type 14: layers of 7 words at `table`.
StoredRecord StoredMultiLayer(uint32_t id, uint32_t table, uint32_t layers);

// Appends words to a data area and gives the offset where they start.
uint32_t AppendWords(std::vector<uint8_t>& area, const std::vector<uint32_t>& words);

// A tone of `frames` 16-bit frames (interleaved when stereo).
std::vector<uint8_t> ToneBytes(uint32_t frames, uint16_t channels, double hz, uint32_t rate, int16_t amplitude);

// Event records (100 bytes). References to events and resources are their
// indices in the bank; the loader resolves them.
using EventRecord = std::array<uint8_t, 100>;
// An event of any kind with the given words at their offsets; the
// initialised flag is left to the loader.
EventRecord SoundEvent(uint32_t editor_id, uint32_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& words);
// Kind 1: plays a resource. No own roll-off (-2), pitch factor 1.0, fade-in
// 0, interruptible, updated, with Doppler.
struct PlayEventSpec {
    uint32_t editor_id = 0;
    uint32_t resource = 0;
    bool is3d = false;
    bool interruptible = true;
    bool update = true;
    bool voice_group = false;
    int32_t fade_in = 0;  // 16.16 seconds, -0x10000 for the project default
    uint32_t fade_in_curve = 0;
    int32_t random_pitch = 0;
    int32_t pitch_factor = 0x10000;
};
EventRecord PlayEvent(const PlayEventSpec& s);
// Kinds 5, 6 and 7: one extra input, A x input + B.
EventRecord ExtraEvent(uint32_t editor_id, uint32_t kind, uint32_t resource, int32_t a, int32_t b);
// Kind 2: stops the target's instances; kind 3: everything on the object.
EventRecord StopEvent(uint32_t editor_id, uint32_t target, int32_t fade, uint32_t curve);
EventRecord StopAllEvent(uint32_t editor_id, int32_t fade, uint32_t curve);
// Kind 4.
EventRecord StopNGoEvent(uint32_t editor_id, uint32_t target, uint32_t go, int32_t fade, bool no_wait,
                         bool stop_all);
// Kind 10: a type (whole_type) or object volume with a fade, or with a
// channel (not -1) a multitrack channel value.
EventRecord VolumeEvent(uint32_t editor_id, bool whole_type, int32_t target_db, int32_t fade, int32_t channel);
// Kind 11: the pairs {editor id, value} go to the data area.
EventRecord SwitchEvent(SoundBank& bank, uint32_t editor_id, uint32_t index, uint32_t default_event, bool dynamic,
                        const std::vector<std::pair<uint32_t, int32_t>>& pairs);

// The sample game's bank "harbour" (resources in this order): a stereo looping
// ambience and a mono looping creak with the 3D flag (hardware), a one-shot
// bell (hardware), the streamed harbour music (software, "harbour.str"), a
// random container of three gull cries with silence, the music's two phrases
// as software samples, a theme playing those phrases, the menus' select
// (2400 Hz, an eighth of a second) and hover (2000 Hz) cues, and the lane
// gate's start (620 Hz, 0.4 s) and shut (380 Hz, 0.3 s) sounds, the fight
// music (a looping 2 s phrase of two low notes, 147 and 196 Hz), the
// dialogue's voice lines, a blade's hit (2800 Hz, 0.15 s) and its clash on a
// block (3300 Hz, 0.1 s), the lantern chain's knock (1040 Hz, 0.15 s) and a
// cinematic's skip (1500 Hz, 0.2 s), the companion's lines and the save
// box's chime (1620 Hz, 0.4 s), the bat swarm's squeaks (its rising as
// the hero comes, a bat taken by his blade, the swarm's end), and the
// moon-rod chamber's tones (its column's moves, its rods' transfers, its
// light), the antagonist's lines, the companion's shot (3600 Hz, 0.2 s) and
// her call-out line.
SoundBank HarbourBank();
enum HarbourResource : uint32_t {
    kHarbourAmbience = 0,
    kHarbourCreak = 1,
    kHarbourBell = 2,
    kHarbourMusic = 3,
    kHarbourGulls = 4,
    kHarbourTheme = 10,
    kMenuSelect = 11,
    kMenuHover = 12,
    kGateStart = 13,
    kGateShut = 14,
    // The dialogue's voice lines (SpeechTone), in the order of their events.
    kVoiceHeroFirst = 15,
    kVoiceHeroSecond = 16,
    kVoiceNarratorQuay = 17,
    kVoiceNarratorIntro = 18,
    kBladeHit = 19,
    kBladeClash = 20,
    kFightMusic = 21,
    kCinematicSkip = 22,
    kLanternKnock = 23,
    // The companion's two lines at the warehouse (SpeechTone).
    kVoiceCompanionSent = 24,
    kVoiceCompanionReminder = 25,
    // The title scene's music and the credits' music and end music: looping
    // tones of their own.
    kTitleMusic = 26,
    kCreditsMusic = 27,
    kCreditsEndMusic = 28,
    // The chime of the in-game menus' save box.
    kSaveBoxChime = 29,
    // The bat swarm's: its flutter, a looped high tone, and the squeak of a
    // bat taken.
    kBatSwarmRise = 30,
    kBatTaken = 31,
    // The moon-rod chamber's: the column's grind as a move starts and its
    // thud as it stops, a rod's transfer starting and ending, and the
    // light's start, its first beam reaching the receptor and its end.
    kMoonMoveStart = 32,
    kMoonMoveStop = 33,
    kMoonTransferStart = 34,
    kMoonTransferEnd = 35,
    kMoonLightStart = 36,
    kMoonFirstBeam = 37,
    kMoonBeamsEnd = 38,
    // The antagonist's lines in the arena (SpeechTone), one a line id he
    // speaks, in the order of kAntagonistLines: kVoiceAntagonistFirst + k.
    kVoiceAntagonistFirst = 39,
    // The companion's shot: a short high tone, after the antagonist's 16
    // lines.
    kCompanionShot = 55,
    // Her call when the hero looks at her (SpeechTone).
    kVoiceCompanionCall = 56,
};
// Its events, by editor id (indices in this order).
enum HarbourEvent : uint32_t {
    kHarbourEventAmbience = 0x00A10001,  // 2D, looping
    kHarbourEventCreak = 0x00A10002,     // 3D, looping, on its object
    kHarbourEventBell = 0x00A10003,
    kHarbourEventGulls = 0x00A10004,
    kHarbourEventMusic = 0x00A10005,
    // The menus' cues, as their sound event keys (0xF00E0005, 0xF00E0006) name them.
    kMenuEventSelect = 0x000E0005,
    kMenuEventHover = 0x000E0006,
    kGateEventStart = 0x00A10006,  // 3D, on the gate
    kGateEventShut = 0x00A10007,
    // The harbour's voice lines, played on the voices family through the
    // voice banks that name them: the hero's two lines at the lever (bank
    // 140102, lines 0 and 1), the narrator's line on the quay (bank 140101,
    // line 0) and the narrator's opening line (bank 20101, line 2).
    kVoiceEventHeroFirst = 0x00A11700,
    kVoiceEventHeroSecond = 0x00A11701,
    kVoiceEventNarratorQuay = 0x00A11702,
    kVoiceEventNarratorIntro = 0x00A11703,
    // A blow that lands and one that is blocked, as the fighters' sound
    // event keys (0xF0030040, 0xF0030024) name them; 3D, on the striker.
    kBladeEventHit = 0x00030040,
    kBladeEventClash = 0x00030024,
    kFightEventMusic = 0x00A10008,  // 2D, looping: the music of a fight
    // The flash of a cinematic's skip and of a camera trigger's cut, as their
    // sound event key (0xF006009C) names it.
    kCinematicEventSkip = 0x0006009C,
    kLanternEventKnock = 0x00A12600,  // 3D, on the chain
    // The companion's lines at the warehouse (bank 740101, lines 2 and 3):
    // sent to its door, and her reminder.
    kVoiceEventCompanionSent = 0x00A11704,
    kVoiceEventCompanionReminder = 0x00A11705,
    // The title scene's music and the credits' two, as their sound event
    // keys (0xF0070070, 0xF00701D4, 0xF00701D5) name them; 2D, looping.
    kTitleEventMusic = 0x00070070,
    kCreditsEventMusic = 0x000701D4,
    kCreditsEventEndMusic = 0x000701D5,
    // The save box's chime, as its sound event key (0xF00A0006) names it;
    // 2D, played on the voices family.
    kSaveBoxEventChime = 0x000A0006,
    // The bat swarm's, as its sound event keys name them: its rising as the
    // hero comes (0xF00500ED, its flutter, looping), a bat taken by his blade
    // (0xF0030107), both 3D on the swarm, and the swarm's end (0xF00500EE),
    // which stops the flutter.
    kBatEventSwarmRise = 0x000500ED,
    kBatEventTaken = 0x00030107,
    kBatEventSwarmEnd = 0x000500EE,
    // The moon-rod chamber's, 2D on the puzzle: the column's raise, lower
    // and turn start with the one grind and stop with the one thud.
    kMoonEventRaiseStart = 0x00A12700,
    kMoonEventLowerStart = 0x00A12701,
    kMoonEventTurnStart = 0x00A12702,
    kMoonEventRaiseStop = 0x00A12703,
    kMoonEventLowerStop = 0x00A12704,
    kMoonEventTurnStop = 0x00A12705,
    kMoonEventTransferStart = 0x00A12706,
    kMoonEventTransferEnd = 0x00A12707,
    kMoonEventLightStart = 0x00A12708,
    kMoonEventFirstBeam = 0x00A12709,
    kMoonEventBeamsEnd = 0x00A1270A,
    // The antagonist's lines in the arena (bank 910100): the event of line n
    // is kVoiceEventAntagonist + n; 2D, played on the voices family.
    kVoiceEventAntagonist = 0x00A17900,
    // The companion's shot, as its sound event key (0xF0060039) names it;
    // 3D, on the missile she fires.
    kCompanionEventShot = 0x00060039,
    // Her call when the hero has looked at her for a while (her own bank 1,
    // line 1); 2D, played on the voices family.
    kVoiceEventCompanionCall = 0x00A11706,
};
// The ids of the lines the antagonist speaks in his fight (bank 910100).
inline constexpr int kAntagonistLines[] = {1, 2, 5, 8, 14, 15, 16, 19, 22, 23, 24, 26, 28, 30, 31, 38};
constexpr uint32_t kAntagonistLineCount = sizeof kAntagonistLines / sizeof kAntagonistLines[0];
// The skip's and the knock's pitches, apart from every other tone of the
// harbour.
constexpr double kCinematicSkipHz = 1500.0;
constexpr double kLanternKnockHz = 1040.0;
// The voice lines' pitches: apart from each other and from every other
// tone of the harbour, so that a capture tells them apart.
constexpr double kVoiceHeroFirstHz = 700.0;
constexpr double kVoiceHeroSecondHz = 760.0;
constexpr double kVoiceNarratorQuayHz = 500.0;
constexpr double kVoiceNarratorIntroHz = 530.0;
constexpr double kVoiceCompanionSentHz = 1180.0;
constexpr double kVoiceCompanionReminderHz = 1340.0;
constexpr double kVoiceCompanionCallHz = 1420.0;
// The title, credits and end music: apart from every tone above, and from
// the opening movies' sound.
constexpr double kTitleMusicHz = 1620.0;
constexpr double kCreditsMusicHz = 1860.0;
constexpr double kCreditsEndMusicHz = 1720.0;
// The save box's chime: apart from every other tone of the harbour.
constexpr double kSaveBoxChimeHz = 2050.0;
// The bat swarm's flutter and squeak: above every other tone of the harbour
// and apart from each other.
constexpr double kBatSwarmRiseHz = 3900.0;
constexpr double kBatTakenHz = 4300.0;
// The moon-rod chamber's tones: apart from each other and from every other
// tone of the harbour and the rock.
constexpr double kMoonMoveStartHz = 470.0;
constexpr double kMoonMoveStopHz = 410.0;
constexpr double kMoonTransferStartHz = 960.0;
constexpr double kMoonTransferEndHz = 1090.0;
constexpr double kMoonLightStartHz = 2200.0;
constexpr double kMoonFirstBeamHz = 2600.0;
constexpr double kMoonBeamsEndHz = 3100.0;
// The antagonist's voice: apart from every other tone of the harbour and
// the rock (the 1180 Hz and 1340 Hz tones beside it).
constexpr double kVoiceAntagonistHz = 1260.0;
// The companion's shot: apart from every other tone of the harbour and the
// rock (between the blade's clash and the bats' flutter).
constexpr double kCompanionShotHz = 3600.0;

// A tone shaped like a spoken line: `syllables` swells of 0.18 s with short
// pauses between them, the pitch wavering a little about `hz`; mono 16-bit.
std::vector<uint8_t> SpeechTone(uint32_t rate, double hz, int syllables, int16_t amplitude);

}  // namespace qartools
