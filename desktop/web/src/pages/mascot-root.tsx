import { useEffect } from "react";
import { Island } from "../mascot/island";
import type { MascotPage } from "../mascot/mascot-page";
import "../styles/island.css";

// The mascot window: the island, and Escape anywhere tucks it.
export function MascotRoot({ page }: { page: MascotPage }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") page.panel.tuck();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [page]);
  return <Island page={page} />;
}
