#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cVYRPropOccupant.h"
#include "resdb/cVYROccupantTransform.h"
#include "util/cPXString.h"

// A framed board on a short post with a line of text, facing the camera; while its text is
// edited a cursor blinks on it.
class cVYRSignpostOccupant : public cIVYRSignpostOccupant,
                             public cVYRPropOccupant,
                             public cVYRPooled<cVYRSignpostOccupant, 16, 46>
{
public:
    static constexpr Uint16 kVersion = 2;
    // Records of this version carry a value after the text that nothing reads.
    static constexpr Uint16 kVersionWithExtraValue = 1;
    static constexpr Uint32 kTickPriority = 128;
    static constexpr Uint32 kBlinkMilliseconds = 499;
    // Set on a new sign; its meaning lies with the sign's owners.
    static constexpr Uint8 kNewSignFlag = 0x10;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }

    void SetText(const cIKWString& text) override;
    void GetText(cIKWString& out) const override;
    using cVYROccupant::SetHighlight;
    void SetHighlight(bool on) override;
    void SetEditing(bool on) override;

    // The view's filter, the cursor blink and the camera's changes, then the prop's step.
    bool DoMessage(cIKWMessage* message) override;

    bool Init() override;
    bool Shutdown() override;
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void SetFlagByte(Uint8 value) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions above its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRSignpostOccupantCID; }

    bool IsHighlighted() const { return mbHighlighted; }
    bool IsEditing() const { return mbEditing; }
    bool IsCursorOn() const { return mbCursorOn; }
    const cVYROccupantTransform& GetTransform() const { return mTransform; }

private:
    ~cVYRSignpostOccupant() override = default;
    void _Rebuild();
    void _Blink(Uint32 milliseconds);
    void _ListenToView(bool listen);

    cPXString mText;
    bool mbEditing = false;
    bool mbCursorOn = false;
    bool mbHighlighted = false;
    Uint32 mBlinkMs = 0;
    cVYROccupantTransform mTransform;
};
