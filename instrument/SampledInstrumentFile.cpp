#include "instrument/SampledInstrumentFile.h"

#include "core/os/Log.h"
#include "core/os/OSApi.h"
#include "core/os/SafeFileName.h"
#include "core/params/ByteOrder.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/params/ParameterTranslator.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "instrument/ZoneSwitches.h"
#include "platform/os/PlatformFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace TESK {
namespace {

// The address whose translated index is written as the file's event word (1 without a translator).
constexpr uint32_t kEventWordKind = 0xE9B39B64;
constexpr uint32_t kEventWordIndex = 1;
constexpr int32_t kHeaderSize = 16;
constexpr int32_t kRecordHeadSize = 12;
constexpr int32_t kMaxImageLength = 0x3FFFFFFF;

int32_t readWord(const uint8_t* bytes) {
    return static_cast<int32_t>(readLittleEndian32(bytes));
}

void logSizeOutOfBounds(int32_t bodySize) {
    logMessage("Warning, cannot load sampled instrument (event size out of bounds = %d).", bodySize);
}

// The prefix that puts a file name into the folder of `filePath` ("./" for a bare name); empty without a
// path, which leaves nothing to look in.
TextHolder folderPrefix(const TextHolder& filePath) {
    if (filePath.isEmpty()) return TextHolder();
    const int separator = std::max(filePath.lastIndexOfNth('/', 0), filePath.lastIndexOfNth('\\', 0));
    return separator < 0 ? TextHolder("./") : filePath.substring(0, separator + 1);
}

// How a zone read from a file takes a path given through its path data block (as a record of its own or
// inside its state blob). The zone records the text in every case. Only a zone still without a recording
// loads a file, and only the file of that name in the instrument file's folder: a file cannot make the
// reader open anything elsewhere, and a file found on the disk never replaces the recording that came
// with the zone.
void takePath(SampleDataHolder& zone, const TextHolder& folder, const void* bytes, int32_t length) {
    constexpr uint32_t kind = SampleDataHolder::kDataKind;
    constexpr uint32_t index = SampleDataHolder::kPathIndex;
    if (!loadWaveOnPathSet) {
        // The zone only records the path then.
        zone.setParameterData(kind, index, bytes, length, true);
        return;
    }
    zone.setParameterData(kind, index, bytes, length, false);
    if (length <= 0 || zone.waveImageSize > 0 || folder.isEmpty()) return;
    const TextHolder name = safeFileName(zone.storedPath.fileName());
    if (name.isEmpty()) return;
    TextHolder inside(folder);
    inside.appendText(name);
    zone.loadWaveFile(inside);
}

// Applies a zone's state blob from a file to the zone: readState with the zone's name and saved
// addresses, every value and block passed on to the zone, except that paths go through takePath.
class ZoneStateReader : public ParameterDistributorSaveContainer {
public:
    ZoneStateReader(SampleDataHolder& zone, const TextHolder& folder)
        : ParameterDistributorSaveContainer(Rect(), nullptr), zone(zone), folder(folder) {
        setName(zone.getContainerName().getText());
    }

    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override {
        zone.setParameter(kind, index, notify, value);
    }
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override {
        zone.getParameter(kind, index, value, valid);
    }
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                          bool notify) override {
        if (kind == SampleDataHolder::kDataKind && index == SampleDataHolder::kPathIndex && notify)
            takePath(zone, folder, bytes, length);
        else
            zone.setParameterData(kind, index, bytes, length, notify);
    }
    bool acceptLoadedValue(uint32_t kind, uint32_t index, float value) override {
        return zone.acceptLoadedValue(kind, index, value);
    }

private:
    SampleDataHolder& zone;
    const TextHolder& folder;
};

// Writes the bytes to a new file beside `path` and renames it over `path` once it is complete and synced.
// The new file is created exclusively with the usual permissions (the process's umask applies), so no
// other file is written through and an earlier file at `path` stays whole until the rename.
bool replaceFile(const TextHolder& path, const std::vector<uint8_t>& bytes) {
    if (path.isEmpty()) return false;
    std::string beside;
    const int descriptor = createFileBeside(path.getText(), ".part", beside);
    if (descriptor < 0) return false;
    bool written = true;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            written = false;
    }
    written = written && fsync(descriptor) == 0;
    written = close(descriptor) == 0 && written;
    written = written && std::rename(beside.c_str(), path.getText()) == 0;
    if (!written) std::remove(beside.c_str());
    return written;
}

// Releases an instrument that nobody retained yet, and its zones with it.
void discard(SampledInstrument* instrument) {
    instrument->retain(true);
    instrument->release(true);
}

} // namespace

