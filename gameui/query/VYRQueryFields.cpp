/*
 * Moves figures between the query window's fields and the city: a walk over the window tree looks
 * up the filler for each id and calls it to fill the field or read it back. FillQueryFields,
 * ApplyQueryFields and RefreshQueryFields are that walk in three modes, and a window whose filler
 * succeeds is not descended into. Fillers use the setters here, which find a control by id and
 * give false without one. Bar values and slider data are kept as variants attached to the windows
 * under fixed keys until ClearFieldState drops them.
 */
#include "gameui/query/VYRQueryFields.h"

#include "app/VYRGameHelpers.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "gameui/query/VYRQueryTexts.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/services/KWDrawPrimitives.h"
#include "ui/window/KWWin.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr Uint32 kFieldLevelTexts[3] = {0x4a5fe266, 0x0a5fe260, 0xaa5fe249};

// The field below parent (the parent itself when no descendant has the id) as the control.
template <typename tControl>
cKWRefPtr<tControl> FieldControl(cIKWWin* parent, Uint32 id, Uint32 iid)
{
    cKWRefPtr<tControl> control;
    if (parent)
        parent->FindWindowByIDAs(id, iid, control.AsPPVoid());
    return control;
}

// The variant attached to the window under the key, attached anew when there is none.
cKWRefPtr<cKWVariant> FieldVariant(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> held;
    cKWRefPtr<cKWVariant> variant;
    if (window->GetAttachedObject(key, held.AsOutParam()) && held)
        held->QueryInterface(kKWVariantIID, variant.AsPPVoid());
    // An object of another kind under the key also ends here and is replaced. The returned variant
    // is the attached one, so setting it changes what the window holds.
    if (!variant)
    {
        variant = cKWVariant::Create();
        window->SetAttachedObject(key, variant.get());
    }
    return variant;
}

struct sFieldWalk
{
    tVYRQueryFieldWalk walk;
    void* data;
};

bool FieldWalkChild(cIKWWin*, Uint32 id, void* child, void* context)
{
    const auto* walk = static_cast<const sFieldWalk*>(context);
    auto* window = static_cast<cIKWWin*>(child);
    // The window is given both as the field and as the root for going deeper, so a filler receives
    // the field itself as its parent.
    walk->walk(window, id, window, walk->data);
    return true;
}

bool FieldTreeWalk(cIKWWin*, Uint32, void* child, void* context);

struct sFieldTree
{
    cIKWWinMsgFilter* filter;
    bool attach;
};

bool FieldTree(cIKWWin* window, const sFieldTree& tree)
{
    if (!window)
        return false;
    if (tree.attach)
        window->AddMsgFilter(tree.filter);
    else
    {
        window->RemoveMsgFilter(tree.filter);
        // Every key that a filler attaches must be listed here, or its value outlives the
        // clearing.
        for (const Uint32 key : {kVYRQueryBarValueKey, kVYRQueryLeftEdgeKey,
                                 kVYRQuerySliderFillerKey, kVYRQuerySliderCostKey,
                                 kVYRQuerySliderListKey})
        {
            cKWRefPtr<cIKWUnknown> held;
            if (window->GetAttachedObject(key, held.AsOutParam()))
                window->SetAttachedObject(key, nullptr);
        }
    }
    sFieldTree child = tree;
    window->EnumChildren(kKWWinIID, &FieldTreeWalk, &child);
    return true;
}

bool FieldTreeWalk(cIKWWin*, Uint32, void* child, void* context)
{
    FieldTree(static_cast<cIKWWin*>(child), *static_cast<const sFieldTree*>(context));
    return true;
}

// A filler that succeeds settles the window and its children are left out; with no filler, or one
// that failed, the walk goes on below. The again function is the caller itself, which keeps the
// direction and the extra tests of RefreshQueryFields in force at every depth.
bool FieldWalk(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data, bool toWindow,
               tVYRQueryFieldWalk again)
{
    if (child && data && CallQueryFieldFiller(child, id, toWindow, data))
        return true;
    VYRWalkQueryFields(childWindow, again, data);
    return true;
}

} // namespace

Sint32 VYRQueryTruncate(Float64 value)
{
    return VYRTruncateSaturating(value);
}

// Rounds before the conversion: 0.29 kept as a 32-bit float is slightly less than 0.29, so
// truncating would show 28 for a slider the player left at 29.
Sint32 VYRQueryFundingPercent(Float64 fraction)
{
    return VYRTruncateSaturating(std::round(fraction * 100.0));
}

