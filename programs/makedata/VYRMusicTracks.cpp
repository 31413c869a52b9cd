/*
 * Turns a theme's few lines of text into mono samples. The reader goes through the text line by
 * line, fills the caller's theme and stops at the first line it refuses. The maker adds decaying
 * tones into one buffer of doubles, then scales and fades that buffer into 16-bit samples. It does
 * not check the theme itself: it divides by the tempo and indexes both note lists, so it needs a
 * theme the reader has accepted.
 */
#include "programs/makedata/VYRMusicTracks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{

// The highest pitch a theme's second harmonic may reach: the birds sing above it.
constexpr double kHighestNote = 880.0;
constexpr double kLowestNote = 40.0;

bool ReadPitches(std::istringstream& in, std::vector<double>& out, std::string& why)
{
    for (double hertz; in >> hertz;)
    {
        // Negating the whole range test refuses a NaN too, since each comparison with one is
        // false.
        if (!(hertz >= kLowestNote && hertz <= kHighestNote))
        {
            why = "a note lies between 40 and 880 hertz";
            return false;
        }
        out.push_back(hertz);
    }
    // The loop also ends at a word that is no number; the stream then stops short of its end, so
    // "220 abc" is refused after 220 was stored. Pitches are appended, so a second line of the
    // same kind lengthens the list.
    if (!in.eof() || out.empty())
    {
        why = "a list of notes is of numbers, one at least";
        return false;
    }
    return true;
}

} // namespace

bool VYRReadMusicTheme(const std::string& text, sVYRMusicTheme& theme, Uint32& line,
                       std::string& why)
{
    std::istringstream lines(text);
    line = 0;
    for (std::string each; std::getline(lines, each);)
    {
        // Blank and comment lines count as well, so the number matches the text as an editor shows
        // it.
        ++line;
        const size_t first = each.find_first_not_of(" \t\r");
        if (first == std::string::npos || each[first] == '#')
            continue;
        std::istringstream in(each);
        std::string word;
        in >> word;
        if (word == "seconds" || word == "tempo")
        {
            long value = 0;
            // The last test lets nothing but white space follow the number. Both ranges exclude 0,
            // which keeps 0 free to mean "not given" in the check after the loop.
            if (!(in >> value) || value < (word == "seconds" ? 60 : 40) ||
                value > (word == "seconds" ? 600 : 240) || !(in >> std::ws).eof())
            {
                why = word == "seconds" ? "a theme lasts 60 to 600 seconds"
                                        : "a theme's tempo is 40 to 240 beats a minute";
                return false;
            }
            (word == "seconds" ? theme.seconds : theme.beatsPerMinute) = static_cast<Uint32>(value);
        }
        else if (word == "melody" || word == "bass")
        {
            if (!ReadPitches(in, word == "melody" ? theme.melody : theme.bass, why))
                return false;
        }
        else
        {
            why = "a theme's line is \"seconds\", \"tempo\", \"melody\" or \"bass\"";
            return false;
        }
    }
    line = 0;
    if (theme.seconds == 0 || theme.beatsPerMinute == 0 || theme.melody.empty() ||
        theme.bass.empty())
    {
        why = "a theme gives its seconds, tempo, melody and bass";
        return false;
    }
    return true;
}

std::vector<Sint16> VYRMakeMusicTheme(const sVYRMusicTheme& theme, Uint32 rate, double peak)
{
    const size_t count = static_cast<size_t>(theme.seconds) * rate;
    std::vector<double> mix(count, 0.0);
    const double beat = 60.0 / theme.beatsPerMinute;
    // One note: its pitch with a soft second harmonic, a quick attack and a long fall.
    const auto note = [&](double start, double length, double hertz, double level)
    {
        const size_t from = static_cast<size_t>(start * rate);
        // A note that would run past the theme's end is cut at the buffer's last sample.
        const size_t to = std::min(count, static_cast<size_t>((start + length) * rate));
        const double attack = 0.01 * rate;
        for (size_t i = from; i < to; ++i)
        {
            const double t = static_cast<double>(i - from);
            const double rise = std::min(1.0, t / attack);
            const double fall = std::exp(-2.5 * t / (length * rate));
            // The last hundredth of a second ramps down to nothing, because the fall alone still
            // leaves exp(-2.5), about 8 percent, and cutting that off would click.
            const double end = std::min(1.0, static_cast<double>(to - i) / attack);
            const double phase = 2.0 * M_PI * hertz * t / rate;
            mix[i] += level * rise * fall * end * (std::sin(phase) + 0.25 * std::sin(2.0 * phase));
        }
    };
    // The melody walks a step or two over its notes; each phrase of eight beats starts where
    // the theme starts, so the tune comes round again, and every other phrase varies it.
    Uint32 seed = 0x2545f491u;
    const auto next = [&seed](Uint32 below)
    {
        // The seed starts from a constant, so a theme gives the same tune at each build. Adding,
        // dropping or reordering a draw changes the tune from there on.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % below;
    };
    const Sint32 notes = static_cast<Sint32>(theme.melody.size());
    const size_t beats = static_cast<size_t>(theme.seconds / beat);
    Sint32 at = 0;
    for (size_t b = 0; b < beats; ++b)
    {
        if (b % 8 == 0)
            at = b % 16 == 0 ? 0 : static_cast<Sint32>(next(static_cast<Uint32>(notes)));
        const Sint32 step = static_cast<Sint32>(next(5)) - 2;
        // The step comes after the phrase's start is set: from note 0, the steps -2 to 2 land on
        // 0, 0, 0, 1 and 2.
        at = std::clamp(at + step, 0, notes - 1);
        // Half the beats of a phrase's last bar rest.
        if (b % 8 == 7 && next(2) == 0)
            continue;
        // Each bar's fourth beat rings for two beats and so overlaps the next bar's first.
        const double length = (b % 4 == 3 ? 2.0 : 1.0) * beat;
        note(static_cast<double>(b) * beat, length, theme.melody[static_cast<size_t>(at)], 0.5);
        if (b % 4 == 0)
            note(static_cast<double>(b) * beat, 4.0 * beat, theme.bass[(b / 4) % theme.bass.size()],
                 0.35);
    }
    // Starting just above zero keeps the division below defined when the mix is silent.
    double loudest = 1e-9;
    for (const double value : mix)
        loudest = std::max(loudest, std::fabs(value));
    std::vector<Sint16> samples(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min({1.0, t, static_cast<double>(theme.seconds) - t});
        // The loudest value was measured before the fade, which can only lower a sample. With a
        // peak of at most 1 the result therefore fits 16 bits; the cast itself does not clamp.
        samples[i] = static_cast<Sint16>(std::lround(32767.0 * peak * fade * mix[i] / loudest));
    }
    return samples;
}
