import * as Menu from "@radix-ui/react-dropdown-menu";
import clsx from "clsx";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { ClassColor, ClassSymbol } from "@tarvik/api/records";
import { ChatModel, type ChatState } from "../chat/chat-model";
import { shownTurns } from "../chat/shown-turn";
import { QuestionBox, Thread, type ThreadActions } from "../chat/thread";
import type { LectureModel, LectureState, SessionMode } from "../lecture/lecture-model";
import type { Clock } from "../shared/logic/clock";
import { Cube } from "../shared/ui/mascot/cube";
import { Flame } from "../shared/ui/mascot/flame";
// eslint-disable-next-line import/no-restricted-paths -- still takes the app's whole screen bag until its props are its own
import type { MainScreenProps } from "../app/screen-props";
import type { Layout } from "../shared/logic/navigation";
import { DEFAULT_LOOK } from "../lecture/stage";
import type { Arrival } from "../lecture/transcript";
import { closingPopoverClass, useClosingPopover } from "../shared/ui/closing-popover";
import { WindowControls } from "../shared/ui/window-controls";
import { Icon } from "../shared/ui/icon";
import { prefersReducedMotion } from "../shared/ui/reduced-motion";
import { ClassMark } from "../shared/ui/subject-marks";
import { WordSpans, type SpokenWord } from "../shared/ui/word-spans";
import { chatFloor, keyShare, snapShare, splitGeometry, type SplitKey } from "./chat-split";
import { DeckPicker } from "../slides/deck-picker";
import { LectureSlides, slidesToast, type SlidesToast } from "../slides/lecture-slides";
import { pacedView, streamingStep } from "./chat-pace";
import { askChips, cardNews, citedLine, liveLines, liveNote, statusText, type AskChip, type LiveLine } from "./live-lines";
import { rowTop, rowWindow } from "./transcript-window";
import { logFailure } from "../platform/page-log";

export interface LivePageProps extends MainScreenProps {
  lecture: LectureModel;
  layout: Layout;
  onLayout(layout: Layout): void;
}

const LAYOUTS: { id: Layout; name: string; fact: string }[] = [
  { id: "full", name: "Full window", fact: "Everything, big" },
  { id: "side", name: "Side panel", fact: "Next to your slides" },
  { id: "mini", name: "Mini window", fact: "Floats on top, in a corner" },
];
// Within this distance of the bottom the transcript keeps following the newest line.
const FOLLOW_SLACK_PX = 32;
const MINUTE_TICK_MS = 15_000;
// A lecture change waits at most this long for a frame to draw it in.
const FRAME_FALLBACK_MS = 100;

