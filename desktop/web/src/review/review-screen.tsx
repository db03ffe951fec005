import * as Tabs from "@radix-ui/react-tabs";
import { useCallback, useEffect, useMemo, useRef, type ReactNode } from "react";
import { useStore } from "zustand";
import type { ApiClient } from "@tarvik/api/client";
import type { IdentityState } from "../auth/identity";
import type { Platform } from "../platform/bridge";
import type { Clock } from "../shared/logic/clock";
import type { ReviewRequest, Screen, SettingsTab } from "../shared/logic/navigation";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import type { UsageTaps } from "../usage/usage-taps";
import { AppMark } from "../your-ai/app-mark";
import { appById } from "../your-ai/apps";
import { YourAiLanding } from "../your-ai/landing";
import { AskView, ChatsSide } from "./ask-view";
import { LectureUnavailable } from "./lecture-unavailable";
import { NotesSide, NotesView } from "./notes-view";
import type { ReviewView } from "./review-model";
import { askTabApp, reviewHeading, reviewPane, reviewSide, ReviewScreenModel, switchLinkText } from "./review-screen-model";
import { SlidesSide, SlidesView } from "./slides-view";
import { Quiet, TranscriptRail, TranscriptView, useCopied } from "./transcript-view";
import { useReviewModels, useWhenBack } from "./use-review";

export interface ReviewScreenProps {
  platform: Platform;
  api: ApiClient;
  clock: Clock;
  who: IdentityState;
  usage: UsageTaps;
  // The address AI apps connect to (the Your AI view offers it).
  mcpUrl: string;
  onScreen(screen: Screen): void;
  openSettings(tab: SettingsTab): void;
  // The lecture to show; a new request (a new object) opens it afresh.
  request: ReviewRequest;
  // Hears the view shown (the usage log counts time per view).
  onView(view: ReviewView): void;
}

const VIEWS: { view: ReviewView; label: string; icon: IconName }[] = [
  { view: "ask", label: "Ask", icon: "bubble.left" },
  { view: "notes", label: "Notes", icon: "book.closed" },
  { view: "slides", label: "Slides", icon: "macwindow" },
  { view: "transcript", label: "Transcript", icon: "text.alignleft" },
];