bool SetFieldText(cIKWWin* parent, Uint32 id, const cIKWString& text)
{
    const cKWRefPtr<cIKWWinText> control = FieldControl<cIKWWinText>(parent, id, kKWWinTextIID);
    if (!control)
        return false;
    control->SetCaption(text);
    return true;
}

bool SetFieldInteger(cIKWWin* parent, Uint32 id, Sint32 value)
{
    cPXString text;
    text.Sprintf("%d", value);
    return SetFieldText(parent, id, text);
}

bool SetFieldPercent(cIKWWin* parent, Uint32 id, Sint32 value)
{
    cPXString text;
    text.Sprintf("%d%%", value);
    return SetFieldText(parent, id, text);
}

bool SetFieldCurrency(cIKWWin* parent, Uint32 id, Sint64 amount)
{
    cPXString text;
    VYRFormatMoney(amount, text);
    // Without a language the plain figure with the sign.
    if (text.Strlen() == 0)
        text.Sprintf("\u00a7%lld", static_cast<long long>(amount));
    return SetFieldText(parent, id, text);
}

bool SetFieldCurrencyLabel(cIKWWin* parent, Uint32 id, Sint64 amount)
{
    // A walk hands the field itself as the parent, and layouts put the label beside it.
    const Uint32 label = id + kVYRQueryCompanionFirst;
    return SetFieldCurrency(parent, label, amount) ||
           (parent && SetFieldCurrency(parent->GetParent(), label, amount));
}

bool SetFieldEditText(cIKWWin* parent, Uint32 id, const cIKWString& text)
{
    const cKWRefPtr<cIKWWinTextEdit> edit =
        FieldControl<cIKWWinTextEdit>(parent, id, kKWWinTextEditIID);
    if (!edit)
        return false;
    edit->SetTextString(text, false);
    // A name is one line.
    edit->AddFlags(kKWWinTextEditSingleLine);
    return true;
}

bool ReadFieldEditText(cIKWWin* parent, Uint32 id, cIKWString& text, Uint32& length)
{
    const cKWRefPtr<cIKWWinTextEdit> edit =
        FieldControl<cIKWWinTextEdit>(parent, id, kKWWinTextEditIID);
    if (!edit)
        return false;
    length = edit->GetTextLength();
    edit->GetText(text);
    return true;
}

bool GetFieldSliderValue(cIKWWin* parent, Uint32 id, Sint32& value)
{
    const cKWRefPtr<cIKWWinSlider> slider =
        FieldControl<cIKWWinSlider>(parent, id, kKWWinSliderIID);
    if (!slider)
        return false;
    value = slider->GetValue();
    return true;
}

bool SetFieldBar(cIKWWin* parent, Uint32 id, Float32 value)
{
    const cKWRefPtr<cIKWWinBMP> bar = FieldControl<cIKWWinBMP>(parent, id, kKWWinBMPIID);
    if (!bar || !bar->GetWindow())
        return false;
    // Nothing is drawn here: the value waits on the window under its key, and the window is marked
    // for redrawing. A repeated call overwrites the same variant.
    FieldVariant(bar->GetWindow(), kVYRQueryBarValueKey)->SetFloat32(value);
    bar->GetWindow()->Invalidate();
    return true;
}

bool SetupFundingSlider(cIKWWin* parent, Uint32 id, Sint32 min, Sint32 max, Sint32 percent,
                        Sint64 fullCost, cIVYROccupant*, tVYRQueryFiller filler,
                        const Uint32* list, Uint32 count)
{
    const cKWRefPtr<cIKWWinSlider> slider =
        FieldControl<cIKWWinSlider>(parent, id, kKWWinSliderIID);
    cIKWWin* window = slider ? slider->GetWindow() : nullptr;
    if (!window)
        return false;
    // The slider tells its window of every move; the moves made here are no player's, so the
    // filler that writes the funding back is attached only after them.
    window->SetAttachedObject(kVYRQuerySliderFillerKey, nullptr);
    // The station and plant fillers pass 1 and 0, which fails this test and leaves the limits the
    // layout gave the slider.
    if (min < max)
    {
        slider->SetMinValue(min);
        slider->SetMaxValue(max);
    }
    // Moved away and back, so that the control takes it as a change.
    slider->SetValue(percent + 1);
    slider->SetValue(percent);
    window->Invalidate();
    FieldVariant(window, kVYRQuerySliderFillerKey)
        ->SetPointer(reinterpret_cast<std::uintptr_t>(filler));
    FieldVariant(window, kVYRQuerySliderCostKey)->SetSint64(fullCost);
    if (list)
        FieldVariant(window, kVYRQuerySliderListKey)->SetUint32Array(list, count);
    // The half added before the cut to a whole number rounds the amount: 80 percent of 251 is
    // 200.8, becomes 201.3 and shows as 201.
    const Float64 amount = percent * 0.01 * static_cast<Float64>(fullCost) + 0.5;
    const Float64 limit = static_cast<Float64>(std::numeric_limits<Sint64>::max());
    return SetFieldCurrencyLabel(
        parent, id,
        amount != amount ? 0 : static_cast<Sint64>(std::clamp(amount, -limit, limit)));
}

