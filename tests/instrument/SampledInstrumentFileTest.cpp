/*
 * Checks how sampled instrument files are written and read back. A file starts with a 16-byte
 * header of four little-endian words: an event word, a size word for everything after it, a type
 * hash and a zone count. One record follows for each zone, holding a data-kind word, a key, a
 * length word, the payload and then the zone's state blob. The helpers build such files by hand or
 * save a real instrument, then load them from an exact-size heap copy and compare images, paths
 * and settings. The cases cover round trips in both zone modes, edited words, every truncation,
 * path lookup, and saves that fail.
 */
#include "instrument/SampledInstrumentFile.h"

#include "core/hash/NameHash.h"
#include "core/params/ByteOrder.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "instrument/ZoneSwitches.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/instrument/WavBuilder.h"
#include "tests/support/ManualClockOS.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace TESK {
namespace {

using Bytes = std::vector<uint8_t>;

// Holds a loaded instrument (count 0 until then) and releases it with its zones.
struct Loaded {
    // Takes a reference on a non-null instrument so the destructor's release balances it; a
    // refused load stores null here, and zoneCount then reports 0.
    Loaded(SampledInstrument* loaded, int32_t used) : instrument(loaded), consumed(used) {
        if (instrument != nullptr) instrument->retain(true);
    }
    ~Loaded() {
        if (instrument != nullptr) instrument->release(true);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    size_t zoneCount() const { return instrument != nullptr ? instrument->getZones().size() : 0; }
    // Uses at(), so asking for a zone past the end throws instead of reading beyond the list.
    SampleDataHolder& zone(size_t i) const { return *instrument->getZones().at(i); }

    SampledInstrument* instrument;
    int32_t consumed;
};

// Reads from a heap copy of exactly the bytes given, so that the sanitizer sees any read past them.
std::unique_ptr<Loaded> load(const Bytes& bytes, const std::string& filePath = std::string()) {
    Bytes exact(bytes);
    // Starts at -1, a value no case expects, so every count the tests compare has been written by
    // the loader.
    int32_t consumed = -1;
    SampledInstrument* instrument =
        loadSampledInstrument(exact.empty() ? nullptr : exact.data(), int32_t(exact.size()), &consumed,
                              TextHolder(filePath.c_str()));
    return std::make_unique<Loaded>(instrument, consumed);
}

// A zone without a recording gives an empty vector, which is what the cases that expect no
// recording compare against.
Bytes imageOf(const SampleDataHolder& zone) {
    if (zone.waveImage == nullptr) return {};
    return Bytes(zone.waveImage.get(), zone.waveImage.get() + zone.waveImageSize);
}

// Reports "(none)" when the path block is marked invalid, which keeps it apart from a stored empty
// path "". The valid bytes are read up to their terminator, which setPath stores.
std::string pathOf(SampleDataHolder& zone) {
    const void* bytes = nullptr;
    int32_t length = 0;
    bool valid = false;
    zone.getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, bytes, length, valid);
    return valid ? std::string(static_cast<const char*>(bytes)) : std::string("(none)");
}

// Finds the setting by the hash of its name at that position. The flag is not consulted, so a
// lookup that writes nothing returns -12345.
float settingAt(SampleDataHolder& zone, int position) {
    float value = -12345.0f;
    bool valid = false;
    zone.getParameter(SampleDataHolder::kSettingKind, nameHash(SampleDataHolder::setting(position).name),
                      value, valid);
    return value;
}

// The length counts the terminator, so "a.wav" is stored as 6 bytes.
void setPath(SampleDataHolder& zone, const std::string& path) {
    zone.setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, path.c_str(),
                          int32_t(path.size() + 1), false);
}

