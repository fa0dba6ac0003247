// The styles of the engine page, drawn with Canvas 2D. Each style is a catalogue entry
// (its own colours, speed, amount and brightness) drawn by one of a few drawing families;
// a family's whole state lives in the drawer made for a window, never in globals.
//
//   GlimfenStyles.find(id)              the entry for an id ("aurora" for an unknown one)
//   GlimfenStyles.make(entry, w, h, dens)   a drawer for a view of w x h points
//   GlimfenStyles.draw(drawer, g, f)    one frame; f = {t, dt, w, h, mouse: {x, y} | null}
//
// Times are animation seconds (already scaled by the speed); sizes are points.
"use strict";

window.GlimfenStyles = (function () {
  // id, family, c1, c2, bg, speed, density, brightness, render scale, seed.
  const catalogue = [
    ["aurora", "curtains", "#7dffb0", "#6a5cff", "#040a14", 0.6, 45, 1.0, 0.5, 7],
    ["mesh", "mesh", "#ff7eb6", "#5b7cff", "#120c2a", 0.5, 50, 1.0, 0.25, 7],
    ["shift", "shift", "#ffb0c8", "#6a8cff", "#0d0a1a", 0.6, 50, 1.0, 0.25, 7],
    ["fireflies", "particles", "#fff1a8", "#ffb347", "#080b1a", 0.7, 40, 1.0, 1, 7],
    ["silk", "silk", "#ffe9d6", "#b0567a", "#1a0b12", 0.6, 50, 1.0, 0.5, 7],
    ["rays", "rays", "#c6f7ff", "#1aa6b7", "#021b26", 0.7, 55, 1.0, 0.5, 7],
    ["contour", "contour", "#ffe14d", "#a87f00", "#110e04", 0.5, 50, 1.0, 0.5, 7],
    ["dots", "dots", "#ff5a5a", "#5a0d16", "#0a0a0b", 0.6, 50, 0.95, 1, 7],
    ["hex", "hex", "#5ee7ff", "#18405a", "#050b12", 1.0, 26, 1.0, 1, 266],
    ["stars", "particles", "#ffffff", "#4f6bd8", "#03050c", 0.6, 50, 1.0, 1, 7],
    ["snow", "particles", "#ffffff", "#9fc3ff", "#0b1422", 0.8, 55, 1.0, 1, 7],
    ["bokeh", "particles", "#ff6b6b", "#b0122d", "#14050a", 0.5, 50, 1.0, 1, 7],
    ["mist", "clouds", "#dfe6ff", "#4f5f8f", "#0a0f1e", 0.6, 50, 1.0, 0.25, 7],
    ["ink", "clouds", "#ff9ac1", "#4a6fe0", "#07060f", 0.5, 50, 1.0, 0.25, 7],
    ["caustics", "caustics", "#d8fbff", "#1592a8", "#04222c", 0.6, 50, 1.0, 0.5, 7],
    ["ripples", "ripples", "#e6fbff", "#7fd0f0", "#1f7fa8", 0.8, 40, 1.0, 0.5, 7],
    ["pixels", "pixels", "#c7a6ff", "#1d1630", "#09070f", 0.5, 40, 1.0, 1, 7],
    ["gridwarp", "gridwarp", "#9fd3ff", "#2a4a6a", "#060a10", 0.35, 50, 1.15, 1, 7],
    ["glitter", "particles", "#8fdcff", "#ff8a2a", "#02060c", 1.0, 80, 1.1, 1, 7],
    ["network", "network", "#9bd1ff", "#3b6cff", "#0b1020", 1.0, 45, 1.0, 1, 7],
    ["rain", "rain", "#b6ffb0", "#1f8f4a", "#020804", 1.0, 60, 1.0, 1, 7],
    ["circuit", "circuit", "#ffd27a", "#5fbf6a", "#0f4a2a", 1.0, 60, 1.0, 1, 7],
    ["flow", "flow", "#ffffff", "#751a41", "#070f22", 1.0, 50, 0.9, 1, 7],
    ["swirl", "swirl", "#ff5fd8", "#4f7bff", "#0a0614", 0.7, 50, 1.0, 1, 7],
    ["coalesce", "vortex", "#ff6a33", "#6aff33", "#0b0b04", 1.0, 55, 1.0, 1, 7],
  ].map(([id, family, c1, c2, bg, speed, density, brightness, scale, seed]) => ({
    id, family, c1: hex(c1), c2: hex(c2), bg: hex(bg), speed, density, brightness, scale, seed,
  }));
  const byId = new Map(catalogue.map((e) => [e.id, e]));

  // ---- helpers -------------------------------------------------------------------------

  function hex(text) {
    const n = parseInt(text.slice(1), 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }
  function rgba(c, a) {
    return "rgba(" + (c[0] | 0) + "," + (c[1] | 0) + "," + (c[2] | 0) + "," + Math.max(0, Math.min(1, a)).toFixed(3) + ")";
  }
  function mix(a, b, f) {
    return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f];
  }
  // A small seeded generator (mulberry32): the same seed gives the same picture.
  function random(seed) {
    let s = seed >>> 0;
    return function () {
      s = (s + 0x6d2b79f5) >>> 0;
      let t = s;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }
  function hash(a, b) {
    const r = random(Math.imul(a + 1, 0x9e3779b1) ^ Math.imul(b + 7, 0x85ebca6b));
    return r();
  }
  // How many things to draw: the style's base amount times the user's, and the area.
  function count(d, base, min, max) {
    const area = (d.w * d.h) / (1440 * 900);
    return Math.max(min, Math.min(max, Math.round(base * (d.style.density / 50) * d.dens * Math.sqrt(area))));
  }
  function fill(g, c, w, h) {
    g.fillStyle = rgba(c, 1);
    g.fillRect(0, 0, w, h);
  }
  // A displacement that pushes things away from the pointer.
  function push(m, x, y, reach) {
    if (!m)
      return [x, y];
    const dx = x - m.x, dy = y - m.y;
    const d = Math.hypot(dx, dy);
    if (d >= reach || d < 0.001)
      return [x, y];
    const k = ((reach - d) / reach) * reach * 0.5 / d;
    return [x + dx * k, y + dy * k];
  }
  function glow(g, x, y, r, c, a) {
    const grad = g.createRadialGradient(x, y, 0, x, y, r);
    grad.addColorStop(0, rgba(c, a));
    grad.addColorStop(1, rgba(c, 0));
    g.fillStyle = grad;
    g.fillRect(x - r, y - r, 2 * r, 2 * r);
  }
  function canvasOf(w, h) {
    const c = document.createElement("canvas");
    c.width = Math.max(1, Math.round(w));
    c.height = Math.max(1, Math.round(h));
    return c;
  }

  // ---- families ------------------------------------------------------------------------
  // Each: init(d) fills d with its state; frame(d, g, f) draws a whole opaque picture of
  // d.w x d.h points (or, for trail families, adds to the persistent board).

  const families = {};

  // Aurora: wavy curtains of light, green below fading into violet above, over a night sky.
  families.curtains = {
    init(d) {
      const r = random(d.style.seed);
      d.curtains = [];
      const n = count(d, 4, 3, 7);
      for (let i = 0; i < n; ++i)
        d.curtains.push({ phase: r() * 6.28, base: 0.25 + r() * 0.3, len: 0.25 + r() * 0.25, k: 0.6 + r() * 1.2 });
      d.stars = [];
      for (let i = 0; i < count(d, 120, 20, 300); ++i)
        d.stars.push([r(), r() * 0.7, r()]);
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      const sky = g.createLinearGradient(0, 0, 0, h);
      sky.addColorStop(0, rgba(d.style.bg, 1));
      sky.addColorStop(1, rgba(mix(d.style.bg, d.style.c2, 0.12), 1));
      g.fillStyle = sky;
      g.fillRect(0, 0, w, h);
      for (const [x, y, p] of d.stars) {
        g.fillStyle = rgba([255, 255, 255], 0.25 + 0.25 * Math.sin(t * 2 + p * 20));
        g.fillRect(x * w, y * h, 1.2, 1.2);
      }
      g.globalCompositeOperation = "lighter";
      const step = Math.max(4, w / 160);
      for (const c of d.curtains) {
        for (let x = 0; x < w + step; x += step) {
          const u = x / w;
          const top = h * (c.base + 0.08 * Math.sin(u * 5 * c.k + t * 0.5 + c.phase) + 0.04 * Math.sin(u * 13 + t * 0.9));
          const len = h * c.len * (0.7 + 0.3 * Math.sin(u * 7 - t * 0.4 + c.phase * 2));
          const a = 0.10 + 0.10 * Math.sin(u * 31 + t * 1.3 + c.phase) * Math.sin(u * 11 - t * 0.6);
          if (a <= 0.01)
            continue;
          const grad = g.createLinearGradient(0, top - len * 0.5, 0, top + len);
          grad.addColorStop(0, rgba(d.style.c2, 0));
          grad.addColorStop(0.35, rgba(d.style.c2, a * 0.8));
          grad.addColorStop(0.8, rgba(d.style.c1, a * 1.6));
          grad.addColorStop(1, rgba(d.style.c1, 0));
          g.fillStyle = grad;
          g.fillRect(x, top - len * 0.5, step + 0.5, len * 1.5);
        }
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Gradient mesh: large soft blobs of the two colours drifting over the background.
  families.mesh = {
    init(d) {
      const r = random(d.style.seed);
      d.blobs = [];
      for (let i = 0; i < 6; ++i)
        d.blobs.push({ ax: r(), ay: r(), fx: 0.2 + r() * 0.3, fy: 0.2 + r() * 0.3, p: r() * 6.28, c: i % 2 });
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      g.globalCompositeOperation = "lighter";
      const R = Math.max(w, h) * 0.55;
      for (const b of d.blobs) {
        const x = w * (0.5 + 0.45 * Math.sin(t * b.fx + b.p + b.ax * 6));
        const y = h * (0.5 + 0.45 * Math.cos(t * b.fy + b.p * 1.3 + b.ay * 6));
        glow(g, x, y, R, b.c ? d.style.c2 : d.style.c1, 0.55);
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Shift: broad diagonal bands whose colours slide between the two colours.
  families.shift = {
    init() {},
    frame(d, g, f) {
      const { w, h, t } = f;
      const a = t * 0.25;
      const x0 = w * (0.5 + 0.5 * Math.cos(a)), y0 = h * (0.5 + 0.5 * Math.sin(a));
      const grad = g.createLinearGradient(x0 - w, y0 - h * 0.3, x0 + w * 0.2, y0 + h);
      for (let i = 0; i <= 6; ++i) {
        const v = 0.5 + 0.5 * Math.sin(t * 0.6 + i * 1.1);
        grad.addColorStop(i / 6, rgba(mix(mix(d.style.bg, d.style.c2, 0.8), d.style.c1, v * 0.85), 1));
      }
      g.fillStyle = grad;
      g.fillRect(0, 0, w, h);
      const vignette = g.createRadialGradient(w / 2, h / 2, Math.min(w, h) * 0.3, w / 2, h / 2, Math.max(w, h) * 0.75);
      vignette.addColorStop(0, rgba(d.style.bg, 0));
      vignette.addColorStop(1, rgba(d.style.bg, 0.75));
      g.fillStyle = vignette;
      g.fillRect(0, 0, w, h);
    },
  };

  // Silk: many fine sine ribbons folding over each other.
  families.silk = {
    init(d) {
      d.lines = count(d, 36, 12, 60);
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      g.globalCompositeOperation = "lighter";
      g.lineWidth = 1.6;
      const step = Math.max(6, w / 120);
      for (let i = 0; i < d.lines; ++i) {
        const u = i / d.lines;
        g.strokeStyle = rgba(mix(d.style.c2, d.style.c1, 0.5 + 0.5 * Math.sin(u * 6.28 + t * 0.3)), 0.22);
        g.beginPath();
        for (let x = -step; x <= w + step; x += step) {
          const v = x / w;
          const y = h * (0.5 + 0.22 * Math.sin(v * 3.1 + t * 0.5 + u * 2.2) + 0.12 * Math.sin(v * 7.3 - t * 0.35 + u * 5) * Math.cos(t * 0.2 + u));
          if (x < 0)
            g.moveTo(x, y);
          else
            g.lineTo(x, y);
        }
        g.stroke();
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Contour: the level lines of a slowly changing height field.
  families.contour = {
    init() {},
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      g.lineWidth = 1.2;
      for (let k = 0; k < 14; ++k) {
        g.strokeStyle = rgba(k % 4 === 0 ? d.style.c1 : d.style.c2, k % 4 === 0 ? 0.8 : 0.5);
        g.beginPath();
        const cx = w * (0.5 + 0.2 * Math.sin(t * 0.2)), cy = h * (0.5 + 0.2 * Math.cos(t * 0.17));
        for (let a = 0; a <= 64; ++a) {
          const th = (a / 64) * Math.PI * 2;
          const r = (k + 1) * Math.min(w, h) * 0.04 * (1 + 0.18 * Math.sin(th * 3 + t * 0.4 + k * 0.3));
          const x = cx + Math.cos(th) * r * 1.3, y = cy + Math.sin(th) * r;
          if (a === 0) g.moveTo(x, y); else g.lineTo(x, y);
        }
        g.stroke();
      }
    },
  };

  // Dot wave: a grid of dots whose size and colour ride a travelling wave.
  families.dots = {
    init(d) {
      d.gap = Math.max(12, 20 / Math.sqrt(Math.max(0.2, d.dens)));
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      const gap = d.gap, rMax = gap * 0.42;
      const buckets = 6;
      for (let b = 0; b < buckets; ++b) {
        g.fillStyle = rgba(mix(d.style.c2, d.style.c1, (b + 0.5) / buckets), 1);
        g.beginPath();
        for (let y = gap / 2; y < h; y += gap) {
          for (let x = gap / 2; x < w; x += gap) {
            let v = 0.5 + 0.5 * Math.sin(x * 0.011 + y * 0.007 - t * 2.2) * Math.cos(y * 0.009 - t * 0.7);
            if (f.mouse) v = Math.min(1, v + Math.max(0, 1 - Math.hypot(x - f.mouse.x, y - f.mouse.y) / 150));
            if (Math.min(buckets - 1, Math.floor(v * buckets)) !== b)
              continue;
            const r = rMax * (0.25 + 0.75 * v);
            g.moveTo(x + r, y);
            g.arc(x, y, r, 0, Math.PI * 2);
          }
        }
        g.fill();
      }
    },
  };

  // Pixel shimmer: square cells, each glimmering at its own pace.
  families.pixels = {
    init(d) {
      d.gap = 22;
      d.rate = random(d.style.seed);
      d.cells = [];
      const cols = Math.ceil(d.w / d.gap) + 1, rows = Math.ceil(d.h / d.gap) + 1;
      for (let i = 0; i < cols * rows; ++i)
        d.cells.push([0.3 + d.rate() * 1.4, d.rate() * 6.28, d.rate() < 0.35 * d.dens / 0.7]);
      d.cols = cols;
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      const gap = d.gap, s = gap - 3;
      const levels = 5;
      for (let l = 0; l < levels; ++l) {
        g.fillStyle = rgba(mix(d.style.c2, d.style.c1, (l + 0.5) / levels), 1);
        for (let y = 0, row = 0; y < h; y += gap, ++row) {
          for (let x = 0, col = 0; x < w; x += gap, ++col) {
            const c = d.cells[row * d.cols + col];
            if (!c) continue;
            let v = c[2] ? Math.pow(0.5 + 0.5 * Math.sin(t * c[0] * 2 + c[1]), 3) : 0.15 * (0.5 + 0.5 * Math.sin(t * c[0] + c[1]));
            if (f.mouse) v = Math.min(1, v + Math.max(0, 1 - Math.hypot(x - f.mouse.x, y - f.mouse.y) / 120));
            if (Math.min(levels - 1, Math.floor(v * levels)) === l)
              g.fillRect(x + 1.5, y + 1.5, s, s);
          }
        }
      }
    },
  };

  // Hexagon grid: outlined cells lit by a pulse that travels out from the middle.
  families.hex = {
    init(d) {
      d.r = 26;
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      const r = d.r, hw = Math.sqrt(3) * r, vh = 1.5 * r;
      const cx = f.mouse ? f.mouse.x : w / 2, cy = f.mouse ? f.mouse.y : h / 2;
      const path = (x, y, s) => {
        for (let k = 0; k < 6; ++k) {
          const a = Math.PI / 6 + (k * Math.PI) / 3;
          const px = x + Math.cos(a) * s, py = y + Math.sin(a) * s;
          if (k === 0) g.moveTo(px, py); else g.lineTo(px, py);
        }
        g.closePath();
      };
      g.lineWidth = 1.2;
      g.strokeStyle = rgba(d.style.c2, 0.9);
      const lit = [];
      g.beginPath();
      for (let row = 0, y = 0; y < h + r; ++row, y += vh) {
        for (let x = row % 2 ? hw / 2 : 0; x < w + hw; x += hw) {
          path(x, y, r * 0.92);
          const dist = Math.hypot(x - cx, y - cy);
          const v = Math.pow(0.5 + 0.5 * Math.sin(dist * 0.02 - t * 2.5), 6);
          if (v > 0.08) lit.push([x, y, v]);
        }
      }
      g.stroke();
      for (const [x, y, v] of lit) {
        g.fillStyle = rgba(d.style.c1, v * 0.55);
        g.beginPath();
        path(x, y, r * 0.82);
        g.fill();
      }
    },
  };

  // Particles: fireflies, stars, snow, glitter (rapture) and bokeh.
  const particleKinds = {
    fireflies: { base: 70, min: 10, max: 220 },
    stars: { base: 700, min: 80, max: 1600 },
    snow: { base: 300, min: 40, max: 900 },
    glitter: { base: 260, min: 40, max: 800 },
    bokeh: { base: 32, min: 8, max: 80 },
  };
  families.particles = {
    init(d) {
      const r = random(d.style.seed);
      const kind = particleKinds[d.style.id];
      d.p = [];
      for (let i = 0; i < count(d, kind.base, kind.min, kind.max); ++i)
        d.p.push({ x: r(), y: r(), z: r(), a: r() * 6.28, b: r() * 6.28, c: r() });
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      const s = d.style;
      if (s.id === "snow") {
        const sky = g.createLinearGradient(0, 0, 0, h);
        sky.addColorStop(0, rgba(s.bg, 1));
        sky.addColorStop(1, rgba(mix(s.bg, s.c2, 0.18), 1));
        g.fillStyle = sky;
        g.fillRect(0, 0, w, h);
      } else {
        fill(g, s.bg, w, h);
      }
      g.globalCompositeOperation = s.id === "stars" || s.id === "snow" ? "source-over" : "lighter";
      const m = f.mouse;
      for (const p of d.p) {
        switch (s.id) {
          case "fireflies": {
            let x = w * ((p.x + 0.05 * Math.sin(t * 0.3 + p.a) + 0.03 * Math.sin(t * 0.71 + p.b)) % 1);
            let y = h * ((p.y + 0.05 * Math.cos(t * 0.27 + p.b) + 0.03 * Math.sin(t * 0.53 + p.a)) % 1);
            [x, y] = push(m, x, y, 140);
            const pulse = Math.pow(0.5 + 0.5 * Math.sin(t * (1 + p.c) + p.a), 2);
            glow(g, x, y, 18 + 14 * p.z, s.c2, 0.6 * pulse);
            g.fillStyle = rgba(s.c1, 0.4 + 0.6 * pulse);
            g.fillRect(x - 1.8, y - 1.8, 3.6, 3.6);
            break;
          }
          case "stars": {
            // A slow flight outwards from the middle; nearer stars are larger and faster.
            const life = (p.c + t * 0.04 * (0.3 + p.z)) % 1;
            const ang = p.a, dist = Math.pow(life, 2) * Math.hypot(w, h) * 0.6 + p.z * 20;
            const [x, y] = push(m, w / 2 + Math.cos(ang) * dist, h / 2 + Math.sin(ang) * dist, 100);
            const tw = 0.55 + 0.45 * Math.sin(t * 3 * (0.5 + p.z) + p.b);
            const size = 1.6 + 2.8 * life * p.z;
            g.fillStyle = rgba(mix(s.c2, s.c1, 0.4 + 0.6 * p.z), Math.min(1, 0.6 + life * 3) * tw);
            g.fillRect(x, y, size, size);
            break;
          }
          case "snow": {
            const fall = (p.y + t * 0.05 * (0.4 + p.z)) % 1;
            let x = w * ((p.x + 0.03 * Math.sin(t * 0.6 + p.a) + 1) % 1), y = fall * (h + 20) - 10;
            [x, y] = push(m, x, y, 120);
            const size = 1 + 3 * p.z * p.z;
            g.fillStyle = rgba(mix(s.c2, s.c1, p.z), 0.45 + 0.5 * p.z);
            g.beginPath();
            g.arc(x, y, size, 0, Math.PI * 2);
            g.fill();
            break;
          }
          case "glitter": {
            const [x, y] = push(m, w * p.x + 6 * Math.sin(t * 0.5 + p.a), h * p.y + 6 * Math.cos(t * 0.4 + p.b), 130);
            const spark = Math.pow(Math.max(0, Math.sin(t * (1.5 + 2 * p.c) + p.a)), 8);
            if (spark < 0.02) break;
            const c = p.z < 0.55 ? s.c1 : s.c2;
            const len = 2 + 9 * spark * (0.5 + p.z);
            g.fillStyle = rgba(c, spark);
            g.fillRect(x - len, y - 0.6, 2 * len, 1.2);
            g.fillRect(x - 0.6, y - len, 1.2, 2 * len);
            glow(g, x, y, 3 + 5 * spark, c, 0.5 * spark);
            break;
          }
          case "bokeh": {
            let x = w * ((p.x + 0.02 * Math.sin(t * 0.2 + p.a) + 1) % 1);
            let y = ((1 - ((p.y + t * 0.012 * (0.5 + p.z)) % 1)) * (h + 160)) - 80;
            [x, y] = push(m, x, y, 160);
            const r = 18 + 60 * p.z;
            const grad = g.createRadialGradient(x, y, r * 0.6, x, y, r);
            const c = p.c < 0.5 ? s.c1 : s.c2;
            const a = 0.12 + 0.2 * (0.5 + 0.5 * Math.sin(t * 0.5 + p.b));
            grad.addColorStop(0, rgba(c, a));
            grad.addColorStop(0.85, rgba(c, a * 1.3));
            grad.addColorStop(1, rgba(c, 0));
            g.fillStyle = grad;
            g.beginPath();
            g.arc(x, y, r, 0, Math.PI * 2);
            g.fill();
            break;
          }
        }
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Storm and smoke: soft clouds drifting (storm: across, with lightning; smoke: rising).
  families.clouds = {
    init(d) {
      const r = random(d.style.seed);
      d.puffs = [];
      for (let i = 0; i < count(d, 18, 8, 40); ++i)
        d.puffs.push({ x: r(), y: r(), s: 0.15 + r() * 0.25, a: r() * 6.28, c: r() });
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      const s = d.style, storm = s.id === "mist";
      fill(g, s.bg, w, h);
      g.globalCompositeOperation = storm ? "source-over" : "lighter";
      const R = Math.max(w, h);
      for (const p of d.puffs) {
        let x, y;
        if (storm) {
          x = (((p.x + t * 0.05 * (0.5 + p.s)) % 1) * 1.4 - 0.2) * w;
          y = h * (p.y * 0.8 + 0.08 * Math.sin(t * 0.6 + p.a));
        } else {
          y = ((1 - ((p.y + t * 0.06 * (0.5 + p.s)) % 1)) * 1.4 - 0.2) * h;
          x = w * (p.x + 0.12 * Math.sin(t * 0.8 + p.a + y / h * 3));
        }
        const c = storm ? mix(s.c2, s.c1, p.c * 0.35) : (p.c < 0.5 ? s.c1 : s.c2);
        glow(g, x, y, R * p.s, c, storm ? 0.45 : 0.22);
      }
      g.globalCompositeOperation = "source-over";
      if (storm) {
        // Lightning: a short flash now and then.
        const cycle = Math.floor(t / 4.3), phase = t / 4.3 - cycle;
        if (hash(cycle, 3) < 0.6 && phase < 0.06) {
          const k = 1 - phase / 0.06;
          glow(g, w * hash(cycle, 5), h * 0.2, R * 0.6, s.c1, 0.35 * k);
        }
      }
    },
  };

  // Caustics: bright crossing wave lines of light on the floor of a pool.
  families.caustics = {
    init() {},
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      g.globalCompositeOperation = "lighter";
      const step = Math.max(12, w / 64);
      const layers = [[0.013, 0.9, 1], [0.019, -0.7, 2.1]];
      for (const [k, sp, ph] of layers) {
        for (const vertical of [false, true]) {
          const across = vertical ? w : h, along = vertical ? h : w;
          const gap = 46;
          g.strokeStyle = rgba(vertical ? d.style.c1 : mix(d.style.c2, d.style.c1, 0.6), 0.22);
          g.lineWidth = 2.2;
          g.beginPath();
          for (let c = -gap; c < across + gap; c += gap) {
            for (let s = 0; s <= along + step; s += step) {
              const o = 18 * Math.sin(s * k + t * sp + c * 0.05 + ph) + 9 * Math.sin(s * k * 2.3 - t * sp * 1.3 + ph);
              const x = vertical ? c + o : s, y = vertical ? s : c + o;
              if (s === 0) g.moveTo(x, y); else g.lineTo(x, y);
            }
          }
          g.stroke();
        }
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Ripples: rings spreading from drops that fall here and there on blue water.
  families.ripples = {
    init(d) {
      d.drops = count(d, 16, 5, 30);
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      const s = d.style;
      const water = g.createLinearGradient(0, 0, w, h);
      water.addColorStop(0, rgba(mix(s.bg, [0, 0, 0], 0.25), 1));
      water.addColorStop(1, rgba(s.bg, 1));
      g.fillStyle = water;
      g.fillRect(0, 0, w, h);
      const period = 5;
      for (let i = 0; i < d.drops; ++i) {
        const local = t + (i * period) / d.drops;
        const cycle = Math.floor(local / period), age = local / period - cycle;
        const x = w * hash(i, cycle), y = h * hash(i + 100, cycle);
        const R = Math.min(w, h) * 0.35 * age;
        for (let k = 0; k < 3; ++k) {
          const r = R - k * 14;
          if (r <= 0) continue;
          g.strokeStyle = rgba(k === 0 ? s.c1 : s.c2, (1 - age) * (0.7 - k * 0.2));
          g.lineWidth = 2.2 - k * 0.5;
          g.beginPath();
          g.ellipse(x, y, r, r * 0.8, 0, 0, Math.PI * 2);
          g.stroke();
        }
      }
      if (f.mouse) {
        const r = 10 + ((t * 40) % 60);
        g.strokeStyle = rgba(s.c1, 1 - r / 70);
        g.beginPath();
        g.arc(f.mouse.x, f.mouse.y, r, 0, Math.PI * 2);
        g.stroke();
      }
    },
  };

  // Grid warp: a square grid bent by slow waves, with a glow running along its lines.
  families.gridwarp = {
    init(d) {
      d.gap = 28 / Math.sqrt(Math.max(0.3, d.dens / 0.7));
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      fill(g, d.style.bg, w, h);
      const m = f.mouse;
      const warp = (x, y) => {
        let dx = 12 * Math.sin(y * 0.012 + t * 1.1) + 8 * Math.sin((x + y) * 0.007 - t * 0.7);
        let dy = 12 * Math.sin(x * 0.011 - t * 0.9) + 8 * Math.cos((x - y) * 0.006 + t * 0.5);
        if (m) {
          const q = push(m, x + dx, y + dy, 160);
          dx = q[0] - x; dy = q[1] - y;
        }
        return [x + dx, y + dy];
      };
      const step = 14;
      for (const pass of [0, 1]) {
        g.lineWidth = pass ? 1.6 : 1;
        for (let c = 0; c < Math.max(w, h) + d.gap; c += d.gap) {
          for (const vertical of [false, true]) {
            if ((vertical ? c > w + d.gap : c > h + d.gap)) continue;
            const lit = Math.pow(0.5 + 0.5 * Math.sin(c * 0.03 - t * 1.5 + (vertical ? 1 : 0)), 8);
            if (pass === 1 && lit < 0.1) continue;
            g.strokeStyle = pass ? rgba(d.style.c1, lit * 0.8) : rgba(d.style.c2, 0.9);
            g.beginPath();
            const len = vertical ? h : w;
            for (let s = 0; s <= len + step; s += step) {
              const [x, y] = vertical ? warp(c, s) : warp(s, c);
              if (s === 0) g.moveTo(x, y); else g.lineTo(x, y);
            }
            g.stroke();
          }
        }
      }
    },
  };

  // Network: drifting nodes joined by lines that fade with distance.
  families.network = {
    init(d) {
      const r = random(d.style.seed);
      d.nodes = [];
      for (let i = 0; i < count(d, 130, 30, 200); ++i)
        d.nodes.push({ x: r() * d.w, y: r() * d.h, vx: (r() - 0.5) * 40, vy: (r() - 0.5) * 40 });
    },
    frame(d, g, f) {
      const { w, h } = f;
      fill(g, d.style.bg, w, h);
      for (const n of d.nodes) {
        n.x += n.vx * f.dt;
        n.y += n.vy * f.dt;
        if (n.x < 0 || n.x > w) { n.vx = -n.vx; n.x = Math.min(Math.max(n.x, 0), w); }
        if (n.y < 0 || n.y > h) { n.vy = -n.vy; n.y = Math.min(Math.max(n.y, 0), h); }
      }
      const reach = 150;
      const pts = f.mouse ? d.nodes.concat([{ x: f.mouse.x, y: f.mouse.y }]) : d.nodes;
      g.lineWidth = 1;
      for (let i = 0; i < pts.length; ++i) {
        for (let j = i + 1; j < pts.length; ++j) {
          const dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y;
          const dd = dx * dx + dy * dy;
          if (dd > reach * reach) continue;
          g.strokeStyle = rgba(mix(d.style.c2, d.style.c1, 0.3), 1 - Math.sqrt(dd) / reach);
          g.beginPath();
          g.moveTo(pts[i].x, pts[i].y);
          g.lineTo(pts[j].x, pts[j].y);
          g.stroke();
        }
      }
      g.fillStyle = rgba(d.style.c1, 1);
      for (const n of d.nodes) {
        g.beginPath();
        g.arc(n.x, n.y, 2.2, 0, Math.PI * 2);
        g.fill();
      }
    },
  };

  // Underwater: swaying beams of light from the surface and slowly rising motes.
  families.rays = {
    init(d) {
      const r = random(d.style.seed);
      d.beams = [];
      for (let i = 0; i < 9; ++i)
        d.beams.push({ x: r(), wdt: 0.03 + r() * 0.06, p: r() * 6.28, a: 0.5 + r() * 0.5 });
      d.motes = [];
      for (let i = 0; i < count(d, 60, 10, 160); ++i)
        d.motes.push([r(), r(), r()]);
    },
    frame(d, g, f) {
      const { w, h, t } = f;
      const s = d.style;
      const sea = g.createLinearGradient(0, 0, 0, h);
      sea.addColorStop(0, rgba(mix(s.bg, s.c2, 0.45), 1));
      sea.addColorStop(1, rgba(s.bg, 1));
      g.fillStyle = sea;
      g.fillRect(0, 0, w, h);
      g.globalCompositeOperation = "lighter";
      for (const b of d.beams) {
        const top = w * (b.x + 0.05 * Math.sin(t * 0.3 + b.p));
        const slant = w * 0.25 * Math.sin(t * 0.2 + b.p * 0.5) + w * 0.1;
        const half = w * b.wdt * (0.8 + 0.2 * Math.sin(t * 0.7 + b.p));
        const grad = g.createLinearGradient(0, 0, 0, h);
        const a = 0.2 * b.a * (0.6 + 0.4 * Math.sin(t * 0.9 + b.p * 3));
        grad.addColorStop(0, rgba(s.c1, a));
        grad.addColorStop(1, rgba(s.c1, 0));
        g.fillStyle = grad;
        g.beginPath();
        g.moveTo(top - half * 0.5, 0);
        g.lineTo(top + half * 0.5, 0);
        g.lineTo(top + slant + half * 2, h);
        g.lineTo(top + slant - half * 2, h);
        g.closePath();
        g.fill();
      }
      for (const [x0, y0, z] of d.motes) {
        const y = (1 - ((y0 + t * 0.02 * (0.5 + z)) % 1)) * h;
        const x = w * x0 + 10 * Math.sin(t + z * 20);
        g.fillStyle = rgba(s.c1, 0.25 + 0.35 * z);
        g.fillRect(x, y, 1 + 2 * z, 1 + 2 * z);
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Data rain: columns of glyphs falling, bright at their heads, fading behind (a board).
  const glyphs = "0123456789ABCDEFアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
  families.rain = {
    board: true,
    init(d) {
      const r = random(d.style.seed);
      d.size = 16;
      d.cols = [];
      const n = Math.ceil(d.w / d.size);
      for (let i = 0; i < n; ++i)
        d.cols.push({ y: r() * d.h, v: 60 + r() * 140, on: r() < Math.min(1, 0.5 + d.dens * 0.6), seed: (r() * 1e6) | 0, last: -1 });
    },
    frame(d, g, f) {
      const { w, h } = f;
      const s = d.style;
      g.fillStyle = rgba(s.bg, 1 - Math.pow(0.9, f.dt * 30));
      g.fillRect(0, 0, w, h);
      g.font = (d.size - 2) + "px monospace";
      g.textAlign = "center";
      g.textBaseline = "top";
      d.cols.forEach((c, i) => {
        if (!c.on) return;
        c.y += c.v * f.dt;
        if (c.y > h + 100) { c.y = -d.size * 4 * hash(i, c.seed++); }
        const row = Math.floor(c.y / d.size);
        const x = i * d.size + d.size / 2;
        if (row !== c.last) {
          // The glyph left behind turns green; the new head is bright.
          if (c.last >= 0) {
            g.fillStyle = rgba(s.bg, 1);
            g.fillRect(x - d.size / 2, c.last * d.size, d.size, d.size);
            g.fillStyle = rgba(s.c2, 1);
            g.fillText(glyphs[(c.seed + c.last * 7) % glyphs.length], x, c.last * d.size);
          }
          c.last = row;
          g.fillStyle = rgba(s.c1, 1);
          g.fillText(glyphs[(c.seed + row * 7) % glyphs.length], x, row * d.size);
        }
      });
    },
  };

  // Circuit board: traces on a green board with pulses of light running along them.
  families.circuit = {
    init(d) {
      const r = random(d.style.seed);
      const s = d.style, gap = 18;
      d.traces = [];
      const cols = Math.ceil(d.w / gap), rows = Math.ceil(d.h / gap);
      for (let i = 0; i < count(d, 110, 30, 260); ++i) {
        let cx = Math.floor(r() * cols), cy = Math.floor(r() * rows);
        const pts = [[cx * gap, cy * gap]];
        let dir = Math.floor(r() * 8);
        for (let k = 0; k < 3 + Math.floor(r() * 5); ++k) {
          const len = 2 + Math.floor(r() * 6);
          dir = (dir + (r() < 0.5 ? 1 : 7)) % 8;
          if (k === 0 || r() < 0.5) dir = dir & ~1;  // mostly straight runs, some diagonals
          const dx = [1, 1, 0, -1, -1, -1, 0, 1][dir], dy = [0, 1, 1, 1, 0, -1, -1, -1][dir];
          cx += dx * len; cy += dy * len;
          pts.push([cx * gap, cy * gap]);
        }
        let total = 0;
        for (let k = 1; k < pts.length; ++k) total += Math.hypot(pts[k][0] - pts[k - 1][0], pts[k][1] - pts[k - 1][1]);
        d.traces.push({ pts, total, speed: 60 + r() * 90, phase: r() });
      }
      // The board itself is drawn once.
      d.still = canvasOf(d.w, d.h);
      const b = d.still.getContext("2d");
      const grad = b.createRadialGradient(d.w / 2, d.h / 2, 0, d.w / 2, d.h / 2, Math.max(d.w, d.h) * 0.7);
      grad.addColorStop(0, rgba(s.bg, 1));
      grad.addColorStop(1, rgba(mix(s.bg, [0, 0, 0], 0.55), 1));
      b.fillStyle = grad;
      b.fillRect(0, 0, d.w, d.h);
      b.strokeStyle = rgba(mix(s.bg, s.c2, 0.6), 0.9);
      b.lineWidth = 2.2;
      b.lineJoin = "round";
      for (const tr of d.traces) {
        b.beginPath();
        tr.pts.forEach(([x, y], k) => (k ? b.lineTo(x, y) : b.moveTo(x, y)));
        b.stroke();
      }
      b.fillStyle = rgba(s.c2, 1);
      for (const tr of d.traces)
        for (const [x, y] of [tr.pts[0], tr.pts[tr.pts.length - 1]]) {
          b.beginPath();
          b.arc(x, y, 3.2, 0, Math.PI * 2);
          b.fill();
        }
    },
    frame(d, g, f) {
      g.drawImage(d.still, 0, 0, f.w, f.h);
      g.globalCompositeOperation = "lighter";
      for (const tr of d.traces) {
        let along = (((f.t * tr.speed) / tr.total + tr.phase) % 1) * tr.total;
        for (let k = 1; k < tr.pts.length; ++k) {
          const [x0, y0] = tr.pts[k - 1], [x1, y1] = tr.pts[k];
          const len = Math.hypot(x1 - x0, y1 - y0);
          if (along <= len) {
            const u = along / len;
            glow(g, x0 + (x1 - x0) * u, y0 + (y1 - y0) * u, 9, d.style.c1, 0.9);
            break;
          }
          along -= len;
        }
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Flow: tracers following a slowly turning field, leaving fading trails (a board).
  families.flow = {
    board: true,
    init(d) {
      d.r = random(d.style.seed);
      d.p = [];
      for (let i = 0; i < count(d, 900, 100, 2500); ++i)
        d.p.push(spawn(d, {}));
    },
    frame(d, g, f) {
      const { w, h, t, dt } = f;
      const s = d.style;
      g.fillStyle = rgba(s.bg, 1 - Math.pow(0.96, dt * 60));
      g.fillRect(0, 0, w, h);
      g.lineWidth = 1.3;
      g.globalCompositeOperation = "lighter";
      const bands = [[], [], []];
      for (const p of d.p) {
        const a = (Math.sin(p.x * 0.0035 + t * 0.15) + Math.cos(p.y * 0.004 - t * 0.12)) * Math.PI;
        let vx = Math.cos(a) * 70, vy = Math.sin(a) * 70;
        if (f.mouse) {
          const dx = p.x - f.mouse.x, dy = p.y - f.mouse.y, dd = Math.hypot(dx, dy);
          if (dd < 150 && dd > 1) { vx += (dx / dd) * 120; vy += (dy / dd) * 120; }
        }
        const x0 = p.x, y0 = p.y;
        p.x += vx * dt;
        p.y += vy * dt;
        p.life -= dt;
        bands[p.band].push(x0, y0, p.x, p.y);
        if (p.life <= 0 || p.x < -5 || p.y < -5 || p.x > w + 5 || p.y > h + 5) spawn(d, p);
      }
      bands.forEach((seg, b) => {
        g.strokeStyle = rgba(mix(s.c2, s.c1, 0.45 + b * 0.27), 0.8);
        g.beginPath();
        for (let i = 0; i < seg.length; i += 4) {
          g.moveTo(seg[i], seg[i + 1]);
          g.lineTo(seg[i + 2], seg[i + 3]);
        }
        g.stroke();
      });
      g.globalCompositeOperation = "source-over";
    },
  };
  function spawn(d, p) {
    p.x = d.r() * d.w;
    p.y = d.r() * d.h;
    p.life = 2 + d.r() * 4;
    p.band = Math.floor(d.r() * 3);
    return p;
  }

  // Swirl: tracers circling the middle in a wide band, leaving glowing trails (a board).
  families.swirl = {
    board: true,
    init(d) {
      const r = random(d.style.seed);
      d.p = [];
      for (let i = 0; i < count(d, 500, 80, 900); ++i)
        d.p.push({ a: r() * 6.28, rad: 0.1 + r() * 0.9, off: (r() - 0.5) * 0.6, c: r() });
    },
    frame(d, g, f) {
      const { w, h, t, dt } = f;
      const s = d.style;
      g.fillStyle = rgba(s.bg, 1 - Math.pow(0.965, dt * 60));
      g.fillRect(0, 0, w, h);
      const cx = f.mouse ? f.mouse.x : w / 2, cy = f.mouse ? f.mouse.y : h / 2;
      g.globalCompositeOperation = "lighter";
      for (const group of [0, 1]) {
        g.fillStyle = rgba(group ? s.c2 : s.c1, 0.9);
        for (const p of d.p) {
          if ((p.c < 0.5 ? 0 : 1) !== group) continue;
          p.a += dt * (0.6 / (0.25 + p.rad));
          const R = p.rad * Math.max(w, h) * 0.5;
          const x = cx + Math.cos(p.a) * R;
          const y = cy + Math.sin(p.a) * R * 0.45 + h * p.off * 0.5 * Math.sin(t * 0.2 + p.rad * 5);
          g.fillRect(x - 1.3, y - 1.3, 2.6, 2.6);
        }
      }
      g.globalCompositeOperation = "source-over";
    },
  };

  // Vortex: particles spiralling into a glowing centre, drawn fresh every frame.
  families.vortex = {
    init(d) {
      d.r = random(d.style.seed);
      d.p = [];
      for (let i = 0; i < count(d, 700, 90, 1500); ++i)
        d.p.push({ a: d.r() * 6.28, rad: d.r(), c: d.r() });
    },
    frame(d, g, f) {
      const { w, h, dt } = f;
      const s = d.style;
      fill(g, s.bg, w, h);
      const cx = f.mouse ? f.mouse.x : w / 2, cy = f.mouse ? f.mouse.y : h / 2;
      const R = Math.hypot(w, h) * 0.5;
      g.globalCompositeOperation = "lighter";
      glow(g, cx, cy, R * 0.25, s.c1, 0.25);
      const groups = [[], [], []];
      for (const p of d.p) {
        p.a += dt * (0.4 + 1.2 / (0.15 + p.rad));
        p.rad -= dt * 0.04 * (0.3 + p.rad);
        if (p.rad < 0.02) { p.rad = 0.8 + d.r() * 0.2; p.a = d.r() * 6.28; }
        groups[Math.min(2, Math.floor(p.c * 3))].push(cx + Math.cos(p.a) * p.rad * R, cy + Math.sin(p.a) * p.rad * R * 0.8);
      }
      groups.forEach((pts, k) => {
        g.fillStyle = rgba(mix(s.c1, s.c2, k / 2), 0.75);
        for (let i = 0; i < pts.length; i += 2)
          g.fillRect(pts[i] - 1.2, pts[i + 1] - 1.2, 2.4, 2.4);
      });
      g.globalCompositeOperation = "source-over";
    },
  };

  // ---- drawers -------------------------------------------------------------------------

  function find(id) {
    return byId.get(id) || byId.get("aurora");
  }

  function make(style, w, h, dens) {
    const family = families[style.family];
    const d = { style, family, w, h, dens: Math.max(0, Math.min(2, dens)) };
    // Soft pictures are drawn at a fraction of the size and stretched; trail families
    // keep their picture from frame to frame on a board of their own.
    if (style.scale < 1 || family.board) {
      const k = family.board ? 1 : style.scale;
      d.layer = canvasOf(w * k, h * k);
      d.layerScale = k;
      d.lg = d.layer.getContext("2d", { alpha: false });
      d.fresh = true;
    }
    family.init(d);
    return d;
  }

  function draw(d, g, f) {
    if (!d.layer) {
      d.family.frame(d, g, f);
      return;
    }
    d.lg.setTransform(d.layerScale, 0, 0, d.layerScale, 0, 0);
    if (d.fresh) {
      fill(d.lg, d.style.bg, d.w, d.h);
      d.fresh = false;
    }
    d.family.frame(d, d.lg, f);
    g.imageSmoothingEnabled = true;
    g.drawImage(d.layer, 0, 0, f.w, f.h);
  }

  return { find, make, draw, ids: catalogue.map((e) => e.id) };
})();
