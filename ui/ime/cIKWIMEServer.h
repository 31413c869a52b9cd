#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <span>
#include <vector>

class KWWin;

constexpr Uint32 kKWIMEServerDefaultServiceID = 0x2ac45447;
constexpr Sint32 kKWIMEServerServicePriority = -999999;
constexpr Uint32 kKWIMEServerIID = 0x2ac44ae7;
constexpr Uint32 kKWIMEServerWin32ClassID = 0x2ac4516b;

// Notifications of the tick message server; word 1 points at one of the server's records.
constexpr Uint32 kKWIMEMsgStartComposition = 0x2ac44c0e;
constexpr Uint32 kKWIMEMsgEndComposition = 0x2ac44c11;
constexpr Uint32 kKWIMEMsgCompositionChanged = 0x2ac44c14;
constexpr Uint32 kKWIMEMsgCursorChanged = 0x2ac44c1a;
constexpr Uint32 kKWIMEMsgResultCommitted = 0x2ac44c1b;
constexpr Uint32 kKWIMEMsgCandidatesChanged = 0x2ac44ed1;
constexpr Uint32 kKWIMEMsgCandidatesClosed = 0x2ac44ed4;
constexpr Uint32 kKWIMEMsgCandidatesUpdated = 0x2ac44ed8;
constexpr Uint32 kKWIMEMsgCandidatesOther = 0x2ac44ef0;
// Asked by the proxy: a receiver that takes text input outside the window tree sets word 1 and
// writes the screen position where the text goes into words 2 and 3.
constexpr Uint32 kKWIMEMsgQueryInputPos = 0x0be10a20;

// Lets an input method window receive the messages of the types the tick message server
// sends, or stop receiving them.
void KWIMEFollowMessages(KWWin& window, std::span<const Uint32> types, bool follow);

// Composition attributes.
constexpr Uint8 kKWIMEAttrPlain = 0;
constexpr Uint8 kKWIMEAttrInput = 1;
constexpr Uint8 kKWIMEAttrTarget = 2;
constexpr Uint8 kKWIMEAttrError = 3;

// The text being composed; text, attributes and length are a view of the stores.
struct KWIMECompositionState
{
    const Uint16* text = nullptr;
    const Uint8* attributes = nullptr;
    Uint32 length = 0;
    Uint32 cursor = 0;
    Uint32 language = 0;
    std::vector<Uint16> textStore;
    std::vector<Uint8> attributeStore;
    Uint8 resultReady = 0;
    Uint8 composing = 0;

    void RefreshView();
    // Keeps the cursor, the language and the composing byte.
    void Clear();
};

// The conversion candidates; strings and count are a view of the stores.
struct KWIMECandidateList
{
    const Uint16* const* strings = nullptr;
    Uint32 count = 0;
    Uint32 selection = 0;
    Uint32 language = 0;
    std::vector<std::vector<Uint16>> stringStore;
    std::vector<const Uint16*> pointerStore;
    Uint8 open = 0;

    void RefreshView();
    void Clear();
};

// The service through which text composed with the system's input method enters the game.
class cIKWIMEServer : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsOperational() = 0;
    virtual bool IsActive() = 0;
    virtual void SetActive(bool on) = 0;
    virtual bool IsOpen() = 0;
    virtual bool SetOpen(bool open) = 0;
    virtual bool IsComposing() = 0;
    virtual bool SetComposing(bool composing) = 0;
    virtual KWIMECompositionState* GetComposition() = 0;
    virtual bool SetCompositionString(const Uint16* text, Uint32 length) = 0;
    virtual bool IsCandidateListOpen() = 0;
    virtual bool SetCandidateListOpen(bool open) = 0;
    virtual KWIMECandidateList* GetCandidateList() = 0;
    virtual bool SelectCandidate(Uint32 index) = 0;
};

// Null when no server was added.
bool GetIMEServer(cKWRefPtr<cIKWIMEServer>& out);
