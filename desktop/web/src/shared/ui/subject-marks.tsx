import type { ClassColor, ClassSymbol } from "@tarvik/api/records";
import { CLASS_COLOR_TEXT } from "./class-look";

// Subject marks on a 100 × 100 grid: stroked lines plus filled dots.
interface Mark {
  paths: string[];
  dots?: [number, number][];
}

export const DOT_RADIUS = 3.6;

export const SUBJECT_MARKS: Record<ClassSymbol, Mark> = {
  math: { paths: ["M20 30h25M32.5 17.5v25M58 30h22M22 62l20 20M42 62 22 82M58 72h22"], dots: [[69, 63], [69, 81]] },
  psychology: {
    paths: ["M38 86V72c-9-5-15-13-15-24a27 27 0 0 1 54 0c0 5 3 9 6 13l-7 3v8a6 6 0 0 1-6 6h-8v8", "M48 40a6 6 0 1 1 6 6h-4"],
  },
  chemistry: { paths: ["M40 15h20M44 15v25L23 78a5 5 0 0 0 4 7h46a5 5 0 0 0 4-7L56 40V15M30 64h40"], dots: [[45, 73], [57, 76]] },
  biology: {
    paths: ["M36 14c0 20 28 30 28 50s-28 22-28 22M64 14c0 20-28 30-28 50s28 22 28 22", "M41 29h18M38 50h24M41 71h18"],
  },
  physics: {
    paths: [
      "M12 50a38 14 0 1 0 76 0a38 14 0 1 0-76 0",
      "M31 17.1a38 14 60 1 0 38 65.8a38 14 60 1 0-38-65.8",
      "M69 17.1a38 14 -60 1 0-38 65.8a38 14 -60 1 0 38-65.8",
    ],
    dots: [[50, 50]],
  },
  history: { paths: ["M24 28h52M28 28l22-12 22 12M32 33v44M44 33v44M56 33v44M68 33v44M22 82h56M18 88h64"] },
  literature: { paths: ["M50 28c-8-6-20-8-32-7v55c12-1 24 1 32 7 8-6 20-8 32-7V21c-12-1-24 1-32 7ZM50 28v55"] },
  economics: { paths: ["M18 84h64M28 84V64M45 84V50M62 84V38", "M22 50l20-14 16 8 24-22M72 22h10v10"] },
  code: { paths: ["M35 30 15 50l20 20M65 30l20 20-20 20M57 22 43 78"] },
  languages: { paths: ["M14 18h44v30H32l-10 9v-9h-8Z", "M46 54h40v26h-6v9l-10-9H46", "M26 40l10-16 10 16M29 35h14"] },
  art: {
    paths: ["M50 15a35 35 0 1 0 0 70c5 0 7-4 5-8s0-9 6-9h9a15 15 0 0 0 15-15c0-21-16-38-35-38Z"],
    dots: [[32, 44], [44, 29], [62, 30], [31, 62]],
  },
  music: { paths: ["M40 72V24l40-9v49"], dots: [] },
};

const NOTE_HEADS = [
  [32, 72],
  [72, 64],
] as const;

interface ClassMarkProps {
  symbol: ClassSymbol;
  color?: ClassColor;
  size?: number;
  strokeWidth?: number;
}

// Always decorative: the class name beside it says what it is.
export function ClassMark({ symbol, color, size = 32, strokeWidth = 2 }: ClassMarkProps) {
  const mark = SUBJECT_MARKS[symbol];
  return (
    <svg
      viewBox="0 0 100 100"
      width={size}
      height={size}
      strokeWidth={strokeWidth}
      className={["tv-mark", color ? CLASS_COLOR_TEXT[color] : ""].join(" ").trim()}
      aria-hidden="true"
      data-mark={symbol}
    >
      {mark.paths.map((d) => (
        <path key={d} d={d} />
      ))}
      {symbol === "music" && NOTE_HEADS.map(([cx, cy]) => <circle key={cx} cx={cx} cy={cy} r={8} />)}
      {mark.dots?.map(([cx, cy]) => (
        <circle key={`${cx},${cy}`} cx={cx} cy={cy} r={DOT_RADIUS} fill="currentColor" stroke="none" />
      ))}
    </svg>
  );
}
