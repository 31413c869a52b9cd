/*
 * Runs event graphs: a bank maps outside event numbers, arguments and globals to modules inside
 * loaded blocks, and a started event becomes an instance whose modules are evaluated in a fixed
 * schedule. SoundEngineAttachControlBank must come first, then blocks are loaded, and then events
 * can be started, updated and stopped by the number that the start returned. Bank and block are
 * checked when they arrive, so later reads follow their offsets without tests. The shared state is
 * gSndControl; a tick callback runs the events of class 0, and starts, updates and stops run class
 * 1.
 */
#include "audio/soundengine/SoundEngineControl.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundEngineModules.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// Bank layout.
constexpr Uint32 kSndBankHeader = 32;
// A binding starts with its value range (low at 0, high at 4), then names its module by block
// identifier at 8, event number at 10 and module id at 12.
constexpr Uint32 kSndArgumentBinding = 24;
// The same three names as in an argument binding, but from offset 0 and without a range.
constexpr Uint32 kSndTriggerBinding = 16;
// The argument slot count at 0, the slot table's offset at 4, then the start, update and stop
// target lists at 8, 16 and 24.
constexpr Uint32 kSndBankEvent = 32;
constexpr Uint32 kSndGlobal = 8;
// The offset of a run of 32-bit binding indices and, at 4, their 16-bit count.
constexpr Uint32 kSndTargetList = 8;

// Block layout.
constexpr Uint32 kSndBlockHeaderOld = 52;
constexpr Uint32 kSndBlockHeader = 56;
constexpr Uint32 kSndRecordEntry = 12;
// From this version on a block lists its modules in running order and its event records carry
// counts; for older ones SndLinkInstance works the order out.
constexpr Uint8 kSndLinkedVersion = 8;

// Nested starts from event-out modules stop here, so that an event that restarts itself ends.
constexpr Sint32 kSndMaxStartDepth = 4;

// One running copy of an event. The struct, its modules, their inputs and their storage share one
// allocation, while schedule and the links share linkMemory, so two frees take it down.
struct SndEventInstance
{
    Sint32 number = 0;
    // Only active instances are run; a value written to the instance sets it.
    Uint8 active = 0;
    Uint8 doomed = 0; // killed during a run: destroyed once the outermost run is over
    Sint32 moduleCount = 0;
    SndModule* modules = nullptr;
    Uint16* schedule = nullptr;
    Sint32 scheduleLength = 0;
    void* linkMemory = nullptr;
    // Index of the module whose first input, when above 0, ends the instance; -1 if there is none.
    Sint32 kill = -1;
};

// record points into the block's data. instances is a table of maxInstances slots that may have
// gaps, so loops go over all slots and skip nulls instead of stopping at instanceCount.
struct SndControlEvent
{
    const Uint8* record = nullptr;
    Uint16 number = 0;
    Sint32 maxInstances = 0;
    Sint32 moduleCount = 0;
    // 0 runs on the tick and 1 runs after a start, update or stop.
    Uint16 runClass = 0;
    // The bank event that this event's instances belong to. A binding fired or set by another bank
    // event reaches all instances instead of one number.
    Uint16 owner = 0;
    Sint32 instanceCount = 0;
    SndEventInstance** instances = nullptr;
    Uint32* moduleOffsets = nullptr;
};

// The record, its events and their tables are one allocation. data is the caller's block, or where
// the place callback moved it, and is not freed here, so it must stay in memory until the block is
// unloaded.
struct SndControlBlock
{
    Uint8* data = nullptr;
    Uint32 total = 0;
    Uint8 version = 0;
    Uint16 identifier = 0;
    Sint32 banks[2] = {-1, -1};
    char* name = nullptr;
    Uint32 callerWord = 0;
    Sint32 eventCount = 0;
    SndControlEvent* events = nullptr;
};

// Where a binding leads once its block is loaded; kept beside the bank, which is only read.
struct SndResolution
{
    // A block identifier, not a slot, so SndTarget looks the slot up at each use.
    Uint16 block = kSndUnresolved;
    Uint16 event = 0;
    Uint16 module = 0;
};

struct SndControlState
{
    // The caller's memory, read in place for as long as the bank is attached.
    const Uint8* bank = nullptr;
    Uint32 bankBytes = 0;
    Sint32* globals = nullptr;
    Sint32 globalCount = 0;
    SndResolution* arguments = nullptr; // one per argument binding, then one per trigger binding
    SndResolution* triggers = nullptr;
    SndControlBlock** slots = nullptr;
    Uint32 counter = 0;
    Sint32 tickMs = 10;
    // How many SndRun calls are nested; doomed instances are freed when it returns to 0.
    Sint32 running = 0;
    Sint32 depth = 0;
};

SndControlState gSndControl;

bool SndInside(Uint64 offset, Uint64 bytes, Uint64 limit)
{
    // Compares against what is left after offset instead of adding the two, so large values cannot
    // overflow. With limit 100, offset 96 and 4 bytes pass, and offset 100 passes with 0 bytes.
    return offset <= limit && bytes <= limit - offset;
}

Sint64 SndAlign8(Sint64 bytes)
{
    return (bytes + 7) & ~Sint64(7);
}

// Bank reads: the header's counts and tables, already checked at attach.
Sint32 SndBankCount(Uint32 at)
{
    // at is a header offset: 8 for argument bindings, 10 for trigger bindings, 12 for events, 14
    // for globals. A bank must be attached.
    return SndReadS16(gSndControl.bank + at);
}
const Uint8* SndBankTable(Uint32 at)
{
    return gSndControl.bank + SndRead32(gSndControl.bank + at);
}
const Uint8* SndArgumentBinding(Uint32 index)
{
    return SndBankTable(16) + kSndArgumentBinding * index;
}
const Uint8* SndTriggerBinding(Uint32 index)
{
    return SndBankTable(20) + kSndTriggerBinding * index;
}
const Uint8* SndBankEvent(Sint32 index)
{
    return SndBankTable(24) + kSndBankEvent * Uint32(index);
}

// A target list whose indices all name one of count bindings.
bool SndCheckTargets(const Uint8* bank, Uint32 bytes, const Uint8* list, Sint32 count)
{
    const Uint32 at = SndRead32(list);
    const Sint32 entries = SndReadS16(list + 4);
    if (entries < 0 || !SndInside(at, 4ull * entries, bytes))
        return false;
    for (Sint32 i = 0; i < entries; ++i)
    {
        if (SndRead32(bank + at + 4 * i) >= Uint32(count))
            return false;
    }
    return true;
}

