import type { ApiClient } from "@tarvik/api/client";
import type { LectureModel, LectureState } from "../lecture/lecture-model";
import { deckLabel } from "./deck-label";
import { SlidesPicker } from "./slides-picker";

// Changes a live lecture's slides: the picker opened on its current decks, the picks sent to the service, and the
// switch the service made undone or a failed change retried.
export class LectureSlides {
  readonly picker: SlidesPicker;
  private requests = 0;

  constructor(
    private readonly api: Pick<ApiClient, "getClassSlides" | "pickLectureSlides" | "addMaterial">,
    private readonly lecture: LectureModel,
  ) {
    this.picker = new SlidesPicker(api);
    // A lecture start voids every pick request still out.
    lecture.store.subscribe((state, before) => {
      if (state.status === "starting" && before.status !== "starting") this.requests++;
    });
  }

  open(classId: string, lectureId: string) {
    this.lecture.dismissSwitch();
    const picks = (this.lecture.store.getState().slides?.decks ?? []).map((deck) => deck.id);
    this.picker.openFor(classId, { picks, first: picks.length > 0 ? picks : null, send: (deckIds) => void this.send(lectureId, deckIds, "pick") });
  }

  async send(lectureId: string, deckIds: string[], kind: "pick" | "undo") {
    const request = ++this.requests;
    try {
      const answer = await this.api.pickLectureSlides(lectureId, { deck_ids: deckIds });
      if (request === this.requests) this.lecture.slidesPicked({ decks: answer.decks.map((deck) => ({ ...deck, module: deck.module ?? null })) });
    } catch {
      if (request === this.requests) this.lecture.slidesFailed({ kind, deckIds });
    }
  }

  undo(lectureId: string) {
    const switched = this.lecture.store.getState().switched;
    if (switched) void this.send(lectureId, switched.from, "undo");
  }

  retry(lectureId: string) {
    const trouble = this.lecture.store.getState().trouble;
    if (trouble) void this.send(lectureId, trouble.deckIds, trouble.kind);
  }

  dismiss() {
    this.lecture.dismissSwitch();
  }
}

export interface SlidesToast {
  text: string;
  button: { text: string; label: string; act: "undo" | "retry" } | null;
}

// What the live page's slides toast says, or null when there is nothing to say.
export function slidesToast(state: Pick<LectureState, "switched" | "trouble" | "slides">): SlidesToast | null {
  if (state.trouble?.kind === "undo") return { text: "Couldn’t undo", button: { text: "Try again", label: "Try again: Couldn’t undo", act: "retry" } };
  if (state.trouble) {
    const text = "Couldn’t change the slides";
    return { text, button: { text: "Try again", label: `Try again: ${text}`, act: "retry" } };
  }
  if (!state.switched) return null;
  const deck = state.slides?.decks.find((candidate) => candidate.id === state.switched!.to);
  const label = deck ? deckLabel({ title: deck.title, lecture: deck.lecture ?? undefined }) : "new slides";
  return { text: `Switched to ${label}`, button: { text: "Undo", label: `Undo the switch to ${label}`, act: "undo" } };
}
