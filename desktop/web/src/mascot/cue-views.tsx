import clsx from "clsx";
import { useEffect, useRef, useState, type ReactNode } from "react";
import {
  ASK_ICON,
  cardView,
  excerpt,
  highlight,
  joinUnits,
  minutesLeft,
  NOTE_TEXTS,
  stamp,
  trailOff,
  TRIGGER_ICONS,
  type CardView,
  type Cue,
} from "../lecture/card-view";
import type { LectureState, Tool } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";

export interface CueActions {
  answerCard(useful: boolean): void;
  dismissCard(): void;
  dismissTool(): void;
  keepGoing(): void;
  stop(): void;
  resize(): void;
}

// The size control of a cue's footer: bigger and smaller, or the way into the wide discussion view.
export type SizeControl = { kind: "size"; big: boolean } | { kind: "expand"; node: ReactNode } | null;

// In a discussion the way into the wide view stands where "Bigger" would.
const sizeControl = (expand: ReactNode, big: boolean): SizeControl => (expand ? { kind: "expand", node: expand } : { kind: "size", big });

// The line with its key shown, when the key occurs in it.
export function Lit({ line, lit }: { line: string; lit: string | null }) {
  const parts = highlight(line, lit);
  if (!parts) return <>{joinUnits(line)}</>;
  return (
    <>
      {parts[0]}
      <mark className="cp-lit">{parts[1]}</mark>
      {parts[2]}
    </>
  );
}

const quoted = (text: string) => `“${text}”`;

interface FrameProps {
  badge: string;
  icon: IconName;
  meta?: ReactNode;
  dismissLabel?: string;
  onDismiss: () => void;
  busy?: boolean;
  tone?: "right";
  footer?: ReactNode;
  size: SizeControl;
  onResize: () => void;
  children: ReactNode;
}

// The frame every cue shares: a header with badge, meta and dismiss; a body that scrolls; an optional footer.
export function CardFrame({ badge, icon, meta, dismissLabel = "Dismiss", onDismiss, busy, tone, footer, size, onResize, children }: FrameProps) {
  const body = useRef<HTMLDivElement>(null);
  const [more, setMore] = useState(false);
  useEffect(() => {
    const element = body.current;
    if (!element) return;
    const check = () => setMore(element.scrollHeight - element.scrollTop - element.clientHeight > 1);
    check();
    element.addEventListener("scroll", check, { passive: true });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(check) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", check);
      observer?.disconnect();
    };
  }, []);
  const sizeNode =
    size?.kind === "expand" ? (
      size.node
    ) : size?.kind === "size" ? (
      <button type="button" className="cp-quiet-button" onClick={onResize} aria-label={size.big ? "Smaller" : "Bigger: see all of it"}>
        <Icon name={size.big ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"} size={13} />
        {size.big ? "Smaller" : "Bigger"}
      </button>
    ) : null;
  return (
    <section className={clsx("cp-cue", tone === "right" && "cp-cue-right")} aria-busy={busy || undefined}>
      <header className="cp-cue-head">
        <span className="cp-cue-badge">
          <Icon name={icon} size={13} />
          {badge}
        </span>
        <span className="cp-cue-meta">{meta}</span>
        <button type="button" className="cp-icon-button" aria-label={dismissLabel} title={dismissLabel} onClick={onDismiss}>
          <Icon name="xmark" size={14} />
        </button>
      </header>
      <div ref={body} className={clsx("cp-cue-body", more && "cp-cue-more")} tabIndex={more ? 0 : undefined}>
        {children}
      </div>
      {(footer || sizeNode) && (
        <footer className="cp-cue-foot">
          <div className="cp-cue-foot-main">{footer}</div>
          {sizeNode}
        </footer>
      )}
    </section>
  );
}

