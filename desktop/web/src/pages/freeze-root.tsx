import { useEffect } from "react";
import { FreezeOverlay } from "../freeze/freeze-overlay";
import type { FreezeModel } from "../freeze/freeze-model";
import "../styles/freeze.css";

// The freeze window: the overlay while it has a view; Escape anywhere melts it.
export function FreezeRoot({ model }: { model: FreezeModel }) {
  useEffect(() => {
    const stop = model.listen();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") model.melt();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      stop();
      window.removeEventListener("keydown", onKey);
    };
  }, [model]);
  return (
    <main>
      <FreezeOverlay model={model} />
    </main>
  );
}
