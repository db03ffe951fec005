import type { ReactNode } from "react";
import { BrandMark } from "../main/brand";
import { AnimatedLetters } from "./animated-letters";

// The full-window frame of each set-up step: a tone, a strip to drag the window by, the step counter, the body,
// an optional aside and the mascot.

export type CoverTone = "navy" | "ice" | "sand" | "white";
export type MascotPose = "peek" | "top" | "side" | "circle";

const TONES: Record<CoverTone, string> = {
  navy: "bg-[#0f1d36] text-white",
  ice: "bg-gradient-to-b from-sky-50 to-white text-stone-900",
  sand: "bg-gradient-to-b from-amber-50/70 to-stone-50 text-stone-900",
  white: "bg-white text-stone-900",
};

interface CoverFrameProps {
  tone: CoverTone;
  label: string;
  at: number;
  of: number;
  mascot: MascotPose;
  aside?: ReactNode;
  children: ReactNode;
}

export function CoverFrame({ tone, label, at, of, mascot, aside, children }: CoverFrameProps) {
  return (
    <section aria-label={label} className={`relative flex h-full flex-col overflow-hidden ${TONES[tone]}`}>
      <div data-tv-drag-region className="h-9 shrink-0" />
      <p aria-label={`Step ${at} of ${of}`} className={`absolute top-4 right-6 text-sm font-medium tabular-nums ${tone === "navy" ? "text-slate-400" : "text-stone-400"}`}>
        {at}
        <span className="mx-0.5">/</span>
        {of}
      </p>
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
        <div className="mx-auto my-auto flex w-full max-w-5xl flex-col items-stretch gap-10 px-6 pb-12 sm:px-10 lg:flex-row lg:items-center lg:gap-14">
          <div className={`flex w-full flex-col gap-6 lg:flex-1 ${aside ? "max-w-xl" : "max-w-3xl"}`}>{children}</div>
          {aside && <div className="flex w-full justify-center lg:w-[22rem] lg:shrink-0">{aside}</div>}
        </div>
      </div>
      <CoverMascot pose={mascot} />
    </section>
  );
}

const POSES: Record<MascotPose, string> = {
  peek: "bottom-[-18px] left-8 rotate-[-8deg]",
  top: "top-3 left-1/2 -translate-x-1/2",
  side: "bottom-6 right-6",
  circle: "hidden",
};

function CoverMascot({ pose }: { pose: MascotPose }) {
  return (
    <div aria-hidden="true" className={`pointer-events-none absolute max-sm:hidden ${POSES[pose]}`}>
      <BrandMark size={pose === "top" ? 32 : 56} />
    </div>
  );
}

// The large heading of a step, one or two lines, its letters coming in when `motion` is given.
export function CoverTitle({ lines, tone, motion, size = "large" }: { lines: string[]; tone?: CoverTone; motion?: "wave" | "slam"; size?: "large" | "extra" }) {
  // Each line's letters follow on from the line before.
  const starts = lines.map((_, index) => lines.slice(0, index).reduce((sum, line) => sum + line.length, 0));
  return (
    <h1
      className={`leading-[1.05] font-semibold tracking-tight ${size === "extra" ? "text-6xl sm:text-7xl" : "text-4xl sm:text-5xl"} ${tone === "navy" ? "text-white" : "text-stone-900"}`}
    >
      {lines.map((line, index) => (
        <span key={index} className="block">
          {motion ? <AnimatedLetters text={line} motion={motion} offset={starts[index]} /> : line}
        </span>
      ))}
    </h1>
  );
}
