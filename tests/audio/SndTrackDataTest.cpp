/*
 * Drives the sound engine's track data from files on disk to code addresses, and the source-line
 * service from code addresses back to lines. The fixture installs a framework, adds the resource,
 * line and engine services, and gives each test a folder to write its input into. Most tests build
 * an ENTP table with TrackPair, load it through the engine and then ask for ids, offsets and
 * bytes. Tables end with EENT or with the file, and each pair maps a track id to an offset from
 * the start of the whole file, not from the table. Blocks stay listed in the engine until unloaded
 * or removed, so later lookups in a test depend on the earlier steps.
 */
#include "audio/cISndEngine.h"
#include "audio/cISndTrackDataBlock.h"
#include "audio/cISndTrackDataService.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "audio/engine/cSndTrackDataService.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Lays the value out low byte first, whatever the host's byte order: 0x0102 becomes 02 01 00 00.
// The string is sized to four before filling, so zero bytes count as content and survive
// concatenation.
std::string TrackWord(Uint32 value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// One eight-byte table entry, id before offset: TrackPair(7, 1) is 07 00 00 00 01 00 00 00.
std::string TrackPair(Uint32 id, Uint32 offset)
{
    return TrackWord(id) + TrackWord(offset);
}

// Changes a to z alone, so digits, separators and bytes outside ASCII stay as they are and the
// result does not depend on the locale.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The engine and the source-line service on a framework whose program folder is <root>/game/bin/
// (the data folder its parent, unless the ini says otherwise).
class SndTrackDataTest : public cTestFolder
{
protected:
    // The framework is made current before the services join it, and the engine is initialized
    // once all three are in. A failed ASSERT here makes gtest skip the test body but still run
    // TearDown.
    void SetUp() override
    {
        cTestFolder::SetUp();
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpLines.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
        ASSERT_TRUE(mpEngine->Init());
    }
    // Undoes SetUp in reverse: the engine shuts down and leaves first, the resource manager last.
    // The global framework pointer is cleared because mFrameWork is a member and dies with the
    // fixture.
    void TearDown() override
    {
        mpEngine->Shutdown();
        mFrameWork.RemoveSystemService(mpEngine.get());
        mFrameWork.RemoveSystemService(mpLines.get());
        if (mpFiles)
            mFrameWork.RemoveSystemService(mpFiles.get());
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources.get());
        KWSetFrameWork(nullptr);
        cTestFolder::TearDown();
    }
    // Optional part of the setup, for tests of bare file names. The ini has to be on disk before
    // the service is constructed on its folder; null writes none and leaves the default folders.
    void AddFileSystem(const char* iniText)
    {
        MakeFolder("game/bin");
        if (iniText)
            WriteFile("game/bin/Kelvor.ini", iniText);
        mpFiles = cKWRefPtr<cKWFileSystemService>(
            new cKWFileSystemService(cPXString(PathOf("game/bin"))));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpFiles.get()));
    }
    bool Load(const std::string& path) { return mpEngine->LoadTrackData(cPXString(path.c_str())); }
    // An empty result means that no listed block has the id. The offset is not wanted, so null is
    // passed for it.
    std::string BlockName(Uint32 trackId)
    {
        cISndTrackDataBlock* block = nullptr;
        if (!mpEngine->FindTrackEntry(trackId, &block, nullptr))
            return "";
        cPXString name;
        block->GetName(name);
        return name.str();
    }

    // Declared before the service pointers, so it is destroyed after them.
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
    cKWRefPtr<cSndTrackDataService> mpLines{new cSndTrackDataService()};
    cKWRefPtr<cKWFileSystemService> mpFiles;
};

// The resource module's classes, the record-file adapter among them.
class cTrackDataCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant because the test keeps this object as a local: releasing it must never
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// A file stand-in whose bytes cannot be read.
class cUnreadableFile final : public cPXFile
{
public:
    // The test declares the file as a local, so it must not count as a heap object. Open is left
    // alone and works on a real file; just the reading fails.
    cUnreadableFile() { mbHeap = false; }
    bool ReadExact(void*, Uint32) override { return false; }
};
} // namespace

