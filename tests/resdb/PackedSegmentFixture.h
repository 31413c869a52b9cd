#pragma once

#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/util/FakeClock.h"
#include "tests/util/TestFolder.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using cPackedSegmentPtr = cKWRefPtr<cKWDBSegmentPackedFile>;

// A folder with packed files, the temporary folder set to it and the clock fixed.
class cPackedSegmentTest : public cTestFolder
{
protected:
    static constexpr Uint32 kNow = 1700000000;

    void SetUp() override
    {
        cTestFolder::SetUp();
        SetTempFolder(Root());
        mClock.SetCalendarSeconds(kNow);
    }

    cPackedSegmentPtr Segment(const std::string& name = "db.dat") const
    {
        cPackedSegmentPtr segment = new cKWDBSegmentPackedFile();
        segment->InitDefault();
        segment->SetPath(cPXString(PathOf(name)));
        return segment;
    }
    cPackedSegmentPtr Opened(bool write, const std::string& name = "db.dat") const
    {
        cPackedSegmentPtr segment = Segment(name);
        EXPECT_TRUE(segment->Open(true, write)) << name;
        return segment;
    }

public:
    static cKWPersistResourceKey Key(Uint32 instance, Uint32 type = 0x1000, Uint32 group = 0x2000)
    {
        return cKWPersistResourceKey(type, group, instance);
    }
    static std::string Random(size_t size, unsigned seed = 1)
    {
        std::mt19937 generator(seed);
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(generator());
        return text;
    }
    static bool Write(cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key,
                      const std::string& data)
    {
        return segment.WriteRecord(key, data.data(), static_cast<Uint32>(data.size()));
    }
    // The plain bytes through ReadRecord; "<missing>" when the record cannot be read.
    static std::string Read(cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key)
    {
        const Sint32 size = segment.GetRecordSize(key);
        if (size < 0)
            return "<missing>";
        std::string data(static_cast<size_t>(size), '\0');
        Uint32 length = static_cast<Uint32>(size);
        if (segment.ReadRecord(key, data.data(), length) != size)
            return "<unreadable>";
        return data;
    }
    // The bytes through an open record, which is closed again.
    static std::string ReadOpened(cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key)
    {
        cIKWDBRecord* record = nullptr;
        if (!segment.OpenRecord(key, &record, kKWDBRecordModeRead))
            return "<missing>";
        std::string data(record->GetSize(), '\0');
        const bool read = record->Read(data.data(), static_cast<Uint32>(data.size()));
        EXPECT_TRUE(segment.CloseRecord(record));
        return read ? data : "<unreadable>";
    }

protected:
    std::uintmax_t FileSize(const std::string& name = "db.dat") const
    {
        return std::filesystem::file_size(PathOf(name));
    }
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    cFakeClock mClock;
};
