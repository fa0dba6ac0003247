import QtQuick
import QtQuick.Controls

// A tooltip whose text is never read as markup. Qt's own reads text that looks like HTML
// as rich text, and loads the images it names; what a tooltip here says can come from
// another program (a window's class), so every tooltip is this one.
ToolTip {
    id: tip
    contentItem: Text {
        objectName: "toolTipText"
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
