import QtQuick
import Glimfen

// "Running" or "Paused"; while running, its tooltip says which screens stand still anyway.
Rectangle {
    id: pill
    required property bool running
    property string detail: ""
    signal hoverStarted()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
    readonly property color tint: running ? Brand.teal : "grey"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            width: 7; height: 7; radius: 3.5
            anchors.verticalCenter: parent.verticalCenter
            color: pill.tint
        }
        Text {
            objectName: "statusText"
            text: pill.running ? "Running" : "Paused"
            textFormat: Text.PlainText
            font: Theme.captionMedium
            color: pill.running ? Brand.tealText : Brand.secondaryText
        }
    }
    HoverHandler {
        id: hover
        onHoveredChanged: if (hovered) pill.hoverStarted()
    }
    // The detail names other programs (the one whose icons cover a screen): plain text.
    PlainToolTip {
        objectName: "statusTip"
        visible: hover.hovered && pill.running && pill.detail.length > 0
        text: pill.detail
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: (pill.running ? "Running" : "Paused") + (pill.detail.length > 0 ? ". " + pill.detail : "")
}
