import clsx from "clsx";
import { useEffect, useId, useState, type ReactNode } from "react";
import { answersList, ASK_ICON, currentCue, LOST_NOTES, type Cue } from "../lecture/card-view";
import { hudGlow, hudLive, unseenPoints, type LectureState, type Tool } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import { realClock, type Clock } from "../shared/logic/clock";
import { Icon } from "../shared/ui/icon";
import { useReducedMotion } from "../shared/ui/reduced-motion";
import { WordSpans } from "../shared/ui/word-spans";
import { CardCue, CatchUpCue, ClassOverCue, Lit, NoteCue, Question, QuestionsCue, type CueActions } from "./cue-views";
import { nextPointRows, nextPointRowsChange, settledPointRows, type PointRows } from "./point-rows";

export interface PanelActions extends CueActions {
  openApp(): void;
  quit(): void;
  askStop(): void;
  keepRecording(): void;
  assist(): void;
  catchUp(): void;
  suggest(): void;
  expandHud(): void;
  collapseHud(): void;
  openPoint(): void;
}

interface PanelContentProps {
  lecture: LectureState;
  stopAsked: boolean;
  big: boolean;
  wide: boolean;
  showTranscript: boolean;
  assistChord: string;
  now: number;
  elsewhere: (card: CardMessage) => boolean;
  actions: PanelActions;
  // The page's clock, which ends the points' fades and exits.
  clock?: Clock;
}

// What the mascot's panel shows: the header, then the stop question, a cue, or the transcript line and the
// request buttons; in a discussion, the wide view of answers and points.
export function PanelContent({ lecture, stopAsked, big, wide, showTranscript, assistChord, now, elsewhere, actions, clock = realClock }: PanelContentProps) {
  const recording = lecture.status === "recording";
  const live = hudLive(lecture);
  const cue = currentCue(lecture, { wide, elsewhere });
  const trouble = recording && (lecture.degraded || lecture.lost !== null);
  const readyResult = lecture.tool?.status === "ready";
  const cardOnShow = cue?.kind === "card";
  const expand = live ? <ExpandButton lecture={lecture} wide={wide} actions={actions} /> : null;
  const headerExpand = live && (wide || (!cardOnShow && !readyResult)) ? expand : null;

  if (stopAsked)
    return (
      <div className="cp-panel-content">
        <Header actions={actions} />
        <Question title="Stop recording?">
          <button type="button" className="cp-button cp-button-primary" onClick={actions.stop}>
            Stop
          </button>
          <button type="button" className="cp-button" onClick={actions.keepRecording}>
            Keep recording
          </button>
        </Question>
      </div>
    );

  const cueNode = cue ? <CueView cue={cue} lecture={lecture} big={big} now={now} expand={wide ? null : expand} actions={actions} /> : null;
  return (
    <div className="cp-panel-content">
      <Header actions={actions}>
        {headerExpand}
        {recording && (
          <button type="button" className="cp-icon-button cp-stop" aria-label="Stop the lecture" title="Stop the lecture" onClick={actions.askStop}>
            <Icon name="stop.fill" size={12} />
          </button>
        )}
      </Header>
      {wide ? (
        <>
          {trouble && <TranscriptLine lecture={lecture} onOpen={actions.openApp} />}
          <DiscussionView lecture={lecture} cue={cueNode} clock={clock} actions={actions} />
          {recording && <RequestButtons lecture={lecture} assistChord={assistChord} actions={actions} />}
        </>
      ) : cueNode ? (
        cueNode
      ) : (
        <>
          {(showTranscript || trouble) && <TranscriptLine lecture={lecture} onOpen={actions.openApp} />}
          {recording && <RequestButtons lecture={lecture} assistChord={assistChord} actions={actions} />}
        </>
      )}
    </div>
  );
}

// The header: Open on the left; on the right the lecture's controls and "More", which unfolds the program's
// other actions under it (Linux has no application menu or dock to quit from).
function Header({ actions, children }: { actions: PanelActions; children?: ReactNode }) {
  const [more, setMore] = useState(false);
  const moreId = useId();
  return (
    <>
      <div className="cp-panel-head">
        <button type="button" className="cp-quiet-button" title="Open Tarvik" onClick={actions.openApp}>
          <Icon name="macwindow" size={14} />
          Open
        </button>
        <div className="cp-panel-head-end">
          {children}
          <button
            type="button"
            className="cp-icon-button"
            aria-label="More"
            title="More"
            aria-expanded={more}
            aria-controls={moreId}
            onClick={() => setMore((shown) => !shown)}
          >
            <Icon name="ellipsis" size={14} />
          </button>
        </div>
      </div>
      {more && (
        <div id={moreId} className="cp-panel-more">
          <button type="button" className="cp-quiet-button" onClick={actions.quit}>
            <Icon name="power" size={14} />
            Quit Tarvik
          </button>
        </div>
      )}
    </>
  );
}

