import clsx from "clsx";
import { useMemo } from "react";
import { useStore } from "zustand";
import type { Clock } from "../shared/logic/clock";
import { ageText } from "../shared/logic/time-texts";
import type { Fact } from "./asks";
import { button } from "../shared/ui/buttons";
import { SearchField, TranscriptSections } from "./transcript-view";
import type { Section } from "./transcript";
import { Icon } from "../shared/ui/icon";
import type { ChatModel } from "../chat/chat-model";
import { shownTurns } from "../chat/shown-turn";
import { QuestionBox, Thread, type ThreadActions } from "../chat/thread";

export interface AskViewProps {
  chat: ChatModel;
  clock: Clock;
  facts: Fact[];
  sheetMs: number | null;
  sheetSections: Section[];
  query: string;
  jump: number;
  onQuery(query: string): void;
  openCited(ms: number): void;
  closeCited(): void;
  openLink(url: string): void;
  copy(text: string): Promise<void>;
  // The outside app under the start view ("Or use … instead"), and the one offered on uncovered answers.
  switchLink: { text: string; onClick(): void } | null;
  elsewhere: ThreadActions["elsewhere"];
  onAsk(question: string): void;
}

export function AskView(props: AskViewProps) {
  const { chat, facts } = props;
  const state = useStore(chat.store);
  const turns = useMemo(() => shownTurns(state.turns), [state.turns]);
  const ask = (question?: string) => (question === undefined ? void chat.ask() : props.onAsk(question));

  if (turns.length === 0) {
    return (
      <div className="h-full overflow-y-auto">
        <div className="mx-auto flex min-h-full max-w-[720px] flex-col justify-center gap-6 px-8 py-10">
          <h2 className="text-center text-[26px] font-semibold tracking-tight text-stone-900">What do you want to go over?</h2>
          <div className="grid grid-cols-2 gap-3">
            {facts.map((fact) => (
              <button
                key={fact.key}
                type="button"
                aria-label={`${fact.label}: ${fact.eyebrow}, ${fact.value}, ${fact.detail}`}
                onClick={() => ask(fact.question)}
                className="flex flex-col items-start gap-1 rounded-2xl border border-stone-200 bg-white p-4 text-left shadow-xs transition hover:border-stone-300 hover:shadow-sm"
              >
                <span className="text-xs font-semibold tracking-wide text-stone-500 uppercase">{fact.eyebrow}</span>{" "}
                <span className="line-clamp-1 text-lg font-semibold text-stone-900">{fact.value}</span>{" "}
                <span className="line-clamp-1 text-sm text-stone-500">{fact.detail}</span>
              </button>
            ))}
          </div>
          <QuestionBox draft={state.draft} busy={state.busy} onDraft={(text) => chat.setDraft(text)} onAsk={() => ask()} big />
          {props.switchLink && (
            <p className="text-center text-sm text-stone-500">
              Or{" "}
              <button type="button" className="font-medium text-sky-700 underline-offset-2 hover:underline" onClick={props.switchLink.onClick}>
                {props.switchLink.text}
              </button>
            </p>
          )}
        </div>
      </div>
    );
  }

  const actions: ThreadActions = {
    clock: props.clock,
    sheetMs: props.sheetMs,
    retry: () => chat.retry(),
    openCited: props.openCited,
    openLink: props.openLink,
    copy: props.copy,
    elsewhere: props.elsewhere,
  };
  return (
    <div className="flex h-full">
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="min-h-0 flex-1 overflow-y-auto">
          <Thread turns={turns} actions={actions} />
        </div>
        <div className="mx-auto flex w-full max-w-[720px] flex-col gap-2 px-8 pt-2 pb-5">
          <div className="flex flex-wrap gap-1.5">
            {facts.map((fact) => (
              <button
                key={fact.key}
                type="button"
                aria-label={`${fact.label}: ${fact.chip}`}
                disabled={state.busy}
                onClick={() => ask(fact.question)}
                className="rounded-full border border-stone-200 bg-white px-3 py-1 text-[13px] text-stone-700 hover:border-stone-300 hover:text-stone-900 disabled:opacity-50"
              >
                {fact.chip}
              </button>
            ))}
          </div>
          <QuestionBox draft={state.draft} busy={state.busy} onDraft={(text) => chat.setDraft(text)} onAsk={() => ask()} takesFocus />
        </div>
      </div>
      {props.sheetMs !== null && (
        <aside aria-label="Transcript" className="flex w-[380px] shrink-0 flex-col border-l border-stone-200 bg-stone-50">
          <header className="flex items-center gap-2 px-5 pt-5 pb-3">
            <h2 className="flex-1 text-[15px] font-semibold text-stone-900">Transcript</h2>
            <button type="button" aria-label="Close the transcript" className={button({ kind: "quiet", size: "sm" })} onClick={props.closeCited}>
              <Icon name="xmark" size={15} />
            </button>
          </header>
          <div className="px-5 pb-3">
            <SearchField query={props.query} onQuery={props.onQuery} label="Search the lecture" />
          </div>
          <div data-scroller className="min-h-0 flex-1 overflow-y-auto px-3 pb-10">
            <TranscriptSections sections={props.sheetSections} jump={props.jump} place="third" onAsk={props.onAsk} />
          </div>
        </aside>
      )}
    </div>
  );
}

export function ChatsSide({ chat, clock, onNew, onOpen }: { chat: ChatModel; clock: Clock; onNew(): void; onOpen(id: string): void }) {
  const { chats, chatId } = useStore(chat.store);
  return (
    <section aria-label="Chats" className="flex flex-col gap-1">
      <header className="flex items-center justify-between px-2 pb-1">
        <h2 className="text-xs font-semibold tracking-wide text-stone-600 uppercase">Chats</h2>
        <button type="button" onClick={onNew} className="flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium text-stone-600 hover:bg-stone-200/70 hover:text-stone-900">
          <Icon name="square.and.pencil" size={12} /> New
        </button>
      </header>
      {chats.length === 0 ? (
        <p className="px-2 text-[13px] text-stone-500">Your chats about this lecture stay here.</p>
      ) : (
        <ul className="flex flex-col gap-0.5">
          {chats.map((item) => (
            <li key={item.id}>
              <button
                type="button"
                aria-current={item.id === chatId || undefined}
                onClick={() => onOpen(item.id)}
                className={clsx(
                  "flex w-full flex-col rounded-lg px-2 py-1.5 text-left hover:bg-stone-200/60",
                  "aria-[current=true]:bg-white aria-[current=true]:shadow-sm",
                )}
              >
                <span className="truncate text-[13px] font-medium text-stone-800">{item.title}</span>
                {!Number.isNaN(Date.parse(item.updated_at)) && <span className="text-xs text-stone-600">{ageText(Date.parse(item.updated_at), clock.now())}</span>}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
