// Frost ferns along the four edges of the overlay, grown from a seeded generator so every overlay of a size
// shows the same pattern.

export const FERN_SEED = 11;

// mulberry32: a small 32-bit generator giving numbers in [0, 1).
export function mulberry32(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface Ferns {
  // One path per level: trunks (depth 2), branches (depth 1), twigs (depth 0), and the sparks.
  trunks: string;
  branches: string;
  twigs: string;
  sparks: string;
}

const SIDE_TURN = Math.PI / 3;
const SPARK_CHANCE = 0.12;
const f = (value: number) => value.toFixed(1);

export function growFerns(width: number, height: number, seed = FERN_SEED): Ferns {
  const random = mulberry32(seed);
  const levels = ["", "", ""];
  let sparks = "";
  const corners = [
    [0, 0],
    [width, 0],
    [0, height],
    [width, height],
  ];
  const density = (x: number, y: number) => {
    const d = Math.min(...corners.map(([cx, cy]) => Math.hypot(x - cx!, y - cy!)));
    return 1 + 2.4 * Math.exp(-d / 240);
  };
  const stroke = (x: number, y: number, angle: number, length: number, depth: number) => {
    const dx = Math.cos(angle);
    const dy = Math.sin(angle);
    levels[2 - depth] += `M${f(x)} ${f(y)}L${f(x + dx * length)} ${f(y + dy * length)}`;
    if (depth === 0) return;
    for (let step = 0.18 + 0.1 * random(); step < 0.9; step += 0.13 + 0.1 * random()) {
      const px = x + dx * length * step;
      const py = y + dy * length * step;
      const side = length * (0.22 + 0.18 * random()) * (1 - 0.6 * step);
      stroke(px, py, angle + SIDE_TURN, side, depth - 1);
      stroke(px, py, angle - SIDE_TURN, side * (0.75 + 0.35 * random()), depth - 1);
    }
  };
  // Each edge: where it runs, and the direction its ferns grow into the window.
  const edges: { length: number; at: (along: number) => [number, number]; direction: number }[] = [
    { length: width, at: (along) => [along, 0], direction: Math.PI / 2 },
    { length: width, at: (along) => [along, height], direction: -Math.PI / 2 },
    { length: height, at: (along) => [0, along], direction: 0 },
    { length: height, at: (along) => [width, along], direction: Math.PI },
  ];
  for (const edge of edges) {
    const count = Math.max(1, Math.round(edge.length / 16)) + 1;
    for (let k = 0; k < count; k++) {
      const [x, y] = edge.at(((k + 0.9 * random()) / count) * edge.length);
      const here = density(x, y);
      const angle = edge.direction + (random() - 0.5) * 1.1;
      stroke(x, y, angle, (14 + 42 * random()) * here, 2);
      if (random() < SPARK_CHANCE) {
        const reach = (8 + 34 * random()) * here;
        const sx = x + Math.cos(edge.direction) * reach;
        const sy = y + Math.sin(edge.direction) * reach;
        const size = 1 + 1.6 * random();
        sparks += `M${f(sx - size)} ${f(sy)}H${f(sx + size)}M${f(sx)} ${f(sy - size)}V${f(sy + size)}`;
      }
    }
  }
  return { trunks: levels[0]!, branches: levels[1]!, twigs: levels[2]!, sparks };
}

// The name as large as fits: at most 150 px, else 145 % of the window's width over its length in characters.
export const nameSize = (name: string, width: number) => Math.min(150, (1.45 * width) / Math.max(1, [...name].length));
