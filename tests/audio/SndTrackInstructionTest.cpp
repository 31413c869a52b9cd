// The track's byte code one instruction at a time: operands, results, flags, reports and where
// the next instruction starts.

#include "tests/audio/SndTrackFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
// The most negative Sint32 has no positive counterpart: dividing it by -1 has no result that fits,
// and the largest value plus 1 wraps round to it.
constexpr Sint32 kMost = std::numeric_limits<Sint32>::min();

// One row of the instruction table. The test assembles the code, writes the preset registers,
// steps the track and compares what it finds with the other fields. The last four have defaults,
// so a row can stop after its reports.
struct sInstructionCase
{
    const char* name;
    std::function<void(cSndTrackAssembler&)> code;
    // The values are signed here and cast to Uint32 when written, so -7 goes in as its bit pattern
    // and reads back as -7.
    std::vector<std::pair<Uint32, Sint32>> preset;
    // One step runs one instruction. Running off the end therefore takes one step more than the
    // program has instructions: one note-off, two steps.
    int steps;
    std::vector<std::pair<Uint32, Sint32>> expect;
    // Compared in each row, in full and in order, so an empty list demands that the steps report
    // nothing.
    std::vector<std::string> reports;
    // A report alone does not end a track: an illegal register id leaves it running. Cut code, a
    // jump outside the block, an end and a return on an empty stack do end it.
    bool running = true;
    // "Egl": upper case for a set flag, in the order EQ, GT, LT; empty: not checked.
    std::string flags = {};
    // The pointer's offset after the steps; -1: not checked.
    int pointer = -1;
    // The block holds the code alone, without the table behind it.
    bool bare = false;
};

// Puts the three flags into one string, so one comparison covers them and a failure shows them
// together. They do not exclude each other: comparing 1 with 2 gives "egL", but textx of 5 within
// 1 to 9 gives "eGL".
std::string FlagsOf(const cSndTrack& track)
{
    return std::string(1, track.GetFlagEq() ? 'E' : 'e') + (track.GetFlagGt() ? 'G' : 'g') +
           (track.GetFlagLt() ? 'L' : 'l');
}

using tAsm = cSndTrackAssembler;

