// Reads arbitrary bytes as the settings store's file and writes into it: every value read must
// stay readable and a written value must read back.
#include "platform/cPXRegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("vh_fuzz_registry_" + std::to_string(getpid())) /
         "registry.txt")
            .string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const cPXRegistryStore store(path);
    const std::string key = "HKEY_CURRENT_USER\\Fuzz";
    cPXRegistryStore::sValue value;
    const bool had = store.ReadValue(key, "Name", value);
    _Check(store.WriteNumber(key, "Number", 42));
    std::uint32_t number = 0;
    _Check(store.ReadNumber(key, "Number", number) && number == 42);
    cPXRegistryStore::sValue again;
    _Check(store.ReadValue(key, "Name", again) == had);
    _Check(!had ||
           (again.type == value.type && again.text == value.text && again.number == value.number));
    return 0;
}
