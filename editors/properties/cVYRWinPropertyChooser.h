#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <vector>

class cIKWProperty;
class cIVYRPropertyValueEditor;

constexpr Uint32 kVYRChooserComboID = 0xfa12b77f;
constexpr Uint32 kVYRChooserHelpTextID = 0x87c30d17;
constexpr Uint32 kVYRChooserDoneID = 0x24c93018;
constexpr Uint32 kVYRChooserCancelID = 0x24c93019;

// The modal dialog in which a new property is picked from those the editor configuration
// offers for the exemplar's kind, and given its first value in the property's own editor.
// "Done" writes the id and the value into the target property and ends with 0; "Cancel" ends
// with 1 and writes nothing.
class cVYRWinPropertyChooser : public KWWin
{
public:
    // The filter key is the exemplar's type; it chooses the offered properties by their flags.
    cVYRWinPropertyChooser(cIKWProperty* target, Uint32 filterKey);

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32, Sint32, Uint32) override { return true; }
    bool OnNotification(Uint32 code, Uint32 data) override;
    bool OnButton(Uint32 buttonId);

    Uint32 GetFilterMask() const { return mFilterMask; }
    // The offered properties in the list's order.
    const std::vector<Uint32>& GetListedProperties() const { return mPropertyIDs; }
    // The editor shown, or null.
    cIVYRPropertyValueEditor* GetCurrentEditor() const { return mpCurrentEditor; }

protected:
    ~cVYRWinPropertyChooser() override;

private:
    void _AddPropertyEditors(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom);
    void _ReleaseEditors();
    void _SelectListedProperty();
    void _ShowEntry(size_t index);
    void _CommitProperty(Uint32 propertyId);
    Sint32 _SelectedIndex();

    Uint32 mFilterMask = 0xffffffff;
    std::vector<Uint32> mPropertyIDs;
    std::map<Uint32, cKWRefPtr<cIVYRPropertyValueEditor>> mEditors;
    cIVYRPropertyValueEditor* mpCurrentEditor = nullptr;
    cIKWProperty* mpTargetProperty = nullptr;
};