// Each case gets a file of its own, and its block is unloaded before the next case. Without that,
// id 7 from an earlier case would still be found where a later one expects it absent.
TEST_F(SndTrackDataTest, EntryPointTablesAreFoundAnywhereAndEndAtTheirTagOrTheFile)
{
    struct sCase
    {
        const char* what;
        std::string bytes;
        std::vector<std::pair<Uint32, Uint32>> entries;
        std::vector<Uint32> absent;
    };
    // Three bytes ahead of the tag put ENTP at offset 3 and the first pair at offset 7, so neither
    // is aligned.
    const std::string code = "\x01\x02\x03";
    // In the cut table, id 9 is followed by a single byte of its offset, five bytes of the eight,
    // so the pair is dropped while 7 and 8 stay. In the case without a tag, ENT is followed by the
    // byte 07, which does not complete ENTP. A missing or empty table is no load error: each case
    // must load.
    const sCase cases[] = {
        {"at an odd position",
         code + "ENTP" + TrackPair(7, 1) + TrackPair(9, 2) + "EENT",
         {{7, 1}, {9, 2}},
         {}},
        {"the later duplicate wins",
         "ENTP" + TrackPair(7, 1) + TrackPair(7, 5) + "EENT",
         {{7, 5}},
         {}},
        {"a cut table keeps the pairs before the cut",
         code + "ENTP" + TrackPair(7, 1) + TrackPair(8, 2) + TrackWord(9) + "\x04",
         {{7, 1}, {8, 2}},
         {9}},
        {"nothing after the end tag",
         "ENTP" + TrackPair(7, 1) + "EENT" + TrackPair(8, 2),
         {{7, 1}},
         {8}},
        {"no tag, no entries", code + "ENT" + TrackPair(7, 1), {}, {7}},
        {"a tag cut by the end", TrackPair(7, 1) + "ENT", {}, {7}},
        {"the first tag counts",
         "ENTP" + TrackPair(7, 1) + "EENTENTP" + TrackPair(8, 2),
         {{7, 1}},
         {8}},
        {"an empty file", "", {}, {0}},
    };
    int index = 0;
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // WriteFile takes a path below the test folder while the engine gets the full one, hence
        // the root is cut off for writing.
        const std::string path = PathOf("t" + std::to_string(index++) + ".dat");
        WriteFile(path.substr(Root().size()), test.bytes);
        ASSERT_TRUE(Load(path));
        cISndTrackDataBlock* block = nullptr;
        for (const auto& [id, offset] : test.entries)
        {
            Uint32 found = 0;
            ASSERT_TRUE(mpEngine->FindTrackEntry(id, &block, &found)) << id;
            EXPECT_EQ(found, offset);
            EXPECT_EQ(block->GetSize(), test.bytes.size());
            // Offsets count from the first byte of the block: id 7 with offset 1 gives the address
            // of the second byte.
            EXPECT_EQ(mpEngine->GetTrackCode(id), block->GetData() + offset);
            EXPECT_EQ(std::memcmp(block->GetData(), test.bytes.data(), test.bytes.size()), 0);
        }
        // A miss also has to reset the block pointer, which may still hold the block found in the
        // loop above.
        for (Uint32 id : test.absent)
        {
            EXPECT_FALSE(mpEngine->FindTrackEntry(id, &block, nullptr)) << id;
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(mpEngine->GetTrackCode(id), nullptr);
        }
        ASSERT_TRUE(mpEngine->UnloadTrackData(cPXString(Upper(path).c_str())));
    }
}

