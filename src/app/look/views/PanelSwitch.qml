import QtQuick
import QtQuick.Controls
import Glimfen

// A switch in the panel's look: a rounded track with a round white knob, the accent when
// on. It shows what took effect: `on` comes from the model, a click or Space asks for the
// other state through `switched`, and the switch then follows the model's answer, also
// when that answer is "no".
Switch {
    id: control
    required property bool on
    // Theme.large, Theme.regular, Theme.small or Theme.mini.
    property real size: Theme.regular
    signal switched(bool wanted)

    checked: control.on
    onToggled: {
        const wanted = control.checked
        control.checked = Qt.binding(function () { return control.on })
        control.switched(wanted)
    }

    padding: 0
    spacing: 7
    implicitWidth: Math.max(control.implicitIndicatorWidth, control.implicitContentWidth) + control.leftPadding + control.rightPadding
    implicitHeight: Math.max(control.implicitIndicatorHeight, control.implicitContentHeight) + control.topPadding + control.bottomPadding
    indicator: Rectangle {
        objectName: "track"
        implicitWidth: Math.round(Theme.switchWidth * control.size)
        implicitHeight: Math.round(Theme.switchHeight * control.size)
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Brand.teal : Qt.rgba(Brand.text.r, Brand.text.g, Brand.text.b, 0.18)
        border.width: control.visualFocus ? 2 : 0
        border.color: Brand.tealText

        Rectangle {
            objectName: "knob"
            readonly property real inset: Math.max(1.5, 2 * control.size)
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            x: control.checked ? parent.width - width - inset : inset
            y: inset
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.18)
            Behavior on x {
                NumberAnimation { duration: 120 }
            }
        }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: control.text.length > 0 ? control.indicator.width + control.spacing : 0
        text: control.text
        font: Theme.body
        color: Brand.text
        verticalAlignment: Text.AlignVCenter
    }
}
