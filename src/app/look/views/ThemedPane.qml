import QtQuick
import QtQuick.Controls
import Glimfen

// The pane under the panel and the editor: the controls' palette and the background in
// the application's look (Brand, from the one light/dark table).
Pane {
    palette.highlight: Brand.teal
    palette.highlightedText: "white"
    palette.window: Brand.window
    palette.windowText: Brand.text
    palette.text: Brand.text
    palette.buttonText: Brand.text
    palette.base: Brand.control
    palette.button: Brand.control
    palette.mid: Brand.separator
    palette.toolTipBase: Brand.control
    palette.toolTipText: Brand.text
    background: Rectangle { color: Brand.window }
}
