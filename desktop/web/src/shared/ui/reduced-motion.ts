import { useSyncExternalStore } from "react";

const QUERY = "(prefers-reduced-motion: reduce)";

// The system's reduce-motion preference: skip exits, beats and tosses; scroll without smoothing.
export function prefersReducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia(QUERY).matches;
}

function subscribe(onChange: () => void) {
  if (typeof matchMedia !== "function") return () => undefined;
  const query = matchMedia(QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

export function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribe, prefersReducedMotion, () => false);
}

// Scrolling follows the same preference: no smoothing when motion is reduced.
export function scrollBehavior(): ScrollBehavior {
  return prefersReducedMotion() ? "auto" : "smooth";
}
