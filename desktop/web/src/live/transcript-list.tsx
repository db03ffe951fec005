import { useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { useStore } from "zustand";
import type { Arrival } from "../lecture/transcript";
import { Icon } from "../shared/ui/icon";
import { prefersReducedMotion } from "../shared/ui/reduced-motion";
import type { LiveLine } from "./live-lines";
import { arrivingWords, Line } from "./transcript-line";
import { TranscriptFollow } from "./transcript-follow";

interface TranscriptListProps {
  lines: LiveLine[];
  // The mini window's last lines: a first line the list cannot show whole is left out until the next line.
  wholeLines: boolean;
  // The newest line's words as they arrive.
  arrival: Arrival;
  cited: { ms: number; jump: number } | null;
  note: string | null;
  pin: ((segmentId: string) => void) | null;
  toast: ReactNode;
}

// The running transcript: the rows near the view, following the newest line until the reader scrolls up.
export function TranscriptList({ lines: given, wholeLines, arrival, cited, note, pin, toast }: TranscriptListProps) {
  const list = useRef<HTMLDivElement | null>(null);
  // Only the rows near the view are in the page (the mini window's last lines are all drawn).
  const rowsBox = useRef<HTMLDivElement | null>(null);
  const follow = useMemo(() => new TranscriptFollow(), []);
  const { following, lit, heights } = useStore(follow.store);
  const { lines, drop } = follow.shown(given, wholeLines);
  const first = given[0]?.id ?? "";
  const dropCutFirst = () => {
    if (list.current) follow.dropCutFirst(given, wholeLines, list.current);
  };
  // Read after every change of the lines, and (below) of the list's size.
  useLayoutEffect(dropCutFirst, [follow, given, arrival, wholeLines, drop, first]);
  const toBottom = () => {
    const node = list.current;
    const behavior = node && follow.toBottom(prefersReducedMotion());
    if (node && behavior) node.scrollTo({ top: node.scrollHeight, behavior });
  };
  useLayoutEffect(toBottom, [follow, lines, following]);

  const ids = lines.map((line) => line.id);
  const shown = follow.window(ids, wholeLines);
  const rowsTop = () => (rowsBox.current && list.current ? rowsBox.current.offsetTop : 0);
  const readView = () => {
    const node = list.current;
    if (!node) return;
    const rows = [...(rowsBox.current?.children ?? [])] as HTMLElement[];
    const first = rows.find((row) => row.offsetTop + row.offsetHeight > node.scrollTop);
    follow.viewed(node.scrollTop - rowsTop(), node.clientHeight, first?.dataset.line ? { id: first.dataset.line, at: first.offsetTop - node.scrollTop } : null);
  };
  const rowTopOf = (id: string) => list.current?.querySelector<HTMLElement>(`[data-line="${CSS.escape(id)}"]`)?.offsetTop ?? null;
  useLayoutEffect(() => {
    const node = list.current;
    const box = rowsBox.current;
    if (!node || !box) return;
    const rows = [...box.children] as HTMLElement[];
    follow.measured(
      node.clientWidth,
      rows.filter((row) => row.dataset.line).map((row): [string, number] => [row.dataset.line!, row.offsetHeight]),
    );
    const to = follow.afterDraw(node, rowTopOf);
    if (!to) return;
    node.scrollTop = to.top;
    follow.movedTo(node.scrollTop);
    if (to.jumped) readView();
    // readView and rowTopOf read only refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lines, arrival, heights, shown.start, shown.end, following]);

  useEffect(() => {
    const node = list.current;
    if (!node || !cited) return;
    const top = follow.cite(lines, cited.ms, node, rowTopOf);
    if (top !== null) node.scrollTo({ top, behavior: prefersReducedMotion() ? "auto" : "smooth" });
    // Only a new citation jumps; new lines leave the reader where they are.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cited]);
  const resized = useEffectEvent(() => {
    readView();
    toBottom();
    dropCutFirst();
  });
  // One observer for the list's life: a new one observes at once, and one made by a render that the store
  // flushed inside a resize callback would fail that callback's round ("ResizeObserver loop completed ...").
  useEffect(() => {
    const node = list.current;
    if (!node) return;
    const observer = new ResizeObserver(() => resized());
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  return (
    <div className="relative h-full">
      <div
        ref={list}
        // Reached by Tab so that the keys scroll it: it holds no control of its own most of the time.
        tabIndex={0}
        className="relative h-full overflow-y-auto px-6 py-5 outline-none focus-visible:ring-2 focus-visible:ring-sky-600 focus-visible:ring-inset"
        onScroll={(event) => {
          follow.scrolled(event.currentTarget);
          readView();
        }}
      >
        <div className="mx-auto flex max-w-[760px] flex-col gap-4">
          {toast}
          {note && <p className="rounded-xl bg-amber-50 px-4 py-3 text-sm text-amber-950">{note}</p>}
          {lines.length === 0 && <p className="py-10 text-center text-sm text-stone-500">Words will appear here as the class begins.</p>}
          {lines.length > 0 && (
            <div ref={rowsBox} className="flex flex-col gap-4" style={{ paddingTop: shown.before, paddingBottom: shown.after }}>
              {lines.slice(shown.start, shown.end).map((line, index) => (
                <Line key={line.id} line={line} pin={pin} lit={line.id === lit} words={shown.start + index === lines.length - 1 ? arrivingWords(line, arrival) : null} />
              ))}
            </div>
          )}
        </div>
      </div>
      {!following && (
        <button
          type="button"
          onClick={() => {
            follow.follow(true);
            toBottom();
          }}
          className="absolute bottom-4 left-1/2 flex -translate-x-1/2 items-center gap-1 rounded-full bg-stone-900 px-3 py-1.5 text-xs font-semibold text-white shadow-md"
        >
          <Icon name="chevron.down" size={13} />
          Back to now
        </button>
      )}
    </div>
  );
}
