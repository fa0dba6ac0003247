/*
 * Replaces the panel's rows as a whole and emits changed() each time, even for an identical list.
 */
#include "desktop/host_offers.h"

#include <algorithm>

namespace glimfen {

void HostOffers::setRows(std::vector<HostOffer> rows)
{
    std::erase_if(rows, [](const HostOffer& o) { return o.text.isEmpty() && o.note.isEmpty(); });
    m_rows = std::move(rows);
    Q_EMIT changed();
}

} // namespace glimfen
