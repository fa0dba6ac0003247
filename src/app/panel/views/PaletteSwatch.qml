import QtQuick
import Glimfen

// One colour choice: a circle swept through c1, c2, bg and c1 again, with its caption.
// The properties are the palette list's roles (ChoiceList).
Column {
    id: swatch
    required property string choiceId
    required property string name
    required property string caption
    required property color bg
    required property color c1
    required property color c2
    required property bool selected
    signal activated()

    objectName: "swatch-" + choiceId

    spacing: 3
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: swatch.name
    Accessible.checked: swatch.selected
    Accessible.onPressAction: swatch.activated()
    Keys.onSpacePressed: swatch.activated()
    Keys.onReturnPressed: swatch.activated()

    Item {
        width: 26; height: 26
        anchors.horizontalCenter: parent.horizontalCenter
        Canvas {
            id: ring
            anchors.fill: parent
            onPaint: {
                var ctx = ring.getContext("2d")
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
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: swatch.caption
        font: Theme.smallCaption
        color: swatch.selected ? Brand.tealText : Brand.secondaryText
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: swatch.activated() }
    PlainToolTip {
        visible: hover.hovered
        text: swatch.name
    }
}
