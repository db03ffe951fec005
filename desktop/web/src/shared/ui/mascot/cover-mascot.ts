// The large mascot of the sign-in and set-up screens: where it stands, where it looks, the short beats it plays
// and the texts tossed into it. The screen shares one controller with its fields; the figure listens to it.

export type CoverSpot = "corner" | "top" | "circle" | "peek";
export type Beat = "blink" | "hop" | "shake" | "squash" | "land";
export type Look = [x: number, y: number];

export interface Point {
  x: number;
  y: number;
}
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Each spot draws the mascot turned a little; looking takes the turn out again.
export const SPOT_TILT_DEG: Record<CoverSpot, number> = { corner: -11, top: 9, circle: -6, peek: 6 };

// The eyes turn fully towards a target this far away or further.
export const LOOK_REACH_PX = 320;
// The circle spot lands the mascot this long after it shows.
export const LAND_DELAY_MS = 620;

export const eyeCentre = (figure: Box): Point => ({ x: figure.left + figure.width / 2, y: figure.top + figure.height * 0.45 });

const round3 = (value: number) => Math.round(value * 1000) / 1000 || 0;

// The eyes' look vector towards a target, in the frame of a figure turned by `tilt_deg`; straight ahead with none.
export function lookVector(eye: Point, target: Point | null, tilt_deg: number, within?: Box): Look {
  if (!target) return [0, 0];
  const dx = target.x - eye.x;
  const dy = target.y - eye.y;
  const distance = Math.hypot(dx, dy);
  const scale = distance === 0 ? 0 : Math.min(1, distance / LOOK_REACH_PX) / distance;
  let x = dx * scale;
  let y = dy * scale;
  if (within && within.width > 0) x += 0.9 * ((target.x - within.left) / within.width - 0.5);
  const length = Math.hypot(x, y);
  if (length > 1) {
    x /= length;
    y /= length;
  }
  const turn = (-tilt_deg * Math.PI) / 180;
  return [round3(x * Math.cos(turn) - y * Math.sin(turn)), round3(x * Math.sin(turn) + y * Math.cos(turn))];
}

interface BeatPart {
  keyframes: Keyframe[];
  duration_ms: number;
  easing: string;
}

const scale = (x: number, y: number) => ({ transform: `scale(${x}, ${y})` });
const frames = (...steps: [offset: number, frame: Keyframe][]) => steps.map(([offset, frame]) => ({ ...frame, offset }));

// The beats as web animations on the body and on both eyes.
export const BEATS: Record<Beat, { body?: BeatPart; eyes?: BeatPart }> = {
  blink: { eyes: { keyframes: frames([0, scale(1, 1)], [0.45, scale(1.05, 0.08)], [1, scale(1, 1)]), duration_ms: 240, easing: "ease-in-out" } },
  hop: {
    body: {
      keyframes: frames([0, { transform: "translate(0, 0)" }], [0.35, { transform: "translate(0, -8%)" }], [1, { transform: "translate(0, 0)" }]),
      duration_ms: 560,
      easing: "cubic-bezier(0.3, 1.5, 0.5, 1)",
    },
  },
  shake: {
    body: {
      keyframes: frames(
        [0, { transform: "rotate(0deg)" }],
        [0.2, { transform: "rotate(-7deg)" }],
        [0.45, { transform: "rotate(6deg)" }],
        [0.7, { transform: "rotate(-3deg)" }],
        [1, { transform: "rotate(0deg)" }],
      ),
      duration_ms: 560,
      easing: "ease-out",
    },
    eyes: { keyframes: frames([0, scale(1, 1)], [0.3, scale(1.1, 0.55)], [1, scale(1, 1)]), duration_ms: 560, easing: "ease-out" },
  },
  squash: {
    body: { keyframes: frames([0, scale(1, 1)], [0.3, scale(1.08, 0.9)], [0.65, scale(0.97, 1.04)], [1, scale(1, 1)]), duration_ms: 480, easing: "ease-out" },
    eyes: { keyframes: frames([0, scale(1, 1)], [0.25, scale(1.08, 0.1)], [0.7, scale(1.08, 0.1)], [1, scale(1, 1)]), duration_ms: 560, easing: "ease-in-out" },
  },
  land: {
    body: { keyframes: frames([0, scale(1, 1)], [0.25, scale(1.1, 0.88)], [0.55, scale(0.96, 1.06)], [1, scale(1, 1)]), duration_ms: 720, easing: "ease-out" },
    eyes: { keyframes: frames([0, scale(1, 1)], [0.18, scale(1.1, 0.12)], [0.78, scale(1.1, 0.12)], [1, scale(1, 1)]), duration_ms: 1500, easing: "ease-in-out" },
  },
};

// What a mounted cover mascot does for its controller.
export interface CoverMascotListener {
  look(target: Point | null, within?: Box): void;
  play(beat: Beat): void;
  toss(from: Box, text: string): Promise<void>;
}

export interface LookTarget {
  target: Point | null;
  within?: Box | undefined;
}

export class CoverMascotController {
  // The newest figure listens. A stage swap mounts the next step's figure before the last one goes; should the
  // newer one go first, the older one listens again.
  private listeners: CoverMascotListener[] = [];
  private last: LookTarget = { target: null };
  private held = false;

  // What the mascot looked at last: a figure in a new spot looks there again, in its own frame.
  get lastLook(): LookTarget {
    return this.last;
  }

  private get listener(): CoverMascotListener | undefined {
    return this.listeners.at(-1);
  }

  look(target: Point | null, within?: Box) {
    this.last = { target, within };
    this.listener?.look(target, within);
  }

  // Looks at a target that the pointer does not take the eyes away from until `release`: a step waiting on
  // something it shows.
  hold(target: Point | null, within?: Box) {
    this.held = true;
    this.look(target, within);
  }

  release() {
    this.held = false;
  }

  followPointer(pointer: Point) {
    if (!this.held) this.look(pointer);
  }

  play(beat: Beat) {
    this.listener?.play(beat);
  }

  // The mascot looks at the top centre of the source first. Resolves when the text has landed; at once when no
  // mascot listens.
  toss(from: Box, text: string): Promise<void> {
    this.look({ x: from.left + from.width / 2, y: from.top });
    return this.listener ? this.listener.toss(from, text) : Promise.resolve();
  }

  listen(listener: CoverMascotListener): () => void {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((other) => other !== listener);
    };
  }
}

export interface ConfettiPiece {
  x_pct: number;
  drift: number;
  spin_deg: number;
  size_px: number;
  delay_ms: number;
}

export const confettiPieces = (count = 16): ConfettiPiece[] =>
  Array.from({ length: count }, (_, i) => ({
    x_pct: (61 * i + 7) % 100,
    drift: ((37 * i) % 21) - 10,
    spin_deg: ((97 * i) % 540) - 270,
    size_px: 22 + ((13 * i) % 18),
    delay_ms: (53 * i) % 700,
  }));
