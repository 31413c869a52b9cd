#pragma once

// An engine with a control bank attached and blocks loaded from the writer's bytes, which the
// fixture keeps alive while they are in use.

#include "audio/soundengine/SoundEngineBank.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundBankWriter.h"
#include "audio/soundengine/SoundControlWriter.h"

#include <climits>
#include <list>
#include <vector>

// A bank of one mono 16-bit sound of the given samples at rate, sending at full level.
inline std::vector<Uint8> SoundControlToneBank(const std::vector<Sint16>& samples, Uint16 rate)
{
    std::vector<Uint8> data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    cSoundBankWriter writer(1);
    const size_t blob = writer.Blob(data);
    writer.BeginSound(0);
    writer.Tag(160, 8, 1);
    writer.Tag(133, static_cast<Sint32>(samples.size()));
    writer.TagAt(136, blob);
    writer.Tag(132, rate, 2);
    writer.Tag(19, 127, 1);
    writer.End();
    return writer.Finish();
}

class cSoundControlData
{
public:
    // The bank attached before goes first: its bytes are about to be replaced.
    Sint32 Attach(std::vector<Uint8> bank, Sint64 bytes = -1)
    {
        SoundEngineDetachControlBank();
        mBank = std::move(bank);
        return SoundEngineAttachControlBank(
            mBank.data(), static_cast<Uint32>(bytes < 0 ? Sint64(mBank.size()) : bytes));
    }
    Sint32 Load(std::vector<Uint8> block, Sint64 bytes = -1, tSndPlaceBlock place = nullptr)
    {
        mBlocks.push_back(std::move(block));
        std::vector<Uint8>& kept = mBlocks.back();
        return SoundEngineLoadControlBlock(
            kept.data(), static_cast<Uint32>(bytes < 0 ? Sint64(kept.size()) : bytes), "block", 0,
            place);
    }
    std::vector<Uint8>& Bank() { return mBank; }
    std::vector<Uint8>& LastBlock() { return mBlocks.back(); }

private:
    std::vector<Uint8> mBank;
    std::list<std::vector<Uint8>> mBlocks;
};

// The word at byteOffset of module m in instance n of event e of slot s; INT_MIN when absent.
inline Sint32 SoundControlWord(Sint32 slot, Sint32 event, Sint32 n, Sint32 module,
                               Uint32 byteOffset = 16)
{
    Sint32 value = 0;
    return SoundEngineControlWord(slot, event, n, module, byteOffset, &value) ? value : INT_MIN;
}
