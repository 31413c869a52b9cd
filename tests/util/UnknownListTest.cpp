#include "util/cKWRefPtr.h"
#include "util/cKWUnknownList.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kProbeIID = 0x77;
constexpr Uint32 kOtherIID = 0x78;

// Answers its own interface id, or not, and counts its deaths.
class cProbe : public cKWRefCount
{
public:
    cProbe(int& deaths, bool answersProbe) : mDeaths(deaths), mAnswersProbe(answersProbe) {}
    ~cProbe() override { ++mDeaths; }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kProbeIID || !mAnswersProbe)
            return cKWRefCount::QueryInterface(iid, out);
        *out = this;
        AddRef();
        return true;
    }

private:
    int& mDeaths;
    const bool mAnswersProbe;
};

class UnknownListTest : public testing::Test
{
protected:
    int mDeaths = 0;
    cKWRefPtr<cKWUnknownList> mList{new cKWUnknownList};

    cProbe* MakeProbe(bool answersProbe = true) { return new cProbe(mDeaths, answersProbe); }
};

} // namespace

TEST_F(UnknownListTest, AnswersItsOwnIdAndTheBaseId)
{
    auto* fresh = new cKWUnknownList;
    EXPECT_EQ(fresh->GetRefCount(), 0u);
    delete fresh;

    void* out = nullptr;
    ASSERT_TRUE(mList->QueryInterface(kKWUnknownListIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknownList*>(mList.get()));
    EXPECT_EQ(mList->GetRefCount(), 2u);
    static_cast<cIKWUnknownList*>(out)->Release();

    ASSERT_TRUE(mList->QueryInterface(kKWUnknownIID, &out));
    static_cast<cIKWUnknown*>(out)->Release();
    out = nullptr;
    EXPECT_FALSE(mList->QueryInterface(kProbeIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(mList->GetRefCount(), 1u);
}

TEST_F(UnknownListTest, AddAppendsWithAReferenceAndRejectsNull)
{
    cKWRefPtr<cProbe> first(MakeProbe());
    cKWRefPtr<cProbe> second(MakeProbe());
    EXPECT_TRUE(mList->Add(first));
    EXPECT_TRUE(mList->Add(second));
    EXPECT_TRUE(mList->Add(first));
    EXPECT_FALSE(mList->Add(nullptr));

    EXPECT_EQ(mList->GetCount(), 3u);
    EXPECT_EQ(mList->GetAt(0), first.get());
    EXPECT_EQ(mList->GetAt(1), second.get());
    EXPECT_EQ(mList->GetAt(2), first.get());
    EXPECT_EQ(mList->GetAt(3), nullptr);
    EXPECT_EQ(first->GetRefCount(), 3u);
    EXPECT_EQ(second->GetRefCount(), 2u);
}

TEST_F(UnknownListTest, PopFirstHandsOverTheEntryWithTheReferenceOfTheQuery)
{
    cProbe* first = MakeProbe();
    cKWRefPtr<cProbe> second(MakeProbe());
    mList->Add(first);
    mList->Add(second);

    void* out = nullptr;
    ASSERT_TRUE(mList->PopFirst(kProbeIID, &out));
    EXPECT_EQ(out, first);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(mList->GetCount(), 1u);
    EXPECT_EQ(mList->GetAt(0), second.get());
    EXPECT_EQ(mDeaths, 0);
    first->Release();
    EXPECT_EQ(mDeaths, 1);
}

TEST_F(UnknownListTest, PopFirstKeepsAnEntryThatDoesNotAnswer)
{
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(mList->PopFirst(kProbeIID, &out));

    cKWRefPtr<cProbe> silent(MakeProbe(false));
    mList->Add(silent);
    EXPECT_FALSE(mList->PopFirst(kProbeIID, &out));
    EXPECT_FALSE(mList->PopFirst(kOtherIID, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(mList->GetCount(), 1u);
    EXPECT_EQ(silent->GetRefCount(), 2u);
    EXPECT_FALSE(mList->PopFirst(kKWUnknownIID, nullptr));
}

TEST_F(UnknownListTest, ClearAndDestructionReleaseEveryEntry)
{
    mList->Add(MakeProbe());
    mList->Add(MakeProbe());
    cKWRefPtr<cProbe> kept(MakeProbe());
    mList->Add(kept);

    mList->Clear();
    EXPECT_EQ(mList->GetCount(), 0u);
    EXPECT_EQ(mDeaths, 2);
    EXPECT_EQ(kept->GetRefCount(), 1u);

    mList->Add(MakeProbe());
    mList->Add(kept);
    mList.Reset();
    EXPECT_EQ(mDeaths, 3);
    EXPECT_EQ(kept->GetRefCount(), 1u);
}

TEST_F(UnknownListTest, CopyFromReplacesTheEntriesWithTheOthersInOrder)
{
    cKWRefPtr<cProbe> a(MakeProbe());
    cKWRefPtr<cProbe> b(MakeProbe());
    mList->Add(MakeProbe());

    cKWRefPtr<cKWUnknownList> source(new cKWUnknownList);
    source->Add(a);
    source->Add(b);
    ASSERT_TRUE(mList->CopyFrom(source));
    EXPECT_EQ(mDeaths, 1);
    ASSERT_EQ(mList->GetCount(), 2u);
    EXPECT_EQ(mList->GetAt(0), a.get());
    EXPECT_EQ(mList->GetAt(1), b.get());
    EXPECT_EQ(a->GetRefCount(), 3u);
    EXPECT_EQ(source->GetCount(), 2u);

    EXPECT_TRUE(mList->CopyFrom(mList));
    EXPECT_EQ(mList->GetCount(), 2u);
    EXPECT_EQ(a->GetRefCount(), 3u);
    EXPECT_FALSE(mList->CopyFrom(nullptr));
    EXPECT_EQ(mList->GetCount(), 2u);
}
