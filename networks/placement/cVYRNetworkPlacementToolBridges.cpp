/*
 * Lays the bridges of a network path as one piece per path cell and turns the pieces into
 * occupants. LayBridgeFromLayout copies a ready-made layout, while LayOutBridge works out ends,
 * pylons and spans from a BridgeEntry; both fill candidate.pieces run by run, the order that the
 * later steps count on. PinBridgeCornerHeights then copies the corner heights of the pieces into
 * the cell records, and BuildBridgePieceOccupant reads its corner heights from those records.
 * BuildBridgeOccupants builds the occupants, or in a preview takes back an unchanged bridge from
 * mKeptBridges. mKeptBridgeOccupants is a sorted list of the same kept occupants, rebuilt each
 * time so that it can be searched quickly.
 */
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/occupants/VYRRaisedDeckGeometry.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/placement/VYRBridgeLayout.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// The near corner of a cell by the bridge's quarter turn; it and the corner after it face the
// bridge's start.
constexpr Uint32 kBridgesNearCorner[4] = {1, 0, 3, 2};
// A piece exemplar with this property keeps the float tag it has.
constexpr Uint32 kBridgesNoFloatTagProperty = 0xabe1b5a3;

// The index is signed and 64 bits wide, so a negative result of a caller's index sum is caught
// here instead of wrapping to a huge size_t. Out of range gives a default BridgeModel, so a short
// table does not stop the layout.
BridgeModel BridgesModelAt(const std::vector<BridgeModel>& models, Sint64 i)
{
    return i >= 0 && size_t(i) < models.size() ? models[size_t(i)] : BridgeModel();
}

// Callers choose `missing` to suit the table: 0 for heights, which leaves the deck level as it is,
// and -1 for foundation depths, which means no foundation.
Float32 BridgesValueAt(const std::vector<Float32>& values, Sint64 i, Float32 missing)
{
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : missing;
}

// A point of a cable pair placed at the pylon of run s.
void BridgesPlacePair(const Float32 (&pair)[6], Sint32 s, Sint32 first, Float32 deck,
                      Float32 (&a)[3], Float32 (&b)[3])
{
    // Coordinates are local to the bridge: along its course from the first run, up, and across.
    // Runs are 16 long and the pylon stands in the middle of its run, so s - first = 3 gives 8 +
    // 48 = 56. Heights in the pair are relative to the deck.
    const Float32 along = 8.0f + 16.0f * Float32(s - first);
    a[0] = pair[0] + along;
    a[1] = deck + pair[1];
    a[2] = pair[2] + 8.0f;
    b[0] = pair[3] + along;
    b[1] = deck + pair[4];
    b[2] = pair[5] + 8.0f;
}
} // namespace

// Walks the runs in order and gives layout piece c to the c-th cell. A non-zero kind in a run
// marks a cable boundary: kind 2 closes a cable section and any other kind opens one. Each section
// is shaped when the boundary after it is reached, because its pieces must all exist by then.
void cVYRNetworkPlacementTool::LayBridgeFromLayout(VYRBridgeCandidate& candidate,
                                                   const BridgeLayout& layout)
{
    const BridgeEntry* entry = _BridgeEntry(candidate);
    if (!entry)
        return;
    const Uint32 rot = (mDirectionCode / 2 + 3) % 4;
    const bool forward = rot == 0 || rot == 1;
    std::vector<size_t> runStarts;
    size_t c = 0;
    bool open = false;
    Uint32 openRun = 0, openKind = 0;
    candidate.pieces.clear();
    for (Sint32 r = candidate.firstRun; r <= candidate.lastRun; ++r)
    {
        const Uint32 k = Uint32(r - candidate.firstRun);
        const VYRSegmentRecord& run = mSegments[size_t(r)];
        // Run k lies between levels k and k + 1, so neighbouring runs share a level and their
        // edges meet. With a deckHeight of 280 and levels 0, 2, 3, run 0 goes from 280 to 282 and
        // run 1 from 282 to 283.
        const Float32 near = BridgesValueAt(layout.levels, k, 0.0f) + candidate.deckHeight;
        const Float32 far = BridgesValueAt(layout.levels, k + 1, 0.0f) + candidate.deckHeight;
        runStarts.push_back(candidate.pieces.size());
        Uint32 named = 0;
        const Uint32 cells = run.lastCell - run.firstCell + 1;
        for (Uint32 w = 0; w < cells; ++w, ++c)
        {
            // Quarter turns 2 and 3 read the run from its last cell backwards. The counter c still
            // goes up, so layout pieces follow w and not the path cell index.
            const Uint32 i = forward ? run.firstCell + w : run.lastCell - w;
            const BridgeLayoutPiece source =
                c < layout.pieces.size() ? layout.pieces[c] : BridgeLayoutPiece();
            VYRBridgePiece& piece = candidate.pieces.emplace_back();
            // Pieces from a layout keep kind 0 even at a pylon, so BuildBridgePieceOccupant gives
            // them the entry's footprint and not its pylonFootprint. The layout's own kind only
            // steers the cables.
            piece.kind = 0;
            piece.x = mPathCells[i].x;
            piece.z = mPathCells[i].z;
            piece.model = source.model;
            piece.rotation = Uint8((source.rotation + rot) % 4);
            piece.top = candidate.deckHeight + source.height + entry->deckOffset;
            // For turn 0, t is 1: corners 1 and 2 take the near level, corners 3 and 0 the far
            // one. The modulo wraps the corner numbers past 3.
            const Uint32 t = kBridgesNearCorner[rot];
            piece.corner[t] = piece.corner[(t + 1) % 4] = near;
            piece.corner[(t + 2) % 4] = piece.corner[(t + 3) % 4] = far;
            piece.foundationDepth = source.extra;
            piece.cableFlags = 0;
            if (source.kind != 0)
                named = source.kind;
            // `open` changes after a whole run is done, so in the run that opens a section just
            // the cells with a kind of their own get cables. A piece skipped here keeps cableFlags
            // 0 and gets no panels.
            if (source.kind == 0 && !open)
                continue;
            std::fill(std::begin(piece.cable), std::end(piece.cable), 1.0f);
            piece.cableFactor = entry->cableFactor;
            // Bits 1 and 2 give the axis of the bridge, bit 4 marks a pylon, and bits 8 and 16
            // each suppress the panel on one side. A bridge one cell wide sets neither side bit,
            // so AddCablePanels draws both of its sides.
            Uint8 flags = (rot == 1 || rot == 3) ? 2 : 1;
            if (source.kind == 1)
                flags |= 4;
            if (entry->width > 1)
                flags |= ((w == 0) == (rot == 0 || rot == 3)) ? 8 : 16;
            piece.cableFlags = flags;
        }
        // A run without a kind leaves an open section running on to a later run.
        if (named == 0)
            continue;
        if (open)
        {
            // The section takes in both boundary runs, the opening one and this one. A pylon run
            // between two spans is therefore passed to VYRShapeCableSection twice, as the end of
            // one section and the start of the next.
            const size_t from = runStarts[openRun];
            const Uint32 count = Uint32(candidate.pieces.size() - from);
            // A section that opens at a pylon is shaped as the closing end when kind 2 ends it and
            // as a middle span otherwise. A section that opens with another kind is the starting
            // end.
            if (openKind == 1)
                VYRShapeCableSection(&candidate.pieces[from], count, cells,
                                     named == 2 ? entry->endSag : entry->spanSag,
                                     named == 2 ? 2 : 1);
            else if (named != 2)
                VYRShapeCableSection(&candidate.pieces[from], count, cells, entry->endSag, 0);
        }
        open = named != 2;
        openRun = k;
        openKind = named;
    }
}

