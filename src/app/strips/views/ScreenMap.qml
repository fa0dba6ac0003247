pragma ComponentBehavior: Bound
import QtQuick
import Glimfen

// The screens as arranged on the desk, scaled to fit; a tap selects a screen.
Item {
    id: map
    required property StripsModel editor
    required property real maxWidth
    required property real maxHeight

    // The model lays the map out within the space the view gives it.
    Binding {
        target: map.editor
        property: "mapBounds"
        value: Qt.size(map.maxWidth, map.maxHeight)
    }
    implicitWidth: map.editor.mapSize.width
    implicitHeight: map.editor.mapSize.height

    Repeater {
        model: map.editor.mapTiles
        ScreenTile {
            id: tile
            required property var modelData
            objectName: "screenTile-" + modelData.id
            x: modelData.x
            y: modelData.y
            width: modelData.w
            height: modelData.h
            name: modelData.name
            screenWidth: modelData.screenWidth
            strips: modelData.strips
            selected: modelData.selected
            showName: map.editor.mapTiles.length > 1
            dark: Brand.dark
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
            Accessible.onPressAction: map.editor.screenID = tile.modelData.id
            HoverHandler { id: tileHover }
            TapHandler { onTapped: map.editor.screenID = tile.modelData.id }
            PlainToolTip {
                visible: tileHover.hovered
                text: tile.modelData.name
            }
        }
    }
}
