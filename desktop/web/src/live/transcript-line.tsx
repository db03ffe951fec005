import clsx from "clsx";
import { memo } from "react";
import type { Arrival } from "../lecture/transcript";
import { WordSpans, type SpokenWord } from "../shared/ui/word-spans";
import type { LiveLine } from "./live-lines";

// The arrival's words when they belong to this line (the tail alone belongs to the line that stands for it).
export function arrivingWords(line: LiveLine, arrival: Arrival): SpokenWord[] | null {
  if (arrival.words.length === 0 || (arrival.lineId ?? "tail") !== line.id) return null;
  return arrival.words.map((word) => ({ key: word.key, text: word.text, tentative: word.tail }));
}

interface LineProps {
  line: LiveLine;
  pin: ((segmentId: string) => void) | null;
  lit: boolean;
  words: SpokenWord[] | null;
}

export const Line = memo(function Line({ line, pin, lit, words }: LineProps) {
  return (
    <div data-line={line.id} className={clsx("-mx-2 flex flex-col gap-2 rounded-xl px-2 transition-colors", lit && "bg-amber-50 ring-1 ring-amber-200")}>
      {line.slide && (
        <span
          className={clsx(
            "self-start rounded-full px-2.5 py-0.5 text-xs font-medium",
            line.slide.current ? "bg-sky-100 text-sky-900" : "bg-stone-200/70 text-stone-600",
          )}
        >
          {line.slide.text}
        </span>
      )}
      <div className="flex gap-4">
        <span className="w-11 shrink-0 pt-0.5 text-xs text-stone-500 tabular-nums">{line.stamp}</span>
        <div className="flex min-w-0 flex-1 flex-col gap-1.5">
          {(line.speaker || line.moments.length > 0) && (
            <div className="flex flex-wrap items-center gap-1.5">
              {line.speaker && <span className="text-xs font-semibold text-stone-600">{line.speaker}</span>}
              {line.speaker && line.segmentId && pin && (
                <button type="button" onClick={() => pin(line.segmentId!)} className="text-xs text-sky-700 hover:underline">
                  This is the professor
                </button>
              )}
              {line.moments.map((moment) => (
                <span key={moment.id} className="rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-semibold text-amber-900">
                  {moment.label}
                </span>
              ))}
            </div>
          )}
          <p className="text-[15px] leading-relaxed text-stone-800">
            {words ? (
              <WordSpans words={words} tentativeClassName="text-stone-400" />
            ) : (
              <>
                {line.text}
                {line.tail && <span className="text-stone-400">{line.text ? " " : ""}{line.tail}</span>}
              </>
            )}
          </p>
        </div>
      </div>
    </div>
  );
});
