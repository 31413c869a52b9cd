/*
 * Maps an advice's mood and active flag to a look, which is a set of pointers to shared HTML
 * fragments plus four picture ids, and wraps title and message text in those fragments. The
 * fragments live in one static object built on first use, so the pointers in a look stay valid
 * after the call that filled it. Callers get a look first and then pass it to the title and body
 * builders, which dereference its pointers unchecked.
 */
#include "gameui/panels/mypell/VYRAdviceStyles.h"

#include <cstdio>

namespace
{
struct sAdviceStyleTexts
{
    // The open fragments stop inside the FONT tag; titleFace adds the remaining attributes and the
    // closing bracket, so the two must be appended in that order.
    cPXString openAlarm{"<BLINK><FONT COLOR=\"#f70a0b\""};
    cPXString openBad{"<FONT COLOR=\"#b00000\""};
    cPXString openGood{"<FONT COLOR=\"#095a22\""};
    cPXString openPlain{"<FONT COLOR=\"#3f4967\""};
    cPXString openInactive{"<FONT COLOR=\"#8e9499\""};
    cPXString titleFace{" FACE=\"StocletITC TT\" SIZE=3><B>"};
    // Also closes the BLINK that only openAlarm starts, so these two belong together.
    cPXString closeAlarm{"</B></FONT></BLINK>"};
    cPXString closePlain{"</B></FONT>"};
    cPXString body{"<FONT COLOR=\"#3f4967\" FACE=\"Arta\" SIZE=3><I>"};
    cPXString bodyInactive{"<FONT COLOR=\"#8e9499\" FACE=\"Arta\" SIZE=3><I>"};
    cPXString bodyClose{"</I></FONT>"};
    std::array<cPXString, kVYRAdvicePictureCount> pictures;
    cPXString none;

    sAdviceStyleTexts()
    {
        for (Uint32 i = 0; i < kVYRAdvicePictureCount; ++i)
        {
            char link[64];
            std::snprintf(link, sizeof link, "<IMG SRC=\"vyr://HTML/46a006b0/%08X\">",
                          kVYRAdvicePictureFirst + i);
            pictures[i] = cPXString(link);
        }
    }
};

// Built once and kept for the program's life.
const sAdviceStyleTexts& AdviceStyleTexts()
{
    static const sAdviceStyleTexts texts;
    return texts;
}

// Offset 8, for example, yields kVYRAdvicePictureFirst + 8 to + 11.
constexpr std::array<Uint32, 4> AdviceStylePictures(Uint32 first)
{
    return {kVYRAdvicePictureFirst + first, kVYRAdvicePictureFirst + first + 1,
            kVYRAdvicePictureFirst + first + 2, kVYRAdvicePictureFirst + first + 3};
}
} // namespace

sVYRAdviceLook VYRAdviceLookFor(Uint32 mood, bool active)
{
    const sAdviceStyleTexts& texts = AdviceStyleTexts();
    sVYRAdviceLook look;
    look.close = &texts.closePlain;
    look.bodyStyle = &texts.body;
    // Tested before the mood, so an inactive advice of mood 0 is grey and does not blink.
    if (!active)
    {
        look.open = &texts.openInactive;
        look.bodyStyle = &texts.bodyInactive;
        look.pictures = AdviceStylePictures(8);
        return look;
    }
    switch (mood)
    {
        case 0:
            look.open = &texts.openAlarm;
            look.close = &texts.closeAlarm;
            look.pictures = AdviceStylePictures(0);
            break;
        case 1:
            look.open = &texts.openBad;
            look.pictures = AdviceStylePictures(4);
            break;
        case 5:
            look.open = &texts.openGood;
            look.pictures = AdviceStylePictures(12);
            break;
        // Moods 2, 3, 4 and those above 5 end here, with the same pictures as inactive advice.
        default:
            look.open = &texts.openPlain;
            look.pictures = AdviceStylePictures(8);
            break;
    }
    return look;
}

const cPXString& VYRAdvicePictureText(Uint32 instance)
{
    const sAdviceStyleTexts& texts = AdviceStyleTexts();
    // Checking the lower bound first keeps the unsigned subtraction below from wrapping.
    if (instance < kVYRAdvicePictureFirst ||
        instance >= kVYRAdvicePictureFirst + kVYRAdvicePictureCount)
        return texts.none;
    return texts.pictures[instance - kVYRAdvicePictureFirst];
}

cPXString VYRAdviceTitleHtml(const sVYRAdviceLook& look, const char* title)
{
    cPXString html(*look.open);
    html.Append(AdviceStyleTexts().titleFace);
    html.Append(title ? title : "");
    html.Append(*look.close);
    return html;
}

cPXString VYRAdviceBodyHtml(const sVYRAdviceLook& look, const char* message)
{
    // Unlike a title's open fragment, the body style is already a complete tag.
    cPXString html(*look.bodyStyle);
    html.Append(message ? message : "");
    html.Append(AdviceStyleTexts().bodyClose);
    return html;
}