function CueView({ cue, lecture, big, now, expand, actions }: { cue: Cue; lecture: LectureState; big: boolean; now: number; expand: ReactNode; actions: CueActions }) {
  switch (cue.kind) {
    case "card":
      return <CardCue key={`${cue.card.at_ms}-${cue.card.trigger}`} card={cue.card} lecture={lecture} big={big} expand={expand} actions={actions} />;
    case "note":
      return <NoteCue cue={cue} actions={actions} />;
    case "catch_up":
      return <CatchUpCue tool={lecture.tool as Extract<Tool, { tool: "catch_up"; status: "ready" }>} lecture={lecture} big={big} expand={expand} actions={actions} />;
    case "questions":
      return <QuestionsCue tool={lecture.tool as Extract<Tool, { tool: "suggest"; status: "ready" }>} big={big} expand={expand} actions={actions} />;
    case "class_over":
      return <ClassOverCue stopsAt={lecture.classOver!.stopsAt} now={now} actions={actions} />;
  }
}

function TranscriptLine({ lecture, onOpen }: { lecture: LectureState; onOpen: () => void }) {
  const recording = lecture.status === "recording";
  let content: ReactNode;
  if (recording && lecture.lost) {
    content = (
      <span className="cp-transcript-note">
        <Icon name="exclamationmark.triangle" size={13} />
        {LOST_NOTES[lecture.lost]}
      </span>
    );
  } else if (recording && lecture.degraded) {
    content = (
      <span className="cp-transcript-note">
        <Icon name="wifi.slash" size={13} />
        Reconnecting. Nothing is lost.
      </span>
    );
  } else if (lecture.arrival.words.length === 0) {
    content = <span className="cp-transcript-note">Listening. The lecture shows here.</span>;
  } else {
    const paragraphs = lecture.transcript.paragraphs;
    const previous = lecture.arrival.words.some((word) => !word.tail) ? paragraphs.at(-2) : paragraphs.at(-1);
    content = (
      <span className="cp-transcript-words">
        {previous && <span className="cp-transcript-before">{previous.text} </span>}
        <WordSpans
          words={lecture.arrival.words.map((word) => ({ key: word.key, text: word.text, tentative: word.tail }))}
          tentativeClassName="cp-transcript-tail"
        />
      </span>
    );
  }
  return (
    <button type="button" className="cp-transcript" title="Open the whole transcript" aria-label="The last words said. Open the whole transcript" onClick={onOpen}>
      {content}
    </button>
  );
}

function RequestButtons({ lecture, assistChord, actions }: { lecture: LectureState; assistChord: string; actions: PanelActions }) {
  const busy: [string, "sparkles" | "clock" | typeof ASK_ICON] | null =
    lecture.assist === "asking"
      ? ["Thinking…", "sparkles"]
      : lecture.tool?.status === "asking"
        ? lecture.tool.tool === "catch_up"
          ? ["Marked. Catching you up…", "clock"]
          : ["Finding something to ask…", ASK_ICON]
        : null;
  if (busy)
    return (
      <div className="cp-requests">
        <button type="button" className={clsx("cp-button cp-busy", lecture.assist === "asking" && "cp-button-primary")} disabled aria-busy="true">
          <Icon name={busy[1]} size={14} />
          {busy[0]}
        </button>
      </div>
    );
  const off = lecture.degraded;
  return (
    <div className="cp-requests">
      <button type="button" className="cp-button cp-button-primary cp-grow" disabled={off} title={`A card to answer what was just asked (${assistChord})`} onClick={actions.assist}>
        <Icon name="sparkles" size={14} />
        Help me answer
      </button>
      <button type="button" className="cp-button" disabled={off} title="Marks this moment, then where the class is and what you missed" onClick={actions.catchUp}>
        <Icon name="clock" size={14} />
        Catch me up
      </button>
      <button type="button" className="cp-button" disabled={off} title="Something good to ask the professor, from the last few minutes" onClick={actions.suggest}>
        <Icon name={ASK_ICON} size={14} />
        Ask
      </button>
    </div>
  );
}

function ExpandButton({ lecture, wide, actions }: { lecture: LectureState; wide: boolean; actions: PanelActions }) {
  if (wide)
    return (
      <button type="button" className="cp-quiet-button" onClick={actions.collapseHud}>
        <Icon name="arrow.down.right.and.arrow.up.left" size={13} />
        Back to small
      </button>
    );
  const unseen = unseenPoints(lecture).length > 0;
  const glow = hudGlow(lecture);
  return (
    <button
      type="button"
      className={clsx("cp-quiet-button cp-expand", glow && "cp-glow", lecture.hudHint && "cp-hint")}
      key={glow ?? "none"}
      title="Answers and points"
      aria-label={`Open wide: answers and points${unseen ? ", new points" : ""}`}
      onClick={actions.expandHud}
    >
      <Icon name="arrow.up.left.and.arrow.down.right" size={13} />
      Open wide
      {unseen && <span className="cp-unseen-dot" aria-hidden="true" />}
    </button>
  );
}

