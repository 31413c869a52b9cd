#include "effects/cVYRDecalEffect.h"
#include "effects/cVYREffect.h"
#include "effects/cVYREffectsManager.h"
#include "effects/cVYREffectsResource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// Descriptions of every component kind, a sequence and an effect with a follow-up.
const char kEffectsText[] = "soundID Siren_Loud 0x1234\n"
                            "sequence Flare loop hardStart\n"
                            "  play flare_burst 1 3\n"
                            "  wait 2\n"
                            "end\n"
                            "effect Big_Fire\n"
                            "  demolishEffect -demolish 2 -explode\n"
                            "  soundEffect -name siren_loud -length 4\n"
                            "  sequenceEffect flare\n"
                            "end\n"
                            "effect flare_burst\n"
                            "  gameEffect -burn 1\n"
                            "end\n"
                            "effect marked\n"
                            "  decalEffect -color 255 216 32 120\n"
                            "end\n";

std::string WriteEffectsFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vh_effects_" + std::to_string(getpid()) + "_" + name);
    std::ofstream(path) << text;
    return path.string();
}

// The compiled resource of the descriptions above, as the data builder writes it.
cBytes CompiledEffects()
{
    const std::string path = WriteEffectsFile("main.fx", kEffectsText);
    cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
    cPXString failure;
    EXPECT_TRUE(cVYREffectsResource::ParseDescriptionFiles({cPXString(path.c_str())}, *effects,
                                                           failure))
        << failure.ToChar();
    std::filesystem::remove(path);
    return effects->GetRecordBytes();
}

constexpr cKWPersistResourceKey kEffectsKey(kVYREffectsResourceType, 1, 1);

} // namespace

// The game reads its compiled effects through the resource manager: an effects manager that
// starts finds every effect and sequence of the resource and plays them by name, as it plays the
// descriptions of the data folder's files.
TEST(EffectsResource, AManagerTakesInTheCompiledEffectsOfTheResourceManager)
{
    cKWFrameWork frameWork;
    cKWFrameWork* previous = KWFrameWork();
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager);
    ASSERT_TRUE(frameWork.AddSystemService(resources));
    ASSERT_TRUE(resources->RegisterFactory(
        kVYREffectsResourceFactoryCID, kVYREffectsResourceType,
        cKWRefPtr<cIKWPersistResourceFactory>(static_cast<cIKWPersistResourceFactory*>(
            cVYREffectsResourceFactory::Create()))));
    cKWRefPtr<cTestSegment> segment(new cTestSegment(7));
    segment->Put(kEffectsKey, CompiledEffects());
    ASSERT_TRUE(resources->AddSegment(segment));
    {
        cKWRefPtr<cVYREffectsManager> manager(new cVYREffectsManager());
        ASSERT_TRUE(manager->Init());
        ASSERT_TRUE(manager->HasEffect("big_fire"));
        const sVYREffectDescription* fire =
            manager->GetDescription(manager->FindDescription("big_fire"));
        ASSERT_NE(fire, nullptr);
        ASSERT_EQ(fire->components.size(), 3u);
        const Uint32 kinds[] = {5, 7, 6};
        for (size_t i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(fire->components[i].description) << i;
            EXPECT_EQ(fire->components[i].description->GetKind(), kinds[i]) << i;
        }
        EXPECT_NE(manager->FindSequence("flare"), nullptr);
        // The marked ground's colour comes through the compiled record.
        const sVYREffectDescription* marked =
            manager->GetDescription(manager->FindDescription("marked"));
        ASSERT_NE(marked, nullptr);
        ASSERT_EQ(marked->components.size(), 1u);
        ASSERT_EQ(marked->components[0].description->GetKind(), cVYRDecalEffectDescription::kKind);
        EXPECT_EQ(
            static_cast<const cVYRDecalEffectDescription*>(marked->components[0].description.get())
                ->colour,
            0x78ffd820u);
        cKWRefPtr<cIVYREffect> effect;
        ASSERT_TRUE(manager->CreateEffect("flare_burst", effect.AsOutParam()));
        EXPECT_TRUE(effect);
        effect.Reset();
        manager->Shutdown();
    }
    resources->RemoveSegment(segment);
    frameWork.RemoveSystemService(resources);
    KWSetFrameWork(previous);
}