// First fixes where pylons stand, then makes one piece per cell by testing in turn for an end, a
// pylon and a plain span, and last hangs the cables. Cables come last because they need the final
// pylon position and the full piece array. An unknown entry leaves the candidate with no pieces.
void cVYRNetworkPlacementTool::LayOutBridge(VYRBridgeCandidate& candidate)
{
    const BridgeEntry* entry = _BridgeEntry(candidate);
    candidate.pieces.clear();
    if (!entry)
        return;
    const BridgeEntry& e = *entry;
    const Sint32 first = candidate.firstRun, last = candidate.lastRun;
    const Float32 deck = candidate.deckHeight;
    // Adding 4 before the last modulo keeps the turn within 0 to 3 for a negative direction code
    // too: -8 gives -4 + 3 = -1, then 3.
    const Uint32 q = ((Sint32(mDirectionCode) / 2 + 3) % 4 + 4) % 4;
    const bool forward = q == 0 || q == 1;
    const Sint32 W = Sint32(e.width);
    const Sint32 E = Sint32(e.endRuns), P = Sint32(e.pylonRuns);
    const Sint32 approach = Sint32(e.secondSpacing + e.lastEndIndex);
    // Pylon positions.
    Sint32 start = first + approach, end = last - approach, spacing = 100000;
    Sint32 pylonStart = -1, nextPylon = -1;
    if (P == 0 || W == 0)
    {
    }
    else if (start > end)
    {
        if (e.minPylons != 0)
            start = end = (first + last) / 2;
    }
    else if (e.pylonSpacing != 0)
    {
        Sint32 inner = end - start;
        bool adjusted = false;
        for (;;)
        {
            // n counts the gaps between pylons, one fewer than the pylons themselves, which is why
            // the limits are used less 1: a maxPylons of 4 caps n at 3.
            Sint64 n = Sint64(Uint32(inner) / e.pylonSpacing);
            if (n > Sint64(e.maxPylons) && e.maxPylons != 1)
                n = e.maxPylons ? Sint64(e.maxPylons) - 1 : 0;
            if (n < Sint64(e.minPylons) && e.minPylons != 1)
                n = e.minPylons ? Sint64(e.minPylons) - 1 : 0;
            // Keeps each gap at least two runs long, as inner / n cannot then fall below 2. It
            // comes after the lower limit and so overrides it on a short bridge.
            if (n > inner / 2)
                n = inner / 2;
            if (n <= 0)
            {
                spacing = 100000;
                break;
            }
            spacing = Sint32(inner / n);
            if (adjusted)
                break;
            adjusted = true;
            // Without a second pass the first spacing stands.
            const Float32 parts = 2.0f * e.spanValue + Float32(n);
            if (parts == 0.0f)
                break;
            const Sint32 k = Sint32(std::floor(Float32(last - first + 1) / parts * e.spanValue));
            const Sint32 d = k - approach;
            // Pylons move inwards but not outwards, so the approach stays the least distance from
            // either end of the bridge.
            if (d <= 0)
                break;
            start += d;
            end -= d;
            inner -= 2 * d;
        }
        nextPylon = start;
    }
    // Both panel textures are needed for cables drawn as panels. Without them the pieces get no
    // cable flags here, and the cables can be drawn as lines instead.
    const bool shaped = e.panelTexture1 != 0 && e.panelTexture2 != 0;
    Sint32 lastPylon = -1;
    std::vector<size_t> runStarts;
    for (Sint32 r = first; r <= last; ++r)
    {
        const VYRSegmentRecord& run = mSegments[size_t(r)];
        runStarts.push_back(candidate.pieces.size());
        const Sint32 cells = Sint32(run.lastCell - run.firstCell + 1);
        for (Sint32 w = 0; w < cells; ++w)
        {
            const Uint32 cell = forward ? run.firstCell + Uint32(w) : run.lastCell - Uint32(w);
            VYRBridgePiece& piece = candidate.pieces.emplace_back();
            piece.x = mPathCells[cell].x;
            piece.z = mPathCells[cell].z;
            // A negative depth means no foundation; it stays so for span pieces and for table rows
            // that are missing.
            piece.foundationDepth = -1.0f;
            Sint64 i = 0;
            bool mirrored = false;
            BridgeModel model;
            // End pieces are tested first, so they win over a pylon that would fall in the same
            // run. On a bridge shorter than two ends, the starting end takes the runs that both
            // claim.
            if (r < first + E || r > last - E)
            {
                mirrored = r >= first + E;
                // The far end reads the same table backwards, both along and across the bridge,
                // and turns each model by half. With W = 2, the last run takes entry 1 for w = 0
                // and entry 0 for w = 1, where the first run takes 0 and 1.
                i = mirrored ? Sint64(last - r + 1) * W - w - 1 : Sint64(r - first) * W + w;
                piece.kind = 0;
                model = BridgesModelAt(e.endPieces, i);
                if (mirrored)
                    model.rotation = Uint8((model.rotation + 2) % 4);
                piece.foundationDepth = BridgesValueAt(e.endRunValues, W ? i / W : -1, -1.0f);
            }
            else if (pylonStart >= 0 && r - pylonStart < P)
            {
                piece.kind = 1;
                model = BridgesModelAt(e.pylonPieces, Sint64(r - pylonStart) * W + w);
                piece.foundationDepth = BridgesValueAt(e.pylonRunValues, r - pylonStart, -1.0f);
            }
            else if (nextPylon > 0 && r >= nextPylon)
            {
                piece.kind = 1;
                model = BridgesModelAt(e.pylonPieces, w);
                piece.foundationDepth = BridgesValueAt(e.pylonRunValues, 0, -1.0f);
                pylonStart = lastPylon = nextPylon;
                nextPylon += spacing;
                if (nextPylon > end)
                    nextPylon = -1;
            }
            else if (nextPylon > 0 && nextPylon - r > 0 && nextPylon - r < P)
            {
                const Sint32 d = nextPylon - r;
                piece.kind = 1;
                model = BridgesModelAt(e.pylonPieces, Sint64(d) * W + w);
                model.rotation = Uint8((model.rotation + 2) % 4);
                piece.foundationDepth = BridgesValueAt(e.pylonRunValues, d, -1.0f);
            }
            else
            {
                piece.kind = 2;
                // Cells side by side in a span run alternate by half a turn, so in a bridge two
                // cells wide the two halves are turned opposite ways.
                model = {e.spanModel, Uint8((e.spanRotation + 2 * w) % 4)};
            }
            piece.model = model.model;
            piece.rotation = Uint8((model.rotation + q) % 4);
            if (piece.kind == 0)
            {
                const Sint64 j = W ? i / W : 0;
                // At the far end the turn is flipped by two, so the near corners are those facing
                // the outer end there as well. Profile entry j is then the outer edge of end run j
                // and j + 1 its inner edge, at both ends of the bridge.
                const Uint32 t = kBridgesNearCorner[mirrored ? (q + 2) % 4 : q];
                piece.top = deck - BridgesValueAt(e.endProfileTop, j, 0.0f) + e.deckOffset;
                const Float32 a = deck - BridgesValueAt(e.endProfile, j, 0.0f);
                const Float32 b = deck - BridgesValueAt(e.endProfile, j + 1, 0.0f);
                piece.corner[t] = piece.corner[(t + 1) % 4] = a;
                piece.corner[(t + 3) % 4] = piece.corner[(t + 2) % 4] = b;
            }
            else
            {
                piece.top = deck + e.deckOffset + (piece.kind == 1 ? e.pylonTopOffset : 0.0f);
                std::fill(std::begin(piece.corner), std::end(piece.corner), deck);
            }
            // Once a pylon has been claimed, pylonStart stays set, so the runs after the last
            // pylon still get cable flags for the closing end.
            if ((pylonStart == -1 && nextPylon == -1) || !shaped)
                continue;
            Uint8 flags = (q == 1 || q == 3) ? 2 : 1;
            if (r == pylonStart)
                flags |= 4;
            std::fill(std::begin(piece.cable), std::end(piece.cable), 1.0f);
            piece.cableFactor = e.cableFactor;
            if (W > 1)
                flags |= ((w == 0) == (q == 0 || q == 3)) ? 8 : 16;
            piece.cableFlags = flags;
        }
    }
    // A closing entry, so that the piece count of the last run can be read as the difference of
    // two starts, like that of the other runs.
    runStarts.push_back(candidate.pieces.size());
    if (lastPylon < 0 || candidate.pieces.empty())
        return;
    const Sint32 p0 = start, pL = lastPylon;
    const Uint32 width = mSegments[size_t(first)].lastCell - mSegments[size_t(first)].firstCell + 1;
    // Gives the pieces of runs a to b, both included. With two cells per run the starts are 0, 2,
    // 4 and so on, so the first two runs give piece 0 and a count of 4. The pointer stays good
    // because candidate.pieces no longer grows at this point.
    auto section = [&](Sint32 a, Sint32 b) -> std::pair<VYRBridgePiece*, Uint32>
    {
        a = std::clamp(a, first, last);
        b = std::clamp(b, first, last);
        const size_t from = runStarts[size_t(a - first)];
        return {&candidate.pieces[from], Uint32(runStarts[size_t(b - first + 1)] - from)};
    };
    if (shaped)
    {
        auto [startPieces, startCount] = section(first, p0);
        VYRShapeCableSection(startPieces, startCount, width, e.endSag, 0);
        // Steps from pylon to pylon. Each pylon run is in the section on either side of it, so
        // both sections include the run where they meet. With a single pylon p0 equals pL and the
        // loop does not run.
        for (Sint32 a = p0; a < pL;)
        {
            const Sint32 b = std::min(a + spacing, pL);
            auto [pieces, count] = section(a, b);
            VYRShapeCableSection(pieces, count, width, e.spanSag, 1);
            a = b;
        }
        auto [endPieces, endCount] = section(pL, last);
        VYRShapeCableSection(endPieces, endCount, width, e.endSag, 2);
        return;
    }
    if (!e.hasCables)
        return;
    VYRBridgePiece* all = candidate.pieces.data();
    const Uint32 count = Uint32(candidate.pieces.size());
    auto lines = [&](const Float32(&x)[6], const Float32(&y)[6], Sint32 s, Uint32 n)
    {
        Float32 p1[3], p2[3], p3[3], p4[3];
        BridgesPlacePair(x, s, first, deck, p1, p2);
        BridgesPlacePair(y, s, first, deck, p3, p4);
        VYRAddCableLines(all, count, width, p1, p2, p3, p4, n, e.cableTexture, e.cableWidth);
    };
    // Each pylon gets two sets of lines: cableC with cableA, and cableB with cableMirror. The
    // first pylon's C set and the last one's B set are added outside the loop, which handles one B
    // set and one C set per span; a lone pylon thus still gets both.
    lines(e.cableC, e.cableA, p0, e.cableLinesPerSet);
    for (Sint32 a = p0; a < pL;)
    {
        const Sint32 b = std::min(a + spacing, pL);
        lines(e.cableB, e.cableMirror, a, e.cableLinesPerSet);
        lines(e.cableC, e.cableA, b, e.cableLinesPerSet);
        a = b;
    }
    lines(e.cableB, e.cableMirror, pL, 10);
}

