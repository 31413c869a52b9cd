// Reads arbitrary bytes as a speech resource: open, read to the end, lock, rewind. Reads end
// once the bits run out, and a lock never holds more than the bits can decode.
#include "audio/engine/SndSpeechDecoder.h"
#include "audio/engine/cSndSpeechResourceDataSource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void _CheckSpeech(bool condition)
{
    if (!condition)
        std::abort();
}

struct sSpeechResources
{
    sSpeechResources()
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
    static sSpeechResources resources;
    const cKWPersistResourceKey key(0x2026960b, 1, 1);
    resources.segment->Put(key, cBytes(data, data + size));
    cKWRefPtr<cSndSpeechResourceDataSource> source(new cSndSpeechResourceDataSource());
    source->SetResourceKey(key);
    if (!source->IsValid() || !source->Open())
        return 0;
    // Each frame takes at least its indexes and headers, so the frames are few.
    const std::size_t frames = size * 8 / kSndSpeechLeastFrameBits + 1;
    char buffer[2000];
    std::size_t calls = 0;
    while (source->Read(buffer, sizeof buffer) != 0)
        _CheckSpeech(++calls <= frames);
    _CheckSpeech(source->HasEnded());
    void* block = nullptr;
    Uint32 locked = 0;
    if (source->Lock(&block, &locked))
    {
        _CheckSpeech(locked <= frames * kSndSpeechFrameSamples * 2);
        if (block && locked)
        {
            volatile char last = static_cast<const char*>(block)[locked - 1];
            static_cast<void>(last);
        }
        source->Unlock();
    }
    source->Rewind();
    source->Read(buffer, sizeof buffer);
    return 0;
}
