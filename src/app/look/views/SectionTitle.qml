import QtQuick
import Glimfen

Text {
    textFormat: Text.PlainText
    font: Theme.captionSemibold
    color: Brand.secondaryText
    Accessible.role: Accessible.Heading
}
