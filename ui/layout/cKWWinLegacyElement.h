#pragma once

#include "ui/layout/cIKWWinLayoutArea.h"
#include "ui/layout/cIKWWinLayoutElement.h"
#include "ui/layout/cIKWWinLayoutNode.h"
#include "ui/window/cIKWWin.h"

class cIKWWin;
class cIKWWinGenHandler;

// The number of the tag word "LEGACY".
constexpr Uint32 kKWWinLegacyElementCID = 0xfa450242;

// One window record of a layout script: it makes the record's window by class id, reads the
// record into it around the window's Init and attaches it under its parent. While any element
// lives, the global window symbol table does.
class cKWWinLegacyElement final : public cIKWWinLayoutElement,
                                  public cIKWWinLayoutArea,
                                  public cIKWWinLayoutNode
{
public:
    cKWWinLegacyElement();
    cKWWinLegacyElement(const cKWWinLegacyElement&) = delete;
    cKWWinLegacyElement& operator=(const cKWWinLegacyElement&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kKWWinLayoutElementIID, kKWWinLayoutAreaIID and kKWWinLayoutNodeIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void CreateFromAttributes(const KWWinAttrList& attributes) override;
    cIKWMarkupSymbolTable* GetSymbolTable() override { return mpSymbols; }
    Uint32 GetWindowID() override;
    void SetWindowID(Uint32 id) override;
    void SetOwnsWindow(bool owns) override { mbOwnsWindow = owns; }
    bool Visit(cIKWWinLayoutDocument*, Uint32, Uint32, void*) override { return true; }
    void SetParentNode(cIKWUnknown* node) override;

    bool ReceiveBroadcast(std::uintptr_t) override { return true; }
    bool SetElementArea(const KWRect& area) override;
    bool GetElementArea(KWRect& out) override;
    bool HandleHit(const KWPoint&, std::uintptr_t) override { return true; }

    cIKWWin* GetNodeWindow() override { return mpWindow.get(); }
    void SetNodeWindow(cIKWWin* window) override { mpWindow = window; }
    void SetGenContent(cIKWWinGenHandler* content) override;
    bool WriteRecord(cIKWString** out) override;

private:
    // An owned window leaves its parent and is shut down.
    ~cKWWinLegacyElement() override;

    // The record's window, by its class, the class that the class map names for its interface,
    // or the placeholder; null when none can be made.
    static cKWRefPtr<cIKWWin> _MakeWindow(Uint32 classId, Uint32 iid);
    void _Attach();

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWin> mpWindow;
    cKWRefPtr<cIKWWin> mpParentWindow;
    cKWRefPtr<cIKWWinGenHandler> mpContent;
    bool mbOwnsWindow = false;
    cIKWMarkupSymbolTable* mpSymbols = nullptr;
};