void cVYRNetworkPlacementTool::VertexToWorldXZ(Uint32 vertex, Float32& x, Float32& z) const
{
    // Vertices are numbered row by row along x. With 257 across and a cell size of 16, vertex 260
    // is column 3 of row 1, which gives x = 48 and z = 16. A width of 0 counts as 1 to avoid
    // dividing by zero.
    const Uint32 across = mVerticesX ? mVerticesX : 1;
    x = Float32(vertex % across) * mCellSize;
    z = Float32(vertex / across) * mCellSize;
}

// Must run after the pieces are laid, as it copies their corners. Each bridge also adds one fixed
// span to `out`, with the same height at both ends.
void cVYRNetworkPlacementTool::PinBridgeCornerHeights(std::vector<VYRFixedSpan>& out)
{
    for (VYRBridgeCandidate& candidate : mBridgeCandidates)
    {
        // Stops at the first bridge that reaches past the solved runs; candidates later in the
        // list are not looked at. BuildBridgeOccupants stops by the same test, so both handle the
        // same bridges.
        if (candidate.lastRun >= Sint32(mSolvedCount))
            break;
        const BridgeEntry* entry = _BridgeEntry(candidate);
        // The deck height less the first profile step is the outer edge of the first end run, the
        // value that LayOutBridge puts in that run's near corners.
        const Float32 height =
            candidate.deckHeight - (entry ? BridgesValueAt(entry->endProfile, 0, 0.0f) : 0.0f);
        out.push_back({candidate.firstRun, candidate.lastRun, height, height});
        size_t p = 0;
        // Cells are taken in rising order here, though a bridge with turn 2 or 3 was laid from the
        // last cell down. That does no harm, because all pieces of one run have the same four
        // corner heights; corners that differ across a run would need the laying order.
        for (Sint32 r = candidate.firstRun; r <= candidate.lastRun; ++r)
            for (Uint32 i = mSegments[size_t(r)].firstCell;
                 i <= mSegments[size_t(r)].lastCell && p < candidate.pieces.size(); ++i, ++p)
            {
                VYRNetworkCellRecord* record = mCellRecords.Find(
                    VYRPackCellKey(Uint32(mPathCells[i].x), Uint32(mPathCells[i].z)));
                if (!record)
                    continue;
                for (Uint32 k = 0; k < 4; ++k)
                {
                    const Float32 h = candidate.pieces[p].corner[k];
                    record->cornerHeight[k] = h;
                    // Both ends of the range are set to the same height, so the range leaves no
                    // room to move the corner off the bridge.
                    record->heightRange[k] = {h, h};
                }
            }
    }
}