// Full until four fifths of the capacity are used, then falling in a straight line to empty. With
// a capacity of 1000, 800 used gives 1, 850 leaves 150 of the last 200 and gives 0.75, and 1000
// gives 0.
Float32 CapacityHeadroom(Uint32 used, Uint32 capacity)
{
    if (capacity == 0)
        return 0.0f;
    if (static_cast<Float64>(used) <= 0.8 * capacity)
        return 1.0f;
    // Unsigned subtraction would wrap round to a huge number when more is used than there is, so
    // that case is set to 0.
    const Uint32 left = used >= capacity ? 0 : capacity - used;
    return static_cast<Float32>(left / (0.2 * capacity));
}

Uint32 VYRQueryScoreLevel(Float32 score)
{
    // A score of exactly 33.3 is level 1 and one of 66.6 level 2. NaN fails both comparisons and
    // so also lands on 2.
    return score < 33.3f ? 0 : score < 66.6f ? 1 : 2;
}

void GetLevelText(Float32 score, cIKWString& out)
{
    cVYRLocalizedString::Load(out, kVYRQueryTextGroup, kFieldLevelTexts[VYRQueryScoreLevel(score)],
                              nullptr);
}

bool DrawFieldBar(cIKWWinBMP* bar, Float32 fill)
{
    cIKWWin* window = bar ? bar->GetWindow() : nullptr;
    auto* drawn = dynamic_cast<KWWin*>(window);
    cIKWBitmap* surface = window ? window->GetDrawSurface() : nullptr;
    if (!drawn || !surface)
        return false;
    cKWRefPtr<cIKWBitmap> image;
    bar->GetImage(kVYRQueryBarImageKey, image.AsPPVoid());
    // A successful lock needs its unlock with the same mode, so nothing between the two may
    // return. Without an image the lock is still taken and released, and the result is true.
    if (!surface->Lock(kVYRQueryBarDrawMode))
        return false;
    if (image)
        VYRDrawBarHalves(surface, drawn->GetDrawRect(), image.get(), fill);
    surface->Unlock(kVYRQueryBarDrawMode);
    return true;
}

// The image holds two pictures side by side, the filled bar on the left and the empty one on the
// right. A 200 by 16 image on a field 90 wide at 0.75 draws columns 100 to 199 over all 90 pixels,
// then columns 0 to 99 over the first 67.
void VYRDrawBarHalves(cIKWBitmap* surface, const KWRect& rect, cIKWBitmap* image, Float32 fill)
{
    const Sint32 half = static_cast<Sint32>(image->GetWidth() / 2);
    const Sint32 height = static_cast<Sint32>(image->GetHeight());
    const Sint32 width = rect.right - rect.left;
    if (half <= 0 || height <= 0 || width <= 0 || rect.bottom <= rect.top)
        return;
    // The layout gives the figure; the bar stays within the field whatever it is.
    const Float32 part = fill == fill ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
    const Sint32 filled = static_cast<Sint32>(static_cast<Float32>(width) * part);
    // The empty half stretched over the whole field, then the filled half over its share; the
    // image is read as a drawing source, as a picture of the data set's may need.
    const KWRect empty{half, 0, 2 * half, height};
    KWBlitBitmap(surface, image, &empty, &rect, &rect);
    if (filled <= 0)
        return;
    const KWRect full{0, 0, half, height};
    const KWRect share{rect.left, rect.top, rect.left + filled, rect.bottom};
    KWBlitBitmap(surface, image, &full, &share, &rect);
}

// Looks at the one cell under the occupant's position, with the first and third coordinates as the
// ground plane. If the occupant, city or simulator is missing, out is not written, so callers must
// go by the result.
bool VYRQueryTrafficRecord(cIVYROccupant* occupant, sVYRTransitStopInfo& out)
{
    const cIVYRCity* city = VYRGetCity();
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (!occupant || !city || !traffic)
        return false;
    Float32 position[3] = {};
    occupant->GetPosition(position);
    Sint32 x = 0, z = 0;
    city->WorldToCell(position[0], position[2], x, z);
    return traffic->GetTransitStopInfo(x, z, out);
}

