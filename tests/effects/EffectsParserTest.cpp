/*
 * Feeds description lines to cVYREffectsParser one at a time and checks what ends up in the
 * effects manager behind it. The parser remembers the open block between lines, so the order of
 * the lines matters. An effect reaches the manager at its closing end, and a bad line throws a
 * cParseError, which Parse turns into its message for the tests to compare.
 */
#include "effects/cVYREffectsParser.h"

#include "effects/cVYREffect.h"
#include "effects/cVYREffectSequence.h"
#include "effects/cVYRGameEffect.h"
#include "effects/cVYRSoundEffect.h"
#include "script/cParseError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Needs no city: the tests read descriptions and build an effect, but never start or update one.
class EffectsParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = new cVYREffectsManager();
        parser = cVYREffectsParser::New(manager.get());
        parser->Init();
    }
    void TearDown() override
    {
        // The parser was made with a pointer to the manager, so it is released before the manager
        // shuts down.
        parser.Reset();
        manager->Shutdown();
    }
    // The message of the first line that throws, or "" when every line reads.
    std::string Parse(const std::vector<const char*>& lines)
    {
        try
        {
            // Lines after the one that throws are not read. The parser is not reset here, so a
            // block left open stays open for the next call.
            for (const char* line : lines)
                parser->ParseLine(line);
        }
        catch (const cParseError& error)
        {
            return error.GetMessage();
        }
        return "";
    }
    // Looks the name up first and then fetches the description by that result. The description
    // stays the manager's.
    const sVYREffectDescription* Described(const char* name) const
    {
        return manager->GetDescription(manager->FindDescription(name));
    }
    cKWRefPtr<cVYREffectsManager> manager;
    cKWRefPtr<cVYREffectsParser> parser;
};

TEST_F(EffectsParser, ReadsEffectsWithTheirComponentsSoundsAndSequences)
{
    const std::vector<const char*> file = {
        "soundID Siren_Loud 0x1234",
        "sequence Flare loop hardStart",
        "  play flare_burst 1 3",
        "  wait 2",
        "end",
        "effect Big_Fire",
        "  demolishEffect -demolish 2 -explode",
        "  soundEffect -name siren_loud -length 4",
        "  soundEffect -name SIREN_LOUD",
        "  sequenceEffect flare",
        "end",
    };
    // The sound and the sequence come before the effect that uses them, because an unknown sound
    // or sequence name is an error on the line that mentions it.
    ASSERT_EQ(Parse(file), "");
    const sVYREffectDescription* fire = Described("big_fire");
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->components.size(), 4u);
    // Only a sound with a length and the sequence keep the effect alive.
    const Uint32 kinds[] = {5, 7, 7, 6};
    const Uint32 flags[] = {cVYREffect::kComponentPassive, 0, cVYREffect::kComponentPassive, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fire->components[i].description->GetKind(), kinds[i]) << i;
        EXPECT_EQ(fire->components[i].flags, flags[i]) << i;
    }
    // The casts here and below go by the kind numbers compared in the loop: 5 for the game effect,
    // 7 for a sound and 6 for a sequence.
    const auto* game =
        static_cast<const cVYRGameEffectDescription*>(fire->components[0].description.get());
    EXPECT_EQ(game->demolishRadius, 2u);
    EXPECT_EQ(game->demolishMode, 0x1302u);
    const auto* sound =
        static_cast<const cVYRSoundEffectDescription*>(fire->components[1].description.get());
    EXPECT_EQ(sound->soundId, 0x1234u);
    EXPECT_EQ(sound->length, 4.0f);

    const auto* flare =
        static_cast<const cVYREffectSequenceDescription*>(fire->components[3].description.get());
    // The component points at the very sequence the manager finds by name, not at a copy of it.
    EXPECT_EQ(flare, manager->FindSequence("FLARE"));
    EXPECT_EQ(flare->options,
              cVYREffectSequenceDescription::kLoop | cVYREffectSequenceDescription::kHardStart);
    ASSERT_EQ(flare->steps.size(), 2u);
    // No effect named flare_burst is described here, and the file still reads and Big_Fire can
    // still be created: a play step keeps just the name.
    EXPECT_EQ(flare->steps[0].name, cPXString("flare_burst"));
    EXPECT_EQ(flare->steps[0].minimum, 1.0f);
    EXPECT_EQ(flare->steps[0].maximum, 3.0f);
    // A wait is a step without a name, and its 2 is stored as the maximum.
    EXPECT_TRUE(flare->steps[1].name.IsEmpty());
    EXPECT_EQ(flare->steps[1].maximum, 2.0f);

    // The manager builds the effect from what was read.
    cKWRefPtr<cIVYREffect> effect;
    ASSERT_TRUE(manager->CreateEffect("Big_Fire", effect.AsOutParam()));
    EXPECT_EQ(static_cast<cVYREffect*>(effect.get())->GetComponentCount(), 4u);
}

