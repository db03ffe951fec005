import { useStore } from "zustand";
import { Spinner } from "../shared/ui/spinner";
import { smallButton } from "../shared/ui/controls";
import { smallDangerButton, smallDangerOutlineButton } from "../shared/ui/setting-controls";
import type { AccountDataModel } from "./account-data-model";
import type { NameModel } from "./name-model";

// "Account": who is signed in, signing out, a copy of the data, deleting the account.

export function fullName(first: string, last: string): string {
  return [first.trim(), last.trim()].filter(Boolean).join(" ");
}

export function accountInitial(name: string, email: string | null): string {
  return (name || email || "Account").slice(0, 1).toUpperCase();
}

interface AccountTabProps {
  name: NameModel;
  data: AccountDataModel;
  email: string | null;
  signInUsed: boolean;
  live: boolean;
  onSignOut(): void;
}

export function AccountTab({ name, data, email, signInUsed, live, onSignOut }: AccountTabProps) {
  const form = useStore(name.store, (state) => state.form);
  const { downloading, deletion, dataNote } = useStore(data.store);
  const full = fullName(form.first, form.last);
  return (
    <div className="flex flex-col gap-7">
      {(full || email) && (
        <div className="flex items-center gap-3 rounded-2xl border border-stone-200 bg-white px-4 py-3.5">
          <span aria-hidden className="grid size-10 shrink-0 place-items-center rounded-full bg-sky-600 font-semibold text-white">
            {accountInitial(full, email)}
          </span>
          <span className="flex min-w-0 flex-1 flex-col">
            {full && <span className="truncate text-[15px] font-medium text-stone-900">{full}</span>}
            {email && <span className="truncate text-sm text-stone-500">{email}</span>}
          </span>
          {signInUsed && !live && (
            <button type="button" className={smallButton} onClick={onSignOut}>
              Sign out
            </button>
          )}
        </div>
      )}
      <section aria-labelledby="account-data" className="flex flex-col gap-3">
        <h3 id="account-data" className="text-xs font-semibold tracking-wide text-stone-500 uppercase">
          Your data
        </h3>
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" className={smallButton} aria-busy={downloading} onClick={() => void data.download()}>
            {downloading && <Spinner size={14} />}
            Download my data
          </button>
          {signInUsed && deletion === "idle" && (
            <button type="button" className={smallDangerOutlineButton} onClick={() => data.askDelete()}>
              Delete account
            </button>
          )}
        </div>
        {deletion !== "idle" && (
          <div role="alertdialog" aria-labelledby="delete-title" aria-describedby="delete-text" className="flex flex-col gap-3 rounded-2xl border border-red-200 bg-red-50 p-4">
            <p id="delete-title" className="text-[15px] font-semibold text-red-900">
              Delete your account?
            </p>
            <p id="delete-text" className="text-sm text-red-800">
              Your classes, lectures and notes go with it. This can’t be undone.
            </p>
            <div className="flex gap-2">
              <button type="button" className={smallButton} disabled={deletion === "deleting"} onClick={() => data.cancelDelete()}>
                Cancel
              </button>
              <button type="button" className={smallDangerButton} onClick={() => void data.confirmDelete()}>
                {deletion === "deleting" ? "Deleting…" : "Delete"}
              </button>
            </div>
          </div>
        )}
        {dataNote && <p className="text-sm text-stone-600">{dataNote}</p>}
      </section>
    </div>
  );
}
