#include "app/shell/app_shell.h"

#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/look/appearance.h"
#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"
#include "app/saver_install/saver_installer.h"
#include "app/shell/control_service.h"
#include "app/shell/program_windows.h"
#include "app/shell/shell_adapters.h"
#include "app/shell/shell_log.h"
#include "app/shell/tray.h"
#include "app/shell/update_calls.h"
#include "app/shell/window_icon.h"
#include "app/strips/strips_model.h"
#include "app/updates/checks/updates_library.h"
#include "app/updates/desktop_notifier.h"
#include "app/updates/update_feed.h"
#include "app/views/views_library.h"
#include "base/program_library.h"
#include "base/resident_pages.h"
#include "desktop/desktop_controller.h"
#include "desktop/platform/desktop_platform.h"
#include "desktop/gnome/gnome_extension.h"
#include "desktop/host_offers.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/shared_prefs.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"

Q_LOGGING_CATEGORY(glimfenShell, "glimfen.shell", QtInfoMsg)

namespace glimfen {

namespace {

// GNOME's and Plasma's sessions, whose own screen savers never run XScreenSaver's modes.
bool desktopHasOwnSaver()
{
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return names.contains("GNOME") || names.contains("KDE");
}

// The edge-strips editor's row of the window table (strips/views/strips_window.h).
constexpr std::string_view stripsId = "strips";

// The light or dark look of the windows (the views' library picks the controls' style).
void applyAppearance(bool dark)
{
    QApplication::setPalette(Appearance::of(dark).palette());
}

} // namespace

AppShell::AppShell(ControlService& control, Options options, const DesktopSession& session, DesktopPlatform platform)
    : m_control(control), m_options(options), m_session(session)
{
    m_prefs = std::make_unique<SharedPrefs>(Prefs::shared());
    m_controller = std::make_unique<DesktopController>(*m_prefs, std::move(platform));
    m_desktop = std::make_unique<ShellDesktop>(*m_controller);

    // A window already showing, and focused, is left as it is.
    m_control.onShowPanel = [this] {
        if (panelVisible() && m_views->panel()->isActive())
            return;
        qCInfo(glimfenShell, "started again: showing the panel");
        showPanel();
    };
    m_control.onShowStrips = [this] {
        const QWindow* strips = m_views ? m_views->window(stripsId) : nullptr;
        if (strips && strips->isVisible() && strips->isActive() && !panelVisible())
            return;
        qCInfo(glimfenShell, "started again: showing the edge strips");
        showStrips();
    };
    m_control.onApplyPrefs = [this] { applyPrefs(); };
    m_control.onQuit = [this] { quit(); };
}

PanelModel& AppShell::panelModel()
{
    if (!m_panelModel)
        m_panelModel = std::make_unique<PanelModel>(Prefs::shared(), *m_desktop,
                                                    shellLoginItem(m_session, QCoreApplication::applicationFilePath()));
    return *m_panelModel;
}

StripsModel& AppShell::stripsModel()
{
    if (!m_stripsModel) {
        m_stripsDesktop = std::make_unique<ShellStrips>(*m_controller);
        m_stripsModel = std::make_unique<StripsModel>(Prefs::shared(), *m_stripsDesktop);
    }
    return *m_stripsModel;
}

AppShell::~AppShell()
{
    m_control.onShowPanel = m_control.onShowStrips = m_control.onApplyPrefs = m_control.onQuit = nullptr;
}

void AppShell::launch()
{
    m_dark = darkAppearance();
    applyAppearance(m_dark);
    PanelModel& model = panelModel();
    QPointer<AppShell> self(this);
    // A window opened from the panel takes the focus from it before the panel goes (see
    // afterFocusLeaves).
    auto checkForUpdates = [self] {
        if (self)
            self->showWindow(updatesWindowId);
    };
    auto installSaver = [self] {
        if (self)
            self->showWindow(saverWindowId);
    };
    // The panel's rows act once the click that chose them has been delivered: the panel
    // is not hidden (its surface unmapped) inside its own pointer event.
    auto afterClick = [self](std::function<void()> action) {
        return [self, action] {
            QTimer::singleShot(0, self.data(), [self, action] {
                if (self)
                    action();
            });
        };
    };

    // 1. The tray icon.
    m_tray = std::make_unique<Tray>(Tray::Actions{
        [this] { togglePanel(); },
        [this] { showPanel(); },
        [this] { showStrips(); },
        checkForUpdates,
        [this] { quit(); },
        [&model](bool on) { model.setPaused(on); },
        installSaver,
    });
    m_tray->setPaused(model.paused());
    connect(&model, &PanelModel::pausedChanged, this, [this, &model] { m_tray->setPaused(model.paused()); });
    m_tray->show();

    // 2. What the panel's buttons do (its window is made when it is first shown).
    m_actions = std::make_unique<PanelActions>();
    m_actions->onStrips = afterClick([this] { showStrips(); });
    // GNOME and Plasma run a screen saver and lock of their own, which never starts
    // XScreenSaver's display modes: the installer is offered where XScreenSaver can be the saver.
    if (!desktopHasOwnSaver())
        m_actions->onSaver = afterClick(installSaver);
    m_actions->onUpdates = afterClick(checkForUpdates);
    m_actions->onQuit = afterClick([this] { quit(); });
    m_actions->onOpenPanel = afterClick([this] { openPanel(); });
    // Any other window of the table, by its id.
    m_actions->onOpen = [self, afterClick](const QString& id) {
        afterClick([self, id] { self->showWindow(id.toStdString()); })();
    };
    // What the host offers in the panel (GNOME through XWayland: its extension; Plasma: our
    // wallpaper plugin), one list of rows; a row that hands the desktop over closes the
    // panel first.
    m_offers = hostOffers(m_session);
    if (m_offers) {
        m_desktop->offers = m_offers.get();
        m_actions->onOffer = [this, afterClick](const HostOffer& offer) {
            if (!offer.closesPanel)
                return offer.action();
            afterClick([this, action = offer.action] {
                QWindow* panel = m_views ? m_views->panel() : nullptr;
                hidePanel();
                afterFocusLeaves(panel, action);
            })();
        };
        connect(m_offers.get(), &HostOffers::changed, this, [this, &model] {
            m_actions->setOffers(m_offers->rows());
            model.refreshStatus();
        });
        m_actions->setOffers(m_offers->rows());
        m_offers->refresh();
    }
    // 3. Screens added, removed or moved refresh the editor's list.
    m_controller->onScreensChanged = [self] {
        if (self)
            self->stripsModel().refreshScreens();
    };
    // 4. The desktop windows appear.
    m_controller->start();

    // 5. Update checks (only with a feed address; at most once a day).
    if (updateFeedAddress(DefaultsStore::shared(DefaultsStore::Domain::desktop), builtInUpdateFeed()).isEmpty())
        qCInfo(glimfenUpdates, "no update feed: updates come with the package manager");
    else
        runUpdates(startUpdaterEntry);

    // 6. Once launching is over, decide again what runs (windows are mapped by now), and
    // bring the screen saver up to date if the user asked for it before.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_controller->updateRunning();
        SaverInstaller::sync();
    });

    // The extension was installed in this session: the panel's status says to log out and
    // back in, and so does one desktop notification.
    if (m_offers && !m_offers->notice.isEmpty()) {
        m_actions->noticeText = m_offers->notice;
        m_notifier = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus());
        m_notifier->announce(QStringLiteral("Glimfen Desktop"), m_offers->notice);
    }

    // 7. A one-shot request left in the settings, and the command line's own.
    honourOpenOnLaunch();
    if (m_options.openStrips)
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showStrips();
        });
    else if (m_options.openPanel)
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showPanel();
        });
}

