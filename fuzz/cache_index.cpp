// Arbitrary bytes as the disk cache's index in a scratch folder that holds a few cache files;
// the cache starts, looks up what the index may name, and shuts down. A file beside the folder,
// and one in a folder inside it, must come through every input unchanged.
#include "fuzz/WebFuzzing.h"
#include "web/www/cKWDiskCache.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

void _WriteCacheFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string _ReadCacheFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebFuzzInstallClock();
    const std::filesystem::path root = WebFuzzScratch("cache_index");
    const std::filesystem::path folder = root / "HTTPCache";
    std::error_code error;
    std::filesystem::create_directories(folder / "sub", error);
    _WriteCacheFile(root / "sentinel.cache", "sentinel");
    _WriteCacheFile(folder / "sub" / "inner.cache", "inner");
    _WriteCacheFile(folder / "1.cache", "one");
    _WriteCacheFile(folder / "2.gif.cache", "");
    _WriteCacheFile(folder / "FileCache.ini",
                    std::string(reinterpret_cast<const char*>(data), size));
    {
        cKWDiskCache cache;
        cache.SetDirectory(cPXString(folder.string()));
        cache.Init();
        for (const char* url : {"http://h/a", "http://h/b.gif", "http://h/a,b", ""})
        {
            cKWDiskCacheData* block = nullptr;
            if (cache.GetData(url, &block))
                block->Release();
            cPXString path;
            cache.GetFilePath(url, &path);
        }
        cache.AddData("http://h/new", const_cast<char*>("new"), 3, true, 0, -1);
        cache.Shutdown();
        cache.Init();
        cache.Remove("http://h/a");
    }
    WebFuzzCheck(_ReadCacheFile(root / "sentinel.cache") == "sentinel");
    WebFuzzCheck(_ReadCacheFile(folder / "sub" / "inner.cache") == "inner");
    std::filesystem::remove_all(root, error);
    return 0;
}
