// The lines the game writes where one line is all there is fit it whole: every advice title an
// advisor names, laid out in the ticker's HTML view as the ticker builds it, and the save notice
// and a region's city balloon for a city name of 27 characters. The game's own fonts over the
// DejaVu faces the data set copies, the data set's texts, layouts and font styles.

#include "tests/web/HTMLPageSupport.h"

#include "advisors/advice/cVYRAdvice.h"
#include "gameui/common/cVYRWinAdviceList.h"
#include "gameui/panels/advice/cVYRAdviceListController.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/services/KWFontStyle.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
// A city name as long as the naming dialog lets a player make it look long: 27 characters.
constexpr const char* kLongCityName = "Greater Pixelburg upon Varn";
constexpr Uint32 kAdviceTexts = 0x6a231ea4;
constexpr Uint32 kAppTexts = 0x6a231eaa;

std::string DataFile(const std::string& path)
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/" + path);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
}

// The English texts by group and instance.
std::map<std::pair<Uint32, Uint32>, std::string> EnglishTexts()
{
    std::map<std::pair<Uint32, Uint32>, std::string> texts;
    std::istringstream lines(DataFile("texts/English.txt"));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string group, instance;
        if (!(words >> group >> instance) || group.rfind("0x", 0) != 0)
            continue;
        std::string text;
        std::getline(words >> std::ws, text);
        texts[{Uint32(std::stoul(group, nullptr, 16)), Uint32(std::stoul(instance, nullptr, 16))}] =
            text;
    }
    return texts;
}

// Every title the advisors' scripts name: the first of each title and message pair.
std::set<Uint32> AdviceTitles()
{
    std::set<Uint32> titles;
    const std::regex pair("'text@(0x[0-9a-fA-F]+)',\\s*'text@0x");
    for (const fs::directory_entry& entry :
         fs::directory_iterator(std::string(VH_SOURCE_DIR) + "/data/advisors"))
    {
        const std::string script = DataFile("advisors/" + entry.path().filename().string());
        for (std::sregex_iterator at(script.begin(), script.end(), pair), end; at != end; ++at)
            titles.insert(Uint32(std::stoul((*at)[1].str(), nullptr, 16)));
    }
    return titles;
}

// The window of the id in a layout script: its area and whether its caption is wrapped.
struct sLayoutBox
{
    KWRect area{};
    bool wrapped = false;
    Uint32 font = 0;
};
sLayoutBox LayoutBox(const std::string& file, const std::string& id)
{
    sLayoutBox box;
    std::istringstream lines(DataFile("layouts/" + file));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("id=" + id + " ") == std::string::npos)
            continue;
        std::smatch found;
        if (std::regex_search(line, found,
                              std::regex("area=\\((-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\)")))
            box.area = {std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3]),
                        std::stoi(found[4])};
        box.wrapped = std::regex_search(line, std::regex("\\bwrapped\\b"));
        if (std::regex_search(line, found, std::regex("font=0x([0-9a-fA-F]+)")))
            box.font = Uint32(std::stoul(found[1], nullptr, 16));
    }
    return box;
}

