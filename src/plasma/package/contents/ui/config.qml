// The wallpaper's page in Plasma's "Desktop and Wallpaper" dialog: Glimfen Desktop's
// style, colours, speed, brightness and amount, kept in Glimfen Desktop's own settings
// (the panel's), and applied at once; the rest is in the panel.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.glimfen.wallpaper

ColumnLayout {
    id: root
    // Plasma's dialog sets these; nothing of ours is kept in Plasma's configuration.
    property var configDialog
    property var wallpaperConfiguration

    spacing: 12

    WallpaperSettings {
        id: settings
        objectName: "settings"
    }

    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: "Choose how Glimfen Desktop\u2019s background looks. Changes show at once, here and in Glimfen Desktop\u2019s panel."
    }

    Label {
        text: "Style"
        font.bold: true
    }
    GridLayout {
        id: tiles
        objectName: "styles"
        Layout.fillWidth: true
        columns: Math.max(2, Math.floor(root.width / 150))
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: settings.styles
            delegate: Button {
                required property var modelData
                objectName: "style-" + modelData.id
                Layout.fillWidth: true
                Layout.preferredHeight: 96
                checkable: true
                checked: settings.style === modelData.id
                onClicked: settings.style = modelData.id
                Accessible.name: modelData.name
                contentItem: ColumnLayout {
                    spacing: 2
                    Image {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        source: modelData.thumbnail
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: source != ""
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: modelData.name
                    }
                }
            }
        }
    }

    Label {
        text: "Colours"
        font.bold: true
        visible: palettes.count > 1
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        visible: palettes.count > 1
        Repeater {
            id: palettes
            model: settings.palettes
            delegate: Button {
                required property var modelData
                objectName: "palette-" + modelData.id
                checkable: true
                checked: settings.palette === modelData.id
                onClicked: settings.palette = modelData.id
                text: modelData.name
                icon.color: "transparent"
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: modelData.c1 }
                        GradientStop { position: 1; color: modelData.c2 }
                    }
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        Label { text: "Speed" }
        Slider {
            objectName: "speed"
            Layout.fillWidth: true
            from: 0.3; to: 1.0
            value: settings.speed
            onMoved: settings.speed = value
        }
        Label { text: "Brightness" }
        Slider {
            objectName: "brightness"
            Layout.fillWidth: true
            from: 0.4; to: 1.0
            value: settings.brightness
            onMoved: settings.brightness = value
        }
        Label { text: "Amount" }
        Slider {
            objectName: "amount"
            Layout.fillWidth: true
            from: 0.4; to: 1.0
            value: settings.density
            onMoved: settings.density = value
        }
    }

    Label {
        objectName: "problem"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        visible: text !== ""
        color: "#c0392b"
        text: settings.problem
    }

    Button {
        objectName: "openPanel"
        text: "More in Glimfen Desktop\u2019s panel\u2026"
        onClicked: settings.openPanel()
    }

    Item {
        Layout.fillHeight: true // the page's spare height below its controls
    }
}
