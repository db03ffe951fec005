import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { CoverMascotController, type Box, type Point } from "./cover-mascot";

// One controller per cover screen: the screen's fields drive the mascot that its frame draws.

const CoverMascotContext = createContext<CoverMascotController | null>(null);

export function CoverMascotScreen({ children }: { children: ReactNode }) {
  const [controller] = useState(() => new CoverMascotController());
  return <CoverMascotContext.Provider value={controller}>{children}</CoverMascotContext.Provider>;
}

// Outside a cover screen no mascot listens.
const unheard = new CoverMascotController();

export function useCoverMascot(): CoverMascotController {
  return useContext(CoverMascotContext) ?? unheard;
}

// Runs `action` after each render in which `value` differs from the one before (not on the first).
export function useOnChange<T>(value: T, action: (now: T, before: T) => void) {
  const before = useRef(value);
  const latest = useRef(action);
  useEffect(() => {
    latest.current = action;
  });
  useEffect(() => {
    const was = before.current;
    if (Object.is(was, value)) return;
    before.current = value;
    latest.current(value, was);
  }, [value]);
}

export function boxOf(element: Element): Box {
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

export const centreOf = (box: Box): Point => ({ x: box.left + box.width / 2, y: box.top + box.height / 2 });

const pixels = (value: string) => parseFloat(value) || 0;

// Where the caret would sit after a field's last letter, as the field shows it (scrolled), kept inside the field.
export function textEndOf(field: HTMLInputElement): Point {
  const box = boxOf(field);
  const style = getComputedStyle(field);
  const start = box.left + pixels(style.borderLeftWidth) + pixels(style.paddingLeft);
  const end = box.left + box.width - pixels(style.borderRightWidth) - pixels(style.paddingRight);
  const x = start + textWidth(field.value, style) - field.scrollLeft;
  return { x: Math.max(start, Math.min(end, x)), y: box.top + box.height / 2 };
}

function textWidth(text: string, style: CSSStyleDeclaration): number {
  const probe = document.createElement("span");
  probe.style.cssText = "position:fixed;left:0;top:0;visibility:hidden;white-space:pre";
  for (const property of ["fontFamily", "fontSize", "fontWeight", "fontStyle", "letterSpacing"] as const) probe.style[property] = style[property];
  probe.textContent = text;
  document.body.append(probe);
  const width = probe.getBoundingClientRect().width;
  probe.remove();
  return width;
}
