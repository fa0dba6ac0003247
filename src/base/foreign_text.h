#pragma once
// Text another program wrote (a window's class, a screen's name from its monitor, a bus
// peer's error message, an update feed's texts, a file name), made fit to show and to log:
// control characters go (a line break or tab becomes a space, so one log line stays one
// line), and so do the bidirectional overrides and isolates that would reorder what a
// person reads; a broken surrogate becomes U+FFFD; ends are trimmed; and at most maxChars
// characters are kept, an ellipsis (one of them) marking the cut. Nothing is escaped: the
// result is still shown as plain text (Text.PlainText in QML, Qt::PlainText in widgets),
// or escaped where markup is unavoidable.

#include <QString>
#include <QStringView>

namespace glimfen::base {

// Room for a sentence-long name; callers with a shorter use pass their own.
inline constexpr qsizetype foreignTextChars = 200;

QString foreignText(QStringView text, qsizetype maxChars = foreignTextChars);

} // namespace glimfen::base