void cVYRNetworkPlacementTool::BuildBridgeOccupants(std::vector<cIVYROccupant*>* occupants)
{
    // Only a preview keeps its bridges: a commit makes every piece anew.
    const bool keep = !mbCommitMode && occupants;
    std::vector<sKeptBridge> before;
    // The old list is taken out whole and mKeptBridges is filled afresh. Whatever is still in
    // `before` at the end matched no bridge and is shut down, which in a commit means all of it.
    before.swap(mKeptBridges);
    for (VYRBridgeCandidate& candidate : mBridgeCandidates)
    {
        if (candidate.lastRun >= Sint32(mSolvedCount))
            break;
        const BridgeEntry* entry = _BridgeEntry(candidate);
        if (!entry)
            continue;
        if (keep)
        {
            auto same = std::find_if(before.begin(), before.end(),
                                     [&](const sKeptBridge& kept)
                                     { return _KeptBridgeStays(kept, candidate, *entry); });
            if (same != before.end())
            {
                _ShowKeptBridge(*same, occupants);
                mKeptBridges.push_back(std::move(*same));
                // The entry is moved out and then erased, so two equal candidates cannot both
                // claim the same kept occupants.
                before.erase(same);
                continue;
            }
        }
        sKeptBridge made;
        if (keep)
            _KeepBridgeHead(candidate, *entry, made);
        for (VYRBridgePiece& piece : candidate.pieces)
        {
            VYRNetworkCellRecord* record =
                GetCellRecord(VYRPackCellKey(Uint32(piece.x), Uint32(piece.z)));
            cIVYROccupant* occupant = nullptr;
            if (record)
            {
                // Set even when no occupant comes out of the build, so the record is marked as
                // covered by a bridge either way.
                record->fromOccupant = 1;
                const size_t count = occupants ? occupants->size() : 0;
                BuildBridgePieceOccupant(piece, *record, *entry, occupants);
                // BuildBridgePieceOccupant returns nothing, so a longer list is the sign that it
                // made an occupant.
                if (occupants && occupants->size() > count)
                    occupant = occupants->back();
            }
            // Kept even for a cell without a record or occupant, so that kept pieces and candidate
            // pieces match index by index in _KeptBridgeStays.
            if (keep)
                _KeepBridgePiece(piece, record, occupant, made.pieces.emplace_back());
        }
        if (keep)
            mKeptBridges.push_back(std::move(made));
    }
    // The bridges this preview no longer shows go as every other preview piece goes.
    _ShutDownKeptBridges(before);
    mKeptBridgeOccupants.clear();
    for (const sKeptBridge& kept : mKeptBridges)
        for (const sKeptBridgePiece& piece : kept.pieces)
            if (piece.occupant)
                mKeptBridgeOccupants.push_back(piece.occupant);
    std::sort(mKeptBridgeOccupants.begin(), mKeptBridgeOccupants.end());
}

