#include "ui/layout/classes/KWWinOutlineAttributes.h"

#include "framework/KWLog.h"
#include "ui/controls/cIKWWinOutline.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{

constexpr Uint32 kOutlineAttrColorDark = 0x1100;
constexpr Uint32 kOutlineAttrColorLight = 0x1101;
constexpr Uint32 kOutlineAttrNode = 0x1102;
constexpr Uint32 kOutlineWordFlat = 0xf009;
constexpr std::size_t kOutlineMaxNodes = 32;

const KWWinWord kOutlineWords[] = {
    {"colordark", kOutlineAttrColorDark},
    {"colorlight", kOutlineAttrColorLight},
    {"node", kOutlineAttrNode},
};

// The style words in the order they are written.
struct sOutlineStyleWord
{
    Uint32 word;
    const char* name;
    Uint32 bit;
};
const sOutlineStyleWord kOutlineStyleWords[] = {
    {kOutlineWordFlat, "flat", kKWWinOutlineFlat},
    {kKWWinWordSunken, "sunken", kKWWinOutlineSunken},
    {kKWWinWordRaised, "raised", kKWWinOutlineRaised},
    {kKWWinAttrFill, "fill", kKWWinOutlineFill},
};

// The colour attributes with the outline's colour index.
struct sOutlineColorAttr
{
    Uint32 id;
    const char* name;
    Sint32 which;
};
const sOutlineColorAttr kOutlineColors[] = {
    {kOutlineAttrColorDark, "colordark", 1},
    {kOutlineAttrColorLight, "colorlight", 2},
};

// Every "style" entry adds the bit of its word; other words and texts add nothing.
Uint32 _OutlineStyle(const KWWinAttrList& attributes)
{
    Uint32 style = 0;
    for (const KWWinAttr& attribute : attributes)
    {
        if (attribute.id != kKWWinAttrStyle || !attribute.value ||
            attribute.value->GetType() != cKWVariant::kTypeUint32)
            continue;
        const Uint32 word = *attribute.value->GetUint32Address();
        for (const sOutlineStyleWord& entry : kOutlineStyleWords)
            if (entry.word == word)
                style |= entry.bit;
    }
    return style;
}

// The first 32 "node" entries; a text that gives no two numbers stands as (0, 0).
std::vector<cIKWWinOutline::sPoint> _OutlineNodes(const KWWinAttrList& attributes)
{
    std::vector<cIKWWinOutline::sPoint> nodes;
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString text;
        if (nodes.size() == kOutlineMaxNodes)
            break;
        if (attribute.id != kOutlineAttrNode || !attribute.value ||
            attribute.value->GetType() != cKWVariant::kTypeString ||
            !attribute.value->GetString(text))
            continue;
        cIKWWinOutline::sPoint point;
        if (KWScanText(text.ToChar(), "(%d,%d)", {&point.x, &point.y}) != 2)
            point = {};
        // The nodes size the window: one far outside a screen is refused with its outline's.
        if (std::abs(Sint64{point.x}) > kKWWinLayoutMaxCoordinate ||
            std::abs(Sint64{point.y}) > kKWWinLayoutMaxCoordinate)
        {
            KWLogError("Error: ReadKWWinOutlineAttrs : %s: the node \"%s\" lies past the "
                       "coordinate %d; the outline keeps no nodes\n",
                       KWWinLayoutRecordPlace().c_str(), text.ToChar(), kKWWinLayoutMaxCoordinate);
            return {};
        }
        nodes.push_back(point);
    }
    return nodes;
}

void _ReadOutlineFirstPass(cIKWWin*, cIKWWinOutline* outline, const KWWinAttrList& attributes)
{
    if (const Uint32 style = _OutlineStyle(attributes))
        outline->SetStyle(style);
    for (const sOutlineColorAttr& color : kOutlineColors)
    {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        if (GetAttrColor(attributes, color.id, red, green, blue))
            outline->SetColor(color.which, red, green, blue);
    }
    const std::vector<cIKWWinOutline::sPoint> nodes = _OutlineNodes(attributes);
    if (!nodes.empty())
        outline->SetPoints(Sint32(nodes.size()), nodes.data(), true, true);
}

} // namespace

void RegisterKWWinOutline(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinOutline", kKWWinOutlineCID, kKWWinOutlineIID,
                       ReadKWWinOutlineAttrs, kOutlineWords, std::size(kOutlineWords));
}

void ReadKWWinOutlineAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinOutline>(window, kKWWinOutlineIID, attributes, firstPass,
                                       _ReadOutlineFirstPass, nullptr);
}

void WriteKWWinOutlineAttrs(cIKWWinOutline* outline, cPXString& out)
{
    for (const sOutlineColorAttr& color : kOutlineColors)
    {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        outline->GetColor(color.which, red, green, blue);
        WriteAttrColor(out, color.name, red, green, blue);
    }
    const Uint32 style = outline->GetStyle();
    for (const sOutlineStyleWord& entry : kOutlineStyleWords)
        if (style & entry.bit)
            WriteAttrWord(out, "style", entry.name);
    const Sint32 count = outline->GetPointCount();
    if (count <= 0 || count > 0x10000)
        return;
    std::vector<cIKWWinOutline::sPoint> points(static_cast<std::size_t>(count));
    if (outline->GetPoints(points.data()))
        for (const cIKWWinOutline::sPoint& point : points)
            WriteAttrPoint(out, "node", point.x, point.y);
}
