#pragma once
// What a desktop host offers in the panel (GNOME through XWayland: its extension; Plasma:
// our wallpaper plugin as its wallpaper), as one list of rows the panel shows in order,
// each a button and a sentence under it. The host keeps the list current and says when it
// changed; the shell only shows it and runs a row's action when its button is pressed.

#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

namespace glimfen {

struct HostOffer {
    QString id;    // names the panel's controls: ID + "Button", ID + "Note"
    QString icon;  // the button's symbol
    QString text;  // the button's title; empty: no button, only the note
    QString note;  // the sentence under it; empty: none
    // The panel closes first, and the action runs once the focus has left it: the action
    // hands the desktop to another instance of ours, whose windows come up as this one's go.
    bool closesPanel = false;
    std::function<void()> action;
};

class HostOffers : public QObject {
    Q_OBJECT
public:
    const std::vector<HostOffer>& rows() const { return m_rows; }
    // What the user has to do for the desktop to work fully here, said once under the
    // panel's header and in one desktop notification; "" for nothing.
    QString notice;
    // Why the picture does not show, in the host's words (empty: the controller's reasons).
    virtual QStringList stillReasons() const { return {}; }
    // The panel opens: what may have changed elsewhere (the host's own settings) is asked again.
    virtual void refresh() {}

Q_SIGNALS:
    void changed();

protected:
    // Rows with neither a button nor a note are left out.
    void setRows(std::vector<HostOffer> rows);

private:
    std::vector<HostOffer> m_rows;
};

} // namespace glimfen
