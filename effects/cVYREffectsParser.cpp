/*
 * Reads the effects language and hands finished descriptions to the manager. Init registers the
 * command handlers, which parse their arguments and then call back into the parser, where the open
 * blocks are kept on two stacks. Opening a block pushes an entry, the commands inside add to the
 * top one, and closing it passes the entry to the manager and pops it. A sequence must be closed
 * before an effect can name it, because that name is resolved at once.
 */
#include "effects/cVYREffectsParser.h"

#include "effects/cVYRDecalEffect.h"
#include "effects/cVYREffect.h"
#include "effects/cVYREffectSequence.h"
#include "effects/cVYRGameEffect.h"
#include "effects/cVYRSoundEffect.h"
#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cKWBlockCommand.h"
#include "script/cKWCommand.h"
#include "script/cParseError.h"

#include <new>

namespace
{

// An unchecked cast: these handlers may be registered only with a cVYREffectsParser.
cVYREffectsParser* EffectsParserOf(cKWCommandParser* parser)
{
    return static_cast<cVYREffectsParser*>(parser);
}

std::string EffectsParserLower(const cPXString& text)
{
    cPXString lower(text);
    lower.MakeLower();
    return lower.ToChar();
}

// Component commands reach here only when no effect block is open.
class cEffectsOutsideCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList&, cKWCommandParser*) override
    {
        throw cParseError("Not in effects block");
    }
};

class cEffectsGameCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        // The counted pointer frees the description if parsing its switches throws. Once added,
        // the component holds its own reference.
        cKWRefPtr<cVYRGameEffectDescription> description(new cVYRGameEffectDescription());
        description->ParseSwitches(tokens);
        // Acting on the city never keeps an effect alive.
        EffectsParserOf(parser)->AddComponent(description.get(), cVYREffect::kComponentPassive);
    }
};

class cEffectsSoundCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cVYREffectsParser* effects = EffectsParserOf(parser);
        cKWRefPtr<cVYRSoundEffectDescription> description(new cVYRSoundEffectDescription());
        // The map holds only the ids read so far, so a soundID line belongs before the sounds that
        // use it.
        description->ParseSwitches(tokens, effects->GetSoundIds());
        // A sound without a length plays as long as the rest of the effect.
        effects->AddComponent(description.get(),
                              description->length == 0 ? cVYREffect::kComponentPassive : 0);
    }
};

class cEffectsDecalCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWRefPtr<cVYRDecalEffectDescription> description(new cVYRDecalEffectDescription());
        description->ParseSwitches(tokens);
        // Marked ground stays until its effect is stopped.
        EffectsParserOf(parser)->AddComponent(description.get(), 0);
    }
};

class cEffectsSequenceComponentCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 1);
        cVYREffectsParser* effects = EffectsParserOf(parser);
        // Points at the manager's own sequence object. Effects naming the same sequence share it,
        // and AddComponent takes a reference for each.
        cIVYREffectDescription* sequence =
            effects->GetManager()->FindSequence(tokens[args[0]].ToChar());
        if (!sequence)
            throw cParseError("Unknown sequence %s", tokens[args[0]].ToChar());
        effects->AddComponent(sequence, 0);
    }
};

class cEffectsBlockCommand : public cKWBlockCommand
{
public:
    cEffectsBlockCommand()
    {
        // These words work inside an effect block. Init registers the same words with a handler
        // that throws, so a new component command belongs in both lists if its use outside a block
        // is to get that message.
        for (const char* name : {"gameEffect", "scrubberEffect", "demolishEffect", "mapEffect"})
            RegisterCommandHandler(name, new cEffectsGameCommand);
        RegisterCommandHandler("soundEffect", new cEffectsSoundCommand);
        RegisterCommandHandler("decalEffect", new cEffectsDecalCommand);
        RegisterCommandHandler("sequenceEffect", new cEffectsSequenceComponentCommand);
    }
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 1);
        EffectsParserOf(parser)->BeginEffect(tokens[args[0]]);
        BeginBlock(parser);
    }
    void OnBlockEnd(cKWCommandParser* parser) override { EffectsParserOf(parser)->EndEffect(); }
};

// One class for "play name minimum [maximum]" and "wait minimum [maximum]"; the flag tells whether
// a name comes before the times.
class cEffectsStepCommand : public cKWCommand
{
public:
    explicit cEffectsStepCommand(bool play) : mbPlay(play) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, mbPlay ? 2 : 1);
        cVYREffectSequenceDescription::sStep step;
        // Position of the first time among the arguments. For "play spark 2 5" it is 1, and with 3
        // arguments the maximum is read from position 2. For "wait 4" it is 0, no second time
        // follows, and the maximum becomes 4 as well.
        const Uint32 time = mbPlay ? 1 : 0;
        // The name is only stored, not looked up, so a step may play an effect that is described
        // further on.
        if (mbPlay)
            step.name = tokens[args[0]];
        step.minimum = static_cast<Float32>(ParseRealArgument(tokens[args[time]]));
        step.maximum = args.size() > time + 1
                           ? static_cast<Float32>(ParseRealArgument(tokens[args[time + 1]]))
                           : step.minimum;
        EffectsParserOf(parser)->CurrentSequence().steps.push_back(step);
    }

