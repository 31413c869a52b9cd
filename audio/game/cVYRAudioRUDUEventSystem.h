/*
 * Declares the event system service and the bank object that keeps a loaded resource in memory for
 * the engine. The service owns the buffers the engine works on, namely the pool, the event table
 * and the banks, and is called through four interfaces that share one reference count. Game code
 * asks for banks and channels, while messages and sound events change the factors behind the
 * overall level.
 */
#pragma once

#include "audio/cISndEventHandler.h"
#include "audio/game/cIVYRAudioRUDUEventSystem.h"
#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <list>
#include <vector>

class cIKWMessageServer;
class cISndEventService;

// One loaded event bank: the whole resource, kept while the engine plays from it.
class cVYRAudioEventBank final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Load(const cKWPersistResourceKey& key);

    // The engine keeps a pointer into these bytes, so they must stay untouched from a successful
    // load until the slot is unloaded.
    std::vector<Uint8> data;
    cKWPersistResourceKey key;
    // Stays -1 until the engine has accepted the bank; unloading needs this number, not the key.
    Sint32 slot = -1;

private:
    // A plain integer, so references must not be taken or dropped on several threads at once.
    Uint32 mRefCount = 0;
};

// Drives the sound engine's event player: it starts the engine, hands it the event table, loads
// vehicles' event banks, starts and stops event channels and keeps the overall level in line with
// the player's effects level and the camera's zoom (silent far away, full level up close).
class cVYRAudioRUDUEventSystem final : public cKWSystemService,
                                       public cIVYRAudioRUDUEventSystem,
                                       public cIKWMessageTarget,
                                       public cISndEventHandler
{
public:
    static constexpr Uint32 kPoolBytes = 200000;
    static constexpr Uint32 kZoomCount = 5;
    static constexpr Uint32 kEventGroup = 0x8a5971c5;
    static constexpr Uint32 kEventTableInstance = 0x6b955c37;
    static constexpr Uint32 kDefaultBankInstance = 0xebf44df7;

    cVYRAudioRUDUEventSystem();
    ~cVYRAudioRUDUEventSystem() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;

    bool LoadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 propertyId) override;
    bool UnloadEventBankFromProperty(const cIKWPropertyHolder* set, Uint32 propertyId) override;
    bool StartEventChannel(Uint32 channel) override;
    bool StopEventChannel(Uint32 channel) override;
    bool SetEventGroupLevel0(Float32 level) override { return _SetGroupLevel(0, level); }
    bool SetEventGroupLevel1(Float32 level) override { return _SetGroupLevel(1, level); }
    bool SetEventGroupLevel2(Float32 level) override { return _SetGroupLevel(2, level); }
    void StopAllEventChannels() override;
    void ApplyEventLevel() override;

    bool DoMessage(cIKWMessage* message) override;
    bool HandleEvent(cISndEventMessage* event) override;

    // The level handed to the engine, 0..127.
    Sint32 GetEventLevel() const;
    // True from a successful start until the channel is stopped or cleared here; the engine is not
    // asked. A channel out of range gives false.
    bool IsChannelPlaying(Uint32 channel) const;
    std::size_t GetBankCount() const { return mBanks.size(); }

private:
    bool _ReadTuningValues();
    bool _LoadEventTable(const cKWPersistResourceKey& key);
    bool _LoadEventBank(const cKWPersistResourceKey& key);
    bool _AddEventBank(cVYRAudioEventBank* bank);
    bool _RemoveEventBank(Uint32 instance);
    void _RemoveAllEventBanks();
    bool _SetGroupLevel(Sint32 group, Float32 level);
    void _ClearChannels();
    void _SetZoom(Sint32 zoom);
    static Uint32 _BankInstance(const cIKWPropertyHolder* set, Uint32 propertyId);

    // Engine instance plus one for each channel, 0 when idle.
    std::array<Uint32, kVYRAudioEventChannelCount> mChannels{};
    std::vector<Uint8> mPool;
    Float32 mBaseLevel = 1.0f;
    Float32 mVoiceParameterA = 1.0f;
    Uint32 mVoiceParameterB = 37;
    cVYRPiecewiseLinearCurve mCurve;
    // Attached to the engine in place; replace it only through _LoadEventTable, which detaches it
    // first.
    std::vector<Uint8> mEventTable;
    std::list<cKWRefPtr<cVYRAudioEventBank>> mBanks;
    // The player's setting as a fraction, where 1024 in the preferences is 1.0.
    Float32 mEffectsLevel = 1.0f;
    Float32 mZoomFactor = 1.0f;
    std::array<Float32, kZoomCount> mZoomTable{};
    // True only in the instance that started the engine, which is the one allowed to shut it down.
    bool mbStarted = false;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cIKWMessageServer> mpMessages;
};
