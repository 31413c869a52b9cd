#include "programs/makedata/VYRCivicTable.h"

#include "programs/makedata/VYRBoxModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

namespace
{

// The group of the buildings' exemplars, of their models and of the lots; the exemplar type
// of a building and of a lot configuration.
constexpr Uint32 kModelType = 0x5ad0e817;
constexpr Uint32 kModelGroup = 0x5a4e0003;
constexpr Uint32 kBuildingType = 2;
constexpr Uint32 kLotType = 0x10;
// A lot's instance is its building's with the top nibble 6 for 5; the icon's runs beside the
// other menu icons.
constexpr Uint32 kLotInstanceMask = 0x0fffffff;
constexpr Uint32 kLotInstanceTop = 0x60000000;
constexpr Uint32 kIconBase = 0x14410000;
// A cell of the city is 16 units across; a building stands 4 in from its lot's edges.
constexpr Uint32 kCellSide = 16;
constexpr Uint32 kLotMargin = 4;

enum class eValue
{
    kUint8,
    kUint32,
    kSint32,
    kFloat32,
    // Words that name the travel modes of a transit stop: its transfer points.
    kModes
};

struct sColumn
{
    const char* name;
    Uint32 property;
    const char* label;
    eValue value;
    // A column every row of the kind must give a value in.
    bool required = false;
};

// A property every building of the kind carries as it stands.
struct sFixed
{
    Uint32 property;
    const char* line;
};

struct sKind
{
    const char* name;
    Uint32 department;
    Uint32 lineItem;
    Uint32 purpose;
    std::vector<sColumn> columns;
    std::vector<sFixed> fixed;
    // A prop every lot of the kind stands at its back corner; 0 for none.
    Uint32 lotProp = 0;
    // A prop every lot of the kind stands at each end of its building's runway; 0 for none.
    Uint32 runwayEnd = 0;
    // A lot of the kind stands at the water's edge: its front row is water, its building
    // reaches over it to the lot's front edge and the levelling leaves the water's ground be.
    bool waterFront = false;
};

const std::vector<sKind>& Kinds()
{
    static const std::vector<sKind> kinds = {
        {"police",
         0xa2963983,
         1,
         0x0a567baa,
         {{"radius", 0x48d71ed2, "PoliceRadius", eValue::kFloat32},
          {"strength", 0x48d71ed0, "PoliceCentreValue", eValue::kSint32},
          {"cars", 0x48d71ed5, "PoliceCars", eValue::kUint32}},
         {{0x48d71ed1, "{\"PoliceEdgeValue\"}=Sint32:0:{0}"},
          {0x48d71ed9, "{\"PoliceCarCentreValue\"}=Sint32:0:{100}"},
          {0x48d71eda, "{\"PoliceCarEdgeValue\"}=Sint32:0:{0}"},
          {0x48d71edb, "{\"PoliceCarRadius\"}=Float32:0:{160}"}}},
        // A jail is the police's too, booked in the jail department: the capacity is the
        // prisoners it holds.
        {"jail",
         0xa2963984,
         1,
         0xea56768a,
         {{"radius", 0x48d71ed2, "PoliceRadius", eValue::kFloat32},
          {"strength", 0x48d71ed0, "PoliceCentreValue", eValue::kSint32},
          {"cars", 0x48d71ed5, "PoliceCars", eValue::kUint32},
          {"capacity", 0x48d71ee0, "PoliceJailCapacity", eValue::kUint32}},
         {{0x48d71ed1, "{\"PoliceEdgeValue\"}=Sint32:0:{0}"},
          {0x48d71ed9, "{\"PoliceCarCentreValue\"}=Sint32:0:{100}"},
          {0x48d71eda, "{\"PoliceCarEdgeValue\"}=Sint32:0:{0}"},
          {0x48d71edb, "{\"PoliceCarRadius\"}=Float32:0:{160}"}}},
        {"fire",
         0x28f55a9f,
         1,
         0xea567bc3,
         {{"radius", 0x08f55dc2, "FireRadius", eValue::kFloat32},
          {"strength", 0x08f55dc0, "FireCentreValue", eValue::kSint32},
          {"engines", 0x08f55dc5, "FireEngines", eValue::kUint32}},
         {{0x08f55dc1, "{\"FireEdgeValue\"}=Sint32:0:{0}"},
          {0x29233e9a, "{\"FireEngineCentreValue\"}=Sint32:0:{100}"},
          {0x29233e9b, "{\"FireEngineEdgeValue\"}=Sint32:0:{0}"},
          {0x29233e9c, "{\"FireEngineRadius\"}=Float32:0:{160}"}}},
        {"health",
         0x09188f42,
         0,
         0xca565486,
         {{"capacity", 0x69220415, "HealthCapacity", eValue::kUint32},
          {"radius", 0x091b42a2, "HealthRadius", eValue::kFloat32}},
         {{0x2921a9cc, "{\"HealthDistanceCurve\"}=Float32:6:{0,100,70,100,100,20}"}}},
        {"school",
         0x09188f4c,
         0,
         0xea5654b6,
         {{"capacity", 0x8922041b, "SchoolCapacity", eValue::kUint32},
          {"radius", 0x691b42b3, "SchoolRadius", eValue::kFloat32}},
         {{0xe921a936, "{\"SchoolDistanceCurve\"}=Float32:6:{0,100,70,100,100,20}"}}},
        {"park",
         0x8a4260a6,
         0,
         0xca639989,
         {{"effect", 0x27812850, "ParkEffect", eValue::kSint32}},
         {}},
        {"water",
         0xaa4014b4,
         0,
         0xca58c9d5,
         {{"capacity", 0x88ed3303, "WaterCapacity", eValue::kUint32}},
         {{0x48f23a7e, "{\"WaterSourceKind\"}=Uint8:0:{0x02}"},
          {0x8a1e07ee, "{\"OutputByWear\"}=Float32:4:{0,1,100,1}"}}},
        {"garbage",
         0x6a42a8f5,
         0,
         0xca58edc7,
         {{"capacity", 0xa8ebcf0c, "IncineratorCapacity", eValue::kUint32}},
         {}},
        {"transit",
         0xc921ceeb,
         0,
         0xca550301,
         {{"modes", 0xe90e25a1, "TransferPoints", eValue::kModes},
          {"capacity", 0xe90e25a3, "TransferCapacity", eValue::kFloat32}},
         {{0xe90e25a2, "{\"TransferWeightFactor\"}=Float32:0:{1}"}}},
        // A port's upkeep is its stage's, which the port developer books: the row gives none.
        // An airport may keep an airplane of a kind (1 to 5) on its lot; its lot stands a
        // runway end at each end of the runway, the pair the airplanes find their runway by.
        {"airport",
         0,
         0,
         0,
         {{"aircraft", 0x0bfa15a5, "LotAircraft", eValue::kUint8}},
         {},
         0,
         0x5a4ec003},
        // A seaport may keep a boat moored at its quay, and its lot stands the harbour light
        // there, which the seaport developer turns red where no water leads to the sea. Its
        // quay stands over the water the boat moors on.
        {"seaport",
         0,
         0,
         0,
         {{"berth", 0x4c18336d, "BerthBoat", eValue::kUint8}},
         {},
         0x5a4ec002,
         0,
         true},
        // A landmark draws people to the homes and shops around it as far as its department
        // funds it: the effect is its strength and its reach in cells. Its tag lets one of it
        // stand in a city.
        {"landmark",
         0xea59717a,
         0,
         0xaa59670c,
         {{"effect", 0x2781284f, "LandmarkEffect", eValue::kSint32},
          {"tag", 0xea2e078b, "UniqueTag", eValue::kUint32, true}},
         {}},
        // A reward stays off its menu until the advice of its instance offers it, and one of it
        // stands in a city.
        {"reward",
         0x2a5a723f,
         0,
         0xaa59670c,
         {{"tag", 0xea2e078b, "UniqueTag", eValue::kUint32, true}},
         {{0xea3209f8, "{\"Reward\"}=Bool:0:{true}"}}},
    };
    return kinds;
}

// The columns of every kind.
constexpr const char* kCommonColumns[] = {"instance", "name",   "groups", "cells",  "height",
                                          "model",    "colour", "cost",   "upkeep", "text"};
// Columns every kind may have: the power the building draws and the days it takes to build.
const std::vector<sColumn> kOptionalColumns = {
    {"power", 0x27812854, "PowerConsumed", eValue::kUint32},
    {"days", 0x499afa38, "ConstructionDays", eValue::kUint8}};

// Travel modes of a stop, and the travel type the traveller on foot changes to there.
const std::map<std::string, Uint8> kModes = {{"bus", 2}, {"rail", 3}, {"subway", 6}};
// A transfer point: an entry (0) or exit (0x82) point, the four edges, the types in and out.
constexpr Uint8 kEntryPoint = 0x00;
constexpr Uint8 kExitPoint = 0x82;
constexpr Uint8 kAllEdges = 0xf0;

const char* const kModels[] = {"house", "farm", "shop", "factory", "block", "box"};

struct sRefused
{
    std::string why;
};

[[noreturn]] void Refuse(const std::string& why)
{
    throw sRefused{why};
}

std::string Hex(Uint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string Hex8(Uint32 value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value & 0xff);
    return text;
}

std::vector<std::string> Split(const std::string& word, char by)
{
    std::vector<std::string> parts;
    std::stringstream in(word);
    for (std::string part; std::getline(in, part, by);)
        parts.push_back(part);
    return parts;
}

Uint32 Whole(const std::string& word, const std::string& column, Uint32 largest = 0xffffffffu)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    if (word.empty() || word[0] == '-' || *end != '\0' || value > largest)
        Refuse("the " + column + " \"" + word + "\" is no whole number up to " +
               std::to_string(largest));
    return static_cast<Uint32>(value);
}

