// @vitest-environment jsdom
import * as Dialog from "@radix-ui/react-dialog";
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { LayoutMenu } from "../live/layout-menu";
import type { Layout } from "../shared/logic/navigation";
import { ManualClock } from "../shared/logic/manual-clock";
import { setReducedMotion } from "../shared/ui/test-motion";
import { rootPerTest, stubLayoutApis } from "../shared/logic/test-root";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { MicrophonePicker } from "./general-tab";
import { GeneralModel } from "./general-model";

const view = rootPerTest();

stubLayoutApis();

const press = (target: Element | Document, key: string) => act(() => void target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
const click = (target: Element) => act(() => (target as HTMLElement).click());
const shownBy = (role: string) => document.querySelector(`[role="${role}"]`)?.closest("[data-state]");

// The microphone picker in a dialog, as the settings dialog holds it.
async function pickerInDialog() {
  const shell = new FakeShell();
  shell.answer("microphones", [{ name: "USB Mic", builtIn: false, isDefault: false }]);
  const model = new GeneralModel(buildPlatform({ ipc: shell.ipc("main"), userAgent: "X11; Linux" }), () => undefined);
  await model.load();
  const clock = new ManualClock();
  const onDialog = vi.fn();
  act(() =>
    view.root.render(
      <Dialog.Root open onOpenChange={onDialog}>
        <Dialog.Portal>
          <Dialog.Content aria-describedby={undefined}>
            <Dialog.Title>Settings</Dialog.Title>
            <MicrophonePicker model={model} clock={clock} />
            <button type="button">Elsewhere</button>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>,
    ),
  );
  const trigger = document.querySelector<HTMLButtonElement>('button[aria-label^="Microphone"]')!;
  click(trigger);
  await act(() => Promise.resolve());
  return { clock, onDialog, trigger, model };
}

describe("popovers", () => {
  it("Escape closes the picker only; it keeps drawing, marked closed, for 180 ms and focus is back at once", async () => {
    setReducedMotion(false);
    const { clock, onDialog, trigger } = await pickerInDialog();
    expect(shownBy("listbox")?.getAttribute("data-state")).toBe("open");
    press(document.activeElement!, "Escape");
    expect(onDialog).not.toHaveBeenCalled();
    expect(shownBy("listbox")?.getAttribute("data-state")).toBe("closed");
    expect(document.activeElement).toBe(trigger);
    act(() => clock.advance(179));
    expect(shownBy("listbox")).toBeTruthy();
    act(() => clock.advance(1));
    expect(shownBy("listbox")).toBeFalsy();
    // The next Escape is the dialog's.
    press(document.activeElement!, "Escape");
    expect(onDialog).toHaveBeenCalledWith(false);
  });

  it("focus leaving the picker closes it and stays where it went", async () => {
    setReducedMotion(false);
    const { clock } = await pickerInDialog();
    const elsewhere = [...document.querySelectorAll("button")].find((button) => button.textContent === "Elsewhere")!;
    act(() => elsewhere.focus());
    expect(shownBy("listbox")?.getAttribute("data-state")).toBe("closed");
    act(() => clock.advance(180));
    expect(shownBy("listbox")).toBeFalsy();
    expect(document.activeElement).toBe(elsewhere);
  });

  it("with reduced motion a choice closes the picker at once", async () => {
    setReducedMotion(true);
    const { model, trigger } = await pickerInDialog();
    click(document.querySelector('[role="option"]:not([aria-selected="true"])')!);
    expect(shownBy("listbox")).toBeFalsy();
    expect(document.activeElement).toBe(trigger);
    expect(model.store.getState().microphone).toBe("USB Mic");
  });

  it("the layout menu plays its exit on Escape but not after a choice", () => {
    setReducedMotion(false);
    const clock = new ManualClock();
    const chosen: Layout[] = [];
    act(() => view.root.render(<LayoutMenu layout="full" onLayout={(layout) => chosen.push(layout)} clock={clock} />));
    const trigger = document.querySelector<HTMLButtonElement>('button[aria-label="Layout: Full window"]')!;
    press(trigger, "Enter");
    press(document.activeElement!, "Escape");
    expect(shownBy("menu")?.getAttribute("data-state")).toBe("closed");
    act(() => clock.advance(180));
    expect(shownBy("menu")).toBeFalsy();

    press(trigger, "Enter");
    click([...document.querySelectorAll('[role="menuitem"]')].find((item) => item.textContent?.includes("Side panel"))!);
    expect(chosen).toEqual(["side"]);
    expect(shownBy("menu")).toBeFalsy();
    expect(document.activeElement).toBe(trigger);
  });
});
