import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import clsx from "clsx";
import { lazy, Suspense, useEffect, useLayoutEffect, useRef, useState } from "react";
import { logFailure } from "../platform/page-log";
import type { Clock } from "../shared/logic/clock";
import { button } from "../shared/ui/buttons";
import { Icon } from "../shared/ui/icon";
import { scrollBehavior } from "../shared/ui/reduced-motion";
import { balancedPrefix } from "./answer-shape";
import { siteInitial, type ShownSource, type ShownTurn } from "./shown-turn";
import { useReveal } from "./use-reveal";

const AnswerMarkdown = lazy(() => import("./answer-markdown"));

export interface ThreadActions {
  clock: Clock;
  sheetMs: number | null;
  retry(): void;
  openCited(ms: number): void;
  openLink(url: string): void;
  copy(text: string): Promise<void>;
  // The outside app offered on answers the lecture does not cover, or null.
  elsewhere: { name: string; ask(): void } | null;
}

// The turns of a chat. A new question is brought to the top of the view.
export function Thread({ turns, actions }: { turns: ShownTurn[]; actions: ThreadActions }) {
  const questions = turns.filter((turn) => turn.role === "student").length;
  const lastQuestion = useRef<HTMLDivElement | null>(null);
  const seen = useRef(questions);
  useLayoutEffect(() => {
    if (questions > seen.current) lastQuestion.current?.scrollIntoView({ block: "start", behavior: scrollBehavior() });
    seen.current = questions;
  }, [questions]);
  const lastStudent = turns.findLastIndex((turn) => turn.role === "student");
  return (
    <>
    <AnswerAnnouncer turns={turns} />
    <ol className="mx-auto flex w-full max-w-[720px] flex-col gap-6 px-8 pt-8 pb-[40vh]" aria-label="Chat">
      {turns.map((turn, index) =>
        turn.role === "student" ? (
          <li key={turn.id} className="flex scroll-mt-6 flex-col items-end gap-1" ref={index === lastStudent ? (node) => void (lastQuestion.current = node as HTMLDivElement | null) : undefined}>
            {turn.web && <span className="text-xs font-medium text-stone-400">With the web</span>}
            <p className="max-w-[85%] rounded-2xl rounded-br-md bg-stone-900 px-4 py-2.5 text-[15px] leading-relaxed whitespace-pre-wrap text-white">{turn.text}</p>
          </li>
        ) : (
          <li key={turn.id}>
            <Answer turn={turn} actions={actions} />
          </li>
        ),
      )}
    </ol>
    </>
  );
}

// Focus stays in the question box while an answer streams in word by word, so a screen reader hears the answer
// through this region once, whole, when it is done (a failure is its own alert).
function AnswerAnnouncer({ turns }: { turns: ShownTurn[] }) {
  const last = turns.at(-1);
  const said = last?.role !== "assistant" ? "" : last.status === "done" ? last.text : last.status === "streaming" && last.markdown === "" ? "Reading the lecture…" : "";
  return (
    <div role="status" aria-label="Answer" className="sr-only">
      {said}
    </div>
  );
}

function Answer({ turn, actions }: { turn: ShownTurn; actions: ThreadActions }) {
  const streaming = turn.status === "streaming";
  const { shown: revealed, fadeFrom } = useReveal(turn.markdown, streaming, actions.clock);
  if (turn.status === "failed") {
    return (
      <div role="alert" className="flex items-center gap-3 rounded-2xl border border-amber-200 bg-amber-50 px-4 py-3 text-[15px] text-amber-950">
        <Icon name="exclamationmark.circle" size={18} className="text-amber-600" />
        <span className="flex-1">Could not answer just now.</span>
        <button type="button" className={button({ size: "sm" })} onClick={actions.retry}>
          Try again
        </button>
      </div>
    );
  }
  if (streaming && turn.markdown === "") {
    return <p className="text-[15px] text-stone-500 motion-safe:animate-pulse">Reading the lecture…</p>;
  }
  const fallback = <p className="text-[15px] leading-relaxed whitespace-pre-wrap text-stone-900">{turn.text}</p>;
  return (
    <div className="flex flex-col gap-3" aria-busy={streaming}>
      <Suspense fallback={fallback}>
        <AnswerMarkdown markdown={balancedPrefix(revealed)} onOpenLink={actions.openLink} fadeFrom={fadeFrom} />
      </Suspense>
      {turn.status === "done" && revealed.length === turn.markdown.length && <AnswerFoot turn={turn} actions={actions} />}
    </div>
  );
}

