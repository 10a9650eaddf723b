// The store file reader on any bytes: never crashes, never accepts an oversized file, and
// whatever it accepts writes out and reads back as the same table.
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "platform/store/FileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Orvex::Platform::Store::FileStore;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = FileStore::Parse(text);
    if (!table) return 0;
    FUZZ_CHECK(size <= FileStore::MaxFileBytes, "an oversized file was accepted");
    FileStore memory("", "store.txt"); // no folder: in memory only, no file is touched
    for (const auto& [key, value] : *table) memory.Set(key, value);
    const auto again = FileStore::Parse(memory.Serialize());
    FUZZ_CHECK(again && *again == *table, "an accepted table does not survive a round trip");
    return 0;
}