const BADGES: Record<CardMessage["trigger"], { badge: string; icon: IconName }> = {
  name: { badge: "Your name", icon: TRIGGER_ICONS.name },
  assist: { badge: "Help me answer", icon: TRIGGER_ICONS.assist },
  question: { badge: "Question to the room", icon: TRIGGER_ICONS.question },
};

interface CardCueProps {
  card: CardMessage;
  lecture: LectureState;
  big: boolean;
  expand: ReactNode | null;
  actions: CueActions;
}

export function CardCue({ card, lecture, big, expand, actions }: CardCueProps) {
  const view = cardView(card, lecture);
  const [page, setPage] = useState(0);
  const pages = view.also.length + 1;
  const { badge, icon } = BADGES[view.trigger];
  const also = page > 0 && !big ? view.also[page - 1] : undefined;
  const meta =
    view.also.length > 0 && !big ? (
      <Pager page={page} count={pages} onPage={setPage} />
    ) : (
      view.stamp
    );
  const size = view.thinking ? null : sizeControl(expand, big);
  return (
    <CardFrame
      badge={badge}
      icon={icon}
      meta={meta}
      dismissLabel="Dismiss the card"
      onDismiss={actions.dismissCard}
      busy={view.lookup === "searching" || view.thinking}
      tone={view.answer?.state === "right" ? "right" : undefined}
      footer={<CardFooter view={view} lecture={lecture} actions={actions} />}
      size={size}
      onResize={actions.resize}
    >
      {also ? (
        <>
          <p className="cp-asked">{quoted(also.asked)}</p>
          <p className="cp-line">
            <Lit line={also.line} lit={also.key} />
          </p>
        </>
      ) : (
        <CardBody view={view} big={big} />
      )}
    </CardFrame>
  );
}

function CardBody({ view, big }: { view: CardView; big: boolean }) {
  if (view.trigger === "name" && !view.asked && !view.lookup) {
    return (
      <p className="cp-asked">
        {view.line ? (
          <>
            No question yet. They’re on: <span className="cp-topic">{view.line}</span>
          </>
        ) : (
          "No question yet"
        )}
      </p>
    );
  }
  const intro = view.heard
    ? quoted(trailOff(view.heard))
    : view.asked
      ? quoted(view.asked)
      : view.trigger === "assist"
        ? view.box === "Know this"
          ? "No question just now. They’re on:"
          : "No question just now. You could say:"
        : null;
  const shownPoints = big ? view.points : view.points.slice(0, 2);
  return (
    <>
      {intro && <p className="cp-asked">{intro}</p>}
      {view.lookup ? (
        <p className="cp-lookup">
          <Icon name={view.lookup === "thinking" ? "sparkles" : "globe"} size={14} />
          {view.line}
        </p>
      ) : (
        <p className={clsx("cp-line", view.line.length > 60 && "cp-line-long")}>
          <Lit line={view.line} lit={view.lit} />
        </p>
      )}
      {view.source && !view.lookup && (
        <p className="cp-source">
          <Icon name="globe" size={12} />
          {view.source}
        </p>
      )}
      {!view.lookup && shownPoints.length > 0 && (
        <div className="cp-box">
          {view.box === "Know this" && <p className="cp-box-label">Know this</p>}
          {view.box === "Steps" ? (
            <ol className="cp-points cp-steps">
              {shownPoints.map((point, index) => (
                <Point key={index} point={point} big={big} />
              ))}
            </ol>
          ) : (
            <ul className="cp-points">
              {shownPoints.map((point, index) => (
                <Point key={index} point={point} big={big} />
              ))}
            </ul>
          )}
        </div>
      )}
      {big && view.said && (
        <div className="cp-said">
          <p className="cp-box-label">They said</p>
          <p>
            {quoted(view.said.text)} <span className="cp-stamp">{view.said.stamp}</span>
          </p>
        </div>
      )}
      {big && view.also.length > 0 && (
        <div className="cp-said">
          <p className="cp-box-label">Also asked</p>
          {view.also.map((item, index) => (
            <div key={index} className="cp-also">
              <p className="cp-asked">
                {quoted(item.asked)} <span className="cp-stamp">{item.stamp}</span>
              </p>
              <p>
                <Lit line={item.line} lit={item.key} />
              </p>
            </div>
          ))}
        </div>
      )}
    </>
  );
}

