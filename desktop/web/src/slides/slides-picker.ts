import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import type { Deck, DeckGuess } from "@tarvik/api/records";
import type { AddOutcome } from "../files/course-file";
import { addCourseFile, dropProblemText } from "../files/course-files";
import { browserPlace } from "../platform/browser-words";

// Today's slides for a class: the service's guess, the class's decks, and the student's picks.

export const MAX_PICKS = 8;
// The extension lives in the browser the student added it to, most likely their default one: the note names that
// browser when the program knows it.
export function browserTabNote(browser: string | null): string {
  return `In ${browserPlace(browser)}, open it, then Tarvik › Use for my class`;
}
export const ADD_FAILED_NOTE = "Couldn’t add it. Try again.";

export interface PickerState {
  classId: string | null;
  status: "idle" | "loading" | "ready" | "unavailable";
  guess: DeckGuess["guess"];
  decks: Deck[];
  picked: string[];
  changed: boolean;
  open: boolean;
  reading: string | null;
  note: string | null;
  first: string[] | null;
}

export interface LiveOptions {
  picks: string[];
  first: string[] | null;
  send(deckIds: string[]): void;
}

const idle = (): PickerState => ({
  classId: null,
  status: "idle",
  guess: null,
  decks: [],
  picked: [],
  changed: false,
  open: false,
  reading: null,
  note: null,
  first: null,
});

// Adds a course file to a class as a new deck (the course-file reader, loaded on first use).
export type AddFile = (api: Pick<ApiClient, "addMaterial">, classId: string, file: File) => Promise<AddOutcome>;

const sameIds = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((id, i) => id === b[i]);

export class SlidesPicker {
  readonly store: StoreApi<PickerState> = createStore<PickerState>(idle);
  private loads = 0;
  // The guessed deck when the student first changed this class's picks, and whether those picks went to a start.
  private basis: string | null = null;
  private used = false;
  private live: { baseline: string[]; send(deckIds: string[]): void } | null = null;
  // The picks a live lecture's picker was closed with, for a file that finishes reading after the close.
  private closedLive: { picks: string[]; send(deckIds: string[]): void } | null = null;

  constructor(
    private readonly api: Pick<ApiClient, "getClassSlides" | "addMaterial">,
    private readonly addCourse: AddFile = addCourseFile,
  ) {}

  private get state() {
    return this.store.getState();
  }

  async load(classId: string) {
    const load = ++this.loads;
    if (this.state.classId !== classId) {
      const { open, first, picked } = this.state;
      this.store.setState({ ...idle(), classId, open, first, picked: this.live ? picked : [] });
      this.basis = null;
      this.used = false;
    }
    this.store.setState({ status: "loading" });
    try {
      const answer = await this.api.getClassSlides(classId);
      if (load !== this.loads) return;
      const guessed = answer.guess?.deck_id ?? null;
      const keep = this.live !== null || (this.state.changed && guessed === this.basis && !this.used);
      if (!keep) {
        this.basis = guessed;
        this.used = false;
      }
      this.store.setState({
        status: "ready",
        guess: answer.guess,
        decks: answer.decks,
        ...(keep ? {} : { picked: guessed ? [guessed] : [], changed: false }),
      });
    } catch {
      if (load === this.loads) this.store.setState({ status: "unavailable" });
    }
  }

  toggle(deckId: string) {
    const { picked, changed, guess } = this.state;
    if (!changed) this.basis = guess?.deck_id ?? null;
    if (picked.includes(deckId)) this.store.setState({ picked: picked.filter((id) => id !== deckId), changed: true, note: null });
    else if (picked.length < MAX_PICKS) this.store.setState({ picked: [...picked, deckId], changed: true, note: null });
  }

  // The deck ids a start sends: nothing unless the student changed this class's picks away from the guess.
  startPick(classId: string): string[] | undefined {
    const { classId: current, changed, picked, guess } = this.state;
    if (current !== classId || !changed) return undefined;
    this.used = true;
    return guess && sameIds(picked, [guess.deck_id]) ? undefined : [...picked];
  }

  browserTab(browser: string | null) {
    this.store.setState({ note: browserTabNote(browser) });
  }

  // Opens the picker; for a live lecture, with its current picks and a callback that sends changed picks on close.
  openFor(classId: string, live?: LiveOptions) {
    this.live = live ? { baseline: [...live.picks], send: live.send } : null;
    this.closedLive = null;
    this.store.setState({ open: true, ...(live ? { picked: [...live.picks], first: live.first } : {}) });
    void this.load(classId);
  }

  close() {
    const live = this.live;
    this.live = null;
    this.store.setState({ open: false });
    if (!live) return;
    this.closedLive = { picks: [...this.state.picked], send: live.send };
    if (!sameIds(live.baseline, this.state.picked)) live.send([...this.state.picked]);
  }

  // A dropped or chosen course file becomes a new deck of the class, which is then picked. One file at a time.
  async addFile(file: File) {
    const { classId, reading } = this.state;
    if (classId === null || reading !== null) return;
    this.store.setState({ reading: `Reading ${file.name}…`, note: null });
    const outcome = await this.addCourse(this.api, classId, file).catch(() => null);
    if (this.state.classId !== classId) return;
    this.store.setState({ reading: null });
    if (!outcome?.added) {
      this.store.setState({ note: outcome ? dropProblemText(outcome.reason) : ADD_FAILED_NOTE });
      return;
    }
    const closed = this.closedLive;
    if (closed) {
      const picks = closed.picks.includes(outcome.deckId) ? closed.picks : [...closed.picks, outcome.deckId].slice(0, MAX_PICKS);
      closed.picks = picks;
      closed.send([...picks]);
      return;
    }
    await this.load(classId);
    if (this.state.classId === classId && !this.state.picked.includes(outcome.deckId)) this.toggle(outcome.deckId);
  }
}