// Walks what the runtime will follow: the four tables, each event's slots and its three trigger
// lists, and each global's list. Accessors such as SndArgumentBinding do no checking and depend on
// this.
bool SndCheckBank(const Uint8* bank, Uint32 bytes)
{
    if (bytes < kSndBankHeader)
        return false;
    const Sint32 arguments = SndReadS16(bank + 8), triggers = SndReadS16(bank + 10);
    const Sint32 events = SndReadS16(bank + 12), globals = SndReadS16(bank + 14);
    if (arguments < 0 || triggers < 0 || events < 0 || globals < 0)
        return false;
    if (!SndInside(SndRead32(bank + 16), Uint64(kSndArgumentBinding) * arguments, bytes) ||
        !SndInside(SndRead32(bank + 20), Uint64(kSndTriggerBinding) * triggers, bytes) ||
        !SndInside(SndRead32(bank + 24), Uint64(kSndBankEvent) * events, bytes) ||
        !SndInside(SndRead32(bank + 28), Uint64(kSndGlobal) * globals, bytes))
        return false;
    for (Sint32 e = 0; e < events; ++e)
    {
        const Uint8* event = bank + SndRead32(bank + 24) + kSndBankEvent * e;
        const Sint32 slots = SndReadS16(event);
        const Uint32 slotTable = SndRead32(event + 4);
        if (slots < 0 || !SndInside(slotTable, Uint64(kSndTargetList) * slots, bytes))
            return false;
        for (Sint32 j = 0; j < slots; ++j)
        {
            if (!SndCheckTargets(bank, bytes, bank + slotTable + kSndTargetList * j, arguments))
                return false;
        }
        for (Uint32 list = 8; list <= 24; list += 8)
        {
            if (!SndCheckTargets(bank, bytes, event + list, triggers))
                return false;
        }
    }
    for (Sint32 g = 0; g < globals; ++g)
    {
        if (!SndCheckTargets(bank, bytes, bank + SndRead32(bank + 28) + kSndGlobal * g, arguments))
            return false;
    }
    return true;
}

// Block reads.
Uint32 SndEventBytes(Uint8 version)
{
    // The 8 extra bytes hold the connection count at 20 and the count of scheduled modules at 24.
    return version >= kSndLinkedVersion ? 28 : 20;
}

// Where output k of a module of this type lies inside its record's runtime, if it may exist.
bool SndOutputExists(const Uint8* record, Uint32 k)
{
    // Constants may have any number of outputs. Word outputs must end inside the type's runtime
    // part, whose words begin at 16: with 24 bytes, k may be 0 or 1. Array outputs are limited by
    // the length in the record at 12.
    const SndModuleType& type = SoundEngineModuleType(record[4]);
    switch (type.outKind)
    {
        case kSndOutConstant:
            return true;
        case kSndOutWords:
            return 16 + 4ull * k + 4 <= type.runtimeBytes && k < kSndModuleWords;
        default:
            return Sint64(k) < Sint64(SndReadS32(record + 12));
    }
}

// Every module record of the event, its tables and its connections inside the control part.
bool SndCheckModules(const Uint8* data, Uint32 limit, Uint8 version, const Uint8* event,
                     Uint32* offsets)
{
    // Two passes are needed, since a connection may name a module further on: the first finds
    // where each variable-sized record starts, the second checks tables and targets. With offsets
    // given, the starts are also stored for the loader, which must supply one entry per module.
    const Sint32 count = SndReadS16(event + 4);
    if (count < 0)
        return false;
    std::vector<Uint32> starts(static_cast<std::size_t>(count));
    Uint64 at = SndRead32(event + 12);
    for (Sint32 i = 0; i < count; ++i)
    {
        if (!SndInside(at, 12, limit))
            return false;
        const Uint8 type = data[at + 4];
        const SndModuleType& row = SoundEngineModuleType(type);
        // A type without a record size is refused, since the next record could not be found.
        if (row.recordBytes == 0 || !SndInside(at, row.recordBytes, limit))
            return false;
        starts[i] = static_cast<Uint32>(at);
        if (offsets)
            offsets[i] = static_cast<Uint32>(at);
        at += row.recordBytes;
    }
    Sint64 scheduled = 0, connections = 0;
    at = SndRead32(event + 12);
    for (Sint32 i = 0; i < count; ++i)
    {
        const Uint8* record = data + at;
        const Uint8 type = record[4];
        at += SoundEngineModuleType(type).recordBytes;
        const Uint8 outputs = record[6];
        const Uint32 table = SndRead32(record + 8);
        if (!SndInside(table, 8ull * outputs, limit))
            return false;
        for (Uint32 k = 0; k < outputs; ++k)
        {
            if (!SndOutputExists(record, k))
                return false;
            const Uint32 list = SndRead32(data + table + 8 * k);
            const Sint32 links = SndReadS16(data + table + 8 * k + 4);
            if (links < 0 || !SndInside(list, 4ull * links, limit))
                return false;
            for (Sint32 l = 0; l < links; ++l)
            {
                const Uint16 target = SndRead16(data + list + 4 * l);
                const Uint16 input = SndRead16(data + list + 4 * l + 2);
                // Byte 5 of the target's record is its input count, so this keeps SndConnect's
                // input pointers inside the array.
                if (target >= count || input >= data[starts[target] + 5])
                    return false;
            }
            // Constants put their value into the inputs once, when the instance is linked, so they
            // need neither links nor a place in the schedule.
            if (type != kSndTypeConstant)
                connections += links;
        }
        if (type != kSndTypeConstant)
            ++scheduled;
        // Each type's own tables.
        const auto word = [record](Uint32 w) { return SndReadS32(record + w); };
        const auto table32 = [record](Uint32 w) { return Uint64(SndRead32(record + w)); };
        switch (type)
        {
            case kSndTypePlayer:
            {
                // Two steps: a small header with the list's offset and count, then two bytes for
                // each sound.
                const Uint64 list = table32(12);
                if (!SndInside(list, 8, limit))
                    return false;
                const Sint32 sounds = SndReadS16(data + list + 4);
                if (!SndInside(SndRead32(data + list), 2ull * std::max(sounds, 0), limit))
                    return false;
                break;
            }
            case kSndTypeEnvelope:
                if (!SndInside(table32(12), 8ull * std::max<Sint32>(SndReadS16(record + 16), 0),
                               limit))
                    return false;
                break;
            case kSndTypeRandom:
            {
                // One byte per value, both ends included: a range of 5 to 9 needs 5 bytes. The
                // table counts only if the word at 24 is 0 and an offset is given.
                const Sint64 values = Sint64(word(16)) - word(12) + 1;
                if (word(24) == 0 && table32(20) != 0 && values > 0 &&
                    !SndInside(table32(20), Uint64(values), limit))
                    return false;
                break;
            }
            case kSndTypeRangeMap16:
                if (!SndInside(table32(12), 2ull * std::max<Sint32>(SndReadS16(record + 16), 0),
                               limit))
                    return false;
                break;
            case kSndTypeEdge:
            {
                // The table has one 32-bit entry per input, and the stored number is limited to
                // the inputs that the record really has.
                const Sint64 inputs = std::clamp<Sint64>(word(12), 0, record[5]);
                if (!SndInside(table32(16), 4ull * inputs, limit))
                    return false;
                break;
            }
            case kSndTypeRangeMap:
            {
                const Sint32 width = word(28);
                // The entry width multiplies the table size, so only widths of 1, 2 and 4 bytes
                // are accepted.
                if (width != 1 && width != 2 && width != 4)
                    return false;
                if (!SndInside(table32(12), Uint64(std::max(word(16), 0)) * width, limit))
                    return false;
                break;
            }
            default:
                break;
        }
    }
    if (version >= kSndLinkedVersion &&
        (SndReadS32(event + 24) < scheduled || SndReadS32(event + 20) < connections))
        return false;
    return true;
}

