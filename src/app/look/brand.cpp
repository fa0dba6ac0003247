#include "app/look/brand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace glimfen::Brand {

QColor teal() { return QColor(15, 138, 131); }

QColor tealText(bool dark) { return dark ? QColor(95, 211, 203) : QColor(11, 94, 89); }

QColor hex(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    std::uint64_t value = 0;
    bool ok = !digits.isEmpty();
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int d = (u >= '0' && u <= '9')   ? u - '0'
                      : (u >= 'a' && u <= 'f') ? u - 'a' + 10
                      : (u >= 'A' && u <= 'F') ? u - 'A' + 10
                                               : -1;
        value = value * 16 + std::uint64_t(d < 0 ? 0 : d);
        if (d < 0 || value > 0xFFFFFFFFu) {
            ok = false;
            break;
        }
    }
    if (!ok)
        value = 0;
    return QColor(int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255));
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
    // GLIMFEN_APPEARANCE=dark or light overrides what the desktop says.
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

QImage menuBarIcon(int pixels, const QColor& colour)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The design is 18 × 18 points with y upwards: scale, and flip once here.
    const double k = pixels / 18.0;
    p.setTransform(QTransform(k, 0, 0, -k, 0, pixels));
    struct Track {
        QPointF from, to;
        QRectF knob;
    };
    static const Track tracks[] = {
        {{3.5, 2.5}, {3.5, 9.1}, {2, 10, 3, 3}},
        {{7.5, 5}, {7.5, 13.6}, {6, 14.5, 3, 3}},
        {{11.5, 1.5}, {11.5, 6.6}, {10, 7.5, 3, 3}},
        {{15.5, 4}, {15.5, 11.1}, {14, 12, 3, 3}},
    };
    QColor line = colour;
    line.setAlphaF(0.55f);
    for (const Track& t : tracks) {
        p.setPen(QPen(line, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawLine(t.from, t.to);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(t.knob);
    }
    return image;
}

} // namespace glimfen::Brand