// Stores the entry fields that BuildBridgePieceOccupant and AddCablePanels read, plus the tool
// state behind them. If either method comes to read another entry field, it must be stored here
// and compared in _KeptBridgeStays, or a preview will go on showing pieces built from old values.
void cVYRNetworkPlacementTool::_KeepBridgeHead(const VYRBridgeCandidate& candidate,
                                               const BridgeEntry& entry, sKeptBridge& out) const
{
    out.networkType = candidate.networkType;
    out.entryIndex = candidate.entryIndex;
    out.footprint = entry.footprint;
    out.pylonFootprint = entry.pylonFootprint;
    out.entryValues[0] = entry.tagOffset;
    out.entryValues[1] = entry.panelTileSize;
    out.entryValues[2] = entry.panelBaseOffset;
    out.entryValues[3] = entry.panelSideOffset;
    out.panelTextures[0] = entry.panelTexture1;
    out.panelTextures[1] = entry.panelTexture2;
    out.terrain = mpTerrain;
    out.cellSize = mCellSize;
    out.verticesX = mVerticesX;
    out.owner = mRules.tuningCount9;
    out.mode = mMode;
    out.pieces.reserve(candidate.pieces.size());
}

void cVYRNetworkPlacementTool::_KeepBridgePiece(const VYRBridgePiece& piece,
                                                const VYRNetworkCellRecord* record,
                                                cIVYROccupant* occupant,
                                                sKeptBridgePiece& out) const
{
    out.piece = piece;
    out.hasRecord = record != nullptr;
    if (record)
    {
        out.typeMask = record->typeMask;
        std::copy(std::begin(record->cornerHeight), std::end(record->cornerHeight),
                  out.cornerHeight);
        std::copy(std::begin(record->vertexIndex), std::end(record->vertexIndex), out.vertexIndex);
    }
    // A cell without a record has no occupant either, so _ReadKeptGround returns zeros and does
    // not use the vertex indices left unset above.
    out.occupant = occupant;
    _ReadKeptGround(piece, out.vertexIndex, occupant, out.ground);
}