Bytes fileBytes(const std::string& path) {
    const std::string text = readWholeFile(path);
    return Bytes(text.begin(), text.end());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Reads four little-endian bytes at the offset; the caller must keep offset + 4 within the vector.
int32_t wordAt(const Bytes& bytes, size_t offset) {
    return int32_t(readLittleEndian32(bytes.data() + offset));
}

void setWord(Bytes& bytes, size_t offset, uint32_t word) {
    writeLittleEndian32(bytes.data() + offset, word);
}

// Sets the global lightweightZones flag for one scope and puts back the earlier value on
// destruction, so an assertion that leaves the loop early still restores it.
class ScopedLightweightZones {
public:
    explicit ScopedLightweightZones(bool on) : saved(lightweightZones) { lightweightZones = on; }
    ~ScopedLightweightZones() { lightweightZones = saved; }

private:
    bool saved;
};

// Stereo 16-bit, unity note 64 and a half, looped over frames 2..5, with different frames after the loop
// end: a reader that copied loop material over them would change these bytes.
Bytes loopedStereoImage() {
    // Twelve interleaved frames, left 1000*i + 7 and right -900*i - 3. Frame 11 gives 11007 and
    // -9903, both inside the int16 range.
    std::vector<int16_t> samples;
    for (int i = 0; i < 12; ++i) {
        samples.push_back(int16_t(1000 * i + 7));
        samples.push_back(int16_t(-900 * i - 3));
    }
    return WavBuilder()
        .fmt(1, 2, 44100, 4, 16)
        .smpl(64, 0x80000000u, {{2, 5, 0}})
        .data(WavBuilder::pcm16(samples))
        .build();
}

// Mono 8-bit without a sampler chunk.
Bytes plainMonoImage(uint8_t seed = 0x40) {
    Bytes data;
    // Nine bytes rising by 13 from the seed, so different seeds give images that compare unequal.
    for (int i = 0; i < 9; ++i) data.push_back(uint8_t(seed + 13 * i));
    return WavBuilder().fmt(1, 1, 22050, 1, 8).data(data).build();
}

// The state blob a fresh zone writes with the given path.
Bytes blobWithPath(const std::string& path) {
    // A default zone, so apart from the path every value in the blob is a default.
    SampleDataHolder zone;
    setPath(zone, path);
    Bytes blob;
    zone.writeState(blob);
    return blob;
}

// An instrument file put together record by record, body size and zone count computed unless given.
struct FileBuilder {
    struct Record {
        uint32_t key;
        int32_t length; // the length word; the payload is written as it is
        Bytes payload;
        // Appended right after the payload and not counted by the length word.
        Bytes blob;
    };
    // Each record starts with a 12-byte header of data kind, key and length word. Payload and blob
    // follow exactly as stored, so a test can give a length word that disagrees with them.
    Bytes build() const {
        Bytes body;
        for (const Record& r : records) {
            appendLittleEndian32(body, SampleDataHolder::kDataKind);
            appendLittleEndian32(body, r.key);
            appendLittleEndian32(body, uint32_t(r.length));
            body.insert(body.end(), r.payload.begin(), r.payload.end());
            body.insert(body.end(), r.blob.begin(), r.blob.end());
        }
        Bytes file;
        appendLittleEndian32(file, 1);
        // Counts the type tag and zone count (8 bytes) plus the body, which is everything after
        // this word. A 100-byte body gives 108 here and a 116-byte file.
        appendLittleEndian32(file, uint32_t(8 + body.size()));
        appendLittleEndian32(file, kSampledInstrumentTag);
        appendLittleEndian32(file, uint32_t(records.size()));
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }
    FileBuilder& image(const Bytes& wave, const Bytes& blob) {
        records.push_back({SampleDataHolder::kWaveDataIndex, int32_t(wave.size()), wave, blob});
        return *this;
    }
    FileBuilder& path(const std::string& text, const Bytes& blob) {
        records.push_back({SampleDataHolder::kPathIndex, int32_t(text.size() + 1),
                           Bytes(text.c_str(), text.c_str() + text.size() + 1), blob});
        return *this;
    }
    std::vector<Record> records;
};

// Three zones, the middle one without a recording; the first with a path and changed settings.
struct ThreeZones {
    // The instrument starts with polyphony 0 and one reference held by this fixture, which the
    // destructor drops.
    ThreeZones() : instrument(new SampledInstrument(0)) {
        instrument->retain(true);
        first = new SampleDataHolder();
        first->setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex,
                                firstImage.data(), int32_t(firstImage.size()), true);
        setPath(*first, "a.wav");
        first->lowKey = 10.0f;
        first->highKey = 20.0f;
        first->gain = 3.5f;
        first->envelope.attackTime = 0.25f;
        first->q = 2.0f;
        // Only the low key is set and there is no recording, so saving leaves this zone out and a
        // file of two records comes back.
        SampleDataHolder* empty = new SampleDataHolder();
        empty->lowKey = 30.0f;
        third = new SampleDataHolder();
        third->setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex,
                                thirdImage.data(), int32_t(thirdImage.size()), true);
        third->monophonic = 2.0f;
        third->lpCurve = 4.0f;
        instrument->addZone(first);
        instrument->addZone(empty);
        instrument->addZone(third);
    }
    ~ThreeZones() { instrument->release(true); }
    // Saves to memory rather than to disk and fails the test if writing reports failure.
    Bytes saved() {
        Bytes bytes;
        EXPECT_TRUE(writeSampledInstrument(instrument, bytes));
        return bytes;
    }

    // Declared before the pointers, so both images exist before the constructor body hands their
    // bytes to the zones.
    Bytes firstImage = loopedStereoImage();
    Bytes thirdImage = plainMonoImage();
    SampledInstrument* instrument;
    SampleDataHolder* first;
    SampleDataHolder* third;
};

