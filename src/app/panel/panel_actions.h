#pragma once
// The panel's actions, filled by the shell ("actions" in the panel and the editor).

#include <algorithm>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "desktop/host_offers.h"

namespace glimfen {

class PanelActions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool saverAvailable READ saverAvailable CONSTANT)
    // What the desktop's host offers (desktop/host_offers.h), one row each in order:
    // {id, icon, text, note}; offer(id) runs the row's action.
    Q_PROPERTY(QVariantList offers READ offers NOTIFY offersChanged)
    // What the user has to do for the desktop to work fully here, shown under the header
    // ("" for nothing): the extension installed in this session needs a new login.
    Q_PROPERTY(QString notice READ notice CONSTANT)

public:
    std::function<void()> onStrips, onSaver, onUpdates, onQuit, onOpenPanel;
    std::function<void(const QString& window)> onOpen;
    // How the shell runs an offer's action (unset: at once).
    std::function<void(const HostOffer&)> onOffer;
    bool saverAvailable() const { return bool(onSaver); }
    QVariantList offers() const
    {
        QVariantList rows;
        for (const HostOffer& o : m_offers)
            rows.append(QVariantMap{{QStringLiteral("id"), o.id},
                                    {QStringLiteral("icon"), o.icon},
                                    {QStringLiteral("text"), o.text},
                                    {QStringLiteral("note"), o.note}});
        return rows;
    }
    void setOffers(const std::vector<HostOffer>& rows)
    {
        const auto shown = [](const HostOffer& a, const HostOffer& b) {
            return a.id == b.id && a.icon == b.icon && a.text == b.text && a.note == b.note;
        };
        const bool same = std::equal(rows.begin(), rows.end(), m_offers.begin(), m_offers.end(), shown);
        m_offers = rows; // the actions, which the panel does not show, are the new ones
        if (!same)
            Q_EMIT offersChanged();
    }
    QString notice() const { return noticeText; }
    QString noticeText;
    Q_INVOKABLE void strips() { run(onStrips); }
    Q_INVOKABLE void saver() { run(onSaver); }
    Q_INVOKABLE void updates() { run(onUpdates); }
    Q_INVOKABLE void quit() { run(onQuit); }
    Q_INVOKABLE void offer(const QString& id)
    {
        for (const HostOffer& o : m_offers)
            if (o.id == id && o.action) {
                const HostOffer chosen = o; // the action may change the rows
                if (onOffer)
                    onOffer(chosen);
                else
                    chosen.action();
                return;
            }
    }
    // The editor's "Back to Settings".
    Q_INVOKABLE void openPanel() { run(onOpenPanel); }
    // Any window of the app's window table by its id ("strips").
    Q_INVOKABLE void open(const QString& window)
    {
        if (onOpen)
            onOpen(window);
    }

Q_SIGNALS:
    void offersChanged();

private:
    std::vector<HostOffer> m_offers;
    static void run(const std::function<void()>& f)
    {
        if (f)
            f();
    }
};

} // namespace glimfen
