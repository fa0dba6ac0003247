import QtQuick
import Glimfen

Text {
    font: Theme.captionSemibold
    color: palette.placeholderText
    Accessible.role: Accessible.Heading
}