// What a lightweight zone's blob holds: "Unnamed" and its terminator, the size word, one data block record
// with the path and its terminator.
int32_t lightBlobSize(const std::string& path) {
    // For "a.wav" this gives 8 + 4 + 12 + 6 = 30 bytes; for "" it gives 25.
    return 8 + 4 + 12 + int32_t(path.size() + 1);
}

TEST(SampledInstrumentFileTest, ThreeZonesSaveAndLoadBackUnchanged) {
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "lightweight zones" : "zones that save their settings");
        ScopedLightweightZones lightweight(light);
        ThreeZones zones;
        TemporaryFolder folder;
        const std::string path = folder / "three.tin";
        // A return of 0 means the save succeeded.
        ASSERT_EQ(SampledInstrument::save(zones.instrument, TextHolder(path.c_str())), 0);
        const Bytes file = fileBytes(path);

        // Sizes from the layout: two records, the zone without a recording left out.
        const int32_t values = light ? 0 : SampleDataHolder::kSettingCount * 12;
        // Each record is its 12-byte header, the image, the blob and any setting values.
        const int32_t firstRecord = 12 + int32_t(zones.firstImage.size()) + lightBlobSize("a.wav") + values;
        const int32_t thirdRecord = 12 + int32_t(zones.thirdImage.size()) + lightBlobSize("") + values;
        ASSERT_EQ(file.size(), size_t(16 + firstRecord + thirdRecord));
        EXPECT_EQ(wordAt(file, 0), 1);
        EXPECT_EQ(wordAt(file, 4), int32_t(file.size()) - 8);
        // The type word equals the hash of this name, which is the kSampledInstrumentTag that
        // FileBuilder writes.
        EXPECT_EQ(uint32_t(wordAt(file, 8)), nameHash("kSampledInstrument20110330"));
        EXPECT_EQ(wordAt(file, 12), 2);

        auto loaded = load(file);
        ASSERT_NE(loaded->instrument, nullptr);
        // A good file is consumed to its last byte.
        EXPECT_EQ(loaded->consumed, int32_t(file.size()));
        EXPECT_EQ(loaded->instrument->polyphony, 0);
        ASSERT_EQ(loaded->zoneCount(), 2u);
        SampleDataHolder* originals[] = {zones.first, zones.third};
        for (size_t z = 0; z < 2; ++z) {
            SCOPED_TRACE(z);
            SampleDataHolder& zone = loaded->zone(z);
            EXPECT_EQ(imageOf(zone), imageOf(*originals[z])) << "bit for bit, after the loop end too";
            EXPECT_EQ(pathOf(zone), pathOf(*originals[z]));
            for (int p = 0; p < SampleDataHolder::kSettingCount; ++p) {
                const std::string name = SampleDataHolder::setting(p).name;
                // Light zones keep what their recording says; every other setting starts again.
                const bool fromImage =
                    name == "Sample Note" || name == "Loop Start Point" || name == "Loop End Point";
                const float expected = !light || fromImage ? settingAt(*originals[z], p)
                                                           : SampleDataHolder::setting(p).defaultValue;
                EXPECT_EQ(settingAt(zone, p), expected) << name;
            }
        }
        // The sampler chunk's unity note 64 plus its half-note fraction gives 64.5. Its loop end
        // frame 5 comes back as 6, one past the last looped frame.
        EXPECT_EQ(loaded->zone(0).sampleNote, 64.5f);
        EXPECT_EQ(loaded->zone(0).loopEndPoint, 6.0f);

        // The file reader takes the same file from the disk.
        ScopedManualClockOS os;
        // The file reader gives no byte count, so 0 is stored only to fill the field.
        Loaded fromDisk(loadSampledInstrumentFile(TextHolder(path.c_str())), 0);
        EXPECT_EQ(fromDisk.zoneCount(), 2u);
    }
}

