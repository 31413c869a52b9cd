#include "script/KWCommandExpressions.h"

#include "script/KWScriptNumbers.h"
#include "script/cParseError.h"
#include "util/PXNumbers.h"
#include "util/PXSystemInfo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// pi and the degree factors rounded to float, as the language has always had them.
constexpr double kPi = 3.1415927410125732;
constexpr double kE = 2.718281828459045;
constexpr double kToRadians = 0.017453292384743690;
constexpr double kToDegrees = 57.295780181884766;
// Nested parentheses and signs recurse; deeper texts are refused.
constexpr int kMaxDepth = 200;

class cEvaluator
{
public:
    explicit cEvaluator(const char* text) : mp(text) {}

    double Expression()
    {
        _Enter();
        double value = _Term();
        // Expressions compute in doubles: a unit at single precision is raised and left so.
        if (PXGetFPUPrecision() == 0)
            PXSetFPUPrecision(1);
        while (true)
        {
            _Skip();
            if (*mp == '+')
            {
                ++mp;
                value += _Term();
            }
            else if (*mp == '-')
            {
                ++mp;
                value -= _Term();
            }
            else
                break;
        }
        --mDepth;
        return value;
    }
    const char* Position()
    {
        _Skip();
        return mp;
    }

private:
    void _Enter()
    {
        if (++mDepth > kMaxDepth)
            throw cParseError("Expression nested too deeply");
    }
    void _Skip()
    {
        while (*mp == ' ' || (*mp >= '\t' && *mp <= '\r'))
            ++mp;
    }
    void _Expect(char c)
    {
        _Skip();
        if (*mp != c)
            throw cParseError("Expected '%c'", c);
        ++mp;
    }
    double _Term()
    {
        double value = _Power();
        while (true)
        {
            _Skip();
            const char op = *mp;
            if (op != '*' && op != '/' && op != '%')
                return value;
            ++mp;
            const double right = _Power();
            if (op == '*')
                value *= right;
            else if (op == '/')
                value /= right;
            else
                value = value - std::floor(value / right) * right;
        }
    }
    double _Power()
    {
        const double base = _Unary();
        _Skip();
        if (*mp != '^')
            return base;
        ++mp;
        _Enter();
        const double exponent = _Power();
        --mDepth;
        return std::pow(base, exponent);
    }
    double _Unary()
    {
        _Skip();
        int negations = 0;
        while (*mp == '+' || *mp == '-')
        {
            negations += *mp == '-';
            ++mp;
            _Skip();
        }
        const double value = _Primary();
        return negations % 2 ? -value : value;
    }
    double _Primary()
    {
        _Skip();
        const char c = *mp;
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
            return _Number();
        if (c == '(')
        {
            ++mp;
            const double value = Expression();
            _Expect(')');
            return value;
        }
        if (std::isalpha(static_cast<unsigned char>(c)))
            return _Identifier();
        throw cParseError("Bad numerical expression");
    }
    double _Number()
    {
        if (mp[0] == '0' && mp[1] == 'x')
        {
            char* end = nullptr;
            const unsigned long long value = strtoull(mp, &end, 16);
            mp = end == mp ? mp + 1 : end;
            return value > 0xFFFFFFFFull ? 4294967295.0 : static_cast<double>(value);
        }
        const char* start = mp;
        while (std::isdigit(static_cast<unsigned char>(*mp)) || *mp == '.')
            ++mp;
        if (*mp == 'e' || *mp == 'E')
        {
            const char* exponent = mp + 1;
            if (*exponent == '+' || *exponent == '-')
                ++exponent;
            if (std::isdigit(static_cast<unsigned char>(*exponent)))
            {
                mp = exponent;
                while (std::isdigit(static_cast<unsigned char>(*mp)))
                    ++mp;
            }
            else
                mp = exponent;
        }
        return PXAtof(std::string(start, mp).c_str());
    }
    double _Identifier()
    {
        std::string name;
        while (std::isalnum(static_cast<unsigned char>(*mp)) || *mp == '_')
            name.push_back(*mp++);
        if (name == "pi")
            return kPi;
        if (name == "e")
            return kE;
        using cOne = double (*)(double);
        static const struct
        {
            const char* name;
            cOne function;
        } kOne[] = {
            {"sqrt", [](double x) { return std::sqrt(x); }},
            {"exp", [](double x) { return std::exp(x); }},
            {"log", [](double x) { return std::log(x); }},
            {"abs", [](double x) { return std::fabs(x); }},
            {"sin", [](double x) { return std::sin(x); }},
            {"cos", [](double x) { return std::cos(x); }},
            {"tan", [](double x) { return std::tan(x); }},
            {"asin", [](double x) { return std::asin(x); }},
            {"acos", [](double x) { return std::acos(x); }},
            {"atan", [](double x) { return std::atan(x); }},
            {"sind", [](double x) { return std::sin(x * kToRadians); }},
            {"cosd", [](double x) { return std::cos(x * kToRadians); }},
            {"tand", [](double x) { return std::tan(x * kToRadians); }},
            {"dasin", [](double x) { return std::asin(x) * kToDegrees; }},
            {"dacos", [](double x) { return std::acos(x) * kToDegrees; }},
            {"datan", [](double x) { return std::atan(x) * kToDegrees; }},
            {"floor", [](double x) { return std::floor(x); }},
            {"ceil", [](double x) { return std::ceil(x); }},
            {"sqr", [](double x) { return x * x; }},
        };
        for (const auto& one : kOne)
            if (name == one.name)
            {
                _Expect('(');
                const double x = Expression();
                _Expect(')');
                return one.function(x);
            }
        if (name == "pow" || name == "atan2" || name == "datan2")
        {
            _Expect('(');
            const double a = Expression();
            _Expect(',');
            const double b = Expression();
            _Expect(')');
            if (name == "pow")
                return std::pow(a, b);
            return name == "atan2" ? std::atan2(a, b) : std::atan2(a, b) * kToDegrees;
        }
        throw cParseError("Unknown function '%s'", name.c_str());
    }