// Loading compares the text as given with the stored upper-case name, but unloading also accepts
// the lower-case path. The two files differ in case alone, so the test needs a file system that
// keeps them apart; elsewhere the second write would replace the first and id 1 would be gone.
TEST_F(SndTrackDataTest, NamesAreStoredUpperCaseSoOnlyTheUpperCasePathLoadsOnce)
{
    const std::string path = PathOf("sounds/tracks.dat");
    WriteFile("sounds/tracks.dat", "ENTP" + TrackPair(1, 0) + "EENT");
    WriteFile("SOUNDS/TRACKS.DAT", "ENTP" + TrackPair(2, 0) + "EENT");

    ASSERT_TRUE(Load(path));
    cISndTrackDataBlock* first = nullptr;
    ASSERT_TRUE(mpEngine->FindTrackEntry(1, &first, nullptr));
    EXPECT_EQ(BlockName(1), Upper(path));
    ASSERT_TRUE(Load(path)) << "the lower-case text never matches the stored name";
    cISndTrackDataBlock* second = nullptr;
    ASSERT_TRUE(mpEngine->FindTrackEntry(1, &second, nullptr));
    EXPECT_NE(first, second) << "loaded twice, the newer block first";

    // The upper-case path names the stored block, so nothing is opened: the other file's id
    // stays unknown.
    ASSERT_TRUE(Load(Upper(path)));
    EXPECT_FALSE(mpEngine->FindTrackEntry(2, nullptr, nullptr));

    // Both blocks carry the same name; the newer one goes first, which leaves the block of the
    // first load.
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString(path.c_str())));
    cISndTrackDataBlock* left = nullptr;
    ASSERT_TRUE(mpEngine->FindTrackEntry(1, &left, nullptr)) << "one unload takes one block";
    EXPECT_EQ(left, first);
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString(path.c_str())));
    EXPECT_FALSE(mpEngine->FindTrackEntry(1, nullptr, nullptr));
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString(path.c_str()))) << "true without a block";
    EXPECT_FALSE(Load(PathOf("missing.dat")));
    EXPECT_FALSE(Load(PathOf("sounds"))) << "a folder opens but cannot be read";
}

// SetName completes a bare name with the program folder, game/bin/, while unloading completes it
// with the data folder, by default game/. The same bare name therefore stands for two different
// paths.
TEST_F(SndTrackDataTest, BareNamesTakeTheProgramFolderAndUnloadLooksInTheDataFolder)
{
    AddFileSystem(nullptr);
    const std::string program = PathOf("game/bin/");
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->SetName(cPXString("music.dat"));
    cPXString name;
    block->GetName(name);
    EXPECT_EQ(name.str(), Upper(program + "music.dat"));

    block->SetName(cPXString("sub\\music.dat"));
    block->GetName(name);
    EXPECT_EQ(name.str(), "SUB\\MUSIC.DAT") << "a folder part is kept as it is";

    // The cut applies to the completed path, not to the bare name: with a 30-character folder, 230
    // of the 400 letters remain.
    const std::string longName(400, 'a');
    block->SetName(cPXString(longName.c_str()));
    block->GetName(name);
    EXPECT_EQ(name.str(), Upper(program + longName).substr(0, 260));

    // The bare name loaded: the block is named in the program folder, which is not the data
    // folder, so the bare name does not unload it.
    block->SetName(cPXString("music.dat"));
    ASSERT_TRUE(block->SetEntryPoint(4, 0));
    ASSERT_TRUE(mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get())));
    // True here does not mean that a block was taken out; the lookup of id 4 that follows shows it
    // is still listed.
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString("music.dat")));
    EXPECT_TRUE(mpEngine->FindTrackEntry(4, nullptr, nullptr));
}

TEST_F(SndTrackDataTest, BareNamesUnloadWhenTheDataFolderIsTheProgramFolder)
{
    // Points the data folder at the program folder, so SetName and unloading complete music.dat to
    // the same path. The temporary string lives until the call returns, which keeps its c_str()
    // valid.
    AddFileSystem(("[Directories]\nData=" + PathOf("game/bin/") + "\n").c_str());
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->SetName(cPXString("music.dat"));
    ASSERT_TRUE(block->SetEntryPoint(4, 0));
    ASSERT_TRUE(mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataBlock*>(block.get())));
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString("music.dat")));
    EXPECT_FALSE(mpEngine->FindTrackEntry(4, nullptr, nullptr));
}

