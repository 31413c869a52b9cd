#pragma once

#include "framework/cKWSystemService.h"
#include "ui/ime/cIKWIMEServer.h"
#include "util/cKWRefPtr.h"

class cIKWMessageServer;
class cIKWTickMessageServer;

// The input-method server without a system input method: it keeps the two records and
// announces their changes, and every request succeeds without effect. The system back end
// derives from it.
class cKWIMEServer : public cKWSystemService, public cIKWIMEServer
{
public:
    cKWIMEServer();
    ~cKWIMEServer() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool IsOperational() override { return false; }
    bool IsActive() override { return mbActive; }
    void SetActive(bool on) override { mbActive = on; }
    bool IsOpen() override { return true; }
    bool SetOpen(bool) override { return true; }
    bool IsComposing() override { return mComposition.composing != 0; }
    bool SetComposing(bool) override { return true; }
    KWIMECompositionState* GetComposition() override { return &mComposition; }
    bool SetCompositionString(const Uint16* text, Uint32 length) override;
    bool IsCandidateListOpen() override { return mCandidates.open != 0; }
    bool SetCandidateListOpen(bool) override { return true; }
    KWIMECandidateList* GetCandidateList() override { return &mCandidates; }
    bool SelectCandidate(Uint32 index) override;

    bool IsInitialized() const { return mbInitialized; }

protected:
    // Sends the notification with the words given; nothing without the notification service.
    void Announce(Uint32 type, const void* record, std::uintptr_t word2 = 0);
    cIKWMessageServer* MessageServer() const { return mpMessageServer.get(); }

    // Written by the back end in the order its events come.
    KWIMECompositionState mComposition;
    KWIMECandidateList mCandidates;

private:
    bool mbInitialized = false;
    bool mbActive = true;
    cKWRefPtr<cIKWTickMessageServer> mpNotifications;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
};