function Point({ point, big }: { point: CardView["points"][number]; big: boolean }) {
  const parts = point.key ? highlight(point.text, point.key) : null;
  return (
    <li>
      {parts ? (
        <>
          {parts[0]}
          <strong>{parts[1]}</strong>
          {parts[2]}
        </>
      ) : (
        joinUnits(point.text)
      )}
      {big && point.stamp && <span className="cp-stamp"> {point.stamp}</span>}
    </li>
  );
}

function CardFooter({ view, lecture, actions }: { view: CardView; lecture: LectureState; actions: CueActions }) {
  const answer = view.answer;
  if (answer?.state === "right")
    return (
      <span className="cp-heard-answer cp-heard-answer-right">
        <Icon name="checkmark.circle.fill" size={15} />
        You got it
      </span>
    );
  if (answer?.state === "other")
    return (
      <span className="cp-heard-answer">
        <Icon name="person.wave.2" size={15} />
        Someone else is answering
      </span>
    );
  if (answer?.state === "listening")
    return (
      <span className="cp-heard-answer">
        <span className="cp-bars" aria-hidden="true">
          <i />
          <i />
          <i />
        </span>
        You <span className="cp-heard">{answer.words || "…"}</span>
      </span>
    );
  if (!lecture.cardAskUseful) return null;
  if (lecture.cardFeedback !== null) return <span className="cp-thanks">Thanks, noted.</span>;
  return (
    <span className="cp-useful">
      Useful?
      <button type="button" className="cp-chip" onClick={() => actions.answerCard(true)}>
        Yes
      </button>
      <button type="button" className="cp-chip" onClick={() => actions.answerCard(false)}>
        No
      </button>
    </span>
  );
}

export function NoteCue({ cue, actions }: { cue: Extract<Cue, { kind: "note" }>; actions: CueActions }) {
  const texts = NOTE_TEXTS[cue.request];
  return (
    <CardFrame
      badge={texts.badge}
      icon={texts.icon}
      onDismiss={cue.request === "assist" ? actions.dismissCard : actions.dismissTool}
      size={null}
      onResize={actions.resize}
    >
      <p className="cp-note">{texts[cue.reason]}</p>
    </CardFrame>
  );
}

type ReadyCatchUp = Extract<Tool, { tool: "catch_up"; status: "ready" }>;
type ReadySuggest = Extract<Tool, { tool: "suggest"; status: "ready" }>;

export function CatchUpCue({ tool, lecture, big, expand, actions }: { tool: ReadyCatchUp; lecture: LectureState; big: boolean; expand: ReactNode; actions: CueActions }) {
  const alerts = tool.lines.filter((line) => line.alert);
  const bullets = tool.lines.filter((line) => !line.alert);
  const shown = big ? bullets : bullets.slice(-2);
  const said = big ? excerpt(lecture.transcript.paragraphs, tool.markedAtMs, "until") : null;
  return (
    <CardFrame
      badge="Catch me up"
      icon="clock"
      meta={`marked ${stamp(tool.markedAtMs)}`}
      dismissLabel="Dismiss Catch me up"
      onDismiss={actions.dismissTool}
      size={sizeControl(expand, big)}
      onResize={actions.resize}
    >
      {tool.now && (
        <p className="cp-line">
          <span className="cp-now">Now: </span>
          <Lit line={tool.now.text} lit={tool.now.key ?? null} />
        </p>
      )}
      {alerts.map((alert, index) => (
        <p key={index} className="cp-alert">
          <Icon name="exclamationmark.triangle" size={13} />
          {quoted(alert.text)}
        </p>
      ))}
      {bullets.length > 0 && (
        <div className="cp-box">
          <p className="cp-box-label">{tool.now ? "Before that" : "What you missed"}</p>
          <ul className="cp-points">
            {shown.map((line, index) => (
              <li key={index}>
                <Lit line={line.text} lit={line.key ?? null} />
                {big && <span className="cp-stamp"> {stamp(line.anchorMs)}</span>}
              </li>
            ))}
          </ul>
        </div>
      )}
      {said && (
        <div className="cp-said">
          <p className="cp-box-label">Just said</p>
          <p>
            {quoted(said.text)} <span className="cp-stamp">{said.stamp}</span>
          </p>
        </div>
      )}
    </CardFrame>
  );
}

