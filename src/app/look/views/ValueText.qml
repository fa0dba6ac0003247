pragma ComponentBehavior: Bound
import QtQuick
import Glimfen

// A slider's value ("63%", "179 pt") with equal-width digits, so the text keeps its width
// while the slider moves: each digit sits in a cell as wide as the font's widest digit.
// Right-aligned in its width.
Item {
    id: value
    required property string text
    property font font: Theme.caption
    property color color: Brand.secondaryText

    implicitWidth: cells.implicitWidth
    implicitHeight: cells.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: value.text

    FontMetrics {
        id: metrics
        font: value.font
    }
    readonly property real digitWidth: Math.max(...Array.from("0123456789", (d) => metrics.advanceWidth(d)))

    Row {
        id: cells
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: value.text.length
            Text {
                id: cell
                textFormat: Text.PlainText
                required property int index
                readonly property string character: value.text.charAt(cell.index)
                width: cell.character >= "0" && cell.character <= "9" ? value.digitWidth : cell.implicitWidth
                horizontalAlignment: Text.AlignHCenter
                text: cell.character
                font: value.font
                color: value.color
            }
        }
    }
}
