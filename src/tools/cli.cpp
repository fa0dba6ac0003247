/*
 * Turns the words of a command line into checked values. The parse functions take the option's
 * name along with its text, so each error can quote both. The pair parsers split their text at the
 * first separator and leave each half to a number parser, so every failure reaches the caller as a
 * UsageError.
 */
#include "tools/cli.h"

#include "engine/number_text.h"

#include <charconv>
#include <cmath>

namespace glimfen::cli {

std::string Args::value(const std::string& option)
{
    if (done())
        throw UsageError(option + " needs a value");
    return m_words[m_pos++];
}

double parseNumber(const std::string& option, const std::string& text)
{
    const std::optional<double> v = finiteNumberFromText(text);
    if (!v)
        throw UsageError(option + " takes a number, not \"" + text + "\"");
    return *v;
}

long long parseInteger(const std::string& option, const std::string& text, long long lo, long long hi)
{
    // from_chars skips no spaces and takes no plus sign, and the end check refuses leftovers:
    // "12px" stops at "p" and is an error, not 12. Overflow sets r.ec.
    long long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    const auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e || v < lo || v > hi)
        throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not \"" + text + "\"");
    return v;
}

void parseSize(const std::string& option, const std::string& text, double& w, double& h)
{
    // A second "x" stays in the height text, so "10x20x30" fails on "20x30".
    const auto x = text.find('x');
    if (x == std::string::npos)
        throw UsageError(option + " takes WIDTHxHEIGHT in points, such as 1440x900, not \"" + text + "\"");
    w = double(parseInteger(option, text.substr(0, x), 1, 100000));
    h = double(parseInteger(option, text.substr(x + 1), 1, 100000));
}

void parsePair(const std::string& option, const std::string& text, double& x, double& y)
{
    const auto c = text.find(',');
    if (c == std::string::npos)
        throw UsageError(option + " takes X,Y, such as 300,200, not \"" + text + "\"");
    x = parseNumber(option, text.substr(0, c));
    y = parseNumber(option, text.substr(c + 1));
}

} // namespace glimfen::cli
