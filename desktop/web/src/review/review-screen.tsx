import * as Tabs from "@radix-ui/react-tabs";
import clsx from "clsx";
import { useCallback, useEffect, useMemo, useRef, type ReactNode } from "react";
import { useStore } from "zustand";
import type { LectureCard } from "@tarvik/api/records";
import { AskView, ChatsSide } from "./ask-view";
import { plainText } from "../chat/answer-shape";
import { lectureLengthText, stamp } from "../shared/logic/time-texts";
// eslint-disable-next-line import/no-restricted-paths -- still takes the app's whole screen bag until its props are its own
import type { MainScreenProps } from "../app/screen-props";
import type { ReviewRequest } from "../shared/logic/navigation";
import { SlidesPicker } from "../slides/slides-picker";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import { AppMark } from "../your-ai/app-mark";
import { appById, type AppId } from "../your-ai/apps";
import { YourAiLanding } from "../your-ai/landing";
import { pasteText } from "../your-ai/lecture-text";
import { buildRequest, LANDING_QUESTION, type LectureFacts } from "../your-ai/your-ai-model";
import { askFacts } from "./asks";
import { button } from "../shared/ui/buttons";
import { lectureMoments } from "./moments";
import { NotesSide, NotesView } from "./notes-view";
import type { ReviewView } from "./review-model";
import { SlidesSide, SlidesView } from "./slides-view";
import { exportText, lectureParts, transcriptSections } from "./transcript";
import { Quiet, TranscriptRail, TranscriptView, useCopied } from "./transcript-view";
import { useReviewModels, useWhenBack } from "./use-review";
import { logFailure } from "../platform/page-log";

