/*
 * Checks the ready-made drawable that an occupant kind inherits: its default state, its reference
 * count, the interfaces it answers and the associated object it holds. cTestModelOwner adds the
 * bounds and texture overrides and reports its own destruction, while cCountedObject shows the
 * references it is given as a plain number. An owner starts with a count of 0, a counted object
 * with 1.
 */
#include "render/cVYRDrawContext.h"
#include "render/models/cVYRModelOwner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// An occupant kind that shows a model: it only adds the bounds and the texture.
class cTestModelOwner : public cVYRModelOwner
{
public:
    // The flag is borrowed and must outlive the object; with null, the destruction goes
    // unreported.
    explicit cTestModelOwner(bool* destroyed = nullptr) : mpDestroyed(destroyed) {}
    ~cTestModelOwner() override
    {
        if (mpDestroyed)
            *mpDestroyed = true;
    }
    void GetWorldBounds(Float32 (&box)[6]) const override
    {
        const Float32 bounds[6] = {1, 2, 3, 4, 5, 6};
        std::copy(bounds, bounds + 6, box);
    }
    void GetFirstTextureID(Uint32& out) const override { out = 0x2a86; }

private:
    bool* mpDestroyed;
};

// Counts the references it is given.
class cCountedObject : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++count; }
    // Never deletes, so counted objects can live on the stack.
    Uint32 Release() override { return --count; }
    Uint32 count = 1;
};

} // namespace

TEST(ModelOwnerTest, StartsWithTheDefaultDrawableState)
{
    cTestModelOwner owner;
    EXPECT_EQ(owner.GetAssociatedObject(), nullptr);
    EXPECT_EQ(owner.GetTag(), 0u);
    EXPECT_EQ(owner.GetPassFlags(), 2u);
    cVYRModelDrawInfo info;
    // Set to other values first, so the defaults found below must have been written by
    // GetDrawInfo.
    info.bits = 0xff;
    info.colour[2] = 0.0f;
    owner.GetDrawInfo(info);
    EXPECT_EQ(info.bits, 0);
    EXPECT_EQ(info.highlight, 0);
    EXPECT_EQ(info.colour[2], 1.0f);
    EXPECT_EQ(info.colour[3], 1.0f);
    EXPECT_EQ(owner.GetSourceModel(), nullptr);
    cVYRDrawContext context;
    EXPECT_TRUE(owner.Draw(context, 0));
    EXPECT_TRUE(owner.Draw(context, 1));

    // The local bounds are the occupant kind's world bounds.
    Float32 box[6] = {};
    owner.GetLocalBounds(box);
    EXPECT_EQ(box[0], 1.0f);
    EXPECT_EQ(box[5], 6.0f);
    Uint32 texture = 0;
    owner.GetFirstTextureID(texture);
    EXPECT_EQ(texture, 0x2a86u);

    owner.SetTag(0xdeadbeef);
    owner.SetPassFlags(0x80000004);
    info.bits = cVYRModelDrawInfo::kTinted | cVYRModelDrawInfo::kNotInAlternatePass;
    info.colour[0] = 0.25f;
    owner.SetDrawInfo(info);
    cVYRModelDrawInfo back;
    owner.GetDrawInfo(back);
    EXPECT_EQ(back.bits, 12);
    EXPECT_EQ(back.colour[0], 0.25f);
    EXPECT_EQ(owner.GetTag(), 0xdeadbeefu);
    EXPECT_EQ(owner.GetPassFlags(), 0x80000004u);
}

