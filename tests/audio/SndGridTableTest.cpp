/*
 * Builds grid texts with SndGridText, gives them to cSndGridTable and reads the result back
 * through the table's public fields and GetCell. One table of cases covers what Parse accepts,
 * ignores and clamps; a second test gives the numeric fields of a cell line distinct values to
 * prove their order. Parse is expected to return true even for a text it does not recognise, so
 * such a case shows in the table's contents and not in the return value. LoadFromFile is tested
 * through real files and does report a missing or empty one.
 */
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "tests/audio/SndGridFixture.h"
#include "tests/util/TestFolder.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{
// A grid of one row and one column differs from the table's default of four by four, so a text
// that was ignored can be told from one that was read by the table's size alone.
std::string OneCellText(const sSndGridLine& cell, Sint32 version = 7)
{
    sSndGridHeader header;
    header.rows = 1;
    header.columns = 1;
    return SndGridText(header, {cell}, version);
}

// The tail follows the named fields of the cell line, and the excluded cell pairs are read from
// it.
std::string WithTail(const std::string& tail)
{
    sSndGridLine cell;
    cell.tail = tail;
    return OneCellText(cell);
}

struct sParseCase
{
    const char* what;
    std::string text;
    // Runs after Parse on a fresh table. A failed ASSERT inside it leaves this function alone, so
    // the remaining cases still run.
    std::function<void(const cSndGridTable&)> check;
};

// The state of a table whose text was not taken: four rows and columns with no cell object in any
// place. The one-cell texts ask for one row, so finding four proves that their header had no
// effect.
void ExpectDefaults(const cSndGridTable& table)
{
    EXPECT_EQ(table.rows, 4);
    EXPECT_EQ(table.columns, 4);
    EXPECT_EQ(table.tempo, 120);
    EXPECT_EQ(table.beatsPerCycle, 8);
    EXPECT_EQ(table.volume, 1024);
    for (Sint32 row = 0; row < 4; ++row)
        for (Sint32 column = 0; column < 4; ++column)
            EXPECT_EQ(table.GetCell(row, column), nullptr);
}

// A missing cell gives the largest size_t instead of 0, so a case that expects no excluded cells
// cannot pass merely because the cell itself was not created.
size_t ExcludedCount(const cSndGridTable& table)
{
    const cSndGridCell* cell = table.GetCell(0, 0);
    return cell ? cell->GetExcludedCells().size() : size_t(-1);
}
} // namespace

