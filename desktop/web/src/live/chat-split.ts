// The share of the live page's body that the chat takes in the side and mini layouts, and how drags and keys move
// it. A share is a fraction of the body's inner height; 1 means the chat takes the whole body.

// Room the transcript keeps above the chat unless the chat takes the whole body.
const TRANSCRIPT_ROOM_PX = 44;
// Dragging this far past the line makes the chat take the whole body.
const WHOLE_PULL_PX = 22;
const CHATTING_FLOOR_PX = 240;
const KEY_STEP = 0.05;

export interface SplitGeometry {
  page: number;
  line: number;
  min: number;
  chat: number;
}

export const roundShare = (share: number) => Math.round(share * 1000) / 1000;

// Null while the body has no height yet (hidden, or not laid out): no share can be worked out from it.
export function splitGeometry(page: number, grip: number, floor: number): SplitGeometry | null {
  if (!(page > 0)) return null;
  const line = Math.max(0, Math.min(1, (page - grip - TRANSCRIPT_ROOM_PX) / page));
  return { page, line, min: Math.min(floor / page, line), chat: Math.min(Math.max(floor, CHATTING_FLOOR_PX) / page, line) };
}

export const chatFloor = (chatting: boolean, askHeight: number, roomHeight: number) => (chatting ? CHATTING_FLOOR_PX : askHeight - roomHeight);

export function snapShare(geometry: SplitGeometry, wanted: number): number {
  const { page, line, min, chat } = geometry;
  if (wanted > line) return (wanted - line) * page >= WHOLE_PULL_PX ? 1 : roundShare(line);
  if (wanted < chat) return roundShare(Math.abs(wanted - min) < Math.abs(wanted - chat) ? min : chat);
  return roundShare(wanted);
}

// The separator's reported value and minimum, in percent of the body, from the chat's height as drawn.
export function separatorRange(geometry: SplitGeometry | null, chatHeight: number): { now: number; min: number } {
  return geometry ? { now: Math.round((chatHeight / geometry.page) * 100), min: Math.round(geometry.min * 100) } : { now: 0, min: 0 };
}

export type SplitKey = "ArrowUp" | "ArrowDown" | "Home" | "End";

// The share after a key press on the separator, from the chat's current height in px.
export function keyShare(geometry: SplitGeometry, chatHeight: number, key: SplitKey): number {
  const { page, line, min, chat } = geometry;
  const px = (share: number) => share * page;
  const current = chatHeight > px(line) + 1 ? 1 : chatHeight / page;
  if (key === "Home") return snapShare(geometry, min);
  if (key === "End") return 1;
  if (current === 1) return key === "ArrowUp" ? 1 : roundShare(line);
  if (key === "ArrowUp") {
    if (px(line) - px(current) < 1) return 1;
    if (px(chat) - px(current) >= 1) return roundShare(chat);
    return snapShare(geometry, Math.min(line, current + KEY_STEP));
  }
  if (px(current) - px(chat) < 1 && px(current) - px(min) >= 1) return roundShare(min);
  return snapShare(geometry, Math.min(line, current - KEY_STEP));
}
