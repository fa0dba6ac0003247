# Writes the extension for GNOME Shell 45 and later from the one source: those shells load
# an extension as an ES module (imports by URL, a default-exported Extension class), 43 and
# 44 by their legacy imports and init(). Run with -DIN=<source folder> -DOUT=<folder>.
file(READ "${IN}/extension.js" js)
string(REPLACE "const { Clutter, Gio, GLib, Meta } = imports.gi;
const Background = imports.ui.background;
const Main = imports.ui.main;"
"import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import * as Background from 'resource:///org/gnome/shell/ui/background.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';" js "${js}")
string(REPLACE "'use strict';\n" "" js "${js}")
string(REPLACE "(43, 44: the shell's legacy module imports)" "(45 and later: an ES module)" js "${js}")
string(REPLACE "function init() {
    return new GlimfenBackground();
}"
"export default class GlimfenDesktopExtension extends Extension {
    enable() {
        this._background = new GlimfenBackground();
        this._background.enable();
    }

    disable() {
        this._background.disable();
        this._background = null;
    }

    // What the extension holds (the tests count it through Eval).
    get connections() {
        return this._background?.connections ?? 0;
    }

    // Whether it let go of everything, the program gone for good.
    get retired() {
        return this._background?.retired ?? false;
    }
}" js "${js}")
if(NOT js MATCHES "export default class" OR js MATCHES "imports\\.")
  message(FATAL_ERROR "extension.js no longer has the shape the ES module is written from")
endif()
file(READ "${IN}/metadata.json" metadata)
string(REPLACE "\"shell-version\": [\"43\", \"44\"]" "\"shell-version\": [\"45\", \"46\", \"47\", \"48\"]" metadata "${metadata}")
file(MAKE_DIRECTORY "${OUT}")
file(WRITE "${OUT}/extension.js" "${js}")
file(WRITE "${OUT}/metadata.json" "${metadata}")
