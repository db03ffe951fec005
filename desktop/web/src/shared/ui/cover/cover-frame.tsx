import { useSyncExternalStore, type ReactNode } from "react";
import type { CoverSpot } from "../mascot/cover-mascot";
import { useCoverMascot } from "../mascot/cover-mascot-context";
import { CoverMascot } from "../mascot/cover-mascot-figure";
import { AnimatedLetters } from "./animated-letters";
import { useWindowControlsShown, WindowControls } from "../window-controls";

// The full-window frame of each set-up step: a tone, a strip to drag the window by, the step counter, the body,
// an optional aside and the mascot.

export type CoverTone = "navy" | "ice" | "sand" | "white";
// The circle spot belongs to a step's own art, which draws the mascot itself.
export type FrameSpot = Exclude<CoverSpot, "circle">;

const TONES: Record<CoverTone, string> = {
  navy: "bg-[#0f1d36] text-white",
  ice: "bg-gradient-to-b from-sky-50 to-white text-stone-900",
  sand: "bg-gradient-to-b from-amber-50/70 to-stone-50 text-stone-900",
  white: "bg-white text-stone-900",
};

// A window this roomy has space round the centred content for the mascot at its spot by the window's edge;
// a smaller one draws it above the title, where it cannot cover a field or a button.
const ROOMY = "(min-width: 1024px) and (min-height: 720px)";

const EDGE_SPOTS: Record<Exclude<FrameSpot, "top">, { place: string; size: number }> = {
  peek: { place: "bottom-0 left-10 translate-y-[30%]", size: 150 },
  corner: { place: "right-12 bottom-12", size: 128 },
};

interface CoverFrameProps {
  tone: CoverTone;
  label: string;
  at: number;
  of: number;
  mascot?: FrameSpot;
  aside?: ReactNode;
  children: ReactNode;
}

export function CoverFrame({ tone, label, at, of, mascot, aside, children }: CoverFrameProps) {
  const controller = useCoverMascot();
  const controls = useWindowControlsShown();
  const roomy = useMediaMatch(ROOMY);
  const edge = mascot && mascot !== "top" && roomy ? EDGE_SPOTS[mascot] : null;
  return (
    <main aria-label={label} className={`relative flex h-full flex-col overflow-hidden ${TONES[tone]}`}>
      <div data-tv-drag-region className={`flex h-9 shrink-0 items-center justify-end px-2.5 ${tone === "navy" ? "text-slate-200" : "text-stone-700"}`}>
        <WindowControls />
      </div>
      <p aria-label={`Step ${at} of ${of}`} className={`absolute ${controls ? "top-2 right-24" : "top-4 right-6"} text-sm font-medium tabular-nums ${tone === "navy" ? "text-slate-400" : "text-stone-500"}`}>
        {at}
        <span className="mx-0.5">/</span>
        {of}
      </p>
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
        <div className="mx-auto my-auto flex w-full max-w-5xl flex-col items-stretch gap-10 px-6 pb-12 sm:px-10 lg:flex-row lg:items-center lg:gap-14">
          {/* Centred over the aside where the two stack, beside it where they don't. */}
          <div className={`mx-auto flex w-full flex-col gap-6 lg:mx-0 lg:flex-1 ${aside ? "max-w-xl" : "max-w-3xl"}`}>
            {mascot && !edge && (
              <div aria-hidden="true" className="pointer-events-none -mb-2 self-start pt-3 pl-2">
                <CoverMascot controller={controller} spot={mascot} size={mascot === "top" ? 104 : 80} />
              </div>
            )}
            {children}
          </div>
          {aside && <div className="flex w-full justify-center lg:w-[22rem] lg:shrink-0">{aside}</div>}
        </div>
      </div>
      {mascot && edge && (
        <div aria-hidden="true" className={`pointer-events-none absolute ${edge.place}`}>
          <CoverMascot controller={controller} spot={mascot} size={edge.size} />
        </div>
      )}
    </main>
  );
}

function useMediaMatch(query: string): boolean {
  return useSyncExternalStore(
    (onChange) => {
      if (typeof matchMedia !== "function") return () => undefined;
      const list = matchMedia(query);
      list.addEventListener("change", onChange);
      return () => list.removeEventListener("change", onChange);
    },
    () => typeof matchMedia === "function" && matchMedia(query).matches,
    () => false,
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