Sint32 Signed(const std::string& word, const std::string& column)
{
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        Refuse("the " + column + " \"" + word + "\" is no whole number");
    return static_cast<Sint32>(value);
}

Float32 Decimal(const std::string& word, const std::string& column)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value))
        Refuse("the " + column + " \"" + word + "\" is no number");
    return static_cast<Float32>(value);
}

Uint32 Colour(const std::string& word)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 16);
    if (word.size() != 6 || *end != '\0')
        Refuse("a colour is written RRGGBB, not \"" + word + "\"");
    return static_cast<Uint32>(value);
}

// Text values stand between quotes in the exemplar's text and end at its line.
std::string Text(const std::string& word, const std::string& column)
{
    if (word.find_first_of("\"\n{}") != std::string::npos)
        Refuse("the " + column + " holds a quote, a brace or a line break");
    return word;
}

class cRowWriter
{
public:
    cRowWriter(const sKind& kind, Uint32 layout) : mKind(kind), mLayout(layout) {}

    sVYRCivicBuilding Make(const std::map<std::string, std::string>& row)
    {
        sVYRCivicBuilding out;
        out.instance = Whole(row.at("instance"), "instance");
        if ((out.instance & ~kLotInstanceMask) != 0x50000000)
            Refuse("a building's instance starts with 5, as 0x5a4e....");
        out.lot = (out.instance & kLotInstanceMask) | kLotInstanceTop;
        out.icon = kIconBase | (out.instance & 0xffff);
        const std::string name = Text(row.at("name"), "name");
        const std::vector<std::string> cells = Split(row.at("cells"), 'x');
        if (cells.size() != 2)
            Refuse("the cells are written <across>x<deep>, as 2x2");
        const Uint32 across = Whole(cells[0], "cells", 16);
        const Uint32 deep = Whole(cells[1], "cells", 16);
        if (across == 0 || deep == 0)
            Refuse("a lot is one cell or more each way");
        out.width = static_cast<Float32>(across * kCellSide - 2 * kLotMargin);
        out.depth =
            static_cast<Float32>(deep * kCellSide - (mKind.waterFront ? 1 : 2) * kLotMargin);
        out.height = static_cast<Float32>(Whole(row.at("height"), "height", 256));
        if (out.height == 0.0f)
            Refuse("a building has a height");
        out.model = row.at("model");
        eVYRCivicShape shape;
        if (std::find(std::begin(kModels), std::end(kModels), out.model) == std::end(kModels) &&
            !VYRCivicShapeOf(out.model, shape))
            Refuse("a model is a city building's shape (police, jail, firehouse, clinic, "
                   "school, hall, park, plaza, tank, incinerator, shelter, airstrip, dock, "
                   "clocktower, villa), a house, farm, shop, factory, block or box, not \"" +
                   out.model + "\"");
        out.colour = Colour(row.at("colour"));
        const Uint32 cost = Whole(row.at("cost"), "cost");

        _Line(0x10, "{\"ExemplarType\"}=Uint32:0:{" + Hex(kBuildingType) + "}");
        _Line(0x20, "{\"ExemplarName\"}=String:0:{\"" + name + "\"}");
        _Line(0x899afbad, "{\"ItemName\"}=String:0:{\"" + name + "\"}");
        _Line(0x8a2602a9,
              "{\"ItemDescription\"}=String:0:{\"" + Text(row.at("text"), "text") + "\"}");
        const std::string& groups = row.at("groups");
        if (groups != "-")
            _Array(0xaa1dd396, "OccupantGroups", "Uint32", _Words(groups, eValue::kUint32));
        _Line(0x27812810, "{\"OccupantSize\"}=Float32:3:{" + _Number(out.width) + "," +
                              _Number(out.height) + "," + _Number(out.depth) + "}");
        for (const sColumn& column : mKind.columns)
            _Column(column, row);
        for (const sColumn& column : kOptionalColumns)
            _Column(column, row);
        for (const sFixed& fixed : mKind.fixed)
            _Line(fixed.property, fixed.line);
        const std::string& upkeep = row.at("upkeep");
        // A building without upkeep is booked on no budget line; the checks refuse it.
        if (upkeep != "-")
        {
            char cost64[24];
            std::snprintf(cost64, sizeof cost64, "0x%016llx",
                          static_cast<unsigned long long>(Whole(upkeep, "upkeep")));
            _Line(0xea54d283, "{\"BudgetDepartments\"}=Uint32:1:{" + Hex(mKind.department) + "}");
            _Line(0xea54d284, "{\"BudgetLineItems\"}=Uint32:1:{" + Hex(mKind.lineItem) + "}");
            _Line(0xea54d285, "{\"BudgetPurposes\"}=Uint32:1:{" + Hex(mKind.purpose) + "}");
            _Line(0xea54d286, std::string("{\"BudgetCosts\"}=Sint64:1:{") + cost64 + "}");
            _Line(0xea54d287, "{\"BudgetPercentages\"}=Float32:1:{100}");
        }
        if (!mProperties.count(0x499afa38))
            _Line(0x499afa38, "{\"ConstructionDays\"}=Uint8:0:{0x01}");
        _Line(0xea260589, "{\"ItemLot\"}=Uint32:0:{" + Hex(out.lot) + "}");
        _Line(0x8a2602b8, "{\"ItemIcon\"}=Uint32:0:{" + Hex(out.icon) + "}");
        _Line(0x8a2602b9, "{\"ItemCost\"}=Uint32:0:{" + Hex(cost) + "}");
        _Line(0x27812820, "{\"ModelKey\"}=Uint32:3:{" + Hex(kModelType) + "," + Hex(kModelGroup) +
                              "," + Hex(out.instance) + "}");
        _Line(0x2a499f85, "{\"QueryWindowLayout\"}=Uint32:0:{" + Hex(mLayout) + "}");
        char order[24];
        std::snprintf(order, sizeof order, "0x%016llx", static_cast<unsigned long long>(cost));
        _Line(0x49cac341, std::string("{\"Cost\"}=Sint64:0:{") + order + "}");
        out.exemplarText = _Exemplar(mLines);
        out.lotText = _Lot(name, out, across, deep, mKind);
        return out;
    }

private:
    void _Line(Uint32 property, const std::string& rest)
    {
        if (!mProperties.insert(property).second)
            Refuse("the property " + Hex(property) + " is given twice");
        mLines.push_back(Hex(property) + ":" + rest);
    }

