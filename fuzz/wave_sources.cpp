// Reads arbitrary bytes as a WAVE file and as a WAVE sound resource: open, read to the end, lock,
// rewind. No read may deliver more than the bytes given, and no lock more than they hold.
#include "audio/engine/cSndWaveFileDataSource.h"
#include "audio/engine/cSndWaveResourceDataSource.h"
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
// A broken rule ends the process through abort, which libFuzzer reports as a crash and keeps the
// input for.
void _CheckWave(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& _WavePath()
{
    // The process id in the name keeps fuzzers that run side by side from overwriting each other's
    // file. The static builds the path once per process.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_wave_" + std::to_string(getpid()) + ".wav"))
                                        .string();
    return path;
}

void _Drain(cISndDataSource& source, std::size_t size)
{
    char buffer[256];
    std::size_t total = 0;
    // Every call delivers something until the end, so the loop ends within size calls.
    for (Uint32 got; (got = source.Read(buffer, sizeof buffer)) != 0;)
    {
        total += got;
        _CheckWave(total <= size);
    }
    // The lock is tried where the loop stopped, at the end of the data, with no rewind before it.
    void* block = nullptr;
    Uint32 locked = 0;
    if (source.Lock(&block, &locked))
    {
        _CheckWave(locked <= size);
        if (block && locked)
        {
            // Touching the last locked byte, index 99 for a lock of 100, lets a memory checker
            // catch a block shorter than its reported length. The volatile keeps the compiler from
            // dropping the unused read.
            volatile char last = static_cast<const char*>(block)[locked - 1];
            static_cast<void>(last);
        }
        source.Unlock();
    }
    // A source must also survive being read again after its end and an unlock; what this read
    // returns is not checked.
    source.Rewind();
    source.Read(buffer, sizeof buffer);
}

struct sWaveResources
{
    // Members are built in the order they are declared and before this body runs, so the
    // framework, manager and segment all exist when they are joined here.
    sWaveResources()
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
    if (FILE* file = std::fopen(_WavePath().c_str(), "wb"))
    {
        // An empty input counts as written, since 0 bytes were asked for and 0 went out, so a file
        // of no length is opened too.
        const bool written = std::fwrite(data, 1, size, file) == size;
        std::fclose(file);
        if (written)
        {
            cKWRefPtr<cSndWaveFileDataSource> source(new cSndWaveFileDataSource());
            source->SetFileName(_WavePath().c_str());
            if (source->Open())
                _Drain(*source, size);
            source->Close();
        }
        std::remove(_WavePath().c_str());
    }

    // Built at the first input and kept for later ones; each input is put under the same key.
    static sWaveResources resources;
    const cKWPersistResourceKey key(0x2026960b, 1, 1);
    resources.segment->Put(key, cBytes(data, data + size));
    cKWRefPtr<cSndWaveResourceDataSource> source(new cSndWaveResourceDataSource());
    source->SetResourceKey(key);
    if (source->IsValid())
    {
        // A resource that calls itself valid must also open, while the file source above may
        // refuse its bytes.
        _CheckWave(source->Open());
        _Drain(*source, size);
    }
    return 0;
}
