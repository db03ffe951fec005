import clsx from "clsx";
import { useId } from "react";
import { MOOD_LABELS, type Mood } from "./mood";
import { Eye } from "./cube";

const OUTLINE =
  "M102 10C110 44 138 62 146 92C154 78 156 62 152 46C176 72 184 108 180 146C176 198 142 230 100 230C58 230 22 198 22 150C22 118 36 94 54 78C54 96 58 108 66 116C64 78 86 48 102 10Z";
const CORE = "M100 96C106 124 136 142 138 174C140 204 122 222 100 222C78 222 62 204 62 178C62 148 94 130 100 96Z";
const FIRE = ["#fff4c2", "#ffd35c", "#ff9a2e", "#f4522b", "#c0262d"];
const SPARK_DELAYS_S = [0.45, 0.55, 0.7, 0.8, 0.95, 1.05, 1.2, 1.3];
const SPARK_OFFSETS: [number, number][] = [
  [-60, -150],
  [55, -175],
  [-25, -205],
  [80, -120],
  [-85, -105],
  [20, -230],
  [-45, -185],
  [40, -140],
];

// The small flame the mascot turns into while the lecture is a discussion.
export function Flame({ size, pose = "listening", entrance = false }: { size: number; pose?: Mood; entrance?: boolean }) {
  const id = useId();
  return (
    <span
      role="img"
      aria-label={MOOD_LABELS[pose]}
      className={clsx("fig-flame", entrance && "fig-flame-enter")}
      data-pose={pose}
      style={{ width: size, height: (size * 6) / 5 }}
    >
      <svg viewBox="0 0 200 240" aria-hidden="true" focusable="false">
        <defs>
          <radialGradient id={`${id}-fire`} cx="50%" cy="80%" r="75%" fx="50%" fy="85%">
            {FIRE.map((colour, index) => (
              <stop key={colour} offset={[0, 0.2, 0.48, 0.76, 1][index]} stopColor={colour} />
            ))}
          </radialGradient>
          <filter id={`${id}-glow`} x="-50%" y="-50%" width="200%" height="200%">
            <feGaussianBlur stdDeviation="14" />
          </filter>
          <filter id={`${id}-soft`} x="-20%" y="-20%" width="140%" height="140%">
            <feGaussianBlur stdDeviation="7" />
          </filter>
          <filter id={`${id}-shine`}>
            <feGaussianBlur stdDeviation="2.5" />
          </filter>
          <clipPath id={`${id}-clip`}>
            <path d={OUTLINE} />
          </clipPath>
        </defs>
        <path d={OUTLINE} fill={FIRE[2]} opacity="0.55" filter={`url(#${id}-glow)`} />
        <path d={OUTLINE} fill={`url(#${id}-fire)`} />
        <g clipPath={`url(#${id}-clip)`}>
          <path d={OUTLINE} fill="none" stroke={FIRE[4]} strokeWidth="16" opacity="0.28" filter={`url(#${id}-soft)`} />
          <path className="fig-flame-core" d={CORE} fill={FIRE[0]} opacity="0.85" filter={`url(#${id}-soft)`} />
        </g>
        <ellipse cx="52" cy="120" rx="12" ry="28" transform="rotate(-18 52 120)" fill="#ffffff" opacity="0.6" filter={`url(#${id}-shine)`} />
        <circle cx="58" cy="86" r="4" fill="#ffffff" opacity="0.75" />
      </svg>
      {[27, 55].map((left) => (
        <span key={left} className="fig-flame-eye" style={{ width: "18%", top: "63.3%", left: `${left}%` }}>
          <Eye />
        </span>
      ))}
      {entrance &&
        SPARK_DELAYS_S.map((delay, index) => (
          <span
            key={delay}
            className="fig-flame-spark"
            style={{
              width: `max(6%, 3px)`,
              animationDelay: `${delay}s`,
              ["--tv-spark-x" as string]: `${SPARK_OFFSETS[index]![0]}%`,
              ["--tv-spark-y" as string]: `${SPARK_OFFSETS[index]![1]}%`,
            }}
          />
        ))}
    </span>
  );
}
