/*
 * Collects instruction bytes in one growing buffer and turns them into a track data file. Calls
 * chain, each appending at the current end, while labels and track entries merely note the offset
 * reached. A jump target may be named before its label exists: To leaves four zero bytes and a
 * note, and Code fills them in on a copy. Build adds the entry table to that copy, so more code
 * can be added after either call.
 */
#pragma once

// Track programs written in C++, for the data set's track data file and for the tests:
// instructions are written by name with their operands, jump and call targets by label, and
// Build gives the track data file: the code, then the table of entry points between "ENTP" and
// "EENT".

#include "util/PXTypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The values are the bytes that stand in the track data, so they can't be renumbered, and the
// gaps, as between 14 and 16, have to stay.
enum eSndTrackCmd : Uint8
{
    kTrackCmdNote = 1,
    kTrackCmdNoteb = 2,
    kTrackCmdNoteOff = 3,
    kTrackCmdLoadb = 4,
    kTrackCmdLoadl = 5,
    kTrackCmdSet = 6,
    kTrackCmdCall = 7,
    kTrackCmdReturn = 8,
    kTrackCmdWait = 9,
    kTrackCmdCallTrack = 10,
    kTrackCmdWaitSound = 11,
    kTrackCmdEnd = 12,
    kTrackCmdJump = 13,
    kTrackCmdTest = 14,
    kTrackCmdAdd = 16,
    kTrackCmdSub = 17,
    kTrackCmdDiv = 18,
    kTrackCmdMul = 19,
    kTrackCmdCmp = 20,
    kTrackCmdLess = 21,
    kTrackCmdGreater = 22,
    kTrackCmdNot = 23,
    kTrackCmdRand = 24,
    kTrackCmdAbs = 25,
    kTrackCmdFadeStop = 27,
    kTrackCmdAssert = 28,
    kTrackCmdGetVar = 31,
    kTrackCmdLoop = 32,
    kTrackCmdSetLoop = 33,
    kTrackCmdCallback = 34,
    kTrackCmdSmartAdd = 35,
    kTrackCmdSmartRemove = 36,
    kTrackCmdSmartClear = 37,
    kTrackCmdSmartSetCrit = 38,
    kTrackCmdSmartChoose = 39,
    kTrackCmdAnd = 40,
    kTrackCmdNand = 41,
    kTrackCmdOr = 42,
    kTrackCmdNor = 43,
    kTrackCmdXor = 44,
    kTrackCmdMax = 45,
    kTrackCmdMin = 46,
    kTrackCmdInc = 47,
    kTrackCmdDec = 48,
    kTrackCmdPrintReg = 49,
    kTrackCmdPlayTrack = 50,
    kTrackCmdStopTrack = 51,
    kTrackCmdJumpEq = 62,
    kTrackCmdJumpNe = 63,
    kTrackCmdJumpGt = 64,
    kTrackCmdJumpLt = 65,
    kTrackCmdJumpGe = 66,
    kTrackCmdJumpLe = 67,
    kTrackCmdSmartSetList = 68,
    kTrackCmdSeqGroupKill = 69,
    kTrackCmdSeqGroupReturn = 70,
    kTrackCmdGetSourceParam = 72,
    kTrackCmdSeqGroupTrackId = 73,
    kTrackCmdSetLocalTarget = 75,
    kTrackCmdSetTargetLocal = 76,
    kTrackCmdWaitEq = 77,
    kTrackCmdWaitNe = 78,
    kTrackCmdWaitGt = 79,
    kTrackCmdWaitLt = 80,
    kTrackCmdWaitGe = 81,
    kTrackCmdWaitLe = 82,
    kTrackCmdSetDuckLevel = 83,
    kTrackCmdClearDuckLevel = 84,
    kTrackCmdTextX = 85,
    kTrackCmdSetLocalGlobal = 86,
    kTrackCmdSetGlobalLocal = 87,
    kTrackCmdThrow = 88,
    kTrackCmdSetAppData = 89,
    kTrackCmdKillTrack = 90,
    kTrackCmdSetSound = 91,
    kTrackCmdPlaySound = 92,
    kTrackCmdSmartIndex = 95,
    kTrackCmdSetDirect = 96,
    kTrackCmdSetIndirect = 97,
};

