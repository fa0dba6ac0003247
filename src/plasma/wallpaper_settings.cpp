/*
 * Gives the settings page its values and saves its changes without writing the settings file
 * itself. Readings arrive from m_reader into a read-only store, which m_prefs interprets. A change
 * goes into that store at once, so the page shows it, and then into a queue of command lines for
 * the desktop program, run one at a time. When the file changes, the watcher starts a short timer,
 * whose end asks for a new reading that replaces the content shown.
 */
#include "plasma/wallpaper_settings.h"

#include <filesystem>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QUrl>

#include "engine/catalogue.h"
#include "plasma/module_files.h"
#include "plasma/settings_reader.h"
#include "settings/defaults_store.h"
#include "settings/prefs.h"

namespace glimfen::plasma {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QString settingsFile()
{
    return text(DefaultsStore::folder()) + QLatin1Char('/') +
           QLatin1String(DefaultsStore::fileName(DefaultsStore::Domain::desktop));
}

} // namespace

WallpaperSettings::WallpaperSettings(QObject* parent) : QObject(parent)
{
    m_store = std::make_unique<DefaultsStore>(settingsFile().toStdString(), StoreFile::Access::readOnly);
    m_prefs = std::make_unique<Prefs>(*m_store);
    m_program = text(moduleProgram());
    m_reader = std::make_unique<SettingsReader>(m_store->path(), [this](QJsonObject content) {
        m_store->adopt(std::move(content));
        m_loaded = true;
        emit changed();
    });
    m_settle.setSingleShot(true);
    // Each event restarts the timer: events at 0, 30 and 60 ms give one reading, at 110 ms.
    m_settle.setInterval(50); // a burst of writes is one change
    connect(&m_settle, &QTimer::timeout, this, [this] {
        // Watched anew before each reading, since QFileSystemWatcher drops a file that was removed
        // or replaced by a rename.
        watch();
        m_reader->request();
    });
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    watch();
    m_reader->request();
}

WallpaperSettings::~WallpaperSettings()
{
    // Changes not yet written outlive the page: the one being written finishes on its own,
    // then the others are handed to processes of their own (nothing here waits for them).
    const std::deque<QStringList> left = std::move(m_queue);
    const QString program = m_program;
    // Holds copies, not this, because it may run after the object is gone.
    auto rest = [left, program] {
        for (const QStringList& words : left)
            QProcess::startDetached(program, words);
    };
    if (!m_running) {
        rest();
        return;
    }
    // The handlers from runNext() use this, so they go first; without a parent the process is not
    // killed along with the page.
    m_running->disconnect(this);
    m_running->setParent(nullptr);
    QProcess* running = m_running;
    // The running command may carry the same key as a waiting one. Starting the rest only after it
    // has finished keeps the older value from landing last.
    QObject::connect(running, &QProcess::finished, running, [running, rest] {
        rest();
        running->deleteLater();
    });
}

// Keeps the watcher on what exists, as a missing path cannot be watched. Until the settings folder
// is there its parent is watched instead, so that its creation is noticed: for /a/b that is /a.
// Calling it again is harmless, since paths already watched are skipped.
void WallpaperSettings::watch()
{
    const QString folder = text(DefaultsStore::folder());
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')));
    const bool haveFolder = QFileInfo(folder).isDir();
    if (haveFolder && m_watcher->directories().contains(parent))
        m_watcher->removePath(parent);
    // The file is watched besides its folder, because a folder's signal tells of entries coming
    // and going, not of a write in place.
    for (const QString& p : {haveFolder ? folder : parent, settingsFile()})
        if (!m_watcher->files().contains(p) && !m_watcher->directories().contains(p) && QFileInfo::exists(p))
            m_watcher->addPath(p);
}

QVariantList WallpaperSettings::styles() const
{
    const QString thumbs = text(moduleResource("thumbs"));
    QVariantList out;
    for (const StyleChoice& s : Prefs::styles()) {
        const QString picture = thumbs + QStringLiteral("/style-") + text(s.id) + QStringLiteral(".jpg");
        out.append(QVariantMap{{QStringLiteral("id"), text(s.id)},
                               {QStringLiteral("name"), text(s.name)},
                               {QStringLiteral("thumbnail"),
                                !thumbs.isEmpty() && QFileInfo::exists(picture) ? QUrl::fromLocalFile(picture).toString()
                                                                                : QString()}});
    }
    return out;
}

QString WallpaperSettings::style() const { return text(m_prefs->style()); }

