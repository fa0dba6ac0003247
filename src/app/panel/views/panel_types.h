#pragma once
// The panel's models as QML types of the Glimfen module. The models live in the program
// (they work without Qt Quick); the views' library registers them here.

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/panel/choice_list.h"
#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"

namespace glimfen {

struct PanelModelType {
    Q_GADGET
    QML_FOREIGN(glimfen::PanelModel)
    QML_NAMED_ELEMENT(PanelModel)
    QML_UNCREATABLE("made by the shell")
};

struct PanelActionsType {
    Q_GADGET
    QML_FOREIGN(glimfen::PanelActions)
    QML_NAMED_ELEMENT(PanelActions)
    QML_UNCREATABLE("made by the shell")
};

struct ChoiceListType {
    Q_GADGET
    QML_FOREIGN(glimfen::ChoiceList)
    QML_NAMED_ELEMENT(ChoiceList)
    QML_UNCREATABLE("made by the panel model")
};

} // namespace glimfen
