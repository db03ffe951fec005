import clsx from "clsx";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { TRIGGER_ICONS } from "../lecture/card-view";
import { stamp } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import { button } from "../shared/ui/buttons";
import type { Moment, MomentKind } from "./moments";
import type { Part, Section } from "./transcript";

const MOMENT_ICONS: Record<MomentKind, IconName> = { ...TRIGGER_ICONS, lost: "bolt", due: "calendar" };

const MOMENT_TONES: Record<MomentKind, string> = {
  lost: "bg-amber-50 text-amber-900",
  question: "bg-violet-50 text-violet-900",
  name: "bg-rose-50 text-rose-900",
  assist: "bg-sky-50 text-sky-900",
  due: "bg-emerald-50 text-emerald-900",
};

export function MomentIcon({ kind, size = 14 }: { kind: MomentKind; size?: number }) {
  return <Icon name={MOMENT_ICONS[kind]} size={size} />;
}

interface SectionsProps {
  sections: Section[];
  jump: number;
  // Where the focused line comes to rest: the middle of the view, or a third from the top in the sheet.
  place: "middle" | "third";
  onAsk(question: string): void;
}

// The transcript's sections and lines; the focused line scrolls into place whenever `jump` rises.
export function TranscriptSections({ sections, jump, place, onAsk }: SectionsProps) {
  const focused = useRef<HTMLLIElement | null>(null);
  useEffect(() => {
    const line = focused.current;
    const scroller = line?.closest("[data-scroller]");
    if (!line || !scroller) return;
    const box = scroller.getBoundingClientRect();
    const at = line.getBoundingClientRect();
    const rest = place === "middle" ? box.height / 2 - at.height / 2 : box.height / 3;
    scroller.scrollTop += at.top - box.top - rest;
  }, [jump, place]);
  return (
    <div className="flex flex-col gap-9">
      {sections.map((section) => (
        <section key={section.key} aria-label={section.title}>
          <header className="mb-3 flex items-baseline gap-3">
            <span className="grid size-6 shrink-0 place-items-center rounded-full bg-stone-100 text-xs font-semibold text-stone-600 tabular-nums">
              {section.number ?? "·"}
            </span>
            <h3 className="text-[15px] font-semibold text-stone-900">{section.title}</h3>
            <span className="text-xs text-stone-500 tabular-nums">{section.span}</span>
          </header>
          {section.gist && (
            <p className="mb-4 ml-9 rounded-xl bg-stone-50 px-3 py-2 text-sm text-stone-600">
              <span className="mr-1.5 font-medium text-stone-800">In short</span>
              {section.gist}
            </p>
          )}
          <ol className="flex flex-col gap-3">
            {section.lines.map((line) => (
              <li
                key={line.index}
                ref={line.focused ? focused : undefined}
                data-focused={line.focused || undefined}
                className={clsx("grid grid-cols-[3.5rem_1fr] gap-x-3 rounded-xl px-2 py-1.5", line.focused && "bg-sky-50/70")}
              >
                <span className="pt-0.5 text-xs text-stone-600 tabular-nums">{line.stamp}</span>
                <div className="flex min-w-0 flex-col gap-1.5">
                  <p className="text-[15px] leading-relaxed text-stone-800">
                    {line.speaker && <span className="mr-1.5 font-semibold text-stone-900">{line.speaker}</span>}
                    {line.chunks.map((chunk, index) => (
                      <span key={index}>
                        {index > 0 && " "}
                        {chunk.map((piece, at) =>
                          piece.match ? (
                            <mark key={at} className="rounded bg-amber-200/80 px-0.5 text-stone-900">
                              {piece.text}
                            </mark>
                          ) : (
                            <span key={at}>{piece.text}</span>
                          ),
                        )}
                      </span>
                    ))}
                  </p>
                  {line.moments.map((moment) => (
                    <MomentRow key={moment.id} moment={moment} onAsk={onAsk} />
                  ))}
                </div>
              </li>
            ))}
          </ol>
        </section>
      ))}
    </div>
  );
}

function MomentRow({ moment, onAsk }: { moment: Moment; onAsk(question: string): void }) {
  return (
    <div className={clsx("flex max-w-full items-center gap-2 self-start rounded-full py-1 pr-1 pl-3 text-[13px]", MOMENT_TONES[moment.kind])}>
      <MomentIcon kind={moment.kind} />
      <span className="min-w-0 truncate font-medium">{moment.label}</span>
      <button type="button" onClick={() => onAsk(moment.question)} className="shrink-0 rounded-full bg-white/80 px-2.5 py-0.5 text-xs font-medium whitespace-nowrap hover:bg-white">
        {moment.ask}
      </button>
    </div>
  );
}

