/*
 * Builds the options dialog and carries each change of a control into m_options, the working copy
 * of the settings. The controls are filled from m_options first and connected last. From then on
 * the slots only write to m_options, and ok() alone hands it to m_store. The style and colours
 * pickers are tied together: choosing a style may change the palette, so the colours list is
 * rebuilt after it.
 */
#include "saver/options_window.h"

#include <cmath>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace glimfen::saver {

namespace {

constexpr int kMargin = 20;
constexpr int kSpacing = 14;
constexpr int kWidth = 380;

// A slider over [lo, hi] in kSteps positions per unit. Positions stand for values, so a
// value outside the range shows at the nearest end without being changed.
QSlider* makeSlider(double lo, double hi, double value, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    // QSlider holds only whole positions, so values are scaled by kSteps: 0.3 becomes 300 and 1.0
    // becomes 1000. Rounding keeps a product that lands just under a whole number from losing a
    // position.
    s->setRange(int(std::lround(lo * OptionsWindow::kSteps)), int(std::lround(hi * OptionsWindow::kSteps)));
    s->setValue(int(std::lround(value * OptionsWindow::kSteps)));
    return s;
}

} // namespace

OptionsWindow::OptionsWindow(SaverSettings initial, DefaultsStore& store, QWidget* parent)
    : QDialog(parent), m_options(std::move(initial)), m_store(store)
{
    setWindowTitle(QStringLiteral("Glimfen Desktop"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);

    auto* title = new QLabel(QStringLiteral("Glimfen Desktop"), this);
    QFont headline = title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.3);
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    auto* form = new QFormLayout;
    form->setSpacing(kSpacing);
    m_style = new QComboBox(this);
    for (const SaverOptions::Item& s : SaverOptions::styles())
        m_style->addItem(QString::fromStdString(s.name), QString::fromStdString(s.id));
    // A stored style the picker does not offer ("contour") shows as no selection.
    m_style->setCurrentIndex(m_style->findData(QString::fromStdString(m_options.settings().style)));
    m_colours = new QComboBox(this);
    // Needs m_colours to exist and reads the style from m_options, not from the picker, so it also
    // works when the picker shows no selection.
    fillColours();
    m_speed = makeSlider(SaverOptions::speedMin, SaverOptions::speedMax, m_options.settings().speed, this);
    m_brightness =
        makeSlider(SaverOptions::brightnessMin, SaverOptions::brightnessMax, m_options.settings().brightness, this);
    form->addRow(QStringLiteral("Style"), m_style);
    form->addRow(QStringLiteral("Colours"), m_colours);
    form->addRow(QStringLiteral("Speed"), m_speed);
    form->addRow(QStringLiteral("Brightness"), m_brightness);
    column->addLayout(form);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #c0392b"));
    // A hidden widget takes no room in the layout, so the window stays compact until ok() has a
    // failure to show.
    m_message->hide();
    column->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);

    // The controls are connected only now, so setting them up above changes nothing.
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        // The order matters: setStyle() may reset the palette to "own", and fillColours() then
        // lists and selects from the updated settings.
        m_options.setStyle(m_style->itemData(index).toString().toStdString());
        fillColours();
    });
    // activated is sent for a choice by the user, not for setCurrentIndex(), so the refill in
    // fillColours() does not come back here as a change of palette.
    connect(m_colours, &QComboBox::activated, this, [this](int index) {
        m_options.setPalette(m_colours->itemData(index).toString().toStdString());
    });
    // The inverse of makeSlider's scaling: position 650 gives a speed of 0.65.
    connect(m_speed, &QSlider::valueChanged, this,
            [this](int v) { m_options.setSpeed(double(v) / kSteps); });
    connect(m_brightness, &QSlider::valueChanged, this,
            [this](int v) { m_options.setBrightness(double(v) / kSteps); });
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
}

void OptionsWindow::fillColours()
{
    m_colours->clear();
    for (const SaverOptions::Item& p : m_options.palettes())
        m_colours->addItem(QString::fromStdString(p.name), QString::fromStdString(p.id));
    // findData() gives -1 for a palette that is not in the list. The picker then shows no
    // selection and the palette in m_options stays as it was.
    m_colours->setCurrentIndex(m_colours->findData(QString::fromStdString(m_options.settings().palette)));
    m_colours->setEnabled(m_options.coloursEnabled());
}

void OptionsWindow::ok()
{
    // An empty text means saved. On failure m_options is untouched, so pressing OK again retries
    // with the same choices.
    const std::string failure = m_options.save(m_store);
    if (failure.empty()) {
        accept();
        return;
    }
    qWarning("glimfen-saver: %s", failure.c_str());
    m_message->setText(QString::fromStdString(failure));
    m_message->show();
    adjustSize(); // room for the message at the fixed width

}

} // namespace glimfen::saver