QVariantList WallpaperSettings::palettes() const
{
    QVariantList out;
    const NativeStyle* entry = NativeStyle::find(m_prefs->style());
    // A stored style that the catalogue does not know gives an empty list.
    if (!entry)
        return out;
    for (const std::string& id : entry->palettes) {
        const Palette& p = Palette::find(id);
        out.append(QVariantMap{{QStringLiteral("id"), text(p.id)},
                               {QStringLiteral("name"), text(p.name)},
                               {QStringLiteral("c1"), text(p.c1)},
                               {QStringLiteral("c2"), text(p.c2)},
                               {QStringLiteral("bg"), text(p.bg)}});
    }
    return out;
}

QString WallpaperSettings::palette() const { return text(m_prefs->palette()); }
double WallpaperSettings::speed() const { return m_prefs->speed(); }
double WallpaperSettings::brightness() const { return m_prefs->brightness(); }
double WallpaperSettings::density() const { return m_prefs->density(); }

void WallpaperSettings::setStyle(const QString& id)
{
    if (id != style())
        write(QStringLiteral("style"), {QStringLiteral("-string"), id});
}

void WallpaperSettings::setPalette(const QString& id)
{
    // The palette is kept per style: with style a, the key is palette.a.
    if (id != palette())
        write(QStringLiteral("palette.") + style(), {QStringLiteral("-string"), id});
}

void WallpaperSettings::setSpeed(double v)
{
    // 17 significant digits bring back exactly the same double: 0.1 is passed as
    // 0.10000000000000001.
    if (v != speed())
        write(QStringLiteral("speed"), {QStringLiteral("-float"), QString::number(v, 'g', 17)});
}

void WallpaperSettings::setBrightness(double v)
{
    if (v != brightness())
        write(QStringLiteral("brightness"), {QStringLiteral("-float"), QString::number(v, 'g', 17)});
}

void WallpaperSettings::setDensity(double v)
{
    if (v != density())
        write(QStringLiteral("density"), {QStringLiteral("-float"), QString::number(v, 'g', 17)});
}

// value holds the type flag and then the text. A -float is shown as a JSON number, anything else
// as a string.
void WallpaperSettings::write(const QString& key, const QStringList& value)
{
    // Shown at once; the file's next reading follows.
    QJsonObject now = m_store->all();
    const QString& type = value.at(0);
    if (type == QLatin1String("-float"))
        now.insert(key, value.at(1).toDouble());
    else
        now.insert(key, value.at(1));
    m_store->adopt(now);
    emit changed();

    const QStringList words = QStringList{QStringLiteral("defaults"), QStringLiteral("write"), key} + value;
    // A slider's burst: only its last value waits to be written.
    for (QStringList& waiting : m_queue)
        if (waiting.at(2) == key) {
            waiting = words;
            return;
        }
    m_queue.push_back(words);
    runNext();
}

void WallpaperSettings::runNext()
{
    if (m_running || m_queue.empty())
        return;
    // The queue is dropped, but the store keeps showing the new value until the next reading.
    if (m_program.isEmpty()) {
        m_queue.clear();
        setProblem(QStringLiteral("Glimfen Desktop\u2019s program was not found: the change is not saved."));
        return;
    }
    m_running = new QProcess(this);
    m_running->setProgram(m_program);
    m_running->setArguments(m_queue.front());
    m_running->setStandardOutputFile(QProcess::nullDevice());
    // Taken out before the start, so that a later change of the same key queues anew instead of
    // altering a command already under way.
    m_queue.pop_front();
    connect(m_running, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString err = QString::fromUtf8(m_running->readAllStandardError()).trimmed();
        // Deleted later, since this runs inside the process's own signal; m_running must be null
        // before runNext(), which otherwise returns at once.
        m_running->deleteLater();
        m_running = nullptr;
        setProblem(status == QProcess::NormalExit && code == 0 ? QString() : err);
        runNext();
    });
    connect(m_running, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failed start comes without finished(). A crash is followed by it, and handling
        // both would clean up twice.
        if (e != QProcess::FailedToStart)
            return;
        m_running->deleteLater();
        m_running = nullptr;
        setProblem(QStringLiteral("Glimfen Desktop\u2019s program could not be started: the change is not saved."));
        runNext();
    });
    // Started after both connections are made, as a failure can be reported from within start().
    m_running->start();
}

void WallpaperSettings::setProblem(const QString& problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void WallpaperSettings::openPanel()
{
    // Detached, so the panel outlives this page.
    if (m_program.isEmpty() || !QProcess::startDetached(m_program, {QStringLiteral("--panel")}))
        setProblem(QStringLiteral("Glimfen Desktop\u2019s program was not found."));
}

} // namespace glimfen::plasma