private:
    bool mbPlay;
};

class cEffectsSequenceCommand : public cKWBlockCommand
{
public:
    cEffectsSequenceCommand()
    {
        RegisterCommandHandler("play", new cEffectsStepCommand(true));
        RegisterCommandHandler("wait", new cEffectsStepCommand(false));
    }
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        EffectsParserOf(parser)->BeginSequence(tokens);
        BeginBlock(parser);
    }
    void OnBlockEnd(cKWCommandParser* parser) override { EffectsParserOf(parser)->EndSequence(); }
};

class cEffectsSoundIdCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        EffectsParserOf(parser)->AddSoundId(tokens);
    }
};

// The words allowed after a sequence's name and the bit each one sets. The null entry ends the
// table and must stay last.
const sKWEnumEntry kEffectsSequenceOptions[] = {
    {"loop", cVYREffectSequenceDescription::kLoop},
    {"noOverlap", cVYREffectSequenceDescription::kNoOverlap},
    {"hardStart", cVYREffectSequenceDescription::kHardStart},
    {nullptr, 0}};

} // namespace

// Gives null when memory runs out. The parser takes a reference to the manager for as long as it
// lives.
cVYREffectsParser* cVYREffectsParser::New(cVYREffectsManager* manager)
{
    return new (std::nothrow) cVYREffectsParser(manager);
}

cVYREffectsParser::cVYREffectsParser(cVYREffectsManager* manager) : mpManager(manager) {}

cVYREffectsParser::~cVYREffectsParser() = default;

void cVYREffectsParser::Init()
{
    cKWCommandParser::Init();
    AddCommand("effect", new cEffectsBlockCommand);
    for (const char* name : {"gameEffect", "scrubberEffect", "demolishEffect", "mapEffect",
                             "soundEffect", "decalEffect", "sequenceEffect"})
        AddCommand(name, new cEffectsOutsideCommand);
    AddCommand("sequence", new cEffectsSequenceCommand);
    AddCommand("soundID", new cEffectsSoundIdCommand);
}

// An error thrown inside a block skips the block's end and leaves its entry on the stack. If it
// stayed, a component outside any block in the next parse would be added to that stale effect
// instead of being refused.
void cVYREffectsParser::Reset()
{
    cKWCommandParser::Reset();
    mEffects.clear();
    mSequences.clear();
}

void cVYREffectsParser::BeginEffect(const cPXString& name)
{
    mEffects.emplace_back();
    mEffects.back().name = name;
}

// The effect becomes known to the manager only here, once complete. With nested blocks the inner
// effect closes first and so is added before the outer one.
void cVYREffectsParser::EndEffect()
{
    if (mEffects.empty())
        return;
    if (mpManager)
        mpManager->AddDescription(mEffects.back());
    mEffects.pop_back();
}

// The description gets a counted reference, and the component's offset keeps its default value.
void cVYREffectsParser::AddComponent(cIVYREffectDescription* description, Uint32 flags)
{
    if (mEffects.empty())
        throw cParseError("Not in effects block");
    sVYREffectComponent component;
    component.description = description;
    component.flags = flags;
    mEffects.back().components.push_back(component);
}

// The first argument is the name and the rest are options, joined bit by bit: "sequence blink loop
// noOverlap" gives 1 | 2 = 3.
void cVYREffectsParser::BeginSequence(cKWTokenList& tokens)
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 1);
    sOpenSequence open;
    open.name = tokens[args[0]];
    open.description = new cVYREffectSequenceDescription();
    for (size_t i = 1; i < args.size(); ++i)
        open.description->options |= ParseEnumArgument(tokens[args[i]], kEffectsSequenceOptions);
    mSequences.push_back(open);
}

// Until this point the manager cannot find the sequence, so one broken off by an error is never
// registered.
void cVYREffectsParser::EndSequence()
{
    if (mSequences.empty())
        return;
    if (mpManager)
        mpManager->AddSequence(mSequences.back().name.ToChar(),
                               mSequences.back().description.get());
    mSequences.pop_back();
}

// The result refers to the innermost open sequence and is good only until that block ends.
cVYREffectSequenceDescription& cVYREffectsParser::CurrentSequence()
{
    if (mSequences.empty())
        throw cParseError("Not in sequence block");
    return *mSequences.back().description;
}

// The three tokens are the command word, the name and the number. A name given again, in upper or
// lower case, replaces the earlier number.
void cVYREffectsParser::AddSoundId(const cKWTokenList& tokens)
{
    if (tokens.size() != 3)
        throw cParseError("Wrong number of arguments");
    mSoundIds[EffectsParserLower(tokens[1])] = ParseUnsignedArgument(tokens[2]);
}