    void _Array(Uint32 property, const char* label, const char* type,
                const std::vector<std::string>& values)
    {
        std::string joined;
        for (const std::string& value : values)
            joined += (joined.empty() ? "" : ",") + value;
        _Line(property, std::string("{\"") + label + "\"}=" + type + ":" +
                            std::to_string(values.size()) + ":{" + joined + "}");
    }

    void _Column(const sColumn& column, const std::map<std::string, std::string>& row)
    {
        const auto found = row.find(column.name);
        if (column.required && (found == row.end() || found->second == "-"))
            Refuse(std::string("every row gives its ") + column.name);
        if (found == row.end() || found->second == "-")
            return;
        const std::string& word = found->second;
        static const std::map<eValue, const char*> kTypes = {{eValue::kUint8, "Uint8"},
                                                             {eValue::kUint32, "Uint32"},
                                                             {eValue::kSint32, "Sint32"},
                                                             {eValue::kFloat32, "Float32"},
                                                             {eValue::kModes, "Uint8"}};
        const std::vector<std::string> values = _Words(word, column.value, column.name);
        if (column.value != eValue::kModes && values.size() == 1)
            _Line(column.property, std::string("{\"") + column.label +
                                       "\"}=" + kTypes.at(column.value) + ":0:{" + values[0] + "}");
        else
            _Array(column.property, column.label, kTypes.at(column.value), values);
    }