// The event index and module index inside the block that a binding names, if it names one.
bool SndResolve(const Uint8* data, Uint8 version, Uint16 eventNumber, Uint32 moduleId,
                Uint16& eventIndex, Uint16& moduleIndex, Uint8& type)
{
    const Sint32 events = std::min<Sint32>(SndReadS32(data + 12), 65535);
    const Uint8* table = data + SndRead32(data + 16);
    for (Sint32 e = 0; e < events; ++e)
    {
        const Uint8* event = table + SndEventBytes(version) * e;
        // The first event with this number decides: if it lacks the module, the search ends
        // without a match. Records are stepped over by their type's size, which SndCheckModules
        // has already verified.
        if (SndRead16(event) != eventNumber)
            continue;
        const Sint32 count = SndReadS16(event + 4);
        const Uint8* record = data + SndRead32(event + 12);
        for (Sint32 m = 0; m < count; ++m)
        {
            if (SndRead32(record) == moduleId)
            {
                eventIndex = static_cast<Uint16>(e);
                moduleIndex = static_cast<Uint16>(m);
                type = record[4];
                return true;
            }
            record += SoundEngineModuleType(record[4]).recordBytes;
        }
        return false;
    }
    return false;
}

// Resolves (or, with write false, only checks) the bank's bindings of this block. False when one
// names a module that has no value word.
bool SndResolveBindings(const Uint8* data, Uint8 version, Uint16 identifier, bool write)
{
    if (!gSndControl.bank)
        return true;
    const auto visit = [&](const Uint8* binding, Uint32 idAt, SndResolution& resolved)
    {
        // A binding of another block, or one whose event or module this block does not have, is
        // left as it is and is no error; only a constant as target refuses the block.
        if (SndRead16(binding + idAt) != identifier)
            return true;
        Uint16 eventIndex = 0, moduleIndex = 0;
        Uint8 type = 0;
        if (!SndResolve(data, version, SndRead16(binding + idAt + 2), SndRead32(binding + idAt + 4),
                        eventIndex, moduleIndex, type))
            return true;
        if (type == kSndTypeConstant)
            return false;
        if (write)
            resolved = SndResolution{identifier, eventIndex, moduleIndex};
        return true;
    };
    for (Sint32 i = 0; i < SndBankCount(8); ++i)
    {
        if (!visit(SndArgumentBinding(i), 8, gSndControl.arguments[i]))
            return false;
    }
    for (Sint32 i = 0; i < SndBankCount(10); ++i)
    {
        if (!visit(SndTriggerBinding(i), 0, gSndControl.triggers[i]))
            return false;
    }
    return true;
}

void SndUnresolve(Uint16 identifier)
{
    for (Sint32 i = 0; i < SndBankCount(8); ++i)
    {
        if (gSndControl.arguments[i].block == identifier)
            gSndControl.arguments[i] = SndResolution{};
    }
    for (Sint32 i = 0; i < SndBankCount(10); ++i)
    {
        if (gSndControl.triggers[i].block == identifier)
            gSndControl.triggers[i] = SndResolution{};
    }
}

// Checks the whole block against the bytes the caller read; nothing is kept or changed.
bool SndCheckBlock(const Uint8* data, Uint32 bytes, Uint32& control)
{
    // The older, shorter header is enough to read the version and the total; the full header for
    // that version is tested next.
    if (bytes < kSndBlockHeaderOld)
        return false;
    const Uint8 version = data[2];
    const Uint32 header = version >= 5 ? kSndBlockHeader : kSndBlockHeaderOld;
    const Uint32 total = SndRead32(data + 4);
    if (bytes < header || total < header || total > bytes)
        return false;
    Uint64 banks = 0;
    // Offset and size pairs for up to two sound banks, at 28 and 36; an offset of 0 means none.
    for (Uint32 at = 28; at <= 36; at += 8)
    {
        const Uint32 offset = SndRead32(data + at), size = SndRead32(data + at + 4);
        if (offset == 0)
            continue;
        if (size < 20 || !SndInside(offset, size, total) ||
            SoundEngineBankSize(data + offset) > size)
            return false;
        banks += size;
    }
    if (banks > total - header)
        return false;
    // What remains once the banks are taken off is the control part, and the event and module
    // tables must lie in it. A total of 5000 with banks of 1200 and 800 leaves 3000.
    control = static_cast<Uint32>(total - banks);
    const Sint32 events = SndReadS32(data + 12);
    if (events < 0 || events > 65535 ||
        !SndInside(SndRead32(data + 16), Uint64(SndEventBytes(version)) * events, control))
        return false;
    const Sint32 records = SndReadS16(data + 24);
    if (records > 0 && !SndInside(SndRead32(data + 44), Uint64(kSndRecordEntry) * records, control))
        return false;
    if (version >= 5 && SndReadS32(data + 52) > 0 && SndRead32(data + 52) >= control)
        return false;
    for (Sint32 e = 0; e < events; ++e)
    {
        const Uint8* event = data + SndRead32(data + 16) + SndEventBytes(version) * e;
        if (!SndCheckModules(data, control, version, event, nullptr))
            return false;
    }
    // Checked here without writing, so that a refused block leaves the bank's resolutions as they
    // were.
    return SndResolveBindings(data, version, SndRead16(data + 20), false);
}

void SndFreeInstance(SndEventInstance* instance)
{
    // Modules are released while their storage still exists; it lies in the instance's own
    // allocation, which goes last.
    for (Sint32 m = 0; m < instance->moduleCount; ++m)
        SoundEngineModuleRelease(instance->modules[m]);
    SoundEngineFree(instance->linkMemory);
    SoundEngineFree(instance);
}

Sint32 SndDestroyInstance(SndControlEvent& event, Sint32 number)
{
    if (event.instanceCount <= 0)
        return kSoundEngineFailed;
    for (Sint32 k = 0; k < event.maxInstances; ++k)
    {
        SndEventInstance* instance = event.instances[k];
        if (!instance || instance->number != number)
            continue;
        // The slot is emptied before the memory goes, and other slots keep their places, so a loop
        // over the table can go on.
        event.instances[k] = nullptr;
        --event.instanceCount;
        SndFreeInstance(instance);
        return kSoundEngineOK;
    }
    return kSoundEngineNoInstance;
}

