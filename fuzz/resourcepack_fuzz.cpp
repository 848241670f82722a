// A resource pack is a file beside the script, or bytes handed over with an embedded script: nothing in it
// is trusted. Parses the bytes as a pack and checks that every record lies inside the copy, that lookups
// agree with the record list, and that writing the records out again reads back the same.
#include "engine/script/ResourcePack.h"
#include "engine/script/ResourcePackWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResourcePack pack;
    check(pack.load(data, size) == (size > 0));
    check(pack.recordCount() >= 0 &&
          static_cast<size_t>(pack.recordCount()) <= size / ResourcePack::kRecordOverhead);

    ResourcePackWriter writer;
    for (int32_t i = 0; i < pack.recordCount(); ++i) {
        const int32_t length = pack.dataLength(i);
        check(length >= 0 && static_cast<size_t>(length) <= size);
        // Every byte of the record's data is readable (the sanitizer checks the bounds).
        uint32_t sum = 0;
        for (int32_t k = 0; k < length; ++k) sum += pack.data(i)[k];
        (void)sum;
        check(pack.find(pack.name(i)) <= i);
        if (length > 0) writer.appendRecord(7, pack.name(i), pack.data(i), static_cast<size_t>(length));
    }

    ResourcePack again;
    again.load(writer.bytes().data(), writer.bytes().size());
    check(again.recordCount() == writer.recordCount());
    for (int32_t i = 0, k = 0; i < pack.recordCount(); ++i) {
        if (pack.dataLength(i) == 0) continue;
        check(again.name(k) == pack.name(i));
        check(again.dataLength(k) == pack.dataLength(i));
        check(std::memcmp(again.data(k), pack.data(i), static_cast<size_t>(pack.dataLength(i))) == 0);
        ++k;
    }
    return 0;
}
