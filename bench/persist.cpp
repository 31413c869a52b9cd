/*
 * Times two pairs of tasks: a graph of 10,000 nodes written and read through the persist records
 * against bare stream calls, and localized text look-ups against direct reads from a segment. Each
 * benchmark builds its own data, installs the global object that the measured code relies on, and
 * clears that global before returning. The two sides of a pair are timed separately by SecondsOf
 * and reported as counters, because the benchmark library's own time covers both sides together.
 */
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cPXLanguageManager.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWDBSegment.h"
#include "resdb/cKWPersistReadRecord.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPersistWriteRecord.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kNodes = 10000;
constexpr Uint32 kTexts = 10000;
constexpr Uint32 kTextGroup = 0x4a00;

// Locals of the callable are destroyed before the second clock reading, so releasing what it made
// is part of the result.
double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The plain form of one internal reference.
void _WritePlainRef(cIKWWriteStream& stream, Uint32 target)
{
    // The present flag is 1 and the external flag 0, followed by the index. _ReadPlainRef has to
    // take the three in this same order.
    stream.WriteUint8(1);
    stream.WriteUint8(0);
    stream.WriteUint32(target);
}

// The plain form of one node: its value and one internal reference.
void _WritePlain(cIKWWriteStream& stream, Uint32 value, Uint32 target)
{
    // The 1 is the number of references and the closing 0 is what the reader takes into child. The
    // reading loop mirrors this sequence, so a change here needs one there.
    stream.WriteUint32(value);
    stream.WriteUint32(1);
    _WritePlainRef(stream, target);
    stream.WriteUint32(0);
}

// The target of one plain reference, read as it was written.
Uint32 _ReadPlainRef(cIKWReadStream& stream)
{
    // The present and external flags, then the index.
    Uint8 flag = 0;
    // Both flags land in the same variable and are not examined, since only internal references
    // that are present get written.
    Uint32 target = 0;
    stream.ReadUint8(&flag);
    stream.ReadUint8(&flag);
    stream.ReadUint32(&target);
    return target;
}

// A resource of cross-referencing nodes written and read through the serialisation records,
// against writing and reading the same values with plain stream calls.
void BM_SerialisedGraphVersusPlainStream(benchmark::State& state)
{
    // The global points at this local object, so it is set back to null before the function
    // returns.
    cPersistNodeCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cPersistNode> resource = new cPersistNode;
    std::vector<cKWRefPtr<cPersistNode>> nodes;
    for (Uint32 i = 0; i < kNodes; ++i)
    {
        cKWRefPtr<cPersistNode> node = new cPersistNode;
        node->owner = resource;
        node->value = i;
        nodes.push_back(node);
    }
    // Linking needs a second pass because references also point forward: node 0 refers to node 1,
    // node 1 to node 8, node 9999 to node 9994. As 7 and 10,000 share no factor, each node is the
    // target of exactly one other.
    for (Uint32 i = 0; i < kNodes; ++i)
        nodes[i]->refs.emplace_back(nodes[(i * 7 + 1) % kNodes].get());
    for (const auto& node : nodes)
        resource->refs.emplace_back(node.get());

    double ours = 0;
    double reference = 0;
    size_t written = 0;
    Uint32 readBack = 0;
    Uint32 readPlain = 0;
    for (auto _ : state)
    {
        ours += SecondsOf(
            [&]
            {
                cKWRefPtr<cPersistBytesWriteStream> out = new cPersistBytesWriteStream(true);
                cKWRefPtr<cIKWPersistWriteRecord> writer = new cKWPersistWriteRecord;
                writer->WriteResource(resource, out);
                // The size must be taken here, as the bytes are moved into the read stream next.
                written = out->bytes.size();
                cKWRefPtr<cPersistBytesReadStream> in =
                    new cPersistBytesReadStream(std::move(out->bytes), true);
                cKWRefPtr<cPersistNode> back = new cPersistNode;
                cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
                reader->ReadResource(back, in);
                // Adding 1 tells a good result from none: node 0 has the value 0 and reports 1,
                // while 0 means that no reference came back.
                readBack = back->refs.empty() ? 0 : back->Ref(0)->value + 1;
                // Taking the graph apart is inside the timed part, as it is on the plain side.
                back->Unlink();
                com.Forget();
            });
        reference += SecondsOf(
            [&]
            {
                cKWRefPtr<cPersistBytesWriteStream> out = new cPersistBytesWriteStream(true);
                // The resource's own value and its references to every node come first.
                out->WriteUint32(resource->value);
                out->WriteUint32(kNodes);
                // Written indices start at 1, so node i goes out as i + 1 and the reader subtracts
                // 1. Node 0 refers to node 1, is written with target 2 and is linked to made[1].
                for (Uint32 i = 0; i < kNodes; ++i)
                    _WritePlainRef(*out, i + 1);
                out->WriteUint32(0);
                for (Uint32 i = 0; i < kNodes; ++i)
                    _WritePlain(*out, nodes[i]->value, (i * 7 + 1) % kNodes + 1);
                cKWRefPtr<cPersistBytesReadStream> in =
                    new cPersistBytesReadStream(std::move(out->bytes), true);
                // The same nodes, made and linked as the records make and link them.
                cKWRefPtr<cPersistNode> root = new cPersistNode;
                std::vector<cKWRefPtr<cPersistNode>> made(kNodes);
                // All nodes exist before any is linked, because a reference may name one whose
                // values have not been read yet.
                for (auto& node : made)
                    node = new cPersistNode;
                Uint32 count = 0;
                Uint32 child = 0;
                in->ReadUint32(&root->value);
                in->ReadUint32(&count);
                // The second bound and the remainder keep the loop and the index inside the array
                // whatever the stream yields. A target of 0 would wrap to 4294967295 and pick
                // element 7295.
                for (Uint32 i = 0; i < count && i < kNodes; ++i)
                    root->refs.emplace_back(made[(_ReadPlainRef(*in) - 1) % kNodes].get());
                in->ReadUint32(&child);
                for (Uint32 i = 0; i < kNodes; ++i)
                {
                    in->ReadUint32(&made[i]->value);
                    in->ReadUint32(&count);
                    const Uint32 target = _ReadPlainRef(*in);
                    in->ReadUint32(&child);
                    made[i]->refs.emplace_back(made[(target - 1) % kNodes].get());
                }
                // Node 1 has the value 1, so the plain_second_value counter shows 1 when the
                // values survived the trip.
                readPlain = made[1]->value;
                root->Unlink();
                for (const auto& node : made)
                    node->Unlink();
            });
    }
    // The references among the nodes form closed cycles, which reference counting alone cannot
    // free, so they are cut before the pointers go.
    for (const auto& node : nodes)
        node->Unlink();
    resource->Unlink();
    KWSetCOM(nullptr);
    state.counters["bytes"] = static_cast<double>(written);
    state.counters["first_value"] = readBack;
    state.counters["plain_second_value"] = readPlain;
    state.counters["ours_ms"] = ours * 1e3 / state.iterations();
    state.counters["plain_ms"] = reference * 1e3 / state.iterations();
    state.counters["ratio_to_plain"] = ours / reference;
}

