#pragma once
// The windows of "Install Screen Saver…": the alert that says how to pick the saver in
// XScreenSaver (a small modal window: the heading, the instructions, and the buttons "Open
// Screen Saver Settings", "Saver Options…" and "Later"), and, when the copy failed, the
// window "Screen saver not installed" with the reason.

#include <functional>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "app/saver_install/saver_installer.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace glimfen {

class SaverAlert final : public QDialog {
public:
    // Starts a program without waiting for it; false when it could not be started.
    using Start = std::function<bool(const QString& program, const QStringList& arguments)>;
    static bool startDetached(const QString& program, const QStringList& arguments);

    static const QString kInstructions;
    static const QString kNoXScreenSaver;

    // The alert after a copy that worked (install.copied).
    SaverAlert(const SaverInstall& install, const SaverPlaces& places, Start start = startDetached,
               QWidget* parent = nullptr);

    QLabel* instructions() const { return m_instructions; }
    // What went wrong with ~/.xscreensaver; hidden when nothing did.
    QLabel* note() const { return m_note; }
    // Absent without XScreenSaver.
    QPushButton* settingsButton() const { return m_settings; }
    QPushButton* optionsButton() const { return m_options; }
    QPushButton* laterButton() const { return m_later; }

private:
    QLabel* m_instructions = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_options = nullptr;
    QPushButton* m_later = nullptr;
};

// The window after a failed copy: "Screen saver not installed" and the reason.
QMessageBox* saverNotInstalledWindow(const QString& reason, QWidget* parent = nullptr);

} // namespace glimfen
