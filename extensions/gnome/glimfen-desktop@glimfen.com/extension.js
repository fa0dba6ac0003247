// Glimfen Desktop's background on GNOME Shell (43, 44: the shell's legacy module imports).
// The extension starts glimfen-desktop as a Wayland client of the shell's own, so it knows
// the client's windows without trusting titles; of those, the windows titled with the
// marker are the desktop windows, one per monitor, the title naming the monitor's
// connector. The extension makes each fullscreen on its monitor (the shell is told they
// make no monitor a fullscreen one, so the top bar stays), on every workspace, at the
// bottom, out of every window list, and its own actor is hidden: a clone of it inside
// every background actor of its monitor shows it, so the desktop, the overview and the
// workspace switcher all show the moving picture, and clicks reach the desktop beneath.
// The program asks, on the session bus, which monitors are covered, whether the screens
// are locked (the extension stays on behind the lock screen, so the program is not stopped
// there) and where the pointer is; only the program it started gets an answer. Our windows
// never keep the keyboard focus: given it (the shell focuses a new window, or picks one
// when the focused window closes), they hand it back to the window that had it. The
// program's panel opens where GNOME puts its status menus: below the top bar, at the right
// of the primary monitor. When the program's file is gone (the package removed) or it ends
// for good (it quit, refused to run, or ended too often in a row), the extension lets go
// of everything as a disable does: the stock wallpaper shows, nothing is started or asked
// again until the extension is next enabled.
'use strict';

const { Clutter, Gio, GLib, Meta } = imports.gi;
const Background = imports.ui.background;
const Main = imports.ui.main;

const PROGRAM = 'glimfen-desktop';
// The title the program gives each of its desktop windows, followed by a space and the
// connector of the monitor it is for.
const MARKER = 'glimfen-desktop-background';
// The title of the program's panel, placed below the top bar, PANEL_GAP pixels in from the
// primary monitor's free area.
const PANEL_TITLE = 'Glimfen Desktop';
const PANEL_GAP = 4;
const OBJECT_PATH = '/com/glimfen/Desktop/Shell';
const INTERFACE = `
<node>
  <interface name="com.glimfen.Desktop.Shell">
    <!-- per monitor: x, y, width, height (logical pixels), covered -->
    <method name="GetState">
      <arg type="a(iiiib)" direction="out" name="monitors"/>
      <arg type="b" direction="out" name="locked"/>
    </method>
    <method name="GetPointer">
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
    </method>
    <signal name="StateChanged"/>
  </interface>
</node>`;

// Restarts after the program died: at most this many within the window, each after twice
// the wait of the one before; a program that ran longer than the window starts afresh.
const MAX_RESTARTS = 5;
const RESTART_WINDOW_S = 60;
const FIRST_WAIT_MS = 500;
// How long a disabled extension's program has to end after its SIGTERM before a SIGKILL.
const KILL_AFTER_MS = 3000;
// Exit statuses after which the program is not started again: 0, the user quit it; 2, it
// refused its command line or environment (another start would do the same).
const FINAL_STATUSES = [0, 2];
// A change to the program's file is looked at once this long has passed (a package
// upgrade puts the new file in place of the old one).
const FILE_SETTLE_MS = 1000;

// Meta.WaylandClient across shell versions, each path named by what it detects:
// - newSubprocess: Meta.WaylandClient.new_subprocess(context, launcher, argv) (mutter 46 on)
// - contextSpawn: new(context, launcher), then spawnv(display, argv) (mutter 44, 45)
// - launcherSpawn: new(launcher), then spawnv(display, argv) (mutter 43)
function spawnClient(argv, launcher) {
    const W = Meta.WaylandClient;
    if (typeof W.new_subprocess === 'function') {
        const client = W.new_subprocess(global.context, launcher, argv);
        return [client, client.get_subprocess()];
    }
    const client = W.new.length >= 2 ? W.new(global.context, launcher) : W.new(launcher);
    return [client, client.spawnv(global.display, argv)];
}