Sint32* SndOutputAddress(SndModule& module, Uint32 k)
{
    // Array outputs live in the module's storage, the rest in its words. The links keep these
    // addresses, so neither may move during the instance's life.
    if (SoundEngineModuleType(module.type).outKind == kSndOutArray)
        return reinterpret_cast<Sint32*>(module.storage) + k;
    return &module.words[k];
}

// Makes the module's connections: a constant writes its value into the targets, the others
// get their pairs. Answers the pairs made.
Uint32 SndConnect(const Uint8* data, SndEventInstance& instance, Sint32 index, SndLink* links)
{
    SndModule& module = instance.modules[index];
    const Uint32 table = SndRead32(module.record + 8);
    Uint32 made = 0;
    module.links = links;
    for (Uint32 k = 0; k < module.outputCount; ++k)
    {
        const Uint8* list = data + SndRead32(data + table + 8 * k);
        const Sint32 count = SndReadS16(data + table + 8 * k + 4);
        for (Sint32 l = 0; l < count; ++l)
        {
            SndModule& target = instance.modules[SndRead16(list + 4 * l)];
            Sint32* input = target.inputs + SndRead16(list + 4 * l + 2);
            // Counts connected inputs, by which the older versions decide when a module can run.
            ++target.fed;
            if (module.type == kSndTypeConstant)
                *input = SndReadS32(module.record + 12);
            else
                links[made++] = SndLink{SndOutputAddress(module, k), input};
        }
    }
    module.linkCount = static_cast<Uint16>(std::min<Uint32>(made, 65535));
    return made;
}

Sint32 SndLinkInstance(const SndControlBlock& block, SndEventInstance& instance)
{
    const Sint32 count = instance.moduleCount;
    Sint64 links = 0;
    // Constants are counted too, although they make no links, so the table may be larger than
    // needed but not too small.
    for (Sint32 i = 0; i < count; ++i)
    {
        const SndModule& module = instance.modules[i];
        const Uint32 table = SndRead32(module.record + 8);
        for (Uint32 k = 0; k < module.outputCount; ++k)
            links += std::max<Sint16>(SndReadS16(block.data + table + 8 * k + 4), 0);
    }
    // The schedule comes first, rounded up so that the links are aligned: five modules take 10
    // bytes, and the links start at 16.
    const Sint64 bytes = SndAlign8(2ll * count) + links * Sint64(sizeof(SndLink));
    void* memory = bytes <= 0xFFFFFFFFll ? SoundEngineAlloc(static_cast<Uint32>(bytes)) : nullptr;
    if (!memory)
        return kSoundEngineNoFreeEntry;
    instance.linkMemory = memory;
    instance.schedule = static_cast<Uint16*>(memory);
    SndLink* table =
        reinterpret_cast<SndLink*>(static_cast<Uint8*>(memory) + SndAlign8(2ll * count));
    Sint32 length = 0;
    if (block.version >= kSndLinkedVersion)
    {
        // The record order is the running order. A kill module counts only as the last one, and
        // only with an input.
        for (Sint32 i = 0; i < count; ++i)
        {
            if (instance.modules[i].type != kSndTypeConstant)
                instance.schedule[length++] = static_cast<Uint16>(i);
            table += SndConnect(block.data, instance, i, table);
        }
        if (count > 0 && instance.modules[count - 1].type == kSndTypeKill &&
            instance.modules[count - 1].inputCount >= 1)
            instance.kill = count - 1;
    }
    else
    {
        // Older blocks get their order here. A feedback module starts as if one input were already
        // fed, which lets a loop through it be scheduled; without that, each module in the loop
        // would wait for another.
        for (Sint32 i = 0; i < count; ++i)
        {
            SndModule& module = instance.modules[i];
            module.fed = module.type == kSndTypeFeedback ? 1 : 0;
            if (module.type == kSndTypeKill && instance.kill < 0 && module.inputCount >= 1)
                instance.kill = i;
        }
        // Modules without inputs can run first, and constants give out their values now, so both
        // count as feeders before the waiting modules are looked at.
        for (Sint32 i = 0; i < count; ++i)
        {
            SndModule& module = instance.modules[i];
            if (module.inputCount != 0 && module.type != kSndTypeConstant)
                continue;
            if (module.type != kSndTypeConstant)
            {
                module.scheduled = 1;
                instance.schedule[length++] = static_cast<Uint16>(i);
            }
            table += SndConnect(block.data, instance, i, table);
        }
        // Takes each module whose inputs are all fed and connects it, which may free others, until
        // a round adds nothing. If a source feeds a second module that feeds a third, stored in
        // that order, both follow in one round and the next round ends the loop. Kill modules stay
        // out of it, as SndRunInstance reads their input directly.
        for (bool progress = true; progress;)
        {
            progress = false;
            for (Sint32 i = 0; i < count; ++i)
            {
                SndModule& module = instance.modules[i];
                if (module.scheduled || module.type == kSndTypeKill ||
                    module.type == kSndTypeConstant || module.fed < module.inputCount)
                    continue;
                module.scheduled = 1;
                instance.schedule[length++] = static_cast<Uint16>(i);
                table += SndConnect(block.data, instance, i, table);
                progress = true;
            }
        }
    }
    instance.scheduleLength = length;
    return kSoundEngineOK;
}

