#include "ui/layout/classes/KWWinTextTickerAttributes.h"

#include "ui/controls/cIKWWinTextTicker.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

constexpr Uint32 kTickerAttrSpeed = 0x1200;
constexpr Uint32 kTickerAttrFrequency = 0x1201;
constexpr Uint32 kTickerAttrMessage = 0x1202;

const KWWinWord kTickerWords[] = {
    {"speed", kTickerAttrSpeed},
    {"frequency", kTickerAttrFrequency},
    {"message", kTickerAttrMessage},
};

// A "(r,g,b)" colour entry makes the colour current for the messages after it.
void _TickerColor(const cKWVariant& value, Uint32& color)
{
    cPXString text;
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    if (value.GetString(text) && KWScanColor(text.ToChar(), red, green, blue))
        color = KWLayoutColorFromRGB(red, green, blue);
}

void _AddTickerMessages(cIKWWinTextTicker* ticker, const KWWinAttrList& attributes)
{
    Uint32 textColor = 0xffffffff;
    Uint32 backColor = 0;
    for (const KWWinAttr& attribute : attributes)
    {
        if (!attribute.value || attribute.value->GetType() != cKWVariant::kTypeString)
            continue;
        if (attribute.id == kKWWinAttrBkgColor)
            _TickerColor(*attribute.value, backColor);
        else if (attribute.id == kKWWinAttrForeColor)
            _TickerColor(*attribute.value, textColor);
        else if (attribute.id == kTickerAttrMessage)
        {
            cKWRefPtr<cPXString> text(cPXString::Create());
            attribute.value->GetString(*text);
            ticker->AddMessage(text.get(), textColor, backColor, 0, nullptr);
        }
    }
}

void _ReadTickerFirstPass(cIKWWin* window, cIKWWinTextTicker* ticker,
                          const KWWinAttrList& attributes)
{
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kTickerAttrSpeed, value))
        ticker->SetSpeed(value);
    if (GetAttrUint32(attributes, kTickerAttrFrequency, value))
        ticker->SetFrequency(value);
    Uint32 fontId = 0;
    switch (KWWinReadFontAttr(window, attributes, fontId))
    {
        case eKWWinFontAttr::kId:
            ticker->SetFont(KWLayoutFontForId(fontId));
            break;
        case eKWWinFontAttr::kNone:
            ticker->SetFont(KWLayoutFontForId(KWLayoutFontIdForName(kKWWinDefaultFontName)));
            break;
        case eKWWinFontAttr::kName:
            break;
    }
    _AddTickerMessages(ticker, attributes);
}

} // namespace

void RegisterKWWinTextTicker(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinTextTicker", kKWWinTextTickerCID, kKWWinTextTickerIID,
                       ReadKWWinTextTickerAttrs, kTickerWords, std::size(kTickerWords));
}

void ReadKWWinTextTickerAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinTextTicker>(window, kKWWinTextTickerIID, attributes, firstPass,
                                          _ReadTickerFirstPass, nullptr);
}

void WriteKWWinTextTickerAttrs(cIKWWinTextTicker* ticker, cPXString& out)
{
    cPXString font;
    if (FormatKeptFont(ticker->GetWindow(), font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    WriteAttrInt(out, "speed", static_cast<Sint32>(ticker->GetSpeed()));
    WriteAttrInt(out, "frequency", static_cast<Sint32>(ticker->GetFrequency()));
}
