/*
 * Checks how a class director registers classes, creates objects, adopts other directors and
 * counts references. Small tagged objects show which creation function answered, and two global
 * counters show how many objects were made and how many are still alive. The fixture clears the
 * counters before each test and expects no live object after it, so each reference obtained
 * through a director has to be released within the test body. Directors are plain locals, which
 * relies on their counts never destroying them.
 */
#include "framework/cIKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A thing answers the first id; the second is asked for only to be refused.
constexpr Uint32 kThingIID = 0x7e571001;
constexpr Uint32 kOtherIID = 0x7e571002;

// The live count finds leaks, while the total also reveals objects that were made and destroyed
// again inside a call.
int gLiveThings = 0;
int gThingsMade = 0;

// An object of a registered class: answers kThingIID besides the base id.
class cThing : public cKWRefCount
{
public:
    explicit cThing(int tag) : tag(tag)
    {
        ++gLiveThings;
        ++gThingsMade;
    }
    ~cThing() override { --gLiveThings; }
    // Hands out the cIKWUnknown pointer with a reference for the caller. _Tag has to cast back
    // through that same type, because a void pointer keeps no record of which base it came from.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kThingIID)
            return cKWRefCount::QueryInterface(iid, out);
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    const int tag;
};

// Returns the thing without a reference taken for the caller; the one the caller ends up with
// comes from QueryInterface.
cIKWUnknown* _MakeThing1()
{
    return new cThing(1);
}
cIKWUnknown* _MakeThing2()
{
    return new cThing(2);
}
cIKWUnknown* _MakeNothing()
{
    return nullptr;
}

Uint32 gFactoryIID = 0;
bool _ThingFactory(Uint32 iid, void** out)
{
    gFactoryIID = iid;
    // The local reference keeps the thing alive during QueryInterface. If the interface is
    // granted, the caller's reference outlives it; if not, the thing is destroyed on return.
    cKWRefPtr<cThing> thing(new cThing(3));
    return thing->QueryInterface(iid, out);
}

class cTaggedDirector : public cKWCOMDirector
{
public:
    explicit cTaggedDirector(Uint32 id) : mID(id) {}
    Uint32 GetDirectorID() const override { return mID; }

private:
    Uint32 mID;
};

// A stand-in object factory that only has to be a distinct pointer.
class cNullCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32, Uint32, void** out) override
    {
        *out = nullptr;
        return false;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

class COMDirector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLiveThings = 0;
        gThingsMade = 0;
    }
    // Runs after the locals of the test body are gone, so references held in a cKWRefPtr have been
    // given back by then.
    void TearDown() override { EXPECT_EQ(gLiveThings, 0); }
};

int _Tag(void* out)
{
    return static_cast<cThing*>(static_cast<cIKWUnknown*>(out))->tag;
}

} // namespace

TEST_F(COMDirector, CreatesRegisteredClassesWithOneReferenceForTheCaller)
{
    cTaggedDirector director(1);
    ASSERT_TRUE(director.RegisterClass(0x10, _MakeThing1));
    void* out = nullptr;
    ASSERT_TRUE(director.GetClassObject(0x10, kThingIID, &out));
    auto* thing = static_cast<cIKWUnknown*>(out);
    EXPECT_EQ(_Tag(out), 1);
    // A result of 2 means that the caller held exactly one reference before this call. The two
    // releases below return the extra one and then the caller's own, which destroys the thing.
    EXPECT_EQ(thing->AddRef(), 2u);
    thing->Release();
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(gLiveThings, 0);
}

TEST_F(COMDirector, FailuresLeaveNoObjectAndANullOut)
{
    cTaggedDirector director(1);
    director.RegisterClass(0x10, _MakeThing1);
    director.RegisterClass(0x11, _MakeNothing);
    struct cCase
    {
        const char* what;
        Uint32 classId;
        Uint32 iid;
    } const cases[] = {
        {"unknown class", 0x99, kThingIID},
        {"refused interface", 0x10, kOtherIID},
        {"creation returns null", 0x11, kThingIID},
    };
    for (const cCase& c : cases)
    {
        // Starts from a non-null value so that the check below can tell a pointer that was cleared
        // from one that was left alone.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(director.GetClassObject(c.classId, c.iid, &out)) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(gLiveThings, 0) << c.what;
    }
    // Of the three cases only the refused interface gets as far as making a thing; an unknown
    // class and a null result make none.
    EXPECT_EQ(gThingsMade, 1) << "the refused object was made and destroyed";
    EXPECT_FALSE(director.GetClassObject(0x10, kThingIID, nullptr));
}

