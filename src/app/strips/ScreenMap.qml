import QtQuick
import QtQuick.Controls
import Glimfen

// The screens as arranged on the desk, scaled to fit; a tap selects a screen.
Item {
    id: map
    required property var editor
    required property real maxWidth
    required property real maxHeight

    readonly property size size: (editor.screens, editor.revision, editor.mapSize(maxWidth, maxHeight))
    readonly property var tiles: (editor.screens, editor.screenID, editor.revision, editor.mapTiles(maxWidth, maxHeight))
    implicitWidth: size.width
    implicitHeight: size.height

    Repeater {
        model: map.tiles
        ScreenTile {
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
            showName: map.tiles.length > 1
            dark: Brand.dark
            HoverHandler { id: tileHover }
            TapHandler { onTapped: map.editor.screenID = modelData.id }
            ToolTip.visible: tileHover.hovered
            ToolTip.text: modelData.name
        }
    }
}
