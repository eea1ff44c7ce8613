/*
 * Builds sound banks in memory: fixed-size resource and event records, a data area holding the
 * word tables that some of them point into, and sub-blocks of audio bytes. The record makers each
 * fill one zeroed record at fixed byte offsets, and the event makers do so through SoundEvent. A
 * table has to be appended to the data area before its record is made, since the record stores the
 * offset that AppendWords returns. HarbourBank puts these pieces together into a full bank with
 * generated tones, and BuildSoundBank turns a finished bank into bytes. Records refer to each
 * other by number, so the order in which they are appended matters.
 */
#include "SoundBankWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "SoundCodecWriter.h"

namespace qartools {

// Writes the low byte first whatever the host's byte order: 0x00020010 becomes 10 00 02 00. The
// caller must have four bytes of room at the pointer; nothing is checked here.
void PutWord(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

namespace {
void Append(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t w[4];
    PutWord(w, v);
    out.insert(out.end(), w, w + 4);
}
// Value initialization zeroes the whole record, so a word that a maker below does not set is
// stored as 0. The id goes at 0 and the type number at 4 for every resource type.
StoredRecord Base(uint32_t id, uint32_t type) {
    StoredRecord r{};
    PutWord(&r[0], id);
    PutWord(&r[4], type);
    return r;
}
}  // namespace

// Lays the bank out in one pass: a header of seven words (28 bytes), the events, the resources,
// the data area, one kind and size pair per sub-block, then the sub-blocks' bytes. Counts and
// sizes are taken from the vectors themselves, so they agree with what follows. Neither ids nor
// table offsets are checked.
std::vector<uint8_t> BuildSoundBank(const SoundBank& b) {
    std::vector<uint8_t> out;
    Append(out, b.version);
    Append(out, static_cast<uint32_t>(b.events.size()));
    Append(out, static_cast<uint32_t>(b.resources.size()));
    Append(out, static_cast<uint32_t>(b.sub_blocks.size()));
    Append(out, static_cast<uint32_t>(b.data.size()));
    Append(out, 0);
    Append(out, 0);
    for (const auto& e : b.events) out.insert(out.end(), e.begin(), e.end());
    for (const auto& r : b.resources) out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), b.data.begin(), b.data.end());
    // The whole list of kinds and sizes comes before the first audio byte, so a block's start is
    // found by adding the sizes before it. With blocks of 100 and 40 bytes, 16 bytes of list are
    // followed by 140 of audio, the second block starting 100 bytes in.
    for (const auto& s : b.sub_blocks) {
        Append(out, s.kind);
        Append(out, static_cast<uint32_t>(s.bytes.size()));
    }
    for (const auto& s : b.sub_blocks) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

// Describes a sample as an attack part followed by a loop part, in bytes and in frames. The offset
// is stored as given, so the caller must have placed the audio already. The channel count must not
// be 0, since the frame size divides the byte counts.
StoredRecord StoredSample(const StoredSampleSpec& s) {
    StoredRecord r = Base(s.id, 1);
    // A frame is one 16-bit value per channel: 2 bytes in mono, 4 in stereo.
    uint32_t frame = 2u * s.channels;
    // The rate derived here is that of plain 16-bit audio, 22050 x 4 = 88200 bytes a second for
    // stereo at 22050 Hz. Encoded audio has to give its own figure.
    uint32_t bps = s.bytes_per_second ? s.bytes_per_second : s.rate * frame;
    // The total counts the loop part only for a looping sample, while the loop's own size and
    // frames at 56 and 60 are written either way.
    PutWord(&r[8], s.attack_bytes + (s.loop ? s.loop_bytes : 0));
    PutWord(&r[16], s.offset);
    PutWord(&r[20], static_cast<uint32_t>(s.volume));
    PutWord(&r[24], s.pan ? 1 : 0);
    PutWord(&r[32], s.is3d ? 1 : 0);
    PutWord(&r[36], s.streamed ? 1 : 0);
    PutWord(&r[40], s.loop ? 1 : 0);
    // Groups as (software or streamed) ? 1 : 0, so a streamed sample gets this word set even when
    // its software flag is off.
    PutWord(&r[44], s.software || s.streamed ? 1 : 0);
    // Dividing bytes by the frame size is right only for plain 16-bit audio; an encoded sample
    // must pass its frame count, as the harbour's music does.
    PutWord(&r[48], s.attack_frames ? s.attack_frames : s.attack_bytes / frame);
    PutWord(&r[52], s.attack_bytes);
    PutWord(&r[56], s.loop_bytes / frame);
    PutWord(&r[60], s.loop_bytes);
    PutWord(&r[64], bps);
    PutWord(&r[68], s.rate);
    // Two 16-bit halves in one word: 16 bits per value in the low half, the channel count in the
    // high half. Stereo gives 0x00020010.
    PutWord(&r[72], 16u | uint32_t{s.channels} << 16);
    PutWord(&r[76], s.encoding);
    // Copies at most 36 bytes, up to offset 115. The rest of the record is already zero and the
    // next word is written at 120, so even a name of full length is followed by zero bytes. A
    // longer name is cut without notice.
    std::memcpy(&r[80], s.file.data(), std::min<size_t>(s.file.size(), 36));
    PutWord(&r[120], s.pairs);
    PutWord(&r[124], static_cast<uint32_t>(s.limit));
    return r;
}

StoredRecord StoredSilence(uint32_t id, int32_t seconds) {
    StoredRecord r = Base(id, 15);
    PutWord(&r[24], static_cast<uint32_t>(seconds));
    return r;
}

// The table offset is the one AppendWords gave for the entries. The entry count sits at 40, behind
// the loop words, and not at 24 as in the switch, random and multi-layer records.
StoredRecord StoredSequence(uint32_t id, uint32_t table, uint32_t count, bool loop, uint32_t loop_start,
                            uint32_t loop_end, uint32_t loop_count) {
    StoredRecord r = Base(id, 4);
    PutWord(&r[12], table);
    PutWord(&r[24], loop ? 1 : 0);
    PutWord(&r[28], loop_start);
    PutWord(&r[32], loop_end);
    PutWord(&r[36], loop_count);
    PutWord(&r[40], count);
    return r;
}

StoredRecord StoredSwitch(uint32_t id, uint32_t table, uint32_t count, uint32_t slot, uint32_t default_key,
                          bool dynamic) {
    StoredRecord r = Base(id, 8);
    PutWord(&r[12], table);
    PutWord(&r[24], count);
    PutWord(&r[28], slot);
    PutWord(&r[32], default_key);
    PutWord(&r[36], dynamic ? 1 : 0);
    return r;
}

// The count covers the table's entries only; silence has no entry and is described by its weight
// and flag in the record itself.
StoredRecord StoredRandom(uint32_t id, uint32_t table, uint32_t count, int32_t silence_weight, bool silence_twice) {
    StoredRecord r = Base(id, 10);
    PutWord(&r[12], table);
    PutWord(&r[24], count);
    PutWord(&r[28], static_cast<uint32_t>(silence_weight));
    PutWord(&r[32], silence_twice ? 1 : 0);
    return r;
}

// Word 24 holds the loop index here, and the number of parts is at 40. The flag at 28 is stored in
// the negative sense: 1 means no loop.
StoredRecord StoredTheme(uint32_t id, uint32_t table, uint32_t parts, uint32_t loop_index, bool no_loop,
                         uint32_t ending, uint32_t transition_mode) {
    StoredRecord r = Base(id, 12);
    PutWord(&r[12], table);
    PutWord(&r[24], loop_index);
    PutWord(&r[28], no_loop ? 1 : 0);
    PutWord(&r[40], parts);
    PutWord(&r[44], ending);
    PutWord(&r[48], 0x8000);
    PutWord(&r[56], 0x8000);
    PutWord(&r[72], transition_mode);
    return r;
}

// Unlike a sample, this type keeps the channel at 8 and the file's size at 60. The file name has
// the same place and 36-byte limit as in StoredSample.
StoredRecord StoredMultiTrack(uint32_t id, uint32_t channel, uint32_t table, uint32_t tracks, const std::string& file,
                              uint32_t size, bool loop) {
    StoredRecord r = Base(id, 13);
    PutWord(&r[8], channel);
    PutWord(&r[12], table);
    PutWord(&r[24], loop ? 1 : 0);
    PutWord(&r[32], tracks);
    PutWord(&r[60], size);
    PutWord(&r[64], 8192);
    std::memcpy(&r[80], file.data(), std::min<size_t>(file.size(), 36));
    return r;
}

StoredRecord StoredMultiLayer(uint32_t id, uint32_t table, uint32_t layers) {
    StoredRecord r = Base(id, 14);
    PutWord(&r[12], table);
    PutWord(&r[24], layers);
    return r;
}

// Pads the area with zeros to a multiple of four and returns the byte offset of the first word,
// counted from the area's start and not from the start of the file. An area of 10 bytes grows to
// 12 and 12 is returned. With no words it still pads and returns the end.
uint32_t AppendWords(std::vector<uint8_t>& area, const std::vector<uint32_t>& words) {
    while (area.size() % 4) area.push_back(0);
    auto at = static_cast<uint32_t>(area.size());
    for (uint32_t w : words) Append(area, w);
    return at;
}

// Makes a sine as interleaved 16-bit values, low byte first, with the same value in each channel.
// The phase starts at zero on each call, so a tone loops without a jump only if its length holds
// whole cycles: 330 Hz over 11025 frames at 22050 Hz is exactly 165 cycles. The rate must not be
// 0.
std::vector<uint8_t> ToneBytes(uint32_t frames, uint16_t channels, double hz, uint32_t rate, int16_t amplitude) {
    std::vector<uint8_t> out;
    out.reserve(size_t{frames} * channels * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        for (uint16_t c = 0; c < channels; ++c) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return out;
}

// Makes mono 16-bit audio of voiced stretches of about 0.18 s, each followed by about 0.05 s of
// silence, so four syllables last a little over 0.9 s. Zero syllables give an empty result.
std::vector<uint8_t> SpeechTone(uint32_t rate, double hz, int syllables, int16_t amplitude) {
    const auto syllable = static_cast<uint32_t>(rate * 0.18), pause = static_cast<uint32_t>(rate * 0.05);
    std::vector<uint8_t> out;
    // The phase is summed from frame to frame, and kept from one syllable to the next, because the
    // pitch changes all the time. Working it out from the time and the current pitch would make
    // the wave jump.
    double phase = 0.0;
    for (int k = 0; k < syllables; ++k) {
        for (uint32_t i = 0; i < syllable + pause; ++i) {
            const double t = double(i) / double(syllable);
            // The squared sine starts at 0, peaks at 1 in the middle and falls back to about 0, so
            // a syllable begins and ends without a click. The factor of 0 afterwards makes the
            // pause.
            const double swell = i < syllable ? std::pow(std::sin(M_PI * t), 2.0) : 0.0;
            // Each syllable rises or falls a little, as speech does.
            const double pitch = hz * (1.0 + 0.015 * std::sin(M_PI * t + k));
            phase += 2.0 * M_PI * pitch / rate;
            auto v = static_cast<int16_t>(std::lround(amplitude * swell * std::sin(phase)));
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return out;
}

// Fills the audio first, then the sub-blocks, then the events. Resources are appended so that
// their ids match their places in the list; a new sound therefore belongs at the end, with an id
// to match, or the numbers after it shift.
SoundBank HarbourBank() {
    constexpr uint32_t rate = 22050;
    SoundBank b;
    std::vector<uint8_t> hard, soft;  // sub-blocks of kinds 0 and 1
    // Returns the offset the bytes will have within the hard block, taken before they are added.
    // It must be called once per sound, as each call appends another copy.
    auto add_hard = [&](const std::vector<uint8_t>& bytes) {
        auto at = static_cast<uint32_t>(hard.size());
        hard.insert(hard.end(), bytes.begin(), bytes.end());
        return at;
    };
    // The ambience: a low swell, stereo, 0.5 s of attack and a 1 s loop.
    std::vector<uint8_t> ambience = ToneBytes(rate * 3 / 2, 2, 110, rate, 6000);
    StoredSampleSpec a;
    a.id = kHarbourAmbience;
    a.channels = 2;
    a.offset = add_hard(ambience);
    a.attack_bytes = rate * 2;  // 0.5 s of stereo frames
    // What is left after the attack: 33075 stereo frames are 132300 bytes, less 44100 of attack
    // leaves 88200, one second. Both parts hold whole cycles of 110 Hz (55 and 110), so the loop
    // joins smoothly.
    a.loop_bytes = static_cast<uint32_t>(ambience.size()) - a.attack_bytes;
    a.loop = true;
    b.resources.push_back(StoredSample(a));
    // The creak: mono, looping, positioned.
    std::vector<uint8_t> creak = ToneBytes(rate / 2, 1, 330, rate, 12000);
    StoredSampleSpec c;
    c.id = kHarbourCreak;
    c.offset = add_hard(creak);
    // With no attack the loop is the whole sound. The later looped tones are set up the same way.
    c.attack_bytes = 0;
    c.loop_bytes = static_cast<uint32_t>(creak.size());
    c.loop = true;
    c.is3d = true;
    b.resources.push_back(StoredSample(c));
    // The bell: one shot.
    std::vector<uint8_t> bell = ToneBytes(rate / 2, 1, 880, rate, 10000);
    StoredSampleSpec l;
    l.id = kHarbourBell;
    l.offset = add_hard(bell);
    // A one-shot sound is all attack and leaves the loop fields alone, as do the cues, knocks and
    // voice lines below.
    l.attack_bytes = static_cast<uint32_t>(bell.size());
    b.resources.push_back(StoredSample(l));
    // The music, streamed from its own file as the engine's ADPCM.
    const std::vector<int16_t> phrase = HarbourPhrase();
    StoredSampleSpec m;
    m.id = kHarbourMusic;
    m.rate = kSampleMusicRate;
    m.streamed = true;
    m.software = true;
    m.encoding = 2;
    m.file = "harbour.str";
    // The phrase is encoded here only to learn its size; the bank stores the file's name and no
    // audio for it. The file written under that name has to come from the same phrase and encoder
    // settings, or this size will not fit it.
    m.attack_bytes = static_cast<uint32_t>(EncodeAdpcm(phrase, 1).size());
    // Given outright, since the size above counts encoded bytes and dividing it by the frame size
    // would give the wrong length.
    m.attack_frames = static_cast<uint32_t>(phrase.size());
    m.bytes_per_second = 32768;
    b.resources.push_back(StoredSample(m));
    // Three gull cries in a random container with silence. They are near
    // full scale: the gull flies some twenty metres from the listener, where
    // the roll-off takes about 30 dB off.
    std::vector<uint32_t> cries;
    for (uint32_t k = 0; k < 3; ++k) {
        std::vector<uint8_t> cry = ToneBytes(rate / 4, 1, 1200 + 300 * k, rate, 30000);
        StoredSampleSpec g;
        // These ids are one ahead of the places the cries take now: four resources come before
        // them, so they land at 4 to 6 until the container is inserted in front of them below.
        g.id = 5 + k;
        g.offset = add_hard(cry);
        g.attack_bytes = static_cast<uint32_t>(cry.size());
        b.resources.push_back(StoredSample(g));
        // Three words per entry, starting with the cry's resource id. The three 0x5000 words and
        // the container's silence weight of 0x1000 add up to 0x10000, so changing the number of
        // cries means sharing that sum out anew.
        cries.insert(cries.end(), {5 + k, 0x5000, 0});
    }
    // The data area is still empty here, so this table starts at 0 and takes 36 bytes; the theme's
    // table below then starts at 36.
    uint32_t gulls = AppendWords(b.data, cries);
    b.resources.insert(b.resources.begin() + kHarbourGulls,
                       StoredRandom(kHarbourGulls, gulls, 3, 0x1000, false));
    // The gull cries now sit at 5..7: the phrases follow at 8 and 9.
    for (uint32_t k = 0; k < 2; ++k) {
        // Cuts the music's phrase into two equal parts, which the theme plays as resources 8 and
        // 9. If the phrase had an odd number of values, the last one would be left out.
        size_t half = phrase.size() / 2;
        std::vector<int16_t> part(phrase.begin() + static_cast<std::ptrdiff_t>(k * half),
                                  phrase.begin() + static_cast<std::ptrdiff_t>((k + 1) * half));
        std::vector<uint8_t> bytes = PcmBytes(part);
        StoredSampleSpec p;
        p.id = 8 + k;
        p.rate = kSampleMusicRate;
        p.software = true;
        // These parts go into the soft block, so their offsets count from its start and not from
        // the hard block's. The software flag goes with that choice.
        p.offset = static_cast<uint32_t>(soft.size());
        p.attack_bytes = static_cast<uint32_t>(bytes.size());
        soft.insert(soft.end(), bytes.begin(), bytes.end());
        b.resources.push_back(StoredSample(p));
    }
    // Two entries of five words, each starting with a resource id: 8 for the first half of the
    // phrase and 9 for the second.
    uint32_t parts = AppendWords(b.data, {8, 0, 0, 0, 0, 9, 0, 0, 0, 0});
    b.resources.push_back(StoredTheme(kHarbourTheme, parts, 2, 0, false, 0xFFFFFFFFu, 0));
    // The menus' select and hover cues: short high tones, apart from every
    // tone the harbour plays.
    for (const auto& [id, hz, frames] : {std::tuple{kMenuSelect, 2400.0, rate / 8}, std::tuple{kMenuHover, 2000.0, rate / 16}}) {
        std::vector<uint8_t> cue = ToneBytes(frames, 1, hz, rate, 16000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(cue);
        s.attack_bytes = static_cast<uint32_t>(cue.size());
        b.resources.push_back(StoredSample(s));
    }
    // The lane's gate: a grind as it starts to rise and a lower knock when
    // it is down, positioned on the gate; their tones stand apart from the
    // music's notes and the harbour's other sounds.
    for (const auto& [id, hz, frames] : {std::tuple{kGateStart, 620.0, rate * 2 / 5}, std::tuple{kGateShut, 380.0, rate * 3 / 10}}) {
        std::vector<uint8_t> cue = ToneBytes(frames, 1, hz, rate, 16000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(cue);
        s.attack_bytes = static_cast<uint32_t>(cue.size());
        b.resources.push_back(StoredSample(s));
    }
    // The voice lines: loud enough to stand out over the ambience.
    for (const auto& [id, hz, syllables] :
         {std::tuple{kVoiceHeroFirst, kVoiceHeroFirstHz, 4}, std::tuple{kVoiceHeroSecond, kVoiceHeroSecondHz, 3},
          std::tuple{kVoiceNarratorQuay, kVoiceNarratorQuayHz, 5},
          std::tuple{kVoiceNarratorIntro, kVoiceNarratorIntroHz, 4}}) {
        std::vector<uint8_t> line = SpeechTone(rate, hz, syllables, 20000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(line);
        s.attack_bytes = static_cast<uint32_t>(line.size());
        b.resources.push_back(StoredSample(s));
    }
    // A blade's hit and its clash on a block: short high tones, above the
    // menus' cues.
    for (const auto& [id, hz, frames] : {std::tuple{kBladeHit, 2800.0, rate * 3 / 20}, std::tuple{kBladeClash, 3300.0, rate / 10}}) {
        std::vector<uint8_t> cue = ToneBytes(frames, 1, hz, rate, 16000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(cue);
        s.attack_bytes = static_cast<uint32_t>(cue.size());
        b.resources.push_back(StoredSample(s));
    }
    // The fight music: two low notes, a second each, over and over; their
    // tones stand apart from the harbour's phrase and its other sounds.
    {
        // Both pitches are whole numbers of hertz over exactly one second, so each note holds
        // whole cycles and the joins, including the one from end to start, fall where the wave
        // crosses zero.
        std::vector<uint8_t> phrase = ToneBytes(rate, 1, 147, rate, 14000);
        const std::vector<uint8_t> second = ToneBytes(rate, 1, 196, rate, 14000);
        phrase.insert(phrase.end(), second.begin(), second.end());
        StoredSampleSpec f;
        f.id = kFightMusic;
        f.offset = add_hard(phrase);
        f.attack_bytes = 0;
        f.loop_bytes = static_cast<uint32_t>(phrase.size());
        f.loop = true;
        b.resources.push_back(StoredSample(f));
    }
    // The flash that skips a cinematic or cuts the camera away: a short tone
    // of its own (1500 Hz, a fifth of a second).
    {
        std::vector<uint8_t> cue = ToneBytes(rate / 5, 1, kCinematicSkipHz, rate, 16000);
        StoredSampleSpec s;
        s.id = kCinematicSkip;
        s.offset = add_hard(cue);
        s.attack_bytes = static_cast<uint32_t>(cue.size());
        b.resources.push_back(StoredSample(s));
    }
    // The lantern chain's knock on its bracket: short and loud, since the
    // chain hangs well above the listener.
    {
        std::vector<uint8_t> knock = ToneBytes(rate * 3 / 20, 1, kLanternKnockHz, rate, 24000);
        StoredSampleSpec k;
        k.id = kLanternKnock;
        k.offset = add_hard(knock);
        k.attack_bytes = static_cast<uint32_t>(knock.size());
        b.resources.push_back(StoredSample(k));
    }
    // The companion's lines at the warehouse, like the other voice lines.
    for (const auto& [id, hz, syllables] : {std::tuple{kVoiceCompanionSent, kVoiceCompanionSentHz, 4},
                                            std::tuple{kVoiceCompanionReminder, kVoiceCompanionReminderHz, 3}}) {
        std::vector<uint8_t> line = SpeechTone(rate, hz, syllables, 20000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(line);
        s.attack_bytes = static_cast<uint32_t>(line.size());
        b.resources.push_back(StoredSample(s));
    }
    // The title, credits and end music: a steady tone each, looped.
    for (const auto& [id, hz] : {std::pair{kTitleMusic, kTitleMusicHz}, std::pair{kCreditsMusic, kCreditsMusicHz},
                                 std::pair{kCreditsEndMusic, kCreditsEndMusicHz}}) {
        const std::vector<uint8_t> tone = ToneBytes(rate, 1, hz, rate, 12000);
        StoredSampleSpec m;
        m.id = id;
        m.offset = add_hard(tone);
        m.attack_bytes = 0;
        m.loop_bytes = static_cast<uint32_t>(tone.size());
        m.loop = true;
        b.resources.push_back(StoredSample(m));
    }
    {
        // A one-shot of 0.4 s: 8820 frames, 17640 bytes.
        std::vector<uint8_t> chime = ToneBytes(rate * 2 / 5, 1, kSaveBoxChimeHz, rate, 20000);
        StoredSampleSpec c;
        c.id = kSaveBoxChime;
        c.offset = add_hard(chime);
        c.attack_bytes = static_cast<uint32_t>(chime.size());
        b.resources.push_back(StoredSample(c));
    }
    // The bat swarm's flutter, a high tone looped from its rising to its end,
    // and the short squeak of a bat taken.
    {
        std::vector<uint8_t> flutter = ToneBytes(rate * 3 / 10, 1, kBatSwarmRiseHz, rate, 18000);
        StoredSampleSpec f;
        f.id = kBatSwarmRise;
        f.offset = add_hard(flutter);
        f.attack_bytes = 0;
        f.loop_bytes = static_cast<uint32_t>(flutter.size());
        f.loop = true;
        b.resources.push_back(StoredSample(f));
        std::vector<uint8_t> squeak = ToneBytes(rate / 8, 1, kBatTakenHz, rate, 18000);
        StoredSampleSpec q;
        q.id = kBatTaken;
        q.offset = add_hard(squeak);
        q.attack_bytes = static_cast<uint32_t>(squeak.size());
        b.resources.push_back(StoredSample(q));
    }
    // The moon-rod chamber's: one-shot tones, the grind long enough to be
    // heard under a move's first half second.
    for (const auto& [id, hz, frames] :
         {std::tuple{kMoonMoveStart, kMoonMoveStartHz, rate * 3 / 5}, std::tuple{kMoonMoveStop, kMoonMoveStopHz, rate / 4},
          std::tuple{kMoonTransferStart, kMoonTransferStartHz, rate * 3 / 10},
          std::tuple{kMoonTransferEnd, kMoonTransferEndHz, rate / 5},
          std::tuple{kMoonLightStart, kMoonLightStartHz, rate * 2 / 5}, std::tuple{kMoonFirstBeam, kMoonFirstBeamHz, rate * 3 / 10},
          std::tuple{kMoonBeamsEnd, kMoonBeamsEndHz, rate * 3 / 5}}) {
        std::vector<uint8_t> cue = ToneBytes(frames, 1, hz, rate, 16000);
        StoredSampleSpec s;
        s.id = id;
        s.offset = add_hard(cue);
        s.attack_bytes = static_cast<uint32_t>(cue.size());
        b.resources.push_back(StoredSample(s));
    }
    // The antagonist's lines: his voice's pitch for all, two to four
    // syllables by the line, so that each is a short line of its own.
    for (uint32_t k = 0; k < kAntagonistLineCount; ++k) {
        std::vector<uint8_t> line = SpeechTone(rate, kVoiceAntagonistHz, 2 + kAntagonistLines[k] % 3, 20000);
        StoredSampleSpec s;
        // Resource ids run on without gaps by place in the list of lines, while the matching
        // events further down are numbered by the line itself. The two loops must go through the
        // same list in the same order.
        s.id = kVoiceAntagonistFirst + k;
        s.offset = add_hard(line);
        s.attack_bytes = static_cast<uint32_t>(line.size());
        b.resources.push_back(StoredSample(s));
    }
    // The companion's shot: short and loud, since the missile carrying it
    // flies off from her at once.
    {
        std::vector<uint8_t> shot = ToneBytes(rate / 5, 1, kCompanionShotHz, rate, 24000);
        StoredSampleSpec s;
        s.id = kCompanionShot;
        s.offset = add_hard(shot);
        s.attack_bytes = static_cast<uint32_t>(shot.size());
        b.resources.push_back(StoredSample(s));
    }
    // Her call-out, like her other lines.
    {
        std::vector<uint8_t> line = SpeechTone(rate, kVoiceCompanionCallHz, 2, 20000);
        StoredSampleSpec s;
        s.id = kVoiceCompanionCall;
        s.offset = add_hard(line);
        s.attack_bytes = static_cast<uint32_t>(line.size());
        b.resources.push_back(StoredSample(s));
    }
    // The blocks are copied into the bank here, so every sound must have been added before this
    // point; one added later would have an offset beyond the stored bytes.
    b.sub_blocks.push_back({0, hard});
    b.sub_blocks.push_back({1, soft});
    // Appends a play event that refers to a resource by its id; the other settings keep the
    // defaults of PlayEventSpec.
    auto play = [&](uint32_t id, uint32_t resource, bool is3d) {
        PlayEventSpec e;
        e.editor_id = id;
        e.resource = resource;
        e.is3d = is3d;
        b.events.push_back(PlayEvent(e));
    };
    play(kHarbourEventAmbience, kHarbourAmbience, false);
    play(kHarbourEventCreak, kHarbourCreak, true);
    play(kHarbourEventBell, kHarbourBell, true);
    play(kHarbourEventGulls, kHarbourGulls, true);
    play(kHarbourEventMusic, kHarbourMusic, false);
    play(kMenuEventSelect, kMenuSelect, false);
    play(kMenuEventHover, kMenuHover, false);
    play(kGateEventStart, kGateStart, true);
    play(kGateEventShut, kGateShut, true);
    play(kVoiceEventHeroFirst, kVoiceHeroFirst, false);
    play(kVoiceEventHeroSecond, kVoiceHeroSecond, false);
    play(kVoiceEventNarratorQuay, kVoiceNarratorQuay, false);
    play(kVoiceEventNarratorIntro, kVoiceNarratorIntro, false);
    play(kBladeEventHit, kBladeHit, true);
    play(kBladeEventClash, kBladeClash, true);
    play(kFightEventMusic, kFightMusic, false);
    play(kCinematicEventSkip, kCinematicSkip, false);
    play(kLanternEventKnock, kLanternKnock, true);
    play(kVoiceEventCompanionSent, kVoiceCompanionSent, false);
    play(kVoiceEventCompanionReminder, kVoiceCompanionReminder, false);
    play(kTitleEventMusic, kTitleMusic, false);
    play(kCreditsEventMusic, kCreditsMusic, false);
    play(kCreditsEventEndMusic, kCreditsEndMusic, false);
    play(kSaveBoxEventChime, kSaveBoxChime, false);
    // A stop event names its target by place in the event list, not by editor id or resource. The
    // place is read just before the event is appended: 24 events come before it, so it is 24.
    // Taking the size keeps it right when events are added above, but no line may come between
    // this and the play call.
    const uint32_t flutter = static_cast<uint32_t>(b.events.size());
    play(kBatEventSwarmRise, kBatSwarmRise, true);
    play(kBatEventTaken, kBatTaken, true);
    // The swarm's end stops its flutter, at once; with nothing playing it
    // does nothing, however often it is sent.
    b.events.push_back(StopEvent(kBatEventSwarmEnd, flutter, 0, 0));
    // Raising, lowering and turning each have their own start and stop events, yet share one start
    // sound and one stop sound.
    for (uint32_t id : {kMoonEventRaiseStart, kMoonEventLowerStart, kMoonEventTurnStart}) play(id, kMoonMoveStart, false);
    for (uint32_t id : {kMoonEventRaiseStop, kMoonEventLowerStop, kMoonEventTurnStop}) play(id, kMoonMoveStop, false);
    play(kMoonEventTransferStart, kMoonTransferStart, false);
    play(kMoonEventTransferEnd, kMoonTransferEnd, false);
    play(kMoonEventLightStart, kMoonLightStart, false);
    play(kMoonEventFirstBeam, kMoonFirstBeam, false);
    play(kMoonEventBeamsEnd, kMoonBeamsEnd, false);
    for (uint32_t k = 0; k < kAntagonistLineCount; ++k)
        play(kVoiceEventAntagonist + static_cast<uint32_t>(kAntagonistLines[k]), kVoiceAntagonistFirst + k, false);
    play(kCompanionEventShot, kCompanionShot, true);
    play(kVoiceEventCompanionCall, kVoiceCompanionCall, false);
    return b;
}

// Starts from a zeroed record and writes the given (byte offset, value) pairs in order, so a later
// pair replaces an earlier one at the same offset, and offsets 0 and 4 would replace the id and
// kind. A word that would begin at the record's end is dropped without notice.
EventRecord SoundEvent(uint32_t editor_id, uint32_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& words) {
    EventRecord e{};
    PutWord(&e[0], editor_id);
    PutWord(&e[4], kind);
    for (const auto& [at, value] : words)
        if (at + 4 <= e.size()) PutWord(&e[at], value);
    return e;
}

namespace {
constexpr uint32_t kNotSet = 0xFFFFFFFEu;  // -2: a roll-off value the event leaves to the defaults
}

// Signed settings are cast to unsigned, which keeps their bits: -1 is stored as 0xFFFFFFFF. The
// four roll-off words at 28 to 40 must be written as kNotSet, since leaving them out would store
// 0, a value of its own.
EventRecord PlayEvent(const PlayEventSpec& s) {
    return SoundEvent(s.editor_id, 1,
                      {{8, s.resource}, {12, static_cast<uint32_t>(s.random_pitch)},
                       {16, static_cast<uint32_t>(s.pitch_factor)}, {20, static_cast<uint32_t>(s.fade_in)},
                       {24, s.fade_in_curve}, {28, kNotSet}, {32, kNotSet}, {36, kNotSet}, {40, kNotSet},
                       {52, s.interruptible ? 1u : 0u}, {56, s.update ? 1u : 0u}, {64, s.voice_group ? 1u : 0u},
                       {68, 1}, {76, s.is3d ? 1u : 0u}});
}

// The kind is the caller's choice. The four kNotSet words start at 24 here, one word earlier than
// in a play event, and word 20 stays 0.
EventRecord ExtraEvent(uint32_t editor_id, uint32_t kind, uint32_t resource, int32_t a, int32_t b) {
    return SoundEvent(editor_id, kind,
                      {{8, resource}, {12, static_cast<uint32_t>(a)}, {16, static_cast<uint32_t>(b)}, {24, kNotSet},
                       {28, kNotSet}, {32, kNotSet}, {36, kNotSet}, {52, 1}, {56, 1}, {68, 1}});
}

// The target is the place of an event in the bank's list, as HarbourBank uses it for the swarm's
// flutter.
EventRecord StopEvent(uint32_t editor_id, uint32_t target, int32_t fade, uint32_t curve) {
    return SoundEvent(editor_id, 2, {{8, target}, {12, static_cast<uint32_t>(fade)}, {16, curve}});
}

// With no target to store, the fade and curve sit one word earlier than in StopEvent, at 8 and 12.
EventRecord StopAllEvent(uint32_t editor_id, int32_t fade, uint32_t curve) {
    return SoundEvent(editor_id, 3, {{8, static_cast<uint32_t>(fade)}, {12, curve}});
}

EventRecord StopNGoEvent(uint32_t editor_id, uint32_t target, uint32_t go, int32_t fade, bool no_wait,
                         bool stop_all) {
    return SoundEvent(editor_id, 4,
                      {{8, target}, {12, go}, {16, static_cast<uint32_t>(fade)}, {20, 0}, {24, no_wait ? 1u : 0u},
                       {28, stop_all ? 1u : 0u}, {52, 1}, {56, 1}});
}

// A negative level or channel keeps its bits in the unsigned word: -6 is stored as 0xFFFFFFFA.
EventRecord VolumeEvent(uint32_t editor_id, bool whole_type, int32_t target_db, int32_t fade, int32_t channel) {
    return SoundEvent(editor_id, 10,
                      {{8, whole_type ? 1u : 0u}, {12, static_cast<uint32_t>(target_db)},
                       {16, static_cast<uint32_t>(fade)}, {20, 0}, {24, static_cast<uint32_t>(channel)}, {28, 0}});
}

// Appends the pairs to the bank's data area as two words each and returns a record pointing at
// them; adding the record to the bank's events is left to the caller. The offset belongs to this
// bank's data, so the record cannot be moved to another bank.
EventRecord SwitchEvent(SoundBank& bank, uint32_t editor_id, uint32_t index, uint32_t default_event, bool dynamic,
                        const std::vector<std::pair<uint32_t, int32_t>>& pairs) {
    std::vector<uint32_t> words;
    for (const auto& [id, value] : pairs) words.insert(words.end(), {id, static_cast<uint32_t>(value)});
    // Without pairs the data area is left untouched and the offset is 0. Since 0 is also the
    // offset of a table that comes first in the area, only the count at 24 tells the two apart.
    uint32_t at = pairs.empty() ? 0 : AppendWords(bank.data, words);
    return SoundEvent(editor_id, 11,
                      {{8, dynamic ? 1u : 0u}, {12, index}, {16, default_event}, {20, at},
                       {24, static_cast<uint32_t>(pairs.size())}, {52, 1}, {56, 1}});
}

}  // namespace qartools
