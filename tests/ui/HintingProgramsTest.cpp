/*
 * Builds TrueType bytecode byte by byte, executes it over a small hand-made glyph zone and
 * compares the stack, points, control values and return code with values worked out by hand. The
 * font is assembled in memory; opening it gives a hint context, and setting a size on that context
 * scales the control values and runs the size program. The fixture's Run then points zone 1 at the
 * test's own vectors, restores the default graphics state and executes one glyph program with a
 * trace that records the stack. Run does not put storage or control values back, so what one run
 * writes there can still be read after it. Tests of the size program's rights and of whole glyphs
 * call TTExecute or TTHintGlyph themselves.
 */
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/hinting/TTExecution.h"
#include "ui/fonts/scaler/hinting/TTHintContext.h"

#include <cmath>
#include <vector>

using namespace FontSamples;

// TrueType programs as bytes, run over a small glyph zone of a small font: the stack, storage,
// control values and points they leave, and the codes they stop with.

namespace
{

using cProgram = std::vector<Uint8>;

// NPUSHW of the values, each a signed 16-bit word.
cProgram Push(const std::vector<int>& values)
{
    // The count is a single byte, so a list may hold at most 255 values.
    cProgram bytes = {0x41, Uint8(values.size())};
    for (const int v : values)
    {
        // The high byte goes first, as in the font file: -2 becomes 0xFF, 0xFE. A value outside
        // the signed 16-bit range would come back changed, so larger numbers have to be computed
        // by the program itself.
        bytes.push_back(Uint8(Uint16(v) >> 8));
        bytes.push_back(Uint8(v));
    }
    return bytes;
}

// Takes the left side by value and appends to that copy, so chains of + leave named programs such
// as the shared constants unchanged.
cProgram operator+(cProgram a, const cProgram& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Functions: 0 pushes 7, 1 calls itself. At opening the font program also stores 11 in
// storage 1.
const cProgram kFontProgram = {0xB1, 0x01, 0x00, 0x2C, 0xB0, 0x07, 0x2D, 0x2C,
                               0xB0, 0x01, 0x2B, 0x2D, 0xB1, 0x01, 0x0B, 0x42};
// Counts its runs in storage 0 and leaves scan control 0x01FF to the glyphs.
const cProgram kSizeProgram = {0xB0, 0x00, 0xB0, 0x00, 0x43, 0xB0, 0x01,
                               0x60, 0x42, 0xB8, 0x01, 0xFF, 0x85};
constexpr Sint32 kStorage = 8;
// The 2 is the maxStackElements given to maxp below. The overflow case pushes one value more than
// this sum, 51, and expects the run to stop.
constexpr Sint32 kStackElements = 2 + 48;

// With 1024 units per em, 16 pixels give 16 × 64 / 1024 = 1, so scaled values equal font units and
// the expected numbers can be read straight from the tables. Without programs, the control values
// are left out as well.
cTables HintedTables(bool programs)
{
    cTables tables = SmallFontTables();
    sHead head;
    head.unitsPerEm = 1024;
    SetTable(tables, Tag("head"), Head(head));
    // The limits matter to the fault cases: with maxFunctionDefs 4, function 3 is in range but
    // undefined while function 4 is out of range, and kStorage makes entry 7 the last one.
    SetTable(tables, Tag("maxp"), Maxp10(5, {16, 4, 0, 0, 2, 4, kStorage, 4, 2, 2, 0, 0, 0}));
    if (programs)
    {
        cBytes cvt;
        for (const int v : {100, -50, 64, 200})
            PutU16(cvt, Uint16(v));
        SetTable(tables, Tag("cvt "), cvt);
        SetTable(tables, Tag("fpgm"), kFontProgram);
        SetTable(tables, Tag("prep"), kSizeProgram);
    }
    return tables;
}

// What the stack held before the last instruction.
std::vector<Sint32> sLastStack;

// The interpreter calls this before each instruction, and each call overwrites the last, so the
// record left at the end is the stack in front of the final instruction.
void _RecordStack(TTExecState* state)
{
    // The values run from the bottom of the stack up to sp, which lies one past the top, so the
    // top of the stack is the last element.
    sLastStack.assign(state->gs->stack, state->sp);
}

// A glyph zone of one contour, (0, 0), (100, 0), (100, 200), (10, 200), and the four phantom
// points, at 16 pixels per em, where a font unit is a 26.6 unit.
class cHintingPrograms : public testing::Test
{
protected:
    void SetUp() override { OpenFont(true); }

    // Opening again replaces the font, so hints has to be fetched anew each time. Setting the size
    // comes last because it scales the control values and runs the size program that the glyph
    // programs build on.
    void OpenFont(bool programs)
    {
        ASSERT_EQ(mOpened.Open(Sfnt(HintedTables(programs)), false), 0);
        hints = mOpened.font->trueTypeHints;
        ASSERT_NE(hints, nullptr);
        TTSetHintSize(hints, 16, 16);
    }

    // x and y are the current positions, ox and oy the scaled originals, and oox and ooy the font
    // units. All three agree at first, so a difference after a run comes from the program. Point 2
    // is the one off the curve, and phantom points 4 and 5 are 500 apart, which is the advance
    // width.
    void ResetZone()
    {
        x = ox = {0, 100, 100, 10, 0, 500, 0, 0};
        y = oy = {0, 0, 200, 200, 0, 0, 800, -200};
        oox = {0, 100, 100, 10, 0, 500, 0, 0};
        ooy = {0, 0, 200, 200, 0, 0, 800, -200};
        onCurve = {1, 1, 0, 1, 1, 1, 1, 1};
        touched.assign(8, 0);
        starts = {0};
        ends = {3};
    }

    // A glyph program over the zone; the code it stopped with.
    int Run(const cProgram& program)
    {
        // A zone prepared by the test lasts for one run: the flag is dropped below, and the next
        // Run starts from the standard points again unless KeepZone is called once more.
        if (!mZoneSet)
            ResetZone();
        mZoneSet = false;
        TTGraphicsState& gs = hints->gs;
        TTZone& zone = gs.zones[1];
        // The zone borrows the fixture's vectors, so the program writes straight into them and the
        // test reads the result there. The final 8 counts the phantom points too: point 7 can be
        // used, point 8 is refused.
        zone = TTZone{x.data(),    y.data(),       ox.data(), oy.data(), oox.data(),
                      ooy.data(),  onCurve.data(), 1,         0,         starts.data(),
                      ends.data(), touched.data(), 8};
        // Marks the code as a glyph program, in which INSTCTRL has no effect and FDEF is an error.
        gs.inPreProgram = gs.defineProgram = 0;
        // Starts from the state the size program left, so a round state, vector or loop count set
        // in one run does not reach the next.
        gs.current = gs.defaults;
        // A last instruction that does nothing, so that the trace sees the stack the program
        // left.
        const cProgram code = program + cProgram{0x59};
        // Cleared first, so that a run that stops before any trace cannot pass with the stack of
        // the run before it.
        sLastStack.clear();
        const int code_ =
            TTExecute(gs.zones, code.data(), code.data() + code.size(), &gs, &_RecordStack);
        return code_;
    }

    // The zone as given for the next Run.
    void KeepZone() { mZoneSet = true; }

    cOpenedFont mOpened;
    // Points into the font held by mOpened and must be read again after each Open.
    TTHintContext* hints = nullptr;
    std::vector<Sint32> x, y, ox, oy;
    std::vector<Sint16> oox, ooy, starts, ends;
    std::vector<Uint8> onCurve, touched;

private:
    bool mZoneSet = false;
};

// A program that must end with code 0, and the stack it leaves, bottom first.
struct sStackCase
{
    const char* what;
    cProgram program;
    std::vector<Sint32> stack;
};

} // namespace

TEST_F(cHintingPrograms, StackArithmeticAndFlow)
{
    // Push cannot carry numbers this large, so DIV by 1 serves as a multiplication by 64: 32767
    // becomes 2097088, then 134213632. A third DIV gives 8589672448, which is -262144 in 32 bits.
    const cProgram big = Push({32767, 1}) + cProgram{0x62} + Push({1}) + cProgram{0x62};
    // DUP and ADD double the top. Five doublings of the big value give 4294836224, which wraps to
    // -131072.
    const cProgram doubled = cProgram{0x20, 0x60};
    // Some results traced. In the rounding cases ROLL follows each ROUND, so three rounds put the
    // values back in their first order. ODD rounds 100 to 128, two whole pixels, hence 0. SROUND
    // 0x58 computes 100 - 16 + 32 = 116, drops to 64 and adds the phase 16: 80. SROUND 0x40 adds
    // 63 to 65 and gets 128. JMPR stands at byte 2, so an offset of 4 lands on byte 6 and skips
    // the push of 7. CALL runs function 0 once and LOOPCALL three times, hence four 7s.
    const sStackCase cases[] = {
        {"PUSHW sign-extends, PUSHB does not", {0xB8, 0xFF, 0xFE, 0xB0, 0xFE}, {-2, 254}},
        {"NPUSHB", {0x40, 2, 1, 2}, {1, 2}},
        {"DUP", Push({5}) + cProgram{0x20}, {5, 5}},
        {"SWAP", Push({1, 2}) + cProgram{0x23}, {2, 1}},
        {"DEPTH", Push({1, 2}) + cProgram{0x24}, {1, 2, 2}},
        {"CINDEX", Push({7, 8, 9, 3}) + cProgram{0x25}, {7, 8, 9, 7}},
        {"MINDEX", Push({7, 8, 9, 3}) + cProgram{0x26}, {8, 9, 7}},
        {"MINDEX 0 leaves the 0", Push({7, 0}) + cProgram{0x26}, {7, 0}},
        {"ROLL", Push({1, 2, 3}) + cProgram{0x8A}, {2, 3, 1}},
        {"CLEAR", Push({1, 2}) + cProgram{0x22}, {}},
        {"SUB", Push({5, 3}) + cProgram{0x61}, {2}},
        {"ABS", Push({-4}) + cProgram{0x64}, {4}},
        {"NEG", Push({4}) + cProgram{0x65}, {-4}},
        {"DIV is a × 64 / b, truncated", Push({10, 3}) + cProgram{0x62}, {213}},
        {"DIV truncates toward zero", Push({-10, 3}) + cProgram{0x62}, {-213}},
        {"MUL is a × b / 64", Push({128, 192}) + cProgram{0x63}, {384}},
        {"MUL truncates toward zero", Push({-1, 1}) + cProgram{0x63}, {0}},
        {"DIV wraps in 32 bits", big + Push({1}) + cProgram{0x62}, {-262144}},
        {"ADD wraps in 32 bits", big + doubled + doubled + doubled + doubled + doubled, {-131072}},
        {"ODD of 100 is 0 whatever the round state",
         cProgram{0x7A} + Push({100}) + cProgram{0x56},
         {0}},
        {"EVEN of 100", Push({100}) + cProgram{0x57}, {1}},
        {"ODD of 64", Push({64}) + cProgram{0x56}, {1}},
        {"FLOOR", Push({-1}) + cProgram{0x66}, {-64}},
        {"CEILING", Push({-1, 1}) + cProgram{0x67, 0x23, 0x67}, {64, 0}},
        {"LT", Push({1, 2}) + cProgram{0x50}, {1}},
        {"LTEQ", Push({2, 2}) + cProgram{0x51}, {1}},
        {"GT", Push({1, 2}) + cProgram{0x52}, {0}},
        {"GTEQ", Push({1, 2}) + cProgram{0x53}, {0}},
        {"EQ", Push({2, 2}) + cProgram{0x54}, {1}},
        {"NEQ", Push({2, 2}) + cProgram{0x55}, {0}},
        {"AND", Push({1, 0}) + cProgram{0x5A}, {0}},
        {"OR", Push({1, 0}) + cProgram{0x5B}, {1}},
        {"NOT", Push({0}) + cProgram{0x5C}, {1}},
        {"MAX", Push({-3, 2}) + cProgram{0x8B}, {2}},
        {"MIN", Push({-3, 2}) + cProgram{0x8C}, {-3}},
        {"IF true runs to ELSE", Push({1}) + cProgram{0x58, 0xB0, 5, 0x1B, 0xB0, 6, 0x59}, {5}},
        {"IF false runs the ELSE part",
         Push({0}) + cProgram{0x58, 0xB0, 5, 0x1B, 0xB0, 6, 0x59},
         {6}},
        {"a false IF skips nested IFs and push data that looks like EIF",
         {0xB0, 0, 0x58, 0xB0, 0x59, 0x58, 0xB0, 7, 0x59, 0x59, 0xB0, 9},
         {9}},
        {"ELSE skips to its own EIF",
         {0xB0, 1, 0x58, 0xB0, 1, 0x1B, 0xB0, 2, 0x58, 0xB0, 3, 0x59, 0x59},
         {1}},
        {"JMPR counts from its own opcode", {0xB0, 4, 0x1C, 0xB0, 7, 0x59, 0xB0, 8}, {8}},
        {"JROT pops the condition, then the offset",
         {0xB1, 4, 1, 0x78, 0xB0, 7, 0x59, 0xB0, 8},
         {8}},
        {"JROF with a true condition falls through",
         {0xB1, 4, 1, 0x79, 0xB0, 7, 0x59, 0xB0, 8},
         {7, 8}},
        {"round to grid",
         Push({100, -100, 10}) + cProgram{0x68, 0x8A, 0x68, 0x8A, 0x68, 0x8A},
         {128, -128, 0}},
        {"round to half grid",
         cProgram{0x19} + Push({100, -100, 10}) + cProgram{0x68, 0x8A, 0x68, 0x8A, 0x68, 0x8A},
         {96, -96, 32}},
        {"round to half grid keeps the sign of a small value",
         cProgram{0x19} + Push({-10}) + cProgram{0x68},
         {-32}},
        {"round to double grid", cProgram{0x3D} + Push({100}) + cProgram{0x68}, {96}},
        {"round down to grid", cProgram{0x7D} + Push({100}) + cProgram{0x68}, {64}},
        {"round up to grid", cProgram{0x7C} + Push({100}) + cProgram{0x68}, {128}},
        {"round off", cProgram{0x7A} + Push({100}) + cProgram{0x68}, {100}},
        {"SROUND: period 64, phase 16, threshold half a period",
         Push({100, 0x58}) + cProgram{0x76, 0x68},
         {80}},
        {"SROUND threshold 0 rounds every fraction up",
         Push({65, 0x40}) + cProgram{0x76, 0x68},
         {128}},
        {"S45ROUND: period √2/2", Push({100, 0x48}) + cProgram{0x77, 0x68}, {90}},
        {"NROUND does nothing", Push({100}) + cProgram{0x6C}, {100}},
        {"GETINFO reports version 1 and no transform",
         Push({1, 6}) + cProgram{0x88, 0x23, 0x88},
         {0, 1}},
        {"MPPEM and MPS", cProgram{0x4B, 0x4C}, {16, 0}},
        {"WS and RS at -1 and maxStorage use the last entry",
         Push({-1, 42, kStorage - 1}) + cProgram{0x23, 0x42, 0x43} + Push({kStorage, 7, -1}) +
             cProgram{0x23, 0x42, 0x43},
         {42, 7}},
        {"RCVT", Push({1}) + cProgram{0x45}, {-50}},
        {"RCVT past the count reads cvt[0]", Push({10}) + cProgram{0x45}, {100}},
        {"RCVT below 0 reads cvt[0]", Push({-1}) + cProgram{0x45}, {100}},
        {"GPV and GFV", cProgram{0x00, 0x0C, 0x05, 0x0D}, {0, 0x4000, 0x4000, 0}},
        {"the unhinted advance width", cProgram{0x28}, {500}},
        {"functions of the font program",
         Push({0}) + cProgram{0x2B} + Push({3, 0}) + cProgram{0x2A},
         {7, 7, 7, 7}},
        {"LOOPCALL 0 and -1 times run nothing", Push({0, 0, -1, 0}) + cProgram{0x2A, 0x2A}, {}},
    };
    // The expectations in the loop do not end the test, so one failing case still lets the later
    // ones run, and the trace names the case.
    for (const sStackCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.program), 0);
        EXPECT_EQ(sLastStack, c.stack);
    }
}

