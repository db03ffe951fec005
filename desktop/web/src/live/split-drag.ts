import { createStore, type StoreApi } from "zustand/vanilla";
import { keyShare, snapShare, type SplitGeometry, type SplitKey } from "./chat-split";

// A press turns into a drag once the pointer has moved this far, so a click or a double click moves nothing.
export const DRAG_START_PX = 3;
const SPLIT_KEYS = new Set<string>(["ArrowUp", "ArrowDown", "Home", "End"]);

export interface SplitDragState {
  // The share the drag shows now; null while no drag moves the separator.
  dragged: number | null;
  // A snap that jumps further than the pointer moved glides there instead of leaping.
  gliding: boolean;
}

interface Press {
  y: number;
  lastY: number;
  // The chat's height when pressed, in px.
  chat: number;
  moved: boolean;
}

// The separator between the live page's transcript and chat: idle, pressed, then dragging once the pointer moved
// DRAG_START_PX; a drag shows its share while it lasts and hands it over when released.
export class SplitDrag {
  readonly store: StoreApi<SplitDragState> = createStore<SplitDragState>()(() => ({ dragged: null, gliding: false }));
  private press: Press | null = null;

  get state(): SplitDragState {
    return this.store.getState();
  }

  down(y: number, chatHeight: number): void {
    this.press = { y, lastY: y, chat: chatHeight, moved: false };
  }

  // `chatHeight` is the chat's height as drawn now, in px.
  move(y: number, shape: SplitGeometry | null, chatHeight: number, reducedMotion: boolean): void {
    const press = this.press;
    if (!press || !shape) return;
    if (!press.moved && Math.abs(y - press.y) < DRAG_START_PX) return;
    press.moved = true;
    const next = snapShare(shape, (press.chat + press.y - y) / shape.page);
    const jumpPx = Math.abs(next * shape.page - chatHeight);
    this.store.setState({ dragged: next, gliding: jumpPx > Math.abs(y - press.lastY) + 1 && !reducedMotion });
    press.lastY = y;
  }

  // The share a drag ended on, or null when the press never became a drag.
  up(): number | null {
    const moved = this.press?.moved ?? false;
    const { dragged } = this.state;
    this.press = null;
    this.store.setState({ dragged: null, gliding: false });
    return moved ? dragged : null;
  }
}

// A key on the separator: the share it chooses (null: the page's own split again) and whether the key is used up,
// or null for a key that does nothing there.
export function splitKeyAction(key: string, shape: SplitGeometry | null, chatHeight: number, share: number | null): { share: number | null; consumed: boolean } | null {
  if (!shape) return null;
  if (SPLIT_KEYS.has(key)) return { share: keyShare(shape, chatHeight, key as SplitKey), consumed: true };
  if (key === "Enter" && share !== null) return { share: null, consumed: false };
  return null;
}