// Separators, braces and 0x are skipped, and digits may be of either case. In the second text the
// digits run on without a break: the first part takes digits 1 to 8, and the second starts again
// at the eighth, the a, giving afc45caf. The last f7 is too short, so the third part comes from
// after the dash. Seven digits, two runs or a zero part make the parse fail.
TEST_F(SndTrackDataTest, ResourceKeyTextsNeedThreeRunsOfEightDigitsNoneZero)
{
    struct sCase
    {
        const char* text;
        bool parses;
        cKWPersistResourceKey key;
    };
    const sCase cases[] = {
        {"0x0b8d821a-0xfc45caf7-0x00000001", true, {0x0b8d821a, 0xfc45caf7, 1}},
        {"0b8d821afc45caf7-00000001", true, {0x0b8d821a, 0xafc45caf, 1}},
        {"{0x0B8D821A,0xFC45CAF7,0x00000002}", true, {0x0b8d821a, 0xfc45caf7, 2}},
        {"0x0b8d821a-0x00000000-0x00000001", false, {}},
        {"0x0b8d821a-0xfc45caf7", false, {}},
        {"0x0b8d821a-0xfc45caf-0x00000001", false, {}},
        {"", false, {}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.text);
        cKWPersistResourceKey key;
        ASSERT_EQ(mpEngine->ParseResourceKeyText(cPXString(test.text), key), test.parses);
        if (test.parses)
            EXPECT_TRUE(key == test.key);
    }

    // A key with a zero part is tried as a file name.
    const std::string file = "0x0b8d821a-0x00000000-0x00000001";
    WriteFile(file, "ENTP" + TrackPair(3, 0) + "EENT");
    EXPECT_TRUE(Load(PathOf(file)));
    EXPECT_TRUE(mpEngine->FindTrackEntry(3, nullptr, nullptr));
    // A key without a database segment is not a file either.
    EXPECT_FALSE(Load("0x0b8d821a-0xfc45caf7-0x00000001"));
}

// The key may stand inside other text: the words and commas around the three runs are passed over.
// Offset 2 in the record is the c before the tag, so reading that letter proves the record's own
// bytes were loaded.
TEST_F(SndTrackDataTest, AKeyTextLoadsTheRecordOfItsKey)
{
    cTrackDataCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    ASSERT_TRUE(mpResources->AddSegment(segment.get()));
    const std::string bytes = "abcENTP" + TrackPair(12, 2) + "EENT";
    segment->Put({0x0b8d821a, 0xfc45caf7, 1}, cBytes(bytes.begin(), bytes.end()));

    EXPECT_TRUE(Load("key 0x0b8d821a, 0xfc45caf7, 0x00000001"));
    const Uint8* code = mpEngine->GetTrackCode(12);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(*code, 'c');
    EXPECT_FALSE(Load("0x0b8d821a-0xfc45caf7-0x00000002")) << "no such record, no such file";
    // com is a local, so the global pointer must not outlive this function.
    KWSetCOM(nullptr);
}