void AppShell::honourOpenOnLaunch()
{
    DefaultsStore& store = Prefs::shared().defaults();
    const std::optional<std::string> request = store.text("openOnLaunch");
    if (!request)
        return;
    store.remove("openOnLaunch");
    store.flush();
    const bool strips = *request == "strips";
    QPointer<AppShell> self(this);
    QTimer::singleShot(1000, this, [self, strips] {
        if (!self)
            return;
        if (strips)
            self->showStrips();
        else
            self->togglePanel();
    });
}

ShellViews* AppShell::views()
{
    if (m_views || m_viewsTried)
        return m_views.get();
    m_viewsTried = true;
    std::string why;
    // What was resident before: the pages of files read from here on are the views'.
    auto before = std::make_shared<const base::ResidentFilePages>(base::ResidentFilePages::now());
    useWindowIcon();
    void* entry = base::programLibraryEntry(viewsLibraryFile, viewsLibraryEntry, &why);
    if (!entry) {
        qCWarning(glimfenShell, "the panel and the editor cannot be shown: %s", why.c_str());
        return nullptr;
    }
    ShellViews::Setup setup;
    // The objects the windows' views take, by the names of their properties.
    setup.model = [this](std::string_view name) -> QObject* {
        if (name == "panel")
            return &panelModel();
        if (name == "editor")
            return &stripsModel();
        if (name == "actions")
            return m_actions.get();
        return nullptr;
    };
    setup.dark = m_dark;
    setup.onQuit = [this] { quit(); };
    setup.onReleased = [before] {
        // Nothing runs the views' code now: the pages of libraries and fonts they brought in
        // go back (read again from the page cache, or the disk, when a view is next made).
        qCInfo(glimfenShell, "the views' libraries gave back %zu KiB", before->dropSince());
    };
    reinterpret_cast<MakeShellViewsEntry>(entry)(setup, m_views);
    return m_views.get();
}

