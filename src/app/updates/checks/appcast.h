#pragma once
// The update feed: an RSS 2.0 document (an "appcast") whose items each describe one
// release. An item's version is the appcast `version` attribute of its enclosure or a
// `version` element; it may also carry a short version text for people, a link to its
// download page and a description. This file is plain parsing and comparison: no network,
// no files, no user interface.
//
// The reader is a streaming pull parser that takes no document type declaration at all:
// a feed with a DTD is refused before any entity in it could be expanded, and nothing
// outside the document is ever loaded.

#include <compare>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace glimfen {

// A dotted-number version: "1.10.2". Components compare as numbers of any length (1.10 is
// newer than 1.9), missing components count as 0 (1.2 equals 1.2.0). Anything else, a
// suffix like "-beta" included, is not a version.
class Version {
public:
    static std::optional<Version> parse(QStringView text);

    std::strong_ordering operator<=>(const Version& other) const;
    bool operator==(const Version& other) const { return (*this <=> other) == 0; }

    // The components with leading zeros removed, joined with dots.
    QString toString() const;

private:
    // Each component's digits without leading zeros ("0" is empty), trailing zero
    // components removed, so equal versions have equal lists.
    std::vector<QString> m_parts;
};

struct AppcastItem {
    QString version;       // as written in the feed (trimmed); parses as a Version
    QString shortVersion;  // the version for people, when the feed gives one
    QString link;          // the download page, as written
    QString description;   // as written (may be HTML)

    // The version shown to people: the short version text, else the version.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

struct AppcastReading {
    // Empty when the feed was read; else why not ("the feed is not valid XML (line 3: ...)").
    QString error;
    // Items whose version parses, in document order.
    std::vector<AppcastItem> items;
};

// Reads a whole feed. Items without a version that parses are left out.
AppcastReading readAppcast(const QByteArray& bytes);

// The newest item newer than `running`; absent when there is none. Of several items with
// the same version the first in the feed wins.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const Version& running);

} // namespace glimfen
