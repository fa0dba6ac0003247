// The engine page: draws the desktop background with Canvas 2D where the GL renderer
// cannot run. The program drives it through the global `gld`:
//
//   gld.apply({style, speed, bright, dens, mouse, fps, dpr})  the settings, every change
//   gld.strips({left: [width, fade, darkness], ...})          dark bands along the edges
//   gld.pause() / gld.resume()                                 states, not toggles
//   gld.mouse(x, y)                                            points from the top-left,
//                                                              -9999 = on another screen
//
// Black until the first apply. Frames are paced at `fps`; the canvas has `dpr` pixels per
// point. Animation time is the sum of frame steps (each capped at 0.1 s) times the speed,
// so a pause leaves no jump behind it. Every timer and animation frame stops while paused.
"use strict";

(function () {
  const S = window.GlimfenStyles;
  const canvas = document.getElementById("picture");
  const g = canvas.getContext("2d", { alpha: false });

  const state = {
    settings: null,     // the last apply
    style: null,        // the catalogue entry drawn
    drawer: null,       // its drawing state
    strips: {},         // edge -> [width, fade, darkness]
    paused: false,
    mouse: { x: -9999, y: -9999 },
    t: 0,               // animation time, seconds
    last: null,         // time of the last frame, ms; null after a resume or an apply
    timer: 0,
    frame: 0,
    frames: 0,          // frames drawn since the page loaded
    drawMs: 0,          // running mean of the drawing time of a frame
    w: 0,
    h: 0,
    dpr: 1,
  };

  function finite(v, fallback) {
    return typeof v === "number" && isFinite(v) ? v : fallback;
  }

  function black() {
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.fillStyle = "#000";
    g.fillRect(0, 0, canvas.width, canvas.height);
  }

  // Canvas pixels follow the window size and the pixel ratio; a change starts the style
  // afresh at the new size.
  function fitCanvas() {
    const dpr = Math.min(Math.max(finite(state.settings && state.settings.dpr, 1), 0.25), 4);
    const w = Math.max(1, window.innerWidth);
    const h = Math.max(1, window.innerHeight);
    if (w === state.w && h === state.h && dpr === state.dpr && canvas.width > 0)
      return false;
    state.w = w;
    state.h = h;
    state.dpr = dpr;
    canvas.width = Math.max(1, Math.round(w * dpr));
    canvas.height = Math.max(1, Math.round(h * dpr));
    return true;
  }

  function startStyle() {
    const s = state.settings;
    state.style = S.find(s.style);
    state.drawer = S.make(state.style, state.w, state.h, finite(s.dens, 0.7));
    state.last = null;
    console.info("style " + state.style.id);
  }

  function shadeStrips() {
    for (const edge of ["left", "right", "top", "bottom"]) {
      const strip = state.strips[edge];
      if (!Array.isArray(strip) || strip.length < 3)
        continue;
      const width = Math.max(0, finite(strip[0], 0));
      const fade = Math.max(0.001, finite(strip[1], 0));
      const dark = Math.min(Math.max(finite(strip[2], 0), 0), 1);
      if (dark <= 0)
        continue;
      const across = edge === "left" || edge === "right" ? state.w : state.h;
      const along = edge === "left" || edge === "right" ? state.h : state.w;
      // Fully dark over the width, then clearing smoothly over the fade.
      const reach = Math.min(across, width + fade);
      const grad = (() => {
        switch (edge) {
          case "left": return g.createLinearGradient(0, 0, reach, 0);
          case "right": return g.createLinearGradient(state.w, 0, state.w - reach, 0);
          case "top": return g.createLinearGradient(0, 0, 0, reach);
          default: return g.createLinearGradient(0, state.h, 0, state.h - reach);
        }
      })();
      const start = reach > 0 ? Math.min(width / reach, 1) : 1;
      grad.addColorStop(0, "rgba(0,0,0," + dark + ")");
      grad.addColorStop(start, "rgba(0,0,0," + dark + ")");
      for (let i = 1; i <= 4; ++i) {
        const f = i / 4;
        const smooth = f * f * (3 - 2 * f);
        const at = start + (1 - start) * f;
        if (at <= 1)
          grad.addColorStop(at, "rgba(0,0,0," + (dark * (1 - smooth)).toFixed(4) + ")");
      }
      g.fillStyle = grad;
      switch (edge) {
        case "left": g.fillRect(0, 0, reach, along); break;
        case "right": g.fillRect(state.w - reach, 0, reach, along); break;
        case "top": g.fillRect(0, 0, along, reach); break;
        default: g.fillRect(0, state.h - reach, along, reach); break;
      }
    }
  }

  function shadeBrightness() {
    const b = Math.max(0, finite(state.settings.bright, 0.8)) * state.style.brightness;
    if (b < 0.999) {
      g.fillStyle = "rgba(0,0,0," + Math.min(1, 1 - b).toFixed(4) + ")";
      g.fillRect(0, 0, state.w, state.h);
    } else if (b > 1.001) {
      g.save();
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.globalCompositeOperation = "lighter";
      g.globalAlpha = Math.min(1, b - 1);
      g.drawImage(canvas, 0, 0);
      g.restore();
    }
  }

  function draw(now) {
    state.frame = 0;
    if (state.paused || !state.settings)
      return;
    const dt = state.last === null ? 0 : Math.min(Math.max((now - state.last) / 1000, 0), 0.1);
    state.last = now;
    const speed = Math.max(0, finite(state.settings.speed, 0.9)) * state.style.speed;
    state.t += dt * speed;
    const began = performance.now();
    if (fitCanvas())
      startStyle();
    g.setTransform(state.dpr, 0, 0, state.dpr, 0, 0);
    const on = state.settings.mouse === true && state.mouse.x > -999 && state.mouse.y > -999;
    S.draw(state.drawer, g, {
      t: state.t, dt: dt * speed, w: state.w, h: state.h,
      mouse: on ? state.mouse : null,
    });
    g.setTransform(state.dpr, 0, 0, state.dpr, 0, 0);
    shadeBrightness();
    shadeStrips();
    state.frames += 1;
    const took = performance.now() - began;
    state.drawMs = state.frames === 1 ? took : state.drawMs * 0.95 + took * 0.05;
    schedule();
  }

  // The next frame: a timer for the pacing, then an animation frame to draw in.
  function schedule() {
    if (state.paused || !state.settings || state.timer || state.frame)
      return;
    const fps = Math.min(Math.max(finite(state.settings.fps, 24), 1), 120);
    const wait = state.last === null ? 0 : Math.max(0, 1000 / fps - (performance.now() - state.last) - 2);
    state.timer = setTimeout(() => {
      state.timer = 0;
      state.frame = requestAnimationFrame(draw);
    }, wait);
  }

  function stop() {
    if (state.timer)
      clearTimeout(state.timer);
    if (state.frame)
      cancelAnimationFrame(state.frame);
    state.timer = 0;
    state.frame = 0;
  }

  window.addEventListener("resize", () => {
    if (!state.settings)
      return;
    if (fitCanvas())
      startStyle();
    if (state.paused)
      drawStill();
  });

  // One frame without advancing time: a change made while paused shows at once.
  function drawStill() {
    if (!state.settings)
      return;
    const wasPaused = state.paused;
    state.paused = false;
    const last = state.last;
    draw(last === null ? performance.now() : last);
    stop();
    state.last = null;
    state.paused = wasPaused;
  }

  window.gld = {
    apply(settings) {
      if (!settings || typeof settings !== "object")
        return;
      const before = state.settings;
      state.settings = settings;
      const resized = fitCanvas();
      const restart = resized || !before || S.find(before.style) !== S.find(settings.style) ||
        finite(before.dens, 0.7) !== finite(settings.dens, 0.7);
      if (restart)
        startStyle();
      if (state.paused)
        drawStill();
      else
        schedule();
    },
    strips(strips) {
      state.strips = strips && typeof strips === "object" ? strips : {};
      if (state.paused)
        drawStill();
    },
    pause() {
      stop();
      if (state.paused)
        return;
      state.paused = true;
      console.info("paused");
    },
    resume() {
      if (!state.paused)
        return;
      state.paused = false;
      state.last = null;  // the first frame after a pause has no time step
      console.info("running");
      schedule();
    },
    mouse(x, y) {
      state.mouse = { x: finite(x, -9999), y: finite(y, -9999) };
    },
    // What the page is doing, for a person (or a test) looking at it.
    stats() {
      return {
        style: state.style ? state.style.id : null,
        frames: state.frames,
        t: state.t,
        drawMs: state.drawMs,
        paused: state.paused,
        running: !!(state.timer || state.frame),
        width: canvas.width,
        height: canvas.height,
      };
    },
  };

  black();
})();