TEST_F(COMDirector, RegistrationRefusesNullFunctionsAndSecondRegistrations)
{
    cTaggedDirector director(1);
    // A refused null function must not occupy the id, since 0x10 is registered successfully right
    // after.
    EXPECT_FALSE(director.RegisterClass(0x10, nullptr));
    EXPECT_FALSE(director.RegisterClassFactory(0x10, nullptr));
    EXPECT_TRUE(director.RegisterClass(0x10, _MakeThing1));
    EXPECT_FALSE(director.RegisterClass(0x10, _MakeThing2));
    // Classes and factories share one set of ids, so a factory cannot take an id that a class
    // already holds.
    EXPECT_FALSE(director.RegisterClassFactory(0x10, _ThingFactory));

    cKWRefPtr<cIKWUnknown> thing;
    void* out = nullptr;
    ASSERT_TRUE(director.GetClassObject(0x10, kThingIID, &out));
    // Attach takes over the reference already in out without adding another, otherwise the thing
    // would outlive the test.
    thing.Attach(static_cast<cIKWUnknown*>(out));
    EXPECT_EQ(_Tag(out), 1) << "the first registration stays";
}

TEST_F(COMDirector, FactoryFunctionsGetTheInterfaceAndAnswerThemselves)
{
    cTaggedDirector director(1);
    ASSERT_TRUE(director.RegisterClassFactory(0x20, _ThingFactory));
    void* out = nullptr;
    ASSERT_TRUE(director.CreateInstance(0x20, kThingIID, &out));
    EXPECT_EQ(gFactoryIID, kThingIID);
    EXPECT_EQ(_Tag(out), 3);
    static_cast<cIKWUnknown*>(out)->Release();

    out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(director.GetClassObject(0x20, kOtherIID, &out));
    EXPECT_EQ(out, nullptr);
}

// Class 0x30 is known to the parent and to the second child, and the child's tag 2 wins. Class
// 0x31 is known to both children, and the first one adopted wins with tag 1, even though the
// second registered it earlier.
TEST_F(COMDirector, AdoptedDirectorsAreAskedFirstInOrder)
{
    cTaggedDirector parent(1);
    cTaggedDirector first(2);
    cTaggedDirector second(3);
    parent.RegisterClass(0x30, _MakeThing1);
    second.RegisterClass(0x30, _MakeThing2);
    second.RegisterClass(0x31, _MakeThing2);
    first.RegisterClass(0x31, _MakeThing1);
    ASSERT_TRUE(parent.AddDirector(&first));
    ASSERT_TRUE(parent.AddDirector(&second));

    struct cCase
    {
        Uint32 classId;
        int tag;
    } const cases[] = {{0x30, 2}, {0x31, 1}};
    for (const cCase& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(parent.GetClassObject(c.classId, kThingIID, &out));
        EXPECT_EQ(_Tag(out), c.tag) << std::hex << c.classId;
        static_cast<cIKWUnknown*>(out)->Release();
    }
}

TEST_F(COMDirector, AdoptionHandsFactoryAndPathDownTheWholeTree)
{
    cNullCOM com;
    cTaggedDirector root(1);
    cTaggedDirector child(2);
    cTaggedDirector grandchild(3);
    // The grandchild is adopted before any factory is known, so it has none yet. It must receive
    // both factory and path later, when the root adopts its parent.
    ASSERT_TRUE(child.AddDirector(&grandchild));
    EXPECT_EQ(grandchild.GetCOM(), nullptr);

    root.InitializeCOM(&com, cPXString("plugins/module.so"));
    ASSERT_TRUE(root.AddDirector(&child));
    for (const cKWCOMDirector* director : {&child, &grandchild})
    {
        EXPECT_EQ(director->GetCOM(), &com);
        cPXString path;
        director->GetLibraryPath(path);
        EXPECT_STREQ(path.c_str(), "plugins/module.so");
    }

    // Null, the director itself and a child it already has are all refused.
    EXPECT_FALSE(root.AddDirector(nullptr));
    EXPECT_FALSE(root.AddDirector(&root));
    EXPECT_FALSE(root.AddDirector(&child));
}

