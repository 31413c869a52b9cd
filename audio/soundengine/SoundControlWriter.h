/*
 * Builds sound-control data in memory as byte vectors, in two layouts: cBlockWriter makes one
 * block and cBankWriter one bank. In both, the calls before Finish collect descriptions and hand
 * back indices. Finish then appends the pieces in a fixed order and patches in offsets, counted
 * from the start of the output, once the place of their target is known. In a block, Event must
 * come before the Module, Connect, FieldTo and Sounds calls, which work on the last event. Values
 * are written in the host's byte order.
 */
#pragma once

// Writes control banks and control blocks: a bank's bindings, events and global parameters, and
// a block's events with their module records, output tables, connections, tables of their own and
// sample banks. Offsets are the writer's to fill in; callers name modules by their index.

#include "util/PXTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace SoundControl
{

// Both bytes must already be inside the vector, since nothing here grows it or checks at. memcpy
// allows an odd at, where a cast pointer would need alignment.
inline void Put16(std::vector<Uint8>& bytes, size_t at, Uint16 value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}
inline void Put32(std::vector<Uint8>& bytes, size_t at, Uint32 value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
inline Uint32 Get32(const std::vector<Uint8>& bytes, size_t at)
{
    Uint32 value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
inline Uint16 Get16(const std::vector<Uint8>& bytes, size_t at)
{
    Uint16 value;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// 32-bit words as record fields or table data.
inline std::vector<Uint8> Words(const std::vector<Sint32>& words)
{
    std::vector<Uint8> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}
inline std::vector<Uint8> Halves(const std::vector<Sint16>& halves)
{
    std::vector<Uint8> bytes(halves.size() * 2);
    std::memcpy(bytes.data(), halves.data(), bytes.size());
    return bytes;
}

// Bytes in the block of each module type's record; 0 for the types a block must not use.
inline Uint8 RecordBytes(Uint8 type)
{
    // The sizes include the 12-byte head, so type 4 with 20 bytes has 8 bytes of fields. Types 0,
    // 26 and 27 hold 0, the same answer as for 33 and up.
    static const Uint8 kBytes[33] = {0,  12, 12, 12, 20, 28, 24, 24, 28, 16, 16,
                                     20, 16, 20, 16, 12, 12, 24, 16, 16, 16, 16,
                                     12, 16, 16, 20, 0,  0,  12, 20, 32, 12, 12};
    return type < 33 ? kBytes[type] : 0;
}

class cBlockWriter
{
public:
    cBlockWriter(Uint8 version, Uint16 identifier) : mVersion(version), mIdentifier(identifier) {}

    // Starts an event; its modules follow. Answers its index.
    size_t Event(Uint16 number, Sint16 maxInstances, Uint16 runClass, Uint16 owner)
    {
        mEvents.push_back({number, maxInstances, runClass, owner, {}});
        return mEvents.size() - 1;
    }
    // A module of the last event, its fields (from record byte 12) padded to its type's size.
    size_t Module(Uint32 id, Uint8 type, Uint8 inputs, std::vector<Uint8> fields = {},
                  Uint8 outputs = 1)
    {
        sModule module{id, type, inputs, outputs, std::move(fields), {}};
        // The test keeps the unsigned subtraction from wrapping for types of size 0. Type 5 has 28
        // bytes, so its fields are padded to 16; longer fields are kept whole and lengthen the
        // record.
        const size_t size = RecordBytes(type) > 12 ? RecordBytes(type) - 12u : 0u;
        module.fields.resize(std::max(module.fields.size(), size), 0);
        mEvents.back().modules.push_back(std::move(module));
        return mEvents.back().modules.size() - 1;
    }
    // Output k of module from feeds input of module to, in the last event.
    void Connect(size_t from, Uint8 output, size_t to, Uint16 input)
    {
        // Only from has to exist already. to is just stored, so a link may name a module that is
        // added later.
        sModule& module = mEvents.back().modules[from];
        // Output 2 on a module with one output raises the count to 3, and output 1 then gets an
        // empty list unless it is connected too.
        if (module.outputs <= output)
            module.outputs = output + 1;
        module.links.push_back({output, static_cast<Uint16>(to), input});
    }
    // Data placed after the records; a field or another blob may hold its offset.
    size_t Blob(const std::vector<Uint8>& data)
    {
        mBlobs.push_back({data, {}});
        return mBlobs.size() - 1;
    }
    // The field at record byte at of a module of the last event holds the blob's offset.
    void FieldTo(size_t module, size_t at, size_t blob)
    {
        // at counts from the start of the record, so the first field is at 12. The blob index is
        // not looked up before Finish, so the blob may be added afterwards.
        mFieldFixups.push_back({mEvents.size() - 1, module, at, blob});
    }
    void BlobTo(size_t blob, size_t at, size_t target)
    {
        // at counts from the start of the holding blob, which needs room for four bytes there. The
        // target may be a later blob.
        mBlobs[blob].fixups.push_back({at, target});
    }
    // A player's sound list.
    void Sounds(size_t module, const std::vector<Uint16>& ids)
    {
        // Makes two blobs: an 8-byte head, with the offset of the ids at 0 and their count at 4,
        // and the ids themselves. Three ids give a count of 3 and 6 bytes of data.
        std::vector<Uint8> bytes(ids.size() * 2);
        std::memcpy(bytes.data(), ids.data(), bytes.size());
        const size_t list = Blob(std::vector<Uint8>(8, 0));
        Put16(mBlobs[list].bytes, 4, static_cast<Uint16>(ids.size()));
        // The head is named by index, not by reference, because adding the ids can move the blobs
        // in memory.
        BlobTo(list, 0, Blob(bytes));
        FieldTo(module, 12, list);
    }
    // index is 0 or 1. A second call for the same index replaces the bank; an empty bank is left
    // out and its header words stay 0.
    void SampleBank(size_t index, const std::vector<Uint8>& bank) { mBanks[index] = bank; }
    void RecordTable(Sint16 entries) { mRecordEntries = entries; }

    std::vector<Uint8> Finish()
    {
        const bool linked = mVersion >= 8;
        const size_t eventBytes = linked ? 28 : 20;
        // The header and the event records are reserved first, so module records start right
        // behind them: with version 8 and two events, at 56 + 2 * 28 = 112.
        std::vector<Uint8> out(56 + eventBytes * mEvents.size(), 0);
        out[2] = mVersion;
        Put32(out, 12, static_cast<Uint32>(mEvents.size()));
        Put32(out, 16, 56);
        Put16(out, 20, mIdentifier);
        Put16(out, 24, static_cast<Uint16>(mRecordEntries));
        // Reset on each run, so calling Finish again without changes gives the same bytes.
        mModuleOffsets.assign(mEvents.size(), {});
        for (size_t e = 0; e < mEvents.size(); ++e)
        {
            const sEvent& event = mEvents[e];
            const size_t at = 56 + eventBytes * e;
            Put16(out, at, event.number);
            Put16(out, at + 2, static_cast<Uint16>(event.maxInstances));
            Put16(out, at + 4, static_cast<Uint16>(event.modules.size()));
            Put16(out, at + 6, event.runClass);
            Put16(out, at + 8, event.owner);
            Put32(out, at + 12, static_cast<Uint32>(out.size()));
            Sint32 scheduled = 0, connections = 0;
            for (const sModule& module : event.modules)
            {
                mModuleOffsets[e].push_back(out.size());
                const size_t record = out.size();
                out.resize(record + 12, 0);
                Put32(out, record, module.id);
                out[record + 4] = module.type;
                out[record + 5] = module.inputs;
                out[record + 6] = module.outputs;
                out.insert(out.end(), module.fields.begin(), module.fields.end());
                // Modules of type 20 still get a record and an output table, but they and their
                // links count in neither total.
                if (module.type != 20)
                {
                    ++scheduled;
                    connections += static_cast<Sint32>(module.links.size());
                }
            }
            // In the 20-byte form these positions already belong to whatever follows the event, so
            // they must not be written.
            if (linked)
            {
                Put32(out, at + 20, static_cast<Uint32>(connections));
                Put32(out, at + 24, static_cast<Uint32>(scheduled));
            }
        }
        // Output tables and their connection lists.
        for (size_t e = 0; e < mEvents.size(); ++e)
        {
            for (size_t m = 0; m < mEvents[e].modules.size(); ++m)
            {
                const sModule& module = mEvents[e].modules[m];
                const size_t table = out.size();
                Put32(out, mModuleOffsets[e][m] + 8, static_cast<Uint32>(table));
                // The table is reserved in full before the first list, because lists are appended
                // behind it. A row holds a list's offset, its count and two zero bytes.
                out.resize(table + 8 * module.outputs, 0);
                for (Uint8 k = 0; k < module.outputs; ++k)
                {
                    const size_t list = out.size();
                    Uint16 count = 0;
                    // One scan per output groups the links and keeps the order of the Connect
                    // calls: links on outputs 1, 0, 1 give output 0 the second link and output 1
                    // the first and third.
                    for (const sLink& link : module.links)
                    {
                        if (link.output != k)
                            continue;
                        out.resize(out.size() + 4);
                        Put16(out, out.size() - 4, link.to);
                        Put16(out, out.size() - 2, link.input);
                        ++count;
                    }
                    // An output without links still gets an offset, so the count of 0 alone tells
                    // that its list is empty.
                    Put32(out, table + 8 * k, static_cast<Uint32>(list));
                    Put16(out, table + 8 * k + 4, count);
                }
            }
        }
        std::vector<size_t> starts;
        for (const sBlob& blob : mBlobs)
        {
            while (out.size() % 4)
                out.push_back(0);
            starts.push_back(out.size());
            out.insert(out.end(), blob.bytes.begin(), blob.bytes.end());
        }
        // Needs its own loop after the one above, because a target may lie behind the blob that
        // points at it.
        for (size_t b = 0; b < mBlobs.size(); ++b)
        {
            for (const sBlobFixup& fixup : mBlobs[b].fixups)
                Put32(out, starts[b] + fixup.at, static_cast<Uint32>(starts[fixup.target]));
        }
        for (const sFieldFixup& fixup : mFieldFixups)
            Put32(out, mModuleOffsets[fixup.event][fixup.module] + fixup.at,
                  static_cast<Uint32>(starts[fixup.blob]));
        if (mRecordEntries > 0)
        {
            Put32(out, 44, static_cast<Uint32>(out.size()));
            for (Sint16 i = 0; i < mRecordEntries; ++i)
            {
                const size_t at = out.size();
                out.resize(at + 12, 0);
                Put32(out, at, 0xDEADBEEF);
                Put32(out, at + 8, 16);
            }
        }
        for (size_t b = 0; b < 2; ++b)
        {
            if (mBanks[b].empty())
                continue;
            while (out.size() % 4)
                out.push_back(0);
            // Bank 0 has its offset and size at 28 and 32, bank 1 at 36 and 40, which leaves the
            // record table's offset at 44 untouched.
            Put32(out, 28 + 8 * b, static_cast<Uint32>(out.size()));
            Put32(out, 32 + 8 * b, static_cast<Uint32>(mBanks[b].size()));
            out.insert(out.end(), mBanks[b].begin(), mBanks[b].end());
        }
        Put32(out, 4, static_cast<Uint32>(out.size()));
        return out;
    }

    // Where Finish put module m of event e.
    size_t ModuleOffset(size_t event, size_t module) const { return mModuleOffsets[event][module]; }
    // Repeats the arithmetic of Finish, so both must change together. Unlike ModuleOffset it needs
    // no Finish first: event 2 of a version 7 block is at 56 + 2 * 20 = 96.
    size_t EventOffset(size_t event) const { return 56 + (mVersion >= 8 ? 28 : 20) * event; }

private:
    struct sLink
    {
        Uint8 output;
        Uint16 to;
        Uint16 input;
    };
    struct sModule
    {
        Uint32 id;
        Uint8 type;
        Uint8 inputs;
        Uint8 outputs;
        std::vector<Uint8> fields;
        std::vector<sLink> links;
    };
    struct sEvent
    {
        Uint16 number;
        Sint16 maxInstances;
        Uint16 runClass;
        Uint16 owner;
        std::vector<sModule> modules;
    };
    struct sBlobFixup
    {
        size_t at;
        size_t target;
    };
    struct sBlob
    {
        std::vector<Uint8> bytes;
        std::vector<sBlobFixup> fixups;
    };
    struct sFieldFixup
    {
        size_t event;
        size_t module;
        size_t at;
        size_t blob;
    };

    Uint8 mVersion;
    Uint16 mIdentifier;
    Sint16 mRecordEntries = 0;
    std::vector<sEvent> mEvents;
    std::vector<sBlob> mBlobs;
    std::vector<sFieldFixup> mFieldFixups;
    std::vector<Uint8> mBanks[2];
    // Filled by Finish, by event and then by module, so ModuleOffset has nothing to read before
    // that.
    std::vector<std::vector<size_t>> mModuleOffsets;
};

// Collects one bank. Arguments and triggers are numbered apart, both from 0, so an index has
// meaning only together with its table, and no index is checked when the lists are written.
class cBankWriter
{
public:
    // Answers the binding's index.
    Uint32 Argument(Sint32 minimum, Sint32 maximum, Uint16 block, Uint16 event, Uint32 module)
    {
        mArguments.push_back({minimum, maximum, block, event, module});
        return static_cast<Uint32>(mArguments.size() - 1);
    }
    Uint32 Trigger(Uint16 block, Uint16 event, Uint32 module)
    {
        // The zeros fill minimum and maximum, which Finish does not write for triggers.
        mTriggers.push_back({0, 0, block, event, module});
        return static_cast<Uint32>(mTriggers.size() - 1);
    }
    // One list of argument bindings per slot; the start, update and stop lists of triggers.
    size_t Event(const std::vector<std::vector<Uint32>>& slots, const std::vector<Uint32>& start,
                 const std::vector<Uint32>& update = {}, const std::vector<Uint32>& stop = {})
    {
        mEvents.push_back({slots, start, update, stop});
        return mEvents.size() - 1;
    }
    size_t Global(const std::vector<Uint32>& bindings)
    {
        mGlobals.push_back(bindings);
        return mGlobals.size() - 1;
    }

    std::vector<Uint8> Finish()
    {
        // The header holds four counts from 8 and four table offsets from 16. With one argument
        // and one trigger, the arguments start at 32, the triggers at 56 and the events at 72.
        std::vector<Uint8> out(32, 0);
        Put16(out, 8, static_cast<Uint16>(mArguments.size()));
        Put16(out, 10, static_cast<Uint16>(mTriggers.size()));
        Put16(out, 12, static_cast<Uint16>(mEvents.size()));
        Put16(out, 14, static_cast<Uint16>(mGlobals.size()));
        Put32(out, 16, static_cast<Uint32>(out.size()));
        for (const sBinding& binding : mArguments)
        {
            const size_t at = out.size();
            out.resize(at + 24, 0);
            Put32(out, at, static_cast<Uint32>(binding.minimum));
            Put32(out, at + 4, static_cast<Uint32>(binding.maximum));
            Put16(out, at + 8, binding.block);
            Put16(out, at + 10, binding.event);
            Put32(out, at + 12, binding.module);
        }
        Put32(out, 20, static_cast<Uint32>(out.size()));
        for (const sBinding& binding : mTriggers)
        {
            const size_t at = out.size();
            out.resize(at + 16, 0);
            Put16(out, at, binding.block);
            Put16(out, at + 2, binding.event);
            Put32(out, at + 4, binding.module);
        }
        const size_t events = out.size();
        Put32(out, 24, static_cast<Uint32>(events));
        // Events and globals are both reserved before the first list is written, because List
        // appends at the end and would otherwise split the tables.
        out.resize(events + 32 * mEvents.size(), 0);
        const size_t globals = out.size();
        Put32(out, 28, static_cast<Uint32>(globals));
        out.resize(globals + 8 * mGlobals.size(), 0);
        for (size_t e = 0; e < mEvents.size(); ++e)
        {
            const sEvent& event = mEvents[e];
            const size_t at = events + 32 * e;
            Put16(out, at, static_cast<Uint16>(event.slots.size()));
            const size_t slots = out.size();
            Put32(out, at + 4, static_cast<Uint32>(slots));
            // The slot heads are reserved together, so slot j is found 8 * j bytes from the offset
            // above; their lists follow behind.
            out.resize(slots + 8 * event.slots.size(), 0);
            for (size_t j = 0; j < event.slots.size(); ++j)
                List(out, slots + 8 * j, event.slots[j]);
            List(out, at + 8, event.start);
            List(out, at + 16, event.update);
            List(out, at + 24, event.stop);
        }
        for (size_t g = 0; g < mGlobals.size(); ++g)
            List(out, globals + 8 * g, mGlobals[g]);
        return out;
    }

private:
    struct sBinding
    {
        Sint32 minimum, maximum;
        Uint16 block, event;
        Uint32 module;
    };
    struct sEvent
    {
        std::vector<std::vector<Uint32>> slots;
        std::vector<Uint32> start, update, stop;
    };
    // Appends the indices, then fills the 8-byte head at at, which must already exist. With 200
    // bytes written so far, three indices take bytes 200 to 211 and the head gets offset 200 and
    // count 3.
    static void List(std::vector<Uint8>& out, size_t at, const std::vector<Uint32>& indices)
    {
        const size_t array = out.size();
        for (Uint32 index : indices)
        {
            out.resize(out.size() + 4);
            Put32(out, out.size() - 4, index);
        }
        Put32(out, at, static_cast<Uint32>(array));
        Put16(out, at + 4, static_cast<Uint16>(indices.size()));
    }

    std::vector<sBinding> mArguments, mTriggers;
    std::vector<sEvent> mEvents;
    std::vector<std::vector<Uint32>> mGlobals;
};

} // namespace SoundControl
