// Any bytes, read as JSON and decoded as a stored strips record: no crash, and whatever
// decodes survives the round trip through the stored form and gives a page form that
// reads as JSON.

#include <cstdlib>
#include <cstring>

#include <QJsonDocument>
#include <QJsonObject>

#include "settings/edge_strips.h"

using glimfen::EdgeStrips;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const auto decoded = EdgeStrips::decode(doc.object());
    if (!decoded)
        return 0;
    const auto encoded = decoded->encoded();
    if (!encoded || EdgeStrips::decode(*encoded) != decoded)
        std::abort();
    const std::string page = decoded->json();
    if (page.find(' ') != std::string::npos || !QJsonDocument::fromJson(QByteArray::fromStdString(page)).isObject())
        std::abort();
    const auto v = decoded->shaderValues();
    const float lanes[] = {v.o.x, v.o.y, v.o.z, v.o.w};
    for (std::size_t i = 0; i < 4; ++i)
        if (!(*decoded)[EdgeStrips::allCases[i]].on && lanes[i] != 0.0f)
            std::abort();
    return 0;
}
