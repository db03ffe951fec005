import * as Popover from "@radix-ui/react-popover";
import { useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import type { Clock } from "../shared/logic/clock";
import { VersionRow } from "../updates/updates-view";
import { closingPopoverClass, useClosingPopover } from "../shared/ui/closing-popover";
import { Icon } from "../shared/ui/icon";
import type { UpdatesModel } from "../updates/updates-model";
import { Card, SettingLine, SwitchLine } from "../shared/ui/setting-controls";
import { AUTOMATIC_MICROPHONE, microphoneOptions, type GeneralModel } from "./general-model";

export function GeneralTab({ model, live, updates, clock }: { model: GeneralModel; live: boolean; updates: UpdatesModel; clock: Clock }) {
  const state = useStore(model.store);
  return (
    <Card>
      <SettingLine label="Microphone" note={live ? "From the next class" : undefined} control={<MicrophonePicker model={model} clock={clock} />} />
      <SwitchLine label="Open at login" checked={state.openAtLogin} disabled={!state.loaded} onChange={(on) => void model.openAtLogin(on)} />
      <SwitchLine label="Share usage stats" note="Taps and time, never what’s said" checked={state.usageStats} disabled={!state.loaded} onChange={(on) => void model.shareUsage(on)} />
      <SettingLine label="Version" control={<VersionRow model={updates} live={live} />} />
    </Card>
  );
}

export function MicrophonePicker({ model, clock }: { model: GeneralModel; clock: Clock }) {
  const { loaded, microphones, microphone } = useStore(model.store);
  const [open, setOpen] = useState(false);
  const { rendered, triggerRef, contentProps } = useClosingPopover(open, { clock });
  const options = microphoneOptions(microphones, microphone);
  const chosen = microphone ?? AUTOMATIC_MICROPHONE;
  const list = useRef<HTMLDivElement>(null);
  const choose = (value: string) => {
    setOpen(false);
    void model.chooseMicrophone(value);
  };
  // Up and down move between the options, wrapping round.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const items = [...(list.current?.querySelectorAll<HTMLElement>('[role="option"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = event.key === "ArrowDown" ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
  };
  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) void model.lookForMicrophones();
      }}
    >
      <Popover.Trigger
        ref={triggerRef}
        disabled={!loaded}
        aria-label={`Microphone: ${options.find((option) => option.value === chosen)?.label ?? "Automatic"}`}
        className="inline-flex h-9 max-w-[14rem] items-center gap-2 rounded-lg border border-stone-300 bg-white px-3 text-sm font-medium text-stone-800 hover:bg-stone-50 disabled:text-stone-400"
      >
        <span className="truncate">{options.find((option) => option.value === chosen)?.label ?? "Automatic"}</span>
        <Icon name="chevron.down" size={14} className="shrink-0 text-stone-500" />
      </Popover.Trigger>
      {rendered && (
        <Popover.Portal forceMount>
          <Popover.Content
            {...contentProps}
            align="end"
            sideOffset={6}
            onOpenAutoFocus={(event) => {
              event.preventDefault();
              list.current?.querySelector<HTMLElement>('[aria-selected="true"]')?.focus();
            }}
            className={`z-50 w-72 rounded-xl border border-stone-200 bg-white p-1.5 shadow-xl ${closingPopoverClass}`}
          >
            <div ref={list} role="listbox" aria-label="Microphone" onKeyDown={onKeyDown} className="flex flex-col">
              {options.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  role="option"
                  aria-selected={option.value === chosen}
                  onClick={() => choose(option.value)}
                  className="flex items-center gap-2.5 rounded-lg px-2.5 py-2 text-left hover:bg-stone-100 focus:bg-stone-100 focus:outline-none"
                >
                  <Icon name="checkmark" size={14} strokeWidth={2.2} className={option.value === chosen ? "text-sky-700" : "invisible"} />
                  <span className="flex min-w-0 flex-col">
                    <span className="truncate text-sm font-medium text-stone-900">{option.label}</span>
                    {option.fact && <span className="text-xs text-stone-500">{option.fact}</span>}
                  </span>
                </button>
              ))}
            </div>
          </Popover.Content>
        </Popover.Portal>
      )}
    </Popover.Root>
  );
}
