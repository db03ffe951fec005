import clsx from "clsx";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { prefersReducedMotion } from "../shared/ui/reduced-motion";
import { chatFloor, separatorRange, splitGeometry } from "./chat-split";
import { SplitDrag, splitKeyAction } from "./split-drag";

// Transcript above, chat below, with a separator that resizes the chat.
export function SplitBody({ chatting, share, onShare, transcript, ask }: { chatting: boolean; share: number | null; onShare(share: number | null): void; transcript: ReactNode; ask: ReactNode }) {
  const body = useRef<HTMLElement | null>(null);
  const grip = useRef<HTMLDivElement | null>(null);
  const askBox = useRef<HTMLElement | null>(null);
  const drag = useMemo(() => new SplitDrag(), []);
  const { dragged, gliding } = useStore(drag.store);
  const shown = dragged ?? share;
  const geometry = () => {
    const page = body.current?.clientHeight ?? 0;
    const room = askBox.current?.querySelector<HTMLElement>("[data-ask-room]")?.offsetHeight ?? 0;
    return splitGeometry(page, grip.current?.offsetHeight ?? 0, chatFloor(chatting, askBox.current?.offsetHeight ?? 0, room));
  };
  const chatHeight = () => askBox.current?.offsetHeight ?? 0;
  // The separator's reported value and minimum, measured whenever the body or the chat changes size.
  const [measured, setMeasured] = useState({ now: 0, min: 0 });
  useEffect(() => {
    const measure = () => {
      const next = separatorRange(geometry(), chatHeight());
      setMeasured((before) => (before.now === next.now && before.min === next.min ? before : next));
    };
    const observer = new ResizeObserver(measure);
    for (const node of [body.current, askBox.current]) if (node) observer.observe(node);
    return () => observer.disconnect();
    // geometry() reads only refs and `chatting`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chatting]);
  return (
    <main ref={body} className="flex min-h-0 flex-1 flex-col">
      <section aria-label="Transcript" className={clsx("min-h-0 flex-1", shown === 1 && "hidden")}>
        {transcript}
      </section>
      <div
        ref={grip}
        role="separator"
        tabIndex={0}
        aria-orientation="horizontal"
        aria-label="Resize the chat"
        aria-valuenow={shown === null ? measured.now : Math.round(shown * 100)}
        aria-valuemin={measured.min}
        aria-valuemax={100}
        className="group flex h-2 shrink-0 cursor-row-resize touch-none items-center justify-center border-t border-stone-200 bg-white outline-none focus-visible:bg-sky-50"
        onKeyDown={(event) => {
          const action = splitKeyAction(event.key, geometry(), chatHeight(), share);
          if (!action) return;
          if (action.consumed) event.preventDefault();
          onShare(action.share);
        }}
        onDoubleClick={() => share !== null && onShare(null)}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.currentTarget.setPointerCapture(event.pointerId);
          drag.down(event.clientY, chatHeight());
        }}
        onPointerMove={(event) => drag.move(event.clientY, geometry(), chatHeight(), prefersReducedMotion())}
        onPointerUp={() => {
          const released = drag.up();
          if (released !== null) onShare(released);
        }}
      >
        <span className="h-1 w-10 rounded-full bg-stone-300 group-hover:bg-stone-400" />
      </div>
      <section
        ref={askBox}
        aria-label="Ask"
        style={shown === null ? undefined : { height: `${shown * 100}%`, transition: gliding ? "height 160ms ease-out" : undefined }}
        className={clsx("flex min-h-0 flex-col bg-white", shown === null ? (chatting ? "basis-3/5" : "shrink-0") : "shrink-0", shown === 1 && "flex-1")}
      >
        {ask}
      </section>
    </main>
  );
}
