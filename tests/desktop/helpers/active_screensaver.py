'''A desktop screen-saver service that is already active when it appears on the bus: it
says so only when asked (GetActive) and sends no signal. A python3-dbusmock template:
    python3 -m dbusmock --template tests/desktop/helpers/active_screensaver.py
'''

BUS_NAME = 'org.gnome.ScreenSaver'
MAIN_OBJ = '/org/gnome/ScreenSaver'
MAIN_IFACE = 'org.gnome.ScreenSaver'
SYSTEM_BUS = False


def load(mock, _parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('GetActive', '', 'b', 'ret = True'),
    ])
