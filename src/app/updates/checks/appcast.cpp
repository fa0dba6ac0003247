/*
 * Turns the bytes of an update feed into a list of releases and picks the newest one from it. A
 * single forward pass reads the XML, and each helper that consumes an element must leave the
 * reader on that element's end, because the loops take the next end tag they meet as the end of
 * their own parent. Version::parse decides which items count, and its normalised digit lists let
 * versions be compared without converting them to integers. Reading is all or nothing: an error
 * anywhere in the XML leaves no items.
 */
#include "app/updates/checks/appcast.h"

#include <QXmlStreamReader>

namespace glimfen {

namespace {

// The namespace of the appcast extensions to RSS (the enclosure's version attributes and
// the version elements).
const QString appcastNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// With plainToo, an element without any namespace is accepted as well; one in a foreign namespace
// is not.
bool isAppcast(const QXmlStreamReader& xml, QStringView name, bool plainToo)
{
    return xml.name() == name && (xml.namespaceUri() == appcastNamespace || (plainToo && xml.namespaceUri().isEmpty()));
}

bool isPlain(const QXmlStreamReader& xml, QStringView name)
{
    return xml.name() == name && xml.namespaceUri().isEmpty();
}

QString attribute(const QXmlStreamReader& xml, const QString& name)
{
    return xml.attributes().value(appcastNamespace, name).toString().trimmed();
}

// The text of the element the reader stands on (child elements' text included); leaves the
// reader on its end.
QString text(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// Reads one <item>, the reader standing on its start; leaves it on the item's end.
AppcastItem readItem(QXmlStreamReader& xml)
{
    AppcastItem item;
    QString elementVersion, elementShort;
    while (xml.readNextStartElement()) {
        if (isPlain(xml, u"link")) {
            item.link = text(xml);
        } else if (isPlain(xml, u"description")) {
            item.description = text(xml);
        } else if (isPlain(xml, u"enclosure")) {
            // The first enclosure that carries a version wins, and its short version is taken with
            // it so the two belong together. Later enclosures are passed over.
            if (item.version.isEmpty()) {
                item.version = attribute(xml, QStringLiteral("version"));
                item.shortVersion = attribute(xml, QStringLiteral("shortVersionString"));
            }
            // Even an empty enclosure has an end tag. Left unread, it would make
            // readNextStartElement() return false and end the item early.
            xml.skipCurrentElement();
        } else if (isAppcast(xml, u"version", true)) {
            elementVersion = text(xml);
        } else if (isAppcast(xml, u"shortVersionString", true)) {
            elementShort = text(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The enclosure's attributes first; the elements stand in for what it lacks.
    if (item.version.isEmpty())
        item.version = elementVersion;
    // Filled in separately from the version, so an item can have its version from the enclosure
    // and its short text from an element.
    if (item.shortVersion.isEmpty())
        item.shortVersion = elementShort;
    return item;
}

} // namespace

std::optional<Version> Version::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    Version v;
    // Empty parts are kept by the split, so "1..2" and "1." are refused. "01.20.0" is stored as
    // "1", "20" and an empty string, and the loop after this one then drops that last part.
    for (QStringView part : text.split(u'.')) {
        if (part.isEmpty())
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        qsizetype zeros = 0;
        while (zeros < part.size() && part[zeros] == u'0')
            ++zeros;
        v.m_parts.push_back(part.mid(zeros).toString());
    }
    // Only trailing zeros go; the middle one of "1.0.2" stays as an empty string, since removing
    // it would make the version 1.2. "0.0" ends as an empty list.
    while (!v.m_parts.empty() && v.m_parts.back().isEmpty())
        v.m_parts.pop_back();
    return v;
}

std::strong_ordering Version::operator<=>(const Version& other) const
{
    // For 1.10 against 1.9 the second parts are "10" and "9", and the longer one wins. For 1.2
    // against 1.2.1 the missing part reads as an empty string, which is shorter than "1", so 1.2
    // is older.
    const std::size_t n = std::max(m_parts.size(), other.m_parts.size());
    static const QString zero;
    for (std::size_t i = 0; i < n; ++i) {
        const QString& a = i < m_parts.size() ? m_parts[i] : zero;
        const QString& b = i < other.m_parts.size() ? other.m_parts[i] : zero;
        // Without leading zeros, the longer digit string is the larger number.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // For digit strings of equal length, the order of the characters is the order of the
        // numbers.
        if (const int c = a.compare(b); c != 0)
            return c <=> 0;
    }
    return std::strong_ordering::equal;
}

QString Version::toString() const
{
    // Undoes the storage form: an empty list, or an empty part, is written as 0.
    if (m_parts.empty())
        return QStringLiteral("0");
    QStringList parts;
    for (const QString& p : m_parts)
        parts << (p.isEmpty() ? QStringLiteral("0") : p);
    return parts.join(u'.');
}

AppcastReading readAppcast(const QByteArray& bytes)
{
    AppcastReading reading;
    QXmlStreamReader xml(bytes);
    bool sawRoot = false;
    // XML allows a document type declaration only before the root element, so this outer loop
    // meets it before any element has been read.
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Refused outright: a DTD is where entity-expansion bombs and external
            // entities live, and a feed never needs one.
            reading.error = QStringLiteral("the feed has a document type declaration");
            reading.items.clear();
            return reading;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!sawRoot) {
            sawRoot = true;
            if (!isPlain(xml, u"rss")) {
                reading.error = QStringLiteral("the feed is not an RSS document");
                return reading;
            }
            continue;
        }
        // Below <rss>: each <channel>, and the <item>s directly in it.
        if (!isPlain(xml, u"channel")) {
            // Skips the whole subtree, so an item nested in some other element is never taken for
            // one of the channel's.
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (!isPlain(xml, u"item")) {
                xml.skipCurrentElement();
                continue;
            }
            AppcastItem item = readItem(xml);
            if (!xml.hasError() && Version::parse(item.version))
                reading.items.push_back(std::move(item));
        }
    }
    // Checked after the loops because an error in a nested read merely ends them. Items gathered
    // before the error are dropped, so a feed cut off halfway does not pass for a complete one.
    if (xml.hasError()) {
        reading.error = QStringLiteral("the feed is not valid XML (line %1: %2)")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString());
        reading.items.clear();
    } else if (!sawRoot) {
        reading.error = QStringLiteral("the feed is empty");
    }
    return reading;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const Version& running)
{
    std::optional<AppcastItem> best;
    std::optional<Version> bestVersion;
    for (const AppcastItem& item : items) {
        const auto v = Version::parse(item.version);
        // Both comparisons are strict about being newer. With 1.2 running and items 1.3, 1.5,
        // 1.5.0 and 1.4, the result is the 1.5 item: 1.5.0 equals it and so does not replace it.
        if (!v || *v <= running || (bestVersion && *v <= *bestVersion))
            continue;
        best = item;
        bestVersion = v;
    }
    return best;
}

} // namespace glimfen
