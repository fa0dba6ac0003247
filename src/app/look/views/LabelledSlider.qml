import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimfen

// A titled slider with its value as text; every movement reports the new value.
RowLayout {
    id: row
    required property string title
    required property real value
    property real from: 0
    property real to: 1
    property string valueText: ""
    signal moved(real value)

    spacing: 8
    Text {
        textFormat: Text.PlainText
        text: row.title
        font: Theme.callout
        color: Brand.text
        Layout.preferredWidth: 74
    }
    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        from: row.from
        to: row.to
        value: row.value
        scale: 1
        Accessible.name: row.title
        onMoved: row.moved(slider.value)
    }
    ValueText {
        objectName: "valueText"
        text: row.valueText
        Layout.preferredWidth: 40
    }
}