// A record that ends early, names a component kind no one knows or comes in another version is
// refused whole: nothing of it is taken in.
TEST(EffectsResource, ADamagedRecordIsRefusedWhole)
{
    const cBytes whole = CompiledEffects();
    ASSERT_GT(whole.size(), 40u);
    cBytes unknownKind = whole;
    // The first component's kind follows the first effect's fixed fields; a text is its length
    // in a byte and its characters.
    const size_t nameLength = 8; // "big_fire"
    const size_t kindAt = 2 + 4 + 1 + nameLength + 4 + 4 + 2 + 4 + 4 + 4 + 1 + 4;
    // The words are written most significant byte first.
    ASSERT_EQ(unknownKind[kindAt + 3], 5u) << "the first component is the demolition effect";
    unknownKind[kindAt + 3] = 99;
    cBytes otherVersion = whole;
    otherVersion[0] = 2;
    const struct
    {
        const char* what;
        cBytes bytes;
        bool read;
    } kCases[] = {
        {"whole", whole, true},
        {"cut in the first effect", cBytes(whole.begin(), whole.begin() + 20), false},
        {"cut before the sequences", cBytes(whole.begin(), whole.end() - 30), false},
        {"a byte too many", [&] { cBytes b = whole; b.push_back(0); return b; }(), false},
        {"an unknown component kind", unknownKind, false},
        {"another version", otherVersion, false},
        {"empty", cBytes(), false},
    };
    for (const auto& c : kCases)
    {
        cKWRefPtr<cVYREffectsResourceFactory> factory(
            static_cast<cVYREffectsResourceFactory*>(static_cast<cIKWPersistResourceFactory*>(
                cVYREffectsResourceFactory::Create())));
        cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
        effects->SetKey(kEffectsKey);
        cKWRefPtr<cTestRecord> record(new cTestRecord(kEffectsKey, nullptr, true, c.bytes));
        EXPECT_EQ(factory->ReadResourceData(effects, record), c.read) << c.what;
        if (!c.read)
            EXPECT_TRUE(effects->effects.empty() && effects->sequences.empty()) << c.what;
        else
            EXPECT_EQ(effects->effects.size(), 3u);
    }
}

// The data folder's files come first: an effect they describe is not replaced by the compiled one.
TEST(EffectsResource, EffectsDescribedAlreadyAreKept)
{
    cKWRefPtr<cVYREffectsResourceFactory> factory(static_cast<cVYREffectsResourceFactory*>(
        static_cast<cIKWPersistResourceFactory*>(cVYREffectsResourceFactory::Create())));
    cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
    cKWRefPtr<cTestRecord> record(new cTestRecord(kEffectsKey, nullptr, true, CompiledEffects()));
    effects->SetKey(kEffectsKey);
    ASSERT_TRUE(factory->ReadResourceData(effects, record));
    const std::string loose = WriteEffectsFile("loose.fx", "effect big_fire\n  gameEffect -burn 4\nend\n");
    cKWRefPtr<cVYREffectsManager> manager(new cVYREffectsManager());
    cPXString failure;
    ASSERT_TRUE(manager->ParseDescriptionFiles({cPXString(loose.c_str())}, failure));
    std::filesystem::remove(loose);
    effects->AddTo(*manager);
    const sVYREffectDescription* fire = manager->GetDescription(manager->FindDescription("big_fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->components.size(), 1u) << "the loose file's";
    EXPECT_TRUE(manager->HasEffect("flare_burst")) << "the compiled one the file does not have";
    manager->Shutdown();
}
