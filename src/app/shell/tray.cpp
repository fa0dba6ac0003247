/*
 * Puts up the tray icon once there is somewhere to show it, and turns clicks and menu choices into
 * the callbacks handed to the constructor. The menu is built at once, the icon later: show()
 * probes for a StatusNotifierItem host, then for an XEmbed tray, and makes the icon if either
 * answers. Otherwise a bus watcher and a 3 s timer compete to call makeIcon(), which does its work
 * once and ignores further calls.
 */
#include "app/shell/tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <xcb/xcb.h>

#include "app/look/brand.h"

Q_LOGGING_CATEGORY(glimfenTray, "glimfen.tray", QtInfoMsg)

namespace glimfen {

namespace {

// Serves as the service name, and also as the interface name in the property query.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

QIcon trayIcon()
{
    // Desktops that recolour symbolic icons take the theme's copy when one is installed.
    const QString themeName = QStringLiteral("glimfen-desktop-symbolic");
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QIcon icon;
    // Several sizes let the tray choose a close match instead of scaling one picture.
    for (int px : {16, 22, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(Brand::menuBarIcon(px)));
    return icon;
}

} // namespace

Tray::Tray(Actions actions) : m_actions(std::move(actions))
{
    m_menu = std::make_unique<QMenu>();
    auto add = [this](const QString& text, const std::function<void()>& action) {
        QAction* a = m_menu->addAction(text);
        connect(a, &QAction::triggered, this, [action] {
            if (action)
                action();
        });
    };
    add(QStringLiteral("Show Panel"), m_actions.showPanel);
    add(QStringLiteral("Edge Strips…"), m_actions.showStrips);
    // Without this callback the item is left out; the other items appear regardless and do nothing
    // when their callback is empty.
    if (m_actions.installSaver)
        add(QStringLiteral("Install Screen Saver…"), m_actions.installSaver);
    add(QStringLiteral("Check for Updates…"), m_actions.checkForUpdates);
    m_menu->addSeparator();
    m_pause = m_menu->addAction(QStringLiteral("Pause"));
    m_pause->setCheckable(true);
    // triggered fires when the user picks the item but not on setChecked(), so setPaused() can
    // update the check mark without calling back into m_actions.setPaused.
    connect(m_pause, &QAction::triggered, this, [this](bool on) {
        if (m_actions.setPaused)
            m_actions.setPaused(on);
    });
    m_menu->addSeparator();
    add(QStringLiteral("Quit Glimfen Desktop"), m_actions.quit);
}

Tray::~Tray() = default;

bool Tray::statusNotifierHostRegistered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A watcher may run with no host attached, so its presence is necessary but not enough; the
    // property read below settles it.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcher).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Waits at most one second, so a watcher that hangs delays start-up briefly and then counts as
    // no host.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    // Properties.Get wraps its result in a D-Bus variant, which has to be unwrapped before
    // toBool().
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool Tray::xembedTrayPresent()
{
    // Null when Qt is not running on X11, which means no XEmbed tray.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");
    // The 1 asks for the atom only if it already exists. XCB_ATOM_NONE then means that no client
    // has ever used the name, so there can be no owner.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t a = atom->atom;
    // xcb hands its replies to the caller to free; the atom is copied out first.
    free(atom);
    if (a == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    const bool present = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return present;
}

void Tray::show()
{
    if (m_icon)
        return;
    if (statusNotifierHostRegistered() || xembedTrayPresent()) {
        makeIcon();
        return;
    }
    qCInfo(glimfenTray, "no system tray: open the panel with \"glimfen-desktop --panel\"");
    // A StatusNotifierItem host may come later; so may an XEmbed tray, which only the
    // icon itself would notice.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // If the watcher registers at 1 s, the icon comes at 1.5 s and the 3 s timer finds it
        // made. If it registers at 2.8 s, the timer makes the icon first and the call at 3.3 s
        // returns early.
        m_watcher = std::make_unique<QDBusServiceWatcher>(kWatcher, bus, QDBusServiceWatcher::WatchForRegistration);
        connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] {
            // The watcher registers before its host says so: give the host a moment.
            QTimer::singleShot(500, this, [this] { makeIcon(); });
        });
    }
    // Qt follows an XEmbed tray that appears later once an icon exists; made without a
    // host, Qt would settle on XEmbed for good, so this waits for a StatusNotifierItem
    // host first and gives up on it after a while.
    QTimer::singleShot(3000, this, [this] {
        if (!m_icon)
            makeIcon();
    });
}

void Tray::makeIcon()
{
    if (m_icon)
        return;
    // No later registration matters now. This runs from a timer or from show(), not inside the
    // watcher's own signal, so deleting it here does not destroy a signal's sender.
    m_watcher.reset();
    m_icon = std::make_unique<QSystemTrayIcon>(trayIcon());
    m_icon->setToolTip(QStringLiteral("Glimfen Desktop"));
    // The icon does not own the menu. m_menu is declared before m_icon, so the icon is destroyed
    // first and never points at a deleted menu.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a middle click or a request for the context menu, do not toggle
        // the panel.
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && m_actions.togglePanel)
            m_actions.togglePanel();
    });
    m_icon->show();
    qCInfo(glimfenTray, "tray icon shown");
}

void Tray::setPaused(bool paused)
{
    m_pause->setChecked(paused);
}

QRect Tray::geometry() const
{
    // Before the icon is made this is a null rectangle, so callers need another place to anchor
    // to.
    return m_icon ? m_icon->geometry() : QRect();
}

} // namespace glimfen
