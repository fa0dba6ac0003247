#pragma once
// A small reader for "--name value" command lines with clear messages for bad input.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimfen::cli {

// Bad command-line input: the message is shown to the user and the exit code is 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Args {
public:
    Args(std::vector<std::string> words) : m_words(std::move(words)) {}

    bool done() const { return m_pos >= m_words.size(); }
    // The next word (an option name, or a stray word).
    const std::string& next() { return m_words[m_pos++]; }
    // The value of the option just read; a UsageError when there is none.
    std::string value(const std::string& option);

private:
    std::vector<std::string> m_words;
    std::size_t m_pos = 0;
};

double parseNumber(const std::string& option, const std::string& text);
long long parseInteger(const std::string& option, const std::string& text, long long lo, long long hi);
// "WxH" with both positive ("1440x900").
void parseSize(const std::string& option, const std::string& text, double& w, double& h);
// "X,Y".
void parsePair(const std::string& option, const std::string& text, double& x, double& y);

} // namespace glimfen::cli
