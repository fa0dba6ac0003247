/*
 * Ties Qt's screen names to RandR ids and reads a monitor's rectangle from its id. Both functions
 * ask the server afresh with blocking requests and keep nothing between calls, so answers follow
 * the current setup at the cost of several round trips. A failed reply ends in 0 or no rectangle,
 * which callers must expect.
 */
#include "desktop/x11/randr_identity.h"

#include <QString>
#include <xcb/randr.h>

#include "desktop/x11/x11_reply.h"

namespace glimfen {

namespace {
template <class T>
using Reply = XcbReply<T>;

QString atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    // An empty name cannot match in randrDisplayID, which turns away an empty wanted name at the
    // start.
    if (!r)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}
} // namespace

std::uint32_t randrDisplayID(xcb_connection_t* c, xcb_window_t root, const QString& name)
{
    if (!c || name.isEmpty())
        return 0;
    const QByteArray wanted = name.toUtf8();

    // RandR expects a client to state the version it speaks before its other requests; the answer
    // also decides whether monitors can be asked for.
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version)
        return 0;

    if (version->major_version > 1 || version->minor_version >= 5) {
        // The 1 asks for active monitors only. If the request fails or no name matches, the search
        // goes on to the outputs below.
        Reply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                if (atomName(c, it.data->name).toUtf8() == wanted)
                    return it.data->name;
            }
        }
    }

    // The "current" form returns what the server already knows, without making it probe the
    // hardware, which can be slow.
    Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!res)
        return 0;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    for (int i = 0; i < count; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr));
        // One output that cannot be read does not end the search; the others may still match.
        if (!info)
            continue;
        const QByteArray n(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                           xcb_randr_get_output_info_name_length(info.get()));
        if (n == wanted)
            return outputs[i];
    }
    return 0;
}

std::optional<QRect> randrMonitorRect(xcb_connection_t* c, xcb_window_t root, std::uint32_t displayID)
{
    if (!c || displayID == 0)
        return std::nullopt;
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // The monitors request came with RandR 1.5, so an older server is not asked.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return std::nullopt;
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!monitors)
        return std::nullopt;
    // The id is compared with the monitor's name atom, the same value randrDisplayID returns from
    // its monitor search, so a monitor resized under the same name is still found, with its new
    // size.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it))
        if (it.data->name == displayID)
            return QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    return std::nullopt;
}

} // namespace glimfen