TEST_F(SndTrackTest, EachInstructionReadsItsOperandsAndDoesItsWork)
{
    // The initializers follow the order of the fields, so a row that needs a late one must fill
    // those before it: the bare rows pass "" and -1 to leave flags and pointer unchecked. Offsets
    // come from instruction lengths: an op code and a register number take one byte each, an
    // operand written by W or To four. Loadb with its register and byte is 3 long, which puts the
    // wait eq behind it at 3 and whatever follows that at 6.
    const sInstructionCase cases[] = {
        {"rand with min = max yields min",
         [](tAsm& a) { a.Op(kTrackCmdRand).R(4).R(5).R(6); },
         {{5, 3}, {6, 3}},
         1,
         {{4, 3}},
         {}},
        {"rand from 10 below 11 yields 10",
         [](tAsm& a) { a.Op(kTrackCmdRand).R(4).R(5).R(6); },
         {{5, 10}, {6, 11}},
         1,
         {{4, 10}},
         {}},
        {"max turns 101 into 100",
         [](tAsm& a) { a.Op(kTrackCmdMax).R(4).L(100); },
         {{4, 101}},
         1,
         {{4, 100}},
         {}},
        {"max leaves 100",
         [](tAsm& a) { a.Op(kTrackCmdMax).R(4).L(100); },
         {{4, 100}},
         1,
         {{4, 100}},
         {}},
        {"max leaves 50",
         [](tAsm& a) { a.Op(kTrackCmdMax).R(4).L(100); },
         {{4, 50}},
         1,
         {{4, 50}},
         {}},
        {"min turns 99 into 100",
         [](tAsm& a) { a.Op(kTrackCmdMin).R(4).L(100); },
         {{4, 99}},
         1,
         {{4, 100}},
         {}},
        {"min leaves 150",
         [](tAsm& a) { a.Op(kTrackCmdMin).R(4).L(100); },
         {{4, 150}},
         1,
         {{4, 150}},
         {}},
        {"textx inside the range",
         [](tAsm& a) { a.Op(kTrackCmdTextX).R(4).R(5).R(6); },
         {{4, 5}, {5, 1}, {6, 9}},
         1,
         {},
         {},
         true,
         "eGL"},
        {"textx below the range",
         [](tAsm& a) { a.Op(kTrackCmdTextX).R(4).R(5).R(6); },
         {{4, 0}, {5, 1}, {6, 9}},
         1,
         {},
         {},
         true,
         "EGl"},
        {"and is greater",
         [](tAsm& a) { a.Op(kTrackCmdAnd).R(4).R(5); },
         {{4, 5}, {5, 3}},
         1,
         {{4, 1}},
         {}},
        {"and of equal values",
         [](tAsm& a) { a.Op(kTrackCmdAnd).R(4).R(5); },
         {{4, 5}, {5, 5}},
         1,
         {{4, 0}},
         {}},
        {"nand", [](tAsm& a) { a.Op(kTrackCmdNand).R(4).R(5); }, {{4, 5}, {5, 3}}, 1, {{4, 0}}, {}},
        {"nor", [](tAsm& a) { a.Op(kTrackCmdNor).R(4).R(5); }, {{4, 0}, {5, 0}}, 1, {{4, 1}}, {}},
        {"div rounds toward zero",
         [](tAsm& a) { a.Op(kTrackCmdDiv).R(4).R(5); },
         {{4, -7}, {5, 2}},
         1,
         {{4, -3}},
         {}},
        {"div by 0 gives 0",
         [](tAsm& a) { a.Op(kTrackCmdDiv).R(4).R(5); },
         {{4, 7}, {5, 0}},
         1,
         {{4, 0}},
         {}},
        {"the most negative value by -1 is itself",
         [](tAsm& a) { a.Op(kTrackCmdDiv).R(4).R(5); },
         {{4, kMost}, {5, -1}},
         1,
         {{4, kMost}},
         {}},
        {"add wraps",
         [](tAsm& a) { a.Op(kTrackCmdAdd).R(4).R(5); },
         {{4, std::numeric_limits<Sint32>::max()}, {5, 1}},
         1,
         {{4, kMost}},
         {}},
        {"abs", [](tAsm& a) { a.Op(kTrackCmdAbs).R(4); }, {{4, -9}}, 1, {{4, 9}}, {}},
        {"get var reads the register the value names",
         [](tAsm& a) { a.Op(kTrackCmdGetVar).R(4).R(5); },
         {{5, 6}, {6, 42}},
         1,
         {{4, 42}},
         {}},
        {"set indirect through a property id",
         [](tAsm& a) { a.Op(kTrackCmdSetIndirect).W(0xff87faa9).W(5); },
         {{5, 6}, {6, 42}},
         1,
         {{4, 42}},
         {}},
        {"register operands above 74 are register 1, each reported",
         [](tAsm& a) { a.Op(kTrackCmdSet).R(75).R(255); },
         {{1, 8}},
         1,
         {{1, 8}},
         {"Illegal Register Id", "Illegal Register Id"}},
        {"a load into register 75 loads register 1",
         [](tAsm& a) { a.Op(kTrackCmdLoadb).R(75).B(9); },
         {},
         1,
         {{1, 9}},
         {"Illegal Register Id"}},
        {"a write sets the flags even after a compare",
         [](tAsm& a) { a.Op(kTrackCmdCmp).R(4).R(5).Op(kTrackCmdLoadb).R(6).B(0); },
         {{4, 1}, {5, 2}},
         2,
         {},
         {},
         true,
         "Egl"},
        {"a compare alone",
         [](tAsm& a) { a.Op(kTrackCmdCmp).R(4).R(5); },
         {{4, 1}, {5, 2}},
         1,
         {},
         {},
         true,
         "egL"},
        {"a write of -3",
         [](tAsm& a) { a.Op(kTrackCmdLoadl).R(4).L(-3); },
         {},
         1,
         {{4, -3}},
         {},
         true,
         "egL"},
        {"throw is one byte long",
         [](tAsm& a) { a.Op(kTrackCmdThrow).Op(kTrackCmdLoadb).R(4).B(1); },
         {},
         2,
         {{4, 1}},
         {"Track threw an exception (throw instruction)"}},
        {"app data without a game object reads all three operands",
         [](tAsm& a) { a.Op(kTrackCmdSetAppData).R(4).R(5).R(6).Op(kTrackCmdLoadb).R(4).B(9); },
         {},
         2,
         {{4, 9}},
         {"App data request has no game object id\n"}},
        {"return on an empty stack ends",
         [](tAsm& a) { a.Op(kTrackCmdReturn); },
         {},
         1,
         {},
         {},
         false},
        {"a second end does nothing",
         [](tAsm& a) { a.Op(kTrackCmdEnd).Op(kTrackCmdEnd); },
         {},
         2,
         {},
         {},
         false},
        {"a call returns behind its operand",
         [](tAsm& a)
         {
             // The call takes bytes 0 to 4, the load 5 to 7 and the end byte 8. The four steps are
             // the call, the subroutine's load, its return and this load, so the pointer rests at
             // 8 and the end has not run yet.
             a.Op(kTrackCmdCall).To("sub").Op(kTrackCmdLoadb).R(4).B(1).Op(kTrackCmdEnd);
             // The label lies behind the end, at offset 9, so the call alone reaches it. The
             // return puts the pointer back to 5.
             a.Label("sub").Op(kTrackCmdLoadb).R(5).B(2).Op(kTrackCmdReturn);
         },
         {},
         4,
         {{4, 1}, {5, 2}},
         {},
         true,
         "",
         8},
        {"wait eq repeats with a wait of 2",
         [](tAsm& a) { a.Op(kTrackCmdLoadb).R(7).B(0).Op(kTrackCmdWaitEq).R(4).R(5); },
         {{4, 1}, {5, 2}},
         2,
         {},
         {},
         true,
         "",
         3},
        {"wait eq goes on when equal",
         [](tAsm& a) { a.Op(kTrackCmdLoadb).R(7).B(0).Op(kTrackCmdWaitEq).R(4).R(5); },
         {{4, 2}, {5, 2}},
         2,
         {},
         {},
         true,
         "",
         6},
        {"a call to a track without code goes on behind its operand",
         [](tAsm& a) { a.Op(kTrackCmdCallTrack).W(0x999).Op(kTrackCmdLoadb).R(4).B(1); },
         {},
         2,
         {{4, 1}},
         {}},
        {"code cut inside an operand is illegal and ends the track",
         [](tAsm& a) { a.Op(kTrackCmdLoadl).R(4).B(1).B(2); },
         {},
         1,
         {},
         {"Illegal Instruction"},
         false,
         "",
         -1,
         true},
        {"a jump outside the block is illegal and ends the track",
         [](tAsm& a) { a.Op(kTrackCmdJump).W(0x10000); },
         {},
         1,
         {},
         {"Illegal Instruction"},
         false},
        {"running off the end is illegal",
         [](tAsm& a) { a.Op(kTrackCmdNoteOff).B(0); },
         {},
         2,
         {},
         {"Illegal Instruction"},
         false,
         "",
         -1,
         true},
        {"a jump to the end of the block is outside it",
         [](tAsm& a) { a.Op(kTrackCmdJump).W(5); },
         {},
         1,
         {},
         {"Illegal Instruction"},
         false,
         "",
         -1,
         true},
        {"playtrack 0",
         [](tAsm& a) { a.Op(kTrackCmdPlayTrack).R(4); },
         {},
         1,
         {},
         {"Attempt to playtrack 0"}},
        {"choose without a hit list",
         [](tAsm& a) { a.Op(kTrackCmdSmartChoose).R(4); },
         {},
         1,
         {},
         {"HitList is NULL"}},
        {"a sequence group of 0",
         [](tAsm& a) { a.Op(kTrackCmdSeqGroupTrackId).R(4).R(5); },
         {},
         1,
         {},
         {"Illegal sequence group ID"}},
        {"a returned sequence group of 0",
         [](tAsm& a) { a.Op(kTrackCmdSeqGroupReturn).R(4); },
         {},
         1,
         {},
         {"kTrackCmdSeqGroupKill: No group ID"}},
        {"app data parameter without a game object",
         [](tAsm& a) { a.Op(kTrackCmdGetSourceParam).R(4).R(5).R(6); },
         {},
         1,
         {},
         {"App data request has no game object id\n"}},
        {"app data parameter the game does not answer",
         [](tAsm& a) { a.Op(kTrackCmdGetSourceParam).R(4).R(5).R(6); },
         {{52, 77}},
         1,
         {},
         {"Illegal source parameter request"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cSndTrackAssembler program;
        program.Entry(kSndTestTrackId);
        c.code(program);
        // With the table behind the code, a load cut after two bytes of its value would still find
        // bytes to read. The rows about cut code and the block's end therefore load the code
        // alone.
        cSndTrackDataBlock* block = c.bare ? LoadBare(program) : Load(program);
        cKWRefPtr<cSndTrack> track = MakeTrack();
        for (const auto& [number, value] : c.preset)
            track->SetRegister(number, static_cast<Uint32>(value), true);
        // Drops whatever the setup reported, so that the comparison below sees the reports of the
        // steps alone.
        TakeReports();
        for (int i = 0; i < c.steps; ++i)
            track->Step();
        for (const auto& [number, value] : c.expect)
            EXPECT_EQ(track->GetRegister(number), value) << "register " << number;
        EXPECT_EQ(TakeReports(), c.reports);
        EXPECT_EQ(track->IsRunning(), c.running);
        if (!c.flags.empty())
            EXPECT_EQ(FlagsOf(*track), c.flags);
        if (c.pointer >= 0)
            EXPECT_EQ(PointerIn(*track, block), Uint32(c.pointer));
        // Offset 3 belongs to the row whose wait eq is not satisfied: the pointer stays on the
        // instruction and the track waits 2 before it tries again. The check hangs on the number,
        // so a new row that expects pointer 3 gets it too.
        if (c.pointer == 3)
            EXPECT_EQ(track->GetWaitCounter(), 2);
        // The track stops before its block goes, and the block goes before the next row loads
        // another program under the same track id.
        track->StopNow();
        mpEngine->RemoveTrackDataBlock(block);
    }
}

// Unlike cut code, an unknown code does not end the track. It counts as one byte long, whatever
// follows it.
TEST_F(SndTrackTest, IllegalCodesReportAndTheNextByteIsTheNextCode)
{
    for (Uint8 code : {0, 26, 52, 55, 61, 98, 255})
    {
        SCOPED_TRACE(int(code));
        cSndTrackAssembler program;
        // If the illegal code took an operand, the pointer would land inside the load and register
        // 4 would not become 1.
        program.Entry(kSndTestTrackId).Op(code).Op(kTrackCmdLoadb).R(4).B(1);
        cSndTrackDataBlock* block = Load(program);
        cKWRefPtr<cSndTrack> track = MakeTrack();
        TakeReports();
        track->Step();
        EXPECT_EQ(TakeReports(), std::vector<std::string>{"Illegal Instruction"});
        EXPECT_EQ(PointerIn(*track, block), 1u);
        track->Step();
        EXPECT_EQ(track->GetRegister(4), 1);
        EXPECT_TRUE(TakeReports().empty());
        track->StopNow();
        mpEngine->RemoveTrackDataBlock(block);
    }
}

// Runs seven instructions on one list and relies on their order: two index reads and a choice
// while it has entries, the clear, a choice and an index read on the empty list, and last a list
// id that is not found.
TEST_F(SndTrackTest, HitListInstructionsWorkOnTheCurrentList)
{
    cSndTrackAssembler program;
    program.Entry(kSndTestTrackId)
        .Op(kTrackCmdSmartIndex)
        .R(4)
        .R(5)
        .Op(kTrackCmdSmartIndex)
        .R(6)
        .R(7)
        .Op(kTrackCmdSmartChoose)
        .R(8)
        .Op(kTrackCmdSmartClear)
        .Op(kTrackCmdSmartChoose)
        .R(9)
        .Op(kTrackCmdSmartIndex)
        .R(9)
        .R(5)
        .Op(kTrackCmdSmartSetList)
        .R(10);
    Load(program);
    cKWRefPtr<cSndTrack> track = MakeTrack();
    cKWRefPtr<cSndHitList> list(new cSndHitList());
    // Entries away from 0 and from the indexes used, so that a stored entry cannot be mistaken for
    // either.
    for (Uint32 id : {11u, 12u, 13u})
        list->Add(id);
    track->SetOwnHitList(list.get());
    track->SetRegister(5, 7, true);
    // The instruction must read this as signed. Taken as unsigned it would be a huge index, and
    // register 6 would get the last entry, 13, as register 4 does for 7.
    track->SetRegister(7, static_cast<Uint32>(-1), true);
    track->SetRegister(10, 0x4444, true);
    TakeReports();
    for (int i = 0; i < 7; ++i)
        track->Step();
    EXPECT_EQ(track->GetRegister(4), 13) << "an index of 7 on three entries is the last";
    EXPECT_EQ(track->GetRegister(6), 0) << "a negative index stores 0";
    const Sint32 chosen = track->GetRegister(8);
    EXPECT_TRUE(chosen >= 11 && chosen <= 13) << chosen;
    EXPECT_EQ(list->Count(), 0u);
    // One report each from the fifth, sixth and seventh steps; the clear itself reports nothing.
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"Attempt to choose from empty hitlist",
                                        "Attempt to index empty hitlist", "Undefined Hit List"}));
    track->StopNow();
}
} // namespace
