#pragma once

#include "gameui/query/cVYRQueryTool.h"
#include "util/KWRect.h"
#include "util/PXTypes.h"

#include <vector>

class cIKWBitmap;
class cIKWString;
class cIKWWin;
class cIKWWinBMP;
class cIKWWinMsgFilter;
class cIVYRLot;
class cIVYROccupant;

// A field of a query window is a child window whose id has this bit; its low 12 bits name the
// entry of the filler table that fills it.
constexpr Uint32 kVYRQueryFieldFlag = 0x1000;
constexpr Uint32 kVYRQueryFieldCount = 127;
// Companion windows of a field (labels) lie at the field's id plus these.
constexpr Uint32 kVYRQueryCompanionFirst = 0x100;
constexpr Uint32 kVYRQueryCompanionSecond = 0x200;

// What the fillers attach to field windows.
constexpr Uint32 kVYRQueryBarValueKey = 0xea563ab0;
constexpr Uint32 kVYRQueryLeftEdgeKey = 0x8adc29d4;
constexpr Uint32 kVYRQuerySliderFillerKey = 0x6a8cc9d6;
constexpr Uint32 kVYRQuerySliderCostKey = 0x2aa6e8ad;
constexpr Uint32 kVYRQuerySliderListKey = 0x0ab3f6db;
// The bar control's image: its left half the filled look, its right half the empty one.
constexpr Uint32 kVYRQueryBarImageKey = 0x20732180;
constexpr Uint32 kVYRQueryBarDrawMode = 0x8010;

// A filler shows a figure in the field below parent (toWindow) or writes the field's value back
// to the city; data is the occupant of a building window. True when it took the field.
using tVYRQueryFiller = bool (*)(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// The table's filler of a field id; null for no field id, an index of 127 or more or an empty
// entry.
tVYRQueryFiller VYRGetQueryFiller(Uint32 id);
// The occupant groups of the buildings whose simulator answers the field of the id; false for a
// field every building answers, or none at all.
bool VYRGetQueryFieldGroups(Uint32 id, std::vector<Uint32>& groups);

// Field helpers: each looks the field up below parent as its control and answers false when
// there is none of that kind.
bool SetFieldText(cIKWWin* parent, Uint32 id, const cIKWString& text);
bool SetFieldInteger(cIKWWin* parent, Uint32 id, Sint32 value);
bool SetFieldPercent(cIKWWin* parent, Uint32 id, Sint32 value);
bool SetFieldCurrency(cIKWWin* parent, Uint32 id, Sint64 amount);
// On the companion window at id + 0x100.
bool SetFieldCurrencyLabel(cIKWWin* parent, Uint32 id, Sint64 amount);
bool SetFieldEditText(cIKWWin* parent, Uint32 id, const cIKWString& text);
bool ReadFieldEditText(cIKWWin* parent, Uint32 id, cIKWString& text, Uint32& length);
bool GetFieldSliderValue(cIKWWin* parent, Uint32 id, Sint32& value);
// The bar's fill from 0 to 1, attached for the bar filter to draw.
bool SetFieldBar(cIKWWin* parent, Uint32 id, Float32 value);
// Sets the slider to percent (a range only when min < max), attaches the filler that writes the
// slider back, the full monthly cost and the fields to refill, and shows the cost at the
// current funding in the companion label.
bool SetupFundingSlider(cIKWWin* parent, Uint32 id, Sint32 min, Sint32 max, Sint32 percent,
                        Sint64 fullCost, cIVYROccupant* occupant, tVYRQueryFiller filler,
                        const Uint32* list, Uint32 count);
// Full up to 80 % use, falling to empty at 100 %; 0 without capacity.
Float32 CapacityHeadroom(Uint32 used, Uint32 capacity);
// The low (0), medium (1) or high (2) level of a score from 0 to 100, and its text.
Uint32 VYRQueryScoreLevel(Float32 score);
void GetLevelText(Float32 score, cIKWString& out);
// A float figure as a whole number: NaN reads 0, a figure outside int32 the nearest end.
Sint32 VYRQueryTruncate(Float64 value);
// A funding fraction as the percent a slider shows, rounded.
Sint32 VYRQueryFundingPercent(Float64 fraction);
// Draws the bar's image: its empty half over the field, its filled half over the first fill
// (clamped to 0..1) of it. False when the control cannot be drawn on.
bool DrawFieldBar(cIKWWinBMP* bar, Float32 fill);
// The drawing itself, into any surface: the image's halves stretched over the rectangle.
void VYRDrawBarHalves(cIKWBitmap* surface, const KWRect& rect, cIKWBitmap* image, Float32 fill);

// The traffic simulator's record of the transit stop at the occupant's cell; false without one.
struct sVYRTransitStopInfo;
bool VYRQueryTrafficRecord(cIVYROccupant* occupant, sVYRTransitStopInfo& out);
// The record's effective capacity over its last load, at most 1: 0 without a record or an
// effective capacity, 1 without a load.
Float32 VYRQueryTrafficMeter(bool found, const sVYRTransitStopInfo& record);

// The lot at the occupant's cell, not referenced.
cIVYRLot* VYRQueryLotAtOccupant(cIVYROccupant* occupant);
Uint16 GetLotCapacity(cIVYROccupant* occupant);
Uint32 GetLotOccupancy(cIVYROccupant* occupant);

// The bars of the port headroom of the lot at the cell: empty without an answer, false without
// a lot.
bool FillAirportBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z);
bool FillSeaportBar(cIKWWin* parent, Uint32 id, bool toWindow, Sint32 x, Sint32 z);

// The filler of the field id; false for no field or no filler.
bool CallQueryFieldFiller(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
// Walks of a window's children: a field that its filler takes is done, any other window is
// walked into. Refreshing leaves text edits and buttons as the player has them.
bool FillQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);
bool ApplyQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);
bool RefreshQueryFields(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);
// Calls the walk for every direct child of the window.
void VYRWalkQueryFields(cIKWWin* window, tVYRQueryFieldWalk walk, void* data);
// The window and every window below it get the filter; the clean-up takes it off again and
// drops what the fillers attached.
bool AttachFieldFilter(cIKWWin* window, cIKWWinMsgFilter* filter);
bool ClearFieldState(cIKWWin* window, cIKWWinMsgFilter* filter);
