/*
 * Makes the panel and the strips editor when first asked for, then keeps and reuses them. A
 * window's engine is prepared and its models are handed over before its QML is loaded. Both
 * windows rely on the setup copied here, whose models must outlive them.
 */
#include "app/shell/shell_views.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QUrl>
#include <QVariant>

#include "app/look/brand_colours.h"
#include "app/look/symbol_provider.h"
#include "app/panel/panel_actions.h"
#include "app/panel/panel_model.h"
#include "app/panel/panel_window.h"
#include "app/strips/strips_model.h"
#include "app/strips/strips_window.h"

namespace glimfen {

namespace {

class QuickViews final : public ShellViews {
public:
    explicit QuickViews(const Setup& setup) : m_setup(setup), m_brand(setup.dark)
    {
        // Qt Quick Controls takes its style before the first QML using it loads, so it is chosen
        // here, ahead of any window.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        BrandColours::provide(&m_brand);
    }
    ~QuickViews() override
    {
        // The windows go before the colours are withdrawn. Left to member destruction, they would
        // outlive the provide(nullptr) below.
        m_panel.reset();
        m_strips.reset();
        BrandColours::provide(nullptr);
    }

    // Null until makePanel() has run; asking does not make the window.
    QWindow* panel() const override { return m_panel.get(); }
    QWindow* strips() const override { return m_strips.get(); }

    QWindow& makePanel() override
    {
        if (!m_panel) {
            m_panel = std::make_unique<PanelWindow>();
            m_panel->onQuit = m_setup.onQuit;
            prepareEngine(*m_panel->engine());
            // Initial properties are used when the root object is created, so they have to be in
            // place before setSource().
            m_panel->setInitialProperties(
                {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(m_setup.panel)},
                 {QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_setup.actions)}});
            m_panel->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/PanelView.qml")));
        }
        return *m_panel;
    }

    void showPanelAt(const QRect& anchor) override
    {
        makePanel();
        m_panel->showAt(anchor);
    }

    bool panelJustHidByFocusLoss() const override { return m_panel && m_panel->justHidByFocusLoss(); }

    void presentStrips() override
    {
        if (!m_strips) {
            // The editor's model is requested here, on the first presentation, so a session that
            // never opens the editor does not ask for it.
            StripsModel& editor = m_setup.strips();
            m_strips = std::make_unique<StripsWindow>();
            prepareEngine(*m_strips->engine());
            m_strips->setInitialProperties(
                {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(&editor)},
                 {QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_setup.actions)}});
            m_strips->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Glimfen/StripsView.qml")));
        }
        // Outside the block above, so a repeated request brings up the same window again.
        m_strips->present();
    }

private:
    Setup m_setup;
    BrandColours m_brand;
    std::unique_ptr<PanelWindow> m_panel;
    std::unique_ptr<StripsWindow> m_strips;
};

} // namespace

std::unique_ptr<ShellViews> makeShellViews(const ShellViews::Setup& setup)
{
    return std::make_unique<QuickViews>(setup);
}

} // namespace glimfen