    static std::string _Number(Float32 value)
    {
        std::ostringstream out;
        out << std::setprecision(9) << value;
        return out.str();
    }

    static std::vector<std::string> _Words(const std::string& word, eValue value,
                                           const std::string& column = "groups")
    {
        std::vector<std::string> out;
        for (const std::string& part : Split(word, ','))
            switch (value)
            {
                case eValue::kUint8:
                    out.push_back(Hex8(Whole(part, column, 0xff)));
                    break;
                case eValue::kUint32:
                    out.push_back(Hex(Whole(part, column)));
                    break;
                case eValue::kSint32:
                    out.push_back(std::to_string(Signed(part, column)));
                    break;
                case eValue::kFloat32:
                    out.push_back(_Number(Decimal(part, column)));
                    break;
                case eValue::kModes:
                {
                    const auto mode = kModes.find(part);
                    if (mode == kModes.end())
                        Refuse("a stop serves bus, rail or subway, not \"" + part + "\"");
                    // On foot into the mode where the traveller boards, and back out.
                    for (Uint8 byte : {kEntryPoint, kAllEdges, Uint8{0}, mode->second, kExitPoint,
                                       kAllEdges, mode->second, Uint8{0}})
                        out.push_back(Hex8(byte));
                    break;
                }
            }
        if (out.empty())
            Refuse("the " + column + " holds no value");
        return out;
    }

