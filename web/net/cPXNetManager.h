#pragma once

#include "framework/cKWSystemService.h"

constexpr Uint32 kPXNetManager_SystemServiceID = 0x654383c9;
// The class id and the service's own interface id.
constexpr Uint32 kPXNetManagerCID = 0x94af390c;
constexpr Uint32 kPXNetManagerIID = 0x94af390c;

// The system service that starts the socket library for everything that talks to the network and
// stops it again. It keeps the dial-up table of the remote-access library, which this program has
// no such library for: its entries stay null.
class cPXNetManager : public cKWSystemService
{
public:
    static constexpr Uint32 kRemoteAccessEntries = 7;

    cPXNetManager();
    ~cPXNetManager() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;

    bool IsStarted() const { return mbStarted; }
    Uint32 GetLastError() const { return mLastError; }
    Uint16 GetMajorVersion() const { return mMajorVersion; }
    Uint16 GetMinorVersion() const { return mMinorVersion; }
    void* GetRemoteAccessEntry(Uint32 index) const;

private:
    bool mbStarted = false;
    Uint32 mLastError = 0;
    Uint16 mMajorVersion = 0;
    Uint16 mMinorVersion = 0;
    // Whether the layer counted a start-up of ours: a refused one is not given back.
    bool mbLayerStarted = false;
    void* mRemoteAccessTable[kRemoteAccessEntries] = {};
};