Sint32 SndCreateInstance(const SndControlBlock& block, SndControlEvent& event, Sint32 number,
                         SndEventInstance** created)
{
    if (event.instanceCount >= event.maxInstances)
        return kSoundEngineNoFreeEntry;
    const Sint32 count = event.moduleCount;
    // The size is added up first, in 64 bits, and the same order is then used to lay things out:
    // instance, modules, then inputs and storage for each module. The two loops must stay in step.
    Sint64 bytes = SndAlign8(sizeof(SndEventInstance)) + Sint64(sizeof(SndModule)) * count;
    for (Sint32 i = 0; i < count; ++i)
    {
        const Uint8* record = block.data + event.moduleOffsets[i];
        const Sint64 storage = SoundEngineModuleStorage(record);
        if (storage < 0)
            return kSoundEngineNoFreeEntry;
        bytes += SndAlign8(4ll * record[5]) + SndAlign8(storage);
        if (bytes > 0xFFFFFFFFll)
            return kSoundEngineNoFreeEntry;
    }
    void* memory = SoundEngineAlloc(static_cast<Uint32>(bytes));
    if (!memory)
        return kSoundEngineNoFreeEntry;
    SoundEngineZero(memory, static_cast<Uint32>(bytes));
    Uint8* cursor = static_cast<Uint8*>(memory);
    SndEventInstance* instance = new (cursor) SndEventInstance;
    cursor += SndAlign8(sizeof(SndEventInstance));
    instance->number = number;
    instance->moduleCount = count;
    instance->modules = new (cursor) SndModule[count];
    cursor += sizeof(SndModule) * count;
    for (Sint32 i = 0; i < count; ++i)
    {
        SndModule& module = instance->modules[i];
        // The module keeps reading its record in the block's data, so the block may not move or go
        // while instances exist.
        module.record = block.data + event.moduleOffsets[i];
        module.type = module.record[4];
        module.inputCount = module.record[5];
        module.outputCount = module.record[6];
        module.inputs = reinterpret_cast<Sint32*>(cursor);
        cursor += SndAlign8(4ll * module.inputCount);
        const Sint64 storage = SoundEngineModuleStorage(module.record);
        module.storage = storage > 0 ? cursor : nullptr;
        module.storageBytes = static_cast<Uint32>(storage);
        cursor += SndAlign8(storage);
        SoundEngineModuleInit(module, number);
    }
    const Sint32 linked = SndLinkInstance(block, *instance);
    if (linked < 0)
    {
        SoundEngineFree(memory);
        return linked;
    }
    // A null slot exists, since instanceCount was below maxInstances; the instance becomes visible
    // only once it is fully linked.
    for (Sint32 k = 0; k < event.maxInstances; ++k)
    {
        if (!event.instances[k])
        {
            event.instances[k] = instance;
            break;
        }
    }
    instance->active = 1;
    ++event.instanceCount;
    if (created)
        *created = instance;
    return kSoundEngineOK;
}

void SndSweep()
{
    // Called when no run is under way, because an instance freed in the middle of SndRunInstance
    // would still be in use there.
    SndControlBlock** slots = gSndControl.slots;
    for (Sint32 s = 0; slots && s < kSndControlBlockSlots; ++s)
    {
        SndControlBlock* block = slots[s];
        for (Sint32 e = 0; block && e < block->eventCount; ++e)
        {
            SndControlEvent& event = block->events[e];
            for (Sint32 k = 0; k < event.maxInstances; ++k)
            {
                if (event.instances[k] && event.instances[k]->doomed)
                    SndDestroyInstance(event, event.instances[k]->number);
            }
        }
    }
}

void SndRunInstance(const SndControlBlock& block, SndEventInstance& instance)
{
    SndModuleContext context;
    context.instance = instance.number;
    context.version = block.version;
    context.firstBank = block.banks[0];
    context.block = block.data;
    context.tickMs = gSndControl.tickMs;
    for (Sint32 i = 0; i < instance.scheduleLength; ++i)
    {
        // Each module's outputs are copied as soon as it has run, so modules later in the schedule
        // see this pass's values, while a link back to an earlier one is read in the next pass.
        SndModule& module = instance.modules[instance.schedule[i]];
        SoundEngineModuleEvaluate(module, context);
        for (Uint16 l = 0; l < module.linkCount; ++l)
            *module.links[l].to = *module.links[l].from;
    }
    // Tested after the whole schedule, so the last pass is complete. The instance is only marked
    // here; SndSweep frees it.
    if (instance.kill >= 0 && instance.modules[instance.kill].inputs[0] > 0)
    {
        instance.doomed = 1;
        instance.active = 0;
    }
}

void SndRun(Uint16 runClass)
{
    SndControlBlock** slots = gSndControl.slots;
    if (!slots)
        return;
    // A module can start an event and so enter SndRun again. The count keeps instances from being
    // freed until the outermost call is done.
    ++gSndControl.running;
    for (Sint32 s = 0; s < kSndControlBlockSlots; ++s)
    {
        // Read again each time: a start from a module may load nothing, but it may add instances.
        SndControlBlock* block = slots[s];
        for (Sint32 e = 0; block && e < block->eventCount; ++e)
        {
            SndControlEvent& event = block->events[e];
            if (event.runClass != runClass)
                continue;
            for (Sint32 k = 0; k < event.maxInstances; ++k)
            {
                SndEventInstance* instance = event.instances[k];
                if (instance && instance->active && !instance->doomed)
                    SndRunInstance(*block, *instance);
            }
        }
    }
    if (--gSndControl.running == 0)
        SndSweep();
}

void SndControlTick()
{
    SndRun(0);
}

// The loaded block and its event that a resolved binding names.
bool SndTarget(Uint16 identifier, Uint16 eventIndex, Uint16 moduleIndex, SndControlBlock*& block,
               SndControlEvent*& event)
{
    if (identifier == kSndUnresolved)
        return false;
    for (Sint32 s = 0; s < kSndControlBlockSlots; ++s)
    {
        SndControlBlock* candidate = gSndControl.slots[s];
        if (!candidate || candidate->identifier != identifier)
            continue;
        if (eventIndex >= candidate->eventCount ||
            moduleIndex >= candidate->events[eventIndex].moduleCount)
            return false;
        block = candidate;
        event = &candidate->events[eventIndex];
        return true;
    }
    return false;
}

// Writes value word 0 of the module in every instance, or only in those numbered number.
bool SndWrite(SndControlEvent& event, Uint16 module, Sint32 value, bool all, Sint32 number)
{
    bool reached = false;
    for (Sint32 k = 0; k < event.maxInstances; ++k)
    {
        SndEventInstance* instance = event.instances[k];
        // A killed instance waiting to be freed takes no more values; any other that matches is
        // made active, so that the next run of its class evaluates it.
        if (!instance || instance->doomed || (!all && instance->number != number))
            continue;
        instance->modules[module].words[0] = value;
        instance->active = 1;
        reached = true;
    }
    return reached;
}

// Clamped through each binding of the list in turn; all: every instance (globals).
bool SndBindList(const Uint8* list, Sint32 value, Sint32 bankEvent, Sint32 number, bool all,
                 Sint32* last)
{
    const Uint8* indices = gSndControl.bank + SndRead32(list);
    const Sint32 count = SndReadS16(list + 4);
    bool reached = false;
    for (Sint32 i = 0; i < count; ++i)
    {
        const Uint32 index = SndRead32(indices + 4 * i);
        const Uint8* binding = SndArgumentBinding(index);
        // The value stays clamped for the bindings after it, even when this one leads to no loaded
        // block. With 200 and ranges 0..127 then 10..100, the first gets 127 and the second 100.
        // The inner max handles a range whose high end lies below its low end, which std::clamp
        // does not allow.
        value = std::clamp(value, SndReadS32(binding),
                           std::max(SndReadS32(binding), SndReadS32(binding + 4)));
        const SndResolution& resolved = gSndControl.arguments[index];
        SndControlBlock* block = nullptr;
        SndControlEvent* event = nullptr;
        if (!SndTarget(resolved.block, resolved.event, resolved.module, block, event))
            continue;
        // An event owned by another bank event does not go by this number, so its instances are
        // all reached.
        const bool everywhere = all || event->owner != bankEvent;
        reached |= SndWrite(*event, resolved.module, value, everywhere, number);
    }
    if (last)
        *last = value;
    return reached;
}