// The lecture review: a sidebar with the lecture and its four views, and the chosen view beside it.
export default function ReviewScreen(props: ReviewScreenProps) {
  const { platform, clock, who, usage, request, onScreen, openSettings } = props;
  const models = useReviewModels({ ...props, accountKey: who.accountKey, changed: usage.changed, tap: usage.tap, lectureUnavailable: usage.lectureUnavailable });
  const { review, yourAi } = models;
  const screen = useMemo(() => new ReviewScreenModel({ review, yourAi, api: props.api, platform, tap: usage.tap }), [review, yourAi, props.api, platform, usage.tap]);
  const state = useStore(review.store);
  const ai = useStore(yourAi.store);
  const chats = useStore(review.chat.store, (chat) => chat.chats.length);
  const { onView } = props;
  useEffect(() => {
    onView(state.view);
  }, [onView, state.view]);
  const [copied, markCopied] = useCopied(clock);
  useEffect(() => () => screen.picker.close(), [screen, request.lectureId]);

  useEffect(() => {
    models.show(
      {
        lectureId: request.lectureId,
        title: request.title ?? "",
        cards: request.cards,
        anchorMs: request.anchorMs ?? null,
        part: request.shortcut ?? null,
        ended: request.ended,
      },
      request,
    );
  }, [models, request]);
  useEffect(() => void yourAi.load(), [yourAi]);
  // Arriving with focus nowhere (the Stop button of the lecture that ended is gone), focus starts at the title.
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    if (document.activeElement === null || document.activeElement === document.body) heading.current?.focus();
  }, []);
  useWhenBack(useCallback(() => screen.back(), [screen]));

  const { parts, moments, facts } = screen.derived(state);
  const { back, title, meta, counts, landingLine } = reviewHeading(state, ai, chats, request.cards.length);
  const ready = state.status === "ready";
  const askAbout = (question: string) => review.askAbout(question);
  const outsideApp = ai.tarvik ? null : askTabApp(yourAi);
  const askLabel: ReactNode = ai.tarvik ? (
    "Ask"
  ) : (
    <span className="flex items-center gap-2">
      <AppMark app={outsideApp} size={16} />
      {outsideApp ? appById(outsideApp).name : "Your AI"}
    </span>
  );

  const body = (): ReactNode => {
    switch (reviewPane(state, ai.tarvik)) {
      case "unavailable":
        return <LectureUnavailable offline={state.failure?.reason === "offline"} retry={() => review.reload()} cards={request.cards} />;
      case "loading":
        return <Quiet title="Loading the transcript…" />;
      case "your-ai":
        return (
          <YourAiLanding
            model={yourAi}
            line={landingLine}
            loaded={ready}
            send={() => screen.sendToYourAi()}
            copyTranscript={() => screen.copyForYourAi()}
            useTarvik={() => yourAi.setTarvik(true)}
          />
        );
      case "ask":
        return (
          <AskView
            chat={review.chat}
            clock={clock}
            facts={facts}
            sheetMs={state.sheetMs}
            sheetSections={state.sheetMs === null ? [] : screen.sections(state.query, state.sheetMs, true, state)}
            query={state.query}
            jump={state.jump}
            onQuery={(query) => review.setQuery(query)}
            openCited={(ms) => screen.openCited(ms)}
            closeCited={() => review.closeCited()}
            openLink={(url) => screen.openSource(url)}
            copy={(text) => screen.copy(text)}
            switchLink={{ text: switchLinkText(askTabApp(yourAi)), onClick: () => yourAi.setTarvik(false) }}
            elsewhere={screen.elsewhere()}
            onAsk={askAbout}
          />
        );
      case "notes":
        return (
          <NotesView
            status={state.notesStatus}
            notes={state.notes}
            idea={state.idea}
            checking={state.checking}
            lost={state.moments}
            retry={() => review.retryNotes()}
            selectIdea={(index) => review.selectIdea(index)}
            openCheck={() => screen.openCheck(true)}
            askAbout={askAbout}
            jumpTo={(ms) => review.jumpTo(ms)}
          />
        );
      case "slides":
        return (
          <SlidesView
            slides={state.slides}
            picker={screen.picker}
            openPicker={() => screen.openPicker()}
            retryLoad={() => void review.loadSlides()}
            retryChange={() => review.retrySlides()}
            select={(index) => review.selectSlide(index)}
            askAbout={askAbout}
            jumpTo={(ms) => review.jumpTo(ms)}
          />
        );
      case "transcript":
        return (
          <TranscriptView
            sections={screen.sections(state.query, state.focusMs, true, state)}
            empty={state.paragraphs.length === 0}
            query={state.query}
            jump={state.jump}
            onAsk={askAbout}
          />
        );
    }
  };

  const side = (): ReactNode => {
    switch (reviewSide(state, ai.tarvik)) {
      case "chats":
        return <ChatsSide chat={review.chat} clock={clock} onNew={() => screen.newChat()} onOpen={(id) => screen.openChat(id)} />;
      case "notes":
        return (
          <NotesSide
            notes={state.notes}
            idea={state.idea}
            checking={state.checking}
            lost={state.moments}
            selectIdea={(index) => review.selectIdea(index)}
            openCheck={() => screen.openCheck(false)}
          />
        );
      case "slides":
        return <SlidesSide slides={state.slides} select={(index) => review.selectSlide(index)} />;
      case "transcript":
        return (
          <TranscriptRail
            query={state.query}
            onQuery={(query) => review.setQuery(query)}
            copied={copied}
            onCopy={() => void screen.copyTranscript().then((done) => done && markCopied())}
            parts={parts}
            moments={moments}
            focusMs={state.focusMs}
            jumpTo={(ms) => review.jumpTo(ms)}
          />
        );
      case null:
        return null;
    }
  };

  return (
    <Tabs.Root
      value={state.view}
      onValueChange={(view) => review.setView(view as ReviewView)}
      orientation="vertical"
      className="flex h-full bg-white font-sans text-stone-900"
    >
      <aside className="flex w-64 shrink-0 flex-col border-r border-stone-200 bg-stone-100/80">
        <div className="flex flex-col gap-3 px-3 pt-4">
          <button
            type="button"
            onClick={() => onScreen("class")}
            className="flex items-center gap-1 self-start rounded-lg px-2 py-1 text-[13px] font-medium text-stone-600 hover:bg-stone-200/70 hover:text-stone-900"
          >
            <Icon name="chevron.left" size={14} />
            <span className="max-w-[190px] truncate">{back}</span>
          </button>
          <div className="px-2">
            <h1 ref={heading} tabIndex={-1} className="text-lg leading-snug outline-none font-semibold tracking-tight text-stone-900">{title}</h1>
            <p className="mt-0.5 text-[13px] text-stone-600">{meta}</p>
          </div>
          {state.status !== "unavailable" && (
            <Tabs.List aria-label="Views of the lecture" loop className="flex flex-col gap-0.5">
              {VIEWS.map(({ view, label, icon }) => (
                <Tabs.Trigger
                  key={view}
                  value={view}
                  className="group flex items-center gap-2.5 rounded-xl px-3 py-2 text-left text-[15px] font-medium text-stone-600 outline-none hover:bg-stone-200/70 hover:text-stone-900 focus-visible:ring-2 focus-visible:ring-sky-600 data-[state=active]:bg-white data-[state=active]:text-stone-900 data-[state=active]:shadow-sm"
                >
                  {view === "ask" && !ai.tarvik ? null : <Icon name={icon} size={17} />}
                  <span className="flex-1">{view === "ask" ? askLabel : label}</span>
                  {ready && counts[view] && <span className="text-xs font-normal text-stone-600 tabular-nums">{counts[view]}</span>}
                </Tabs.Trigger>
              ))}
            </Tabs.List>
          )}
        </div>
        <div className="mt-5 min-h-0 flex-1 overflow-y-auto px-3 pb-3">{side()}</div>
        <footer className="flex items-center gap-1 border-t border-stone-200/80 px-3 py-2.5">
          <FootButton icon="house" label="Home" onClick={() => onScreen("home")} />
          <FootButton icon="book.closed" label="Classes" onClick={() => onScreen("classes")} />
          <FootButton icon="gearshape" label="Settings" onClick={() => openSettings("general")} />
          {who.name && (
            <span aria-label={who.name} className="ml-auto grid size-7 place-items-center rounded-full bg-sky-600 text-xs font-semibold text-white">
              {who.name.slice(0, 1).toUpperCase()}
            </span>
          )}
        </footer>
      </aside>
      <main className="min-w-0 flex-1">
        {/* A lecture that did not load has no views: its notice stands alone. */}
        {state.status === "unavailable"
          ? body()
          : VIEWS.map(({ view }) => (
              <Tabs.Content key={view} value={view} tabIndex={-1} className="h-full outline-none" forceMount={view === state.view ? true : undefined} hidden={view !== state.view}>
                {view === state.view && body()}
              </Tabs.Content>
            ))}
      </main>
    </Tabs.Root>
  );
}

function FootButton({ icon, label, onClick }: { icon: IconName; label: string; onClick(): void }) {
  return (
    <button type="button" aria-label={label} title={label} onClick={onClick} className="grid size-8 place-items-center rounded-lg text-stone-500 hover:bg-stone-200/70 hover:text-stone-900">
      <Icon name={icon} size={17} />
    </button>
  );
}
