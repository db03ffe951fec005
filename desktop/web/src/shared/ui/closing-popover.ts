import { useLayoutEffect, useRef } from "react";
import type { Clock } from "../logic/clock";
import { CLOSING_DELAY_MS, useClosingDelay } from "./closing-delay";

// A popover or menu that keeps drawing while it closes: its content stays mounted (Radix's `forceMount`) with
// `data-state="closed"` for the exit to style, then goes. Focus goes back to the trigger as the close begins, not
// when the content goes, unless the student pressed or moved focus elsewhere. `instant` closes without the exit.
export function useClosingPopover(open: boolean, { clock, instant = false }: { clock: Clock; instant?: boolean }) {
  const closing = useClosingDelay(open, null, { clock, delay_ms: instant ? 0 : CLOSING_DELAY_MS });
  const triggerRef = useRef<HTMLButtonElement>(null);
  const outside = useRef(false);
  const wasOpen = useRef(open);
  useLayoutEffect(() => {
    if (open) outside.current = false;
    else if (wasOpen.current && !outside.current) triggerRef.current?.focus();
    wasOpen.current = open;
  }, [open]);
  return {
    rendered: closing.rendered,
    triggerRef,
    contentProps: {
      forceMount: true as const,
      onInteractOutside: () => {
        outside.current = true;
      },
      onCloseAutoFocus: (event: Event) => event.preventDefault(),
    },
  };
}

// The exit the content plays while closing; it takes no pointer while it fades.
export const closingPopoverClass =
  "transition-[opacity,scale] duration-180 ease-in data-[state=closed]:pointer-events-none data-[state=closed]:scale-97 data-[state=closed]:opacity-0";
