/*
 * Keeps the ground textures of a set of cells in step with the models that draw them and with a
 * bounding box. SetTextures first tries to pair the given cells with the stored ones by place and
 * to overwrite them, so that the models can stay; when that fails, the models are dropped and
 * built anew. Cell i of mCells belongs to item i of the attachment, and matching, building and
 * refreshing all rely on that shared order. After the cells the box is set, from the lot's
 * levelled surface or from the terrain's corner heights. Refresh repeats the box step without new
 * cells, and Write and Read store the box, the owner tag and the cells.
 */
#include "city/cVYRLotBaseTextureOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupantManager.h"
// Seen here so that the compiler can inline the lot's small accessors when the lot is one.
#include "city/cIVYROccupantFilter.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureModel.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <typeinfo>

namespace
{

constexpr Float32 kLotBaseTextureOccupantCell = 16.0f;
constexpr Float32 kLotBaseTextureOccupantInset = 0.1f;
constexpr Float32 kLotBaseTextureOccupantTolerance = 0.0001f;
constexpr Uint8 kLotBaseTextureOccupantLevelled = 1;
constexpr Sint16 kLotBaseTextureOccupantMaxItems = 0x7FFF;

// Whether a box coordinate moved by more than rounding.
bool LotBaseTextureMoved(Float32 before, Float32 now)
{
    // Written as a negated less-than so that a NaN coordinate counts as moved. With the tolerance
    // of 0.0001, going from 48.1 to 48.10005 is no move, while going from 48.1 to 48.2 is one.
    return !(std::fabs(now - before) < kLotBaseTextureOccupantTolerance);
}

// The height of the lot's levelled ground, or -1 when it is not levelled.
template <typename tLot>
Float32 LotBaseTextureSurface(const tLot& lot)
{
    // A negative result makes _SetBounds measure the terrain, so a levelled lot with an elevation
    // below 0 is measured too.
    return lot.GetFlags() & kLotBaseTextureOccupantLevelled ? lot.GetElevation() : -1.0f;
}

// A cell's x and z, side by side in the record, read as one value.
Uint16 LotBaseTexturePlace(const cVYRLotBaseTextureCell& cell)
{
    // The copy below takes two bytes from x on; if z did not follow directly, it would compare
    // some other field. The byte order of the value does not matter, as it is only compared with
    // values read the same way.
    static_assert(offsetof(cVYRLotBaseTextureCell, z) == offsetof(cVYRLotBaseTextureCell, x) + 1);
    Uint16 place = 0;
    std::memcpy(&place, &cell.x, sizeof place);
    return place;
}

bool LotBaseTextureSameCell(const cVYRLotBaseTextureCell& a, const cVYRLotBaseTextureCell& b)
{
    return LotBaseTexturePlace(a) == LotBaseTexturePlace(b);
}

// Copies four given cells over the stored ones when all four have their partner's place, and
// notes whether one asks for a variant; otherwise leaves all four as they are.
bool LotBaseTextureCopyFourInPlace(const cVYRLotBaseTextureCell* given,
                                   cVYRLotBaseTextureCell* stored, Uint8 askedVariant, bool& asked)
{
    // A cell has to fill one 16-byte register exactly, because the loads and stores step from cell
    // to cell by whole registers.
    static_assert(sizeof(cVYRLotBaseTextureCell) == sizeof(__m128i));
    // The mask taken from a register has one bit a byte, so two adjacent bits pick x and z; with x
    // at byte 4 this would be 0x30. The 16-bit compare treats the two as one lane, which needs x
    // at an even offset.
    constexpr int kPlaceBytes = 3 << offsetof(cVYRLotBaseTextureCell, x);
    constexpr int kVariantByte = 1 << offsetof(cVYRLotBaseTextureCell, variant);
    const auto* from = reinterpret_cast<const __m128i*>(given);
    auto* to = reinterpret_cast<__m128i*>(stored);
    __m128i cells[4];
    // Starts with all bits set and is narrowed by each pair, so a bit survives only if all four
    // cells agree there. Differences outside the place bytes are masked out later: a new texture
    // or colour at the same place still counts as a match.
    __m128i same = _mm_set1_epi8(-1);
    for (Uint32 i = 0; i < 4; ++i)
    {
        cells[i] = _mm_loadu_si128(from + i);
        same = _mm_and_si128(same, _mm_cmpeq_epi16(cells[i], _mm_loadu_si128(to + i)));
    }
    // Nothing has been stored up to here, so the caller can go on cell by cell from the same
    // index.
    if ((_mm_movemask_epi8(same) & kPlaceBytes) != kPlaceBytes)
        return false;
    const __m128i open = _mm_set1_epi8(static_cast<char>(askedVariant));
    __m128i opened = _mm_setzero_si128();
    for (Uint32 i = 0; i < 4; ++i)
    {
        // The cell is stored as given, with a request for a variant still in it; _FinishMatch puts
        // the drawn variant in its place.
        _mm_storeu_si128(to + i, cells[i]);
        opened = _mm_or_si128(opened, _mm_cmpeq_epi8(cells[i], open));
    }
    // Other bytes can hold the same value, such as an opacity of 0xFF, so only the bit of the
    // variant byte counts. A request noted by an earlier group of four is kept.
    asked |= (_mm_movemask_epi8(opened) & kVariantByte) != 0;
    return true;
}

// The attachment's items, without references.
std::vector<cIKWUnknown*> LotBaseTextureItems(cIVYROccupantAttachment& attachment)
{
    // A negative item count is taken as none. The final size follows count as it stands after the
    // call, again with nothing below zero.
    std::vector<cIKWUnknown*> items(std::max<Sint16>(attachment.GetItemCount(), 0));
    Sint16 count = static_cast<Sint16>(items.size());
    attachment.GetItems(items.data(), count);
    items.resize(std::clamp<Sint16>(count, 0, kLotBaseTextureOccupantMaxItems));
    return items;
}

} // namespace