// The font style's entry of the data set's "FontStyle.ini", as the game reads it.
std::string FontStyle(Uint32 id)
{
    std::istringstream lines(DataFile("loose/FontStyle.ini"));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", id);
    for (std::string line; std::getline(lines, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos && line.size() >= 8 &&
                                                  line.compare(line.size() - 8, 8, hex) == 0)
            return line.substr(line.find_first_not_of(' ', equals + 1));
    return "";
}

class LinesFit : public cHTMLPageWorld
{
protected:
    void SetUp() override
    {
        cHTMLPageWorld::SetUp();
        // The game's font folder holds every DejaVu face, not only the plain one.
        fonts->AddFontFolder(cPXString(kFontFolder));
    }
    // The lines the caption takes in its layout box, in the box's font.
    Uint32 LinesOf(const sLayoutBox& box, const std::string& caption)
    {
        Uint32 id = 0;
        cKWRefPtr<cIKWFont> font;
        font.Attach(CreateFontFromStyle(cPXString(FontStyle(box.font).c_str()), &id));
        EXPECT_TRUE(font) << std::hex << box.font;
        if (!font)
            return 0;
        const Uint32 width = Uint32(box.area.right - box.area.left);
        if (!box.wrapped)
            return font->GetTextWidth(caption.c_str(), Uint32(caption.size())) <= width ? 1 : 2;
        return font->CountLines(caption.c_str(), Uint32(caption.size()), width);
    }
    // The lines of the box: one unless its caption is wrapped in a box of more.
    Uint32 LinesHeld(const sLayoutBox& box)
    {
        Uint32 id = 0;
        cKWRefPtr<cIKWFont> font;
        font.Attach(CreateFontFromStyle(cPXString(FontStyle(box.font).c_str()), &id));
        const Sint32 line = font ? std::max(font->GetLineHeight(), 1) : 1;
        return box.wrapped ? Uint32(std::max((box.area.bottom - box.area.top) / line, 1)) : 1;
    }
};

} // namespace

// Each advice title takes one line of the ticker, as the ticker lays its line out.
TEST_F(LinesFit, EveryAdviceTitleTakesOneLineOfTheTicker)
{
    const auto texts = EnglishTexts();
    const std::set<Uint32> titles = AdviceTitles();
    const sLayoutBox ticker = LayoutBox("city-advice.txt", "0xaa12f33c");
    const Sint32 width = ticker.area.right - ticker.area.left;
    ASSERT_GT(width, 0);
    size_t laid = 0;
    for (const Uint32 id : titles)
    {
        // The tutorials' tasks name pages of their own, not advice.
        const auto text = texts.find({kAdviceTexts, id});
        if (text == texts.end())
            continue;
        ++laid;
        SCOPED_TRACE(text->second);
        cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
        advice->GetTitle()->FromChar(text->second.c_str());
        const cPXString line = cVYRAdviceListController::TickerLine(advice.get());
        const cKWRefPtr<cVYRWinAdviceList> list(new cVYRWinAdviceList());
        const cPXString none;
        list->AddItem(none, none, line, line, false, advice.get(), none, false, 0);
        Lay(list->BuildHtml(width), width);
        std::set<Sint32> rows;
        std::vector<cKWHTMLElement*> runs;
        Collect(document->GetRoot(), kHTMLKind_Text, runs);
        for (cKWHTMLElement* element : runs)
        {
            auto* run = static_cast<cKWHTMLTextElement*>(element);
            for (const cKWHTMLTextElement::Fragment& fragment : run->GetFragments())
                if (run->GetText()
                        .substr(fragment.start, fragment.length)
                        .find_first_not_of(" \xa0") != std::string::npos)
                    rows.insert(fragment.rect.top);
        }
        EXPECT_EQ(rows.size(), 1u) << "lines of the title";
    }
    EXPECT_GT(laid, 20u) << "the advisors' titles";
}

// The save notice's title names the city's file, and a region's balloon the city: for a name of
// 27 characters each holds its text whole, in its box and its style.
TEST_F(LinesFit, TheSaveNoticeAndTheCityBalloonHoldALongCityName)
{
    const auto texts = EnglishTexts();
    const std::string notice =
        texts.at({kAppTexts, 0x2a56cda8}) + " (City - " + kLongCityName + ".vyr)";
    const struct
    {
        const char* name;
        sLayoutBox box;
        std::string text;
    } cases[] = {
        {"the save notice's title", LayoutBox("dialog-message.txt", "0xca8cc4b6"), notice},
        {"the balloon's city name", LayoutBox("region-balloon-city.txt", "0x4a552000"),
         kLongCityName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.box.area.right, c.box.area.left);
        EXPECT_LE(LinesOf(c.box, c.text), LinesHeld(c.box)) << c.text;
    }
}