// Binds each argument slot that has a value; true when any reached an instance.
bool SndBindArguments(Sint32 bankEvent, Sint32 number, const Sint32* args, Sint32 count)
{
    const Uint8* event = SndBankEvent(bankEvent);
    const Sint32 slots = SndReadS16(event);
    const Uint8* table = gSndControl.bank + SndRead32(event + 4);
    bool reached = false;
    // args[0] is the event itself, so slot 0 takes args[1]; with a count of 3, slots 0 and 1 are
    // bound and the rest keep their values.
    for (Sint32 j = 0; j < slots && 1 + j < count; ++j)
        reached |=
            SndBindList(table + kSndTargetList * j, args[1 + j], bankEvent, number, false, nullptr);
    return reached;
}

// Fires the start (0), update (1) or stop (2) list.
Sint32 SndFire(Sint32 bankEvent, Uint32 list, Sint32 number)
{
    // Only a start into module 0 of an event owned by this bank event creates an instance. Module
    // 0 of such an event does nothing in an update or stop list, its other modules get a 1 in the
    // instances with this number, and events with another owner get it in all instances.
    const Uint8* targets = SndBankEvent(bankEvent) + 8 + 8 * list;
    const Uint8* indices = gSndControl.bank + SndRead32(targets);
    const Sint32 count = SndReadS16(targets + 4);
    Sint32 result = kSoundEngineBadArgument;
    bool happened = false;
    for (Sint32 i = 0; i < count; ++i)
    {
        const SndResolution& resolved = gSndControl.triggers[SndRead32(indices + 4 * i)];
        const Uint16 moduleIndex = resolved.module;
        SndControlBlock* block = nullptr;
        SndControlEvent* event = nullptr;
        if (!SndTarget(resolved.block, resolved.event, moduleIndex, block, event))
            continue;
        if (event->owner != bankEvent)
        {
            happened |= SndWrite(*event, moduleIndex, 1, true, number);
        }
        else if (moduleIndex != 0)
        {
            happened |= SndWrite(*event, moduleIndex, 1, false, number);
        }
        else if (list == 0)
        {
            SndEventInstance* instance = nullptr;
            const Sint32 created = SndCreateInstance(*block, *event, number, &instance);
            if (created < 0)
            {
                // A failed creation does not stop the other targets; its code is returned only if
                // nothing else happened.
                result = created;
                continue;
            }
            // Module 0 stands for the start itself, so it gets the 1 that a trigger would write.
            if (instance->moduleCount > 0)
                instance->modules[0].words[0] = 1;
            happened = true;
        }
    }
    return happened ? kSoundEngineOK : result;
}

Sint32 SndApplyGlobal(Sint32 index, Sint32 value)
{
    const Uint8* list = SndBankTable(28) + kSndGlobal * Uint32(index);
    Sint32 last = value;
    // What is kept is the value after the last clamp: 200 through a range of 0..127 is stored as
    // 127. The event -1 matches no owner.
    SndBindList(list, value, -1, 0, true, &last);
    gSndControl.globals[index] = last;
    return kSoundEngineOK;
}

bool SndEventUsable(const Sint32* args, Sint32 count)
{
    // args[0] has to be an existing bank event, since the binding and firing code uses it as an
    // index without a test.
    return gSndControl.bank && args && count >= 1 && args[0] >= 0 && args[0] < SndBankCount(12);
}

void SndFreeBlock(SndControlBlock* block)
{
    // Instances go first, so their modules are released while the block's sound banks are still
    // loaded. The banks then go in the opposite order of loading.
    for (Sint32 e = 0; e < block->eventCount; ++e)
    {
        SndControlEvent& event = block->events[e];
        for (Sint32 k = 0; k < event.maxInstances; ++k)
        {
            if (event.instances[k])
            {
                SndFreeInstance(event.instances[k]);
                event.instances[k] = nullptr;
            }
        }
        event.instanceCount = 0;
    }
    for (Sint32 b = 1; b >= 0; --b)
    {
        if (block->banks[b] >= 0)
            SoundEngineUnloadBank(block->banks[b]);
    }
    SoundEngineFree(block->name);
    SoundEngineFree(block);
}

Sint32 SndStart(const Sint32* args, Sint32 count)
{
    if (!SndEventUsable(args, count))
        return kSoundEngineBadArgument;
    const Sint32 number = static_cast<Sint32>(gSndControl.counter);
    // The counter returns to 0 after 0x7FFFFFFF, so a number is never negative and cannot be taken
    // for an error code.
    ++gSndControl.counter;
    if (static_cast<Sint32>(gSndControl.counter) < 0)
        gSndControl.counter = 0;
    // Instances are created before the arguments are bound, or the values would find nothing to
    // land in. The globals follow, since the new instances have not seen them, and then the first
    // run of class 1 uses both.
    const Sint32 started = SndFire(args[0], 0, number);
    const bool bound = SndBindArguments(args[0], number, args, count);
    if (started >= 0)
    {
        for (Sint32 g = 0; g < gSndControl.globalCount; ++g)
            SndApplyGlobal(g, gSndControl.globals[g]);
        SndRun(1);
    }
    // A start whose arguments reached instances also counts as a success, even if no trigger
    // fired.
    return started >= 0 || bound ? number : started;
}

void SndDetachHook()
{
    SoundEngineDetachControlBank();
}

} // namespace

// Entry points

Sint32 SoundEngineAttachControlBank(const void* bank, Uint32 byteCount)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    if (!bank || !SndCheckBank(static_cast<const Uint8*>(bank), byteCount))
        return kSoundEngineBadArgument;
    cPXCriticalSectionLock hold(engine.lock);
    // The earlier bank goes before the new allocations, so if these fail no bank is attached. The
    // detach takes the same lock again, which therefore has to be recursive.
    SoundEngineDetachControlBank();
    SoundEngineInstallSampleHandler();
    SndControlState& control = gSndControl;
    const Uint8* data = static_cast<const Uint8*>(bank);
    const Sint32 globals = SndReadS16(data + 14);
    const Sint32 bindings = SndReadS16(data + 8) + SndReadS16(data + 10);
    void* values = SoundEngineAlloc(static_cast<Uint32>(4 * std::max(globals, 1)));
    void* slots = SoundEngineAlloc(kSndControlBlockSlots * sizeof(SndControlBlock*));
    void* resolutions =
        SoundEngineAlloc(static_cast<Uint32>(sizeof(SndResolution) * std::max(bindings, 1)));
    if (!values || !slots || !resolutions)
    {
        SoundEngineFree(values);
        SoundEngineFree(slots);
        SoundEngineFree(resolutions);
        return kSoundEngineNoFreeEntry;
    }
    // Takes the first free hook, so that engine shutdown detaches the bank; the detach empties it
    // again.
    for (tSoundEngineHook& hook : engine.shutdownHooks)
    {
        if (!hook)
        {
            hook = SndDetachHook;
            break;
        }
    }
    control.bank = data;
    control.bankBytes = byteCount;
    control.counter = 0;
    control.tickMs = 10;
    control.running = control.depth = 0;
    control.globals = static_cast<Sint32*>(values);
    control.globalCount = globals;
    SoundEngineZero(values, static_cast<Uint32>(4 * std::max(globals, 1)));
    control.slots = static_cast<SndControlBlock**>(slots);
    std::fill(control.slots, control.slots + kSndControlBlockSlots, nullptr);
    // Nothing is resolved until a block is loaded.
    control.arguments = new (resolutions) SndResolution[std::max(bindings, 1)];
    // Triggers lie behind the arguments in one allocation, which is why the detach frees only
    // arguments.
    control.triggers = control.arguments + SndReadS16(data + 8);
    // Removed before it is added, so the tick is registered only once.
    SoundEngineRemoveTickCallback(SndControlTick);
    SoundEngineAddTickCallback(SndControlTick);
    return kSoundEngineOK;
}