cVYRLotBaseTextureOccupant::cVYRLotBaseTextureOccupant()
{
    mType = kVYROccupantTypeLotBaseTexture;
}

cVYRLotBaseTextureOccupant::~cVYRLotBaseTextureOccupant() = default;

cIKWUnknown* cVYRLotBaseTextureOccupant::Create()
{
    // The class has more than one interface base; the cast settles which of them the returned
    // pointer goes through. No reference is added here.
    return static_cast<cIVYRLotBaseTextureOccupant*>(new cVYRLotBaseTextureOccupant());
}

cPXRandom& cVYRLotBaseTextureOccupant::GetRandom()
{
    // Seeded from the clock on the first call only. Later calls continue the same sequence, which
    // all occupants share, so the variant one cell gets depends on the draws made before it.
    static cPXRandom random(PXGetCurrentTime() ^ kRandomSeedMask);
    return random;
}

std::unordered_map<Uint32, Sint32>& cVYRLotBaseTextureOccupant::GetVariantCounts()
{
    // The 100 is a starting number of buckets, not a limit.
    static std::unordered_map<Uint32, Sint32> counts(100);
    return counts;
}

bool cVYRLotBaseTextureOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRLotBaseTextureOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRLotBaseTextureOccupant*>(this);
    AddRef();
    return true;
}

// The two lists run in step: entry i of opaque tells of the place in entry i of cells. A place
// held by two cells is listed twice.
Sint32 cVYRLotBaseTextureOccupant::GetCells(std::vector<std::pair<Sint32, Sint32>>& cells,
                                            std::vector<bool>* opaque) const
{
    cells.clear();
    if (opaque)
        opaque->clear();
    for (const cVYRLotBaseTextureCell& cell : mCells)
    {
        cells.emplace_back(cell.x, cell.z);
        if (opaque)
            opaque->push_back(cell.opacity == 0xFF);
    }
    return static_cast<Sint32>(mCells.size());
}

// Cells can share a place, so the search goes on after the first hit: a cell of opacity 0x80
// followed by one of 0xFF at the same place must still report opaque. The arguments are wider than
// the stored bytes, so an x of 300 matches nothing instead of wrapping round.
bool cVYRLotBaseTextureOccupant::HasTextureAt(Uint32 x, Uint32 z, bool* opaque) const
{
    if (opaque)
        *opaque = false;
    bool found = false;
    for (const cVYRLotBaseTextureCell& cell : mCells)
        if (cell.x == x && cell.z == z)
        {
            found = true;
            if (opaque && cell.opacity == 0xFF)
                *opaque = true;
        }
    return found;
}

