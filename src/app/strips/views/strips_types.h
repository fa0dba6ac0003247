#pragma once
// The editor's model as a QML type of the Glimfen module. The model lives in the program
// (it works without Qt Quick); the views' library registers it here.

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/strips/strips_model.h"

namespace glimfen {

struct StripsModelType {
    Q_GADGET
    QML_FOREIGN(glimfen::StripsModel)
    QML_NAMED_ELEMENT(StripsModel)
    QML_UNCREATABLE("made by the shell")
};

} // namespace glimfen