Sint32 SoundEngineDetachControlBank()
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    SndControlState& control = gSndControl;
    if (!control.bank)
        return kSoundEngineOK;
    // The tick stops first, then the blocks go while control.bank is still set, as
    // SoundEngineUnloadControlBlock refuses to work without a bank. The state is reset at the end.
    SoundEngineRemoveTickCallback(SndControlTick);
    for (Sint32 s = 0; s < kSndControlBlockSlots; ++s)
    {
        if (control.slots[s])
            SoundEngineUnloadControlBlock(s);
    }
    SoundEngineFree(control.globals);
    SoundEngineFree(control.slots);
    SoundEngineFree(control.arguments);
    for (tSoundEngineHook& hook : engine.shutdownHooks)
    {
        if (hook == SndDetachHook)
            hook = nullptr;
    }
    control = SndControlState{};
    return kSoundEngineOK;
}

Sint32 SoundEngineLoadControlBlock(void* block, Uint32 byteCount, const char* name,
                                   Uint32 callerWord, tSndPlaceBlock place)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    SndControlState& control = gSndControl;
    if (!control.bank || !block)
        return kSoundEngineBadArgument;
    Sint32 slot = -1;
    for (Sint32 s = 0; s < kSndControlBlockSlots && slot < 0; ++s)
    {
        if (!control.slots[s])
            slot = s;
    }
    if (slot < 0)
        return kSoundEngineNoFreeEntry;
    Uint8* data = static_cast<Uint8*>(block);
    Uint32 controlBytes = 0;
    if (!SndCheckBlock(data, byteCount, controlBytes))
        return kSoundEngineBadArgument;
    const Uint8 version = data[2];
    const Uint32 total = SndRead32(data + 4);
    const Sint32 eventCount = SndReadS32(data + 12);

    // The runtime record, its events and their tables, all in one allocation.
    Sint64 bytes = SndAlign8(sizeof(SndControlBlock)) +
                   SndAlign8(Sint64(sizeof(SndControlEvent)) * eventCount);
    // Must add the same amounts, with the same rounding, as the cursor takes further down. With
    // 8-byte pointers, 4 instances and 3 modules take 32 and 16 bytes.
    for (Sint32 e = 0; e < eventCount; ++e)
    {
        const Uint8* event = data + SndRead32(data + 16) + SndEventBytes(version) * e;
        bytes += SndAlign8(Sint64(sizeof(SndEventInstance*)) *
                           std::max<Sint16>(SndReadS16(event + 2), 0)) +
                 SndAlign8(4ll * SndReadS16(event + 4));
    }
    void* memory = bytes <= 0xFFFFFFFFll ? SoundEngineAlloc(static_cast<Uint32>(bytes)) : nullptr;
    if (!memory)
        return kSoundEngineNoFreeEntry;
    SoundEngineZero(memory, static_cast<Uint32>(bytes));

    Sint32 banks[2] = {-1, -1};
    for (Sint32 b = 0; b < 2; ++b)
    {
        const Uint32 offset = SndRead32(data + 28 + 8 * b);
        if (offset == 0)
            continue;
        // Loaded from the caller's block as it stands; if the second bank fails, the first is
        // unloaded again.
        const Sint32 loaded = SoundEngineLoadBank(&banks[b], data + offset, name);
        if (loaded < 0)
        {
            if (b == 1 && banks[0] >= 0)
                SoundEngineUnloadBank(banks[0]);
            SoundEngineFree(memory);
            return loaded;
        }
    }
    if (place)
    {
        // place may offer a new home for the block; null or the same address leaves it where it
        // is.
        Uint8* to = static_cast<Uint8*>(place(block, total, total));
        if (to && to != data)
        {
            // The control part first, then the banks behind it, the first bank first.
            std::memmove(to, data, controlBytes);
            Uint32 at = controlBytes;
            for (Sint32 b = 0; b < 2; ++b)
            {
                const Uint32 size = SndRead32(data + 32 + 8 * b);
                if (banks[b] < 0)
                    continue;
                SoundEngineMoveBank(banks[b], to + at);
                // The header of the moved block gets the new offset: with a control part of 3000
                // bytes and banks of 1200 and 800, these are 3000 and 4200.
                std::memcpy(to + 28 + 8 * b, &at, 4);
                at += size;
            }
            data = to;
            // The new bank offsets may fall inside a table the old ones did not: checked again.
            if (!SndCheckBlock(data, total, controlBytes))
            {
                for (Sint32 b = 1; b >= 0; --b)
                {
                    if (banks[b] >= 0)
                        SoundEngineUnloadBank(banks[b]);
                }
                SoundEngineFree(memory);
                return kSoundEngineBadArgument;
            }
        }
    }

    Uint8* cursor = static_cast<Uint8*>(memory);
    SndControlBlock* runtime = new (cursor) SndControlBlock;
    cursor += SndAlign8(sizeof(SndControlBlock));
    runtime->data = data;
    runtime->total = total;
    runtime->version = version;
    runtime->identifier = SndRead16(data + 20);
    runtime->banks[0] = banks[0];
    runtime->banks[1] = banks[1];
    runtime->callerWord = callerWord;
    runtime->eventCount = eventCount;
    runtime->events = new (cursor) SndControlEvent[eventCount];
    cursor += SndAlign8(Sint64(sizeof(SndControlEvent)) * eventCount);
    for (Sint32 e = 0; e < eventCount; ++e)
    {
        const Uint8* record = data + SndRead32(data + 16) + SndEventBytes(version) * e;
        SndControlEvent& event = runtime->events[e];
        event.record = record;
        event.number = SndRead16(record);
        event.maxInstances = std::max<Sint16>(SndReadS16(record + 2), 0);
        event.moduleCount = SndReadS16(record + 4);
        event.runClass = SndRead16(record + 6);
        event.owner = SndRead16(record + 8);
        event.instances = reinterpret_cast<SndEventInstance**>(cursor);
        cursor += SndAlign8(Sint64(sizeof(SndEventInstance*)) * event.maxInstances);
        event.moduleOffsets = reinterpret_cast<Uint32*>(cursor);
        cursor += SndAlign8(4ll * event.moduleCount);
        // Run again for its offsets, which SndCreateInstance uses to reach the records without
        // walking them.
        SndCheckModules(data, controlBytes, version, record, event.moduleOffsets);
    }
    // Written only now that nothing further can refuse the block.
    SndResolveBindings(data, version, runtime->identifier, true);
    // The name is optional: if it cannot be copied, the block is loaded without one.
    if (name && *name)
    {
        const std::size_t length = std::strlen(name);
        if (length < 0xFFFF)
        {
            runtime->name = static_cast<char*>(SoundEngineAlloc(static_cast<Uint32>(length + 1)));
            if (runtime->name)
                std::memcpy(runtime->name, name, length + 1);
        }
    }
    // The block becomes reachable for bindings only here, complete.
    control.slots[slot] = runtime;
    return slot;
}

