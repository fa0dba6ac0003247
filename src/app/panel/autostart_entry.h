#pragma once
// Start at login through XDG autostart: $XDG_CONFIG_HOME/autostart/glimfen-desktop.desktop
// (~/.config/autostart/ when XDG_CONFIG_HOME is unset). The entry counts as enabled when
// the file exists, is not Hidden=true and has no X-GNOME-Autostart-enabled=false.

#include <QString>

namespace glimfen {

class AutostartEntry {
public:
    // The entry of this user, for the program at `program` (an absolute path).
    explicit AutostartEntry(QString program, QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return m_path; }

    bool enabled() const;
    // Writes the entry atomically (a link at the path is replaced, never written
    // through), over a disabled one. False with `why` on failure (a program path with a
    // line break is refused).
    bool enable(QString* why);
    // Removes the entry; true when there is none afterwards.
    bool disable(QString* why);

    // The Exec value for a program path, quoted and escaped by the desktop entry rules
    // where needed; empty for a path with a line break, which no Exec value can name.
    static QString execLine(const QString& program);
    // The program of an Exec value written by execLine (the first word, unquoted).
    static QString programOf(const QString& exec);

private:
    QString m_program;
    QString m_path;
};

} // namespace glimfen
