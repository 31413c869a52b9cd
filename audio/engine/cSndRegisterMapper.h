#pragma once

#include "audio/cISndRegisterMapper.h"
#include "util/cPXString.h"

class cISndEngine;

// The base of register mappers: a count, a name and an id. Update and Attach are each
// mapper's own.
class cSndRegisterMapper : public cISndRegisterMapper
{
public:
    cSndRegisterMapper(const char* name, Uint32 id) : mName(name), mID(id) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    Uint32 GetID() override { return mID; }
    bool GetName(cIKWString& out) override;

    // The volume a sound's registers ask for: its volume (21) scaled by its gain (20), halved
    // while another sound ducks it (its own duck level below the engine's highest).
    static Sint32 Volume(cISndRegisters& source, Uint32 globalDuckLevel);

protected:
    Uint32 mRefCount = 0;
    cPXString mName;
    Uint32 mID;
};

// The built-in mappers live inside the sound-engine service: counting them does nothing.
class cSndEmbeddedRegisterMapper : public cSndRegisterMapper
{
public:
    cSndEmbeddedRegisterMapper(const char* name, Uint32 id, cISndEngine& engine)
        : cSndRegisterMapper(name, id), mEngine(engine)
    {
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }

protected:
    // Writes the volume rule's result to the target, telling it; the write's answer.
    bool WriteVolume(cISndRegisters& source, cISndRegisters& target);

    cISndEngine& mEngine;
};

// "2D default": pan and volume.
class cSndRegisterMapper2D final : public cSndEmbeddedRegisterMapper
{
public:
    explicit cSndRegisterMapper2D(cISndEngine& engine);
    bool Update(cISndRegisters* source, cISndRegisters* target) override;
    bool Attach(cISndRegisters* source, cISndRegisters* target) override;
};

// "3D default": position, distances and volume.
class cSndRegisterMapper3D final : public cSndEmbeddedRegisterMapper
{
public:
    explicit cSndRegisterMapper3D(cISndEngine& engine);
    bool Update(cISndRegisters* source, cISndRegisters* target) override;
    bool Attach(cISndRegisters* source, cISndRegisters* target) override;
};
