// Reads arbitrary bytes as an XA file and as an XA sound resource: open, read to the end, lock,
// rewind. No source may deliver or lock more than the stream's whole blocks decode to.
#include "audio/engine/cSndXAFileDataSource.h"
#include "audio/engine/cSndXAResourceDataSource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
void _CheckXA(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& _XAPath()
{
    // The process id gives each running fuzzer its own file, so parallel runs do not overwrite
    // each other's input.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_xa_" + std::to_string(getpid()) + ".xa"))
                                        .string();
    return path;
}

// 28 samples of 2 bytes a channel from each mono block of 15 bytes or stereo block of 30.
std::size_t _Decodable(std::size_t size)
{
    // The division drops a partial block: 54 bytes give 30 / 15 = 2 blocks and 112 bytes, while 53
    // give one block and 56. A stereo block of 30 counts as two of 15, which yields the same 112.
    // Sizes below 24 are answered first because the unsigned subtraction would wrap to a huge
    // limit.
    return size < 24 ? 0 : (size - 24) / 15 * 56;
}

void _DrainXA(cISndDataSource& source, std::size_t size)
{
    // 250 is no multiple of the 56 bytes a mono block decodes to, nor of a stereo block's 112, so
    // reads stop and resume inside a decoded block.
    char buffer[250];
    std::size_t total = 0;
    for (Uint32 got; (got = source.Read(buffer, sizeof buffer)) != 0;)
    {
        total += got;
        _CheckXA(total <= _Decodable(size));
    }
    // Goes back to the start first, so the lock is not taken at the end the loop reached.
    source.Rewind();
    void* block = nullptr;
    Uint32 locked = 0;
    if (source.Lock(&block, &locked))
    {
        _CheckXA(locked <= _Decodable(size));
        if (block && locked)
        {
            // Reads the last byte the lock claims to cover, so a memory checker sees a block that
            // is too short; volatile keeps the read in the program.
            volatile char last = static_cast<const char*>(block)[locked - 1];
            static_cast<void>(last);
        }
        // Moves to the middle while the block is still locked, for example to 56 of 112, and reads
        // on from there. An empty lock moves to 0.
        source.SetPosition(locked / 2);
        source.Read(buffer, sizeof buffer);
        source.Unlock();
    }
    source.Rewind();
    source.Read(buffer, sizeof buffer);
}

struct sXAResources
{
    sXAResources()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(manager);
        manager->AddSegment(segment);
    }
    cKWFrameWork frameWork;
    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (FILE* file = std::fopen(_XAPath().c_str(), "wb"))
    {
        // Only a completely written file is tried, as the limit in _DrainXA is worked out from the
        // full size.
        const bool written = std::fwrite(data, 1, size, file) == size;
        std::fclose(file);
        if (written)
        {
            cKWRefPtr<cSndXAFileDataSource> source(new cSndXAFileDataSource());
            source->SetFileName(_XAPath().c_str());
            if (source->Open())
                _DrainXA(*source, size);
            source->Close();
        }
        std::remove(_XAPath().c_str());
    }

    static sXAResources resources;
    const cKWPersistResourceKey key(0x2026960b, 1, 1);
    resources.segment->Put(key, cBytes(data, data + size));
    cKWRefPtr<cSndXAResourceDataSource> source(new cSndXAResourceDataSource());
    source->SetResourceKey(key);
    if (source->IsValid())
    {
        // Validity promises that opening succeeds, so a failure here aborts; the file source above
        // may fail to open.
        _CheckXA(source->Open());
        _DrainXA(*source, size);
    }
    return 0;
}
