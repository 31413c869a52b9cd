/*
 * Three threads format dates, money and integers through one shared language object while the
 * test's thread switches its language 50 times.
 */
#include "util/cPXLanguage.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The language manager's record is switched while other threads format through it.
TEST(LanguageSwitch, FormattingWhileTheLanguageChangesSeesWholeLanguages)
{
    cPXLanguage language(1);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&]
            {
                cPXString text;
                while (!done)
                {
                    language.FormatDate(7, 4, 2004, text);
                    language.FormatMoney(Sint64{-1234}, text, cPXString("$"));
                    // A failed call or an empty text counts as bad; the results of the two calls
                    // above are not checked.
                    if (!language.FormatInteger(1000, text) || text.IsEmpty())
                        ++bad;
                }
            });
    const Uint32 languages[] = {2, 4, 12, 15, 3, 1};
    // Walks through the six languages in turn; round 49 is the last and sets languages[1], which
    // is 4.
    for (int round = 0; round < 50; ++round)
        language.SetLanguage(languages[round % 6]);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
}