Sint32 cVYRLotBaseTextureOccupant::_GetVariantCount(Uint32 texture)
{
    auto& counts = GetVariantCounts();
    const auto found = counts.find(texture);
    if (found != counts.end())
        return found->second;
    // The variants are the images of the texture; its fourth-step form first.
    Sint32 count = 0;
    cKWRefPtr<cIVYRTextureManager> manager;
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, manager) && manager)
        for (const Uint32 instance : {texture + 4, texture})
        {
            const cKWPersistResourceKey key(kVYRTextureResourceType, kVYRLotTextureGroup,
                                            instance);
            cVYRTexture* found = nullptr;
            if (!manager->GetTextureByKey(&key, &found) || !found)
                continue;
            // The texture is needed only for its count and is released at once. The first form
            // found ends the loop: for texture 0x1000, instance 0x1004 is tried first and 0x1000
            // only if that one is missing.
            count = static_cast<Sint32>(found->nameCount);
            found->Release();
            break;
        }
    // A count of 0 is stored as well, so a texture that was not found is not looked up again.
    counts.emplace(texture, count);
    return count;
}

Uint8 cVYRLotBaseTextureOccupant::_DrawVariant(Uint32 texture)
{
    // With fewer than two variants there is nothing to choose, so the result is 0 and the
    // generator's sequence does not advance.
    const Sint32 variants = _GetVariantCount(texture);
    return variants >= 2 ? static_cast<Uint8>(GetRandom().Uniform(static_cast<Uint32>(variants)))
                         : 0;
}

// Inlined into SetTextures, whose cells most often come in the stored order.
[[gnu::always_inline]] inline bool
cVYRLotBaseTextureOccupant::_MatchCells(const cVYRLotBaseTextureCell* cells, Uint32 count)
{
    // Cells listed in the stored order pair with themselves and are written in place; only the
    // rest need a search. The copy makes no call, so that the common case needs no frame.
    cVYRLotBaseTextureCell* stored = mCells.data();
    // Needs count to equal the number of stored cells, since the same indices are read in both
    // arrays; both callers test that first. With 10 cells of which index 5 is out of place, the
    // first group takes 0 to 3, the second group fails without writing, the single loop takes 4,
    // and cells 5 to 9 are left to _MatchRest.
    Uint32 same = 0;
    bool asked = false;
    // Four cells at a time while all four pair in place, without a branch for each.
    while (count - same >= 4 &&
           LotBaseTextureCopyFourInPlace(cells + same, stored + same, kAskedVariant, asked))
        same += 4;
    for (; same < count && LotBaseTextureSameCell(cells[same], stored[same]); ++same)
    {
        stored[same] = cells[same];
        asked |= stored[same].variant == kAskedVariant;
    }
    return (same == count && !asked) || _FinishMatch(cells, count, same, asked);
}

bool cVYRLotBaseTextureOccupant::_FinishMatch(const cVYRLotBaseTextureCell* cells, Uint32 count,
                                              Uint32 same, bool asked)
{
    // The variants of the cells written in place, drawn in their order before any other.
    if (asked)
        std::for_each(mCells.data(), mCells.data() + same, _DrawVariantIfAsked);
    return same == count || _MatchRest(cells, count, same);
}

