// Whether a fullscreen or maximised window that is not minimised covers this screen on
// the current virtual desktop and activity, from Plasma's task manager model.
import QtQuick
import org.kde.taskmanager as TaskManager

Item {
    id: coverage

    readonly property bool covered: count > 0
    property int count: 0

    function recount() {
        let n = 0;
        for (let i = 0; i < windows.count; ++i) {
            const w = windows.objectAt(i);
            if (w && w.covers)
                ++n;
        }
        count = n;
    }

    TaskManager.VirtualDesktopInfo {
        id: desktops
    }

    TaskManager.ActivityInfo {
        id: activities
    }

    TaskManager.TasksModel {
        id: tasks
        groupMode: TaskManager.TasksModel.GroupDisabled
        filterByScreen: true
        screenGeometry: Qt.rect(Screen.virtualX, Screen.virtualY, Screen.width, Screen.height)
        filterByVirtualDesktop: true
        virtualDesktop: desktops.currentDesktop
        filterByActivity: true
        activity: activities.currentActivity
        filterMinimized: true
    }

    Instantiator {
        id: windows
        model: tasks
        delegate: QtObject {
            readonly property bool covers: model.IsFullScreen === true || model.IsMaximized === true
            onCoversChanged: coverage.recount()
        }
        onObjectAdded: coverage.recount()
        onObjectRemoved: coverage.recount()
    }
}