    static std::string _Exemplar(const std::vector<std::string>& lines)
    {
        char count[32];
        std::snprintf(count, sizeof count, "PropCount=0x%08x\r\n",
                      static_cast<Uint32>(lines.size()));
        std::string text = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
        text += count;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    static std::string _Fixed(Float32 units)
    {
        // 16.16 fixed point, as a lot object's positions are written.
        return Hex(static_cast<Uint32>(std::lround(units * 65536.0f)));
    }

    static std::string _Lot(const std::string& name, const sVYRCivicBuilding& building,
                            Uint32 across, Uint32 deep, const sKind& kind)
    {
        const Float32 margin = kLotMargin;
        // The building's front, the lot's first row, stands at the lot's edge over the water.
        const Float32 front = kind.waterFront ? 0.0f : margin;
        const Float32 right = static_cast<Float32>(across * kCellSide) - margin,
                      far = static_cast<Float32>(deep * kCellSide) - margin;
        const Float32 x = static_cast<Float32>(across * kCellSide) / 2, z = (front + far) / 2;
        std::vector<std::string> lines = {
            "0x00000010:{\"ExemplarType\"}=Uint32:0:{" + Hex(kLotType) + "}",
            "0x00000020:{\"ExemplarName\"}=String:0:{\"" + name + " lot\"}",
            "0x88edc789:{\"LotConfigVersion\"}=Uint8:0:{0x02}",
            "0x88edc790:{\"LotSize\"}=Uint8:2:{" + Hex8(across) + "," + Hex8(deep) + "}",
            "0x88edc791:{\"ListedBuildings\"}=Uint32:1:{" + Hex(building.instance) + "}",
            "0x27812837:{\"GrowthStage\"}=Uint8:0:{0x01}",
            "0x4a4a88f0:{\"RoadEdges\"}=Uint8:0:{0x08}",
            "0x88edc900:{\"LotObject0\"}=Uint32:13:{0x00000000,0x00000000,0x00000000," + _Fixed(x) +
                ",0x00000000," + _Fixed(z) + "," + _Fixed(margin) + "," + _Fixed(front) + "," +
                _Fixed(right) + "," + _Fixed(far) + ",0x00000000," +
                Hex(0x10000 | (building.instance & 0xffff)) + "," + Hex(building.instance) + "}"};
        const auto prop = [&](Float32 px, Float32 pz, Uint32 exemplar)
        {
            const Uint32 n = static_cast<Uint32>(lines.size()) - 7;
            lines.push_back(Hex(0x88edc900 + n) + ":{\"LotObject" + std::to_string(n) +
                            "\"}=Uint32:13:{0x00000001,0x00000000,0x00000000," + _Fixed(px) +
                            ",0x00000000," + _Fixed(pz) + "," + _Fixed(px - 1) + "," +
                            _Fixed(pz - 1) + "," + _Fixed(px + 1) + "," + _Fixed(pz + 1) +
                            ",0x00000000," + Hex(((n + 1) << 16) | (building.instance & 0xffff)) +
                            "," + Hex(exemplar) + "}");
        };
        // The front row, whose every cell must be water, and open water two cells deep beyond
        // it for the boat; the lot's ground is levelled round the water.
        if (kind.waterFront)
        {
            const Uint32 n = static_cast<Uint32>(lines.size()) - 7;
            const Float32 row = kCellSide, wide = static_cast<Float32>(across * kCellSide);
            lines.push_back(Hex(0x88edc900 + n) + ":{\"LotObject" + std::to_string(n) +
                            "\"}=Uint32:13:{0x00000005,0x00000000,0x00000000," + _Fixed(x) +
                            ",0x00000000," + _Fixed(row / 2) + ",0x00000000,0x00000000," +
                            _Fixed(wide) + "," + _Fixed(row) + ",0x00000000," +
                            Hex(((n + 1) << 16) | (building.instance & 0xffff)) + ",0x00000001}");
        }
        // In the margin behind the building's right corner, clear of the building.
        if (kind.lotProp)
            prop(right + margin / 2, far + margin / 2, kind.lotProp);
        // On the runway's centre line, a little in from the building's front and back. A lot's
        // objects stand turned half round from its building's model: the model's -x side is
        // the lot's +x side.
        if (kind.runwayEnd)
        {
            const Float32 runway = x - VYRAirstripRunwayX(building.width);
            prop(runway, margin + 2, kind.runwayEnd);
            prop(runway, far - 2, kind.runwayEnd);
        }
        if (kind.waterFront)
            lines.push_back("0x89136440:{\"LotWaterFront\"}=Uint8:0:{0x01}");
        return _Exemplar(lines);
    }

    const sKind& mKind;
    const Uint32 mLayout;
    std::vector<std::string> mLines;
    std::set<Uint32> mProperties;
};

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> std::quoted(word);)
        words.push_back(word);
    return words;
}

} // namespace

