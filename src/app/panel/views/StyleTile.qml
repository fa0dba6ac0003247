import QtQuick
import Glimfen

// One style of the grid: its thumbnail (or swatch) with the name, selected in the accent.
// The properties are the style list's roles (ChoiceList).
Item {
    id: tile
    required property string choiceId
    required property string name
    required property color bg
    required property color c1
    required property color c2
    required property bool selected
    signal activated()

    objectName: "tile-" + choiceId

    implicitHeight: Math.round((width - 4) * 9 / 16) + 4
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.name
    Accessible.checkable: true
    Accessible.checked: tile.selected
    Accessible.onPressAction: tile.activated()
    Keys.onSpacePressed: tile.activated()
    Keys.onReturnPressed: tile.activated()
    Keys.onEnterPressed: tile.activated()

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: tile.selected ? Qt.rgba(Brand.teal.r, Brand.teal.g, Brand.teal.b, 0.14)
             : hover.hovered ? Qt.rgba(Brand.text.r, Brand.text.g, Brand.text.b, 0.10)
             : "transparent"
        border.width: tile.selected || tile.activeFocus ? 1.5 : 0
        border.color: Brand.teal
    }
    TilePicture {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        anchors.margins: 2
        styleId: tile.choiceId
        bg: tile.bg
        c1: tile.c1
        c2: tile.c2
        title: tile.name
        titleFont: Theme.tileName
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: tile.activated() }
}
