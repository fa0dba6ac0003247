// Any bytes as an update feed: the reader answers without a crash, gives items only when
// it read the feed, every item's version parses, and the newest update is newer than the
// running version and not older than any item.

#include <cstdlib>

#include "app/updates/checks/appcast.h"

using glimfen::Version;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const glimfen::AppcastReading r = glimfen::readAppcast(bytes);
    if (!r.error.isEmpty() && !r.items.empty())
        std::abort();
    const Version running = *Version::parse(u"1.9");
    for (const auto& item : r.items)
        if (!Version::parse(item.version))
            std::abort();
    if (const auto update = glimfen::newestUpdate(r.items, running)) {
        const Version v = *Version::parse(update->version);
        if (!(v > running))
            std::abort();
        for (const auto& item : r.items)
            if (*Version::parse(item.version) > v)
                std::abort();
    }
    // The version order is a total order on whatever the feed wrote.
    for (std::size_t i = 0; i + 1 < r.items.size() && i < 8; ++i) {
        const Version a = *Version::parse(r.items[i].version);
        const Version b = *Version::parse(r.items[i + 1].version);
        if ((a < b) == (b < a) && a != b)
            std::abort();
        if ((a == b) != (*Version::parse(a.toString()) == b))
            std::abort();
    }
    return 0;
}
