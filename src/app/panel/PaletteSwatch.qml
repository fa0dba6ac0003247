import QtQuick
import QtQuick.Controls
import Glimfen

// One colour choice: a circle swept through c1, c2, bg and c1 again, with its caption.
Column {
    id: swatch
    required property string paletteId
    required property string name
    required property color bg
    required property color c1
    required property color c2
    property bool selected: false
    signal activated()

    spacing: 3
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: name
    Accessible.checked: selected
    Accessible.onPressAction: activated()
    Keys.onSpacePressed: activated()
    Keys.onReturnPressed: activated()

    Item {
        width: 26; height: 26
        anchors.horizontalCenter: parent.horizontalCenter
        Canvas {
            id: ring
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                var g = ctx.createConicalGradient(13, 13, 0)
                g.addColorStop(0.0, swatch.c1)
                g.addColorStop(0.333, swatch.c2)
                g.addColorStop(0.667, swatch.bg)
                g.addColorStop(1.0, swatch.c1)
                ctx.fillStyle = g
                ctx.beginPath()
                ctx.arc(13, 13, 13, 0, Math.PI * 2)
                ctx.fill()
            }
            Connections {
                target: swatch
                function onC1Changed() { ring.requestPaint() }
                function onC2Changed() { ring.requestPaint() }
                function onBgChanged() { ring.requestPaint() }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 13
            color: "transparent"
            border.width: swatch.selected ? 2.5 : 1
            border.color: swatch.selected ? Brand.teal
                        : Qt.rgba(Brand.text.r, Brand.text.g, Brand.text.b, 0.15)
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: swatch.paletteId === "own" ? "Own" : swatch.name
        font: Theme.smallCaption
        color: swatch.selected ? Brand.tealText : Brand.secondaryText
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: swatch.activated() }
    ToolTip.visible: hover.hovered
    ToolTip.text: name
}
