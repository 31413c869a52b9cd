#pragma once

#include "effects/cVYREffectsManager.h"
#include "script/cKWCommandParser.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <string>
#include <vector>

class cVYREffectSequenceDescription;

// The reader of effects description files: the block command language with the effect block and
// its component commands, sound ids and effect sequences. What it reads goes to the manager.
class cVYREffectsParser : public cKWCommandParser
{
public:
    // A new parser with a count of 0.
    static cVYREffectsParser* New(cVYREffectsManager* manager);

    void Init() override;
    // Drops what a failed parse left open; the sound ids stay.
    void Reset() override;

    // The command handlers' work.
    void BeginEffect(const cPXString& name);
    void EndEffect();
    // Throws outside an effect block.
    void AddComponent(cIVYREffectDescription* description, Uint32 flags);
    void BeginSequence(cKWTokenList& tokens);
    void EndSequence();
    // Throws outside a sequence block.
    cVYREffectSequenceDescription& CurrentSequence();
    void AddSoundId(const cKWTokenList& tokens);
    const std::map<std::string, Uint32>& GetSoundIds() const { return mSoundIds; }
    cVYREffectsManager* GetManager() const { return mpManager.get(); }

protected:
    explicit cVYREffectsParser(cVYREffectsManager* manager);
    ~cVYREffectsParser() override;

private:
    struct sOpenSequence
    {
        cPXString name;
        cKWRefPtr<cVYREffectSequenceDescription> description;
    };

    cKWRefPtr<cVYREffectsManager> mpManager;
    // Innermost last: a block opened inside another keeps the outer one's components apart.
    std::vector<sVYREffectDescription> mEffects;
    std::vector<sOpenSequence> mSequences;
    std::map<std::string, Uint32> mSoundIds;
};