bool AppShell::panelVisible() const
{
    const QWindow* panel = m_views ? m_views->panel() : nullptr;
    return panel && panel->isVisible();
}

void AppShell::togglePanel()
{
    if (panelVisible()) {
        m_views->panel()->hide();
        return;
    }
    // The click on the tray icon took the focus from the open panel, which hid itself:
    // that click meant "close".
    if (m_views && m_views->justHidByFocusLoss(ShellViews::panelId))
        return;
    showPanel();
}

void AppShell::showPanel()
{
    // The wallpaper may have been changed in Plasma's own dialog since.
    if (m_offers)
        m_offers->refresh();
    panelModel().refreshStatus();
    ShellViews* v = views();
    if (!v)
        return;
    const QWindow& panel = *v->make(ShellViews::panelId);
    QRect anchor = m_tray ? m_tray->geometry() : QRect();
    if ((!anchor.isValid() || anchor.isEmpty()) && gnomeSession(m_session) && QGuiApplication::primaryScreen()) {
        // GNOME shows no tray icon: the panel opens where its status menus do, below the top
        // bar at the right of the primary screen, 4 pixels in (panelPosition puts it below
        // this anchor). On the extension's Wayland host the extension places it there.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        anchor = QRect(free.right() + 1 - 4 - panel.width() / 2, free.top() - 1, 1, 1);
    }
    if (!anchor.isValid() || anchor.isEmpty()) {
        // Wayland tells a client neither the pointer nor where its tray icon is: centred
        // on the primary screen there.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && QGuiApplication::primaryScreen())
            anchor = QRect(QGuiApplication::primaryScreen()->geometry().center() - QPoint(0, panel.height() / 2),
                           QSize(1, 1));
        else
            anchor = QRect(QCursor::pos(), QSize(1, 1));
    }
    v->show(ShellViews::panelId, anchor);
}

void AppShell::hidePanel()
{
    if (panelVisible())
        m_views->panel()->hide();
}

// Mutter puts a new window first among those to focus as soon as it is made, before it
// shows; when the focused window closes meanwhile, Mutter picks that window, cannot focus
// it (43 then aborts: "Failed to focus window ... while avoiding ...", and a failed
// assertion in meta_window_unmanage) or raises it before it is stacked. So a window of ours
// that holds the focus closes only once the focus has left it: the next window took it,
// or, when none does, after a while.
void AppShell::afterFocusLeaves(QWindow* leaving, std::function<void()> then)
{
    if (!leaving || QGuiApplication::focusWindow() != leaving) {
        then();
        return;
    }
    auto* wait = new QObject(this);
    auto done = [wait, then] {
        wait->deleteLater();
        wait->disconnect();
        then();
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, wait, [leaving, done](QWindow* now) {
        if (now != leaving)
            done();
    });
    QTimer::singleShot(handoverWaitMs, wait, done);
}

void AppShell::hidePanelAfterHandover()
{
    QPointer<QWindow> panel = m_views ? m_views->panel() : nullptr;
    QPointer<AppShell> self(this);
    afterFocusLeaves(panel, [self, panel] {
        if (self && panel && panel->isVisible())
            panel->hide();
    });
}

void AppShell::showStrips()
{
    stripsModel().refreshScreens();
    showWindow(stripsId);
}

void AppShell::showWindow(std::string_view id)
{
    if (!openProgramWindow(id))
        if (ShellViews* v = views())
            v->show(id);
    hidePanelAfterHandover();
}

void AppShell::openPanel()
{
    QPointer<QWindow> strips = m_views ? m_views->window(stripsId) : nullptr;
    if (!panelVisible())
        showPanel();
    afterFocusLeaves(strips, [strips] {
        if (strips)
            strips->close();
    });
}

void AppShell::applyPrefs()
{
    m_controller->applyPrefs();
    // Another process changed the settings: the panel shows them.
    if (m_panelModel)
        m_panelModel->reload();
}

void AppShell::quit()
{
    DefaultsStore::flushAll();
    if (m_views)
        for (QWindow* window : m_views->windows())
            window->hide();
    QCoreApplication::quit();
}

} // namespace glimfen