// Reads the four corner vertices and the ground at the occupant's position. A piece without a
// foundation yields zeros, so a terrain change below it does not cause a rebuild. The zeros also
// matter because the result is compared as raw bytes.
void cVYRNetworkPlacementTool::_ReadKeptGround(const VYRBridgePiece& piece,
                                               const Uint32 (&vertices)[4], cIVYROccupant* occupant,
                                               Float32 (&out)[5]) const
{
    // The ground a foundation reaches down to, read as the piece reads it.
    std::fill(std::begin(out), std::end(out), 0.0f);
    if (piece.foundationDepth < 0.0f || !mpTerrain || !occupant)
        return;
    for (Uint32 k = 0; k < 4; ++k)
        out[k] = mpTerrain->GetVertexAltitudeByIndex(vertices[k]);
    Float32 p[3];
    occupant->GetPosition(p);
    out[4] = mpTerrain->GetAltitude(p[0], p[2]);
}

// Decides whether the kept occupants would come out the same if built again: first the bridge as a
// whole, then each piece, its cell record and the ground below it. The checks are strict, since a
// false mismatch costs just a rebuild while a false match would show an outdated bridge.
bool cVYRNetworkPlacementTool::_KeptBridgeStays(const sKeptBridge& kept,
                                                const VYRBridgeCandidate& candidate,
                                                const BridgeEntry& entry)
{
    if (kept.networkType != candidate.networkType || kept.entryIndex != candidate.entryIndex ||
        kept.pieces.size() != candidate.pieces.size() || kept.terrain != mpTerrain ||
        kept.cellSize != mCellSize || kept.verticesX != mVerticesX ||
        kept.owner != mRules.tuningCount9 || kept.mode != mMode ||
        kept.footprint != entry.footprint || kept.pylonFootprint != entry.pylonFootprint ||
        kept.entryValues[0] != entry.tagOffset || kept.entryValues[1] != entry.panelTileSize ||
        kept.entryValues[2] != entry.panelBaseOffset ||
        kept.entryValues[3] != entry.panelSideOffset ||
        kept.panelTextures[0] != entry.panelTexture1 ||
        kept.panelTextures[1] != entry.panelTexture2)
        return false;
    for (size_t i = 0; i < kept.pieces.size(); ++i)
    {
        const sKeptBridgePiece& piece = kept.pieces[i];
        if (!(piece.piece == candidate.pieces[i]))
            return false;
        const VYRNetworkCellRecord* record =
            GetCellRecord(VYRPackCellKey(Uint32(piece.piece.x), Uint32(piece.piece.z)));
        if ((record != nullptr) != piece.hasRecord)
            return false;
        if (!record)
            continue;
        // A piece still in the city was not taken off with the last preview.
        if (piece.occupant && piece.occupant->TestFlags(kVYROccupantFlagFiled))
            return false;
        if (record->typeMask != piece.typeMask ||
            std::memcmp(record->cornerHeight, piece.cornerHeight, sizeof(piece.cornerHeight)) !=
                0 ||
            !std::equal(std::begin(piece.vertexIndex), std::end(piece.vertexIndex),
                        std::begin(record->vertexIndex)))
            return false;
        Float32 ground[5];
        _ReadKeptGround(piece.piece, piece.vertexIndex, piece.occupant, ground);
        if (std::memcmp(ground, piece.ground, sizeof(ground)) != 0)
            return false;
    }
    return true;
}

// Puts the kept occupants back without building anything. It relies on _KeptBridgeStays having
// just succeeded: that is why a record is not tested for null when hasRecord is set. `occupants`
// must not be null, which the caller's `keep` ensures.
void cVYRNetworkPlacementTool::_ShowKeptBridge(const sKeptBridge& kept,
                                               std::vector<cIVYROccupant*>* occupants)
{
    for (const sKeptBridgePiece& piece : kept.pieces)
    {
        if (!piece.hasRecord)
            continue;
        VYRNetworkCellRecord* record =
            GetCellRecord(VYRPackCellKey(Uint32(piece.piece.x), Uint32(piece.piece.z)));
        record->fromOccupant = 1;
        if (!piece.occupant)
            continue;
        if (mpOccupantManager)
            record->inserted = mpOccupantManager->InsertOccupant(piece.occupant, mMode) ? 1 : 0;
        // The list takes its own reference, just as it does for a newly built piece, so whoever
        // empties it can treat both kinds alike.
        piece.occupant->AddRef();
        occupants->push_back(piece.occupant);
    }
}

bool cVYRNetworkPlacementTool::_IsKeptBridgeOccupant(cIVYROccupant* occupant) const
{
    // Needs mKeptBridgeOccupants in sorted order, which BuildBridgeOccupants restores after every
    // change it makes.
    return std::binary_search(mKeptBridgeOccupants.begin(), mKeptBridgeOccupants.end(), occupant);
}