export function QuestionsCue({ tool, big, expand, actions }: { tool: ReadySuggest; big: boolean; expand: ReactNode; actions: CueActions }) {
  const [page, setPage] = useState(0);
  const questions = tool.questions;
  const current = questions[Math.min(page, questions.length - 1)]!;
  const meta = big ? (
    `${questions.length} questions`
  ) : questions.length > 1 ? (
    <Pager page={page} count={questions.length} onPage={setPage} />
  ) : (
    `from ${stamp(current.anchorMs)}`
  );
  return (
    <CardFrame
      badge="You could ask"
      icon={ASK_ICON}
      meta={meta}
      dismissLabel="Dismiss the questions"
      onDismiss={actions.dismissTool}
      size={sizeControl(expand, big)}
      onResize={actions.resize}
    >
      {big ? (
        <ol className="cp-points cp-steps">
          {questions.map((question, index) => (
            <li key={index}>
              <Lit line={question.text} lit={question.key ?? null} />
              {question.quote && (
                <span className="tv-quote">
                  {" "}
                  They said {quoted(question.quote)} <span className="cp-stamp">{stamp(question.anchorMs)}</span>
                </span>
              )}
            </li>
          ))}
        </ol>
      ) : (
        <>
          <p className="cp-line">
            <Lit line={current.text} lit={current.key ?? null} />
          </p>
          {current.quote && (
            <div className="cp-box">
              <p className="cp-box-label">They said</p>
              <p>
                {quoted(current.quote)} <span className="cp-stamp">{stamp(current.anchorMs)}</span>
              </p>
            </div>
          )}
        </>
      )}
    </CardFrame>
  );
}

export function ClassOverCue({ stopsAt, now, actions }: { stopsAt: number; now: number; actions: CueActions }) {
  return (
    <Question title="Class is over" detail={`stops by itself in ${minutesLeft(stopsAt, now)} min`}>
      <button type="button" className="cp-button" onClick={actions.stop}>
        Stop
      </button>
      <button type="button" className="cp-button cp-button-primary" onClick={actions.keepGoing}>
        Keep going
      </button>
    </Question>
  );
}

// A question the panel asks in place of its content, with its answers as buttons.
export function Question({ title, detail, children }: { title: string; detail?: string; children: ReactNode }) {
  return (
    <section className="cp-question" aria-label={title}>
      <p className="cp-question-title">{title}</p>
      {detail && <p className="cp-question-detail">{detail}</p>}
      <div className="cp-question-buttons">{children}</div>
    </section>
  );
}

// "2 of 3" between the buttons that turn the pages.
function Pager({ page, count, onPage }: { page: number; count: number; onPage: (page: number) => void }) {
  return (
    <span className="cp-pager">
      <button type="button" className="cp-icon-button" aria-label="The question before" disabled={page === 0} onClick={() => onPage(page - 1)}>
        <Icon name="chevron.left" size={12} />
      </button>
      <span>
        {page + 1} of {count}
      </span>
      <button type="button" className="cp-icon-button" aria-label="The next question" disabled={page === count - 1} onClick={() => onPage(page + 1)}>
        <Icon name="chevron.right" size={12} />
      </button>
    </span>
  );
}
