#pragma once

#include "editors/properties/cVYRWinValueEditor.h"

#include <vector>

class cIKWWinGrid;

constexpr Uint32 kVYRColorRampEditorCID = 0xca0cb10f;

constexpr Uint32 kVYRRampAddID = 0xea0cb68d;
constexpr Uint32 kVYRRampDeleteID = 0x4a0cb691;
constexpr Uint32 kVYRRampRefreshID = 0x2a0dbdee;
constexpr Uint32 kVYRRampGridID = 0xaa09aaf3;

// The value editor of a colour ramp: (position, colour 0xAARRGGBB) pairs stored as words in
// turn, one grid row a pair. Typed texts are taken over by "Refresh"; "Add", "Delete" and the
// colour picker of the "Color" column change the entries at once.
class cVYRWinColorRampEditor final : public cVYRWinValueEditor
{
public:
    struct sEntry
    {
        Sint32 position;
        Uint32 colour;
    };

    static cIKWUnknown* Create();

    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnNotification(Uint32 code, Uint32 data) override;

    void SetValue(const cKWVariant& value) override;
    void StoreValue(cKWVariant& out) override;

    bool OnButton(Uint32 buttonId);
    const std::vector<sEntry>& GetEntries() const { return mEntries; }
    // The picker the "Color" column runs; PickColor unless a test gives its own.
    using tPicker = Uint32 (*)(Uint32 colour);
    void SetPicker(tPicker picker) { mPicker = picker; }

protected:
    void BuildControls() override;

private:
    ~cVYRWinColorRampEditor() override = default;
    cKWRefPtr<cIKWWinGrid> _Grid();
    void _RefreshRow(cIKWWinGrid* grid, Sint32 row);
    // The selected row when it names an entry and more than one entry exists, else -1.
    Sint32 _ChangeableRow(cIKWWinGrid* grid, Sint32* col) const;
    // Each row's texts read into its entry, the rows first sorted by position for Refresh.
    void _TakeTypedTexts(bool sort);

    std::vector<sEntry> mEntries;
    tPicker mPicker = nullptr;
};