export function SearchField({ query, onQuery, label }: { query: string; onQuery(query: string): void; label: string }) {
  return (
    <label className="flex h-9 items-center gap-2 rounded-full border border-stone-200 bg-white px-3 text-sm focus-within:border-stone-400">
      <Icon name="magnifyingglass" size={15} className="text-stone-400" />
      <input
        type="search"
        value={query}
        onChange={(event) => onQuery(event.target.value)}
        placeholder={label}
        aria-label={label}
        className="min-w-0 flex-1 bg-transparent outline-none placeholder:text-stone-400"
      />
    </label>
  );
}

interface TranscriptViewProps {
  sections: Section[];
  empty: boolean;
  query: string;
  jump: number;
  onAsk(question: string): void;
}

export function TranscriptView({ sections, empty, query, jump, onAsk }: TranscriptViewProps) {
  if (empty) return <Quiet title="Nothing was said that the transcript caught." />;
  const passages = sections.reduce((sum, section) => sum + section.lines.length, 0);
  return (
    <div data-scroller className="h-full overflow-y-auto">
      <div className="mx-auto max-w-[760px] px-10 py-8">
        {query.trim() !== "" && (
          <p className="mb-6 text-sm text-stone-500" role="status">
            {passages > 0 ? `${passages} passage${passages === 1 ? "" : "s"} say “${query.trim()}”` : "Nothing in the lecture matches."}
          </p>
        )}
        <TranscriptSections sections={sections} jump={jump} place="middle" onAsk={onAsk} />
      </div>
    </div>
  );
}

interface TranscriptRailProps {
  query: string;
  onQuery(query: string): void;
  copied: boolean;
  onCopy(): void;
  parts: Part[];
  moments: Moment[];
  focusMs: number | null;
  jumpTo(ms: number): void;
}

export function TranscriptRail({ query, onQuery, copied, onCopy, parts, moments, focusMs, jumpTo }: TranscriptRailProps) {
  const current = focusMs === null ? null : parts.filter((part) => part.timeMs <= focusMs).at(-1)?.id;
  return (
    <div className="flex flex-col gap-5">
      <SearchField query={query} onQuery={onQuery} label="Search the lecture" />
      <button type="button" className={button({ size: "sm" })} onClick={onCopy}>
        <Icon name={copied ? "checkmark" : "doc.on.doc"} size={14} />
        {copied ? "Copied" : "Copy transcript"}
      </button>
      {parts.length > 0 && (
        <RailList title="Parts">
          {parts.map((part) => (
            <RailItem key={part.id} current={part.id === current} onClick={() => jumpTo(part.timeMs)}>
              <span className="w-4 shrink-0 text-stone-500 tabular-nums">{part.number}</span>
              <span className="truncate">{part.title}</span>
            </RailItem>
          ))}
        </RailList>
      )}
      {moments.length > 0 && (
        <RailList title="Moments">
          {moments.map((moment) => (
            <RailItem key={moment.id} current={moment.atMs === focusMs} onClick={() => jumpTo(moment.atMs)}>
              <MomentIcon kind={moment.kind} size={13} />
              <span className="truncate">
                <span className="tabular-nums">{stamp(moment.atMs)}</span> · {moment.label}
              </span>
            </RailItem>
          ))}
        </RailList>
      )}
    </div>
  );
}

export function RailList({ title, children, action }: { title: string; children: ReactNode; action?: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-1">
      <header className="flex items-center justify-between px-2 pb-1">
        <h2 className="text-xs font-semibold tracking-wide text-stone-600 uppercase">{title}</h2>
        {action}
      </header>
      <ul className="flex flex-col gap-0.5">{children}</ul>
    </section>
  );
}

export function RailItem({ current, onClick, children }: { current?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <li>
      <button
        type="button"
        aria-current={current || undefined}
        onClick={onClick}
        className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-[13px] text-stone-700 hover:bg-stone-200/60 aria-[current=true]:bg-white aria-[current=true]:font-medium aria-[current=true]:text-stone-900 aria-[current=true]:shadow-sm"
      >
        {children}
      </button>
    </li>
  );
}

export function Quiet({ title, detail, children }: { title: string; detail?: string; children?: ReactNode }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 px-10 text-center">
      <p className="text-lg font-semibold text-stone-800">{title}</p>
      {detail && <p className="max-w-sm text-sm text-stone-500">{detail}</p>}
      {children && <div className="mt-3 flex gap-2">{children}</div>}
    </div>
  );
}

export function useCopied(clock: { schedule(ms: number, action: () => void): () => void }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => (copied ? clock.schedule(2000, () => setCopied(false)) : undefined), [copied, clock]);
  return [copied, () => setCopied(true)] as const;
}
