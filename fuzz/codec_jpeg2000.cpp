// Reads arbitrary bytes through the picture library's JPEG 2000 codec past its probe. The codec
// has its outside converter decode the coded file into a bitmap beside it, named after the base
// name, and reads that: here no converter can be found (the target's search path holds none), so
// the input stands for both the coded file and the bitmap the converter would have left. What
// the codec describes must be readable at the size it gives, and its temporary files go on
// closing.
#include "fuzz/CodecFuzzing.h"

#include "util/cPXFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// The game opens no stream by name, so that every JPEG 2000 read fails before the bitmap: the
// target opens files read-only to get past it, as a caller that gave base names would.
void* _OpenByName(const char* name)
{
    cPXFile* file = cPXFile::Create();
    file->SetPath(name);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, 0))
    {
        file->Release();
        return nullptr;
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    static const std::string base = []
    {
        // No converter program is ever started from the fuzzer's surroundings.
        setenv("PATH", "/nonexistent-vh-fuzz", 1);
        PixmetSetOpenByName(_OpenByName);
        return (std::filesystem::temp_directory_path() /
                ("vh_fuzz_jp2_" + std::to_string(getpid())))
            .string();
    }();
    for (const std::string& path : {base, base + ".bmp"})
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        FuzzCodecCheck(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);
    }
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        cKWRefPtr<cTestMemoryStream> stream(
            new cTestMemoryStream(std::vector<Uint8>(data, data + size)));
        PixmetSelectCodec(kPixmetCodecJPEG2000);
        const int score = PixmetProbe(stream.get());
        FuzzCodecCheck(score >= 0 && score <= 100);
        PixmetFile* file = nullptr;
        const int frames = PixmetOpen(&file, stream.get(), base.c_str(), 1);
        for (int frame = 0; frame < frames && frame < 4; ++frame)
        {
            PixmetImageInfo* info = PixmetInfo(file, frame);
            if (!info)
                continue;
            const Sint64 width = info->width;
            const Sint64 height = info->height;
            if (width > 0 && height > 0 && width * height <= (1 << 20) && info->bitsPerPixel == 32)
            {
                std::vector<Uint8> pixels(static_cast<size_t>(width * height * 4));
                PixmetRead(file, info, pixels.data(), static_cast<int>(width * 4));
            }
            PixmetFree(info);
        }
        if (file)
        {
            PixmetClose(file);
            FuzzCodecCheck(!std::filesystem::exists(base + ".bmp"));
        }
    }
    std::remove(base.c_str());
    std::remove((base + ".bmp").c_str());
    for (const char* extension : {".lst", ".err"})
        std::remove((base + extension).c_str());
    return 0;
}
