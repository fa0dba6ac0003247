#pragma once
// A list the panel chooses from: the style grid, the desktop-only styles, the colours of the
// chosen style. Each row is a choice with its name, the caption the view shows, the three
// colours its swatch draws with and whether it is the chosen one. Choosing another row
// changes two rows, so the views keep their items (and the keyboard focus).

#include <vector>

#include <QAbstractListModel>
#include <QColor>
#include <QString>

namespace glimfen {

class ChoiceList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Choice {
        QString id;
        QString name;
        QString caption;
        QColor bg, c1, c2;
    };
    enum Role { IdRole = Qt::UserRole + 1, NameRole, CaptionRole, BgRole, C1Role, C2Role, SelectedRole };

    explicit ChoiceList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    const std::vector<Choice>& choices() const { return m_choices; }
    int count() const { return int(m_choices.size()); }
    bool contains(const QString& id) const { return row(id) >= 0; }
    QString selected() const { return m_selected; }
    // Replaces every row (the selection stays by id).
    void setChoices(std::vector<Choice> choices);
    void setSelected(const QString& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    int row(const QString& id) const;

    std::vector<Choice> m_choices;
    QString m_selected;
};

} // namespace glimfen
