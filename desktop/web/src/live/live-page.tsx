import clsx from "clsx";
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { ApiClient } from "@tarvik/api/client";
import type { ClassColor, ClassSymbol } from "@tarvik/api/records";
import { ChatModel, type ChatState } from "../chat/chat-model";
import type { LectureModel } from "../lecture/lecture-model";
import { CLASS_UNREAD, DEFAULT_LOOK, type Stage } from "../lecture/stage";
import type { Platform } from "../platform/bridge";
import type { Clock } from "../shared/logic/clock";
import type { Layout } from "../shared/logic/navigation";
import { Notice } from "../shared/ui/notice";
import { WindowControls } from "../shared/ui/window-controls";
import { logFailure } from "../platform/page-log";
import { DeckPicker } from "../slides/deck-picker";
import { LectureSlides, slidesToast } from "../slides/lecture-slides";
import { Icon } from "../shared/ui/icon";
import { ClassMark } from "../shared/ui/subject-marks";
import { useNow } from "../shared/ui/use-now";
import type { UsageTaps } from "../usage/usage-taps";
import { AskArea } from "./ask-area";
import { pacedView, streamingStep } from "./chat-pace";
import { ChatShareModel } from "./chat-share-model";
import { LayoutMenu, quietIcon } from "./layout-menu";
import { askChips, cardNews, liveNote, statusText, type AskChip } from "./live-lines";
import { ModeControl } from "./mode-control";
import { Toast } from "./slides-toast";
import { SplitBody } from "./split-body";
import { TranscriptList } from "./transcript-list";
import { useLectureFrames } from "./use-lecture-frames";

export interface LivePageProps {
  platform: Platform;
  api: ApiClient;
  clock: Clock;
  stage: Stage;
  usage: UsageTaps;
  lecture: LectureModel;
  layout: Layout;
  onLayout(layout: Layout): void;
  openSettings(): void;
}

// The status bar's minutes are read again this often, so a new minute shows within 15 s.
const MINUTE_TICK_MS = 15_000;

// The live lecture page: status bar, running transcript and a chat with the lecture.
export function LivePage(props: LivePageProps) {
  const { lecture, stage, layout, api, clock, usage } = props;
  const { state, lines } = useLectureFrames(lecture);
  const current = useStore(stage.store, (stageState) => stageState.current);
  const look = current?.look ?? DEFAULT_LOOK;
  const classUnread = useStore(stage.store, (stageState) => stageState.classUnread);
  // The slides belong to the class: a lecture whose class is not known yet offers none.
  const classId = current?.classId ?? null;
  const chat = useMemo(() => new ChatModel(api), [api]);
  const chatState = usePacedChat(chat, clock);
  const lectureId = current?.lectureId ?? null;
  useEffect(() => {
    if (lectureId !== null) chat.open(lectureId);
  }, [chat, lectureId]);

  const now = useNow(clock, MINUTE_TICK_MS);

  const chatting = chatState.turns.length > 0;
  const chatShare = useMemo(() => new ChatShareModel(props.platform.settings, usage.tap), [props.platform, usage]);
  useEffect(() => chatShare.load(), [chatShare]);
  const shares = useStore(chatShare.store);
  const share = chatShare.shareIn(layout, shares);
  const setShare = (next: number | null) => chatShare.choose(layout, next);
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
            {current && classId !== null && (
              <DeckPicker
                picker={slides.picker}
                place={{ on: "live", decks: state.slides?.decks ?? [], fresh: state.switched !== null }}
                onOpen={() => slides.open(classId, current.lectureId)}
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
      {classUnread && (
        <div className={clsx("shrink-0 border-b border-stone-200", layout === "mini" ? "p-2" : "px-3 py-2")}>
          <Notice
            icon="exclamationmark.triangle"
            tone="warn"
            title={CLASS_UNREAD.title}
            // The mini window keeps its few lines for the transcript.
            line={layout === "mini" ? undefined : CLASS_UNREAD.line}
            onRetry={() => stage.retryClass()}
          />
        </div>
      )}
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

// The chat as the page draws it: an answer streaming in redraws at a steady pace.
function usePacedChat(chat: ChatModel, clock: Clock): ChatState {
  const [state, setState] = useState(() => chat.store.getState());
  useEffect(() => pacedView(chat.store, clock, streamingStep, setState), [chat, clock]);
  return state;
}
