#pragma once
// What the Plasma host offers in the panel: "Use as Plasma wallpaper" until every desktop
// shows our plugin (plasmashell is asked, never waited for), with a sentence that says what
// it does and, afterwards, what happened.

#include <memory>

#include "desktop/host_offers.h"

namespace glimfen {

std::unique_ptr<HostOffers> makePlasmaOffers();

} // namespace glimfen