export interface ReviewScreenProps extends MainScreenProps {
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

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

// The lecture review: a sidebar with the lecture and its four views, and the chosen view beside it.
export default function ReviewScreen(props: ReviewScreenProps) {
  const { platform, clock, who, usage, request, onScreen, openSettings } = props;
  const models = useReviewModels({ ...props, accountKey: who.accountKey, changed: usage.changed, tap: usage.tap, lectureUnavailable: usage.lectureUnavailable });
  const { review, yourAi } = models;
  const state = useStore(review.store);
  const ai = useStore(yourAi.store);
  const chats = useStore(review.chat.store, (chat) => chat.chats.length);
  const { onView } = props;
  useEffect(() => {
    onView(state.view);
  }, [onView, state.view]);
  const [copied, markCopied] = useCopied(clock);
  // Today's slides for this lecture: the picker opens on its decks and a changed choice is sent when it closes.
  const slidesPicker = useMemo(() => new SlidesPicker(props.api), [props.api]);
  const openPicker = () => {
    const picks = state.slides.decks.map((deck) => deck.id);
    if (state.classId !== null) slidesPicker.openFor(state.classId, { picks, first: picks.length > 0 ? picks : null, send: (ids) => void review.changeSlides(ids) });
  };
  useEffect(() => () => slidesPicker.close(), [slidesPicker, request.lectureId]);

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
  useWhenBack(
    useCallback(() => {
      review.reload();
      yourAi.settle();
      void yourAi.load();
    }, [review, yourAi]),
  );

  const openLink = useCallback((url: string) => void platform.links.open(url).catch(logFailure("open a link")), [platform]);
  const openSource = useCallback(
    (url: string) => {
      usage.tap("source_open");
      openLink(url);
    },
    [usage, openLink],
  );
  const parts = useMemo(() => lectureParts(state.notes), [state.notes]);
  const moments = useMemo(() => lectureMoments(state.moments, state.cardMoments, state.notes), [state.moments, state.cardMoments, state.notes]);
  const sectionsFor = useCallback(
    (query: string, focusMs: number | null, names = true) => transcriptSections({ paragraphs: state.paragraphs, parts, moments, query, focusMs, names }),
    [state.paragraphs, parts, moments],
  );
  const facts = useMemo(() => askFacts(state.notes, state.moments), [state.notes, state.moments]);
  const lectureTitle = state.title.trim() !== "" ? state.title : "Your recorded lecture";
  const title = state.notes?.title.trim() ? plainText(state.notes.title) : lectureTitle;
  const ready = state.status === "ready";

  const transcriptText = () =>
    exportText({ title: lectureTitle, notesTitle: state.notes?.title.trim() || null, day: state.day, minutes: state.minutes, sections: sectionsFor("", null) });
  const lectureFacts = (): LectureFacts => ({
    className: state.title,
    date: state.date,
    lectureId: state.lectureId ?? "",
    text: pasteText(
      state.notes,
      exportText({ title: lectureTitle, notesTitle: state.notes?.title.trim() || null, day: state.date, minutes: state.minutes, sections: sectionsFor("", null, false) }),
    ),
  });
  const copyTranscript = () => {
    usage.tap("transcript_copy");
    platform.clipboard.writeText(transcriptText()).then(markCopied, () => undefined);
  };
  const askAbout = (question: string) => review.askAbout(question);

  const outsideApp = ai.tarvik ? null : (yourAi.connectedApp() ?? ai.app);
  const askLabel: ReactNode = ai.tarvik ? (
    "Ask"
  ) : (
    <span className="flex items-center gap-2">
      <AppMark app={outsideApp} size={16} />
      {outsideApp ? appById(outsideApp).name : "Your AI"}
    </span>
  );
  // Written as home and the class page write a lecture's length.
  const length = lectureLengthText(state.minutes * 60_000);
  const counts: Record<ReviewView, string | null> = {
    ask: ai.tarvik && chats > 0 ? String(chats) : null,
    notes: state.notes && state.notes.ideas.length > 0 ? plural(state.notes.ideas.length, "idea") : null,
    slides: state.slides.status === "ready" ? String(state.slides.items.length) : null,
    transcript: length,
  };
  const meta =
    state.status === "loading" || state.status === "idle"
      ? "Loading the transcript…"
      : state.status === "unavailable"
        ? state.failure?.reason === "offline"
          ? "Saved. You’re offline."
          : "Saved. It didn’t load."
        : `${state.day} · ${length}`;

  const connected = yourAi.connectedApp();
  const lastQuestion = () => review.chat.state.turns.findLast((turn) => turn.role === "student")?.text ?? LANDING_QUESTION;
  const cardCount = (ready ? state.cardMoments.length : 0) || request.cards.length;
  const landingLine = [lectureTitle, ready ? length : null, cardCount > 0 ? plural(cardCount, "card") : null].filter(Boolean).join(" · ");

  const body = (): ReactNode => {
    if (state.status === "unavailable") return <Unavailable offline={state.failure?.reason === "offline"} retry={() => review.reload()} cards={request.cards} />;
    if (!ready && state.view !== "ask" && state.view !== "notes") return <Quiet title="Loading the transcript…" />;
    switch (state.view) {
      case "ask":
        if (!ai.tarvik) {
          return (
            <YourAiLanding
              model={yourAi}
              line={landingLine}
              loaded={ready}
              send={() => yourAi.send(buildRequest(LANDING_QUESTION, lectureFacts()))}
              copyTranscript={() => yourAi.copyTranscript(transcriptText())}
              useTarvik={() => yourAi.setTarvik(true)}
            />
          );
        }
        return (
          <AskView
            chat={review.chat}
            clock={clock}
            facts={facts}
            sheetMs={state.sheetMs}
            sheetSections={state.sheetMs === null ? [] : sectionsFor(state.query, state.sheetMs)}
            query={state.query}
            jump={state.jump}
            onQuery={(query) => review.setQuery(query)}
            openCited={(ms) => {
              usage.tap("cited_open");
              review.openCited(ms);
            }}
            closeCited={() => review.closeCited()}
            openLink={openSource}
            copy={(text) => platform.clipboard.writeText(text)}
            switchLink={{
              text: outsideNameForSwitch(yourAi.connectedApp() ?? ai.app),
              onClick: () => yourAi.setTarvik(false),
            }}
            elsewhere={connected === null ? null : { name: appById(connected).name, ask: () => yourAi.open(buildRequest(lastQuestion(), lectureFacts())) }}
            onAsk={askAbout}
          />
        );
      case "notes":
        if (!ready) return <Quiet title="Loading the transcript…" />;
        return (
          <NotesView
            status={state.notesStatus}
            notes={state.notes}
            idea={state.idea}
            checking={state.checking}
            lost={state.moments}
            retry={() => review.retryNotes()}
            selectIdea={(index) => review.selectIdea(index)}
            openCheck={() => {
              usage.tap("check_yourself");
              review.openCheck();
            }}
            askAbout={askAbout}
            jumpTo={(ms) => review.jumpTo(ms)}
          />
        );
      case "slides":
        return (
          <SlidesView
            slides={state.slides}
            picker={slidesPicker}
            openPicker={openPicker}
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
            sections={sectionsFor(state.query, state.focusMs)}
            empty={state.paragraphs.length === 0}
            query={state.query}
            jump={state.jump}
            onAsk={askAbout}
          />
        );
    }
  };

  const side = (): ReactNode => {
    if (state.status === "unavailable") return null;
    switch (state.view) {
      case "ask":
        return ai.tarvik ? (
          <ChatsSide
            chat={review.chat}
            clock={clock}
            onNew={() => {
              usage.tap("new_chat");
              review.chat.newChat();
            }}
            onOpen={(id) => {
              usage.tap("chat_reopen");
              void review.chat.openChat(id);
            }}
          />
        ) : null;
      case "notes":
        return ready ? (
          <NotesSide
            notes={state.notes}
            idea={state.idea}
            checking={state.checking}
            lost={state.moments}
            selectIdea={(index) => review.selectIdea(index)}
            openCheck={() => review.openCheck()}
          />
        ) : null;
      case "slides":
        return <SlidesSide slides={state.slides} select={(index) => review.selectSlide(index)} />;
      case "transcript":
        return ready ? (
          <TranscriptRail
            query={state.query}
            onQuery={(query) => review.setQuery(query)}
            copied={copied}
            onCopy={copyTranscript}
            parts={parts}
            moments={moments}
            focusMs={state.focusMs}
            jumpTo={(ms) => review.jumpTo(ms)}
          />
        ) : null;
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
            <span className="max-w-[190px] truncate">{state.title.trim() !== "" ? state.title : "Your class"}</span>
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
        {VIEWS.map(({ view }) => (
          <Tabs.Content key={view} value={view} tabIndex={-1} className="h-full outline-none" forceMount={view === state.view ? true : undefined} hidden={view !== state.view}>
            {view === state.view && body()}
          </Tabs.Content>
        ))}
        {state.status === "unavailable" && body()}
      </main>
    </Tabs.Root>
  );
}

const outsideNameForSwitch = (app: AppId | null) => (app ? `use ${appById(app).name} instead` : "use your own AI");

function FootButton({ icon, label, onClick }: { icon: IconName; label: string; onClick(): void }) {
  return (
    <button type="button" aria-label={label} title={label} onClick={onClick} className="grid size-8 place-items-center rounded-lg text-stone-500 hover:bg-stone-200/70 hover:text-stone-900">
      <Icon name={icon} size={17} />
    </button>
  );
}

const TRIGGER_LABEL: Record<LectureCard["trigger"], string> = { name: "Your name", question: "A question to the room", assist: "Help me answer" };

function Unavailable({ offline, retry, cards }: { offline: boolean; retry(): void; cards: LectureCard[] }) {
  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-[680px] flex-col gap-8 px-10 py-12">
        <div role="alert" className="flex flex-col items-start gap-2 rounded-2xl border border-stone-200 bg-stone-50 p-6">
          <Icon name={offline ? "wifi.slash" : "exclamationmark.circle"} size={22} className="text-stone-500" />
          <p className="text-lg font-semibold text-stone-900">{offline ? "You’re offline." : "The lecture is saved but didn’t load."}</p>
          {offline && <p className="text-sm text-stone-600">The lecture is saved; it loads when you’re back.</p>}
          <button type="button" className={clsx(button({ kind: "primary" }), "mt-2")} onClick={retry}>
            Try again
          </button>
        </div>
        <section aria-label="What came up" className="flex flex-col gap-3">
          <h2 className="text-sm font-semibold text-stone-900">What came up</h2>
          {cards.length === 0 ? (
            <p className="text-sm text-stone-500">No cards came this lecture.</p>
          ) : (
            cards.map((card) => (
              <article key={`${card.trigger}-${card.at_ms}`} className="flex flex-col gap-1.5 rounded-2xl border border-stone-200 p-4">
                <p className="text-xs font-semibold tracking-wide text-stone-500 uppercase">{TRIGGER_LABEL[card.trigger]}</p>
                <p className="font-semibold text-stone-900">{card.concept}</p>
                {card.context && <p className="text-sm text-stone-600">{card.context}</p>}
                {card.substance.map((piece) => (
                  <p key={piece.anchor_ms} className="text-sm text-stone-700">
                    <span className="mr-2 text-xs text-stone-500 tabular-nums">{stamp(piece.anchor_ms)}</span>
                    {piece.text}
                  </p>
                ))}
              </article>
            ))
          )}
        </section>
      </div>
    </div>
  );
}
