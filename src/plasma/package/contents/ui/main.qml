// The wallpaper: Glimfen Desktop's animated background on this screen. What it shows is
// set in Glimfen Desktop's panel (and its strips editor), or on this wallpaper's page in
// Plasma's dialog (config.qml), all in Glimfen Desktop's own settings file.
import QtQuick
import org.kde.plasma.plasmoid
import com.glimfen.wallpaper

WallpaperItem {
    id: root

    Wallpaper {
        id: wallpaper
        anchors.fill: parent
        // Plasma's task manager model says which windows cover this screen; where it
        // cannot be loaded the screen is never taken as covered.
        covered: coverage.item ? coverage.item.covered : false
    }

    Loader {
        id: coverage
        source: "Coverage.qml"
        onStatusChanged: if (status === Loader.Error)
            console.log("glimfen wallpaper: Plasma's task manager model is missing: covered screens are not paused")
    }
}
