import { SHELL_COMMANDS, type ShellIpc } from "./ipc";
import { logFailure } from "./page-log";

// The attribute that makes an element a handle of its window, like a title bar: pressing the primary button on
// it moves the window with the pointer, and a double press maximizes the window or brings it back.
export const DRAG_REGION = "data-tv-drag-region";

// Controls inside a drag region keep their own presses.
const CONTROLS = [
  "button",
  "a[href]",
  "input",
  "select",
  "textarea",
  "label",
  "summary",
  "[contenteditable]:not([contenteditable='false'])",
  "[tabindex]:not([tabindex='-1'])",
  ...["button", "link", "tab", "menuitem", "radio", "checkbox", "switch", "slider", "separator"].map((role) => `[role='${role}']`),
].join(", ");

export type DragAction = "drag" | "maximize";

export function dragRegionAction(press: Pick<MouseEvent, "button" | "detail" | "target">): DragAction | null {
  if (press.button !== 0 || !(press.target instanceof Element)) return null;
  const region = press.target.closest(`[${DRAG_REGION}]`);
  if (!region) return null;
  const control = press.target.closest(CONTROLS);
  if (control && region.contains(control)) return null;
  return press.detail === 2 ? "maximize" : "drag";
}

// Lets the page's drag regions move its window. A press the native side can no longer follow (the button was let
// go before the command arrived) moves nothing, and the page need not hear about it.
export function startWindowDrags(doc: Document, ipc: Pick<ShellIpc, "invoke">): () => void {
  const press = (event: MouseEvent) => {
    const action = event.defaultPrevented ? null : dragRegionAction(event);
    if (!action) return;
    // No text selection and no focus change from a press that moves the window.
    event.preventDefault();
    const command = action === "drag" ? SHELL_COMMANDS.startDragging : SHELL_COMMANDS.toggleMaximize;
    ipc.invoke(command).catch(logFailure(`run ${command}`));
  };
  doc.addEventListener("mousedown", press);
  return () => doc.removeEventListener("mousedown", press);
}
