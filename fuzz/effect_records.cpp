// Reads arbitrary bytes as an effect description: the first byte picks the byte order (bit 0),
// the second the kind (0 game, 1 sequence, 2 sound records; 3 a game effect line, 4 a sound
// effect line, 5 a whole effects description file). A record that reads must write a record that
// reads back to the same bytes; a line either fills a description or throws a parse error; 6 a
// compiled effects resource, which reads whole or not at all, writes what it read again and plays
// it).
#include "effects/cVYREffectSequence.h"
#include "effects/cVYREffectsParser.h"
#include "effects/cVYREffectsResource.h"
#include "effects/cVYRGameEffect.h"
#include "effects/cVYRSoundEffect.h"
#include "fuzz/WriteRecord.h"
#include "script/KWCommandTokens.h"
#include "script/cParseError.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

template <typename T>
void FuzzEffectRoundTrip(const std::vector<Uint8>& bytes, bool leastFirst)
{
    cKWRefPtr<T> description(new T());
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, leastFirst));
    if (!description->Read(*in))
        return;
    const std::vector<Uint8> written = VYRFuzzWriteRecord(*description, leastFirst);
    cKWRefPtr<T> again(new T());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!again->Read(*back) || back->position != written.size() ||
        VYRFuzzWriteRecord(*again, leastFirst) != written)
        std::abort();
}

template <typename Parse>
void FuzzEffectLine(const std::vector<Uint8>& bytes, Parse parse)
{
    cKWTokenList tokens;
    try
    {
        Tokenize(tokens, cPXString(std::string(bytes.begin(), bytes.end())));
        if (!tokens.empty())
            parse(tokens);
    }
    catch (const cParseError&)
    {
    }
}

// Every line reads or throws a parse error; whatever was read makes effects.
void FuzzEffectsFile(const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cVYREffectsManager> manager(new cVYREffectsManager());
    {
        cKWRefPtr<cVYREffectsParser> parser(cVYREffectsParser::New(manager.get()));
        parser->Init();
        std::string line;
        for (size_t i = 0; i <= bytes.size(); ++i)
        {
            if (i < bytes.size() && bytes[i] != '\n')
            {
                line.push_back(static_cast<char>(bytes[i]));
                continue;
            }
            try
            {
                parser->ParseLine(line.c_str());
            }
            catch (const cParseError&)
            {
            }
            line.clear();
        }
    }
    for (Sint32 i = 0; const sVYREffectDescription* d = manager->GetDescription(i); ++i)
    {
        cKWRefPtr<cIVYREffect> effect;
        if (!manager->CreateEffect(d->name.ToChar(), effect.AsOutParam()))
            std::abort();
        effect->Start(0);
        manager->Update(0.5f);
    }
    manager->Shutdown();
}

// A resource that reads writes the same bytes again, and its effects play.
void FuzzEffectsResource(const std::vector<Uint8>& bytes)
{
    const cKWPersistResourceKey key(kVYREffectsResourceType, 1, 1);
    cKWRefPtr<cVYREffectsResourceFactory> factory(static_cast<cVYREffectsResourceFactory*>(
        static_cast<cIKWPersistResourceFactory*>(cVYREffectsResourceFactory::Create())));
    cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
    effects->SetKey(key);
    cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, bytes));
    if (!factory->ReadResourceData(effects, record))
    {
        if (!effects->effects.empty() || !effects->sequences.empty())
            std::abort();
        return;
    }
    // What was read writes a record that reads back to the same bytes (values the readers mend,
    // such as unknown option bits, may differ from the input's).
    const std::vector<Uint8> written = effects->GetRecordBytes();
    cKWRefPtr<cVYREffectsResource> again(new cVYREffectsResource);
    again->SetKey(key);
    cKWRefPtr<cTestRecord> back(new cTestRecord(key, nullptr, true, written));
    if (!factory->ReadResourceData(again, back) || again->GetRecordBytes() != written)
        std::abort();
    cKWRefPtr<cVYREffectsManager> manager(new cVYREffectsManager());
    effects->AddTo(*manager);
    for (Sint32 i = 0; const sVYREffectDescription* d = manager->GetDescription(i); ++i)
    {
        cKWRefPtr<cIVYREffect> effect;
        if (manager->CreateEffect(d->name.ToChar(), effect.AsOutParam()))
        {
            effect->Start(0);
            manager->Update(0.5f);
        }
    }
    manager->Shutdown();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 16))
        return 0;
    const bool leastFirst = data[0] & 1;
    const std::vector<Uint8> bytes(data + 2, data + size);
    switch (data[1] % 7)
    {
        case 0:
            FuzzEffectRoundTrip<cVYRGameEffectDescription>(bytes, leastFirst);
            break;
        case 1:
            FuzzEffectRoundTrip<cVYREffectSequenceDescription>(bytes, leastFirst);
            break;
        case 2:
            FuzzEffectRoundTrip<cVYRSoundEffectDescription>(bytes, leastFirst);
            break;
        case 3:
            FuzzEffectLine(bytes,
                           [](cKWTokenList& tokens)
                           {
                               cKWRefPtr<cVYRGameEffectDescription> d(
                                   new cVYRGameEffectDescription());
                               d->ParseSwitches(tokens);
                               if (d->mapNumber > 8 || (d->demolishMode & ~0x13ffu) != 0)
                                   std::abort();
                           });
            break;
        case 5:
            FuzzEffectsFile(bytes);
            break;
        case 6:
            FuzzEffectsResource(bytes);
            break;
        default:
            FuzzEffectLine(bytes,
                           [](cKWTokenList& tokens)
                           {
                               cKWRefPtr<cVYRSoundEffectDescription> d(
                                   new cVYRSoundEffectDescription());
                               d->ParseSwitches(tokens, {{"siren", 7}});
                           });
            break;
    }
    return 0;
}
