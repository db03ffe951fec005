// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { isSettingsShortcut, useSettingsShortcut, type KeyLike } from "./settings-shortcut";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const press = (parts: Partial<KeyLike>): KeyLike => ({ key: ",", metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, repeat: false, ...parts });

describe("the settings shortcut", () => {
  it.each([
    ["Command+, on macOS", press({ metaKey: true }), "macos", true],
    ["Control+, on Windows", press({ ctrlKey: true }), "windows", true],
    ["Control+, on macOS", press({ ctrlKey: true }), "macos", false],
    ["Command+Shift+,", press({ metaKey: true, shiftKey: true }), "macos", false],
    ["a key repeat", press({ metaKey: true, repeat: true }), "macos", false],
    ["another key", press({ key: ".", metaKey: true }), "macos", false],
  ] as const)("%s", (_, event, os, taken) => expect(isSettingsShortcut(event, os)).toBe(taken));
});

function Shortcut({ active, open }: { active: boolean; open(): void }) {
  useSettingsShortcut("macos", active, open);
  return null;
}

describe("the settings shortcut in the page", () => {
  it("opens the settings while active, and a modal dialog swallows it", () => {
    const open = vi.fn();
    const root = createRoot(document.createElement("div"));
    const press = () => {
      const event = new KeyboardEvent("keydown", { key: ",", metaKey: true, cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    act(() => root.render(<Shortcut active={false} open={open} />));
    expect(press()).toBe(false);
    act(() => root.render(<Shortcut active open={open} />));
    expect(press()).toBe(true);
    expect(open).toHaveBeenCalledOnce();
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.append(dialog);
    expect(press()).toBe(true);
    expect(open).toHaveBeenCalledOnce();
    dialog.remove();
    act(() => root.unmount());
  });
});