bool cVYRLotBaseTextureOccupant::_MatchRest(const cVYRLotBaseTextureCell* cells, Uint32 count,
                                            Uint32 same)
{
    // The variants are drawn before the search, so that a failed match can store these cells as
    // they are and _ReplaceCells need not draw a second time.
    std::vector<cVYRLotBaseTextureCell> rest;
    rest.reserve(count - same);
    for (Uint32 i = same; i < count; ++i)
        rest.push_back(_WithVariant(cells[i]));
    // Marks the stored cells already taken, so that two given cells of the same place need two
    // stored partners. Without it the second would overwrite the first, and another stored cell
    // would keep its old contents.
    std::vector<bool> matched(count, false);
    std::fill_n(matched.begin(), same, true);
    for (const cVYRLotBaseTextureCell& cell : rest)
    {
        Uint32 partner = 0;
        while (partner < count &&
               (matched[partner] || !LotBaseTextureSameCell(cell, mCells[partner])))
            ++partner;
        // Some partners may be overwritten by now, which does not matter, as everything from the
        // first searched cell on is thrown away. The size ends at count again, and _ReplaceCells
        // takes that as the sign that the new cells are already stored.
        if (partner == count)
        {
            // The first cells already hold the new ones; the rest follow in order.
            mCells.resize(same);
            mCells.insert(mCells.end(), rest.begin(), rest.end());
            return false;
        }
        // The cell goes to its partner's index, not to its own position in the given list, so that
        // the model at that index keeps its place. With A, B, C stored and A, C, B given, C is
        // written to index 2 and B to index 1.
        mCells[partner] = cell;
        matched[partner] = true;
    }
    return true;
}

void cVYRLotBaseTextureOccupant::_ReplaceCells(const cVYRLotBaseTextureCell* cells, Uint32 count)
{
    // The places may differ from now on, so _SetBounds has to measure the footprint again.
    mFootprintMeasured = false;
    // The first set only fills the cells; models are left to a later BuildModels.
    if (mCells.empty())
    {
        mCells.reserve(count);
        for (Uint32 i = 0; i < count; ++i)
            mCells.push_back(_WithVariant(cells[i]));
        return;
    }
    // A failed match left the new cells in place already.
    const bool replaced = count == mCells.size();
    // The old models must go before BuildModels runs, because it builds only for an attachment
    // without items and would otherwise leave the former cells drawn.
    ClearModels();
    if (!replaced)
    {
        mCells.clear();
        for (Uint32 i = 0; i < count; ++i)
            mCells.push_back(_WithVariant(cells[i]));
    }
    // Without a current renderer or an occupant filter the models stay cleared. An occupant that
    // the filter leaves out still gets its models, but its attachment is not activated.
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        if (cIVYROccupantFilter* filter = render->GetViewOccupantFilter())
            BuildModels(filter->IsOccupantIncluded(this));
}

// Inlined, as most occupants have no models yet: no call for them.
[[gnu::always_inline]] inline void cVYRLotBaseTextureOccupant::_RefreshModels(bool notify)
{
    if (cIVYROccupantAttachment* attachment = GetAttachment())
        _RefreshModelItems(*attachment, notify);
}

// Inlined into SetTextures, which reads the lot before the cells are written.
[[gnu::always_inline]] inline Float32
cVYRLotBaseTextureOccupant::_GetLotSurface(const cVYRLotBaseTextureCell& cell)
{
    const auto* lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const cIVYRLot* lot = lotMap ? lotMap->GetLot(cell.x, cell.z, false) : nullptr;
    // Besides giving the answer for a place without a lot, this keeps a null pointer away from
    // typeid, which would throw.
    if (!lot)
        return -1.0f;
    // The city's own lots are read without a virtual call for each question; any other lot
    // through its interface, by the same steps.
    if (typeid(*lot) == typeid(cVYRLot))
        return LotBaseTextureSurface(*static_cast<const cVYRLot*>(lot));
    // Classes derived from cVYRLot come here too, as typeid compares the exact class.
    return LotBaseTextureSurface(*lot);
}

// Inlined into SetTextures, which most often only writes matched cells in place before it.
[[gnu::always_inline]] inline void cVYRLotBaseTextureOccupant::_SetBounds(Float32 surface,
                                                                          bool* changed)
{
    // Cells paired by place leave the footprint as it was measured.
    bool moved = !mFootprintMeasured && _MeasureFootprint();
    // Levelled ground needs no heights.
    Float32 low = surface;
    // A surface of 270 gives a box from 270 to 270.1, so that it keeps some thickness.
    Float32 high = surface + kLotBaseTextureOccupantInset;
    // Written so that NaN is measured as well as a negative surface. Both heights are then
    // replaced.
    if (!(surface >= 0))
        _MeasureGround(low, high);
    // The comparison has to come before the new heights are stored. A move already found in the
    // footprint is kept.
    moved |= LotBaseTextureMoved(mMinimum[1], low) || LotBaseTextureMoved(mMaximum[1], high);
    mMinimum[1] = low;
    mMaximum[1] = high;
    if (changed)
        *changed = moved;
}