TEST_F(cHintingPrograms, ControlValueWrites)
{
    // The pairs come off from the top: WCVTF takes 32 for entry 3 in font units, then WCVTP takes
    // 77 for entry 2 in pixel units. At 16 pixels both units are the same size, so both values
    // arrive unchanged.
    ASSERT_EQ(Run(Push({2, 77, 3, 32}) + cProgram{0x70, 0x44}), 0);
    EXPECT_EQ(hints->gs.cvt[2], 77);
    EXPECT_EQ(hints->gs.cvt[3], 32);
    TTSetHintSize(hints, 8, 8);
    // Font units: half a unit per 26.6 unit at 8 pixels.
    ASSERT_EQ(Run(Push({3, 32}) + cProgram{0x70}), 0);
    // WCVTF scales what it stores: 32 × 8 × 64 / 1024 = 16.
    EXPECT_EQ(hints->gs.cvt[3], 16);
}

TEST_F(cHintingPrograms, InstructionControlOnlyInThePreProgram)
{
    // In a glyph program INSTCTRL still pops its selector and value and returns no error, but the
    // control word stays 0.
    ASSERT_EQ(Run(Push({3, 1}) + cProgram{0x8E}), 0);
    EXPECT_EQ(hints->gs.current.instructionControl, 0u);
    TTGraphicsState& gs = hints->gs;
    // Selector 2 with value 2 is on top and is applied first, then selector 1 with value 3;
    // together they leave 3.
    const cProgram prep = Push({3, 1, 2, 2}) + cProgram{0x8E, 0x8E};
    // TTExecute is called directly here because Run would clear this flag. The zone pointers set
    // by the Run above are still in place.
    gs.inPreProgram = 1;
    gs.current = gs.defaults;
    ASSERT_EQ(TTExecute(gs.zones, prep.data(), prep.data() + prep.size(), &gs, nullptr), 0);
    EXPECT_EQ(gs.current.instructionControl, 3u);
}

