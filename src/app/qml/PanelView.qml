import QtQuick

// The control panel; its controls come with the panel model.
Rectangle {
    implicitWidth: 360
    implicitHeight: 120
    color: palette.window

    Text {
        anchors.centerIn: parent
        text: "Glimfen Desktop"
        color: palette.windowText
        font.bold: true
    }
}
