import QtQuick
import QtQuick.Layouts
import Glimfen

// An action row: symbol, title, detail at the right; the accent fills it while hovered.
Rectangle {
    id: button
    required property string icon
    required property string title
    property string detail: ""
    signal activated()

    implicitHeight: row.implicitHeight + 12
    Layout.fillWidth: true
    radius: 6
    color: hover.hovered ? Brand.teal : "transparent"
    activeFocusOnTab: true
    border.width: activeFocus ? 1 : 0
    border.color: Brand.teal
    Accessible.role: Accessible.Button
    Accessible.name: button.title
    Accessible.onPressAction: button.activated()
    Keys.onSpacePressed: button.activated()
    Keys.onReturnPressed: button.activated()

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10
        Image {
            source: "image://symbol/" + button.icon + "?" + (hover.hovered ? "#ffffff" : Brand.teal)
            sourceSize.width: 36
            sourceSize.height: 36
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Text {
            textFormat: Text.PlainText
            text: button.title
            font: Theme.body
            color: hover.hovered ? "white" : Brand.text
        }
        Item { Layout.fillWidth: true }
        Text {
            textFormat: Text.PlainText
            text: button.detail
            visible: text.length > 0
            font: Theme.callout
            color: hover.hovered ? Qt.rgba(1, 1, 1, 0.85) : Brand.secondaryText
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.activated() }
}