TEST_F(cHintingPrograms, InstructionDefinitionsLastOneRun)
{
    // IDEF 0x83 { storage 2 = 5 } in the size program, then 0x83.
    cTables tables = HintedTables(true);
    SetTable(tables, Tag("prep"), {0xB0, 0x83, 0x89, 0xB1, 0x02, 0x05, 0x42, 0x2D, 0x83});
    ASSERT_EQ(mOpened.Open(Sfnt(tables), false), 0);
    hints = mOpened.font->trueTypeHints;
    TTSetHintSize(hints, 16, 16);
    EXPECT_EQ(hints->gs.storage[2], 5);
    // The definition ends with the size program's run, so a glyph program meets 0x83 as an
    // undefined opcode.
    EXPECT_EQ(Run({0x83}), kTTErrorUndefined);
    // Code that is no kept program cannot keep a definition.
    const cProgram prep = {0xB0, 0x83, 0x89, 0x2D};
    TTGraphicsState& gs = hints->gs;
    // The flag alone does not allow a definition: the code must also be one of the programs the
    // context holds, and this is a local array.
    gs.inPreProgram = 1;
    EXPECT_EQ(TTExecute(gs.zones, prep.data(), prep.data() + prep.size(), &gs, nullptr),
              kTTErrorDefinitionInGlyph);
}