    const char* mp;
    int mDepth = 0;
};

// Evaluates the token; false when evaluation stopped before the token's end.
bool _Evaluate(const cPXString& token, double& value)
{
    const char* end = nullptr;
    value = EvaluateExpression(token.ToChar(), &end);
    return end == token.ToChar() + token.size();
}

} // namespace

double EvaluateExpression(const char* text, const char** end)
{
    if (!text || !*text)
        throw cParseError("empty expression");
    cEvaluator evaluator(text);
    const double value = evaluator.Expression();
    const char* rest = evaluator.Position();
    if (*rest)
        throw cParseError("Garbage at end of expression");
    if (end)
        *end = rest;
    return value;
}

double ParseRealArgument(const cPXString& token)
{
    double value = 0;
    if (!_Evaluate(token, value))
        throw cParseError("Bad real number");
    return value;
}

Sint32 ParseIntegerArgument(const cPXString& token)
{
    double value = 0;
    if (!_Evaluate(token, value))
        throw cParseError("Bad integer");
    return static_cast<Sint32>(KWRoundToLow32(value));
}

Uint32 ParseUnsignedArgument(const cPXString& token)
{
    double value = 0;
    if (!_Evaluate(token, value))
        throw cParseError("Bad unsigned integer");
    return KWTruncateToLow32(value);
}

bool ParseBoolArgument(const cPXString& token)
{
    cPXString lower(token);
    lower.MakeLower();
    if (lower.IsEqual("true") || lower.IsEqual("on"))
        return true;
    if (lower.IsEqual("false") || lower.IsEqual("off") || lower.IsEmpty())
        return false;
    return ParseUnsignedArgument(token) != 0;
}

void FormatReal(double value, cPXString& out)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%g", value);
    if (char* comma = strchr(buffer, ','))
        *comma = '.';
    out = buffer;
}