// The live lecture page: status bar, running transcript and a chat with the lecture.
export function LivePage(props: LivePageProps) {
  const { lecture, stage, layout, api, clock, usage } = props;
  const { state, lines } = useLectureFrames(lecture);
  const current = useStore(stage.store, (stageState) => stageState.current);
  const look = current?.look ?? DEFAULT_LOOK;
  const chat = useMemo(() => new ChatModel(api), [api]);
  const chatState = usePacedChat(chat, clock);
  useEffect(() => {
    if (current) chat.open(current.lectureId);
  }, [chat, current]);

  const [now, setNow] = useState(() => clock.now());
  useEffect(() => {
    let cancel = () => undefined as void;
    const tick = () => {
      setNow(clock.now());
      cancel = clock.schedule(MINUTE_TICK_MS, tick);
    };
    cancel = clock.schedule(MINUTE_TICK_MS, tick);
    return () => cancel();
  }, [clock]);

  const chatting = chatState.turns.length > 0;
  const [shares, setShares] = useState<Record<"side" | "mini", number | null>>({ side: null, mini: null });
  const sharesRead = useRef(false);
  useEffect(() => {
    void props.platform.settings.read().then(
      (settings) => {
        sharesRead.current = true;
        setShares((own) => ({ side: own.side ?? settings.liveChatShare.side, mini: own.mini ?? settings.liveChatShare.mini }));
      },
      () => (sharesRead.current = true),
    );
  }, [props.platform]);
  const share = layout === "full" ? null : shares[layout];
  const setShare = (next: number | null) => {
    if (layout === "full") return;
    usage.tap("chat_resize");
    const changed = { ...shares, [layout]: next };
    setShares(changed);
    if (sharesRead.current) void props.platform.settings.write({ liveChatShare: changed }).catch(logFailure("remember the chat sharing choice"));
  };
  const shownLines = layout === "mini" && !chatting && share === null ? lines.slice(-2) : lines;
  const chips = askChips(state.cards).slice(0, layout === "mini" ? 2 : 3);
  const recording = state.status === "recording";
  const note = liveNote(state);

  const ask = (chip: AskChip) => void chat.ask(chip.message);
  // Each citation jumps, also when the same time is cited again.
  const [cited, setCited] = useState<{ ms: number; jump: number } | null>(null);
  const stop = () => {
    usage.tap("record_stop");
    void stage.stop();
  };

  const slides = useMemo(() => new LectureSlides(api, lecture), [api, lecture]);
  useEffect(() => () => slides.picker.close(), [slides]);
  const toast = layout === "mini" ? null : slidesToast(state);
  const transcript = (
    <TranscriptList
      toast={
        toast && current ? (
          <Toast toast={toast} onAct={(act) => (act === "undo" ? slides.undo(current.lectureId) : slides.retry(current.lectureId))} onDismiss={() => slides.dismiss()} />
        ) : null
      }
      lines={shownLines}
      wholeLines={shownLines !== lines}
      arrival={state.arrival}
      cited={cited}
      note={note}
      pin={recording ? (segmentId) => lecture.pinProfessor(segmentId) : null}
    />
  );
  const askArea = (
    <AskArea
      chat={chat}
      chatting={chatting}
      turns={chatState.turns}
      chips={chips}
      busy={chatState.busy}
      draft={chatState.draft}
      big={layout === "full"}
      discussion={state.mode?.mode === "discussion"}
      onChip={ask}
      actions={{
        clock,
        sheetMs: null,
        retry: () => chat.retry(),
        openCited: (ms) => {
          usage.tap("cited_open");
          setCited((before) => ({ ms, jump: (before?.jump ?? 0) + 1 }));
        },
        openLink: (url) => void props.platform.links.open(url).catch(logFailure("open a link")),
        copy: (text) => props.platform.clipboard.writeText(text),
        elsewhere: null,
      }}
    />
  );

  return (
    <div className="flex h-screen flex-col bg-stone-50 text-stone-900">
      {/* Too narrow for one row (a big zoom), the controls wrap to a second rather than squeeze the slides chip away. */}
      <header data-tv-drag-region className={clsx("flex min-h-12 shrink-0 flex-wrap items-center gap-y-1 border-b border-stone-200 bg-white py-1.5", layout === "mini" ? "gap-x-1 px-2" : "gap-x-2 px-3")}>
        <ClassMark symbol={look.symbol as ClassSymbol} color={look.color as ClassColor} size={layout === "full" ? 20 : 16} strokeWidth={7} />
        <h1 className={clsx("min-w-0 truncate font-semibold", layout === "full" ? "shrink-0 text-[15px]" : "flex-1 text-sm")}>{look.name}</h1>
        {layout === "full" && (
          <span className="flex min-w-36 flex-1 items-center">
            {current && (
              <DeckPicker
                picker={slides.picker}
                place={{ on: "live", decks: state.slides?.decks ?? [], fresh: state.switched !== null }}
                onOpen={() => slides.open(current.classId, current.lectureId)}
              />
            )}
          </span>
        )}
        {layout === "full" && recording && state.mode && (
          <ModeControl
            mode={state.mode.mode}
            onMode={(mode) => {
              if (lecture.setMode(mode)) usage.tap(mode === "discussion" ? "mode_discussion" : "mode_lecture");
            }}
          />
        )}
        <LayoutMenu layout={layout} onLayout={props.onLayout} clock={clock} />
        <button type="button" aria-label="Settings" title="Settings" className={quietIcon} onClick={() => props.openSettings()}>
          <Icon name="gearshape" size={16} />
        </button>
        <span role="status" aria-label={`Recording, ${statusText(state, now)}`} className="flex items-center gap-1.5 rounded-full bg-red-50 px-2.5 py-1 text-xs font-semibold text-red-700 tabular-nums">
          <span className="size-2 rounded-full bg-red-500" />
          {statusText(state, now)}
        </span>
        {/* The mini window keeps its Stop too: on Linux no notch offers one beside it. */}
        <button
          type="button"
          title="Stop recording"
          disabled={state.status === "stopping"}
          onClick={stop}
          className={clsx(
            "shrink-0 rounded-full bg-stone-900 text-sm font-semibold text-white hover:bg-stone-700 disabled:opacity-60",
            layout === "mini" ? "px-3 py-1" : "px-3.5 py-1.5",
          )}
        >
          {state.status === "stopping" ? "Stopping…" : "Stop"}
        </button>
        <WindowControls maximize={layout === "full"} />
      </header>
      {/* Cards show on their transcript lines; a screen reader hears of each new one here. */}
      <div role="status" aria-label="Cards" className="sr-only">
        {cardNews(state.cards)}
      </div>
      {layout === "full" ? (
        <main className="grid min-h-0 flex-1 grid-cols-[minmax(0,1fr)_minmax(340px,420px)]">
          <section aria-label="Transcript" className="min-h-0">{transcript}</section>
          <section aria-label="Ask" className="min-h-0 border-l border-stone-200 bg-white">{askArea}</section>
        </main>
      ) : (
        <SplitBody chatting={chatting} share={share} onShare={setShare} transcript={transcript} ask={askArea} />
      )}
    </div>
  );
}