TEST_F(SndTrackDataTest, NewestBlockWinsUntilRemovedAndHeldBytesOutliveTheUnload)
{
    // The offsets point at the letters before the tags, x in the first file and y in the second,
    // so the byte read tells which block answered.
    WriteFile("a.dat", "xxENTP" + TrackPair(5, 0) + TrackPair(6, 1) + "EENT");
    WriteFile("b.dat", "yENTP" + TrackPair(5, 0) + "EENT");
    ASSERT_TRUE(Load(PathOf("a.dat")));
    ASSERT_TRUE(Load(PathOf("b.dat")));
    EXPECT_EQ(*mpEngine->GetTrackCode(5), 'y');
    EXPECT_EQ(*mpEngine->GetTrackCode(6), 'x') << "the older block still answers its own ids";

    cISndTrackDataBlock* newer = nullptr;
    ASSERT_TRUE(mpEngine->FindTrackEntry(5, &newer, nullptr));
    // This reference keeps the block and its bytes alive once the engine has dropped it, and lets
    // it be added again below.
    cKWRefPtr<cISndTrackDataBlock> held(newer);
    EXPECT_TRUE(mpEngine->UnloadTrackData(cPXString(Upper(PathOf("b.dat")).c_str())));
    EXPECT_EQ(*mpEngine->GetTrackCode(5), 'x');
    EXPECT_EQ(held->GetData()[0], 'y') << "a track holding the block keeps its code";

    EXPECT_TRUE(mpEngine->AddTrackDataBlock(held.get()));
    EXPECT_TRUE(mpEngine->AddTrackDataBlock(held.get())) << "added again, listed once";
    EXPECT_EQ(*mpEngine->GetTrackCode(5), 'y');
    EXPECT_TRUE(mpEngine->RemoveTrackDataBlock(held.get()));
    EXPECT_EQ(*mpEngine->GetTrackCode(5), 'x') << "one removal takes every entry of the block";

    EXPECT_FALSE(mpEngine->AddTrackDataBlock(static_cast<cISndTrackDataService*>(mpLines.get())))
        << "not a block";
    EXPECT_FALSE(mpEngine->AddTrackDataBlock(nullptr));
    void* out = nullptr;
    ASSERT_TRUE(held->QueryInterface(0x9b82eae7, &out));
    EXPECT_EQ(out, static_cast<void*>(held.get()));
    // A successful QueryInterface adds a reference that the raw pointer does not give back, so it
    // is released by hand. The failed query after it adds none.
    held->Release();
    EXPECT_FALSE(held->QueryInterface(0x12345678, &out));
}

// The file on disk is well formed and opens, so the failure can come from the read alone. The load
// must then leave no block behind, not even an empty one.
TEST_F(SndTrackDataTest, AFileThatCannotBeReadWholeAddsNothing)
{
    WriteFile("bad.dat", "ENTP" + TrackPair(8, 0) + "EENT");
    cUnreadableFile file;
    file.SetPath(cPXString(PathOf("bad.dat").c_str()));
    ASSERT_TRUE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
    EXPECT_FALSE(mpEngine->LoadTrackDataFile(file));
    file.Close();
    EXPECT_FALSE(mpEngine->FindTrackEntry(8, nullptr, nullptr));
}

