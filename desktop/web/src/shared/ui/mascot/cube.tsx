import clsx from "clsx";
import { useId } from "react";
import { MOOD_LABELS, type Mood } from "./mood";
import "../../../styles/figures.css";

export type Pose = Mood;

// Where each pose points the eyes, and how it squeezes them; the style sheet does the rest by `data-pose`.
export const POSE_LOOK: Record<Pose, [x: number, y: number]> = {
  alert: [0, -0.35],
  thinking: [0.55, -0.6],
  marked: [0, 0.1],
  asleep: [0, 0.25],
  offline: [0, 0.45],
  listening: [0, 0],
  awake: [0, 0],
};

// The eyes sit on the body image at these places (percent of the figure's width).
const EYES = [
  { width: 25.98, top: 32.28, left: 13.17 },
  { width: 26.39, top: 31.84, left: 60.14 },
] as const;

interface CubeProps {
  size: number;
  pose?: Pose;
  entrance?: boolean;
  // Overrides the pose's look, for a cover mascot that follows the pointer.
  look?: [number, number];
  className?: string;
}

// The ice cube with two eyes.
export function Cube({ size, pose = "listening", entrance = false, look, className }: CubeProps) {
  const [x, y] = look ?? POSE_LOOK[pose];
  return (
    <span
      role="img"
      aria-label={MOOD_LABELS[pose]}
      className={clsx("fig-cube", entrance && "fig-cube-enter", className)}
      data-pose={pose}
      style={{ width: size, height: size, ["--tv-look-x" as string]: x, ["--tv-look-y" as string]: y }}
    >
      <CubeBody />
      {EYES.map((eye, index) => (
        <span key={index} className="fig-cube-eye" style={{ width: `${eye.width}%`, top: `${eye.top}%`, left: `${eye.left}%` }}>
          <Eye />
        </span>
      ))}
    </span>
  );
}

function CubeBody() {
  const id = useId();
  return (
    <svg className="fig-cube-body" viewBox="0 0 100 100" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id={`${id}-face`} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#eaf8ff" />
          <stop offset="0.45" stopColor="#a9dcfb" />
          <stop offset="1" stopColor="#5fb1ec" />
        </linearGradient>
        <linearGradient id={`${id}-top`} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#ffffff" />
          <stop offset="1" stopColor="#cdeeff" />
        </linearGradient>
      </defs>
      <path d="M14 22 Q14 8 28 8 H72 Q86 8 86 22 V76 Q86 92 70 92 H30 Q14 92 14 76 Z" fill={`url(#${id}-face)`} />
      <path d="M20 16 Q22 12 30 12 H70 Q78 12 80 16 Q74 22 50 22 Q26 22 20 16 Z" fill={`url(#${id}-top)`} opacity="0.85" />
      <path d="M21 58 Q21 70 25 78" stroke="#ffffff" strokeWidth="4.5" strokeLinecap="round" fill="none" opacity="0.7" />
      <path d="M76 70 Q79 78 72 84" stroke="#3d8fd0" strokeWidth="3" strokeLinecap="round" fill="none" opacity="0.45" />
      <path d="M14 22 Q14 8 28 8 H72 Q86 8 86 22 V76 Q86 92 70 92 H30 Q14 92 14 76 Z" fill="none" stroke="#ffffff" strokeOpacity="0.6" strokeWidth="2" />
    </svg>
  );
}

export function Eye() {
  return (
    <svg viewBox="0 0 20 26" aria-hidden="true" focusable="false">
      <ellipse cx="10" cy="13" rx="8" ry="11" fill="#12263a" />
      <circle cx="12.6" cy="8.4" r="3" fill="#ffffff" />
    </svg>
  );
}