TEST_F(EffectsParser, KeepsAnInnerEffectsComponentsApartFromTheOuterOnes)
{
    // The inner end closes just the inner effect, so the scrubber line after it goes to the outer
    // one. That gives outer two components, the burn and the scrubber, and inner one.
    ASSERT_EQ(Parse({"effect outer", "gameEffect -burn 3", "effect inner", "mapEffect -blob 2 1 4",
                     "end", "scrubberEffect -extinguishFire 5", "end"}),
              "");
    ASSERT_NE(Described("inner"), nullptr);
    EXPECT_EQ(Described("inner")->components.size(), 1u);
    ASSERT_NE(Described("outer"), nullptr);
    EXPECT_EQ(Described("outer")->components.size(), 2u);
}

// Each case pairs some lines with the message of the first one that throws. The lines before the
// last must read without error, or their message would be compared instead.
TEST_F(EffectsParser, ReportsBadLines)
{
    const struct
    {
        std::vector<const char*> lines;
        const char* message;
    } cases[] = {
        {{"gameEffect -burn 3"}, "Not in effects block"},
        {{"soundEffect -name x"}, "Not in effects block"},
        {{"sequence s", "sequenceEffect s"}, "Not in effects block"},
        {{"effect e", "gameEffect -noFlora"}, "Need some options for anonymous scrubber effect"},
        {{"effect e", "mapEffect -rect 9 1 1 1"}, "argument out of range: expecting [1..8], got 9"},
        {{"effect e", "gameEffect -burn"}, "Expecting at least 1 arguments for -burn"},
        {{"effect e", "gameEffect -burn 2 -sparkle"}, "Unexpected switch: -sparkle"},
        {{"effect e", "soundEffect horn"}, "sound description unimplemented"},
        {{"effect e", "soundEffect -length 2"}, "Need at least -name for anonymous soundEffect"},
        {{"effect e", "soundEffect -name horn"}, "Unknown sound horn"},
        {{"effect e", "sequenceEffect nowhere"}, "Unknown sequence nowhere"},
        {{"soundID horn"}, "Wrong number of arguments"},
        {{"soundID horn 1 2"}, "Wrong number of arguments"},
        {{"sequence"}, "Expecting at least 1 arguments"},
        {{"sequence s", "play x"}, "Expecting at least 2 arguments"},
        {{"sequence s", "wait"}, "Expecting at least 1 arguments"},
        {{"effect"}, "Expecting at least 1 arguments"},
    };
    for (const auto& c : cases)
    {
        // Several cases leave a block open. Without the reset, the effect line after the sequence
        // case would still be read inside sequence s.
        parser->Reset();
        EXPECT_EQ(Parse(c.lines), c.message) << c.lines.back();
    }
}

// Both lines read without error, but the effect is handed to the manager at its end line, which
// never comes.
TEST_F(EffectsParser, LeavesAnEffectThatNeverEndsUnregistered)
{
    ASSERT_EQ(Parse({"effect half", "gameEffect -burn 1"}), "");
    EXPECT_FALSE(manager->HasEffect("half"));
}

} // namespace