void cVYRNetworkPlacementTool::_DropKeptBridges()
{
    // The shutdown reads the kept list, so it has to come before the clearing.
    _ShutDownKeptBridges(mKeptBridges);
    mKeptBridges.clear();
    mKeptBridgeOccupants.clear();
}

void cVYRNetworkPlacementTool::_ShutDownKeptBridges(const std::vector<sKeptBridge>& bridges)
{
    if (!mpOccupantManager)
        return;
    // A piece still in the city belongs to the shown preview, whose removal shuts it down.
    for (const sKeptBridge& kept : bridges)
        for (const sKeptBridgePiece& piece : kept.pieces)
            if (piece.occupant && !piece.occupant->TestFlags(kVYROccupantFlagFiled))
                mpOccupantManager->RemoveOccupant(piece.occupant, true, 0);
}

// Creates the occupant, sets its model and height, then adds foundation, cable panels and cable
// lines as triangles, and inserts it into the city last. If creation or the interface query fails
// it returns with nothing inserted or added to the list.
void cVYRNetworkPlacementTool::BuildBridgePieceOccupant(VYRBridgePiece& piece,
                                                        VYRNetworkCellRecord& record,
                                                        const BridgeEntry& entry,
                                                        std::vector<cIVYROccupant*>* occupants)
{
    cKWRefPtr<cIVYROccupant> occupant;
    occupant.Attach(CreatePieceOccupant(kVYRNetworkBridgeOccupantCID, record));
    if (!occupant)
        return;
    cKWRefPtr<cIVYRNetworkOccupant> network;
    {
        cIVYRNetworkOccupant* found = nullptr;
        if (!occupant->QueryInterface(kVYRNetworkOccupantIID, reinterpret_cast<void**>(&found)))
            return;
        network.Attach(found);
    }
    Float32 p[3];
    occupant->GetPosition(p);
    // The model is moved up from the occupant's own height to the piece's top: at 270 with a top
    // of 285 the offset is 15.
    const Float32 offset[3] = {0.0f, piece.top - p[1], 0.0f};
    ApplyPieceExemplar(network, piece.model, offset, piece.rotation, 0);
    network->SetTexture(piece.model, piece.rotation);
    network->ClearFlags(kVYRNetworkFlagFirstTriangle);
    network->ClearFlags(kVYRNetworkFlagSecondTriangle);
    network->SetFlags(kVYRNetworkFlagRaisedBase);
    if (network->GetFlags() & kVYRNetworkFlagUsable)
        network->ClearFlags(kVYRNetworkFlagTranslucent);
    else
        network->SetFlags(kVYRNetworkFlagTranslucent);
    const cKWRefPtr<cIKWExemplar> exemplar = GetPieceExemplar(piece.model, 0);
    if (exemplar && !exemplar->GetPropertySet()->HasProperty(kBridgesNoFloatTagProperty))
        network->SetFloatTag(
            *std::min_element(std::begin(record.cornerHeight), std::end(record.cornerHeight)) -
            entry.tagOffset);
    if (piece.foundationDepth >= 0.0f && mpTerrain)
    {
        // The foundation hangs from foundationDepth below the occupant's position and reaches down
        // to the lowest corner vertex. If its bottom level is already under that vertex, none is
        // built.
        const Float32 bottom = p[1] - piece.foundationDepth;
        Float32 lowest = FLT_MAX;
        for (Uint32 vertex : record.vertexIndex)
            lowest = std::min(lowest, mpTerrain->GetVertexAltitudeByIndex(vertex));
        const std::vector<Float32>& outline =
            piece.kind == 1 ? entry.pylonFootprint : entry.footprint;
        // An outline holds eight floats per quarter turn, an x and z for each of four corners, so
        // rotation 2 starts at 16.
        const size_t at = size_t(piece.rotation % 4) * 8;
        // An outline without the piece's rotation gives no foundation.
        if (bottom >= lowest && outline.size() >= at + 8)
        {
            auto ring = [&](Float32 y, Float32(&out)[4][3])
            {
                for (Uint32 k = 0; k < 4; ++k)
                {
                    out[k][0] = p[0] + outline[at + 2 * k];
                    out[k][1] = y;
                    out[k][2] = p[2] + outline[at + 2 * k + 1];
                }
            };
            Float32 upper[4][3], lower[4][3];
            ring(bottom, upper);
            ring(lowest, lower);
            const Float32 g = mpTerrain->GetAltitude(p[0], p[2]);
            if (g <= lowest)
                VYRAddPrism(*network, upper, lower, false);
            else
            {
                // Where the ground at the centre is above the lowest corner, the prism is split
                // just below that ground. With bottom 20, ground 15 and lowest 10, the parts are
                // 20 to 14.99 and 14.99 to 10. With bottom 12, the middle ring falls on the upper
                // one, so the first part is left out.
                Float32 middle[4][3];
                ring(std::min(g - 0.01f, bottom), middle);
                if (bottom > g - 0.01f)
                    VYRAddPrism(*network, upper, middle, false);
                VYRAddPrism(*network, middle, lower, false);
            }
        }
    }
    if (piece.cableFlags != 0)
        AddCablePanels(*network, piece, record, entry);
    for (const VYRBridgeLine& line : piece.lines)
    {
        // A cable line becomes an upright strip, reaching line.width above and below its course
        // and so twice that in height.
        const Float32 corners[4][3] = {{line.from[0], line.from[1] + line.width, line.from[2]},
                                       {line.from[0], line.from[1] - line.width, line.from[2]},
                                       {line.to[0], line.to[1] - line.width, line.to[2]},
                                       {line.to[0], line.to[1] + line.width, line.to[2]}};
        static constexpr Float32 kUvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // The last two faces repeat the first two with reversed winding, so the strip shows from
        // both sides.
        static constexpr Uint32 kFaces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
        for (const Uint32(&face)[3] : kFaces)
            network->AddTriangle(corners, kUvs, face, line.texture);
    }
    if (mbCommitMode)
        ClearConflictingOccupants(Uint32(piece.x), Uint32(piece.z), mpOccupantFilter);
    network->SetHasPreBuiltModel(true);
    if (mpOccupantManager)
        record.inserted = mpOccupantManager->InsertOccupant(occupant, mMode) ? 1 : 0;
    if (occupants)
    {
        occupant->AddRef();
        occupants->push_back(occupant);
    }
}