function AnswerFoot({ turn, actions }: { turn: ShownTurn; actions: ThreadActions }) {
  const [copied, setCopied] = useState(false);
  return (
    <>
      {turn.cites.length > 0 && (
        <div className="flex flex-wrap items-center gap-1.5">
          <span className="mr-1 text-xs font-medium text-stone-500">Where it was said</span>
          {turn.cites.map((cite) => (
            <button
              key={cite.ms}
              type="button"
              aria-label={`Read it at ${cite.stamp}`}
              aria-pressed={actions.sheetMs === cite.ms}
              onClick={() => actions.openCited(cite.ms)}
              className="rounded-full bg-sky-50 px-2.5 py-0.5 text-xs font-medium text-sky-800 tabular-nums hover:bg-sky-100 aria-pressed:bg-sky-700 aria-pressed:text-white"
            >
              {cite.stamp}
            </button>
          ))}
        </div>
      )}
      {turn.invented.length > 0 && (
        <p className="flex items-start gap-1.5 text-[13px] text-amber-800">
          <Icon name="exclamationmark.triangle" size={14} className="mt-0.5 shrink-0" />
          Not in this lecture’s transcript: {turn.invented.join(", ")}. Check before you rely on it.
        </p>
      )}
      <div className="flex flex-wrap items-center gap-1">
        <button
          type="button"
          className={button({ kind: "quiet", size: "sm" })}
          onClick={() => void actions.copy(turn.text).then(() => setCopied(true), logFailure("copy a chat answer"))}
        >
          <Icon name={copied ? "checkmark" : "doc.on.doc"} size={14} />
          {copied ? "Copied" : "Copy"}
        </button>
        {turn.sources.length > 0 && <Sources sources={turn.sources} open={actions.openLink} />}
        {turn.offerElsewhere && actions.elsewhere && (
          <button type="button" className={button({ kind: "secondary", size: "sm" })} onClick={actions.elsewhere.ask}>
            <Icon name="arrow.up.right" size={14} />
            Ask {actions.elsewhere.name}
          </button>
        )}
      </div>
    </>
  );
}

function SiteMark({ source }: { source: ShownSource }) {
  return source.icon ? (
    <img src={source.icon} alt="" className="size-4 rounded-full bg-white ring-2 ring-white" />
  ) : (
    <span aria-hidden className="grid size-4 place-items-center rounded-full bg-stone-200 text-[9px] font-semibold text-stone-700 uppercase ring-2 ring-white">
      {siteInitial(source.site)}
    </span>
  );
}

function Sources({ sources, open }: { sources: ShownSource[]; open(url: string): void }) {
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger className={button({ kind: "quiet", size: "sm" })}>
        <span className="flex -space-x-1">
          {sources.slice(0, 3).map((source) => (
            <SiteMark key={source.url} source={source} />
          ))}
        </span>
        Sources
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="start" sideOffset={6} className="z-50 max-w-sm rounded-xl border border-stone-200 bg-white p-1 shadow-lg">
          {sources.map((source) => (
            <DropdownMenu.Item
              key={source.url}
              onSelect={() => open(source.url)}
              className="flex cursor-pointer items-center gap-2.5 rounded-lg px-2.5 py-2 text-sm outline-none data-[highlighted]:bg-stone-100"
            >
              <SiteMark source={source} />
              <span className="min-w-0">
                <span className="block text-xs text-stone-500">{source.site}</span>
                <span className="block truncate text-stone-900">{source.title || source.url}</span>
              </span>
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

// The question box: sends on Return (not with Shift, not while composing), at most 2000 characters. With
// `takesFocus` it takes focus when it comes and focus is nowhere, as when it replaces the box a question was typed in.
export function QuestionBox({ draft, busy, onDraft, onAsk, big, takesFocus }: { draft: string; busy: boolean; onDraft(text: string): void; onAsk(): void; big?: boolean; takesFocus?: boolean }) {
  const ready = !busy && draft.trim() !== "";
  const area = useRef<HTMLTextAreaElement | null>(null);
  useEffect(() => {
    if (takesFocus && (document.activeElement === null || document.activeElement === document.body)) area.current?.focus();
    // Only when it comes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    const node = area.current;
    if (!node) return;
    node.style.height = "auto";
    node.style.height = `${Math.min(node.scrollHeight, 200)}px`;
  }, [draft]);
  return (
    <form
      className={clsx("flex items-end gap-2 rounded-3xl border border-stone-200 bg-white p-2 pl-4 shadow-sm focus-within:border-sky-600 focus-within:ring-1 focus-within:ring-sky-600", big && "py-3")}
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) onAsk();
      }}
    >
      <textarea
        ref={area}
        rows={1}
        maxLength={2000}
        aria-label="Ask about this lecture"
        placeholder="Quick question about this lecture"
        value={draft}
        onChange={(event) => onDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            if (ready) onAsk();
          }
        }}
        className="max-h-[200px] min-h-6 flex-1 resize-none self-center bg-transparent py-1 text-[15px] leading-6 text-stone-900 outline-none placeholder:text-stone-400"
      />
      <button type="submit" disabled={!ready} aria-label="Ask" className="grid size-9 shrink-0 place-items-center rounded-full bg-stone-900 text-white transition-colors hover:bg-stone-700 disabled:bg-stone-200 disabled:text-stone-400">
        <Icon name="arrow.up" size={18} strokeWidth={2} />
      </button>
    </form>
  );
}
