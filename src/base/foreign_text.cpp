#include "base/foreign_text.h"

#include <algorithm>

namespace glimfen::base {

namespace {

enum class Kind { keep, space, drop };

Kind kindOf(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
        return Kind::space;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return Kind::drop;
    // Embeddings and overrides (LRE, RLE, PDF, LRO, RLO), isolates (LRI, RLI, FSI, PDI).
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return Kind::drop;
    return Kind::keep;
}

} // namespace

QString foreignText(QStringView text, qsizetype maxChars)
{
    QString out;
    out.reserve(std::min(text.size(), maxChars * 2 + 1));
    qsizetype chars = 0;
    bool cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        } else if (QChar::isSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        const Kind k = kindOf(c);
        if (k == Kind::drop) {
            i += units - 1;
            continue;
        }
        // Leading spaces, and spaces past the cap, do not count; trailing ones are trimmed
        // below.
        const bool space = k == Kind::space || QChar::isSpace(c);
        if (space && (out.isEmpty() || chars == maxChars)) {
            i += units - 1;
            continue;
        }
        if (k == Kind::space)
            c = U' ';
        if (chars == maxChars) {
            cut = true;
            break;
        }
        if (units == 2) {
            out += text[i];
            out += text[i + 1];
            ++i;
        } else {
            out += QChar(char16_t(c));
        }
        ++chars;
    }
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    if (cut && maxChars > 0) {
        // The last character kept gives way to the ellipsis (both halves of a pair).
        if (out.size() >= 2 && out.back().isLowSurrogate() && out[out.size() - 2].isHighSurrogate())
            out.chop(2);
        else if (!out.isEmpty())
            out.chop(1);
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        out += QChar(0x2026);
    }
    return out;
}

} // namespace glimfen::base
