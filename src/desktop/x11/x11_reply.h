#pragma once
// Replies and events that xcb hands over are malloc'd; each is freed by its owner.

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace glimfen {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The atom of a name (interned if new), or XCB_ATOM_NONE when the server did not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace glimfen
