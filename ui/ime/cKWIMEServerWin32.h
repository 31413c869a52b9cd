#pragma once

#include "gfx/platform/cIKWWindowMessageFilter.h"
#include "ui/ime/cKWIMEServer.h"

#include <string_view>

struct sPXWindow;

// The interface by which the canvas window's filters are asked for.
constexpr Uint32 kKWWindowMessageFilterIID = 0xcad6cbf0;

// The input-method server on the system's input method as the platform layer offers it: it
// filters the canvas window's composition and text messages, copies the composition into the
// server's record, announces each change and hands every committed result on as typed
// characters. The class keeps the name and id it has on the other system.
class cKWIMEServerWin32 final : public cKWIMEServer, public cIKWWindowMessageFilter
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWIMEServer::AddRef(); }
    Uint32 Release() override { return cKWIMEServer::Release(); }

    bool IsOperational() override { return true; }
    void SetActive(bool on) override;
    bool IsOpen() override;
    bool SetOpen(bool open) override;
    bool SetComposing(bool composing) override;
    bool SetCompositionString(const Uint16* text, Uint32 length) override;
    bool SetCandidateListOpen(bool open) override;
    bool SelectCandidate(Uint32 index) override;

    std::intptr_t FilterMessage(sPXWindow* window, const sPXWindowMessage& message,
                                bool* handled) override;

private:
    // An editing event: the text being composed with the cursor and the converted range.
    void _OnEditing(const char* text, std::uintptr_t start, std::uintptr_t length);
    // A text event during a composition: the committed result.
    void _OnResult(const char* text);
    void _DeliverCharacters(std::string_view utf8);

    sPXWindow* mpWindow = nullptr;
};

// UTF-8 into UTF-16; a byte that starts no valid character becomes U+FFFD. characterStarts gets
// the UTF-16 index of every character, and one more for the end.
void KWIMEUTF8ToUTF16(std::string_view utf8, std::vector<Uint16>& out,
                      std::vector<Uint32>* characterStarts);
