pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimfen

// The edge-strips editor: back to the panel, the map of the screens, and one row per edge
// of the selected screen. Every change is stored and shown on the desktop at once.
ThemedPane {
    id: root
    required property StripsModel editor
    required property PanelActions actions  // openPanel

    width: 420
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 36
    padding: 18

    ColumnLayout {
        id: column
        width: 420 - 36
        spacing: 14

        AbstractButton {
            id: back
            objectName: "backButton"
            Accessible.name: "Back to Settings"
            onClicked: root.actions.openPanel()
            contentItem: Row {
                spacing: 4
                Image {
                    source: "image://symbol/chevron.left?" + Brand.tealText
                    sourceSize.width: 28
                    sourceSize.height: 28
                    width: 14; height: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Back to Settings"
                    font: Theme.body
                    color: Brand.tealText
                }
            }
            HoverHandler { id: backHover }
            PlainToolTip {
                visible: backHover.hovered
                text: "Close this window and open the Glimfen Desktop panel"
            }
        }

        ScreenMap {
            Layout.alignment: Qt.AlignHCenter
            editor: root.editor
            maxWidth: 384
            maxHeight: 160
        }

        Text {
            objectName: "caption"
            textFormat: Text.PlainText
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
            // Markup of ours around a name of ours ("Monitor 2", never a monitor's own).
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