// Header words decide what is read; a record or a blob that does not fit refuses the whole file.
TEST(SampledInstrumentFileTest, EditedFilesLoadAsTheirWordsSayOrAreRefused) {
    ThreeZones zones;
    const Bytes good = zones.saved();
    const int32_t end = int32_t(good.size());
    // Where the second record starts. This assumes blobs without setting values, as the saved
    // file's sizes in the first test show for lightweight zones.
    const int32_t afterFirst = 16 + 12 + int32_t(zones.firstImage.size()) + lightBlobSize("a.wav");
    // Offset 24 is 16 header bytes plus key and kind: the first record's length word.
    const size_t firstLength = 24;
    // 28 is the header plus the first record header; the image follows, then "Unnamed" and its
    // terminator.
    const size_t blobSizeWord = 28 + zones.firstImage.size() + 8; // after "Unnamed" and its terminator
    const size_t secondRecord = size_t(afterFirst);
    // A prefix only, so these cases count any out-of-bounds line whatever number it reports.
    const char* const corrupt = "Warning, cannot load sampled instrument (event size out of bounds = ";
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        bool refused;
        size_t zones;
        int32_t consumed;
        const char* logLine;
    };
    // Worked offsets for several cases. end - 7 claims one byte more than the file holds, since
    // end - 8 is exact. For the last image, b.size() - secondRecord - 12 is every byte after its
    // header, and +1 goes one past. secondRecord + 6 - 8 ends the body halfway through a 12-byte
    // record header. blobSizeWord + 12 skips the size word and reaches the length word of the path
    // record inside the blob, set here to -16.
    const Case cases[] = {
        {"event word 0 is not examined", [](Bytes& b) { setWord(b, 0, 0); }, false, 2, end, nullptr},
        {"nor is event word 0xFFFFFFFF", [](Bytes& b) { setWord(b, 0, 0xFFFFFFFF); }, false, 2, end, nullptr},
        {"a body size above 0x40000000", [](Bytes& b) { setWord(b, 4, 0x40000001); }, true, 0, 0,
         "Warning, cannot load sampled instrument (event size out of bounds = 1073741825)."},
        {"a negative body size", [](Bytes& b) { setWord(b, 4, 0xFFFFFFFF); }, true, 0, 0,
         "Warning, cannot load sampled instrument (event size out of bounds = -1)."},
        {"a body size beyond the bytes", [&](Bytes& b) { setWord(b, 4, uint32_t(end - 7)); }, true, 0, 0,
         corrupt},
        {"another type tag", [](Bytes& b) { setWord(b, 8, 0x6ED8849F); }, true, 0, 0,
         "Warning, cannot load sampled instrument (invalid type hash)."},
        {"zone count 100000 reads no zone", [](Bytes& b) { setWord(b, 12, 100000); }, false, 0, 16, nullptr},
        {"zone count 0 reads no zone", [](Bytes& b) { setWord(b, 12, 0); }, false, 0, 16, nullptr},
        {"a body size of 8 reads no zone", [](Bytes& b) { setWord(b, 4, 8); }, false, 0, 16, nullptr},
        {"zone count 1 reads the first", [](Bytes& b) { setWord(b, 12, 1); }, false, 1, afterFirst, nullptr},
        {"zone count 3 stops at the end of the body", [](Bytes& b) { setWord(b, 12, 3); }, false, 2, end,
         nullptr},
        {"a body that ends after the first record",
         [&](Bytes& b) { setWord(b, 4, uint32_t(afterFirst - 8)); }, false, 1, afterFirst, nullptr},
        {"an image reaching past the end", [&](Bytes& b) { setWord(b, firstLength, 0x3FFFFFFF); }, true, 0, 0,
         corrupt},
        {"the last image one byte past the end",
         [&](Bytes& b) { setWord(b, secondRecord + 8, uint32_t(b.size() - secondRecord - 12 + 1)); }, true, 0,
         0, corrupt},
        {"a record header cut by the end of the body",
         [&](Bytes& b) { setWord(b, 4, uint32_t(secondRecord + 6 - 8)); }, true, 0, 0, corrupt},
        {"a blob size beyond the body", [&](Bytes& b) { setWord(b, blobSizeWord, uint32_t(b.size())); }, true,
         0, 0, corrupt},
        {"a blob size above what a blob may have", [&](Bytes& b) { setWord(b, blobSizeWord, 100000001); },
         true, 0, 0, corrupt},
        {"a blob size that cuts its own record",
         [&](Bytes& b) { setWord(b, blobSizeWord, uint32_t(lightBlobSize("a.wav") - 1)); }, true, 0, 0,
         corrupt},
        {"a blob size shorter than its name and size", [&](Bytes& b) { setWord(b, blobSizeWord, 3); }, true,
         0, 0, corrupt},
        {"a negative length inside a blob", [&](Bytes& b) { setWord(b, blobSizeWord + 12, 0xFFFFFFF0); },
         true, 0, 0, corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Bytes bytes = good;
        c.edit(bytes);
        auto loaded = load(bytes);
        EXPECT_EQ(loaded->instrument == nullptr, c.refused);
        EXPECT_EQ(loaded->zoneCount(), c.zones);
        EXPECT_EQ(loaded->consumed, c.consumed);
        // Without an exact line, the case must log no refusal at all; with one, that line must
        // appear exactly once.
        EXPECT_EQ(log.count(c.logLine != nullptr ? c.logLine : "cannot load sampled instrument"),
                  c.logLine != nullptr ? 1u : 0u)
            << log.text();
    }
}

