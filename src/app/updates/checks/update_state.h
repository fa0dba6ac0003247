#pragma once
// What the scheduled update checks remember between runs: when the feed was last read and
// the newest version already announced. It is state, not a setting: one small JSON file,
// $XDG_STATE_HOME/glimfen-desktop/updates.json (~/.local/state/... when XDG_STATE_HOME is
// unset or not absolute), replaced atomically on every write. A missing, unreadable or
// broken file reads as "never checked, nothing announced".

#include <optional>

#include <QDateTime>
#include <QString>

namespace glimfen {

struct UpdateState {
    std::optional<QDateTime> lastCheck;  // UTC
    QString lastAnnounced;               // a version as the feed wrote it; empty for none

    // $XDG_STATE_HOME/glimfen-desktop, else $HOME/.local/state/glimfen-desktop.
    static QString folder();
    // folder() + "/updates.json".
    static QString defaultPath();

    static UpdateState load(const QString& path);
    // Writes the file whole (a new file beside it, fsync, rename; mode 0600), creating the
    // folder when needed. False, with one log line, when it could not.
    bool save(const QString& path) const;

    bool operator==(const UpdateState&) const = default;
};

} // namespace glimfen