bool VYRIsCivicKind(const std::string& kind)
{
    for (const sKind& k : Kinds())
        if (kind == k.name)
            return true;
    return false;
}

bool VYRReadCivicTable(const std::string& kindName, Uint32 layout, const std::string& text,
                       std::vector<sVYRCivicBuilding>& out, sVYRCivicTableRefusal& refusal)
{
    const sKind* kind = nullptr;
    for (const sKind& k : Kinds())
        if (kindName == k.name)
            kind = &k;
    std::istringstream in(text);
    std::vector<std::string> columns;
    unsigned number = 0;
    try
    {
        if (!kind)
            Refuse("no kind of building \"" + kindName + "\"");
        std::set<Uint32> instances;
        for (std::string line; std::getline(in, line);)
        {
            ++number;
            const size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#')
                continue;
            const std::vector<std::string> words = Words(line);
            if (columns.empty())
            {
                for (const std::string& word : words)
                {
                    const bool known =
                        std::find(std::begin(kCommonColumns), std::end(kCommonColumns), word) !=
                            std::end(kCommonColumns) ||
                        std::any_of(kind->columns.begin(), kind->columns.end(),
                                    [&](const sColumn& c) { return word == c.name; }) ||
                        std::any_of(kOptionalColumns.begin(), kOptionalColumns.end(),
                                    [&](const sColumn& c) { return word == c.name; });
                    if (!known)
                        Refuse("a " + kindName + " table has no column \"" + word + "\"");
                    if (std::count(words.begin(), words.end(), word) > 1)
                        Refuse("the column \"" + word + "\" is named twice");
                }
                for (const char* common : kCommonColumns)
                    if (std::find(words.begin(), words.end(), common) == words.end())
                        Refuse(std::string("the table has no column \"") + common + "\"");
                columns = words;
                continue;
            }
            if (words.size() != columns.size())
                Refuse("the row gives " + std::to_string(words.size()) + " words for " +
                       std::to_string(columns.size()) + " columns");
            std::map<std::string, std::string> row;
            for (size_t i = 0; i < columns.size(); ++i)
                row[columns[i]] = words[i];
            sVYRCivicBuilding building = cRowWriter(*kind, layout).Make(row);
            if (!instances.insert(building.instance).second)
                Refuse("the instance " + Hex(building.instance) + " is given twice");
            building.line = number;
            out.push_back(std::move(building));
        }
        if (columns.empty())
        {
            number = 1;
            Refuse("the table names no columns");
        }
    }
    catch (const sRefused& refused)
    {
        refusal.line = number;
        refusal.why = refused.why;
        return false;
    }
    return true;
}
