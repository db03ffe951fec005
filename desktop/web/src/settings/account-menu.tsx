import * as DropdownMenu from "@radix-ui/react-dropdown-menu";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { Clock } from "../shared/logic/clock";
import type { SettingsTab } from "../shared/logic/navigation";
import { SETTINGS_SHORTCUT_TEXT } from "./settings-shortcut";
import { closingPopoverClass, useClosingPopover } from "../shared/ui/closing-popover";
import { Icon } from "../shared/ui/icon";
import { accountInitial, fullName } from "./account-tab";
import { settingsModels, type SettingsInputs } from "./settings-models";

export interface AccountMenuProps extends SettingsInputs {
  clock: Clock;
  openSettings(tab?: SettingsTab): void;
  // Records the sign-out, then signs out.
  signOut(): void;
}

// The account control at the foot of the home sidebar: the student, Settings and Sign out.
export function AccountMenu(props: AccountMenuProps) {
  const { who, platform, openSettings, signOut, clock } = props;
  const { name } = settingsModels(props);
  const form = useStore(name.store, (state) => state.form);
  const [open, setOpen] = useState(false);
  const { rendered, triggerRef, contentProps } = useClosingPopover(open, { clock });
  // The menu names the student in full once the name is read.
  useEffect(() => {
    if (name.store.getState().status === "loading") void name.load();
  }, [name]);
  if (!who.name) return null;
  const full = fullName(form.first, form.last) || who.name;
  return (
    <DropdownMenu.Root open={open} onOpenChange={setOpen}>
      <DropdownMenu.Trigger
        ref={triggerRef}
        data-tv-account-button
        aria-label={`${who.name}: account and Settings`}
        className="flex w-full items-center gap-2.5 rounded-xl px-2 py-2 text-left text-sm text-stone-700 hover:bg-stone-200/70 focus-visible:outline-2 focus-visible:outline-sky-600 data-[state=open]:bg-stone-200/70"
      >
        {/* The initial is drawn, not written, so that the button's visible words are the start of its name. */}
        <span
          aria-hidden
          data-initial={accountInitial(full, who.email)}
          className="grid size-7 place-items-center rounded-full bg-sky-600 text-xs font-semibold text-white before:content-[attr(data-initial)]"
        />
        <span className="min-w-0 flex-1 truncate font-medium">{who.name}</span>
        <Icon name="chevron.up" className="text-stone-400" />
      </DropdownMenu.Trigger>
      {rendered && (
        <DropdownMenu.Portal forceMount>
          <DropdownMenu.Content
            {...contentProps}
            side="top"
            align="start"
            sideOffset={6}
            aria-label="Your account"
            className={`z-50 w-60 rounded-xl border border-stone-200 bg-white p-1.5 shadow-xl ${closingPopoverClass}`}
          >
            <DropdownMenu.Label className="flex flex-col px-2.5 py-2">
              <span className="truncate text-sm font-semibold text-stone-900">{full}</span>
              {who.email && <span className="truncate text-xs text-stone-500">{who.email}</span>}
            </DropdownMenu.Label>
            <DropdownMenu.Separator className="my-1 h-px bg-stone-100" />
            <DropdownMenu.Item onSelect={() => openSettings("general")} className={itemClass}>
              <Icon name="gearshape" size={16} />
              <span className="flex-1">Settings</span>
              <span className="text-xs text-stone-400">{SETTINGS_SHORTCUT_TEXT[platform.os]}</span>
            </DropdownMenu.Item>
            {platform.auth.required && (
              <DropdownMenu.Item onSelect={signOut} className={itemClass}>
                <Icon name="rectangle.portrait.and.arrow.right" size={16} />
                Sign out
              </DropdownMenu.Item>
            )}
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      )}
    </DropdownMenu.Root>
  );
}

const itemClass =
  "flex cursor-default items-center gap-2.5 rounded-lg px-2.5 py-2 text-sm font-medium text-stone-800 outline-none select-none data-[highlighted]:bg-stone-100";
