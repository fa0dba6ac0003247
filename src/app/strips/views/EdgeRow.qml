import QtQuick
import QtQuick.Layouts
import Glimfen

// One edge of the selected screen: on or off, and while on its width, fade and darkness.
Rectangle {
    id: row
    required property StripsModel editor
    required property int edge
    readonly property var strip: row.editor.edges[row.edge]

    implicitHeight: content.implicitHeight + 20
    radius: 8
    color: Qt.rgba(Brand.text.r, Brand.text.g, Brand.text.b, row.strip.on ? 0.05 : 0.025)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: row.strip.name
                font: Theme.bodyMedium
                color: Brand.text
            }
            Item { Layout.fillWidth: true }
            PanelSwitch {
                objectName: "edgeSwitch" + row.edge
                on: row.strip.on
                size: Theme.small
                Accessible.name: row.strip.name
                onSwitched: (wanted) => row.editor.setStripOn(row.edge, wanted)
            }
        }
        ColumnLayout {
            visible: row.strip.on
            Layout.fillWidth: true
            Layout.leftMargin: 4
            spacing: 6
            LabelledSlider {
                objectName: "width" + row.edge
                Layout.fillWidth: true
                title: "Width"
                from: 20; to: 700
                value: row.strip.width
                valueText: row.strip.widthText
                onMoved: (v) => row.editor.setStripWidth(row.edge, v)
            }
            LabelledSlider {
                objectName: "fade" + row.edge
                Layout.fillWidth: true
                title: "Fade"
                from: 0; to: 300
                value: row.strip.fade
                valueText: row.strip.fadeText
                onMoved: (v) => row.editor.setStripFade(row.edge, v)
            }
            LabelledSlider {
                objectName: "darkness" + row.edge
                Layout.fillWidth: true
                title: "Darkness"
                from: 0.2; to: 1.0
                value: row.strip.darkness
                valueText: row.strip.darknessText
                onMoved: (v) => row.editor.setStripDarkness(row.edge, v)
            }
        }
    }
}
