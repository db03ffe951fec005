import * as Dialog from "@radix-ui/react-dialog";
import * as Tabs from "@radix-ui/react-tabs";
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { SchoolRows } from "../import/school-rows";
import type { Clock } from "../shared/logic/clock";
import type { SettingsTab } from "../shared/logic/navigation";
import type { UpdatesModel } from "../updates/updates-model";
import type { Os } from "../platform/chords";
import { Icon } from "../shared/ui/icon";
import type { IconName } from "../shared/ui/icon-shapes";
import { AccountTab, accountInitial, fullName } from "./account-tab";
import { AiAppsTab } from "./ai-apps-tab";
import { GeneralTab } from "./general-tab";
import { NameTab } from "./name-tab";
import { NotchTab } from "./notch-tab";
import { settingsModels, type SettingsInputs, type SettingsModels } from "./settings-models";

// The settings dialog: a rail of tabs and the chosen tab. Narrower than 592 px it fills the window and shows
// either the list of tabs or one tab.

export const NARROW_BELOW_PX = 592;

export interface SettingsDialogProps extends SettingsInputs {
  clock: Clock;
  live: boolean;
  // The version row reads and drives it.
  updates: UpdatesModel;
  signOut(): void;
  tab: SettingsTab;
  onTab(tab: SettingsTab): void;
  onClose(): void;
}

interface TabInfo {
  id: SettingsTab;
  label: string;
  icon: IconName;
}

export function settingsTabs(os: Os): TabInfo[] {
  return [
    { id: "general", label: "General", icon: "gearshape" },
    { id: "tarviks", label: "Your name", icon: "hand.raised" },
    { id: "notch", label: os === "macos" ? "Notch" : "Pill", icon: "island.notch" },
    { id: "school", label: "School", icon: "graduationcap" },
    { id: "ai-apps", label: "AI apps", icon: "sparkles" },
    { id: "account", label: "Account", icon: "key" },
  ];
}

const narrowQuery = `(max-width: ${NARROW_BELOW_PX - 1}px)`;
function useNarrow(): boolean {
  return useSyncExternalStore(
    (onChange) => {
      const query = matchMedia(narrowQuery);
      query.addEventListener("change", onChange);
      return () => query.removeEventListener("change", onChange);
    },
    () => matchMedia(narrowQuery).matches,
    () => false,
  );
}