function DiscussionView({ lecture, cue, clock, actions }: { lecture: LectureState; cue: ReactNode; clock: Clock; actions: PanelActions }) {
  const answers = answersList(lecture.cards);
  // Answers that came since the view opened enter with an animation.
  const [answersAtOpen] = useState(() => new Set(answers.map((answer) => answer.id)));
  return (
    <div className="cp-discussion">
      <section className="cp-discussion-col" aria-label="Answers">
        <p className="cp-box-label">Answers</p>
        {cue ??
          (answers.length === 0 ? (
            <p className="cp-empty">Answers come as questions do</p>
          ) : (
            answers.map((answer) => (
              <div key={answer.id} className={clsx("cp-also", !answersAtOpen.has(answer.id) && "cp-enter")}>
                <p className="cp-asked">
                  {answer.asked ? `“${answer.asked}”` : "Something to say"} <span className="cp-stamp">{answer.stamp}</span>
                </p>
                <p>
                  <Lit line={answer.line} lit={answer.key} />
                </p>
              </div>
            ))
          ))}
      </section>
      <PointsColumn points={lecture.points} clock={clock} onOpen={actions.openPoint} />
    </div>
  );
}

// The rows as they change: see point-rows for how they enter and leave. Fades and exits end on the page's clock.
function usePointRows(points: LectureState["points"], clock: Clock): PointRows {
  const motion = !useReducedMotion();
  const [rows, setRows] = useState(() => ({ points, motion, shown: nextPointRows(null, points, { now: clock.now(), motion }) }));
  if (rows.points !== points || rows.motion !== motion)
    setRows({ points, motion, shown: nextPointRows(rows.shown, points, { now: clock.now(), motion }) });
  const due = nextPointRowsChange(rows.shown);
  useEffect(() => {
    if (due === null) return;
    return clock.schedule(due - clock.now(), () => setRows((current) => ({ ...current, shown: settledPointRows(current.shown, clock.now()) })));
  }, [due, clock]);
  return rows.shown;
}

function PointsColumn({ points, clock, onOpen }: { points: LectureState["points"]; clock: Clock; onOpen: () => void }) {
  const [openPoint, setOpenPoint] = useState<string | null>(null);
  const shown = usePointRows(points, clock);
  const leaving = shown.leaving;
  const list = leaving ? leaving.rows : shown.rows;
  const topic = (leaving ?? shown).topic;
  return (
    <section className="cp-discussion-col" aria-label="Points">
      <p className="cp-box-label">
        Points{list.length > 0 && topic ? <span className="cp-topic"> · {topic}</span> : null}
      </p>
      {list.length === 0 ? (
        <p className="cp-empty">{topic ? `On: ${topic}. Nothing worth adding yet` : "Points come as the class gets going"}</p>
      ) : (
        // The block on show keeps its element as it starts to leave, so its exit plays on the rows the student saw.
        <ul className={clsx("cp-point-rows", leaving && "cp-point-rows-leaving")} key={topic ?? ""} aria-hidden={leaving ? true : undefined}>
          {list.map(({ item, fadeEndsAt, enter }) => {
            const said = item.state === "said";
            const fading = fadeEndsAt !== null;
            const open = openPoint === item.id;
            return (
              <li
                key={item.id}
                aria-hidden={fading || undefined}
                className={clsx(
                  "cp-point-row",
                  said && "cp-point-said",
                  fading && "cp-point-fading",
                  !leaving && enter !== "none" && "cp-enter",
                  !leaving && enter === "after" && "cp-enter-after",
                  points?.nudge === item.id && item.state === "open" && "cp-point-nudged",
                )}
              >
                <button
                  type="button"
                  disabled={said || fading || leaving !== null}
                  aria-expanded={open}
                  onClick={() => {
                    setOpenPoint(open ? null : item.id);
                    if (!open) onOpen();
                  }}
                >
                  <span className="cp-point-mark" aria-hidden="true">
                    {item.state === "mine" ? <Icon name="checkmark" size={12} /> : item.kind === "question" ? "?" : "•"}
                  </span>
                  {item.text}
                  <span className="sr-only">{said ? ", said in class" : item.state === "mine" ? ", you said it" : ""}</span>
                </button>
                {open && <p className="cp-point-say">{item.say}</p>}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
