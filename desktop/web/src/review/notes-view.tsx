import clsx from "clsx";
import { useState } from "react";
import type { LectureNotes } from "@tarvik/api/records";
import { plainText } from "../chat/answer-shape";
import { stamp } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import { ideaQuestion } from "./asks";
import { button } from "../shared/ui/buttons";
import { lostIn, type MarkerMoment } from "./moments";
import type { NotesStatus } from "./review-model";
import { Quiet, RailItem, RailList } from "./transcript-view";

interface NotesViewProps {
  status: NotesStatus;
  notes: LectureNotes | null;
  idea: number;
  checking: boolean;
  lost: MarkerMoment[];
  retry(): void;
  selectIdea(index: number): void;
  openCheck(): void;
  askAbout(question: string): void;
  jumpTo(ms: number): void;
}

export function NotesView(props: NotesViewProps) {
  const { status, notes } = props;
  if (status === "idle") return null;
  if (status === "writing") return <Quiet title="Writing the notes…" detail="From the whole lecture, once. It takes a few seconds." />;
  if (status === "unavailable") {
    return (
      <Quiet title="The notes could not be written just now." detail="The transcript is saved; they can be written from it any time.">
        <button type="button" className={button()} onClick={props.retry}>
          Try again
        </button>
      </Quiet>
    );
  }
  if (status === "empty" || !notes || (notes.ideas.length === 0 && notes.check.length === 0)) {
    return <Quiet title="No notes for this lecture." detail="Nothing was said that notes could be written from." />;
  }
  const idea = notes.ideas[props.idea];
  if ((props.checking && notes.check.length > 0) || !idea) return <SelfCheck notes={notes} />;
  const index = props.idea;
  const next = notes.ideas[index + 1];
  return (
    <div className="h-full overflow-y-auto">
      <article className="mx-auto flex max-w-[680px] flex-col gap-5 px-10 py-10">
        <div className="flex flex-col gap-2">
          <p className="text-sm font-medium text-stone-500 tabular-nums">
            Idea {index + 1} of {notes.ideas.length}
            {idea.at_ms !== null && ` · ${stamp(idea.at_ms)}`}
          </p>
          <div className="flex gap-1" aria-hidden>
            {notes.ideas.map((_, step) => (
              <span key={step} className={clsx("h-1 flex-1 rounded-full", step <= index ? "bg-stone-800" : "bg-stone-200")} />
            ))}
          </div>
        </div>
        {lostIn(notes, index, props.lost) && (
          <p className="flex items-center gap-1.5 self-start rounded-full bg-amber-50 px-3 py-1 text-[13px] font-medium text-amber-900">
            <Icon name="bolt" size={13} /> Lost here
          </p>
        )}
        <h2 className="text-[28px] leading-tight font-semibold tracking-tight text-stone-900">{plainText(idea.title)}</h2>
        <p className="text-[17px] leading-relaxed text-stone-700">{plainText(idea.idea)}</p>
        <dl className="flex flex-col gap-4">
          {idea.rule.trim() !== "" && <Row label="Rule" text={idea.rule} />}
          {(idea.example.trim() !== "" || idea.matrix.length > 0) && (
            <div className="grid gap-1 sm:grid-cols-[7rem_minmax(0,1fr)] sm:gap-3">
              <dt className="pt-0.5 text-sm font-medium text-stone-500">From class</dt>
              <dd className="flex flex-col gap-3 text-[15px] leading-relaxed text-stone-800">
                {idea.example.trim() !== "" && <span>{plainText(idea.example)}</span>}
                {idea.matrix.length > 0 && (
                  <table aria-label="The matrix from class" className="self-start border-x-2 border-stone-700 font-mono text-sm tabular-nums">
                    <tbody>
                      {idea.matrix.map((row, r) => (
                        <tr key={r}>
                          {row.map((cell, c) => (
                            <td key={c} className="px-3 py-0.5 text-center">
                              {cell}
                            </td>
                          ))}
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </dd>
            </div>
          )}
          {idea.watch_out.trim() !== "" && <Row label="Watch out" text={idea.watch_out} />}
        </dl>
        <div className="mt-2 flex flex-wrap gap-2">
          <button type="button" className={button()} onClick={() => props.askAbout(ideaQuestion(idea.title))}>
            <Icon name="bubble.left" size={15} /> Ask about it
          </button>
          {idea.at_ms !== null && (
            <button type="button" className={button()} onClick={() => props.jumpTo(idea.at_ms!)}>
              <Icon name="text.alignleft" size={15} /> Read it in class
            </button>
          )}
          {next ? (
            <button type="button" className={clsx(button({ kind: "primary" }), "ml-auto")} onClick={() => props.selectIdea(index + 1)}>
              Next: {plainText(next.title)} <Icon name="chevron.right" size={15} />
            </button>
          ) : (
            notes.check.length > 0 && (
              <button type="button" className={clsx(button({ kind: "primary" }), "ml-auto")} onClick={props.openCheck}>
                Check yourself <Icon name="chevron.right" size={15} />
              </button>
            )
          )}
        </div>
      </article>
    </div>
  );
}

function Row({ label, text }: { label: string; text: string }) {
  return (
    <div className="grid gap-1 sm:grid-cols-[7rem_minmax(0,1fr)] sm:gap-3">
      <dt className="pt-0.5 text-sm font-medium text-stone-500">{label}</dt>
      <dd className="text-[15px] leading-relaxed text-stone-800">{plainText(text)}</dd>
    </div>
  );
}

function SelfCheck({ notes }: { notes: LectureNotes }) {
  const n = notes.check.length;
  return (
    <div className="h-full overflow-y-auto">
      <article className="mx-auto flex max-w-[680px] flex-col gap-5 px-10 py-10">
        <h2 className="text-[28px] leading-tight font-semibold tracking-tight text-stone-900">Check yourself</h2>
        <p className="text-[15px] text-stone-600">
          {n} question{n === 1 ? "" : "s"} on this lecture. Answer in your head first.
        </p>
        <ol className="flex flex-col gap-3">
          {notes.check.map((item, index) => (
            <CheckQuestion key={index} number={index + 1} question={item.question} answer={item.answer} />
          ))}
        </ol>
      </article>
    </div>
  );
}

function CheckQuestion({ number, question, answer }: { number: number; question: string; answer: string }) {
  const [shown, setShown] = useState(false);
  return (
    <li className="flex flex-col gap-3 rounded-2xl border border-stone-200 bg-white p-4">
      <div className="flex items-start gap-3">
        <span className="grid size-6 shrink-0 place-items-center rounded-full bg-stone-100 text-xs font-semibold text-stone-600">{number}</span>
        <p className="flex-1 text-[15px] leading-relaxed text-stone-900">{plainText(question)}</p>
        {!shown && (
          <button type="button" className={button({ size: "sm" })} onClick={() => setShown(true)}>
            Show
          </button>
        )}
      </div>
      {shown && <p className="ml-9 rounded-xl bg-emerald-50 px-3 py-2 text-[15px] leading-relaxed text-emerald-950">{plainText(answer)}</p>}
    </li>
  );
}

export function NotesSide({ notes, idea, checking, lost, selectIdea, openCheck }: Pick<NotesViewProps, "notes" | "idea" | "checking" | "lost" | "selectIdea" | "openCheck">) {
  if (!notes || notes.ideas.length === 0) return null;
  return (
    <div className="flex flex-col gap-5">
      <RailList title="Ideas, in order">
        {notes.ideas.map((item, index) => (
          <RailItem key={index} current={!checking && idea === index} onClick={() => selectIdea(index)}>
            <span className="w-4 shrink-0 text-stone-600 tabular-nums">{index + 1}</span>
            <span className="min-w-0 flex-1 truncate">{plainText(item.title)}</span>
            {lostIn(notes, index, lost) && <Icon name="bolt" size={12} className="shrink-0 text-amber-600" label="Lost here" />}
            {item.at_ms !== null && <span className="shrink-0 text-xs text-stone-600 tabular-nums">{stamp(item.at_ms)}</span>}
          </RailItem>
        ))}
      </RailList>
      {notes.check.length > 0 && (
        <RailList title="Then">
          <RailItem current={checking} onClick={openCheck}>
            <Icon name="checkmark.seal" size={14} />
            <span className="flex-1">Check yourself</span>
            <span className="text-xs text-stone-600">{notes.check.length}</span>
          </RailItem>
        </RailList>
      )}
    </div>
  );
}