export function SettingsDialog(props: SettingsDialogProps) {
  const { tab, onTab, onClose, platform, who, live, clock } = props;
  const models = settingsModels(props, onClose);
  const narrow = useNarrow();
  const [listing, setListing] = useState(() => tab === "general");
  const showList = !narrow || listing;
  const showTab = !narrow || !listing;
  const tabs = settingsTabs(platform.os);
  const current = tabs.find((entry) => entry.id === tab) ?? tabs[0]!;
  const back = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);

  // The tabs share one scrolling box: each opens at its top, not where the previous one was left.
  useLayoutEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [current.id]);

  useEffect(() => {
    void models.name.load();
    void models.general.load();
  }, [models.name, models.general]);
  useSchoolWhileShown(models, tab, showTab);
  useReturnRefresh(models, tab, showTab);

  // Focus follows the narrow dialog between its list and a tab.
  useEffect(() => {
    if (!narrow) return;
    if (listing) list.current?.querySelector<HTMLElement>('[role="tab"][data-state="active"]')?.focus();
    else back.current?.focus();
  }, [narrow, listing]);

  const close = () => {
    void models.name.saveName();
    onClose();
  };
  const choose = (next: SettingsTab) => {
    void models.name.saveName();
    onTab(next);
    setListing(false);
  };
  const backToList = () => {
    void models.name.saveName();
    setListing(true);
  };
  const signOut = () => {
    close();
    props.signOut();
  };
  const initial = useAccountInitial(models, who.email);

  return (
    <Dialog.Root open onOpenChange={(open) => !open && close()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-stone-900/35" />
        <Dialog.Content
          aria-describedby={undefined}
          onCloseAutoFocus={(event) => {
            // Focus goes back to the account button wherever the dialog was opened from (a menu item that is gone,
            // the shortcut); a page without one gives it back to whatever opened the dialog.
            const account = document.querySelector<HTMLElement>("[data-tv-account-button]");
            if (!account) return;
            event.preventDefault();
            account.focus();
          }}
          onEscapeKeyDown={(event) => {
            // Fields and the key recorder take their own Escape.
            if ((event.target as Element | null)?.closest?.("[data-keeps-escape]")) event.preventDefault();
          }}
          className={
            narrow
              ? "fixed inset-0 z-50 flex bg-stone-50 focus:outline-none"
              : "fixed top-1/2 left-1/2 z-50 flex h-[min(40rem,calc(100vh-3rem))] w-[min(56rem,calc(100vw-3rem))] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-2xl bg-stone-50 shadow-2xl ring-1 ring-stone-900/10 focus:outline-none"
          }
        >
          <Tabs.Root orientation="vertical" value={current.id} onValueChange={(value) => choose(value as SettingsTab)} className="flex min-w-0 flex-1">
            {showList ? (
              <nav className={`flex shrink-0 flex-col gap-4 bg-stone-100 px-3 pt-5 pb-3 ${narrow ? "w-full" : "w-56 border-r border-stone-200"}`}>
                <div data-tv-drag-region className="flex items-center justify-between gap-2 px-3">
                  <Dialog.Title className="text-lg font-semibold text-stone-900">Settings</Dialog.Title>
                  {narrow && <Dialog.Close className="-mr-2 rounded-lg px-3 py-1.5 text-sm font-medium text-stone-600 hover:bg-stone-200/70 hover:text-stone-900">Close</Dialog.Close>}
                </div>
                <Tabs.List ref={list} aria-label="Settings" loop className="flex flex-1 flex-col gap-1">
                  {tabs.map((entry) =>
                    entry.id === "account" ? (
                      <Tabs.Trigger key={entry.id} value={entry.id} onClick={() => setListing(false)} className={`${triggerClass} mt-auto`}>
                        <span aria-hidden className="grid size-6 place-items-center rounded-full bg-sky-600 text-xs font-semibold text-white">
                          {initial}
                        </span>
                        <span className="flex-1 text-left">Account</span>
                        <Icon name="chevron.right" size={14} className="text-stone-400" />
                      </Tabs.Trigger>
                    ) : (
                      <Tabs.Trigger key={entry.id} value={entry.id} onClick={() => setListing(false)} className={triggerClass}>
                        <Icon name={entry.icon} size={18} />
                        <span className="flex-1 text-left">{entry.label}</span>
                        {narrow && <Icon name="chevron.right" size={14} className="text-stone-400" />}
                      </Tabs.Trigger>
                    ),
                  )}
                </Tabs.List>
              </nav>
            ) : (
              <Dialog.Title className="sr-only">Settings</Dialog.Title>
            )}
            {showTab && (
              <div className="flex min-w-0 flex-1 flex-col bg-white">
                <div data-tv-drag-region className="flex h-14 shrink-0 items-center gap-2 border-b border-stone-100 px-4 sm:px-6">
                  {narrow && (
                    <button ref={back} type="button" onClick={backToList} className="-ml-2 flex items-center gap-1 rounded-lg px-2 py-1.5 text-sm font-medium text-sky-700 hover:bg-sky-50">
                      <Icon name="chevron.left" size={16} />
                      Back
                    </button>
                  )}
                  <h2 className="flex-1 truncate text-lg font-semibold text-stone-900">{current.label}</h2>
                  <Dialog.Close className="rounded-lg px-3 py-1.5 text-sm font-medium text-stone-600 hover:bg-stone-100 hover:text-stone-900">Close</Dialog.Close>
                </div>
                <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto px-4 py-5 sm:px-6">
                  <Tabs.Content tabIndex={-1} value="general" className="focus:outline-none">
                    <GeneralTab model={models.general} live={live} updates={props.updates} clock={clock} />
                  </Tabs.Content>
                  <Tabs.Content tabIndex={-1} value="tarviks" className="focus:outline-none">
                    <NameTab name={models.name} general={models.general} os={platform.os} />
                  </Tabs.Content>
                  <Tabs.Content tabIndex={-1} value="notch" className="focus:outline-none">
                    <NotchTab model={models.general} os={platform.os} />
                  </Tabs.Content>
                  <Tabs.Content tabIndex={-1} value="school" className="focus:outline-none">
                    <SchoolRows model={models.school} clock={clock} />
                  </Tabs.Content>
                  <Tabs.Content tabIndex={-1} value="ai-apps" className="focus:outline-none">
                    <AiAppsTab model={models.apps} clock={clock} />
                  </Tabs.Content>
                  <Tabs.Content tabIndex={-1} value="account" className="focus:outline-none">
                    <AccountTab name={models.name} data={models.account} email={who.email} signInUsed={platform.auth.required} live={live} onSignOut={signOut} />
                  </Tabs.Content>
                </div>
              </div>
            )}
          </Tabs.Root>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

const triggerClass =
  "flex items-center gap-2.5 rounded-xl px-3 py-2 text-[15px] font-medium text-stone-600 transition-colors hover:bg-stone-200/70 hover:text-stone-900 focus-visible:outline-2 focus-visible:outline-sky-600 data-[state=active]:bg-white data-[state=active]:text-stone-900 data-[state=active]:shadow-sm";

// The school tab's import model shows while the tab does.
function useSchoolWhileShown(models: SettingsModels, tab: SettingsTab, showTab: boolean) {
  const shown = tab === "school" && showTab;
  useEffect(() => {
    if (!shown) return;
    models.school.open();
    return () => models.school.close();
  }, [models.school, shown]);
}

// Coming back to the window reads what may have changed in the browser meanwhile.
function useReturnRefresh(models: SettingsModels, tab: SettingsTab, showTab: boolean) {
  useEffect(() => {
    if (!showTab) return;
    const onFocus = () => {
      if (tab === "school") void models.school.refresh();
      if (tab === "ai-apps") {
        models.apps.settle();
        void models.apps.load();
      }
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [models, tab, showTab]);
}

export function useAccountInitial(models: SettingsModels, email: string | null): string {
  const form = useStore(models.name.store, (state) => state.form);
  return accountInitial(fullName(form.first, form.last), email);
}
