import QtQuick
import Glimfen

Text {
    font: Theme.captionSemibold
    color: Brand.secondaryText
    Accessible.role: Accessible.Heading
}