// The lecture and its transcript lines at most once a frame, so a fast feed's messages redraw the page together;
// unchanged lines keep their objects so they do not redraw.
function useLectureFrames(lecture: LectureModel): { state: LectureState; lines: LiveLine[] } {
  const [view, setView] = useState(() => {
    const state = lecture.store.getState();
    return { state, lines: liveLines(state) };
  });
  useEffect(() => {
    let frame = 0;
    let fallback = 0;
    const draw = () => {
      cancelAnimationFrame(frame);
      clearTimeout(fallback);
      frame = fallback = 0;
      setView((before) => {
        const state = lecture.store.getState();
        return state === before.state ? before : { state, lines: liveLines(state, before.lines) };
      });
    };
    // A hidden window gets no frames, and may lose its pending one: it draws at once or on the timer instead.
    const unsubscribe = lecture.store.subscribe(() => {
      if (document.hidden) draw();
      else if (frame === 0) {
        frame = requestAnimationFrame(draw);
        fallback = window.setTimeout(draw, FRAME_FALLBACK_MS);
      }
    });
    draw();
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
      clearTimeout(fallback);
    };
  }, [lecture]);
  return view;
}

// The chat as the page draws it: an answer streaming in redraws at a steady pace.
function usePacedChat(chat: ChatModel, clock: Clock): ChatState {
  const [state, setState] = useState(() => chat.store.getState());
  useEffect(() => pacedView(chat.store, clock, streamingStep, setState), [chat, clock]);
  return state;
}

const quietIcon = "grid size-8 place-items-center rounded-lg text-stone-500 hover:bg-stone-100 hover:text-stone-900";

