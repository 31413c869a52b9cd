/*
 * Holds a layout's elements in the order they were added and serves two interfaces from that one
 * list. Both interfaces share a single reference count, so a pointer to either keeps the whole
 * document alive.
 */
#pragma once

#include "ui/layout/cIKWWinLayoutDocument.h"

// The layout document: the elements of one parse with one reference each.
class cKWWinLayoutDocument final : public cIKWWinLayoutDocument, public cIKWWinLayoutDocumentAreas
{
public:
    cKWWinLayoutDocument();
    cKWWinLayoutDocument(const cKWWinLayoutDocument&) = delete;
    cKWWinLayoutDocument& operator=(const cKWWinLayoutDocument&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kKWWinLayoutDocumentIID, and kKWWinLayoutDocumentAreasIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // This is the live list, not a copy: elements added later show through the same pointer.
    const KWWinLayoutElementList* GetElementList() override { return &mElements; }
    bool AddElement(cIKWWinLayoutElement* element) override;
    cIKWWinLayoutElement* FindElementByWindowId(Uint32 id) override;
    cIKWWinLayoutElement* GetElement(Uint32 index) override;
    cIKWWin* GetWindowByWindowId(Uint32 id) override;
    cIKWWin* GetWindowByIndex(Uint32 index) override;
    void SetOwnsWindows(bool owns) override;
    Uint32 GetElementCount() override { return static_cast<Uint32>(mElements.size()); }
    bool ForEachElement(Uint32 iid, void* context) override;

    void BroadcastToAreas(std::uintptr_t value) override;
    bool HitTestAreas(const KWPoint& point, std::uintptr_t value) override;

private:
    // Private, so a document cannot live on the stack and goes away through Release.
    ~cKWWinLayoutDocument() override = default;

    // Create returns a document with no reference; the first holder's AddRef makes this 1.
    Uint32 mRefCount = 0;
    KWWinLayoutElementList mElements;
};
