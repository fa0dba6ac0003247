pragma Singleton
import QtQuick

// Sizes and text styles of the panel and the editor, relative to the system font.
QtObject {
    readonly property font base: Application.font
    readonly property real basePixels: base.pixelSize > 0 ? base.pixelSize : base.pointSize * 4 / 3

    function sized(scale, weight) {
        return Qt.font({ family: base.family, pixelSize: Math.round(basePixels * scale), weight: weight })
    }
    readonly property font headline: sized(1.0, Font.Bold)
    readonly property font body: sized(1.0, Font.Normal)
    readonly property font bodyMedium: sized(1.0, Font.Medium)
    readonly property font callout: sized(0.92, Font.Normal)
    readonly property font caption: sized(0.77, Font.Normal)
    readonly property font captionMedium: sized(0.77, Font.Medium)
    readonly property font captionSemibold: sized(0.77, Font.DemiBold)
    readonly property font smallCaption: sized(0.7, Font.Normal)
    readonly property font tileName: Qt.font({ family: base.family, pixelSize: 10, weight: Font.DemiBold })

    // Control sizes: large, small and mini as scales of the standard controls; a regular
    // switch is 38 x 22 points.
    readonly property real large: 1.15
    readonly property real regular: 1.0
    readonly property real small: 0.85
    readonly property real mini: 0.72
    readonly property real switchWidth: 38
    readonly property real switchHeight: 22
}
