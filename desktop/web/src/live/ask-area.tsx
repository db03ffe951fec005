import { useMemo, type ReactNode } from "react";
import type { ChatModel, ChatState } from "../chat/chat-model";
import { shownTurns } from "../chat/shown-turn";
import { QuestionBox, Thread, type ThreadActions } from "../chat/thread";
import { Cube } from "../shared/ui/mascot/cube";
import { Flame } from "../shared/ui/mascot/flame";
import { Icon } from "../shared/ui/icon";
import type { AskChip } from "./live-lines";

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

// The chat with the lecture: a welcome with the ready-made questions until the first, then the thread.
export function AskArea({ chat, chatting, turns, chips, busy, draft, big, discussion, onChip, actions }: AskAreaProps) {
  const welcome = discussion ? "Your turn to talk?" : "Stuck on something?";
  const shown = useMemo(() => shownTurns(turns), [turns]);
  const chipRow = (
    <div className="flex flex-wrap gap-1.5">
      {chips.map((chip) => (
        <ChipButton
          key={chip.key}
          chip={chip}
          disabled={busy}
          onChip={onChip}
          className="flex items-center gap-1.5 rounded-full border border-stone-200 bg-white px-3 py-1 text-[13px] text-stone-700 hover:border-stone-300 hover:text-stone-900 disabled:opacity-50"
        >
          <Icon name={chip.icon} size={13} />
          {chip.label}
        </ChipButton>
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
              <ChipButton
                key={chip.key}
                chip={chip}
                disabled={busy}
                onChip={onChip}
                className="flex items-center gap-3 rounded-2xl border border-stone-200 bg-white p-3 text-left shadow-xs hover:border-stone-300 hover:shadow-sm disabled:opacity-50"
              >
                <span className="grid size-9 place-items-center rounded-xl bg-stone-100 text-stone-700">
                  <Icon name={chip.icon} size={17} />
                </span>
                <span className="flex flex-col">
                  <span className="text-sm font-semibold text-stone-900">{chip.label}</span>{" "}
                  <span className="text-xs text-stone-500">{chip.fact}</span>
                </span>
              </ChipButton>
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

// A ready-made question, announced with what it asks about.
function ChipButton({ chip, disabled, onChip, className, children }: { chip: AskChip; disabled: boolean; onChip(chip: AskChip): void; className: string; children: ReactNode }) {
  return (
    <button type="button" aria-label={`${chip.label}: ${chip.fact}`} disabled={disabled} onClick={() => onChip(chip)} className={className}>
      {children}
    </button>
  );
}