bool writeSampledInstrument(SampledInstrument* instrument, std::vector<uint8_t>& image) {
    image.clear();
    if (instrument == nullptr) return false;
    struct Record {
        const uint8_t* wave;
        int32_t length;
        std::vector<uint8_t> blob;
    };
    std::vector<Record> records;
    int64_t bodySize = 8;
    for (SampleDataHolder* zone : instrument->getZones()) {
        const void* wave = nullptr;
        int32_t length = 0;
        bool valid = false;
        zone->getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, wave, length,
                               valid);
        if (!valid || wave == nullptr || length <= 0) continue;
        std::vector<uint8_t> blob;
        zone->writeState(blob);
        if (blob.empty()) continue;
        bodySize += kRecordHeadSize + int64_t(length) + int64_t(blob.size());
        if (bodySize > kMaxInstrumentBodySize) return false;
        records.push_back({static_cast<const uint8_t*>(wave), length, std::move(blob)});
    }
    if (records.size() > size_t(kMaxInstrumentZones)) return false;

    uint32_t eventWord = kEventWordIndex;
    translateParameterOut(kEventWordKind, kEventWordIndex, nullptr, &eventWord);
    image.reserve(size_t(bodySize) + 8);
    appendLittleEndian32(image, eventWord);
    appendLittleEndian32(image, static_cast<uint32_t>(bodySize));
    appendLittleEndian32(image, kSampledInstrumentTag);
    appendLittleEndian32(image, static_cast<uint32_t>(records.size()));
    const uint32_t dataKind = translateKindOut(SampleDataHolder::kDataKind);
    for (const Record& record : records) {
        appendLittleEndian32(image, dataKind);
        appendLittleEndian32(image, SampleDataHolder::kWaveDataIndex);
        appendLittleEndian32(image, static_cast<uint32_t>(record.length));
        image.insert(image.end(), record.wave, record.wave + record.length);
        image.insert(image.end(), record.blob.begin(), record.blob.end());
    }
    return true;
}

int32_t SampledInstrument::save(SampledInstrument* instrument, const TextHolder& path) {
    std::vector<uint8_t> image;
    if (!writeSampledInstrument(instrument, image)) return -1;
    return replaceFile(path, image) ? 0 : -1;
}

SampledInstrument* loadSampledInstrument(const uint8_t* image, int32_t length, int32_t* consumed,
                                         const TextHolder& filePath) {
    if (consumed != nullptr) *consumed = 0;
    if (image == nullptr || length < 0) length = 0;
    // A file too short to hold the body size reports how much of a body it could hold.
    const int32_t bodySize = length >= 8 ? readWord(image + 4) : length - 8;
    if (bodySize < 0 || bodySize > kMaxInstrumentBodySize || length < kHeaderSize ||
        int64_t(bodySize) + 8 > length) {
        logSizeOutOfBounds(bodySize);
        return nullptr;
    }
    if (readLittleEndian32(image + 8) != kSampledInstrumentTag) {
        logMessage("Warning, cannot load sampled instrument (invalid type hash).");
        return nullptr;
    }

    SampledInstrument* instrument = new SampledInstrument(0);
    const int32_t zoneCount = readWord(image + 12);
    const int64_t end = int64_t(bodySize) + 8;
    int64_t position = kHeaderSize;
    if (zoneCount >= 1 && zoneCount <= kMaxInstrumentZones && bodySize > 8) {
        const TextHolder folder = folderPrefix(filePath);
        for (int32_t z = 1; z <= zoneCount && position < end; ++z) {
            if (position + kRecordHeadSize > end) {
                logSizeOutOfBounds(bodySize);
                discard(instrument);
                return nullptr;
            }
            const uint32_t key = readLittleEndian32(image + position + 4);
            const int32_t imageLength = readWord(image + position + 8);
            const int64_t contents = position + kRecordHeadSize;
            if (imageLength < 1 || imageLength > kMaxImageLength) {
                position = contents;
                continue;
            }
            if (imageLength > end - contents) {
                logSizeOutOfBounds(bodySize);
                discard(instrument);
                return nullptr;
            }
            SampleDataHolder* zone = new SampleDataHolder();
            if (key == SampleDataHolder::kPathIndex)
                takePath(*zone, folder, image + contents, imageLength);
            else
                zone->setParameterData(SampleDataHolder::kDataKind, key, image + contents, imageLength, true);
            instrument->addZone(zone);
            const int64_t blob = contents + imageLength;
            ZoneStateReader reader(*zone, folder);
            const int32_t blobLength = reader.readState(image + blob, static_cast<int32_t>(end - blob));
            // A refused blob has no length to go by: guessing one would read the records after it from the
            // wrong place.
            if (blobLength == ParameterDistributorSaveContainer::kStateRefused) {
                logSizeOutOfBounds(bodySize);
                discard(instrument);
                return nullptr;
            }
            position = blob + blobLength;
        }
    }
    if (consumed != nullptr) *consumed = static_cast<int32_t>(position);
    return instrument;
}

SampledInstrument* loadSampledInstrumentFile(const TextHolder& path) {
    OSApi* os = globalOS;
    if (os == nullptr || path.isEmpty()) return nullptr;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!os->loadWholeFile(path, bytes, length, 0, 0, TextHolder())) return nullptr;
    SampledInstrument* instrument =
        length > 0 ? loadSampledInstrument(bytes, length, nullptr, path) : nullptr;
    os->releaseWholeFile(path);
    return instrument;
}

} // namespace TESK