// The zero and negative length records carry no payload or blob, so only their 12-byte headers lie
// between the two images. The header still says four zones, yet two load and the whole file is
// consumed.
TEST(SampledInstrumentFileTest, RecordLengthsOutsideTheRangeSkipOnlyTheirHeader) {
    FileBuilder file;
    file.image(plainMonoImage(1), blobWithPath(""));
    file.records.push_back({SampleDataHolder::kWaveDataIndex, 0, {}, {}});
    file.records.push_back({SampleDataHolder::kWaveDataIndex, -5, {}, {}});
    file.image(plainMonoImage(2), blobWithPath(""));
    const Bytes bytes = file.build();
    auto loaded = load(bytes);
    ASSERT_EQ(loaded->zoneCount(), 2u);
    EXPECT_EQ(imageOf(loaded->zone(0)), plainMonoImage(1));
    EXPECT_EQ(imageOf(loaded->zone(1)), plainMonoImage(2));
    EXPECT_EQ(loaded->consumed, int32_t(bytes.size()));
}

TEST(SampledInstrumentFileTest, EveryTruncationIsRefused) {
    ThreeZones zones;
    const Bytes good = zones.saved();
    LogCapture log;
    // Every prefix from 0 bytes to one short of the whole file must be refused with nothing
    // consumed.
    for (size_t n = 0; n < good.size(); ++n) {
        auto loaded = load(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
        EXPECT_EQ(loaded->instrument, nullptr) << n << " bytes";
        EXPECT_EQ(loaded->consumed, 0) << n << " bytes";
    }
    // One refusal line per prefix, so the count equals the number of prefixes tried.
    EXPECT_EQ(log.count("Warning, cannot load sampled instrument (event size out of bounds = "), good.size());
}

TEST(SampledInstrumentFileTest, PathsAreLookedUpOnlyBesideTheFileAndNeverReplaceARecording) {
    ScopedManualClockOS os;
    TemporaryFolder root;
    std::filesystem::create_directory(root / "instrument");
    std::filesystem::create_directory(root / "elsewhere");
    const Bytes beside = plainMonoImage(0x10);
    const Bytes outside = plainMonoImage(0x20);
    const Bytes embedded = plainMonoImage(0x30);
    writeBytes(root / "instrument/voice.wav", beside);
    writeBytes(root / "elsewhere/voice.wav", outside);
    writeBytes(root / "elsewhere/only.wav", outside);
    const std::string filePath = root / "instrument/paths.tin";
    const Bytes noPath = blobWithPath("");

    struct Case {
        const char* name;
        Bytes file;
        std::string loadedFrom; // empty: bytes from no file
        Bytes expectedImage;
        std::string expectedPath;
    };
    // Only the last name of a path is kept and looked up in the instrument's own folder, and the
    // stored path becomes that location even when nothing is found there. The ".." path keeps no
    // name and ends empty. A zone without a recording takes its name from the blob's path, not the
    // record's. A zone that already carries a recording keeps both its recording and its blob
    // path. Bytes loaded with no file path read nothing and keep no path.
    const Case cases[] = {
        {"a path to a file elsewhere takes the file of its name beside the instrument",
         FileBuilder().path(root / "elsewhere/voice.wav", noPath).build(), filePath, beside,
         root / "instrument/voice.wav"},
        {"a path climbing out of the folder, the same",
         FileBuilder().path("../elsewhere/voice.wav", noPath).build(), filePath, beside,
         root / "instrument/voice.wav"},
        {"a file that exists only elsewhere is not read",
         FileBuilder().path(root / "elsewhere/only.wav", noPath).build(),
         filePath,
         {},
         root / "instrument/only.wav"},
        {"a path of dots names nothing", FileBuilder().path("..", noPath).build(), filePath, {}, ""},
        {"a path in the blob of a zone without a recording",
         FileBuilder().path("missing.wav", blobWithPath("/anywhere/voice.wav")).build(), filePath, beside,
         root / "instrument/voice.wav"},
        {"a path in the blob never replaces the recording that came with the zone",
         FileBuilder().image(embedded, blobWithPath("voice.wav")).build(), filePath, embedded, "voice.wav"},
        {"bytes from no file open no file",
         FileBuilder().path(root / "instrument/voice.wav", noPath).build(),
         "",
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the file path the loader resolves names against; empty means
        // none.
        auto loaded = load(c.file, c.loadedFrom);
        ASSERT_EQ(loaded->zoneCount(), 1u);
        EXPECT_EQ(imageOf(loaded->zone(0)), c.expectedImage);
        EXPECT_EQ(pathOf(loaded->zone(0)), c.expectedPath);
    }
}

// Saving must say when the file did not get written, and must not leave half a file where a good one was.
TEST(SampledInstrumentFileTest, SaveReportsFailureAndKeepsTheEarlierFile) {
    ThreeZones zones;
    const Bytes expected = zones.saved();
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    struct Case {
        const char* name;
        std::function<std::string(TemporaryFolder&)> target; // prepares the folder, answers the path
        int32_t result;
        bool limitFileSize;
    };
    const Case cases[] = {
        {"a new file", [](TemporaryFolder& f) { return f / "new.tin"; }, 0, false},
        {"over an earlier file",
         [&](TemporaryFolder& f) {
             writeBytes(f / "old.tin", earlier);
             return f / "old.tin";
         },
         0, false},
        {"into a folder that does not exist", [](TemporaryFolder& f) { return f / "missing/new.tin"; }, -1,
         false},
        {"over a folder",
         [](TemporaryFolder& f) {
             std::filesystem::create_directory(f / "taken.tin");
             return f / "taken.tin";
         },
         -1, false},
        {"a write cut short keeps the earlier file",
         [&](TemporaryFolder& f) {
             writeBytes(f / "old.tin", earlier);
             return f / "old.tin";
         },
         -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = c.target(folder);
        const bool existed = std::filesystem::exists(path);
        const Bytes before = existed && std::filesystem::is_regular_file(path) ? fileBytes(path) : Bytes();
        // Read before any change so the limit can be put back exactly.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.limitFileSize) {
            // Writing past the limit then fails with EFBIG instead of raising SIGXFSZ.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = saved;
            // 64 bytes is less than the header and the first record, so the write stops partway
            // through the file.
            limited.rlim_cur = 64;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        const int32_t result = SampledInstrument::save(zones.instrument, TextHolder(path.c_str()));
        // Restored at once so the reads below are not held to the limit.
        if (c.limitFileSize) setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(fileBytes(path), expected);
        }
        // After a failure, an earlier file keeps its bytes. For a folder target both sides are
        // empty, because neither is a regular file.
        if (result != 0 && existed) {
            EXPECT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ(std::filesystem::is_regular_file(path) ? fileBytes(path) : Bytes(), before);
        }
        // Nothing written beside the target stays behind.
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            (void)entry;
            ++entries;
        }
        // The folder may hold only the target, and only if it existed or the save succeeded. Any
        // other file the save made here counts as left behind.
        EXPECT_EQ(entries, existed || result == 0 ? 1u : 0u);
    }
    // Saving a null instrument reports failure.
    EXPECT_EQ(SampledInstrument::save(nullptr, TextHolder("/tmp/never.tin")), -1);
}

TEST(SampledInstrumentFileTest, TheFileReaderRefusesWhatItCannotRead) {
    ScopedManualClockOS os;
    TemporaryFolder folder;
    writeBytes(folder / "empty.tin", {});
    // An empty file, a missing file and an empty path must all give null.
    for (const std::string& path : {folder / "empty.tin", folder / "missing.tin", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loadSampledInstrumentFile(TextHolder(path.c_str())), nullptr);
    }
}

} // namespace
} // namespace TESK