TEST(SndGridTableTest, ParsesTheGridTextAndMendsWhatTheArraysCannotHold)
{
    const std::string good = OneCellText(sSndGridLine());
    sSndGridLine none;
    none.name = "nOnE";
    sSndGridLine flagged;
    flagged.flag3 = 1;
    sSndGridLine wild;
    wild.volume = INT_MAX;
    wild.pitchMin = -40;
    wild.pitchMax = 99;
    wild.name = std::string(300, 'a');
    sSndGridHeader huge;
    huge.rows = 100;
    huge.columns = 0;
    huge.rowRadius = 1000000;
    std::string saturating = good;
    // Swaps the first tab and 1024, five characters, for a tab and a twenty-digit number. The case
    // below expects the change in the table's volume, so that first match has to be the header's
    // volume.
    saturating.replace(saturating.find("\t1024"), 5, "\t99999999999999999999");
    // Drops just the last character, the newline that ends the one cell line.
    std::string noFinalNewline = good.substr(0, good.size() - 1);

    const sParseCase cases[] = {
        {"a blank before the word", " " + good, ExpectDefaults},
        {"the word capitalised", "V" + good.substr(1), ExpectDefaults},
        {"version 8", OneCellText(sSndGridLine(), 8), ExpectDefaults},
        {"nothing after the version line", "version 7", ExpectDefaults},
        {"version written 0x7", "version 0x7" + good.substr(good.find('\n')),
         [](const cSndGridTable& t)
         {
             // The version number may be written in hexadecimal: 0x7 is read as 7 and the cell
             // line below it is read as usual.
             ASSERT_NE(t.GetCell(0, 0), nullptr);
             EXPECT_STREQ(t.GetCell(0, 0)->GetName().c_str(), "clip.wav");
         }},
        {"the header in its order",
         SndGridText({512, 1, 3, 5, 2, 3, 90, 6, 1, 0, 7, 9, 11, 13}, {}),
         [](const cSndGridTable& t)
         {
             EXPECT_EQ(t.volume, 512);
             EXPECT_EQ(t.zoned, 1);
             EXPECT_EQ(t.densityBase, 3);
             EXPECT_EQ(t.voiceLimit, 5);
             EXPECT_EQ(t.rows, 2);
             EXPECT_EQ(t.columns, 3);
             EXPECT_EQ(t.tempo, 90);
             EXPECT_EQ(t.beatsPerCycle, 6);
             // The text gives rows before columns, but the column radius before the row radius.
             // The values 1 and 0 would change places if the two radii were read in the order of
             // the sizes.
             EXPECT_EQ(t.columnRadius, 1);
             EXPECT_EQ(t.rowRadius, 0);
             EXPECT_EQ(t.reserved1, 7);
             EXPECT_EQ(t.reserved2, 9);
             EXPECT_EQ(t.densityPerColumn, 11);
             EXPECT_EQ(t.densityPerRow, 13);
             // The text ran out: every cell keeps its defaults with an empty name.
             ASSERT_NE(t.GetCell(1, 2), nullptr);
             EXPECT_TRUE(t.GetCell(1, 2)->GetName().IsEmpty());
         }},
        {"none in any case", OneCellText(none),
         [](const cSndGridTable& t) { EXPECT_EQ(t.GetCell(0, 0), nullptr); }},
        {"pairs directly after each other", WithTail(" (1,2)(3,4)"),
         [](const cSndGridTable& t)
         {
             // A pair that follows a closing bracket directly is lost, so (1,2)(3,4) leaves one
             // entry. Within a pair the column comes first and the row second.
             ASSERT_EQ(ExcludedCount(t), 1u);
             EXPECT_EQ(t.GetCell(0, 0)->GetExcludedCells()[0].column, 1);
             EXPECT_EQ(t.GetCell(0, 0)->GetExcludedCells()[0].row, 2);
         }},
        {"pairs with a comma between", WithTail(" (1,2),(3,4)"),
         [](const cSndGridTable& t)
         {
             // One comma or one blank between the brackets is enough for the second pair to count.
             ASSERT_EQ(ExcludedCount(t), 2u);
             EXPECT_EQ(t.GetCell(0, 0)->GetExcludedCells()[1].column, 3);
             EXPECT_EQ(t.GetCell(0, 0)->GetExcludedCells()[1].row, 4);
         }},
        {"pairs with a blank between", WithTail(" (3,1) (4,1)"),
         [](const cSndGridTable& t) { EXPECT_EQ(ExcludedCount(t), 2u); }},
        {"a pair without its closing bracket", WithTail(" (3,1"),
         [](const cSndGridTable& t) { EXPECT_EQ(ExcludedCount(t), 0u); }},
        {"a pair that is not two numbers", WithTail(" (3 ,1) (x,2) (5,6)"),
         [](const cSndGridTable& t)
         {
             // A bad pair is skipped without ending the list: (3 ,1) fails on the blank after its
             // number and (x,2) on the letter, yet (5,6) is still read.
             ASSERT_EQ(ExcludedCount(t), 1u);
             EXPECT_EQ(t.GetCell(0, 0)->GetExcludedCells()[0].column, 5);
         }},
        {"the last line without a newline", noFinalNewline,
         [](const cSndGridTable& t)
         {
             // The cell exists because the header asked for it, but a line without its newline is
             // not read, so the name stays empty instead of becoming clip.wav.
             ASSERT_NE(t.GetCell(0, 0), nullptr);
             EXPECT_TRUE(t.GetCell(0, 0)->GetName().IsEmpty());
             EXPECT_EQ(t.GetCell(0, 0)->GetWeightClass(), 0);
         }},
        {"version 5 has no flag 3", OneCellText(flagged, 5),
         [](const cSndGridTable& t)
         {
             ASSERT_NE(t.GetCell(0, 0), nullptr);
             // The flag is set in the line given to SndGridText, yet it stays false at version 5.
             // The name is checked too, because a wrong number of fields would shift it.
             EXPECT_FALSE(t.GetCell(0, 0)->GetFlag3());
             EXPECT_STREQ(t.GetCell(0, 0)->GetName().c_str(), "clip.wav");
         }},
        {"version 7 reads flag 3", OneCellText(flagged, 7),
         [](const cSndGridTable& t) { EXPECT_TRUE(t.GetCell(0, 0)->GetFlag3()); }},
        {"rows and columns beyond the arrays, a radius beyond the table", SndGridText(huge, {}),
         [](const cSndGridTable& t)
         {
             // Sizes are clamped to what the arrays hold: 100 rows become 64 and 0 columns become
             // 1. Row 63 is then the last with a cell, and asking for column 1 gives null.
             EXPECT_EQ(t.rows, 64);
             EXPECT_EQ(t.columns, 1);
             EXPECT_EQ(t.rowRadius, 64);
             EXPECT_NE(t.GetCell(63, 0), nullptr);
             EXPECT_EQ(t.GetCell(0, 1), nullptr);
         }},
        {"long names, wide pitches", OneCellText(wild),
         [](const cSndGridTable& t)
         {
             cSndGridCell* cell = t.GetCell(0, 0);
             ASSERT_NE(cell, nullptr);
             // The 300 characters are cut to 259 and the pitches are limited to -12 and 12, while
             // the volume of a cell is kept as it stands, even at INT_MAX.
             EXPECT_EQ(cell->GetName().size(), 259u);
             EXPECT_EQ(cell->GetPitchMin(), -12);
             EXPECT_EQ(cell->GetPitchMax(), 12);
             EXPECT_EQ(cell->GetVolume(), INT_MAX);
         }},
        {"numbers past 32 bits saturate", saturating,
         [](const cSndGridTable& t) { EXPECT_EQ(t.volume, INT_MAX); }},
    };
    // Each case gets a new table, so nothing left from one text can satisfy the checks of the
    // next.
    for (const sParseCase& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        cSndGridTable table;
        EXPECT_TRUE(table.Parse(entry.text));
        entry.check(table);
    }
}

