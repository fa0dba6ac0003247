#include "app/saver_install/saver_alert.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/symbols.h"
#include "settings/prefs.h"

// The category is defined at global scope in saver_installer.cpp, so it is declared outside the
// namespace here as well.
Q_DECLARE_LOGGING_CATEGORY(glimfenInstaller)

namespace glimfen {

namespace {

// The instructions' width, in device-independent pixels.
constexpr int kTextWidth = 240;

// One point below the small text: the desktop's text size stands for 13-point system text,
// the small text is 11 of those 13 points, so this is 10/13 of the desktop's size.
QFont instructionsFont(QFont f)
{
    // A Qt font has its size in points or in pixels, and the unused one reads -1. A 13-point font
    // becomes 10 points; one of 16 pixels becomes 12. The lower limit of 1 is there because Qt
    // takes no pixel size of 0.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 10.0 / 13.0);
    else if (f.pixelSize() > 0)
        f.setPixelSize(qMax(1, qRound(f.pixelSize() * 10.0 / 13.0)));
    return f;
}

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(instructionsFont(label->font()));
    label->setFixedWidth(kTextWidth);
    // The note carries error text and a path, which must not be read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

const QString SaverAlert::kInstructions = QStringLiteral(
    "In XScreenSaver's settings, choose Glimfen Desktop from the list of display modes.\n\n"
    "Saver Options… lets you pick a style and colours.");
const QString SaverAlert::kNoXScreenSaver =
    QStringLiteral("Glimfen Desktop's screen saver runs in XScreenSaver, which is not installed.");

bool SaverAlert::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

SaverAlert::SaverAlert(const SaverInstall& install, const SaverPlaces& places, Start start, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Screen saver installed"));
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    const qreal dpr = devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(
        drawSymbol(QStringLiteral("app"), QSize(64, 64) * dpr));
    // The symbol was drawn in device pixels, 128 × 128 at a ratio of 2; with the ratio set, it
    // still takes up 64 × 64 in the layout.
    picture.setDevicePixelRatio(dpr);
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);

    auto* heading = new QLabel(QStringLiteral("Screen saver installed"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);

    const bool withXScreenSaver = install.xscreensaver.installed();
    m_instructions = textLabel(withXScreenSaver ? kInstructions : kNoXScreenSaver, this);
    layout->addWidget(m_instructions, 0, Qt::AlignHCenter);

    // ~/.xscreensaver could not be changed: say so, and what to add by hand.
    const bool listFailed = install.list.outcome == xscreensaver::FileEdit::Outcome::failed;
    // Both values go into one arg() call, so a "%2" inside the error text is not taken for the
    // second placeholder. The entry is built from the same program and GL setting that install
    // used, with its runs of white space folded so that it reads as one line.
    m_note = textLabel(listFailed ? QStringLiteral("Glimfen Desktop is not in XScreenSaver's list yet: %1. "
                                                   "Add this line to the programs: list in ~/.xscreensaver:\n%2")
                                        .arg(QString::fromStdString(install.list.error),
                                             QString::fromStdString(xscreensaver::entryLine(
                                                 places.installedProgram(), install.xscreensaver.glHelper)).simplified())
                                  : QString(),
                       this);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setVisible(listFailed);
    layout->addWidget(m_note, 0, Qt::AlignHCenter);
    layout->addSpacing(6);

    // Three buttons, one above the other, the first one the default.
    auto addButton = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        // Buttons in a QDialog are auto-default, so focus would move the default from one to the
        // next; this leaves it with the button chosen at the end.
        b->setAutoDefault(false);
        b->setFixedWidth(kTextWidth);
        layout->addWidget(b, 0, Qt::AlignHCenter);
        return b;
    };
    // Takes a copy of start, because the click handlers run long after the constructor's parameter
    // is gone. A failed start is only logged, and the handlers close the alert either way.
    auto run = [start](const QString& program, const QStringList& arguments) {
        if (!start(program, arguments))
            qCWarning(glimfenInstaller, "could not start %s", qPrintable(program));
    };
    // Without XScreenSaver m_settings stays null, which the choice of the default button below
    // relies on.
    if (withXScreenSaver) {
        m_settings = addButton(QStringLiteral("Open Screen Saver Settings"));
        // For XScreenSaver 5 this is the path of xscreensaver-demo, which XScreenSaver::find puts
        // in the same field.
        const QString settings = QString::fromStdString(install.xscreensaver.settings);
        connect(m_settings, &QPushButton::clicked, this, [this, run, settings] {
            run(settings, {});
            accept();
        });
    }
    m_options = addButton(QStringLiteral("Saver Options…"));
    const QString saver = QString::fromStdString(places.installedProgram());
    connect(m_options, &QPushButton::clicked, this, [this, run, saver] {
        run(saver, {QStringLiteral("--configure")});
        accept();
    });
    m_later = addButton(QStringLiteral("Later"));
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);

    QPushButton* chosen = m_settings ? m_settings : m_later;
    chosen->setDefault(true);
    chosen->setFocus();
    // Ties the window to the layout's size hint: the user cannot resize it, and a hidden note
    // leaves no gap.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QMessageBox* saverNotInstalledWindow(const QString& reason, QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Screen saver not installed"),
                                QStringLiteral("Screen saver not installed"), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // The reason names files, and a file's name is anything its maker liked: plain text. The
    // box makes its informative label for rich text: made with a text that is plainly not
    // markup, it is set to plain text before it gets the real one.
    box->setInformativeText(QStringLiteral(" "));
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->setInformativeText(reason);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void SaverInstaller::installAndShow()
{
    const SaverPlaces places = SaverPlaces::current();
    // Runs to its end before a window appears. It records the wish for a saver before copying, so
    // after a failed copy a later sync() tries again.
    const SaverInstall result = install(places, Prefs::shared());
    QDialog* window = nullptr;
    // Only the copy decides which window opens; a failed change to the list still leads to the
    // alert, which reports it in its note.
    if (!result.copied) {
        // On many Linux desktops the bell is silent: the window says what happened.
        QApplication::beep();
        window = saverNotInstalledWindow(QString::fromStdString(result.copyError));
    } else {
        window = new SaverAlert(result, places);
    }
    // Neither window has a parent and show() returns at once, so the window has to delete itself
    // when it is closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace glimfen