// Localized text look-ups through the resource manager, against reading the same records
// straight from their segment. As in the game, a language manager is running and the texts are
// stored in its language's group. Texts once read are kept until the records change; the
// look-ups right after a change are counted apart.
void BM_LocalizedTextVersusSegmentRead(benchmark::State& state)
{
    // Declared first, so it is destroyed after the services and the segment below.
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cPXLanguageManager> languages = new cPXLanguageManager;
    cKWRefPtr<cKWPersistResourceManager> manager = new cKWPersistResourceManager;
    cKWRefPtr<cTestSegment> segment = new cTestSegment(1);
    frameWork.AddSystemService(languages);
    frameWork.AddSystemService(manager);
    // The look-ups ask for kTextGroup, while the records are stored under that number plus the
    // current language. The direct read bypasses the language manager and has to name this group
    // itself.
    const Uint32 storedGroup = kTextGroup + languages->GetCurrentLanguage();
    manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                             cKWRefPtr<cKWTextResourceFactory>(new cKWTextResourceFactory));
    manager->AddSegment(segment);
    for (Uint32 i = 0; i < kTexts; ++i)
    {
        const std::string text = "Text number " + std::to_string(i) + " of the city";
        segment->Put({kKWTextResourceType, storedGroup, i}, cBytes(text.begin(), text.end()));
    }
    double ours = 0;
    double uncached = 0;
    double reference = 0;
    cPXString out;
    const auto lookUpAll = [&]
    {
        for (Uint32 i = 0; i < kTexts; ++i)
            VYRLoadLocalizedText(out, kTextGroup, i);
        benchmark::DoNotOptimize(out.data());
    };
    for (auto _ : state)
    {
        // The pass after NoteChange reads the texts again and they are kept, so the next
        // iteration's first pass finds them. Swapping the two passes would mix what they measure.
        ours += SecondsOf(lookUpAll);
        // Once after a change to the records, every text is read anew.
        cKWDBSegment::NoteChange();
        uncached += SecondsOf(lookUpAll);
        reference += SecondsOf(
            [&]
            {
                char buffer[256];
                for (Uint32 i = 0; i < kTexts; ++i)
                {
                    // The size goes in as the buffer's capacity and is used afterwards as the
                    // record's length, so it is set anew for each record. The longest text, such
                    // as number 9999, has 28 characters and fits easily.
                    Uint32 size = sizeof(buffer);
                    const Sint32 read =
                        segment->ReadRecord({kKWTextResourceType, storedGroup, i}, buffer, size);
                    // A read that yields nothing gives an empty string rather than the previous
                    // record's bytes.
                    out.FromChar(buffer, read > 0 ? size : 0);
                }
                benchmark::DoNotOptimize(out.data());
            });
    }
    // The manager is shut down while both services are still registered; they then leave in the
    // reverse of the order in which they were added, and the global pointer is cleared last.
    manager->Shutdown();
    frameWork.RemoveSystemService(manager);
    frameWork.RemoveSystemService(languages);
    KWSetFrameWork(nullptr);
    // Total seconds become nanoseconds per text: 0.02 s over 2 iterations is 0.02 * 1e9 / 20,000 =
    // 1000 ns.
    state.counters["ours_ns_per_text"] = ours * 1e9 / (state.iterations() * kTexts);
    state.counters["segment_ns_per_text"] = reference * 1e9 / (state.iterations() * kTexts);
    state.counters["ratio_to_segment"] = ours / reference;
    state.counters["after_change_ns_per_text"] = uncached * 1e9 / (state.iterations() * kTexts);
    // Both ratios share the same segment time, so they can be compared with each other directly.
    state.counters["after_change_ratio_to_segment"] = uncached / reference;
}

} // namespace

BENCHMARK(BM_SerialisedGraphVersusPlainStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalizedTextVersusSegmentRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
