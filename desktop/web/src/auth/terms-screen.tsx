import { useState } from "react";
import { ConsentBox } from "./consent-box";
import { primaryButton, secondaryButton } from "../shared/ui/controls";
import { Cover } from "../shared/ui/cover/cover";
import type { LegalLinks } from "../shared/logic/navigation";

export const TERMS_SAVE_FAILED = "Could not save that. Check the connection and try again.";

interface TermsScreenProps {
  agree(): Promise<void>;
  // Only when sign-in is in use.
  signOut: (() => void) | null;
  legal: LegalLinks;
}

export function TermsScreen({ agree, signOut, legal }: TermsScreenProps) {
  const [ticked, setTicked] = useState(false);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const onContinue = () => {
    if (!ticked || saving) return;
    setSaving(true);
    setStatus(null);
    agree().catch(() => {
      setSaving(false);
      setStatus(TERMS_SAVE_FAILED);
    });
  };
  return (
    <Cover label="Agree to the terms">
      <h1 className="text-3xl font-semibold tracking-tight text-stone-900">Quick check.</h1>
      <ConsentBox
        checked={ticked}
        legal={legal}
        onChange={(on) => {
          setTicked(on);
          setStatus(null);
        }}
      />
      {status && (
        <p role="alert" className="text-sm text-red-700">
          {status}
        </p>
      )}
      <div className="flex flex-col gap-2">
        <button type="button" className={primaryButton} disabled={!ticked} aria-busy={saving} onClick={onContinue}>
          {saving ? "Saving…" : "Continue"}
        </button>
        {signOut && (
          <button type="button" className={secondaryButton} disabled={saving} onClick={signOut}>
            Sign out
          </button>
        )}
      </div>
    </Cover>
  );
}