TEST_F(COMDirector, EnumeratesOwnClassesThenChildrenUntilTold)
{
    cTaggedDirector parent(1);
    cTaggedDirector child(2);
    // Registered in descending order on purpose: the ids are expected in ascending order, followed
    // by those of the child.
    parent.RegisterClass(0x41, _MakeThing1);
    parent.RegisterClass(0x40, _MakeThing1);
    child.RegisterClass(0x50, _MakeThing2);
    parent.AddDirector(&child);

    struct cSeen
    {
        std::vector<Uint32> ids;
        size_t stopAfter;
    };
    auto collect = [](Uint32 classId, void* context)
    {
        auto* seen = static_cast<cSeen*>(context);
        seen->ids.push_back(classId);
        // Returning false ends the enumeration. With stopAfter at 2, the first id gives 1 < 2 and
        // goes on, and the second gives 2 < 2 and stops before the child is reached, which also
        // makes EnumClassObjects return false.
        return seen->ids.size() < seen->stopAfter;
    };
    cSeen all{{}, 100};
    EXPECT_TRUE(parent.EnumClassObjects(collect, &all));
    EXPECT_EQ(all.ids, (std::vector<Uint32>{0x40, 0x41, 0x50}));
    cSeen two{{}, 2};
    EXPECT_FALSE(parent.EnumClassObjects(collect, &two));
    EXPECT_EQ(two.ids, (std::vector<Uint32>{0x40, 0x41}));
    EXPECT_FALSE(parent.EnumClassObjects(nullptr, nullptr));
}

TEST_F(COMDirector, CountingNeverDestroysAndDecidesUnloading)
{
    cTaggedDirector director(7);
    EXPECT_TRUE(director.CanUnloadNow());
    EXPECT_EQ(director.AddRef(), 1u);
    EXPECT_EQ(director.AddRef(), 2u);
    EXPECT_FALSE(director.CanUnloadNow());
    EXPECT_EQ(director.Release(), 1u);
    EXPECT_EQ(director.RemoveRef(), 0u);
    // Counting down from 0 stays at 0. An unsigned count that wrapped would become huge and keep
    // the library from ever being unloaded.
    EXPECT_EQ(director.RemoveRef(), 0u);
    EXPECT_EQ(director.Release(), 0u);
    EXPECT_EQ(director.GetRefCount(), 0u);
    EXPECT_TRUE(director.CanUnloadNow());
    EXPECT_EQ(director.GetDirectorID(), 7u);
}

TEST_F(COMDirector, SecondInterfaceIsAHookThatAgreesToEverything)
{
    cTaggedDirector director(1);
    void* out = nullptr;
    ASSERT_TRUE(director.QueryInterface(kKWFrameWorkHookIID, &out));
    // The pointer must be read back as the hook type, because a second base class may lie at
    // another address than the director itself.
    auto* hook = static_cast<cIKWFrameWorkHook*>(out);
    EXPECT_TRUE(hook->PreFrameWorkInit());
    EXPECT_TRUE(hook->PreAppInit());
    EXPECT_TRUE(hook->PostFrameWorkInit());
    EXPECT_TRUE(hook->PreFrameWorkShutdown());
    EXPECT_TRUE(hook->PostFrameWorkShutdown());
    hook->Release();

    out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(director.QueryInterface(kOtherIID, &out));
    // A refused QueryInterface leaves the output as it was, unlike GetClassObject, which sets it
    // to null.
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    ASSERT_TRUE(director.QueryInterface(kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKWCOMDirector*>(&director));
    // Gives back the reference taken by the query for the base id; the hook's reference was
    // released above, so the count ends at 0.
    director.Release();
    EXPECT_EQ(director.GetRefCount(), 0u);
}

TEST_F(COMDirector, ExportedDirectorIsOneStaticObject)
{
    EXPECT_NE(KWGetCOMDirector(), nullptr);
    EXPECT_EQ(KWGetCOMDirector(), KWGetCOMDirector());
}