void cVYRLotBaseTextureOccupant::_RecomputeBounds(bool* changed)
{
    // Without cells there is nothing to measure, and changed is not written; a caller that reads
    // it must set it beforehand, as Refresh does.
    if (!mCells.empty())
        _SetBounds(_GetLotSurface(mCells.front()), changed);
}

void cVYRLotBaseTextureOccupant::SetTextures(const cVYRLotBaseTextureCell* cells, Uint32 count,
                                             bool* changed)
{
    // An empty set does not clear the occupant: the stored cells, the models and changed all stay
    // as they are.
    if (count == 0)
        return;
    // count is above 0 here, so equal sizes mean that mCells[0] exists; the size test therefore
    // has to come first.
    if (count != mCells.size() || !LotBaseTextureSameCell(cells[0], mCells[0]))
    {
        _SetOtherTextures(cells, count, changed);
        return;
    }
    // The first cell keeps its place whether the rest pair in place or not, so the lot under it
    // is read before the cells are written, and its memory is fetched meanwhile.
    const Float32 surface = _GetLotSurface(cells[0]);
    if (_MatchCells(cells, count))
        _RefreshModels(true);
    else
        _ReplaceCells(cells, count);
    _SetBounds(surface, changed);
}

void cVYRLotBaseTextureOccupant::_SetOtherTextures(const cVYRLotBaseTextureCell* cells,
                                                   Uint32 count, bool* changed)
{
    // The same cells may come in another order: B, A given over A, B stored still pairs through
    // _MatchRest and keeps the models.
    if (count == mCells.size() && _MatchCells(cells, count))
        _RefreshModels(true);
    else
        _ReplaceCells(cells, count);
    // The lot is looked up only now, under the first stored cell, which a replacement may have
    // changed.
    _RecomputeBounds(changed);
}

// Needs at least one cell. Cells at x 3 to 5 give an extent from 16 * 3 + 0.1 = 48.1 to 16 * 6 -
// 0.1 = 95.9; the inset keeps the edges off the neighbouring cells. The sum x2 + 1 is an int, so
// column 255 gives 256 and does not wrap to 0.
bool cVYRLotBaseTextureOccupant::_MeasureFootprint()
{
    const cVYRLotBaseTextureCell& first = mCells.front();
    Uint8 x1 = first.x, z1 = first.z, x2 = first.x, z2 = first.z;
    for (const cVYRLotBaseTextureCell& cell : mCells)
    {
        x1 = std::min(x1, cell.x);
        z1 = std::min(z1, cell.z);
        x2 = std::max(x2, cell.x);
        z2 = std::max(z2, cell.z);
    }
    const Float32 footprint[4] = {
        kLotBaseTextureOccupantCell * x1 + kLotBaseTextureOccupantInset,
        kLotBaseTextureOccupantCell * z1 + kLotBaseTextureOccupantInset,
        kLotBaseTextureOccupantCell * (x2 + 1) - kLotBaseTextureOccupantInset,
        kLotBaseTextureOccupantCell * (z2 + 1) - kLotBaseTextureOccupantInset};
    // The same order as in footprint: least x, least z, greatest x, greatest z. Index 1 is the
    // height and is left to _SetBounds.
    Float32* const box[4] = {&mMinimum[0], &mMinimum[2], &mMaximum[0], &mMaximum[2]};
    bool moved = false;
    for (Uint32 i = 0; i < 4; ++i)
    {
        moved |= LotBaseTextureMoved(*box[i], footprint[i]);
        *box[i] = footprint[i];
    }
    mFootprintMeasured = true;
    return moved;
}