// The clients started, each held until it says its Wayland connection has closed
// (client-destroyed). GNOME 48's mutter closes a client's connection when the client
// object is disposed, and one dropped while its program still runs (the extension
// disabled, the program not yet ended after its SIGTERM on a busy machine) is disposed
// whenever the garbage collector gets to it: inside the collector, where the shell cannot
// run its JavaScript for the windows the closing unmanages, so their actors stay on the
// screen for good. Held, the connection closes when the program ends. A client without
// that signal (mutter 43, 44) does not close the connection when disposed.
const clients = new Set();

function holdClient(client) {
    let id;
    try {
        id = client.connect('client-destroyed', () => {
            client.disconnect(id);
            clients.delete(client);
        });
    } catch (e) {
        return;
    }
    clients.add(client);
}

// Our desktop windows while they are managed, each with its 'unmanaged' handler. They
// outlive a disable while the program takes its time to end, and until the last is gone
// the shell's fullscreen check keeps not counting them (else the top bar would hide, both
// monitors counting as fullscreen).
const desktopWindows = new Map();
let fullscreenOriginal = null;
let enabledCount = 0;

function inFullscreen(monitor) {
    return fullscreenOriginal.call(global.display, monitor) &&
        global.get_window_actors().some(actor => {
            const w = actor.meta_window;
            return !desktopWindows.has(w) && !w.minimized && w.is_fullscreen() && w.get_monitor() === monitor &&
                w.located_on_workspace(global.workspace_manager.get_active_workspace());
        });
}

// The shell's JavaScript asks the display object; its own method stays underneath.
function overrideFullscreen() {
    if (fullscreenOriginal)
        return;
    fullscreenOriginal = global.display.get_monitor_in_fullscreen;
    global.display.get_monitor_in_fullscreen = inFullscreen;
}

// GNOME's own check again, once nothing of ours is left; the top bar as GNOME shows it.
function restoreFullscreenWhenDone() {
    if (enabledCount === 0 && desktopWindows.size === 0 && fullscreenOriginal) {
        delete global.display.get_monitor_in_fullscreen;
        fullscreenOriginal = null;
    }
    Main.layoutManager._updateFullscreen();
}

function countOut(window) {
    if (desktopWindows.has(window))
        return false;
    const id = window.connect('unmanaged', () => {
        window.disconnect(id);
        desktopWindows.delete(window);
        restoreFullscreenWhenDone();
    });
    desktopWindows.set(window, id);
    return true;
}

// A disabled extension's program: SIGTERM, and SIGKILL if it has not ended in time (a
// program that is stopped or hangs must not keep its windows on the screen).
function endProgram(process) {
    let killId = 0;
    process.wait_async(null, () => {
        if (killId)
            GLib.source_remove(killId);
        killId = 0;
    });
    process.send_signal(15);
    killId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, KILL_AFTER_MS, () => {
        killId = 0;
        log('glimfen-desktop: the program did not end after SIGTERM; killing it');
        process.force_exit();
        return GLib.SOURCE_REMOVE;
    });
}

class GlimfenBackground {
    enable() {
        this._windows = new Map();     // MetaWindow -> signal ids
        this._backgrounds = new Map(); // Meta.BackgroundActor decorated with a clone -> its handlers
        this._hidden = new Map();      // window actor of ours -> its notify::visible and destroy handlers
        this._restarts = [];
        this._stopping = false;
        this._lastState = '';
        this._lastFocus = null;        // the last window of another program that had the focus
        this._caller = null;           // the program's unique name on the session bus, once known
        this._retired = false;         // let go of everything, the program gone for good
        enabledCount++;

        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);

        // Every background actor made from now on gets its monitor's clone.
        const self = this;
        this._createBackgroundActor = Background.BackgroundManager.prototype._createBackgroundActor;
        const original = this._createBackgroundActor;
        Background.BackgroundManager.prototype._createBackgroundActor = function () {
            const actor = original.call(this);
            self._decorate(actor);
            return actor;
        };
        this._findBackgrounds(global.stage);
        overrideFullscreen();

