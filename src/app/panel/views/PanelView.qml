pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimfen

// The control panel: header with the pause switch, the style grid, the colours of the
// chosen style, three sliders, two switches and the action rows. Every control reads and
// assigns the panel model; the model stores and drives the desktops.
ThemedPane {
    id: root
    required property PanelModel panel
    required property PanelActions actions

    implicitWidth: 360
    implicitHeight: column.implicitHeight
    padding: 0

    Shortcut {
        sequences: ["Ctrl+Q"]
        context: Qt.WindowShortcut
        onActivated: root.actions.quit()
    }

    // Taller than its screen allows (a 720-pixel screen, a top bar): the window is as tall as
    // the screen's free area and the rows scroll, with the wheel or to follow the keyboard.
    Flickable {
        id: scroller
        objectName: "panelScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        ScrollBar.vertical: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        // The control that takes the keyboard's focus is scrolled into view.
        function reveal(item: Item) {
            if (!item || !interactive)
                return
            const top = item.mapToItem(column, 0, 0).y
            if (top < contentY)
                contentY = Math.max(0, top - 4)
            else if (top + item.height > contentY + height)
                contentY = Math.min(contentHeight - height, top + item.height - height + 4)
        }
        Connections {
            target: root.Window.window
            function onActiveFocusItemChanged() { scroller.reveal(root.Window.activeFocusItem) }
        }

        ColumnLayout {
            id: column
            width: 360
            spacing: 0

            // Header
            RowLayout {
                Layout.margins: 14
                spacing: 12
                Image {
                    source: "image://symbol/app"
                    sourceSize.width: 80
                    sourceSize.height: 80
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }
                ColumnLayout {
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: "Glimfen Desktop"
                        font: Theme.headline
                        color: Brand.text
                    }
                    StatusPill {
                        objectName: "statusPill"
                        running: !root.panel.paused
                        detail: root.panel.statusDetail
                        onHoverStarted: root.panel.refreshStatus()
                    }
                }
                Item { Layout.fillWidth: true }
                PanelSwitch {
                    id: runSwitch
                    objectName: "runSwitch"
                    on: !root.panel.paused
                    size: Theme.large
                    Accessible.name: root.panel.runSwitchText
                    onSwitched: (wanted) => root.panel.paused = !wanted
                    HoverHandler { id: runHover }
                    PlainToolTip {
                        visible: runHover.hovered
                        text: root.panel.runSwitchText
                    }
                }
            }

            Text {
                objectName: "notice"
                visible: root.actions.notice.length > 0
                text: root.actions.notice
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                Layout.preferredWidth: 360 - 28
                Layout.leftMargin: 14
                Layout.bottomMargin: 12
                font: Theme.callout
                color: Brand.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Brand.separator }

            ColumnLayout {
                Layout.margins: 14
                Layout.preferredWidth: 360 - 28
                spacing: 14

                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    SectionTitle { text: "Style" }
                    GridLayout {
                        id: grid
                        objectName: "styleGrid"
                        Layout.fillWidth: true
                        // Four equal columns over the settings column's width.
                        readonly property real tileWidth: (360 - 28 - 3 * columnSpacing) / 4
                        columns: 4
                        columnSpacing: 5
                        rowSpacing: 5
                        Repeater {
                            model: root.panel.nativeStyles
                            StyleTile {
                                id: tile
                                Layout.minimumWidth: 10
                                Layout.preferredWidth: grid.tileWidth
                                Layout.preferredHeight: Math.round((grid.tileWidth - 4) * 9 / 16) + 4
                                onActivated: root.panel.style = tile.choiceId
                            }
                        }
                    }
                    Button {
                        id: extra
                        visible: root.panel.otherStyles.count > 0
                        flat: true
                        text: root.panel.otherStylesTitle
                        onClicked: extraMenu.open()
                        Menu {
                            id: extraMenu
                            MenuSeparator { contentItem: Text { text: "Best when plugged in: these use more power"; textFormat: Text.PlainText; font: Theme.caption; color: Brand.secondaryText } }
                            Repeater {
                                model: root.panel.otherStyles
                                MenuItem {
                                    id: other
                                    required property string choiceId
                                    required property string name
                                    required property bool selected
                                    text: other.name
                                    checkable: true
                                    checked: other.selected
                                    onTriggered: root.panel.style = other.choiceId
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "coloursBlock"
                    visible: root.panel.offersPalettes
                    spacing: 6
                    SectionTitle { text: "Colours" }
                    Row {
                        spacing: 10
                        Repeater {
                            model: root.panel.palettes
                            PaletteSwatch {
                                id: swatch
                                onActivated: root.panel.palette = swatch.choiceId
                            }
                        }
                    }
                }

                ColumnLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    LabelledSlider {
                        objectName: "speedSlider"
                        Layout.fillWidth: true
                        title: "Speed"
                        from: root.panel.range("speed").from; to: root.panel.range("speed").to
                        value: root.panel.settings.speed
                        valueText: root.panel.percentText(root.panel.settings.speed)
                        onMoved: (v) => root.panel.assign("speed", v)
                    }
                    LabelledSlider {
                        objectName: "brightnessSlider"
                        Layout.fillWidth: true
                        title: "Brightness"
                        from: root.panel.range("brightness").from; to: root.panel.range("brightness").to
                        value: root.panel.settings.brightness
                        valueText: root.panel.percentText(root.panel.settings.brightness)
                        onMoved: (v) => root.panel.assign("brightness", v)
                    }
                    LabelledSlider {
                        objectName: "amountSlider"
                        Layout.fillWidth: true
                        title: "Amount"
                        from: root.panel.range("density").from; to: root.panel.range("density").to
                        value: root.panel.settings.density
                        valueText: root.panel.percentText(root.panel.settings.density)
                        onMoved: (v) => root.panel.assign("density", v)
                    }
                }

                RowLayout {
                    spacing: 18
                    PanelSwitch {
                        id: breatheSwitch
                        objectName: "breatheSwitch"
                        text: "Breathe"
                        on: root.panel.settings.breathe
                        size: Theme.small
                        Accessible.name: "Breathe"
                        onSwitched: (wanted) => root.panel.assign("breathe", wanted)
                        HoverHandler { id: breatheHover }
                        PlainToolTip {
                            visible: breatheHover.hovered
                            text: "A slow swell and settle, about six breaths a minute"
                        }
                    }
                    PanelSwitch {
                        id: mouseSwitch
                        objectName: "mouseSwitch"
                        text: "React to the mouse"
                        on: root.panel.settings.mouse
                        size: Theme.small
                        Accessible.name: "React to the mouse"
                        onSwitched: (wanted) => root.panel.assign("mouse", wanted)
                    }
                    Item { Layout.fillWidth: true }
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Brand.separator }

            ColumnLayout {
                Layout.margins: 6
                Layout.preferredWidth: 360 - 12
                spacing: 2
                PanelButton {
                    objectName: "stripsButton"
                    icon: "rectangle.lefthalf.inset.filled"
                    title: "Edge Strips…"
                    onActivated: root.actions.strips()
                }
                PanelButton {
                    objectName: "saverButton"
                    visible: root.actions.saverAvailable
                    icon: "moon.stars"
                    title: "Install Screen Saver…"
                    onActivated: root.actions.saver()
                }
                // What the desktop's host offers: a button and a sentence under it per row.
                Repeater {
                    model: root.actions.offers
                    delegate: ColumnLayout {
                        id: offer
                        required property var modelData
                        visible: offer.modelData.text.length > 0 || offer.modelData.note.length > 0
                        Layout.fillWidth: true
                        spacing: 2
                        PanelButton {
                            objectName: offer.modelData.id + "Button"
                            visible: offer.modelData.text.length > 0
                            icon: offer.modelData.icon
                            title: offer.modelData.text
                            onActivated: root.actions.offer(offer.modelData.id)
                        }
                        Text {
                            objectName: offer.modelData.id + "Note"
                            visible: text.length > 0
                            text: offer.modelData.note
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font: Theme.caption
                            color: Brand.secondaryText
                            Layout.fillWidth: true
                            Layout.leftMargin: 8
                            Layout.rightMargin: 8
                            Layout.bottomMargin: 4
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                PanelButton {
                    objectName: "updatesButton"
                    icon: "arrow.down.circle"
                    title: "Check for Updates…"
                    onActivated: root.actions.updates()
                }
                PanelToggleRow {
                    objectName: "loginRow"
                    icon: "power"
                    title: "Start at Login"
                    isOn: root.panel.startAtLogin
                    onToggled: (on) => root.panel.setStartAtLogin(on)
                }
                PanelButton {
                    objectName: "quitButton"
                    icon: "power.circle"
                    title: "Quit Glimfen Desktop"
                    detail: "Ctrl+Q"
                    onActivated: root.actions.quit()
                }
            }
        }
    }
}