TEST_F(SndTrackDataTest, TheSourceLinesBesideATrackFileAnswerLinesAndOffsets)
{
    const std::string folder = PathOf("sounds/");
    const std::string longWord(1000, 'w');
    WriteFile("sounds/tracks.dat", "ENTP" + TrackPair(21, 4) + "EENT" + std::string(16, '\0'));
    WriteFile("sounds/tracks.HDB", "{1,1}\n"
                                   "SOURCEFILE music.trk  {line,offset}\n"
                                   "{10,0}\n{11,5}\n{12,9}\n"
                                   "Something else\n"
                                   "SOURCEFILE lib\\" +
                                       longWord +
                                       "\n{3,1}\n{4,14}\n"
                                       "{x,1}\n");
    ASSERT_TRUE(Load(folder + "tracks.dat"));
    cISndTrackDataBlock* block = nullptr;
    ASSERT_TRUE(mpEngine->FindTrackEntry(21, &block, nullptr));
    const Uint8* base = block->GetData();
    const Uint32 size = block->GetSize();

    const std::string music = folder + "music.trk";
    struct sCase
    {
        Uint32 at;
        bool found;
        Sint32 line;
    };
    // The block is 32 bytes long, so 15 lies inside it; it fails because it is beyond the last
    // entry of both files.
    const sCase lines[] = {
        {5, true, 11}, {6, true, 12}, {9, true, 12}, {15, false, 0}, {0, true, 10}};
    for (const sCase& test : lines)
    {
        SCOPED_TRACE(test.at);
        cPXString name;
        Sint32 line = -1;
        EXPECT_EQ(mpLines->FindLine(base + test.at, name, &line), test.found);
        if (test.found)
        {
            EXPECT_EQ(line, test.line);
            EXPECT_EQ(name.str(), music);
        }
    }
    cPXString name;
    Sint32 line = 0;
    EXPECT_FALSE(mpLines->FindLine(base + size, name, &line)) << "past the size";
    // Past the first file's last entry the second file answers.
    EXPECT_TRUE(mpLines->FindLine(base + 12, name, &line));
    EXPECT_EQ(line, 4) << "the second file, its path word whole and with '/'";
    EXPECT_EQ(name.str(), folder + "lib/" + longWord);

    const Uint8* address = nullptr;
    ASSERT_TRUE(mpLines->FindOffset(cPXString(music.c_str()), 11, &address));
    EXPECT_EQ(address, base + 5);
    EXPECT_FALSE(mpLines->FindOffset(cPXString(music.c_str()), 10, &address)) << "offset 0";
    EXPECT_FALSE(mpLines->FindOffset(cPXString("music.trk"), 11, &address)) << "no folder";
    EXPECT_FALSE(mpLines->FindOffset(cPXString(music.c_str()), 1, &address))
        << "the entry before any source file was dropped";

    ASSERT_TRUE(mpLines->GetTrackAddress(21, &address));
    EXPECT_EQ(address, base + 4);
    ASSERT_TRUE(mpLines->GetTrackBlockName(21, name));
    EXPECT_EQ(name.str(), Upper(folder + "tracks.dat"));
    EXPECT_FALSE(mpLines->GetTrackAddress(22, &address));

    // Without a source-line file nothing is added.
    EXPECT_FALSE(mpLines->LoadSourceLines(cPXString((folder + "other.dat").c_str()), base, size));
    EXPECT_TRUE(mpLines->LoadSymbols(cPXString((folder + "tracks.HDB").c_str())));
    EXPECT_FALSE(mpLines->LoadSymbols(cPXString((folder + "none.sym").c_str())));
}

TEST_F(SndTrackDataTest, LongSourceLinesAreReadInPiecesOf1023Bytes)
{
    // The first piece is the source-file line cut after 1023 bytes; the rest of it is a piece
    // of its own that starts with a brace and so adds a line.
    std::string line = "SOURCEFILE a.trk ";
    // Fills the line to exactly 1023 bytes, so {4,2} opens the second piece. The path word ends at
    // the first space, which keeps the padding out of the name.
    line += std::string(1023 - line.size(), ' ');
    const std::string text = line + "{4,2}\n";
    // Supplies addresses only: entry {4,2} is looked up as code + 2, within the size of 8 passed
    // along.
    static const Uint8 code[8] = {};
    mpLines->ReadSourceLines(text.data(), text.size(), cPXString("f/"), code, sizeof code);
    cPXString name;
    Sint32 found = 0;
    ASSERT_TRUE(mpLines->FindLine(code + 2, name, &found));
    EXPECT_EQ(found, 4);
    EXPECT_EQ(name.str(), "f/a.trk");
}

// Runs without the fixture, on a framework of its own, and gets the service from the director by
// class id as other code would.
TEST(SndTrackDataService, IsAServiceRegisteredByTheEngineDirector)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cSndEngineCOMDirector* director = GetSndEngineCOMDirector();
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(director->GetClassObject(0x3bc9e6e0, kKWSystemServiceIID, service.AsPPVoid()));
    EXPECT_EQ(service->GetServiceID(), 0xfbc9cd04u);
    EXPECT_EQ(service->GetServicePriority(), 500000);
    cKWRefPtr<cISndTrackDataService> lines;
    ASSERT_TRUE(service->QueryInterface(0x7bba0cbd, lines.AsPPVoid()));
    void* first = nullptr;
    ASSERT_TRUE(service->QueryInterface(1, &first));
    EXPECT_EQ(first, static_cast<void*>(lines.get()));
    // Gives back the reference taken for the raw pointer first, which is the same object as lines.
    lines->Release();
    EXPECT_TRUE(lines->OnShutdown());
    EXPECT_TRUE(service->OnTick(1));
    KWSetFrameWork(nullptr);
}