TEST_F(cHintingPrograms, ScanControlAndType)
{
    // The size program left 0x01FF; SCANTYPE 4 asks for dropout control with stubs.
    EXPECT_EQ(TTScanControlWord(hints), 0x01FFu | 3u << 16);
    // SCANTYPE takes the 4 from the top, then SCANCTRL takes 0x0100. The word holds the scan
    // control in its low 16 bits and the code made from the scan type above them.
    ASSERT_EQ(Run(Push({0x0100, 4}) + cProgram{0x8D, 0x85}), 0);
    EXPECT_EQ(TTScanControlWord(hints), 0x0100u | 7u << 16);
    for (const auto& [value, code] : std::vector<std::pair<int, Uint32>>{
             {0, 5}, {1, 1}, {2, 0}, {3, 0}, {5, 3}, {6, 0}, {7, 0}, {8, 3}, {-1, 3}})
    {
        // Each run starts from the defaults, so the types do not add up from one turn to the next.
        // The values 8 and -1 give 3, the same code as a program without SCANTYPE.
        ASSERT_EQ(Run(Push({value}) + cProgram{0x8D}), 0);
        EXPECT_EQ(TTScanControlWord(hints) >> 16, code) << value;
    }
}

TEST_F(cHintingPrograms, FaultsStopTheRunWithTheirCode)
{
    // NPUSHB with a count of 51 and 51 zero bytes. The second vector needs parentheses: with
    // braces it would hold the two bytes 51 and 0.
    const cProgram overflow =
        cProgram{0x40, kStackElements + 1} + cProgram(size_t(kStackElements + 1), 0);
    // Run appends an EIF, which shapes some cases. The unfinished IF is nested, since the added
    // EIF closes the inner one and leaves the outer one open. 0xB2 wants three bytes and finds
    // two, the EIF included. Push of one value takes four bytes, so JMPR stands at byte 4: -5
    // leads to byte -1, and 10 leads to byte 14 of 6. The nesting case works because function 1
    // calls itself, and the loop count 9 is one more than the zone's 8 points.
    const struct
    {
        const char* what;
        cProgram program;
        int code;
    } cases[] = {
        {"ENDF outside a definition", {0x2D}, kTTErrorUndefined},
        {"0x7B", {0x7B}, kTTErrorUndefined},
        {"an undefined opcode", {0x91}, kTTErrorUndefined},
        {"stack overflow", overflow, kTTErrorStackOverflow},
        {"stack underflow", {0x21}, kTTErrorStackUnderflow},
        {"CINDEX past the depth", Push({1, 5}) + cProgram{0x25}, kTTErrorStackUnderflow},
        {"DELTAP with more pairs than the stack", Push({1, 2}) + cProgram{0x5D},
         kTTErrorStackUnderflow},
        {"a point past the zone", Push({8}) + cProgram{0x2E}, kTTErrorPoint},
        {"a negative point", Push({-1}) + cProgram{0x46}, kTTErrorPoint},
        {"a reference point past the zone", Push({9, 0}) + cProgram{0x10, 0x3C}, kTTErrorPoint},
        {"zone 2", Push({2}) + cProgram{0x13}, kTTErrorZone},
        {"SHZ of zone -1", Push({-1}) + cProgram{0x36}, kTTErrorZone},
        {"a contour whose points lie outside the zone", cProgram{0x31}, kTTErrorContour},
        {"a function past maxFunctionDefs", Push({4}) + cProgram{0x2B}, kTTErrorFunction},
        {"a function never defined", Push({3}) + cProgram{0x2B}, kTTErrorFunction},
        {"FDEF in a glyph program", Push({2}) + cProgram{0x2C, 0x2D}, kTTErrorDefinitionInGlyph},
        {"WCVTP past the count", Push({4, 1}) + cProgram{0x44}, kTTErrorCvt},
        {"WCVTF below 0", Push({-1, 1}) + cProgram{0x70}, kTTErrorCvt},
        {"DELTAC at the count", Push({0x78, 4, 1}) + cProgram{0x73}, kTTErrorCvt},
        {"a jump past the end", Push({10}) + cProgram{0x1C}, kTTErrorJump},
        {"a jump before the start", Push({-5}) + cProgram{0x1C}, kTTErrorJump},
        {"push data past the end", {0xB2, 0x01}, kTTErrorPastEnd},
        {"an IF without EIF", Push({0}) + cProgram{0x58, 0x58, 0xB0, 1}, kTTErrorPastEnd},
        {"calls nested deeper than 64", Push({1}) + cProgram{0x2B}, kTTErrorCallDepth},
        {"a loop count above the zone's points", Push({0, 9}) + cProgram{0x17, 0x32}, kTTErrorLoop},
        {"DIV by zero", Push({1, 0}) + cProgram{0x62}, kTTErrorDivideByZero},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A contour running past the zone, for the IUP case.
        ResetZone();
        ends = {9};
        // Needed in each turn, because Run drops the flag and would otherwise put the contour's
        // end back to 3.
        KeepZone();
        EXPECT_EQ(Run(c.program), c.code);
    }
}

