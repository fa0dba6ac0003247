import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimfen

// The edge-strips editor: back to the panel, the map of the screens, and one row per edge
// of the selected screen. Every change is stored and shown on the desktop at once.
Pane {
    id: root
    required property var editor    // the StripsModel
    required property var actions   // the PanelActions (openPanel)

    width: 420
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 36
    padding: 18
    palette.highlight: Brand.teal
    palette.highlightedText: "white"
    palette.window: Brand.window
    palette.windowText: Brand.text
    palette.text: Brand.text
    palette.buttonText: Brand.text
    palette.base: Brand.control
    palette.button: Brand.control
    palette.toolTipBase: Brand.control
    palette.toolTipText: Brand.text
    background: Rectangle { color: Brand.window }

    ColumnLayout {
        id: column
        width: 420 - 36
        spacing: 14

        AbstractButton {
            id: back
            objectName: "backButton"
            implicitWidth: backRow.implicitWidth
            implicitHeight: backRow.implicitHeight
            Accessible.name: "Back to Settings"
            onClicked: root.actions.openPanel()
            contentItem: Row {
                id: backRow
                spacing: 4
                Image {
                    source: "image://symbol/chevron.left?" + Brand.tealText
                    sourceSize: Qt.size(28, 28)
                    width: 14; height: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "Back to Settings"
                    font: Theme.body
                    color: Brand.tealText
                }
            }
            HoverHandler { id: backHover }
            ToolTip.visible: backHover.hovered
            ToolTip.text: "Close this window and open the Glimfen Desktop panel"
        }

        ScreenMap {
            Layout.alignment: Qt.AlignHCenter
            editor: root.editor
            maxWidth: 384
            maxHeight: 160
        }

        Text {
            objectName: "caption"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: Theme.caption
            color: Brand.secondaryText
            text: root.editor.screens.length < 2
                  ? "Changes show on your desktop as you make them."
                  : "Laid out as in your display settings. Click a screen to edit its strips; changes show on your desktop as you make them."
        }

        Text {
            objectName: "editingLine"
            visible: root.editor.screens.length >= 2 && root.editor.currentName.length > 0
            textFormat: Text.StyledText
            font: Theme.callout
            color: Brand.secondaryText
            text: "Editing <b><font color=\"" + Brand.text + "\">" + root.editor.currentName + "</font></b>"
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: 4
                EdgeRow {
                    required property int index
                    Layout.fillWidth: true
                    editor: root.editor
                    edge: index
                }
            }
        }
    }
}