TEST(SndGridTableTest, CellLineFieldsLandInTheirFields)
{
    // The values go in by position, so this list depends on the order in which sSndGridLine
    // declares its members.
    sSndGridLine line{
        100, 1, 200, 300, 1, 1, 700, 8, 1, 10, 0, 12, 13, -2, 3, 1, 17, 1, "00aa0bb1.wav", ""};
    cSndGridTable table;
    table.Parse(OneCellText(line));
    cSndGridCell* cell = table.GetCell(0, 0);
    ASSERT_NE(cell, nullptr);
    const Sint32 numbers[] = {cell->GetVolume(),    cell->GetPanX(),     cell->GetPanZ(),
                              cell->GetFadeIn(),    cell->GetFadeTime(), cell->GetValue1(),
                              cell->GetLoopBeats(), cell->GetValue2(),   cell->GetWeightClass(),
                              cell->GetPitchMin(),  cell->GetPitchMax(), cell->GetGroup()};
    // The twelve numbers all differ, so two numeric fields read in each other's place would show.
    // std::equal gets no end for this array, which therefore needs at least as many entries as
    // numbers.
    const Sint32 expected[] = {100, 200, 300, 1, 700, 8, 10, 12, 13, -2, 3, 17};
    EXPECT_TRUE(std::equal(std::begin(numbers), std::end(numbers), std::begin(expected)));
    EXPECT_TRUE(cell->GetRandomVolume());
    EXPECT_TRUE(cell->GetRandomDirection());
    EXPECT_TRUE(cell->GetFlag2());
    EXPECT_FALSE(cell->GetLoop());
    EXPECT_TRUE(cell->GetFlag1());
    EXPECT_TRUE(cell->GetFlag3());
    EXPECT_STREQ(cell->GetName().c_str(), "00aa0bb1.wav");
}

class SndGridFileTest : public cTestFolder
{
};

// An existing file with one cell must load and fill the table just as the same text does through
// Parse.
TEST_F(SndGridFileTest, TheFileLoaderRefusesOnlyAMissingOrEmptyFile)
{
    WriteFile("empty.grid", "");
    WriteFile("one.grid", OneCellText(sSndGridLine()));
    cSndGridTable missing;
    EXPECT_FALSE(missing.LoadFromFile(cPXString(PathOf("absent.grid"))));
    cSndGridTable empty;
    EXPECT_FALSE(empty.LoadFromFile(cPXString(PathOf("empty.grid"))));
    cSndGridTable one;
    EXPECT_TRUE(one.LoadFromFile(cPXString(PathOf("one.grid"))));
    EXPECT_EQ(one.rows, 1);
    ASSERT_NE(one.GetCell(0, 0), nullptr);
    EXPECT_STREQ(one.GetCell(0, 0)->GetName().c_str(), "clip.wav");
}