TEST_F(cHintingPrograms, AnEndlessLoopEndsWithTheBudget)
{
    // The jump stands at byte 3, so an offset of -3 returns to byte 0 for ever; a small budget
    // ends the run quickly.
    hints->gs.instructionBudget = 1000;
    // PUSHW -3, JMPR: back to the push.
    EXPECT_EQ(Run({0xB8, 0xFF, 0xFD, 0x1C}), kTTErrorBudget);
}

TEST_F(cHintingPrograms, AFailingProgramKeepsThePointsReached)
{
    // MDAP rounds point 3 from 10 to 0 and touches it, then the stray ENDF stops the run. The
    // points are changed in place and nothing is rolled back.
    EXPECT_EQ(Run(Push({3}) + cProgram{0x2F, 0x2D}), kTTErrorUndefined);
    EXPECT_EQ(x[3], 0);
    EXPECT_EQ(touched[3], 1);
}

TEST_F(cHintingPrograms, StorageInAFontWithoutStorage)
{
    // The font and size programs are left out because they use storage themselves, which this font
    // does not have.
    cTables tables = HintedTables(false);
    SetTable(tables, Tag("maxp"), Maxp10(5, {16, 4, 0, 0, 2, 4, 0, 4, 2, 2, 0, 0, 0}));
    ASSERT_EQ(mOpened.Open(Sfnt(tables), false), 0);
    hints = mOpened.font->trueTypeHints;
    TTSetHintSize(hints, 16, 16);
    // With no entries there is no last one to fall back on, so even index 0 is an error here,
    // unlike an index out of range in a font with storage.
    EXPECT_EQ(Run(Push({0}) + cProgram{0x43}), kTTErrorStorage);
}

namespace
{

// A program that must end with code 0, and the points to look at afterwards. Points left out of
// the list are not checked.
struct sPointCase
{
    const char* what;
    cProgram program;
    // Point, then x and y.
    std::vector<std::array<Sint32, 3>> points;
};

} // namespace

