import { createStore, type StoreApi } from "zustand/vanilla";
import { citedLine, type LiveLine } from "./live-lines";
import { rowTop, rowWindow, type RowWindow } from "./transcript-window";

// Within this distance of the bottom the transcript keeps following the newest line.
export const FOLLOW_SLACK_PX = 32;

// The transcript list's scroll box, as read from the page.
export interface ScrollBox {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

export interface TranscriptFollowState {
  // Whether the list keeps the newest line in view.
  following: boolean;
  // The line a citation lit.
  lit: string | null;
  // The mini window's last lines: how many first lines are left out while `first` is the first given line.
  dropped: { first: string; count: number } | null;
  // Drawn rows' heights at the list's width.
  heights: { width: number; of: ReadonlyMap<string, number> };
  // The view relative to the first row, as the row window reads it.
  view: { top: number; height: number };
}

type Row = Pick<LiveLine, "id">;
// A drawn row's top in the list's scroll content, or null when the row is not drawn.
export type RowTopOf = (id: string) => number | null;

// Where the live transcript is scrolled and why: following the newest line until the reader scrolls up, kept on
// the row the reader sees while rows above are measured, and moved to a cited line, also one not drawn yet.
export class TranscriptFollow {
  readonly store: StoreApi<TranscriptFollowState> = createStore<TranscriptFollowState>()(() => ({
    following: true,
    lit: null,
    dropped: null,
    heights: { width: 0, of: new Map() },
    view: { top: 0, height: 0 },
  }));
  private lastTop = 0;
  private scrolledOnce = false;
  // The row the reader sees first and its distance from the view's top, kept there as rows above are drawn.
  private anchor: { id: string; at: number } | null = null;
  // A cited line not yet drawn: scrolled to once the window has drawn it.
  private jumpTo: string | null = null;

  get state(): TranscriptFollowState {
    return this.store.getState();
  }

  follow(on: boolean): void {
    if (this.state.following !== on) this.store.setState({ following: on });
  }

  // The lines drawn of those given: in the mini window, without the first lines it could not show whole.
  shown<L extends Row>(given: readonly L[], wholeLines: boolean): { lines: readonly L[]; drop: number } {
    const { dropped } = this.state;
    const drop = wholeLines && dropped?.first === (given[0]?.id ?? "") ? dropped.count : 0;
    return { lines: drop > 0 ? given.slice(drop) : given, drop };
  }

  // In the mini window, a first line cut by the list's top is left out until the next line comes.
  dropCutFirst(given: readonly Row[], wholeLines: boolean, box: ScrollBox): void {
    const { drop } = this.shown(given, wholeLines);
    if (!wholeLines || drop >= given.length - 1 || box.scrollHeight <= box.clientHeight) return;
    this.store.setState({ dropped: { first: given[0]?.id ?? "", count: drop + 1 } });
  }

  // The rows to draw (all of the mini window's last lines).
  window(ids: readonly string[], wholeLines: boolean): RowWindow {
    const { heights, view, following } = this.state;
    if (wholeLines) return { start: 0, end: ids.length, before: 0, after: 0 };
    return rowWindow(ids, heights.of, following ? { top: "end", height: view.height } : view);
  }

  // The reader scrolled: near the bottom it follows again, scrolled up it stops.
  scrolled(box: ScrollBox): void {
    if (box.scrollHeight - box.scrollTop - box.clientHeight <= FOLLOW_SLACK_PX) this.follow(true);
    else if (box.scrollTop < this.lastTop) this.follow(false);
    this.lastTop = box.scrollTop;
  }

  // The list was scrolled to `top` by the page (as the browser clamped it), which is no scroll of the reader's.
  movedTo(top: number): void {
    this.lastTop = top;
  }

  // `top` is the view's top from the first row's; `first` the first row in view, with its top from the view's.
  viewed(top: number, height: number, first: { id: string; at: number } | null): void {
    const { view } = this.state;
    if (view.top !== top || view.height !== height) this.store.setState({ view: { top, height } });
    this.anchor = first;
  }

  // How to scroll to the newest line, or null when not following: at once the first time, then smoothly.
  toBottom(reducedMotion: boolean): ScrollBehavior | null {
    if (!this.state.following) return null;
    const behavior = this.scrolledOnce && !reducedMotion ? "smooth" : "auto";
    this.scrolledOnce = true;
    return behavior;
  }

  // The drawn rows' heights at the list's width; a new width measures all rows afresh.
  measured(width: number, rows: Iterable<[string, number]>): void {
    const { heights } = this.state;
    const of = new Map(width === heights.width ? heights.of : []);
    let changed = width !== heights.width;
    for (const [id, height] of rows) {
      if (of.get(id) !== height) {
        of.set(id, height);
        changed = true;
      }
    }
    if (changed) this.store.setState({ heights: { width, of } });
  }

  // After a draw: the list's new scroll top, or null to leave it. A cited line now drawn goes a third of the way
  // down (`jumped`); else, not following, the reader's first row stays where it was in the view.
  afterDraw(box: ScrollBox, rowTopOf: RowTopOf): { top: number; jumped: boolean } | null {
    const jumped = this.jumpTo === null ? null : rowTopOf(this.jumpTo);
    if (jumped !== null) {
      this.jumpTo = null;
      return { top: jumped - box.clientHeight / 3, jumped: true };
    }
    const anchor = this.anchor;
    const kept = !this.state.following && anchor ? rowTopOf(anchor.id) : null;
    if (kept === null || !anchor) return null;
    const moved = kept - box.scrollTop - anchor.at;
    return Math.abs(moved) >= 1 ? { top: box.scrollTop + moved, jumped: false } : null;
  }

  // A citation lights its line and stops following. A drawn line is scrolled to a third of the way down (the
  // answer); a line far away moves the window there at once, and the next draw lands on it.
  cite(lines: readonly LiveLine[], ms: number, box: ScrollBox, rowTopOf: RowTopOf): number | null {
    const line = citedLine(lines, ms);
    if (!line) return null;
    this.follow(false);
    this.store.setState({ lit: line.id });
    const drawn = rowTopOf(line.id);
    if (drawn !== null) return drawn - box.clientHeight / 3;
    this.jumpTo = line.id;
    this.anchor = null;
    const ids = lines.map((each) => each.id);
    this.store.setState({ view: { top: rowTop(ids, this.state.heights.of, lines.indexOf(line)) - box.clientHeight / 3, height: box.clientHeight } });
    return null;
  }
}