function LayoutDrawing({ layout }: { layout: Layout }) {
  return (
    <svg viewBox="0 0 24 16" width={22} height={15} aria-hidden className="text-stone-500">
      <rect x={0.75} y={0.75} width={22.5} height={14.5} rx={2.5} fill="none" stroke="currentColor" strokeWidth={1.5} />
      {layout === "full" && <rect x={3} y={3} width={18} height={10} rx={1} fill="currentColor" opacity={0.5} />}
      {layout === "side" && <rect x={15} y={3} width={6} height={10} rx={1} fill="currentColor" opacity={0.5} />}
      {layout === "mini" && <rect x={15} y={9} width={6} height={4} rx={1} fill="currentColor" opacity={0.5} />}
    </svg>
  );
}

export function LayoutMenu({ layout, onLayout, clock }: { layout: Layout; onLayout(layout: Layout): void; clock: Clock }) {
  const name = LAYOUTS.find((entry) => entry.id === layout)!.name;
  const [open, setOpen] = useState(false);
  // A choice changes the window at once, so the menu goes without its exit.
  const [chosen, setChosen] = useState(false);
  const { rendered, triggerRef, contentProps } = useClosingPopover(open, { clock, instant: chosen });
  return (
    <Menu.Root
      modal={false}
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setChosen(false);
      }}
    >
      <Menu.Trigger ref={triggerRef} aria-label={`Layout: ${name}`} title="Change the layout" className={clsx(quietIcon, "w-10")}>
        <LayoutDrawing layout={layout} />
      </Menu.Trigger>
      {rendered && (
        <Menu.Portal forceMount>
          <Menu.Content {...contentProps} align="end" sideOffset={6} className={clsx("z-50 w-64 rounded-xl border border-stone-200 bg-white p-1.5 shadow-lg", closingPopoverClass)}>
            {LAYOUTS.map((entry) => (
              <Menu.Item
                key={entry.id}
                onSelect={() => {
                  setChosen(true);
                  if (entry.id !== layout) onLayout(entry.id);
                }}
                className="flex cursor-default items-center gap-3 rounded-lg px-2.5 py-2 outline-none data-[highlighted]:bg-stone-100"
              >
                <LayoutDrawing layout={entry.id} />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="text-sm font-medium text-stone-900">{entry.name}</span>
                  <span className="text-xs text-stone-500">{entry.fact}</span>
                </span>
                {entry.id === layout && <Icon name="checkmark" size={14} className="text-stone-700" />}
              </Menu.Item>
            ))}
          </Menu.Content>
        </Menu.Portal>
      )}
    </Menu.Root>
  );
}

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