TEST_F(cHintingPrograms, PointMovement)
{
    // Some results traced. MIAP compares position 10 with the control value: 64 is 54 away, inside
    // the default cut-in of 68, while 200 is 190 away and is dropped. MDRP rounds the distance 90
    // to 64 and adds it to 10: 74. MIRP sees an original distance of -100, so auto flip turns 64
    // into -64 and gives 100 - 64 = 36. The ISECT lines cross at 100/190 of their length, (52.6,
    // 105.3). SFVTL moves 64 along the direction (1, 2): 28.6 in x and 57.2 in y.
    const sPointCase cases[] = {
        {"MDAP rounds", Push({3}) + cProgram{0x2F}, {{3, 0, 200}}},
        {"MIAP within the cut-in takes the control value",
         Push({3, 2}) + cProgram{0x3F},
         {{3, 64, 200}}},
        {"MIAP past the cut-in keeps the position, rounded",
         Push({3, 3}) + cProgram{0x3F},
         {{3, 0, 200}}},
        {"MDRP with minimum distance on 10 gives 64",
         Push({3, 0}) + cProgram{0x10, 0xC8},
         {{3, 64, 200}}},
        {"MDRP rounds", Push({1, 3}) + cProgram{0x10, 0xC4}, {{1, 74, 0}}},
        {"MIRP with auto flip negates a control value of the other sign",
         Push({0, 2, 1}) + cProgram{0x10, 0xE0},
         {{0, 36, 0}}},
        {"MIRP without auto flip",
         cProgram{0x4E} + Push({0, 2, 1}) + cProgram{0x10, 0xE0},
         {{0, 164, 0}}},
        {"MIRP past the cut-in rounds the original distance",
         Push({3, 3, 0}) + cProgram{0x10, 0xE4},
         {{3, 0, 200}}},
        {"MSIRP", Push({3, 30, 0}) + cProgram{0x10, 0x3A}, {{3, 30, 200}}},
        {"SHP after SLOOP 0 pops and moves nothing",
         Push({3, 0, 1, 1, 64}) + cProgram{0x38, 0x12, 0x17, 0x32},
         {{3, 10, 200}, {1, 164, 0}}},
        {"SHP", Push({3, 1, 1, 64}) + cProgram{0x38, 0x12, 0x32}, {{3, 74, 200}}},
        {"SHC moves the contour but the reference",
         Push({0, 1, 1, 64}) + cProgram{0x38, 0x12, 0x34},
         {{0, 64, 0}, {1, 164, 0}, {2, 164, 200}, {3, 74, 200}, {5, 500, 0}}},
        {"SHC of a contour past the count does nothing",
         Push({1, 1, 1, 64}) + cProgram{0x38, 0x12, 0x34},
         {{0, 0, 0}, {3, 10, 200}}},
        {"SHZ leaves the phantom points",
         Push({1, 1, 1, 64}) + cProgram{0x38, 0x12, 0x36},
         {{0, 64, 0}, {1, 164, 0}, {3, 74, 200}, {5, 500, 0}}},
        {"SHPIX along y",
         cProgram{0x00} + Push({2, 3, -32, 2}) + cProgram{0x17, 0x38},
         {{2, 100, 168}, {3, 10, 168}}},
        {"ALIGNRP", Push({3, 1}) + cProgram{0x10, 0x3C}, {{3, 100, 200}}},
        {"ALIGNPTS meets halfway", Push({3, 1}) + cProgram{0x27}, {{1, 55, 0}, {3, 55, 200}}},
        {"IUP with one touched point moves the contour by its movement",
         Push({0, 20}) + cProgram{0x38, 0x31},
         {{0, 20, 0}, {1, 120, 0}, {2, 120, 200}, {3, 30, 200}, {5, 500, 0}}},
        {"IUP interpolates by font units",
         Push({0, 1, 100}) + cProgram{0x38, 0x2E, 0x31},
         {{0, 0, 0}, {1, 200, 0}, {2, 200, 200}, {3, 20, 200}}},
        {"IP scales the original scaled distance",
         Push({3, 0, 1, 1, 50}) + cProgram{0x38, 0x12, 0x11, 0x39},
         {{1, 150, 0}, {3, 15, 200}}},
        {"ISECT", Push({6, 0, 2, 1, 3}) + cProgram{0x0F}, {{6, 53, 105}}},
        {"ISECT of parallel lines takes the mean of the midpoints",
         Push({6, 0, 1, 3, 2}) + cProgram{0x0F},
         {{6, 52, 100}}},
        {"SCFS", Push({3, 50}) + cProgram{0x48}, {{3, 50, 200}}},
        {"AA turns the projection to the nearest direction",
         Push({3, 0}) + cProgram{0x10, 0x7F},
         {{3, 0, 200}}},
        {"SFVTL moves along the line", Push({2, 64, 2, 0}) + cProgram{0x08, 0x38}, {{2, 129, 257}}},
    };
    for (const sPointCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.program), 0);
        for (const auto& [p, px, py] : c.points)
        {
            EXPECT_EQ(x[size_t(p)], px) << "point " << p;
            EXPECT_EQ(y[size_t(p)], py) << "point " << p;
        }
    }
}