// Effective capacity over last load, held at 1: 300 for a load of 400 gives 0.75. An idle stop is
// full by its own test, because the division would be by 0, while no stop or no capacity gives an
// empty bar.
Float32 VYRQueryTrafficMeter(bool found, const sVYRTransitStopInfo& record)
{
    if (!found || record.effectiveCapacity == 0)
        return 0.0f;
    if (record.lastLoad == 0)
        return 1.0f;
    return std::min(1.0f, static_cast<Float32>(record.effectiveCapacity) /
                              static_cast<Float32>(record.lastLoad));
}

cIVYRLot* VYRQueryLotAtOccupant(cIVYROccupant* occupant)
{
    const cIVYRCity* city = VYRGetCity();
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!occupant || !city || !lots)
        return nullptr;
    Float32 position[3] = {};
    occupant->GetPosition(position);
    Sint32 x = 0, z = 0;
    city->WorldToCell(position[0], position[2], x, z);
    return lots->GetLot(x, z, false);
}

Uint16 GetLotCapacity(cIVYROccupant* occupant)
{
    cIVYRLot* lot = VYRQueryLotAtOccupant(occupant);
    if (!lot)
        return 0;
    // The wealth serves as the level here. It is held at 255 before the narrowing, because 256
    // would otherwise wrap to 0.
    const Uint16 capacity =
        lot->GetTypeCapacityForLevel(static_cast<Uint8>(std::min<Uint32>(GetLotWealth(lot), 255)));
    if (capacity != 0)
        return capacity;
    // Only when the lot gives no capacity does the building type's own figure stand in, and only
    // if the occupant is a building. The type comes from the lot, not from the occupant.
    cKWRefPtr<cIVYRBuildingOccupant> building;
    const auto* types = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    if (!types || !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        return 0;
    const sVYRBuildingRecord* record = types->FindBuildingRecord(lot->GetBuildingTypeId(false));
    return record ? record->ownCapacity : 0;
}

Uint32 GetLotOccupancy(cIVYROccupant* occupant)
{
    cIVYRLot* lot = VYRQueryLotAtOccupant(occupant);
    if (!lot)
        return 0;
    Float32 fraction = 0.0f;
    lot->GetOccupancyRatio(fraction);
    // A saved lot's fraction may be anything: it counts from none to all.
    const Float64 share = fraction == fraction ? std::clamp<Float64>(fraction, 0.0, 1.0) : 0.0;
    // Cut down, so half of 25 places is 12 occupants, and never more than the capacity because the
    // share ends at 1.
    return static_cast<Uint32>(share * GetLotCapacity(occupant));
}

bool CallQueryFieldFiller(cIKWWin* parent, Uint32 id, bool toWindow, void* data)
{
    const tVYRQueryFiller filler = VYRGetQueryFiller(id);
    return parent && data && filler && filler(parent, id, toWindow, data);
}

bool FillQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data)
{
    return FieldWalk(child, id, childWindow, data, true, &FillQueryFields);
}

// Reads the fields back into the city: funding sliders and the building's name write their values,
// while fillers that only show a figure, such as FillCapacity, return true at once.
bool ApplyQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data)
{
    return FieldWalk(child, id, childWindow, data, false, &ApplyQueryFields);
}

bool RefreshQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data)
{
    // What the player is typing or pressing stays as it is.
    cKWRefPtr<cIKWUnknown> control;
    // The two queries serve as tests alone. Returning here also leaves out all windows below the
    // control. Sliders are not excepted, and are set again to the simulator's figure.
    if (child && (child->QueryInterface(kKWWinTextEditIID, control.AsPPVoid()) ||
                  child->QueryInterface(kKWWinBtnIID, control.AsPPVoid())))
        return true;
    return FieldWalk(child, id, childWindow, data, true, &RefreshQueryFields);
}

void VYRWalkQueryFields(cIKWWin* window, tVYRQueryFieldWalk walk, void* data)
{
    if (!window || !walk)
        return;
    sFieldWalk context{walk, data};
    window->EnumChildren(kKWWinIID, &FieldWalkChild, &context);
}

bool AttachFieldFilter(cIKWWin* window, cIKWWinMsgFilter* filter)
{
    return FieldTree(window, {filter, true});
}

// Takes the same filter that was attached, and drops the stored bar values, left edges and slider
// data from the whole tree as well, until the fields are filled again.
bool ClearFieldState(cIKWWin* window, cIKWWinMsgFilter* filter)
{
    return FieldTree(window, {filter, false});
}
