/*
 * Splits rule text into tokens for a parser that may look one token ahead. NextToken either
 * repeats the last code or runs _Scan, which skips blanks and comments, picks the token kind from
 * the first characters and leaves its value in a member for the getters.
 */
#include "networks/rules/RuleTextScanner.h"

#include "util/PXNumbers.h"

#include <cstdlib>

namespace
{

bool RuleTextIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool RuleTextIsHexDigit(char c)
{
    return RuleTextIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool RuleTextIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Sint32 RuleTextScanner::NextToken()
{
    if (mbPushedBack)
    {
        // No scan runs here, so the word or number read last still belongs to the repeated code.
        mbPushedBack = false;
        return mCode;
    }
    mCode = _Scan();
    return mCode;
}

void RuleTextScanner::ReportError(const char* message) const
{
    // Without a hook the message is dropped.
    if (mErrorHook)
        mErrorHook(message, mLine, mErrorContext);
}

Sint32 RuleTextScanner::_Scan()
{
    const size_t size = mText.size();
    for (;;)
    {
        if (mPosition >= size)
            return kEnd;
        const char c = mText[mPosition];
        if (c == ' ' || c == '\t')
            ++mPosition;
        else if (c == '#')
        {
            // The line end itself is left unread, so a comment still ends its statement.
            while (mPosition < size && mText[mPosition] != '\r' && mText[mPosition] != '\n')
                ++mPosition;
        }
        else
            break;
    }
    const size_t start = mPosition;
    const char c = mText[start];
    if (c == '\r' || c == '\n' || c == ';')
    {
        ++mPosition;
        // A CR LF pair is one line end.
        if (c == '\r' && mPosition < size && mText[mPosition] == '\n')
            ++mPosition;
        if (c != ';')
            ++mLine;
        return kEnd;
    }
    // Past the end this gives a null character, which passes none of the tests below.
    const auto next = [this, start, size](size_t offset)
    { return start + offset < size ? mText[start + offset] : '\0'; };
    // A 0x without a hexadecimal digit after it is left to the decimal branch below.
    if (c == '0' && next(1) == 'x' && RuleTextIsHexDigit(next(2)))
    {
        mPosition = start + 2;
        while (mPosition < size && RuleTextIsHexDigit(mText[mPosition]))
            ++mPosition;
        mInteger = PXHexToUint32(std::string(mText.substr(start, mPosition - start)).c_str());
        return kInteger;
    }
    if (RuleTextIsDigit(c) ||
        ((c == '.' || c == '-') && (RuleTextIsDigit(next(1)) || next(1) == '.')))
    {
        mPosition = start + 1;
        bool real = c == '.';
        while (mPosition < size && (RuleTextIsDigit(mText[mPosition]) || mText[mPosition] == '.' ||
                                    mText[mPosition] == 'x'))
            real = real || mText[mPosition++] == '.';
        const std::string number(mText.substr(start, mPosition - start));
        if (real)
        {
            mReal = static_cast<Float32>(PXAtof(number.c_str()));
            return kReal;
        }
        // Base 0 makes a leading zero octal, so 010 gives 8, and -1 wraps to 0xFFFFFFFF.
        mInteger = static_cast<Uint32>(std::strtoul(number.c_str(), nullptr, 0));
        return kInteger;
    }
    if (RuleTextIsLetter(c))
    {
        mPosition = start + 1;
        while (mPosition < size && (RuleTextIsLetter(mText[mPosition]) ||
                                    RuleTextIsDigit(mText[mPosition]) || mText[mPosition] == '_'))
            ++mPosition;
        mWord.assign(mText.substr(start, mPosition - start));
        return kWord;
    }
    // The unsigned cast keeps bytes above 0x7F positive and below the named codes, which start at
    // 256.
    ++mPosition;
    return static_cast<unsigned char>(c);
}