TEST_F(cHintingPrograms, MeasuresAndFlags)
{
    // SHPIX first moves point 1 from 100 to 150, so that current and original measures differ.
    ASSERT_EQ(Run(Push({1, 50}) + cProgram{0x38} + Push({1, 0}) + cProgram{0x49} + Push({1, 0}) +
                  cProgram{0x4A} + Push({1}) + cProgram{0x47}),
              0);
    // MD[0] measures the current positions, MD[1] the font units; GC[1] the original.
    EXPECT_EQ(sLastStack, (std::vector<Sint32>{150, 100, 100}));
    // MDAP touches point 3 and UTP takes the touch away again.
    ASSERT_EQ(Run(Push({3}) + cProgram{0x2E, 0xB0, 3, 0x29}), 0);
    EXPECT_EQ(touched[3], 0);
    // FLIPRGOFF takes the range 0 to 3 from the top and turns it off the curve, then FLIPPT turns
    // point 2 on again.
    ASSERT_EQ(Run(Push({2, 0, 3}) + cProgram{0x82, 0x80}), 0);
    EXPECT_EQ(onCurve, (std::vector<Uint8>{0, 0, 1, 0, 1, 1, 1, 1}));
}

// FreeType interpolates by font units; this interpolation takes the original scaled positions.
TEST_F(cHintingPrograms, InterpolationTakesTheOriginalScaledPositions)
{
    ResetZone();
    // Makes the font units disagree with the scaled position 10, so the two ways of interpolating
    // differ: from font units the point would land at 20 × 1.5 = 30.
    oox[3] = 20;
    KeepZone();
    // Point 1 to 150, then IP of point 3 between points 0 and 1: 10 × 1.5.
    ASSERT_EQ(Run(Push({3, 0, 1, 1, 50}) + cProgram{0x38, 0x12, 0x11, 0x39}), 0);
    EXPECT_EQ(x[3], 15);
}

// A glyph zone at 20 by 10 pixels: MPPEM, control values and DELTAP measure along the projection.
TEST_F(cHintingPrograms, NonSquareSizes)
{
    TTSetHintSize(hints, 20, 10);
    // 20 pixels along x and 10 along y; cvt[3], 200 units, is 250 at 20 pixels, halved along y.
    ASSERT_EQ(Run(cProgram{0x4B, 0x00, 0x4B} + Push({3}) + cProgram{0x45, 0x01} + Push({3}) +
                  cProgram{0x45}),
              0);
    // Read back from the context, where the value is kept at the larger of the two sizes. The
    // halving for y rounds up, hence the + 1.
    const Sint32 cvt = hints->gs.cvt[3];
    EXPECT_EQ(sLastStack, (std::vector<Sint32>{20, 10, (cvt + 1) / 2, cvt}));
}

TEST_F(cHintingPrograms, DeltaAtNinePixels)
{
    TTSetHintSize(hints, 9, 9);
    // Argument 0x08: 9 pixels at delta base 9, step 8, +1/8 pixel; another pair at 10 pixels.
    ASSERT_EQ(Run(Push({0x18, 1, 0x08, 3, 2}) + cProgram{0x5D}), 0);
    EXPECT_EQ(x[3], 18);
    EXPECT_EQ(x[1], 100);
    // The low four bits skip zero: 0 to 7 stand for -8 to -1 steps and 8 to 15 for 1 to 8. So 0x00
    // moves by -8 × 8 = -64, and 0x0F below adds 64.
    ASSERT_EQ(Run(Push({0x00, 3, 1}) + cProgram{0x5D}), 0);
    EXPECT_EQ(x[3], 10 - 64);
    ASSERT_EQ(Run(Push({0x0F, 1, 1}) + cProgram{0x73}), 0);
    // -50 units are -28.125 pixels × 64 at 9 pixels, scaled to -28.
    EXPECT_EQ(hints->gs.cvt[1], -28 + 64);
}

TEST_F(cHintingPrograms, VectorsAreNormalised)
{
    // Unit vectors have 14 fraction bits, so 0x4000 is 1. The sides 192 and 256 make a 3-4-5
    // triangle: 0.6 × 16384 = 9830 and 0.8 × 16384 = 13107. A vector of no length becomes the x
    // axis.
    const struct
    {
        Sint32 x, y;
        Sint16 ux, uy;
    } cases[] = {{64, 0, 0x4000, 0},
                 {0, -64, 0, -0x4000},
                 {192, 256, 9830, 13107},
                 {64, 64, 11585, 11585},
                 {0, 0, 0x4000, 0}};
    for (const auto& c : cases)
    {
        const TTVector v = TTNormalise(c.x, c.y);
        EXPECT_NEAR(v.x, c.ux, 1) << c.x << ", " << c.y;
        EXPECT_NEAR(v.y, c.uy, 1) << c.x << ", " << c.y;
    }
}