// Takes the range over the four corners of each cell; corner 0 to 3 stands for the offsets (0, 0),
// (1, 0), (0, 1) and (1, 1). Without a terrain the height counts as 0.
void cVYRLotBaseTextureOccupant::_MeasureGround(Float32& low, Float32& high) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Starting values for the search, to be replaced by the first corner. With no cells they would
    // be handed back as they are, so mCells must not be empty.
    low = FLT_MAX;
    high = -2147483648.0f;
    for (const cVYRLotBaseTextureCell& cell : mCells)
    {
        for (Uint32 corner = 0; corner < 4; ++corner)
        {
            const Float32 height =
                terrain ? terrain->GetVertexAltitude(cell.x + (corner & 1), cell.z + (corner >> 1))
                        : 0.0f;
            low = std::min(low, height);
            high = std::max(high, height);
        }
        // Level ground at 250 becomes 250 to 250.1. The test runs after each cell, so a top raised
        // this way also stands for the cells that follow.
        if (high <= low)
            high = low + kLotBaseTextureOccupantInset;
    }
}

// The new box is stored in any case; the arguments decide only whether the manager and the models
// hear of it. A caller that asks for no update still learns through changed that the box moved.
void cVYRLotBaseTextureOccupant::Refresh(bool updateIfChanged, bool force, bool* changed)
{
    bool moved = false;
    _RecomputeBounds(&moved);
    if (force || (moved && updateIfChanged))
    {
        // The box already has its new values when the manager is told of the move and when the
        // models are refreshed.
        if (TestFlags(kVYROccupantFlagFiled))
            if (auto* manager =
                    VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
                manager->MoveOccupant(this, false);
        _RefreshModels(false);
    }
    if (changed)
        *changed = moved;
}

void cVYRLotBaseTextureOccupant::BuildModels(bool activate)
{
    if (mCells.empty())
        return;
    cIVYROccupantAttachment* attachment = GetOrCreateAttachment();
    if (!attachment)
        return;
    // Building only into an empty attachment keeps a second call from adding duplicates. One model
    // is added for each cell in the order of mCells, the pairing that _RefreshModelItems counts
    // on.
    if (attachment->GetItemCount() == 0)
        for (const cVYRLotBaseTextureCell& cell : mCells)
        {
            cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel(cell));
            model->SetPassFlags(kModelDrawField2);
            model->Update(true, false, nullptr);
            attachment->AddItem(static_cast<cIVYRLotBaseTextureModel*>(model.get()));
        }
    // The shown flag is read as it stands now, so activating a hidden occupant sets its attachment
    // inactive.
    if (activate)
        attachment->SetActive(TestFlags(kVYROccupantFlagShown));
}

void cVYRLotBaseTextureOccupant::ClearModels()
{
    if (cIVYROccupantAttachment* attachment = GetAttachment())
        attachment->Clear();
}

void cVYRLotBaseTextureOccupant::_RefreshModelItems(cIVYROccupantAttachment& attachment,
                                                    bool notify)
{
    if (attachment.GetItemCount() <= 0)
        return;
    const std::vector<cIKWUnknown*> items = LotBaseTextureItems(attachment);
    // Item i draws cell i; the loop ends with the shorter of the two lists.
    for (size_t i = 0; i < items.size() && i < mCells.size(); ++i)
    {
        cKWRefPtr<cIVYRLotBaseTextureModel> model;
        if (!items[i]->QueryInterface(kVYRLotBaseTextureModelIID, model.AsPPVoid()))
            continue;
        const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        // The zoom is clamped to 0 to 4 before the cast, as -1 would become 255 in a Uint8.
        // Without a current view the model keeps the level it has; the cast to the concrete class
        // relies on the items being those that BuildModels added.
        model->SetCell(view ? static_cast<Uint8>(std::clamp(view->zoomIndex, 0, 4))
                            : static_cast<cVYRLotBaseTextureModel*>(model.get())->GetZoomLevel(),
                       mCells[i]);
        model->Update(true, true, nullptr);
        cIVYR3DRender* render = VYRGetCurrent3DRender();
        cKWRefPtr<cIVYRModelDrawable> drawable;
        // The model itself is up to date by now. A hidden occupant or a missing renderer only
        // means that there is no renderer to tell.
        if (!TestFlags(kVYROccupantFlagShown) || !render ||
            !items[i]->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()))
            continue;
        // No filter counts as included. SetTextures passes notify and so asks for a redraw, while
        // Refresh asks for the object to be moved.
        cIVYROccupantFilter* filter = render->GetViewOccupantFilter();
        if (filter && !filter->IsOccupantIncluded(this))
            render->RemoveRenderObject(drawable.get());
        else if (notify)
            render->ChangeRenderObject(drawable.get(), kVYRRenderChangeRedrawObject);
        else
            render->MoveRenderObject(drawable.get());
    }
}

