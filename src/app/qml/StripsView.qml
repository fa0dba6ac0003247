import QtQuick

// The edge-strips editor; its screen map and rows come with the strips model.
Rectangle {
    width: 420
    height: 300
    color: Brand.window
}
