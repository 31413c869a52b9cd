/*
 * Turns the small register numbers that programs use into register ids by one table lookup, and
 * hands back whatever the table does not translate.
 */
#include "audio/engine/SndRegisterTable.h"

#include <iterator>

namespace
{
// 0 marks a number that stands for itself.
constexpr Uint32 kSndRegisterIds[] = {
    0xff141c48, 0xff9250b3, 0xff9ec945, 0xff1885be, 0xff87faa9, 0xff6a6fb6, 0xff66f640, 0xffe0babb,
    0xff7fc5ac, 0xfff98957, 0xfff510a1, 0xff735c5a, 0xff4da274, 0,          0,          0,
    0xff4dcd0d, 0xff5f15e1, 0xffaec905, 0xff050a94, 0xff53dbf3, 0xff90aac8, 0xff3ec880, 0xff099db2,
    0xffb36659, 0xffa9b525, 0xfff3edf2, 0xffae9ddb, 0xffcc156f, 0xffcaa344, 0xffaab623, 0xffa6a614,
    0xffcc4d2d, 0xff4a01d6, 0xff469820, 0xffd4dfbd, 0xff63002c, 0xff706616, 0xff7e5922, 0xff2d16f2,
    0xff47f685, 0xffd1c82f, 0xff0ad592, 0,          0xff245400, 0,          0,          0xffc6e666,
    0xffb0333d, 0xff303b1b, 0,          0xfff7b8df, 0xffb4335c, 0xffd7ee4d, 0xff8dcfd8, 0xff69510b,
    0xffcc3b29, 0xff891eaa, 0xff59fdd8, 0xff2d7cd1, 0xff0246fe, 0xffff4e79, 0xff595ffd, 0xff3c2160,
    0xff444c9a, 0xffc20061, 0xffce9997, 0xffc6b36d, 0xff40ff96, 0xff4c6660, 0,          0,
    0,          0,          0xff734343, 0xffd3d39b, 0xffbdb196, 0xffa42951, 0xff86fe79, 0xff0150f2,
};
// The array takes its length from its initialisers, so this stops the build when an entry is
// dropped or added by mistake.
static_assert(std::size(kSndRegisterIds) == 80, "one id per register number 0..79");
} // namespace

Uint32 SndRegisterId(Uint32 idOrNumber)
{
    // The range test comes first because ids are far larger than the table. Number 12 gives
    // 0xff4da274, 13 finds 0 and stays 13, and 80 is past the end and stays 80.
    if (idOrNumber < std::size(kSndRegisterIds) && kSndRegisterIds[idOrNumber] != 0)
        return kSndRegisterIds[idOrNumber];
    return idOrNumber;
}