        this._signals = [
            [global.display, global.display.connect('window-created', (d, w) => this._windowCreated(w))],
            [global.display, global.display.connect('window-entered-monitor', (d, m, w) => {
                if (this._ours(w))
                    this._refreshClones();
                this._changed();
            })],
            [global.display, global.display.connect('restacked', () => this._changed())],
            [global.display, global.display.connect('notify::focus-window', () => this._focusChanged())],
            [global.workspace_manager,
                global.workspace_manager.connect('active-workspace-changed', () => this._changed())],
            [Main.layoutManager, Main.layoutManager.connect('monitors-changed', () => this._monitorsChanged())],
            [Main.sessionMode, Main.sessionMode.connect('updated', () => this._changed())],
        ];
        for (const actor of global.get_window_actors())
            this._windowCreated(actor.meta_window);
        // Enabled right after a disable, the last program's windows may still be there.
        Main.layoutManager._updateFullscreen();
        this._start();
    }

    // Undoes everything enable did, each step on its own, so that one failing leaves the
    // others done; a second call does nothing. The fullscreen override stays until the
    // program's windows are gone (restoreFullscreenWhenDone).
    disable() {
        if (this._stopping)
            return;
        this._stopping = true;
        enabledCount--;
        const steps = [
            () => {
                Background.BackgroundManager.prototype._createBackgroundActor = this._createBackgroundActor;
            },
            () => this._signals.forEach(([object, id]) => object.disconnect(id)),
            () => this._windows.forEach((ids, window) => ids.forEach(id => window.disconnect(id))),
            () => this._hidden.forEach((ids, actor) => ids.forEach(id => actor.disconnect(id))),
            () => this._backgrounds.forEach((ids, actor) => {
                ids.forEach(id => actor.disconnect(id));
                this._removeClone(actor);
            }),
            () => [this._restartId, this._changeId, this._focusId, this._fileId].forEach(id => id && GLib.source_remove(id)),
            () => this._watchFile(null),
            () => this._watchDesktopClicks(false),
            () => this._dbus.unexport(),
            () => this._process && endProgram(this._process),
            () => restoreFullscreenWhenDone(),
        ];
        for (const step of steps) {
            try {
                step();
            } catch (e) {
                logError(e, 'glimfen-desktop: while disabling');
            }
        }
        this._signals = [];
        this._windows.clear();
        this._hidden.clear();
        this._backgrounds.clear();
        this._restartId = this._changeId = this._focusId = this._fileId = 0;
        this._dbus = null;
        this._process = this._client = this._caller = this._lastFocus = null;
    }

    // The program is gone for good: everything let go, as a disable does, while the shell
    // still counts the extension as enabled (its next enable starts afresh).
    _retire(why) {
        if (this._stopping)
            return;
        log(`glimfen-desktop: ${why}; the stock wallpaper is back`);
        this.disable();
        this._retired = true;
    }

    get retired() {
        return this._retired ?? false;
    }

    // How many handlers and sources the extension holds now (the tests count them).
    get connections() {
        return (this._signals?.length ?? 0) + [...(this._windows?.values() ?? [])].reduce((n, ids) => n + ids.length, 0) +
            (this._hidden?.size ?? 0) + (this._backgrounds?.size ?? 0) + desktopWindows.size +
            [this._restartId, this._changeId, this._focusId, this._pressId, this._fileId].filter(id => id).length +
            (this._monitor ? 1 : 0);
    }

    // --- the program ---
    _start() {
        const path = GLib.find_program_in_path(PROGRAM);
        if (!path) {
            this._retire(`${PROGRAM} is not installed`);
            return;
        }
        const launcher = new Gio.SubprocessLauncher({ flags: Gio.SubprocessFlags.NONE });
        launcher.setenv('GLIMFEN_GNOME_EXTENSION', '1', true);
        launcher.setenv('QT_QPA_PLATFORM', 'wayland', true);
        let process;
        try {
            [this._client, process] = spawnClient([path], launcher);
            holdClient(this._client);
        } catch (e) {
            log(`glimfen-desktop: cannot start ${path}: ${e.message}`);
            return;
        }
        this._process = process;
        this._caller = null;
        this._startedAt = GLib.get_monotonic_time();
        this._watchFile(path);
        const client = this._client;
        process.wait_async(null, (p, result) => {
            try {
                p.wait_finish(result);
            } catch (e) {}
            // The ended program's client is not asked about windows again (mutter asserts
            // that its process runs).
            if (this._client === client)
                this._client = null;
            if (this._stopping || p !== this._process)
                return;
            this._process = null;
            this._exited(p, path);
        });
    }

    // The program's file, watched while it runs: removed (the package uninstalled under
    // the running program), the program ends and the extension lets go.
    _watchFile(path) {
        if (this._monitor) {
            this._monitor.disconnect(this._monitorId);
            this._monitor.cancel();
            this._monitor = null;
        }
        if (!path)
            return;
        try {
            this._monitor = Gio.File.new_for_path(path).monitor_file(Gio.FileMonitorFlags.WATCH_MOVES, null);
        } catch (e) {
            log(`glimfen-desktop: cannot watch ${path}: ${e.message}`);
            return;
        }
        this._monitorId = this._monitor.connect('changed', () => {
            if (this._fileId)
                return;
            this._fileId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, FILE_SETTLE_MS, () => {
                this._fileId = 0;
                if (!GLib.file_test(path, GLib.FileTest.EXISTS))
                    this._retire(`${path} was removed`);
                return GLib.SOURCE_REMOVE;
            });
        });
    }

    // A quit from the panel (exit 0) stays quit, and so does a refusal; a crash or a kill
    // starts it again, unless its file is gone or it ended too often in a row.
    _exited(process, path) {
        const ran = (GLib.get_monotonic_time() - this._startedAt) / 1e6;
        if (process.get_if_exited() && FINAL_STATUSES.includes(process.get_exit_status())) {
            this._retire(`the program ended with status ${process.get_exit_status()}`);
            return;
        }
        if (!GLib.file_test(path, GLib.FileTest.EXISTS)) {
            this._retire(`${path} was removed`);
            return;
        }
        if (ran > RESTART_WINDOW_S)
            this._restarts = [];
        if (this._restarts.length >= MAX_RESTARTS) {
            this._retire(`the program ended ${MAX_RESTARTS} times in a row; not started again`);
            return;
        }
        const wait = FIRST_WAIT_MS * 2 ** this._restarts.length;
        this._restarts.push(ran);
        log(`glimfen-desktop: the program ended; starting it again in ${wait} ms`);
        this._restartId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, wait, () => {
            this._restartId = 0;
            this._start();
            return GLib.SOURCE_REMOVE;
        });
    }

    // --- its windows ---
    // Whether the program's client owns a window is asked once, when the window comes (a
    // client whose program has ended must not be asked again).
    _ours(window) {
        const title = window.get_title() || '';
        return window._glimfenClient !== undefined && window._glimfenClient === this._client && this._client !== null &&
            title.startsWith(`${MARKER} `);
    }

    _windowCreated(window) {
        if (this._windows.has(window))
            return;
        // Asked only while the program runs (mutter asserts that the client's process does).
        if (window._glimfenClient === undefined && this._client && this._process?.get_identifier() &&
            this._client.owns_window(window))
            window._glimfenClient = this._client;
        const ids = [
            window.connect('notify::title', () => this._claim(window)),
            window.connect('shown', () => {
                window._glimfenShown = true;
                this._claim(window);
                this._placePanel(window);
            }),
            window.connect('notify::fullscreen', () => {
                this._claim(window);
                this._changed();
                Main.layoutManager._updateFullscreen();
            }),
            window.connect('notify::maximized-horizontally', () => this._changed()),
            window.connect('notify::maximized-vertically', () => this._changed()),
            window.connect('unmanaged', () => {
                ids.forEach(id => window.disconnect(id));
                this._windows.delete(window);
                if (this._lastFocus === window)
                    this._lastFocus = null;
                // The window's actor is not touched here: GNOME Shell 48 may have disposed of
                // it already. Its own 'destroy' takes it out of _hidden (_hideActor).
                this._refreshClones();
                this._changed();
            }),
        ];
        this._windows.set(window, ids);
        this._claim(window);
        this._changed();
    }

    // One of ours: out of the lists, at the bottom, its own actor hidden (clones show it),
    // not counted by the shell's fullscreen check (which is asked again now that it is
    // ours), and never holding the focus.
    _claim(window) {
        if (!this._ours(window))
            return;
        this._client.hide_from_window_list(window);
        // Fullscreen on its monitor, on every workspace and lowered only once shown: mutter
        // stacks a Wayland window only when it shows it (an idle after its first buffer), and
        // restacking one not in the stack (making it fullscreen raises it) fails an assertion
        // of mutter's. So the program never asks for fullscreen itself; the extension, which
        // sees 'shown', does it here, and again when the title names another monitor.
        if (window._glimfenShown) {
            this._fit(window);
            if (!window.is_on_all_workspaces())
                window.stick();
            window.lower();
        }
        this._hideActor(window);
        this._refreshClones();
        if (countOut(window))
            Main.layoutManager._updateFullscreen();
        if (window.has_focus())
            this._focusChanged();
    }

    // The program's panel, as it shows: where GNOME puts its status menus, below the top bar
    // at the right of the primary monitor (a Wayland client cannot place its own windows).
    _placePanel(window) {
        if (window._glimfenClient === undefined || window._glimfenClient !== this._client ||
            window.get_title() !== PANEL_TITLE)
            return;
        const area = Main.layoutManager.getWorkAreaForMonitor(Main.layoutManager.primaryIndex);
        const frame = window.get_frame_rect();
        window.move_frame(true, Math.max(area.x, area.x + area.width - frame.width - PANEL_GAP), area.y + PANEL_GAP);
    }

    // --- the focus ---
    // While a window of the program (its panel, its editor) has the focus, a click on the
    // desktop takes the focus from it (the panel closes when it loses the focus) and gives
    // it back to the window that had it. The stage's events are watched only meanwhile.
    _watchDesktopClicks(on) {
        if (on && !this._pressId) {
            this._pressId = global.stage.connect('captured-event', (stage, event) => {
                if (event.type() === Clutter.EventType.BUTTON_PRESS) {
                    const [x, y] = event.get_coords();
                    const actor = global.stage.get_actor_at_pos(Clutter.PickMode.ALL, x, y);
                    if (actor && Main.layoutManager._backgroundGroup.contains(actor))
                        GLib.idle_add(GLib.PRIORITY_HIGH, () => {
                            if (this._pressId)
                                this._handFocusBack();
                            return GLib.SOURCE_REMOVE;
                        });
                }
                return Clutter.EVENT_PROPAGATE;
            });
        } else if (!on && this._pressId) {
            global.stage.disconnect(this._pressId);
            this._pressId = 0;
        }
    }

    _handFocusBack() {
        const time = global.display.get_current_time_roundtrip();
        const back = this._lastFocus;
        if (back && this._windows.has(back) && !back.minimized &&
            back.located_on_workspace(global.workspace_manager.get_active_workspace()))
            back.focus(time);
        else
            global.display.unset_input_focus(time);
    }

    // The shell gave the focus to a window of ours: it goes back, once this change is over
    // (the shell may be closing a window right now), to the window that had it, or to none.
    _focusChanged() {
        const focus = global.display.focus_window;
        if (!focus) {
            this._watchDesktopClicks(false);
            return;
        }
        const ours = desktopWindows.has(focus) || this._ours(focus);
        const program = !ours && this._client !== null && focus._glimfenClient === this._client;
        this._watchDesktopClicks(program);
        if (!ours && !program)
            this._lastFocus = focus; // another program's
        if (!ours)
            return;
        if (this._focusId)
            return;
        this._focusId = GLib.idle_add(GLib.PRIORITY_HIGH, () => {
            this._focusId = 0;
            const now = global.display.focus_window;
            if (!now || !(desktopWindows.has(now) || this._ours(now)))
                return GLib.SOURCE_REMOVE;
            this._handFocusBack();
            return GLib.SOURCE_REMOVE;
        });
    }

    _fit(window) {
        const monitor = this._monitorOf(window);
        if (monitor >= 0 && monitor < global.display.get_n_monitors() && window.get_monitor() !== monitor)
            window.move_to_monitor(monitor);
        if (!window.is_fullscreen())
            window.make_fullscreen();
    }

    _monitorOf(window) {
        const connector = window.get_title().slice(MARKER.length + 1);
        const index = global.backend.get_monitor_manager().get_monitor_for_connector(connector);
        return index >= 0 ? index : window.get_monitor();
    }

    // The shell shows a window's actor when it maps it (and after effects): hidden again.
    _hideActor(window) {
        const actor = window.get_compositor_private();
        if (!actor)
            return;
        if (!this._hidden.has(actor)) {
            this._hidden.set(actor, [
                actor.connect('notify::visible', () => {
                    if (actor.visible && this._ours(window))
                        actor.hide();
                }),
                actor.connect('destroy', () => this._hidden.delete(actor)),
            ]);
        }
        actor.hide();
    }

    _desktopWindow(monitor) {
        for (const window of this._windows.keys()) {
            if (this._ours(window) && this._monitorOf(window) === monitor)
                return window;
        }
        return null;
    }

    // --- the clones in the background actors ---
    _findBackgrounds(actor) {
        if (actor instanceof Meta.BackgroundActor)
            this._decorate(actor);
        for (const child of actor.get_children())
            this._findBackgrounds(child);
    }

    _decorate(actor) {
        if (this._stopping)
            return;
        if (!this._backgrounds.has(actor)) {
            this._backgrounds.set(actor, [actor.connect('destroy', () => this._backgrounds.delete(actor))]);
        }
        this._removeClone(actor);
        const window = this._desktopWindow(actor.monitor);
        const source = window && window.get_compositor_private();
        const area = Main.layoutManager.monitors[actor.monitor];
        if (!source || !area)
            return;
        const clone = new Clutter.Clone({ source, reactive: false });
        clone.set_size(area.width, area.height);
        actor._glimfenClone = clone;
        actor.add_child(clone);
    }

    _removeClone(actor) {
        if (actor._glimfenClone) {
            actor._glimfenClone.destroy();
            actor._glimfenClone = null;
        }
    }

    _refreshClones() {
        for (const actor of this._backgrounds.keys())
            this._decorate(actor);
    }

    _monitorsChanged() {
        // The shell makes new background actors; the windows move with their outputs.
        this._refreshClones();
        this._changed();
    }

    // --- what the program asks ---
    _covered(monitor, workspace) {
        return global.get_window_actors().some(actor => {
            const w = actor.meta_window;
            if (this._ours(w) || w.minimized || w.get_monitor() !== monitor || !w.located_on_workspace(workspace))
                return false;
            if (w.get_window_type() === Meta.WindowType.DESKTOP)
                return false;
            return w.is_fullscreen() || w.get_maximized() === Meta.MaximizeFlags.BOTH;
        });
    }

    _state() {
        const workspace = global.workspace_manager.get_active_workspace();
        const monitors = Main.layoutManager.monitors.map(m =>
            [m.x, m.y, m.width, m.height, this._covered(m.index, workspace)]);
        return [monitors, Main.sessionMode.isLocked];
    }

    GetStateAsync(params, invocation) {
        this._answer(invocation, () => new GLib.Variant('(a(iiiib)b)', this._state()));
    }

    GetPointerAsync(params, invocation) {
        this._answer(invocation, () => new GLib.Variant('(ii)', global.get_pointer().slice(0, 2)));
    }

    // Only the program this extension started gets an answer: the caller's process, as the
    // bus knows it, is that program's (asked once per program, without waiting for it).
    _answer(invocation, reply) {
        const sender = invocation.get_sender();
        const deny = () => invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
            'Only the Glimfen Desktop that this extension started may ask');
        if (sender && sender === this._caller) {
            invocation.return_value(reply());
            return;
        }
        const process = this._process;
        if (!sender || !process) {
            deny();
            return;
        }
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (bus, result) => {
                let pid = -1;
                try {
                    [pid] = bus.call_finish(result).deepUnpack();
                } catch (e) {}
                if (this._process === process && `${pid}` === process.get_identifier()) {
                    this._caller = sender;
                    invocation.return_value(reply());
                } else {
                    deny();
                }
            });
    }

    // Many changes come at once: the program hears of them once, and only of a real change.
    _changed() {
        if (this._changeId)
            return;
        this._changeId = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._changeId = 0;
            const state = JSON.stringify(this._state());
            if (state !== this._lastState && this._dbus) {
                this._lastState = state;
                this._dbus.emit_signal('StateChanged', null);
            }
            return GLib.SOURCE_REMOVE;
        });
    }
}

function init() {
    return new GlimfenBackground();
}
