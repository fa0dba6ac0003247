/*
 * Makes plain text of a release description that may be HTML. The input is first cut to a byte
 * limit, then, if it looks like rich text, scanned once from left to right: references are
 * decoded, tags and comments dropped, and block elements turned into line breaks. The scanner
 * builds no document and loads nothing. It has to cope with broken markup, since the cut can fall
 * inside a tag or a reference.
 */
#include "app/updates/checks/description_text.h"

#include <array>

#include <QTextDocument>

namespace glimfen {

namespace {

// Elements whose contents are not text a person reads.
constexpr std::array<QLatin1StringView, 3> kHidden{QLatin1StringView("script"), QLatin1StringView("style"),
                                                   QLatin1StringView("title")};
// Elements that stand on lines of their own.
constexpr std::array<QLatin1StringView, 28> kBlocks{
    QLatin1StringView("address"), QLatin1StringView("article"), QLatin1StringView("aside"),
    QLatin1StringView("blockquote"), QLatin1StringView("br"), QLatin1StringView("dd"), QLatin1StringView("div"),
    QLatin1StringView("dl"), QLatin1StringView("dt"), QLatin1StringView("footer"), QLatin1StringView("h1"),
    QLatin1StringView("h2"), QLatin1StringView("h3"), QLatin1StringView("h4"), QLatin1StringView("h5"),
    QLatin1StringView("h6"), QLatin1StringView("header"), QLatin1StringView("hr"), QLatin1StringView("li"),
    QLatin1StringView("ol"), QLatin1StringView("p"), QLatin1StringView("pre"), QLatin1StringView("section"),
    QLatin1StringView("table"), QLatin1StringView("td"), QLatin1StringView("th"), QLatin1StringView("tr"),
    QLatin1StringView("ul")};

template <std::size_t N>
bool among(QStringView name, const std::array<QLatin1StringView, N>& names)
{
    for (QLatin1StringView n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    // Digits are needed for names such as h1.
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// The character a reference at text[i] ('&') stands for, and its length; false when it is
// none we decode.
bool reference(QStringView text, qsizetype i, char32_t* c, qsizetype* length)
{
    // Looks at no more than 12 characters, so a stray '&' does not cause a search through the rest
    // of the text. A result below 2 means no semicolon in reach, or nothing between it and the
    // '&'. For "&#8212;" it is 6, the body is "#8212" and the length 7.
    const qsizetype semi = text.sliced(i, std::min<qsizetype>(12, text.size() - i)).indexOf(u';');
    if (semi < 2)
        return false;
    const QStringView body = text.sliced(i + 1, semi - 1);
    *length = semi + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const uint v = body.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Refuses zero, values beyond Unicode's last code point and surrogates, none of which
        // stands for a character; the reference then stays in the text as written.
        if (!ok || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        *c = v;
        return true;
    }
    static constexpr struct {
        const char* name;
        char32_t c;
    } named[] = {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U' '}};
    // Names match in exact case only, so "&AMP;" is left as it stands.
    for (const auto& n : named)
        if (body == QLatin1StringView(n.name)) {
            *c = n.c;
            return true;
        }
    return false;
}

} // namespace

// Counts the bytes the text would take in UTF-8 and stops before the character that would pass the
// limit. "aé€" takes 1 + 2 + 3 bytes, so a limit of 5 gives "aé". A surrogate pair is counted and
// stepped over as one, so it is never split.
QString utf8Prefix(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0, i = 0;
    while (i < text.size()) {
        const char16_t u = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        // A lone surrogate is written as U+FFFD, three bytes.
        const qsizetype n = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += pair ? 2 : 1;
    }
    return text.first(i).toString();
}

QString htmlText(QStringView html)
{
    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == u'&') {
            char32_t decoded = 0;
            qsizetype length = 0;
            if (reference(html, i, &decoded, &length)) {
                // Goes straight to the output and is not scanned again: "&lt;b&gt;" becomes the
                // text "<b>", not a tag.
                out += QStringView(QChar::fromUcs4(decoded));
                i += length;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        const QChar next = i + 1 < n ? html[i + 1] : QChar();
        // A '<' opens a tag only before a letter, '/', '!' or '?', so "a < b" keeps its sign, as
        // does a '<' at the very end.
        if (c != u'<' || !(isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?')) {
            out += c;
            ++i;
            continue;
        }
        if (html.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            // A comment that is never closed swallows the rest of the text.
            i = end < 0 ? n : end + 3;
            continue;
        }
        // The tag's end: the first '>' outside a quoted attribute value.
        qsizetype j = i + 1;
        // Holds the open quote character, or null outside quotes. In <a title="x>y"> the first '>'
        // is therefore passed over and the second ends the tag.
        QChar quote;
        for (; j < n; ++j) {
            const QChar t = html[j];
            if (!quote.isNull()) {
                if (t == quote)
                    quote = QChar();
            } else if (t == u'"' || t == u'\'') {
                quote = t;
            } else if (t == u'>') {
                break;
            }
        }
        // A tag that never ends, as the cut may leave it, is dropped together with all that
        // follows.
        if (j >= n)
            break;
        const bool closing = next == u'/';
        qsizetype nameEnd = i + (closing ? 2 : 1);
        while (nameEnd < j && isNameChar(html[nameEnd]))
            ++nameEnd;
        const QStringView name = html.sliced(i + (closing ? 2 : 1), nameEnd - i - (closing ? 2 : 1));
        i = j + 1;
        if (!closing && among(name, kHidden)) {
            // Up to its end tag, or to the end when it has none.
            QString end = QStringLiteral("</") + name.toString();
            qsizetype at = html.indexOf(end, i, Qt::CaseInsensitive);
            // A longer name that merely begins the same does not count: "</titles>" does not end a
            // title element.
            while (at >= 0 && at + end.size() < n && isNameChar(html[at + end.size()]))
                at = html.indexOf(end, at + end.size(), Qt::CaseInsensitive);
            const qsizetype close = at < 0 ? -1 : html.indexOf(u'>', at);
            i = close < 0 ? n : close + 1;
            continue;
        }
        // Opening and closing tags both break the line, but never twice in a row:
        // "<p>One</p><p>Two</p>" gives a break, "One", a break, "Two" and a break.
        if (among(name, kBlocks) && !out.endsWith(u'\n'))
            out += u'\n';
    }
    return out;
}

QString descriptionText(QStringView description)
{
    // Cutting before the scan bounds its work, which means that markup counts towards the limit
    // too.
    const QString cut = utf8Prefix(description, maxDescriptionBytes);
    return Qt::mightBeRichText(cut) ? htmlText(cut) : cut;
}

} // namespace glimfen
