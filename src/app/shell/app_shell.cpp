#include "app/shell/app_shell.h"

#include <cstdint>
#include <memory>
#include <string>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "app/look/appearance.h"
#include "app/panel/autostart_entry.h"
#include "app/shell/control_service.h"
#include "app/panel/panel_actions.h"
#include "app/updates/desktop_notifier.h"
#include "app/panel/panel_model.h"
#include "app/saver_install/saver_installer.h"
#include "app/panel/still_reasons.h"
#include "app/strips/strips_model.h"
#include "app/shell/tray.h"
#include "app/shell/views_library.h"
#include "app/updates/update_feed.h"
#include "app/updates/updates_library.h"
#include "base/program_library.h"
#include "base/resident_pages.h"
#include "base/resource_path.h"
#include "desktop/desktop_controller.h"
#include "desktop/platform/desktop_platform.h"
#include "desktop/gnome/gnome_extension.h"
#include "desktop/host_offers.h"
#include "desktop/plasma_wallpaper.h"
#include "desktop/shared_prefs.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"
#include "base/stop_signals.h"

Q_LOGGING_CATEGORY(glimfenShell, "glimfen.shell", QtInfoMsg)

namespace glimfen {

namespace {

// Calls an entry of the update checks' library, opened on first use.
void runUpdates(const char* entry)
{
    std::string why;
    if (void* call = base::programLibraryEntry(updatesLibraryFile, entry, &why))
        reinterpret_cast<UpdatesEntry>(call)();
    else
        qCWarning(glimfenShell, "updates cannot be checked: %s", why.c_str());
}

// The windows' icon, drawn here from the copy among the program's resources (the icon
// theme's is the same picture). A QIcon of an SVG file, the theme's included, needs Qt's SVG
// icon plugin (a package of its own on Debian 13); without it Qt reads the file's format by
// trying every image plugin it has, loading Qt Pdf and Qt Network for nothing, and shows
// no icon.
QIcon drawnWindowIcon()
{
    QIcon icon;
    QSvgRenderer svg(QString::fromStdString(base::findResource("icons/glimfen-desktop.svg")));
    if (!svg.isValid())
        return icon;
    for (int px : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Sets the windows' icon before the first window that shows one is made: the panel, the
// editor, the update checks' and the saver installer's windows (the desktop windows show
// none). Drawing it at start would keep about 1 MB of pages and pixmaps for a program
// whose user may never open a window.
void useWindowIcon()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(drawnWindowIcon());
}

// The desktop cannot run here: said on stderr, and as a desktop notification where no
// window of ours could show it.
int refuse(const DesktopRefusal& refusal)
{
    fprintf(stderr, "glimfen-desktop: %s\n", refusal.text.toUtf8().constData());
    if (refusal.notify)
        DesktopNotifier(QDBusConnection::sessionBus())
            .announceAndWait(QStringLiteral("Glimfen Desktop"), refusal.text, 5000);
    return 1;
}

// The instance another program starts (GNOME Shell's extension) claims the control name
// within a few seconds.
bool waitForInstance()
{
    for (int i = 0; i < 100; ++i) {
        if (instanceRunning())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// GNOME's and Plasma's sessions, whose own screen savers never run XScreenSaver's modes.
bool desktopHasOwnSaver()
{
    const QList<QByteArray> names = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return names.contains("GNOME") || names.contains("KDE");
}

// Started by GNOME Shell's extension, the program starts at login while the extension is
// enabled: the switch is the extension's own state (a login entry would start a second
// instance, which hands over and ends). Off disables the extension, which ends this
// program, and removes a login entry left from before.
class GnomeExtensionLogin final : public LoginItem {
public:
    explicit GnomeExtensionLogin(const QString& program) : m_entry(program) {}
    bool enabled() const override { return gnomeExtensionState(QDBusConnection::sessionBus()).enabled; }
    bool enable(QString* why) override { return enableGnomeExtension(QDBusConnection::sessionBus(), why); }
    bool disable(QString* why) override
    {
        QString entryWhy;
        if (!m_entry.disable(&entryWhy))
            qCWarning(glimfenShell, "the login entry could not be removed: %s", qPrintable(entryWhy));
        return disableGnomeExtension(QDBusConnection::sessionBus(), why);
    }

private:
    AutostartEntry m_entry;
};

// The light or dark look of the windows (the views' library picks the controls' style).
void applyAppearance(bool dark)
{
    QApplication::setPalette(Appearance::of(dark).palette());
}

} // namespace

// The panel's view of the desktops.
class ShellDesktop final : public PanelDesktop {
public:
    explicit ShellDesktop(DesktopController& controller) : m_controller(controller) {}
    void applyPrefs() override { m_controller.applyPrefs(); }
    void updateRunning() override { m_controller.updateRunning(); }
    // What the host offers in the panel, with its word on why the picture does not show.
    const HostOffers* offers = nullptr;
    QStringList stillReasons() override
    {
        if (const QStringList host = offers ? offers->stillReasons() : QStringList(); !host.isEmpty())
            return host;
        if (!m_controller.drawnBy().isEmpty()) {
            // The plugin's own word when it cannot draw (a shader file missing, no GL).
            const QString plugin = plasmaWallpaperStatus();
            if (!plugin.isEmpty() && plugin != QLatin1String("running"))
                return {plugin};
            return {m_controller.drawnBy()};
        }
        QStringList lines = stillReasonLines(m_controller);
        if (!m_controller.hostNote().isEmpty())
            lines.append(m_controller.hostNote());
        return lines;
    }

private:
    DesktopController& m_controller;
};

// The editor's view of the screens and the desktop windows.
class ShellStrips final : public StripsDesktop {
public:
    explicit ShellStrips(DesktopController& controller) : m_controller(controller) {}
    std::vector<Screen> screens() override
    {
        std::vector<Screen> out;
        for (const ScreenInfo& s : m_controller.screens())
            out.push_back({s.stableID, s.displayID, s.frame});
        return out;
    }
    std::optional<GlobalPoint> pointer() override { return m_controller.pointer(); }
    std::vector<std::uint32_t> windowScreens() override
    {
        std::vector<std::uint32_t> out;
        for (const auto& w : m_controller.windows())
            out.push_back(w->screenID());
        return out;
    }
    void setWindowStrips(std::size_t window, const EdgeStrips& strips) override
    {
        if (window < m_controller.windows().size())
            m_controller.windows()[window]->setStrips(strips);
    }

private:
    DesktopController& m_controller;
};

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
        const QWindow* strips = m_views ? m_views->strips() : nullptr;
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
        m_panelModel = std::make_unique<PanelModel>(
            Prefs::shared(), *m_desktop,
            desktopFromExtension(m_session) ? std::make_unique<GnomeExtensionLogin>(QCoreApplication::applicationFilePath())
                                   : autostartLoginItem(QCoreApplication::applicationFilePath()));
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
        useWindowIcon();
        runUpdates(checkForUpdatesEntry);
        if (self)
            self->hidePanelAfterHandover();
    };
    auto installSaver = [self] {
        useWindowIcon();
        SaverInstaller::installAndShow();
        if (self)
            self->hidePanelAfterHandover();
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
    setup.panel = &panelModel();
    setup.strips = [this]() -> StripsModel& { return stripsModel(); };
    setup.actions = m_actions.get();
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
    if (m_views && m_views->panelJustHidByFocusLoss())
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
    const QWindow& panel = v->makePanel();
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
    v->showPanelAt(anchor);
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
    if (ShellViews* v = views())
        v->presentStrips();
    hidePanelAfterHandover();
}

void AppShell::openPanel()
{
    QPointer<QWindow> strips = m_views ? m_views->strips() : nullptr;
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
    if (m_views) {
        if (QWindow* panel = m_views->panel())
            panel->hide();
        if (QWindow* strips = m_views->strips())
            strips->hide();
    }
    QCoreApplication::quit();
}

int runDesktop(int argc, char** argv, AppShell::Options options)
{
    // The desktop host for this session, and Qt's platform to match.
    const DesktopSession session = prepareDesktopPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glimfen-desktop"));
    QApplication::setDesktopFileName(QStringLiteral("glimfen-desktop"));
    QApplication::setQuitOnLastWindowClosed(false);

    // GNOME Shell's extension starts the desktop here: wait for the instance it starts.
    // A plain start (the login entry) then ends; one asking for the panel or the editor
    // hands over below, as on other desktops.
    if (desktopRunsInExtension(session)) {
        if (!waitForInstance()) {
            fprintf(stderr, "glimfen-desktop: the GNOME Shell extension runs Glimfen Desktop in this session, but "
                            "its instance did not start\n");
            return 1;
        }
        if (!options.openPanel && !options.openStrips) {
            qInfo("glimfen-desktop: the GNOME Shell extension runs the desktop in this session");
            return 0;
        }
    }

    ControlService control;
    ControlService::Claim claim = control.claim();
    if (claim == ControlService::Claim::running && desktopFromExtension(session) && callRunningInstance("Quit")) {
        qInfo("glimfen-desktop: taking over from the instance that ran through XWayland");
        for (int i = 0; i < 50 && instanceRunning(); ++i)
            QThread::msleep(100);
        claim = control.claim();
    }
    switch (claim) {
    case ControlService::Claim::running: {
        QString why;
        const char* method = options.openStrips ? "ShowStrips" : "ShowPanel";
        if (callRunningInstance(method, &why))
            return 0;
        if (!QDBusConnection::sessionBus().isConnected()) {
            qInfo("glimfen-desktop: already running");
            return 0;
        }
        qWarning("glimfen-desktop: another instance holds the name but does not answer (%s)", qPrintable(why));
        return 1;
    }
    case ControlService::Claim::noBusLock:
        qInfo("glimfen-desktop: no session bus: later starts cannot reach this one");
        break;
    case ControlService::Claim::claimed:
        break;
    }

    DesktopRefusal refusal;
    std::optional<DesktopPlatform> platform = makeDesktopPlatform(session, {options.webRenderer}, &refusal);
    if (!platform)
        return refuse(refusal);

    int code = 0;
    {
        AppShell shell(control, options, session, std::move(*platform));
        shell.launch();
        base::quitOnStopSignals(DefaultsStore::flushAll);
        code = app.exec();
        DefaultsStore::flushAll();
    }
    DefaultsStore::flushAll();
    return code;
}

} // namespace glimfen