TEST(ModelOwnerTest, GetTransformResetsOnlyARecordThatIsNotTheIdentity)
{
    cTestModelOwner owner;
    struct
    {
        // Kind 0 is left alone, serial included. The other kinds are reset to the identity and
        // their serial goes up by one within a byte, so 7 becomes 8 and 255 wraps to 0.
        Uint8 kind, serial;
        Uint8 serialAfter;
    } const rows[] = {{0, 7, 7}, {4, 7, 8}, {1, 255, 0}, {7, 0, 1}};
    for (const auto& row : rows)
    {
        cVYRModelTransform record;
        record.kind = row.kind;
        record.serial = row.serial;
        record.rotation[0][1] = 0.5f;
        record.translation[2] = 9.0f;
        record.scale = 3.0f;
        owner.GetTransform(record);
        EXPECT_EQ(record.serial, row.serialAfter) << int(row.kind);
        EXPECT_EQ(record.kind, 0);
        // A kind-0 record keeps even the values its kind says are unused.
        const bool reset = row.kind != 0;
        EXPECT_EQ(record.rotation[0][1], reset ? 0.0f : 0.5f);
        EXPECT_EQ(record.translation[2], reset ? 0.0f : 9.0f);
        EXPECT_EQ(record.scale, reset ? 1.0f : 3.0f);
        EXPECT_EQ(record.rotation[2][2], 1.0f);
    }
    // Setting a transform does nothing.
    cVYRModelTransform moved;
    moved.kind = cVYRModelTransform::kTranslationSet;
    // Had the owner kept this record, the GetTransform after it could not answer with kind 0.
    owner.SetTransform(moved);
    owner.GetTransform(moved);
    EXPECT_EQ(moved.kind, 0);
}

TEST(ModelOwnerTest, ReleaseAtOneOrZeroDestroys)
{
    struct
    {
        // A Release with no AddRef before it finds a count of 0 and must destroy the owner and
        // return 0, not wrap round to a huge number. Five AddRefs give 4 after one Release.
        Uint32 addRefs;
        Uint32 result;
        bool destroyed;
    } const rows[] = {{0, 0, true}, {1, 0, true}, {5, 4, false}, {2, 1, false}};
    for (const auto& row : rows)
    {
        bool destroyed = false;
        auto* owner = new cTestModelOwner(&destroyed);
        Uint32 count = 0;
        for (Uint32 i = 0; i < row.addRefs; ++i)
            count = owner->AddRef();
        EXPECT_EQ(count, row.addRefs);
        EXPECT_EQ(owner->Release(), row.result) << row.addRefs;
        EXPECT_EQ(destroyed, row.destroyed) << row.addRefs;
        // Frees the owners that survived their row, with four more calls after the row of five.
        // The destructor sets the flag, so the loop ends without touching a freed owner.
        while (!destroyed)
            owner->Release();
    }
}

TEST(ModelOwnerTest, AnswersTheDrawableAndTheBaseOnly)
{
    auto* owner = new cTestModelOwner();
    owner->AddRef();
    void* out = nullptr;
    EXPECT_FALSE(owner->QueryInterface(0x26bb767e, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(owner->QueryInterface(kVYRModelDrawableIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRModelDrawable*>(owner));
    ASSERT_TRUE(owner->QueryInterface(kKWUnknownIID, &out));
    // One AddRef and two successful queries make 3, so the releases return 2, 1 and 0. The refused
    // query took no reference.
    EXPECT_EQ(owner->Release(), 2u);
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(owner->Release(), 0u);
}

TEST(ModelOwnerTest, TheAssociatedObjectIsHeldUntilReplacedOrDestroyed)
{
    cCountedObject first;
    cCountedObject second;
    {
        // Lives on the stack and is never released itself; the end of the block runs its
        // destructor.
        cTestModelOwner owner;
        owner.SetAssociatedObject(&first);
        EXPECT_EQ(first.count, 2u);
        // The held object again: neither released nor referenced.
        owner.SetAssociatedObject(&first);
        EXPECT_EQ(first.count, 2u);
        owner.SetAssociatedObject(&second);
        EXPECT_EQ(first.count, 1u);
        EXPECT_EQ(second.count, 2u);
        EXPECT_EQ(owner.GetAssociatedObject(), &second);
        owner.SetAssociatedObject(nullptr);
        EXPECT_EQ(second.count, 1u);
        // Set once more so that the owner still holds something when it is destroyed, which must
        // bring the count from 2 back to 1.
        owner.SetAssociatedObject(&second);
    }
    EXPECT_EQ(second.count, 1u);
}