Sint32 SoundEngineUnloadControlBlock(Sint32 slot)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    SndControlState& control = gSndControl;
    if (!control.bank || slot < 0 || slot >= kSndControlBlockSlots)
        return kSoundEngineBadArgument;
    SndControlBlock* block = control.slots[slot];
    if (!block)
        return kSoundEngineOK;
    // Bindings are undone and the slot is emptied before the memory goes, so nothing leads to the
    // freed block. An empty slot is not an error.
    SndUnresolve(block->identifier);
    control.slots[slot] = nullptr;
    SndFreeBlock(block);
    return kSoundEngineOK;
}

Sint32 SoundEngineStartEvent(const Sint32* args, Sint32 count)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    return SndStart(args, count);
}

Sint32 SoundEngineStartEventFromGraph(const Sint32* args, Sint32 count)
{
    // Depth counts starts made from within a running graph, so four may nest and the fifth is
    // refused; the outer start from a caller is not counted. No lock is taken here.
    if (gSndControl.depth >= kSndMaxStartDepth)
        return kSoundEngineNoFreeEntry;
    ++gSndControl.depth;
    const Sint32 started = SndStart(args, count);
    --gSndControl.depth;
    return started;
}

Sint32 SoundEngineUpdateEvent(Sint32 instance, const Sint32* args, Sint32 count)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    if (!SndEventUsable(args, count))
        return kSoundEngineBadArgument;
    // Here the values go in before the triggers, since the instances exist already; the following
    // run sees both.
    const bool bound = SndBindArguments(args[0], instance, args, count);
    const bool fired = SndFire(args[0], 1, instance) >= 0;
    SndRun(1);
    return bound || fired ? kSoundEngineOK : kSoundEngineBadArgument;
}

Sint32 SoundEngineStopEvent(Sint32 instance, const Sint32* args, Sint32 count)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    if (!SndEventUsable(args, count))
        return kSoundEngineBadArgument;
    SndBindArguments(args[0], instance, args, count);
    // Firing the stop list does not itself remove an instance. It goes when its kill module's
    // input rises above 0 in a run.
    SndFire(args[0], 2, instance);
    SndRun(1);
    return kSoundEngineOK;
}

Sint32 SoundEngineSetGlobalParam(Sint32 index, Sint32 value)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    if (!gSndControl.bank || index < 0 || index >= gSndControl.globalCount)
        return kSoundEngineBadArgument;
    // Also reaches running instances at once; the clamped value is kept for later starts.
    return SndApplyGlobal(index, value);
}

const SndControlOperations& SoundEngineControlOperations()
{
    // Filled by position, so the order must follow the members of SndControlOperations.
    static const SndControlOperations operations = {
        SoundEngineAttachControlBank, SoundEngineDetachControlBank, SoundEngineUnloadControlBlock,
        SoundEngineStartEvent,        SoundEngineUpdateEvent,       SoundEngineStopEvent,
        SoundEngineSetGlobalParam,    SoundEngineLoadControlBlock,
    };
    return operations;
}

namespace
{

SndControlEvent* SndLookEvent(Sint32 slot, Sint32 event)
{
    if (!gSndControl.slots || slot < 0 || slot >= kSndControlBlockSlots)
        return nullptr;
    SndControlBlock* block = gSndControl.slots[slot];
    if (!block || event < 0 || event >= block->eventCount)
        return nullptr;
    return &block->events[event];
}

} // namespace

Sint32 SoundEngineControlInstanceCount(Sint32 slot, Sint32 event)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const SndControlEvent* found = SndLookEvent(slot, event);
    return found ? found->instanceCount : 0;
}

Sint32 SoundEngineControlInstanceNumber(Sint32 slot, Sint32 event, Sint32 k)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const SndControlEvent* found = SndLookEvent(slot, event);
    for (Sint32 i = 0; found && i < found->maxInstances; ++i)
    {
        // k counts down on occupied slots only: with slots 7, empty, 9, a k of 1 answers 9.
        if (found->instances[i] && k-- == 0)
            return found->instances[i]->number;
    }
    return -1;
}

bool SoundEngineControlWord(Sint32 slot, Sint32 event, Sint32 instance, Sint32 module,
                            Uint32 byteOffset, Sint32* value)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    const SndControlEvent* found = SndLookEvent(slot, event);
    // Offsets are those of the module's runtime layout, whose words begin at 16, so 16 is word 0
    // and 24 is word 2.
    if (!found || module < 0 || module >= found->moduleCount || byteOffset < 16 ||
        byteOffset >= 16 + 4 * kSndModuleWords || !value)
        return false;
    for (Sint32 i = 0; i < found->maxInstances; ++i)
    {
        const SndEventInstance* candidate = found->instances[i];
        if (candidate && candidate->number == instance)
        {
            *value = candidate->modules[module].words[(byteOffset - 16) / 4];
            return true;
        }
    }
    return false;
}

Sint32 SoundEngineControlGlobal(Sint32 index)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    if (!gSndControl.globals || index < 0 || index >= gSndControl.globalCount)
        return 0;
    return gSndControl.globals[index];
}

bool SoundEngineControlResolution(bool trigger, Sint32 index, Uint16* block, Uint16* event,
                                  Uint16* module)
{
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    // The pointers are written only on success, and a block of kSndUnresolved means that the
    // binding leads nowhere yet.
    if (!gSndControl.bank || index < 0 || index >= SndBankCount(trigger ? 10 : 8))
        return false;
    const SndResolution& resolved = (trigger ? gSndControl.triggers : gSndControl.arguments)[index];
    *block = resolved.block;
    *event = resolved.event;
    *module = resolved.module;
    return true;
}