function TranscriptList({ lines: given, wholeLines, arrival, cited, note, pin, toast }: TranscriptListProps) {
  const list = useRef<HTMLDivElement | null>(null);
  const [lit, setLit] = useState<string | null>(null);
  const [following, setFollowing] = useState(true);
  const followingRef = useRef(true);
  const lastTop = useRef(0);
  const scrolledOnce = useRef(false);
  const [dropped, setDropped] = useState<{ first: string; count: number } | null>(null);
  const first = given[0]?.id ?? "";
  const drop = wholeLines && dropped?.first === first ? dropped.count : 0;
  const lines = drop > 0 ? given.slice(drop) : given;
  const dropCutFirst = () => {
    const node = list.current;
    if (!node || !wholeLines || drop >= given.length - 1 || node.scrollHeight <= node.clientHeight) return;
    setDropped({ first, count: drop + 1 });
  };
  // Read after every change of the lines, and (below) of the list's size.
  useLayoutEffect(dropCutFirst, [given, arrival, wholeLines, drop, first]);
  const follow = (on: boolean) => {
    followingRef.current = on;
    setFollowing(on);
  };
  const toBottom = () => {
    const node = list.current;
    if (!node || !followingRef.current) return;
    node.scrollTo({ top: node.scrollHeight, behavior: scrolledOnce.current && !prefersReducedMotion() ? "smooth" : "auto" });
    scrolledOnce.current = true;
  };
  useLayoutEffect(toBottom, [lines, following]);

  // Only the rows near the view are in the page (the mini window's last lines are all drawn).
  const rowsBox = useRef<HTMLDivElement | null>(null);
  // Drawn rows' heights at the list's width.
  const [heights, setHeights] = useState<{ width: number; of: ReadonlyMap<string, number> }>({ width: 0, of: new Map() });
  const [view, setView] = useState({ top: 0, height: 0 });
  // The row the reader sees first and its distance from the view's top, kept there as rows above are drawn.
  const anchor = useRef<{ id: string; at: number } | null>(null);
  // A citation's line not yet drawn: scrolled to once the window has drawn it.
  const jumpTo = useRef<string | null>(null);
  const ids = lines.map((line) => line.id);
  const shown = wholeLines ? { start: 0, end: lines.length, before: 0, after: 0 } : rowWindow(ids, heights.of, following ? { top: "end", height: view.height } : view);
  const rowsTop = () => (rowsBox.current && list.current ? rowsBox.current.offsetTop : 0);
  const readView = () => {
    const node = list.current;
    if (!node) return;
    setView((before) => {
      const next = { top: node.scrollTop - rowsTop(), height: node.clientHeight };
      return before.top === next.top && before.height === next.height ? before : next;
    });
    const first = [...(rowsBox.current?.children ?? [])].find((row) => (row as HTMLElement).offsetTop + (row as HTMLElement).offsetHeight > node.scrollTop) as HTMLElement | undefined;
    anchor.current = first?.dataset.line ? { id: first.dataset.line, at: first.offsetTop - node.scrollTop } : null;
  };
  const rowOf = (id: string) => list.current?.querySelector<HTMLElement>(`[data-line="${CSS.escape(id)}"]`) ?? null;
  useLayoutEffect(() => {
    const node = list.current;
    const box = rowsBox.current;
    if (!node || !box) return;
    const width = node.clientWidth;
    const measured = new Map(width === heights.width ? heights.of : []);
    let changed = width !== heights.width;
    for (const row of box.children) {
      const id = (row as HTMLElement).dataset.line;
      const height = (row as HTMLElement).offsetHeight;
      if (id && measured.get(id) !== height) {
        measured.set(id, height);
        changed = true;
      }
    }
    if (changed) setHeights({ width, of: measured });
    const jumped = jumpTo.current && rowOf(jumpTo.current);
    if (jumped) {
      jumpTo.current = null;
      node.scrollTop = jumped.offsetTop - node.clientHeight / 3;
      lastTop.current = node.scrollTop;
      readView();
      return;
    }
    const kept = !followingRef.current && anchor.current && rowOf(anchor.current.id);
    if (!kept || !anchor.current) return;
    const moved = kept.offsetTop - node.scrollTop - anchor.current.at;
    if (Math.abs(moved) >= 1) {
      node.scrollTop += moved;
      lastTop.current = node.scrollTop;
    }
    // readView reads only refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lines, arrival, heights, shown.start, shown.end, following]);

  // A citation puts its line a third of the way down and stops following.
  useEffect(() => {
    const node = list.current;
    const line = cited && citedLine(lines, cited.ms);
    if (!node || !line) return;
    const row = rowOf(line.id);
    follow(false);
    setLit(line.id);
    if (row) node.scrollTo({ top: row.offsetTop - node.clientHeight / 3, behavior: prefersReducedMotion() ? "auto" : "smooth" });
    else {
      // Far away: the window moves there at once, and the jump lands on the drawn line.
      jumpTo.current = line.id;
      anchor.current = null;
      setView({ top: rowTop(ids, heights.of, lines.indexOf(line)) - node.clientHeight / 3, height: node.clientHeight });
    }
    // Only a new citation jumps; new lines leave the reader where they are.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cited]);
  useEffect(() => {
    const node = list.current;
    if (!node) return;
    const observer = new ResizeObserver(() => {
      readView();
      toBottom();
      dropCutFirst();
    });
    observer.observe(node);
    return () => observer.disconnect();
  });
  return (
    <div className="relative h-full">
      <div
        ref={list}
        // Reached by Tab so that the keys scroll it: it holds no control of its own most of the time.
        tabIndex={0}
        className="relative h-full overflow-y-auto px-6 py-5 outline-none focus-visible:ring-2 focus-visible:ring-sky-600 focus-visible:ring-inset"
        onScroll={(event) => {
          const node = event.currentTarget;
          const nearBottom = node.scrollHeight - node.scrollTop - node.clientHeight <= FOLLOW_SLACK_PX;
          if (nearBottom) follow(true);
          else if (node.scrollTop < lastTop.current) follow(false);
          lastTop.current = node.scrollTop;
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
            follow(true);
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

// The arrival's words when they belong to this line (the tail alone belongs to the line that stands for it).
function arrivingWords(line: LiveLine, arrival: Arrival): SpokenWord[] | null {
  if (arrival.words.length === 0 || (arrival.lineId ?? "tail") !== line.id) return null;
  return arrival.words.map((word) => ({ key: word.key, text: word.text, tentative: word.tail }));
}

interface LineProps {
  line: LiveLine;
  pin: ((segmentId: string) => void) | null;
  lit: boolean;
  words: SpokenWord[] | null;
}

const Line = memo(function Line({ line, pin, lit, words }: LineProps) {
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

interface AskAreaProps {
  chat: ChatModel;
  chatting: boolean;
  turns: ChatState["turns"];
  chips: AskChip[];
  busy: boolean;
  draft: string;
  big: boolean;
  discussion: boolean;
  onChip(chip: AskChip): void;
  actions: ThreadActions;
}

const WELCOME_FIGURE_PX = 64;

function AskArea({ chat, chatting, turns, chips, busy, draft, big, discussion, onChip, actions }: AskAreaProps) {
  const welcome = discussion ? "Your turn to talk?" : "Stuck on something?";
  const shown = useMemo(() => shownTurns(turns), [turns]);
  const chipRow = (
    <div className="flex flex-wrap gap-1.5">
      {chips.map((chip) => (
        <button
          key={chip.key}
          type="button"
          aria-label={`${chip.label}: ${chip.fact}`}
          disabled={busy}
          onClick={() => onChip(chip)}
          className="flex items-center gap-1.5 rounded-full border border-stone-200 bg-white px-3 py-1 text-[13px] text-stone-700 hover:border-stone-300 hover:text-stone-900 disabled:opacity-50"
        >
          <Icon name={chip.icon} size={13} />
          {chip.label}
        </button>
      ))}
    </div>
  );
  return (
    <div className="flex h-full min-h-0 flex-col">
      {chatting ? (
        <>
          <div className="flex items-center justify-between px-4 pt-3">
            <h2 className="text-sm font-semibold text-stone-900">Ask</h2>
            <button type="button" onClick={() => chat.newChat()} className="rounded-lg px-2 py-1 text-xs font-medium text-stone-600 hover:bg-stone-100">
              New chat
            </button>
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto">
            <Thread turns={shown} actions={actions} />
          </div>
          <div className="px-4 pt-2">{chipRow}</div>
        </>
      ) : big ? (
        <div className="flex flex-1 flex-col justify-center gap-4 px-6 py-6">
          {discussion ? <Flame size={WELCOME_FIGURE_PX} /> : <Cube size={WELCOME_FIGURE_PX} />}
          <h2 className="text-xl font-semibold tracking-tight text-stone-900">{welcome}</h2>
          <div className="flex flex-col gap-2">
            {chips.map((chip) => (
              <button
                key={chip.key}
                type="button"
                aria-label={`${chip.label}: ${chip.fact}`}
                disabled={busy}
                onClick={() => onChip(chip)}
                className="flex items-center gap-3 rounded-2xl border border-stone-200 bg-white p-3 text-left shadow-xs hover:border-stone-300 hover:shadow-sm disabled:opacity-50"
              >
                <span className="grid size-9 place-items-center rounded-xl bg-stone-100 text-stone-700">
                  <Icon name={chip.icon} size={17} />
                </span>
                <span className="flex flex-col">
                  <span className="text-sm font-semibold text-stone-900">{chip.label}</span>{" "}
                  <span className="text-xs text-stone-500">{chip.fact}</span>
                </span>
              </button>
            ))}
          </div>
        </div>
      ) : (
        <div className="flex flex-1 flex-col px-4 pt-3">
          {/* The room above the welcome: what the chat share can give back before any question. */}
          <div data-ask-room className="min-h-0 flex-1" />
          <div className="flex flex-col gap-2">
            <h2 className="text-sm font-semibold text-stone-900">{welcome}</h2>
            {chipRow}
          </div>
        </div>
      )}
      <div className="p-3">
        <QuestionBox draft={draft} busy={busy} onDraft={(text) => chat.setDraft(text)} onAsk={() => void chat.ask()} />
      </div>
    </div>
  );
}

const DRAG_START_PX = 3;
const SPLIT_KEYS = new Set<string>(["ArrowUp", "ArrowDown", "Home", "End"]);

// Transcript above, chat below, with a separator that resizes the chat.
function SplitBody({ chatting, share, onShare, transcript, ask }: { chatting: boolean; share: number | null; onShare(share: number | null): void; transcript: ReactNode; ask: ReactNode }) {
  const body = useRef<HTMLElement | null>(null);
  const grip = useRef<HTMLDivElement | null>(null);
  const askBox = useRef<HTMLElement | null>(null);
  const drag = useRef<{ y: number; lastY: number; chat: number; moved: boolean } | null>(null);
  const [dragged, setDragged] = useState<number | null>(null);
  // A snap that jumps further than the pointer moved glides there instead of leaping.
  const [gliding, setGliding] = useState(false);
  const shown = dragged ?? share;
  const geometry = () => {
    const page = body.current?.clientHeight ?? 0;
    const room = askBox.current?.querySelector<HTMLElement>("[data-ask-room]")?.offsetHeight ?? 0;
    return splitGeometry(page, grip.current?.offsetHeight ?? 0, chatFloor(chatting, askBox.current?.offsetHeight ?? 0, room));
  };
  const chatHeight = () => askBox.current?.offsetHeight ?? 0;
  // The separator's reported value and minimum, measured whenever the body or the chat changes size.
  const [measured, setMeasured] = useState({ now: 0, min: 0 });
  useEffect(() => {
    const measure = () => {
      const shape = geometry();
      const next = shape ? { now: Math.round((chatHeight() / shape.page) * 100), min: Math.round(shape.min * 100) } : { now: 0, min: 0 };
      setMeasured((before) => (before.now === next.now && before.min === next.min ? before : next));
    };
    const observer = new ResizeObserver(measure);
    for (const node of [body.current, askBox.current]) if (node) observer.observe(node);
    return () => observer.disconnect();
    // geometry() reads only refs and `chatting`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chatting]);
  return (
    <main ref={body} className="flex min-h-0 flex-1 flex-col">
      <section aria-label="Transcript" className={clsx("min-h-0 flex-1", shown === 1 && "hidden")}>
        {transcript}
      </section>
      <div
        ref={grip}
        role="separator"
        tabIndex={0}
        aria-orientation="horizontal"
        aria-label="Resize the chat"
        aria-valuenow={shown === null ? measured.now : Math.round(shown * 100)}
        aria-valuemin={measured.min}
        aria-valuemax={100}
        className="group flex h-2 shrink-0 cursor-row-resize touch-none items-center justify-center border-t border-stone-200 bg-white outline-none focus-visible:bg-sky-50"
        onKeyDown={(event) => {
          const shape = geometry();
          if (!shape) return;
          if (SPLIT_KEYS.has(event.key)) {
            event.preventDefault();
            onShare(keyShare(shape, chatHeight(), event.key as SplitKey));
          } else if (event.key === "Enter" && share !== null) onShare(null);
        }}
        onDoubleClick={() => share !== null && onShare(null)}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          drag.current = { y: event.clientY, lastY: event.clientY, chat: chatHeight(), moved: false };
        }}
        onPointerMove={(event) => {
          const start = drag.current;
          const shape = geometry();
          if (!start || !shape) return;
          if (!start.moved && Math.abs(event.clientY - start.y) < DRAG_START_PX) return;
          start.moved = true;
          const next = snapShare(shape, (start.chat + start.y - event.clientY) / shape.page);
          const jumpPx = Math.abs(next * shape.page - chatHeight());
          setGliding(jumpPx > Math.abs(event.clientY - start.lastY) + 1 && !prefersReducedMotion());
          start.lastY = event.clientY;
          setDragged(next);
        }}
        onPointerUp={() => {
          const moved = drag.current?.moved;
          drag.current = null;
          if (moved && dragged !== null) onShare(dragged);
          setDragged(null);
          setGliding(false);
        }}
      >
        <span className="h-1 w-10 rounded-full bg-stone-300 group-hover:bg-stone-400" />
      </div>
      <section
        ref={askBox}
        aria-label="Ask"
        style={shown === null ? undefined : { height: `${shown * 100}%`, transition: gliding ? "height 160ms ease-out" : undefined }}
        className={clsx("flex min-h-0 flex-col bg-white", shown === null ? (chatting ? "basis-3/5" : "shrink-0") : "shrink-0", shown === 1 && "flex-1")}
      >
        {ask}
      </section>
    </main>
  );
}

// Keys that never dismiss the toast: moving focus to it, or holding a modifier.
const TOAST_KEEP_KEYS = new Set(["Tab", "Shift", "Control", "Alt", "Meta", "CapsLock", "Fn", "OS"]);

function Toast({ toast, onAct, onDismiss }: { toast: SlidesToast; onAct(act: "undo" | "retry"): void; onDismiss(): void }) {
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const outside = (event: Event) => {
      if (event instanceof KeyboardEvent && TOAST_KEEP_KEYS.has(event.key)) return;
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      onDismiss();
    };
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", outside, true);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", outside, true);
    };
  }, [onDismiss]);
  return (
    <div ref={box} role="status" className="sticky top-0 z-10 flex items-center gap-3 self-center rounded-full bg-stone-900 py-1.5 pr-1.5 pl-4 text-sm text-white shadow-lg">
      <span>{toast.text}</span>
      {toast.button && (
        <button
          type="button"
          aria-label={toast.button.label}
          onClick={() => onAct(toast.button!.act)}
          className="rounded-full bg-white/15 px-3 py-1 text-xs font-semibold hover:bg-white/25"
        >
          {toast.button.text}
        </button>
      )}
    </div>
  );
}

const MODES = [
  { id: "lecture", label: "Lecture", fact: "answers when you’re called on" },
  { id: "discussion", label: "Discussion", fact: "also questions to the room" },
] as const;

function ModeControl({ mode, onMode }: { mode: SessionMode; onMode(mode: SessionMode): void }) {
  return (
    <div role="group" aria-label="This lecture" className="flex rounded-full bg-stone-100 p-0.5 text-xs font-semibold">
      {MODES.map((entry) => (
        <button
          key={entry.id}
          type="button"
          aria-pressed={mode === entry.id}
          title={`${entry.label}: ${entry.fact}`}
          onClick={() => mode !== entry.id && onMode(entry.id)}
          className={clsx("rounded-full px-3 py-1", mode === entry.id ? "bg-white text-stone-900 shadow-xs" : "text-stone-600 hover:text-stone-900")}
        >
          {entry.label}
        </button>
      ))}
    </div>
  );
}
