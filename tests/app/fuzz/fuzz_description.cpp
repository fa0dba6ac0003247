// Any bytes as an update's description: the reader answers without a crash and in one
// pass (libFuzzer's -timeout catches a slow input), keeps a start of the text that fits
// the cap and ends between characters, and the text it gives is never longer than what it
// read: markup only ever shrinks.

#include <cstdint>
#include <cstdlib>

#include "app/updates/checks/description_text.h"

using namespace glimfen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString in = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // A small cap too, so that inputs of every length are cut somewhere.
    for (const qsizetype cap : {qsizetype(7), maxDescriptionBytes}) {
        const QString cut = utf8Prefix(in, cap);
        if (!in.startsWith(cut) || cut.toUtf8().size() > cap)
            std::abort();
        if (cut.size() < in.size() && (!cut.isEmpty() && cut.back().isHighSurrogate()))
            std::abort();
        if (in.toUtf8().size() <= cap && cut != in)
            std::abort();
    }
    const QString text = htmlText(in);
    if (text.size() > in.size())
        std::abort();
    if (!in.contains(u'<') && !in.contains(u'&') && text != in)
        std::abort();
    const QString shown = descriptionText(in);
    if (shown.size() > utf8Prefix(in, maxDescriptionBytes).size())
        std::abort();
    return 0;
}
