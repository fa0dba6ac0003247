import QtQuick
import QtQuick.Layouts
import Glimfen

// A switch row: symbol, title, and a small switch at the right.
RowLayout {
    id: row
    required property string icon
    required property string title
    required property bool isOn
    signal toggled(bool on)

    Layout.fillWidth: true
    Layout.leftMargin: 8
    Layout.rightMargin: 8
    Layout.topMargin: 5
    Layout.bottomMargin: 5
    spacing: 10
    Image {
        source: "image://symbol/" + row.icon + "?" + Brand.teal
        sourceSize.width: 36
        sourceSize.height: 36
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
    }
    Text {
        textFormat: Text.PlainText
        text: row.title
        font: Theme.body
        color: Brand.text
    }
    Item { Layout.fillWidth: true }
    // Shows what took effect: a refused change leaves it as it was.
    PanelSwitch {
        objectName: "switch"
        on: row.isOn
        size: Theme.mini
        Accessible.name: row.title
        onSwitched: (wanted) => row.toggled(wanted)
    }
}
