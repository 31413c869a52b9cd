/*
 * Serves a rule text as single tokens from a one-line buffer. GetToken refills the buffer through
 * ReadTextLine when it is used up, and a token given back is served before the buffer is looked
 * at.
 */
#include "networks/rules/RuleTokenReader.h"

bool RuleTokenReader::ReadTextLine(std::string& out)
{
    out.clear();
    if (mPosition >= mText.size())
        return false;
    const size_t end = mText.find_first_of("\r\n", mPosition);
    if (end == std::string_view::npos)
    {
        out.assign(mText.substr(mPosition));
        mPosition = mText.size();
    }
    else
    {
        out.assign(mText.substr(mPosition, end - mPosition));
        const char other = mText[end] == '\r' ? '\n' : '\r';
        mPosition = end + 1;
        // Only the other character joins the pair, so two LFs in a row remain two lines.
        if (mPosition < mText.size() && mText[mPosition] == other)
            ++mPosition;
    }
    ++mLinesRead;
    return true;
}

bool RuleTokenReader::GetToken(std::string& out)
{
    if (mbHasPushedBack)
    {
        mbHasPushedBack = false;
        out = std::move(mPushedBack);
        return true;
    }
    for (;;)
    {
        if (mBufferPosition >= mBuffer.size())
        {
            std::string line;
            do
            {
                if (!ReadTextLine(line))
                    return false;
            } while (line.empty() || line[0] == ';');
            mBuffer = std::move(line);
            // The added comma ends the last token of the line as well, so the find below cannot
            // fail.
            mBuffer += ',';
            mBufferPosition = 0;
            mBufferLine = mLinesRead;
        }
        const size_t comma = mBuffer.find(',', mBufferPosition);
        out.assign(mBuffer, mBufferPosition, comma - mBufferPosition);
        mBufferPosition = comma + 1;
        if (!out.empty())
        {
            mTokenLine = mBufferLine;
            return true;
        }
    }
}

void RuleTokenReader::PushBack(const std::string& token)
{
    // There is one slot: a second call before the next GetToken replaces the first token.
    mPushedBack = token;
    mbHasPushedBack = true;
}