// Nothing checks operands against the instruction; the caller has to give them in the right
// number, size and order.
class cSndTrackAssembler
{
public:
    // The next instruction is the first of the track.
    cSndTrackAssembler& Entry(Uint32 trackId)
    {
        // Entries keep the order of the calls, and an id given twice appears twice in the table.
        mEntries.emplace_back(trackId, Offset());
        return *this;
    }
    cSndTrackAssembler& Label(const std::string& name)
    {
        // A label set again moves to the new offset, also for jumps already written to it.
        mLabels[name] = Offset();
        return *this;
    }
    // Starts an instruction; its operands follow through the calls below.
    cSndTrackAssembler& Op(Uint8 code) { return Byte(code); }
    // Register numbers and byte immediates.
    cSndTrackAssembler& R(Uint8 number) { return Byte(number); }
    cSndTrackAssembler& B(Uint8 value) { return Byte(value); }
    // Signed immediates, property ids, track ids and raw offsets.
    cSndTrackAssembler& L(Sint32 value) { return Word(static_cast<Uint32>(value)); }
    cSndTrackAssembler& W(Uint32 value) { return Word(value); }
    // A code offset filled in by Build.
    cSndTrackAssembler& To(const std::string& label)
    {
        // The offset has to be noted before Word moves the end on. With Op at 0 and To at 1, bytes
        // 1 to 4 are reserved and the next instruction starts at 5.
        mFixups.emplace_back(Offset(), label);
        return Word(0);
    }
    Uint32 Offset() const { return static_cast<Uint32>(mCode.size()); }
    // The offset a label stands for; 0 for one not defined.
    Uint32 At(const std::string& label) const
    {
        const auto found = mLabels.find(label);
        return found == mLabels.end() ? 0 : found->second;
    }

    // Labels are looked up here and not in To, which is what lets a jump lead forward. A label at
    // 5 puts 05 00 00 00 into its place, and one that was not defined leaves 0.
    std::vector<Uint8> Code() const
    {
        std::vector<Uint8> code = mCode;
        for (const auto& [at, label] : mFixups)
            Put(code, at, At(label));
        return code;
    }
    // The code comes first, so an entry's offset counts from the start of the file as well. Five
    // bytes of code and one entry make 5 + 4 + 8 + 4 = 21 bytes.
    std::vector<Uint8> Build() const
    {
        std::vector<Uint8> file = Code();
        const std::string start = "ENTP";
        file.insert(file.end(), start.begin(), start.end());
        // Eight bytes an entry, the id before the offset. No count is written; the end mark closes
        // the table.
        for (const auto& [id, offset] : mEntries)
        {
            Append(file, id);
            Append(file, offset);
        }
        const std::string end = "EENT";
        file.insert(file.end(), end.begin(), end.end());
        return file;
    }

private:
    cSndTrackAssembler& Byte(Uint8 value)
    {
        mCode.push_back(value);
        return *this;
    }
    cSndTrackAssembler& Word(Uint32 value)
    {
        Append(mCode, value);
        return *this;
    }
    // Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02
    // 01.
    static void Append(std::vector<Uint8>& bytes, Uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
    }
    // Overwrites four bytes that must exist already, as To has made sure, in the same byte order
    // as Append.
    static void Put(std::vector<Uint8>& bytes, Uint32 at, Uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(value >> (8 * i));
    }

    // Holds zeros at the places noted in mFixups, since Code patches its copy and not this.
    std::vector<Uint8> mCode;
    // Track id and code offset.
    std::vector<std::pair<Uint32, Uint32>> mEntries;
    std::map<std::string, Uint32> mLabels;
    // The place of the four bytes to fill, and the label whose offset goes there.
    std::vector<std::pair<Uint32, std::string>> mFixups;
};
