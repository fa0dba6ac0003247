/*
 * A flat list model that shows choices to the views and marks the selected one. The selection is
 * kept as an id, apart from the rows, so it survives setChoices and may name a choice that is not
 * in the list. data() works out the selected role by comparing ids, so a change of selection only
 * has to announce the rows concerned.
 */
#include "app/panel/choice_list.h"

namespace glimfen {

void ChoiceList::setChoices(std::vector<Choice> choices)
{
    const int before = count();
    beginResetModel();
    m_choices = std::move(choices);
    endResetModel();
    // Views hear of a new count only after the reset is complete, and not when the number stays
    // the same.
    if (count() != before)
        Q_EMIT countChanged();
}

void ChoiceList::setSelected(const QString& id)
{
    if (id == m_selected)
        return;
    const int was = row(m_selected);
    m_selected = id;
    // A row of -1 means the id is not listed, so there is nothing to repaint for it.
    for (const int r : {was, row(id)})
        if (r >= 0)
            Q_EMIT dataChanged(index(r), index(r), {SelectedRole});
}

int ChoiceList::row(const QString& id) const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].id == id)
            return int(i);
    return -1;
}

int ChoiceList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ChoiceList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Choice& c = m_choices[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return c.id;
    case Qt::DisplayRole:
    case NameRole:
        return c.name;
    case CaptionRole:
        return c.caption;
    case BgRole:
        return c.bg;
    case C1Role:
        return c.c1;
    case C2Role:
        return c.c2;
    case SelectedRole:
        return c.id == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChoiceList::roleNames() const
{
    return {{IdRole, "choiceId"}, {NameRole, "name"}, {CaptionRole, "caption"}, {BgRole, "bg"},
            {C1Role, "c1"},       {C2Role, "c2"},     {SelectedRole, "selected"}};
}

} // namespace glimfen