// Draws an upright panel along each long side of the piece that its flags do not suppress. The
// heights come from piece.cable, where 1 means the full cableFactor and VYRShapeCableSection may
// have changed the values.
void cVYRNetworkPlacementTool::AddCablePanels(cIVYRNetworkOccupant& occupant,
                                              const VYRBridgePiece& piece,
                                              const VYRNetworkCellRecord& record,
                                              const BridgeEntry& entry)
{
    const bool alongZ = (piece.cableFlags & 3) == 1;
    // Each pair is a side that joins a near corner to a far one. For turn 0 the near corners are 1
    // and 2, so the sides are 0-1 and 2-3.
    static constexpr Uint32 kSides[2][2][2] = {{{1, 2}, {3, 0}}, {{0, 1}, {2, 3}}};
    for (Uint32 side = 0; side < 2; ++side)
    {
        if ((side == 0 && (piece.cableFlags & 16)) || (side == 1 && (piece.cableFlags & 8)))
            continue;
        const Uint32 a = kSides[alongZ][side][0], b = kSides[alongZ][side][1];
        // The opposite side is listed the other way round, so its pair is swapped to get the
        // corner straight across: for side 0-1 these are 3 and 2.
        const Uint32 oa = kSides[alongZ][1 - side][1], ob = kSides[alongZ][1 - side][0];
        Float32 ends[2][2];
        const Uint32 corners[2] = {a, b}, opposite[2] = {oa, ob};
        for (Uint32 k = 0; k < 2; ++k)
        {
            Float32 x, z, px, pz;
            VertexToWorldXZ(record.vertexIndex[corners[k]], x, z);
            VertexToWorldXZ(record.vertexIndex[opposite[k]], px, pz);
            // Moves the panel outwards, away from the opposite corner. With corners at x = 32 and
            // 16 and an offset of 0.5, the sides land at 32.5 and 15.5; along the bridge the
            // coordinates are equal and nothing moves.
            ends[k][0] = x + (x > px ? entry.panelSideOffset : x < px ? -entry.panelSideOffset : 0);
            ends[k][1] = z + (z > pz ? entry.panelSideOffset : z < pz ? -entry.panelSideOffset : 0);
        }
        const Float32 base[2] = {piece.corner[a] + entry.panelBaseOffset,
                                 piece.corner[b] + entry.panelBaseOffset};
        const Float32 height[2] = {piece.cable[a] * piece.cableFactor,
                                   piece.cable[b] * piece.cableFactor};
        // Without a tile size the panel's own length is used, taken as the larger of its x and z
        // extents because the panel follows one axis.
        const Float32 tile =
            entry.panelTileSize != 0.0f
                ? entry.panelTileSize
                : std::max(std::fabs(ends[1][0] - ends[0][0]), std::fabs(ends[1][1] - ends[0][1]));
        if (!(piece.cableFlags & 4))
        {
            const Float32 u[2] = {0.0f, 1.0f};
            VYRAddTiledPanel(occupant, ends[0], ends[1], tile, base, height, u, entry.panelTexture1,
                             entry.panelTexture2);
            continue;
        }
        // At a pylon the panel rises to full height at the side's middle.
        const Float32 mid[2] = {(ends[0][0] + ends[1][0]) * 0.5f, (ends[0][1] + ends[1][1]) * 0.5f};
        const Float32 midBase = (base[0] + base[1]) * 0.5f;
        const Float32 firstBase[2] = {base[0], midBase}, secondBase[2] = {midBase, base[1]};
        const Float32 firstHeight[2] = {height[0], piece.cableFactor};
        const Float32 secondHeight[2] = {piece.cableFactor, height[1]};
        // The texture runs on across the two halves, each taking half of u, so they join at the
        // middle as one panel.
        const Float32 firstU[2] = {0.0f, 0.5f}, secondU[2] = {0.5f, 1.0f};
        VYRAddTiledPanel(occupant, ends[0], mid, tile, firstBase, firstHeight, firstU,
                         entry.panelTexture1, entry.panelTexture2);
        VYRAddTiledPanel(occupant, mid, ends[1], tile, secondBase, secondHeight, secondU,
                         entry.panelTexture1, entry.panelTexture2);
    }
}
