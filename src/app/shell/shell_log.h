#pragma once
// The shell's log category ("glimfen.shell").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(glimfenShell)
