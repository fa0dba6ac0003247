#include "app/look/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include "app/look/brand.h"

namespace glimfen {

const Appearance& Appearance::of(bool dark)
{
    static const Appearance light{
        false,
        QColor(239, 239, 239),
        QColor(28, 28, 30),
        QColor(108, 108, 114),
        QColor(205, 205, 208),
        QColor(250, 250, 250),
        QColor(255, 255, 255),
        QColor(11, 94, 89),
    };
    static const Appearance darkTable{
        true,
        QColor(40, 40, 43),
        QColor(236, 236, 236),
        QColor(160, 160, 166),
        QColor(70, 70, 74),
        QColor(62, 62, 66),
        QColor(30, 30, 32),
        QColor(95, 211, 203),
    };
    return dark ? darkTable : light;
}

QPalette Appearance::palette() const
{
    // The two-colour constructor derives the bevel shades (light, mid, dark, shadow) from
    // the button colour; the roles the views read are then set from the table.
    QPalette p(control, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, control);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Mid, separator);
    p.setColor(QPalette::PlaceholderText, secondaryText);
    p.setColor(QPalette::ToolTipBase, control);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, accentText);
    p.setColor(QPalette::Highlight, Brand::teal());
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

bool darkAppearance(int portalScheme, const QColor& windowColour)
{
    if (portalScheme == 1)
        return true;
    if (portalScheme == 2)
        return false;
    return windowColour.lightnessF() < 0.5;
}

bool darkAppearance()
{
    const QByteArray forced = qgetenv("GLIMFEN_APPEARANCE");
    if (forced == "dark" || forced == "light")
        return forced == "dark";
    int scheme = 0;
    // The portal answers within a moment or not at all; a short time-out keeps start-up
    // quick on desktops without one.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 300);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // The value comes wrapped in one or two variants, depending on the portal version.
        QVariant v = reply.arguments().first();
        for (int i = 0; i < 2 && v.canConvert<QDBusVariant>(); ++i)
            v = v.value<QDBusVariant>().variant();
        scheme = v.toInt();
    }
    return darkAppearance(scheme, QGuiApplication::palette().color(QPalette::Window));
}

} // namespace glimfen