TEST_F(cHintingPrograms, DirectionTable)
{
    const TTDispatch* dispatch = hints->gs.dispatch;
    // Whole-number slopes in order of rising length. The table holds them as unit vectors with 30
    // fraction bits and x negated, and the cost is 64 times the length: {1, 1} costs 90.5, rounded
    // to 91.
    const int pairs[kTTDirectionCount][2] = {{0, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 3}, {1, 4}, {3, 4},
                                             {1, 5}, {2, 5}, {3, 5}, {1, 6}, {4, 5}, {1, 7}, {2, 7},
                                             {3, 7}, {5, 6}, {4, 7}, {1, 8}, {3, 8}, {5, 7}};
    for (int k = 0; k < kTTDirectionCount; ++k)
    {
        const double length = std::hypot(pairs[k][0], pairs[k][1]);
        EXPECT_NEAR(dispatch->directions[k][0], -pairs[k][0] / length * 0x40000000, 2) << k;
        EXPECT_NEAR(dispatch->directions[k][1], pairs[k][1] / length * 0x40000000, 2) << k;
        EXPECT_EQ(dispatch->costs[k], Uint16(std::lround(64 * length))) << k;
    }
    EXPECT_EQ(dispatch->directions[1][1], 0x2D413CCD);
    // A spoilt table stops every run.
    hints->gs.dispatch->directions[1][1] = 0;
    // The program is just the EIF that Run adds, so the error comes from the check of the table
    // and not from an instruction that uses it.
    EXPECT_EQ(Run({}), kTTErrorDirections);
}

TEST_F(cHintingPrograms, ContextAtOpeningAndSizes)
{
    TTGraphicsState& gs = hints->gs;
    EXPECT_EQ(gs.cvtCount, 4);
    EXPECT_EQ(gs.storage[1], 11);
    // Opened, then 16 pixels once: the size program ran once.
    EXPECT_EQ(gs.storage[0], 1);
    // Setting the same size again does not run the size program. Storage outlives a change of
    // size, so entry 0 can count the runs.
    TTSetHintSize(hints, 16, 16);
    EXPECT_EQ(gs.storage[0], 1);
    TTSetHintSize(hints, 20, 10);
    EXPECT_EQ(gs.storage[0], 2);
    // The context works at the larger size and gives each axis as a 16.16 ratio to it: 10 / 20 is
    // 0x8000 along y.
    EXPECT_EQ(gs.ppem, 20);
    EXPECT_EQ(gs.yRatio, 0x8000);
    EXPECT_EQ(gs.xRatio, 0x10000);
    EXPECT_FALSE(gs.square);
    // At 1 pixel the size program does not run, so the count stays 2, and the glyph program below
    // returns 0 without moving its point from 10.
    TTSetHintSize(hints, 1, 1);
    EXPECT_EQ(gs.storage[0], 2);
    EXPECT_EQ(Run(Push({3}) + cProgram{0x2F}), 0);
    EXPECT_EQ(x[3], 10);
}

TEST_F(cHintingPrograms, AFontWithoutProgramsOrControlValues)
{
    OpenFont(false);
    EXPECT_EQ(hints->gs.cvtCount, 0);
    EXPECT_EQ(hints->gs.programs[0], nullptr);
    EXPECT_EQ(hints->gs.programs[1], nullptr);
    // Without a size program the scan control keeps its starting value.
    EXPECT_EQ(TTScanControlWord(hints), 0x07C0u | 3u << 16);
    // RCVT falls back to entry 0 for a bad index, but with no control values there is no such
    // entry and the run fails.
    EXPECT_EQ(Run(Push({0}) + cProgram{0x45}), kTTErrorCvt);
}

TEST_F(cHintingPrograms, GlyphsStartFromTheSizeProgramsState)
{
    // The last four points are phantom points placed off the pixel grid, so their rounding can be
    // seen.
    std::vector<Sint32> gx = {0, 100, 100, 10, 7, 507, 5, -197};
    std::vector<Sint32> gy = {0, 0, 200, 200, 7, 7, 805, -197};
    std::vector<Sint16> ux = {0, 100, 100, 10, 7, 507, 5, 5};
    std::vector<Sint16> uy = {0, 0, 200, 200, 7, 7, 805, -197};
    std::vector<Uint8> on = {1, 1, 1, 1, 1, 1, 1, 1};
    Sint16 start = 0, end = 3;
    cProgram program = Push({0x0100}) + cProgram{0x85};
    GlyphOutline outline{};
    outline.contourCount = 1;
    // Counts the contour's points alone; the phantom points follow them in the arrays.
    outline.pointCount = 4;
    // The outline borrows these locals and the vectors' data, so they have to outlive the calls to
    // TTHintGlyph.
    outline.startPoints = &start;
    outline.endPoints = &end;
    outline.x = gx.data();
    outline.y = gy.data();
    outline.xUnits = ux.data();
    outline.yUnits = uy.data();
    outline.onCurve = on.data();
    // Without instructions the phantom points stay as they are.
    TTHintGlyph(hints, &outline);
    EXPECT_EQ(gx[4], 7);
    EXPECT_EQ(gx[5], 507);
    outline.instructions = program.data();
    outline.instructionLength = Sint32(program.size());
    TTHintGlyph(hints, &outline);
    // With instructions the phantom points go to whole pixels: 7 to 0, 507 to 512, 805 to 832 and
    // -197 to -192.
    EXPECT_EQ(gx[4], 0);
    EXPECT_EQ(gx[5], 512);
    EXPECT_EQ(gy[6], 832);
    EXPECT_EQ(gy[7], 832 - 1024);
    EXPECT_EQ(TTScanControlWord(hints) & 0xFFFF, 0x0100u);
    outline.instructions = nullptr;
    TTHintGlyph(hints, &outline);
    // The glyph's own scan control of 0x0100 does not carry over: the next glyph gets the size
    // program's value back even though it has no instructions.
    EXPECT_EQ(TTScanControlWord(hints) & 0xFFFF, 0x01FFu);
}