bool cVYRLotBaseTextureOccupant::Shutdown()
{
    // The models are cleared before the base shuts down. An occupant that is not initialised has
    // nothing to undo, and the call still succeeds.
    if (IsInitialized())
    {
        ClearModels();
        cVYROccupant::Shutdown();
    }
    return true;
}

void cVYRLotBaseTextureOccupant::GetPosition(Float32 (&position)[3]) const
{
    for (Uint32 axis = 0; axis < 3; ++axis)
        position[axis] = (mMinimum[axis] + mMaximum[axis]) * 0.5f;
}

void cVYRLotBaseTextureOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mMinimum, 3, minimum);
    std::copy_n(mMaximum, 3, maximum);
}

void cVYRLotBaseTextureOccupant::SetFlagByte(Uint8 value)
{
    const bool turnsOn = (value & kVYROccupantFlagShown) && !(GetFlags() & kVYROccupantFlagShown);
    if (turnsOn)
        if (cKWRefPtr<cIVYROccupantAttachment> attachment = GetAttachment())
        {
            // Activation is left out because the base stores the new flags only at the end:
            // BuildModels would still read the hidden state and set the attachment inactive.
            BuildModels(false);
            // Both fields are filled only while the first is 0, so values set earlier stay.
            if (attachment->GetField4() == 0)
            {
                attachment->SetField4(15);
                attachment->SetField5(31);
            }
        }
    cVYROccupant::SetFlagByte(value);
}

// The order of the calls is the layout of the record, and Read takes the fields in the same order.
// A change to one needs the same change to the other and another kVersion, as Read accepts just
// that one.
bool cVYRLotBaseTextureOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return !stream.IsFailed();
    VYRWriteTriple(stream, mMinimum);
    VYRWriteTriple(stream, mMaximum);
    stream.WriteSint8(mOwnerTag);
    stream.WriteUint32(static_cast<Uint32>(mCells.size()));
    for (const cVYRLotBaseTextureCell& cell : mCells)
    {
        // Four bytes of texture and ten single bytes make the 14 of kStoredCellBytes, with which
        // Read bounds the count. The drawn variant is stored too, so a cell looks the same after
        // loading.
        stream.WriteUint32(cell.texture);
        for (Uint8 byte : {cell.x, cell.z, cell.orientation, cell.mirror, cell.red, cell.green,
                           cell.blue, cell.opacity, cell.blendMode, cell.variant})
            stream.WriteUint8(byte);
    }
    return !stream.IsFailed();
}

bool cVYRLotBaseTextureOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRLotBaseTextureOccupant::Read : Unknown record version (%08x)\n",
                   version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return !stream.IsFailed();
    VYRReadTriple(stream, mMinimum);
    VYRReadTriple(stream, mMaximum);
    // Whether or not the cells follow, the box is no longer the one measured.
    mFootprintMeasured = false;
    stream.ReadSint8(&mOwnerTag);
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // The product is taken in 64 bits, since a large count times 14 would overflow 32. With 1400
    // bytes left, 100 cells pass and 101 are refused.
    if (count >= kVYRMaxVectorCount ||
        (VYRGetBytesLeft(stream, left) && Uint64(count) * kStoredCellBytes > left))
    {
        KWLogError("Error: cVYRLotBaseTextureOccupant::Read : stored cell count too large "
                   "(%08x)\n",
                   count);
        return false;
    }
    // A stream that cannot tell its size bounds nothing: the cells grow only as they are read.
    mCells.clear();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cVYRLotBaseTextureCell cell;
        stream.ReadUint32(&cell.texture);
        for (Uint8* byte : {&cell.x, &cell.z, &cell.orientation, &cell.mirror, &cell.red,
                            &cell.green, &cell.blue, &cell.opacity, &cell.blendMode, &cell.variant})
            stream.ReadUint8(byte);
        mCells.push_back(cell);
    }
    // A record that ends early leaves no cells at all rather than the ones read so far, the last
    // of which may be incomplete.
    if (stream.IsFailed())
        mCells.clear();
    return !stream.IsFailed();
}
