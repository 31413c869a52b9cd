/*
 * Supplies a cursor object with no behaviour of its own, so that a test can compare cursors by
 * address. The reference counts are constants: Release never deletes the object, and its lifetime
 * belongs to whoever created it. Loading and interface queries report failure, while Init and
 * Shutdown report success.
 */
#pragma once

#include "ui/winmgr/cIKWCursorManager.h"

// A cursor that is only told apart: every operation does nothing.
class cCursorStandIn : public cIKWCursor
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Apply(bool) override {}
    void ShowSystemCursor(bool) override {}
    void GetHotspot(Sint16& x, Sint16& y) override { x = y = 0; }
    void SetHotspot(Sint16, Sint16) override {}
    bool LoadFromFile(const cIKWString&) override { return false; }
    void SetHandle(sPXCursor*) override {}
    void SetImage(cIKWBitmap*) override {}
    bool IsSystemCursorMode() override { return false; }
    cIKWBitmap* GetImage() override { return nullptr; }
};
