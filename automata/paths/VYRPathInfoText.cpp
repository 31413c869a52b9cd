/*
 * Turns the text form of a path set into the records of a cVYRPathInfo. cPathTextLines hands out
 * the text line by line, and VYRReadPathInfoText takes from it the header, the counts, the paths
 * and then the stop points, in that fixed order. Nothing in the text labels a value, so one line
 * too many or too few shifts the meaning of what follows. A failed read returns false at once and
 * leaves in the set whatever was added before it.
 */
#include "automata/paths/cVYRPathInfo.h"

#include "util/PXNumbers.h"

#include <cfloat>
#include <cmath>
#include <string>

namespace
{

constexpr Uint32 kPathTextMostRecords = 1000;
constexpr Float32 kPathTextDuplicatePoint = 0.00001f;

// The lines of a record, comments skipped.
class cPathTextLines
{
public:
    cPathTextLines(const char* text, std::size_t size) : mpText(text), mRemaining(size) {}

    // An empty line and the end of the text both return false, so a blank line between values ends
    // the read. A comment as the last line also ends in false, because the next round finds
    // nothing left.
    bool Next(std::string& line)
    {
        do
        {
            line.clear();
            while (mRemaining > 0)
            {
                const char c = *mpText++;
                --mRemaining;
                if (c == '\r')
                {
                    // The byte after a carriage return goes with it, so that a CR LF pair ends one
                    // line instead of leaving an empty one behind.
                    if (mRemaining > 0)
                    {
                        ++mpText;
                        --mRemaining;
                    }
                    break;
                }
                if (c == '\n')
                    break;
                line.push_back(c);
            }
        } while (!line.empty() && line.compare(0, 2, "--") == 0);
        return !line.empty();
    }
    bool NextUint(Uint32& value)
    {
        std::string line;
        if (!Next(line))
            return false;
        value = PXStrToUint32(line.c_str());
        return true;
    }
    // The file's second number is the horizontal axis opposite to z, its third the height. A
    // value past the 32-bit range fails: an infinite coordinate poisons every distance.
    bool NextPoint(cVYRPathPoint& point)
    {
        std::string line;
        if (!Next(line))
            return false;
        // Each missing comma leaves its piece empty and the text for the next piece.
        Float64 values[3] = {};
        std::size_t start = 0;
        for (Uint32 i = 0; i < 3; ++i)
        {
            // With "5,6" the pieces are "5", an empty one and "6", so the 6 becomes the height.
            const std::size_t comma = i < 2 ? line.find(',', start) : std::string::npos;
            const std::string piece = i == 2 ? line.substr(start)
                                      : comma == std::string::npos
                                          ? std::string()
                                          : line.substr(start, comma - start);
            if (comma != std::string::npos)
                start = comma + 1;
            values[i] = PXAtof(piece.c_str());
            // Written as a negated comparison so that NaN, which compares false with everything,
            // fails too.
            if (!(std::fabs(values[i]) <= FLT_MAX))
                return false;
        }
        point = {Float32(values[0]), Float32(values[2]), -Float32(values[1])};
        return true;
    }
    std::size_t Remaining() const { return mRemaining; }

private:
    const char* mpText;
    std::size_t mRemaining;
};

bool _IsPathTextSide(Uint32 side)
{
    // Checked on the full 32 bits, before the caller narrows the side to Uint8: 256 would
    // otherwise turn into side 0.
    return side <= 3 || side == kVYRPathAnySide;
}

bool _IsPathTextType(Uint32 type)
{
    return type >= 1 && type <= 7;
}

} // namespace

bool VYRReadPathInfoText(cVYRPathInfo& info, const char* text, std::size_t size,
                         bool rightHandTraffic)
{
    cPathTextLines lines(text, size);
    std::string line;
    if (!lines.Next(line) || line != "VYRPATHS")
        return false;
    if (!lines.Next(line))
        return false;
    // Narrowed to 32 bits before it is compared: 1.1 as a double is slightly less than 1.1f, so a
    // version 1.1 file would seem older than it is.
    const Float32 version = Float32(PXAtof(line.c_str()));
    Uint32 paths = 0;
    if (!lines.NextUint(paths) || paths > kPathTextMostRecords)
        return false;
    Uint32 stops = 0;
    if (version >= 1.1f && (!lines.NextUint(stops) || stops > kPathTextMostRecords))
        return false;
    Uint32 is3D = 0;
    if (!lines.NextUint(is3D))
        return false;
    info.Set3D(is3D != 0);

    for (Uint32 p = 0; p < paths; ++p)
    {
        Uint32 type = 0, number = 0, entry = 0, exit = 0, flags = 0, count = 0;
        if (!lines.NextUint(type) || !_IsPathTextType(type) || !lines.NextUint(number) ||
            !lines.NextUint(entry) || !_IsPathTextSide(entry) || !lines.NextUint(exit) ||
            !_IsPathTextSide(exit))
            return false;
        if (version >= 1.2f && !lines.NextUint(flags))
            return false;
        // Every point takes a line of at least one byte: a larger count cannot be real.
        if (!lines.NextUint(count) || count < 1 || count > lines.Remaining())
            return false;
        cVYRPathRecord* record =
            info.AddPathByParts(type, Uint8(entry), Uint8(exit), Uint8(number));
        if (!record)
            return false;
        // Summed in double: finite points far apart may still lie beyond a 32-bit length.
        Float64 length = 0;
        for (Uint32 i = 0; i < count; ++i)
        {
            cVYRPathPoint point;
            if (!lines.NextPoint(point))
                return false;
            if (record->points.empty())
            {
                record->points.push_back(point);
                continue;
            }
            // Measured from the last point kept, not the last one read, so a run of tiny steps
            // cannot creep away unnoticed. A path whose points all coincide keeps one point and
            // length 0.
            const cVYRPathPoint& last = record->points.back();
            const Float64 dx = Float64(point.x) - last.x, dy = Float64(point.y) - last.y,
                          dz = Float64(point.z) - last.z;
            const Float64 step = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (step > kPathTextDuplicatePoint)
            {
                record->points.push_back(point);
                length += step;
            }
        }
        if (!(length <= FLT_MAX))
            return false;
        record->length = Float32(length);
        record->flags = Uint8(flags);
    }

    for (Uint32 s = 0; s < stops; ++s)
    {
        Uint32 kind = 0, type = 0, number = 0, entry = 0, exit = 0;
        cVYRPathPoint point;
        if (!lines.NextUint(kind) || (kind != 1 && kind != 2) || !lines.NextUint(type) ||
            !_IsPathTextType(type) || !lines.NextUint(number) || !lines.NextUint(entry) ||
            !_IsPathTextSide(entry) || !lines.NextUint(exit) || !_IsPathTextSide(exit) ||
            !lines.NextPoint(point))
            return false;
        // Kind 1 belongs to right-hand traffic and kind 2 to left-hand traffic. With
        // rightHandTraffic set, a kind 2 point is stored for the other side; without it, a kind 1
        // point is.
        const bool otherSide = rightHandTraffic ? kind == 2 : kind == 1;
        // A repeated stop point is dropped: the first one stays.
        info.AddStopPointByParts(point, type, Uint8(entry), Uint8(exit), Uint8(number),
                                 otherSide);
    }
    // Reached only after every path and stop point has been read, so the call works on the full
    // set.
    info.AddReversedTwins();
    return true;
}
