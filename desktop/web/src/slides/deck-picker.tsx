import * as Popover from "@radix-ui/react-popover";
import clsx from "clsx";
import { useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import type { Deck } from "@tarvik/api/records";
import { CourseFileDrop, useFileDrop } from "../files/course-file-drop";
import { useBrowserName } from "../platform/browser-name";
import { browserTabLabel } from "../platform/browser-words";
import { displayTitle, shortTitle } from "./deck-label";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import { deckGroups, deckRow, matchesQuery, whyText } from "./deck-texts";
import type { SlidesPicker } from "./slides-picker";

// Today's slides: a chip that shows the chosen decks and opens the picker, a popover listing the class's decks.

// Where the chip sits: a class page (the picks for the next start) or the live page (the lecture's decks).
export type ChipPlace = { on: "class" } | { on: "live"; decks: readonly Pick<Deck, "id" | "title">[]; fresh: boolean };

interface DeckPickerProps {
  picker: SlidesPicker;
  place: ChipPlace;
  // Opens the picker: for a class, on its decks; for a live lecture, on the lecture's current picks.
  onOpen(): void;
}

const KIND_GLYPH: Record<Deck["kind"], IconName> = { slides: "sparkles.rectangle.stack", pdf: "doc.on.doc", document: "text.alignleft", page: "globe" };
const EDGE_PX = 12;

export function DeckPicker({ picker, place, onOpen }: DeckPickerProps) {
  const state = useStore(picker.store);
  const chosen: readonly Pick<Deck, "id" | "title">[] =
    place.on === "live" ? place.decks : state.picked.flatMap((id) => state.decks.filter((deck) => deck.id === id));
  return (
    <PickerRoot picker={picker} onOpen={onOpen}>
      <Chip place={place} chosen={chosen} loading={place.on === "class" && state.status === "loading" && chosen.length === 0} />
    </PickerRoot>
  );
}

// The picker opened from a button of the caller's, as the review's "Add slides" and "Change slides".
export function DeckPickerButton({ picker, onOpen, className, children }: { picker: SlidesPicker; onOpen(): void; className: string; children: ReactNode }) {
  return (
    <PickerRoot picker={picker} onOpen={onOpen}>
      <Popover.Trigger className={className}>{children}</Popover.Trigger>
    </PickerRoot>
  );
}

// The popover; `children` holds its trigger.
function PickerRoot({ picker, onOpen, children }: { picker: SlidesPicker; onOpen(): void; children: ReactNode }) {
  const open = useStore(picker.store, (state) => state.open);
  return (
    <Popover.Root open={open} onOpenChange={(next) => (next ? onOpen() : picker.close())}>
      {children}
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={6}
          collisionPadding={EDGE_PX}
          aria-label="Today’s slides"
          className="z-50 flex max-h-[var(--radix-popover-content-available-height)] w-[min(380px,calc(100vw-24px))] flex-col overflow-hidden rounded-2xl border border-stone-200 bg-white shadow-xl"
        >
          <PickerBody picker={picker} />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

function Chip({ place, chosen, loading }: { place: ChipPlace; chosen: readonly Pick<Deck, "id" | "title">[]; loading: boolean }) {
  if (loading) return <span className="text-sm text-stone-500">Finding today’s slides…</span>;
  const first = chosen[0];
  if (!first) {
    return (
      <Popover.Trigger className="inline-flex h-8 items-center gap-1.5 rounded-full border border-dashed border-stone-300 px-3 text-[13px] font-medium text-stone-600 hover:border-stone-400 hover:text-stone-900">
        <Icon name="plus" size={14} />
        Add slides
      </Popover.Trigger>
    );
  }
  const title = shortTitle(first.title);
  const more = chosen.length - 1;
  if (place.on === "live") {
    return (
      <Popover.Trigger
        aria-label={`Today’s slides: ${title}${more > 0 ? ` and ${more} more` : ""}. Change`}
        data-fresh={place.fresh || undefined}
        className="inline-flex h-8 max-w-[280px] min-w-0 items-center gap-1.5 rounded-full bg-stone-100 px-3 text-[13px] font-medium text-stone-700 transition-colors hover:bg-stone-200 data-[fresh]:bg-sky-100 data-[fresh]:text-sky-900"
      >
        <Icon name="sparkles.rectangle.stack" size={14} />
        <span className="truncate">{title}</span>
        {/* The count is drawn, not written: the name says it in words ("and 1 more"). */}
        {more > 0 && <span aria-hidden data-more={`+${more}`} className="shrink-0 text-stone-600 before:content-[attr(data-more)]" />}
        <Icon name="chevron.down" size={12} className="shrink-0" />
      </Popover.Trigger>
    );
  }
  return (
    <span className="inline-flex min-w-0 items-center gap-2 text-sm text-stone-600">
      <Icon name="sparkles.rectangle.stack" className="shrink-0 text-stone-400" />
      <span className="min-w-0 truncate">
        {title}
        {more > 0 && <span className="text-stone-400"> +{more}</span>}
      </span>
      <Popover.Trigger aria-label={`Change today’s slides, ${title}`} className="shrink-0 rounded-lg px-1.5 py-0.5 text-sm font-medium text-sky-700 hover:bg-sky-50">
        Change
      </Popover.Trigger>
    </span>
  );
}

function PickerBody({ picker }: { picker: SlidesPicker }) {
  const state = useStore(picker.store);
  const [query, setQuery] = useState("");
  const search = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const browser = useBrowserName();
  // A course file dropped anywhere on the picker becomes a deck of the class.
  const drop = useFileDrop((file) => void picker.addFile(file), state.reading !== null);
  const found = useMemo(() => state.decks.filter((deck) => matchesQuery(deck, query)), [state.decks, query]);
  const guessed = state.first === null && state.guess ? state.decks.find((deck) => deck.id === state.guess!.deck_id) : undefined;
  const showGuess = guessed !== undefined && found.includes(guessed);
  const groups = deckGroups(
    found.filter((deck) => !showGuess || deck !== guessed),
    state.first,
  );

  // Down and Up walk the enabled rows (Up from the first goes back to the search), Home and End jump.
  const onKeyDown = (event: KeyboardEvent) => {
    const rows = [...(list.current?.querySelectorAll<HTMLElement>("[data-deck-row]:not(:disabled)") ?? [])];
    const at = rows.indexOf(document.activeElement as HTMLElement);
    const inSearch = document.activeElement === search.current;
    const go = (target: HTMLElement | null | undefined) => {
      if (!target) return;
      event.preventDefault();
      target.focus();
    };
    if (event.key === "ArrowDown") go(inSearch ? rows[0] : rows[at + 1]);
    else if (event.key === "ArrowUp" && at >= 0) go(at === 0 ? search.current : rows[at - 1]);
    else if (event.key === "Home" && !inSearch) go(rows[0]);
    else if (event.key === "End" && !inSearch) go(rows.at(-1));
  };

  let empty: string | null = null;
  if (state.decks.length === 0) {
    empty = state.status === "unavailable" ? "Couldn’t reach Tarvik. Try again." : state.status === "ready" ? "No slides found for this class yet." : "Finding this class’s slides…";
  } else if (found.length === 0) empty = `Nothing matches “${query.trim()}”`;

  return (
    <div className="flex min-h-0 flex-col" onKeyDown={onKeyDown} {...drop.handlers}>
      <div className="flex flex-col gap-2 border-b border-stone-100 px-4 pt-3.5 pb-3">
        <h2 className="text-sm font-semibold text-stone-900">Today’s slides</h2>
        <label className="flex h-8 items-center gap-2 rounded-lg bg-stone-100 px-2.5 text-stone-500 focus-within:ring-2 focus-within:ring-sky-500/40">
          <Icon name="magnifyingglass" size={14} />
          <input
            ref={search}
            type="search"
            value={query}
            placeholder="Search"
            aria-label="Search the slides"
            onChange={(event) => setQuery(event.target.value)}
            className="min-w-0 flex-1 bg-transparent text-sm text-stone-900 outline-none placeholder:text-stone-400"
          />
        </label>
      </div>
      <div ref={list} className="min-h-0 flex-1 overflow-y-auto px-2 py-2">
        {showGuess && <GuessCard deck={guessed} why={whyText(state.guess!, state.decks)} on={state.picked.includes(guessed.id)} onToggle={() => picker.toggle(guessed.id)} />}
        {empty !== null && <p className="px-2 py-6 text-center text-sm text-stone-500">{empty}</p>}
        {groups.map((group) => (
          <section key={group.label} aria-label={group.label} className="mt-1 first:mt-0">
            <h3 className="px-2 pt-1.5 pb-1 text-[11px] font-semibold tracking-wide text-stone-500 uppercase">{group.label}</h3>
            {group.decks.map((deck) => (
              <DeckRow key={deck.id} deck={deck} on={state.picked.includes(deck.id)} onToggle={() => picker.toggle(deck.id)} />
            ))}
          </section>
        ))}
      </div>
      <footer className="flex flex-col gap-1.5 border-t border-stone-100 px-4 py-3">
        <div className="flex items-center gap-2">
          <button type="button" onClick={() => picker.browserTab(browser)} className="inline-flex h-8 shrink-0 items-center gap-1.5 rounded-lg px-2.5 text-[13px] font-medium text-stone-700 hover:bg-stone-100">
            <Icon name="globe" size={14} />
            {browserTabLabel(browser)}
          </button>
          <CourseFileDrop reading={state.reading} over={drop.over} onFile={(file) => void picker.addFile(file)} />
        </div>
        {state.note && (
          <p role="status" className="text-[13px] text-stone-600">
            {state.note}
          </p>
        )}
      </footer>
    </div>
  );
}

function Tick({ on }: { on: boolean }) {
  return (
    <span className={clsx("grid size-[18px] shrink-0 place-items-center rounded-md border", on ? "border-sky-600 bg-sky-600 text-white" : "border-stone-300 bg-white")}>
      {on && <Icon name="checkmark" size={12} strokeWidth={2.6} />}
    </span>
  );
}

function RowButton({ deck, on, onToggle, children, className }: { deck: Deck; on: boolean; onToggle(): void; children: ReactNode; className: string }) {
  const row = deckRow(deck, useBrowserName());
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={on}
      data-deck-row
      disabled={row.disabled}
      title={row.hint ?? undefined}
      onClick={onToggle}
      className={clsx("flex w-full items-center gap-3 text-left outline-none focus-visible:ring-2 focus-visible:ring-sky-500/50 disabled:opacity-50", className)}
    >
      {children}
    </button>
  );
}

function DeckRow({ deck, on, onToggle }: { deck: Deck; on: boolean; onToggle(): void }) {
  const row = deckRow(deck);
  return (
    <RowButton deck={deck} on={on} onToggle={onToggle} className="rounded-lg px-2 py-1.5 hover:bg-stone-100 disabled:hover:bg-transparent">
      <Tick on={on} />
      <Icon name={KIND_GLYPH[deck.kind]} size={15} className="shrink-0 text-stone-400" />
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm text-stone-900">{row.title}</span>
        {(row.note ?? row.week) && <span className="block text-xs text-stone-500">{row.note ?? row.week}</span>}
      </span>
    </RowButton>
  );
}

function GuessCard({ deck, why, on, onToggle }: { deck: Deck; why: string; on: boolean; onToggle(): void }) {
  const row = deckRow(deck);
  const shown = displayTitle(deck.title);
  const cut = shown.indexOf(" · ");
  const topic = cut === -1 ? shown : shown.slice(cut + 3);
  return (
    <RowButton deck={deck} on={on} onToggle={onToggle} className="mb-2 rounded-xl border border-stone-200 p-2 hover:border-stone-300">
      <span aria-hidden className="flex h-14 w-20 shrink-0 flex-col justify-end rounded-lg bg-gradient-to-br from-sky-100 to-indigo-100 p-1.5">
        <span className="line-clamp-2 text-[9px] leading-tight font-semibold text-sky-950">{topic}</span>
        {deck.module && <span className="truncate text-[8px] text-sky-900/70">{deck.module}</span>}
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium text-stone-900">{shown}</span>
        <span className="block text-xs text-stone-500">{deck.readable ? why : "No words to read"}</span>
        {row.note === "Not read yet" && <span className="mt-0.5 inline-block rounded-full bg-amber-50 px-1.5 text-[11px] text-amber-800">Not read yet</span>}
      </span>
      <Tick on={on} />
    </RowButton>
  );
}
